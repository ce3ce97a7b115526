// The region files of the gate windows: their names beside the protocol, the "last." copy, the
// byte-exact round trip of a polygon at capacity, and the slots the loaded objects take.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "tests/support/tempdir.h"
#include "view/drawobj.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

class RegionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        g_bSuppressSavePrompt = 1;
        g_bSaveObjectsOnly = 0;
        g_DocFileVersion = 307;
        TarlonApp().m_nBatchMode = 0;
        g_BatchIndex = 0;
        TextCopy(g_ProtocolDir, dir.path().string());
        TextCopy(TarlonApp().m_szProtocolName, "Study.pro");
    }
    void TearDown() override {
        TarlonApp().m_nBatchMode = 0;
        g_BatchIndex = 0;
        g_ProtocolDir.clear();
    }
    static std::unique_ptr<CTarlonDoc> NewDoc() {
        auto doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        return doc;
    }
    std::string File(const std::string& name) const { return dir.file(name); }

    platform::ScriptedMessageBoxes boxes;
    TempDir dir;
};

}  // namespace

// A 2P window's gate polygon with the most vertices a region record carries: saved as
// Study.proP0 and last.P0, read into a fresh window into its slot, and written again byte for byte.
TEST_F(RegionFiles, APolygonAtCapacityTravelsByteForByteWithItsLastCopy) {
    auto a = NewDoc();
    std::vector<QPoint> points;
    VtxStr& vertices = a->m_vtxP2Regions[2];
    vertices.K_Vtxs = 150;
    for (int i = 0; i < 150; ++i) {
        const QPoint p(100 + 7 * i, 3000 - 11 * i);
        points.push_back(p);
        vertices.X(i + 1) = static_cast<int16_t>(i % 128);
        vertices.Y(i + 1) = static_cast<int16_t>((i * 5) % 128);
    }
    auto* poly = new CDrawPoly(platform::CRect(0, 0, 10, 10));
    poly->SetPoints(points);
    poly->m_pOwnerDoc = a.get();
    std::copy(points.begin(), points.end(), a->EnsureVertexCopy(2, 150));
    a->m_pRegionStats->R2Count[2] = 0;
    a->m_objects = {poly};

    a->SaveRegionFile("Study.pro", 0, 2);
    EXPECT_EQ(g_bSaveObjectsOnly, 0);
    const std::string saved = ReadFileBytes(File("Study.proP0"));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(ReadFileBytes(File("last.P0")), saved);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    auto b = NewDoc();
    b->LoadRegionFile(0, 2);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    ASSERT_EQ(b->m_objects.size(), 1u);
    EXPECT_EQ(b->m_pP2Regions[2], b->m_objects.front());
    EXPECT_EQ(b->Current_P2Region, 2);
    EXPECT_EQ(b->m_vtxP2Regions[2].K_Vtxs, 150);
    EXPECT_EQ(b->m_vtxP2Regions[2].Y(150), static_cast<int16_t>((149 * 5) % 128));
    b->SaveRegionFile("Again.pro", 0, 2);
    EXPECT_EQ(ReadFileBytes(File("Again.proP0")), saved);
}

// Range markers load into their slots with channels held to the axis; a record without a region
// (or a number beyond the 16 slots) stays in the list without a slot; during a batch past its first
// file no "last." copy is written; a whole document file where a region file belongs is refused.
TEST_F(RegionFiles, RangeMarkersTakeTheirSlotsAndForeignFilesAreRefused) {
    auto a = NewDoc();
    const auto marker = [&](int slot, platform::CRect rc, int low, int high) {
        auto* r = new CDrawRect(rc);
        r->m_pOwnerDoc = a.get();
        a->m_rcP1Regions[slot] = rc;
        a->m_pRegionStats->R1LowChan[slot] = low;
        a->m_pRegionStats->R1HighChan[slot] = high;
        a->m_objects.push_back(r);
    };
    marker(0, platform::CRect(10, 500, 900, 20), 5, 400);
    marker(3, platform::CRect(50, 400, 300, 20), -12, 1000);
    TarlonApp().m_nBatchMode = 1;
    g_BatchIndex = 1;
    a->SaveRegionFile("Study.pro", 3, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(File("Study.proR3")));
    EXPECT_FALSE(std::filesystem::exists(File("last.R3")));

    auto b = NewDoc();
    b->m_nXFullScale = 256;
    auto* stray = new CDrawRect(platform::CRect(0, 0, 1, 1));
    stray->m_pOwnerDoc = b.get();
    stray->m_nRegion = 20;
    b->m_objects.push_back(stray);
    b->LoadRegionFile(3, 1);
    ASSERT_EQ(b->m_objects.size(), 3u);
    auto it = std::next(b->m_objects.begin());
    CDrawObj* gate = *it;
    CDrawObj* region = *std::next(it);
    EXPECT_EQ(b->m_pP1Regions[0], gate);
    EXPECT_EQ(b->m_pP1Regions[3], region);
    EXPECT_EQ(b->m_pRegionStats->R1LowChan[3], 0);     // a negative low channel enters as 0
    EXPECT_EQ(b->m_pRegionStats->R1HighChan[3], 256);  // beyond the axis: the full scale
    EXPECT_EQ(region->m_nLowChannel, -12);             // the object keeps what it was stored with
    EXPECT_EQ(region->m_nHighChannel, 1000);
    EXPECT_EQ(b->m_nCurrentP1Region, 3);
    for (CDrawObj* o : b->m_pP1Regions) EXPECT_NE(o, stray);

    // A whole analysis in the region file's place: refused with a message naming it.
    auto analysis = NewDoc();
    g_bSaveObjectsOnly = 0;
    const auto whole = StoreDocumentBytes(*analysis);
    WriteFileBytes(File("Study.proR4"), std::string(whole.begin(), whole.end()));
    auto c = NewDoc();
    const int fullScale = c->m_nXFullScale = 512;
    c->m_nYFullScale = 99;
    boxes.clear();
    c->LoadRegionFile(4, 1);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("Study.proR4"), std::string::npos) << boxes.last();
    EXPECT_TRUE(c->m_objects.empty());
    EXPECT_EQ(c->m_nXFullScale, fullScale);
    EXPECT_EQ(c->m_nYFullScale, 99);
    // A file of no bytes holds no regions and says nothing.
    WriteFileBytes(File("Study.proR5"), "");
    boxes.clear();
    c->LoadRegionFile(5, 1);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_TRUE(c->m_objects.empty());
}
