/*
 * Holds the single application object and runs the engine routines for it. An engine call works on
 * global working blocks: the saved blocks are copied in, the routine runs, and the result is
 * copied back, so these three steps must stay in that order. Documents keep copies of some blocks,
 * reached through the hooks in Documents(), and several methods bring those copies into line with
 * the globals. The peak checks at the end read the active document's copies and report the first
 * failure in a message box.
 */
#include "app/tarlonapp.h"

#include "input/inputblocks.h"

#include <QImage>
#include <QPrinter>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "app/appglobals.h"
#include "app/docaccess.h"
#include "app/batchdialogs.h"
#include "app/enginecalls.h"
#include "app/mainframe.h"
#include "app/workblocks.h"
#include "c-common/printjob.h"
#include "platform/memstatus.h"
#include "platform/messagebox.h"

// The static is built on the first call, so the order of static initialisation between source
// files does not matter. Its hooks can be unset, so callers here test them before use.
DocumentAccess& Documents() {
    static DocumentAccess access;
    return access;
}

namespace {
std::unique_ptr<CTarlonApp>& AppObject() {
    static std::unique_ptr<CTarlonApp> app;
    return app;
}
}  // namespace

CTarlonApp& TarlonApp() {
    std::unique_ptr<CTarlonApp>& app = AppObject();
    // The holder stays empty until the constructor returns, so constructor code must not call
    // TarlonApp(): it would start building another object.
    if (!app) app = std::make_unique<CTarlonApp>();
    return *app;
}

// test seam: a fresh application object between tests
void RecreateTarlonApp() {
    std::unique_ptr<CTarlonApp>& app = AppObject();
    // The old object goes first, so its destructor cannot disturb the globals the new constructor
    // sets. References obtained earlier from TarlonApp() dangle from here on.
    app.reset();
    app = std::make_unique<CTarlonApp>();
}

CTarlonApp::~CTarlonApp() {
    // The batch progress window is made once and kept between batches; it goes with the program.
    delete m_pBatchProgress;
    m_pBatchProgress = nullptr;
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    // The target is cleared only when it is this object; one registered by somebody else stays.
    if (platform::ApplicationCommandTarget() == this) platform::SetApplicationCommandTarget(nullptr);
}

// These settings are globals, not members, so building another application object resets them for
// the whole program.
CTarlonApp::CTarlonApp() {
    g_bWatchMode = 0;
    g_bCloseAllPrevWindows = 0;
    g_nHostDocsOpened = 0;
    g_bViewObjectsTiled = 1;
    g_bSuppressSavePrompt = 1;
    g_cAggregateType = 'Y';
    g_DocFileVersion = 307;
    const std::uint64_t avail = platform::AvailablePhysicalMemory();
    // The cap comes before the narrowing cast: 8 GiB is 8589934592, which would wrap to 0, but is
    // stored as 4294967295.
    g_nInitialAvailPhys = static_cast<uint32_t>(
        std::min<std::uint64_t>(avail, std::numeric_limits<uint32_t>::max()));
}

// ---------------------------------------------------------------------------------------------
// The bracket
// ---------------------------------------------------------------------------------------------

void CTarlonApp::LoadWorkBlocks() { CopySavedToWork(); }

void CTarlonApp::StoreWorkBlocks() { CopyWorkToSaved(); }

// The driver gets the addresses of local copies, so whatever it writes to menu, choice or done
// does not reach the caller.
void CTarlonApp::RunInputCore(int16_t menu, int16_t choice) {
    int16_t done = 0;
    LoadWorkBlocks();
    CallInputDriver(&menu, &choice, &done);
    StoreWorkBlocks();
}

void CTarlonApp::FillDdeData() {
    LoadWorkBlocks();
    CallFillDdeData();
    StoreWorkBlocks();
}

void CTarlonApp::RunStatisticsWriter(const std::function<void()>& write) {
    if (m_nBatchMode < 1 && !g_bWatchMode) {
        write();
        return;
    }
    // The collector has to exist before write() runs, to catch what the writer says. An empty
    // collection adds nothing to the log.
    platform::MessageCollector said;
    write();
    if (!said.empty()) NoteBatchOutputFailure(said.Text());
}

void CTarlonApp::StoreCycleStats(int flag) {
    RunStatisticsWriter([flag] {
        LoadWorkBlocks();
        CallStoreCycleStats(flag);
        StoreWorkBlocks();
    });
}

void CTarlonApp::StoreRegionStats(const char* name) {
    // The lambda captures the pointer, not the text. That is enough because the writer runs before
    // this method returns.
    RunStatisticsWriter([name] {
        LoadWorkBlocks();
        CallStoreRegionStats(name);
        StoreWorkBlocks();
    });
}

void CTarlonApp::StoreRegion2PStats(const char* name) {
    RunStatisticsWriter([name] {
        LoadWorkBlocks();
        CallStoreRegion2PStats(name);
        StoreWorkBlocks();
    });
}

void CTarlonApp::LoadResultBlock() { std::memcpy(&cResultBlock, &cResultBlock_Saved, sizeof cResultBlock); }

void CTarlonApp::StoreResultBlock() { std::memcpy(&cResultBlock_Saved, &cResultBlock, sizeof cResultBlock); }

namespace {
ExcludeRegions* DocExcludeRegions(CTarlonDoc* doc);
}

// With a document that has its own block, the saved, working and document copies agree afterwards;
// a null document leaves just the two globals in step.
void CTarlonApp::LoadExcludeRegions(CTarlonDoc* doc) {
    cExcludeRegions = cExcludeRegions_Saved;
    if (ExcludeRegions* copy = DocExcludeRegions(doc)) *copy = cExcludeRegions_Saved;
}

void CTarlonApp::StoreExcludeRegions(CTarlonDoc* doc) {
    cExcludeRegions_Saved = cExcludeRegions;
    if (ExcludeRegions* copy = DocExcludeRegions(doc)) *copy = cExcludeRegions;
}

namespace {
// Null means no copy to update: no document, no hook, or no such block in the document.
ExcludeRegions* DocExcludeRegions(CTarlonDoc* doc) {
    if (doc == nullptr || !Documents().blocksOf) return nullptr;
    return Documents().blocksOf(doc).excludeRegions;
}
}  // namespace

void CTarlonApp::FillCurrentRegionMap() {
    cRegionPolygons = cRegionPolygons_Saved;
    RegionMask2D = RegionMask2D_Saved;
    CallFillRegion2PMap();
    // Only the mask is copied back; changes the engine makes to the working polygons are not
    // saved.
    RegionMask2D_Saved = RegionMask2D;
}

// Fills the map from the document's own polygon and mask and writes the result back there, leaving
// the saved global blocks alone.
void CTarlonApp::cppCFILL_REGION2PMAP(CTarlonDoc* doc) {
    DocBlockCopies blocks;
    if (doc != nullptr && Documents().blocksOf) blocks = Documents().blocksOf(doc);
    if (doc == nullptr || blocks.region2PMask == nullptr) {
        platform::ShowMessage("pDoc does not exist, Can not call cppCFILL_REGION2PMAP");
        return;
    }
    // The current region's polygon; an index outside the document's records has no vertices.
    const int k = blocks.region2PMask->RegionBit;
    VtxStr& vtx = cRegionPolygons.cVTXSTR;
    // With 3 records, indexes 0 to 2 are usable; 3 or -1 takes the other branch.
    if (blocks.region2PPolygons != nullptr && k >= 0 && k < blocks.region2PCount) {
        const VtxStr& src = blocks.region2PPolygons[k];
        vtx.X = src.X;
        vtx.Y = src.Y;
        vtx.K_Vtxs = src.K_Vtxs;
    } else {
        // The working block may still hold the vertex count of an earlier region. Zeroing it makes
        // the test below stop the call instead of filling that old polygon.
        vtx.K_Vtxs = 0;
    }
    if (vtx.K_Vtxs <= 0) {
        platform::ShowMessage("cVTXSTR.K_Vtxs <= 0, Can not call cppCFILL_REGION2PMAP");
        return;
    }
    RegionMask2D = *blocks.region2PMask;
    CallFillRegion2PMap();
    *blocks.region2PMask = RegionMask2D;
}

// ---------------------------------------------------------------------------------------------
// Peak services of the model dialogs
// ---------------------------------------------------------------------------------------------

void CTarlonApp::SetDocG2G1Ratios() {
    // The saved model sets are updated first and unconditionally; the active document's copy
    // follows only if there is one.
    cModelSets_Saved.dblG21B = cAnalysisVars_Saved.dblDipG2G1;
    cModelSets_Saved.dblG21An1 = cAnalysisVars_Saved.dblAn1G2G1;
    cModelSets_Saved.dblG21An2 = cAnalysisVars_Saved.dblAn2G2G1;
    if (m_nAnalysisDocs < 1 || !Documents().activeDocument || !Documents().blocksOf) return;
    CTarlonDoc* doc = Documents().activeDocument();
    if (doc == nullptr) return;
    if (ModelSets* sets = Documents().blocksOf(doc).modelSets) {
        sets->dblG21B = cAnalysisVars_Saved.dblDipG2G1;
        sets->dblG21An1 = cAnalysisVars_Saved.dblAn1G2G1;
        sets->dblG21An2 = cAnalysisVars_Saved.dblAn2G2G1;
    }
}

namespace {

// The active document's copies the checks read; null entries when there is none.
DocBlockCopies ActiveDocBlocks() {
    if (!Documents().activeDocument || !Documents().blocksOf) return {};
    CTarlonDoc* doc = Documents().activeDocument();
    return doc ? Documents().blocksOf(doc) : DocBlockCopies{};
}

}  // namespace

// The tests run in order and stop at the first failure, so the user sees one message at a time.
bool CTarlonApp::CheckPeakSet(double g1Mean, double g2Mean, double cv, const char* rangeMsg,
                              const char* cvMsg, const char* orderMsg, bool ratioTest) {
    const DocBlockCopies doc = ActiveDocBlocks();
    // Without an active document there is nothing to check against: the checks pass, as their
    // callers run only from a document's dialogs.
    if (doc.peakParams == nullptr) return true;
    const PeakParams& peaks = *doc.peakParams;
    // Both ends belong to the range: with channels 10 to 250, a mean of 250 passes and 250.5
    // fails.
    if (peaks.iFirstChannel > g1Mean || peaks.iLastChannel < g1Mean) {
        platform::ShowMessage(rangeMsg, "Tarlon", kMsgOk | kMsgIconExclamation);
        return false;
    }
    if (cv < 1.0 || cv > 20.0) {
        platform::ShowMessage(cvMsg, "Tarlon", kMsgOk | kMsgIconExclamation);
        return false;
    }
    // Equal means pass here.
    if (g1Mean > g2Mean) {
        platform::ShowMessage(orderMsg, "Tarlon", kMsgOk | kMsgIconExclamation);
        return false;
    }
    // The ratio is the one stored in the document, not g2Mean divided by g1Mean. Without a data
    // block this test is skipped.
    if (ratioTest && doc.dataVars != nullptr && doc.dataVars->dblG2G1Ratio <= 1.0) {
        platform::ShowMessage("G2/G1 Ratio cannot be less than 1.0!", "Tarlon",
                              kMsgOk | kMsgIconExclamation);
        return false;
    }
    return true;
}

bool CTarlonApp::CheckDiploidPeaks() {
    const DocBlockCopies doc = ActiveDocBlocks();
    if (doc.peakParams == nullptr || doc.analysisVars == nullptr) return true;
    return CheckPeakSet(doc.peakParams->dblDipG1Mean, doc.peakParams->dblDipG2Mean,
                        doc.analysisVars->dblDipCV, "G1 Mean Can Not be Out of Data Range!",
                        "CV Can Not be Out of Range (between 1 and 20)!",
                        "G2 Mean cannot be less than G1 Mean!", true);
}

// Differs from the diploid check in its values and messages, and in leaving out the stored ratio
// test.
bool CTarlonApp::CheckAneuploid1Peaks() {
    const DocBlockCopies doc = ActiveDocBlocks();
    if (doc.peakParams == nullptr || doc.analysisVars == nullptr) return true;
    return CheckPeakSet(doc.peakParams->dblAn1G1Mean, doc.peakParams->dblAn1G2Mean,
                        doc.analysisVars->dblAn1CV, "A1 Mean Can Not be Out of Data Range!",
                        "ACV Can Not be Out of Range (between 1 and 20)!",
                        "A2 Mean cannot be less than A1 Mean!", false);
}
