/*
 * Tests the peak checks, the G2/G1 ratio transfer and the region-map fill of the application
 * object without a real document. The fixture points the global document hooks at a plain struct
 * of blocks, and scripted message boxes record what would be shown. Each test alters a few fields
 * of a valid set-up, calls a method of the application object, then looks at the returned value,
 * the box texts and the blocks. Hooks and engine calls are global, so the fixture puts default
 * ones back after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/docaccess.h"
#include "app/enginecalls.h"
#include "app/tarlonapp.h"
#include "platform/messagebox.h"

namespace {

// A stand-in document: its block copies, reached through the document hooks.
struct FakeDoc {
    PeakParams peaks{};
    AnalysisVars vars{};
    DataVars data{};
    ModelSets sets{};
    VtxStr polygons[16]{};
    RegionMask mask{};
};

class DocServices : public ::testing::Test {
protected:
    void SetUp() override {
        // The CTarlonDoc pointer is really a FakeDoc in disguise. It holds only as long as the
        // code under test hands it back to blocksOf and never looks inside it.
        Documents().activeDocument = [this] { return reinterpret_cast<CTarlonDoc*>(&doc); };
        Documents().blocksOf = [](CTarlonDoc* d) {
            auto* f = reinterpret_cast<FakeDoc*>(d);
            DocBlockCopies b;
            b.peakParams = &f->peaks;
            b.analysisVars = &f->vars;
            b.dataVars = &f->data;
            b.modelSets = &f->sets;
            b.region2PPolygons = f->polygons;
            b.region2PCount = 16;
            b.region2PMask = &f->mask;
            return b;
        };
        // A valid diploid and aneuploid set-up: range 10..200.
        doc.peaks.iFirstChannel = 10;
        doc.peaks.iLastChannel = 200;
        doc.peaks.dblDipG1Mean = 50;
        doc.peaks.dblDipG2Mean = 100;
        doc.peaks.dblAn1G1Mean = 60;
        doc.peaks.dblAn1G2Mean = 120;
        doc.peaks.dblAn2G1Mean = 70;
        doc.peaks.dblAn2G2Mean = 140;
        doc.vars.dblDipCV = doc.vars.dblAn1CV = doc.vars.dblAn2CV = 5;
        doc.data.dblG2G1Ratio = 1.97;
    }
    void TearDown() override {
        // The hook above captures this fixture, and the engine call of the last test captures that
        // test's locals, so neither may stay behind for the next test.
        Documents() = DocumentAccess{};
        Engine() = EngineCalls{};
    }
    FakeDoc doc;
    CTarlonApp app;
    platform::ScriptedMessageBoxes boxes;
};

}  // namespace

TEST_F(DocServices, DiploidChecksWithInclusiveBounds) {
    struct Case {
        double g1, g2, cv, ratio;
        const char* message;  // null: passes
    } cases[] = {
        {50, 100, 5, 1.97, nullptr},
        {10, 100, 5, 1.97, nullptr},   // on the lowest channel
        {200, 200, 5, 1.97, nullptr},  // on the highest, G2 equal to G1
        {9.99, 100, 5, 1.97, "G1 Mean Can Not be Out of Data Range!"},
        {200.01, 300, 5, 1.97, "G1 Mean Can Not be Out of Data Range!"},
        {50, 100, 1, 1.97, nullptr},
        {50, 100, 20, 1.97, nullptr},
        {50, 100, 0.99, 1.97, "CV Can Not be Out of Range (between 1 and 20)!"},
        {50, 100, 20.01, 1.97, "CV Can Not be Out of Range (between 1 and 20)!"},
        {50, 49.9, 5, 1.97, "G2 Mean cannot be less than G1 Mean!"},
        {50, 100, 5, 1.0, "G2/G1 Ratio cannot be less than 1.0!"},
        {50, 100, 5, 1.0001, nullptr},
        // The first failing test is the one shown.
        {5, 1, 30, 0.5, "G1 Mean Can Not be Out of Data Range!"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the counts below belong to this case alone.
        boxes.clear();
        doc.peaks.dblDipG1Mean = c.g1;
        doc.peaks.dblDipG2Mean = c.g2;
        doc.vars.dblDipCV = c.cv;
        doc.data.dblG2G1Ratio = c.ratio;
        const bool ok = app.CheckDiploidPeaks();
        EXPECT_EQ(ok, c.message == nullptr) << c.g1 << " " << c.g2 << " " << c.cv;
        if (c.message) {
            // One box even for the last case, which breaks all four rules (5 is below 10, 30 above
            // 20, 1 below 5, 0.5 below 1.0): the check stops at the first.
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_EQ(boxes.last(), c.message);
        } else {
            EXPECT_EQ(boxes.count(), 0u);
        }
    }
}

TEST_F(DocServices, AneuploidChecksHaveTheirOwnTextsAndNoRatioTest) {
    doc.data.dblG2G1Ratio = 0.5;  // not tested for the aneuploid populations
    EXPECT_TRUE(app.CheckAneuploid1Peaks());

    doc.peaks.dblAn1G1Mean = 201;
    EXPECT_FALSE(app.CheckAneuploid1Peaks());
    EXPECT_EQ(boxes.last(), "A1 Mean Can Not be Out of Data Range!");
    // The mean goes back in range first, because its test comes before the CV test and would hide
    // it.
    doc.peaks.dblAn1G1Mean = 60;
    doc.vars.dblAn1CV = 0.5;
    EXPECT_FALSE(app.CheckAneuploid1Peaks());
    EXPECT_EQ(boxes.last(), "ACV Can Not be Out of Range (between 1 and 20)!");
    // 20 is the highest CV allowed, so the failure that follows comes from 59 being below 60.
    doc.vars.dblAn1CV = 20;
    doc.peaks.dblAn1G2Mean = 59;
    EXPECT_FALSE(app.CheckAneuploid1Peaks());
    EXPECT_EQ(boxes.last(), "A2 Mean cannot be less than A1 Mean!");
}

TEST_F(DocServices, G2G1RatiosGoToTheDocumentOnlyWithAnAnalysisOpen) {
    cAnalysisVars_Saved.dblDipG2G1 = 1.9;
    cAnalysisVars_Saved.dblAn1G2G1 = 1.8;
    cAnalysisVars_Saved.dblAn2G2G1 = 1.7;
    app.m_nAnalysisDocs = 0;
    app.SetDocG2G1Ratios();
    EXPECT_EQ(cModelSets_Saved.dblG21B, 1.9);
    EXPECT_EQ(cModelSets_Saved.dblG21An1, 1.8);
    EXPECT_EQ(cModelSets_Saved.dblG21An2, 1.7);
    EXPECT_EQ(doc.sets.dblG21B, 0.0);
    app.m_nAnalysisDocs = 1;
    app.SetDocG2G1Ratios();
    EXPECT_EQ(doc.sets.dblG21B, 1.9);
    EXPECT_EQ(doc.sets.dblG21An2, 1.7);
}

TEST_F(DocServices, DocumentRegionMap) {
    int fills = 0;
    Engine().CFILL_REGION2PMAP = [&] {
        ++fills;
        RegionMask2D.Mask[3] |= int16_t(1 << RegionMask2D.RegionBit);
    };
    app.cppCFILL_REGION2PMAP(nullptr);
    EXPECT_EQ(boxes.last(), "pDoc does not exist, Can not call cppCFILL_REGION2PMAP");

    doc.mask.RegionBit = 2;
    doc.mask.Mask[9] = 1;
    app.cppCFILL_REGION2PMAP(reinterpret_cast<CTarlonDoc*>(&doc));
    EXPECT_EQ(boxes.last(), "cVTXSTR.K_Vtxs <= 0, Can not call cppCFILL_REGION2PMAP");
    EXPECT_EQ(fills, 0);
    EXPECT_EQ(doc.mask.Mask[3], 0);

    // RegionBit 2 picks polygons[2], whose zero vertex count caused the refusal above.
    doc.polygons[2].K_Vtxs = 4;
    doc.polygons[2].X(1) = 17;
    app.cppCFILL_REGION2PMAP(reinterpret_cast<CTarlonDoc*>(&doc));
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(cRegionPolygons.cVTXSTR.X(1), 17);
    // 1 << 2 gives 4, while word 9 keeps the 1 it held before the fill.
    EXPECT_EQ(doc.mask.Mask[3], 4);
    EXPECT_EQ(doc.mask.Mask[9], 1);
    EXPECT_EQ(RegionMask2D_Saved.Mask[3], 0);  // the saved blocks are not touched

    // A current-region index beyond the document's records has no vertices.
    doc.mask.RegionBit = 40;
    // The fixture offers 16 polygon records, so index 40 must not be read; the fill count stays at
    // 1.
    app.cppCFILL_REGION2PMAP(reinterpret_cast<CTarlonDoc*>(&doc));
    EXPECT_EQ(fills, 1);
}
