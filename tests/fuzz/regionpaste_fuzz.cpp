// Region objects pasted from the clipboard: the block of draw-object records a paste reads.
#include <memory>
#include <string>
#include <vector>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "fuzztarget.h"
#include "view/drawobj.h"

// Feeds arbitrary bytes to LoadDrawObjects with the region-restoring flag set and removes whatever
// objects load; FuzzSeeds makes well-formed starting inputs with StoreDrawObjects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first call and shared by all later inputs, so state left in it carries over.
    static CTarlonDoc* doc = [] {
        auto* d = new CTarlonDoc();
        d->m_bAutoDelete = false;
        return d;
    }();
    CTarlonApp& app = TarlonApp();
    app.m_bRestoringRegions = 1;  // as the paste reads them
    try {
        for (CDrawObj* obj : LoadDrawObjects(std::vector<uint8_t>(data, data + size), doc)) obj->Remove();
    } catch (const std::exception&) {
    }
    // Also reached after a std::exception, so a refused input does not leave the flag set for the
    // next.
    app.m_bRestoringRegions = 0;
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    CTarlonDoc doc;
    doc.m_bAutoDelete = false;
    auto* rect = new CDrawRect(platform::CRect(10, 400, 60, 20));
    doc.m_rcP1Regions[2] = rect->m_rcPosition;
    auto* poly = new CDrawPoly(platform::CRect(0, 0, 10, 10));
    // The last point repeats the first: five points close a four-cornered outline.
    poly->SetPoints({QPoint(1, 1), QPoint(40, 5), QPoint(20, 30), QPoint(7, 50), QPoint(1, 1)});
    rect->m_pOwnerDoc = poly->m_pOwnerDoc = &doc;
    const std::list<CDrawObj*> objects = {rect, poly};
    std::vector<std::string> seeds;
    // Three seeds: rectangle alone, polygon alone, then both in one block.
    for (const auto& list : {std::list<CDrawObj*>{rect}, std::list<CDrawObj*>{poly}, objects}) {
        const std::vector<uint8_t> bytes = StoreDrawObjects(list, &doc);
        seeds.emplace_back(bytes.begin(), bytes.end());
    }
    doc.m_objects = objects;  // the document deletes them
    return seeds;
}
