// The document file (".trln"): the whole analysis and the objects-only form of region files,
// read into a fresh document; a file that reads is written again.
#include <memory>
#include <string>
#include <vector>

#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "fuzztarget.h"
#include "support/engineroad.h"
#include "support/synthhist.h"
#include "view/drawobj.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::unique_ptr<CTarlonDoc> NewDocument() {
    auto doc = std::make_unique<CTarlonDoc>();
    doc->m_bAutoDelete = false;
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SilenceEngineMessages();
    // This global outlives a run, so it is cleared before each input; a value left set would carry
    // over to the next one.
    g_bSaveObjectsOnly = 0;
    auto doc = NewDocument();
    try {
        // Load and store share one try, so a load that throws skips the store. Archive errors and
        // failed allocations are accepted outcomes; any other exception escapes and the fuzzer
        // reports a crash.
        LoadDocumentBytes(*doc, std::vector<uint8_t>(data, data + size));
        StoreDocumentBytes(*doc);
    } catch (const platform::ArchiveError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    seeds.push_back(Bytes(StoreDocumentBytes(*NewDocument())));

    // A fitted one-cycle analysis.
    testsupport::HistogramSpec shape;
    shape.populations = {testsupport::Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
    shape.seed = 5;
    // These calls pass no results to one another and work through shared engine state, so the
    // histogram must come before the fit and StoreCoreState last.
    testsupport::StartEngineWithDefaultSettings();
    testsupport::HandOverHistogram(testsupport::MakeHistogram(shape));
    testsupport::FitModel(1);
    CTarlonApp::StoreWorkBlocks();
    auto fitted = NewDocument();
    fitted->StoreCoreState();
    fitted->m_nLastLabel = 0;
    TextCopy(fitted->m_szLabelText[0], "G1 peak");
    seeds.push_back(Bytes(StoreDocumentBytes(*fitted)));

    // A region file: a range marker and a polygon.
    auto regions = NewDocument();
    auto* rect = new CDrawRect(platform::CRect(10, 400, 60, 20));
    regions->m_rcP1Regions[3] = rect->m_rcPosition;
    auto* poly = new CDrawPoly(platform::CRect(0, 0, 10, 10));
    // Four points make a triangle: the first, (1, 1), is repeated at the end to close it.
    poly->SetPoints({QPoint(1, 1), QPoint(40, 5), QPoint(20, 30), QPoint(1, 1)});
    rect->m_pOwnerDoc = poly->m_pOwnerDoc = regions.get();
    regions->m_objects = {rect, poly};
    // Raised for this one store and lowered again, so later stores do not inherit the objects-only
    // form.
    g_bSaveObjectsOnly = 1;
    seeds.push_back(Bytes(StoreDocumentBytes(*regions)));
    g_bSaveObjectsOnly = 0;
    return seeds;
}
