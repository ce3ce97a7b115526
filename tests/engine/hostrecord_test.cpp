/*
 * Checks the result record that CFILL_DDEDATA builds for the host: the flat cDdeData array and the
 * cStatRow snapshot. The first tests fit known cycles and run CCOMPUTE_STATS beforehand, because
 * the record takes its means from that pass. Later ones write numbered values into the shared
 * statistics blocks instead, so each number shows which source ended up in which place. Values
 * that do not apply are sent as -1.
 */
#include <gtest/gtest.h>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/hostrecord.h"
#include "engine/popstats.h"
#include "statsfixture.h"

namespace {

using namespace statsfix;
using testsupport::HistogramSpec;
using testsupport::Population;

// Gives a view counted from 0, so Dde()[2] is the array's third entry.
const float* Dde() { return cResultBlock.cDdeData; }

TEST(HostRecord, FirstCycleAsReferenceFillsElementsTwoToFive) {
    PrepareEngine();
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60}, Population{.g1Mean = 90}};
    SetCycles(FromSpec(shape, 0), FromSpec(shape, 1));
    TextCopy(cPeakParams.PeakMode, "Two");
    CCOMPUTE_STATS();

    CFILL_DDEDATA();

    // Means are channel values: the peaks generated at channels 60 and 90.
    EXPECT_FLOAT_EQ(Dde()[0], 60.0f);
    EXPECT_FLOAT_EQ(Dde()[1], 60.0f);
    EXPECT_FLOAT_EQ(Dde()[2], 60.0f);
    EXPECT_FLOAT_EQ(Dde()[3], 120.0f);
    EXPECT_FLOAT_EQ(Dde()[4], 90.0f);
    EXPECT_FLOAT_EQ(Dde()[5], 180.0f);
    for (int e : {6, 7, 8, 9, 10, 11, 12, 13, 14}) EXPECT_FLOAT_EQ(Dde()[e], -1.0f) << e;
}

TEST(HostRecord, AddedDiploidPeakAsReferenceShiftsTheCycleMeans) {
    PrepareEngine();
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60}};
    SetOneCycle(FromSpec(shape, 0), 'O');
    // Placed before the statistics pass, which derives the reference mean of 41 and the added
    // peak's share from these parameters.
    P(cFitArrays.ixOvlHeight) = 300;
    P(cFitArrays.ixOvlMean) = 41;
    P(cFitArrays.ixOvlSD) = 1.2;
    cFitOptions.iAddPeakType = 4;
    CCOMPUTE_STATS();

    CFILL_DDEDATA();

    EXPECT_FLOAT_EQ(Dde()[0], 41.0f);  // refmn
    EXPECT_FLOAT_EQ(Dde()[1], 60.0f);  // g1mean
    EXPECT_FLOAT_EQ(Dde()[2], 41.0f);  // the reference population, from the statistics pass
    // The added peak has no G2, so its second entry stays -1, and the fitted cycle moves from
    // entries 2 and 3 to 4 and 5.
    EXPECT_FLOAT_EQ(Dde()[3], -1.0f);
    EXPECT_FLOAT_EQ(Dde()[4], 60.0f);
    EXPECT_FLOAT_EQ(Dde()[5], 120.0f);
    for (int e : {6, 7, 8, 9}) EXPECT_FLOAT_EQ(Dde()[e], -1.0f) << e;  // absent cycles
    EXPECT_FLOAT_EQ(Dde()[12], static_cast<float>(cAnalysisVars.dblAddedPkPct));
    EXPECT_GT(Dde()[12], 0.0f);
}

TEST(HostRecord, SnapshotCopiesNamesAndTheCycleValues) {
    SetFittedCycles();
    TextCopy(cDataFileInfo.DataFileShortName, "ABCDEFGHIJKLM");
    cModelSets.iStatsSlot = 3;
    TextCopy(cModelSets.SlotCodeText(3), "NYN2AS");
    // Each row value equals its own index, so a copied value names the row it came from.
    for (int i = 1; i <= 31; ++i) cCycleStats.Row(i) = i;
    auto& cs = cCycleStats;
    cs.dblExtraCV = 101;
    cs.dblExtraDI = 102;
    cs.dblAvgAneuploidS = 103;
    cs.dblTotalPctS = 104;
    cs.dblRowPctAggregates = 105;
    cs.dblRowPctDebris = 106;
    cs.TotalCells = 20000;

    CFILL_DDEDATA();

    // Thirteen characters go in and eleven come out: the record's name field is shorter, and the
    // copy is cut and still terminated.
    EXPECT_STREQ(cStatRow.FileShort, "ABCDEFGHIJK");
    EXPECT_STREQ(cStatRow.ModelText, "NYN2AS");
    EXPECT_DOUBLE_EQ(cStatRow.Cycle[0], 1.0);
    EXPECT_DOUBLE_EQ(cStatRow.Cycle[17], 18.0);
    // Row 19 is skipped, so from here on the index lags by two: entry 18 holds row 20 and entry 29
    // holds row 31. The 31 rows fill 30 entries.
    EXPECT_DOUBLE_EQ(cStatRow.Cycle[18], 20.0);  // the aneuploid #2 row's G2 CV is left out
    EXPECT_DOUBLE_EQ(cStatRow.Cycle[29], 31.0);
    // The six extra values must lie next to each other from kStatRowExtraCV on, in the order they
    // were assigned above.
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(cStatRow.Cycle[kStatRowExtraCV + k], 101.0 + k) << k;
    EXPECT_DOUBLE_EQ(cStatRow.Cycle[kStatRowTotalCells], 20000.0);
    EXPECT_FLOAT_EQ(Dde()[13], 17.0f);  // G1 CV of the aneuploid #2 row
    EXPECT_FLOAT_EQ(Dde()[14], 25.0f);  // G1 CV of the aneuploid #3 row
}

// The parameter is lgDipAsPeak: 0 for a diploid cycle as reference, 1 for a separate reference
// peak.
class Bounds : public ::testing::TestWithParam<int16_t> {};

TEST_P(Bounds, StayInsideZeroToHundredAndMoveWithTheReference) {
    SetFittedCycles();
    const int16_t dipAsPeak = GetParam();
    cHistStats.lgDipAsPeak = dipAsPeak;
    cModelSets.iStatsSlot = 2;
    auto& ms = cModelStats;
    // Chosen to cross both limits: 95 + 8 = 103 is cut to 100 and 3 - 5 = -2 is raised to 0, while
    // 20 +/- 2.5 stays inside and must pass unchanged.
    ms.SlotPctG2(0, 2) = 95;
    ms.SlotG2Err(0, 2) = 8;
    ms.SlotPctS(0, 2) = 3;
    ms.SlotSErr(0, 2) = 5;
    ms.SlotPctS(1, 2) = 20;
    ms.SlotSErr(1, 2) = 2.5;
    // The value 10 + e reveals the layout: the S bounds of three groups come first as low and high
    // pairs, then the G2 bounds from e = 6. The third group's G2 high is e = 6 + 2 * 2 + 1 = 11,
    // which gives 21.
    for (int e = 0; e < 12; ++e) ms.SlotMinMax[e] = 10 + e;

    CFILL_DDEDATA();

    // A separate reference peak takes group 0, so each fitted cycle moves up by one group.
    const int g = dipAsPeak ? 1 : 0;
    const auto& in = cStatRow.Intra;
    EXPECT_DOUBLE_EQ(in[g][kStatRowG2][kStatRowLow], 87.0);
    EXPECT_DOUBLE_EQ(in[g][kStatRowG2][kStatRowHigh], 100.0);
    EXPECT_DOUBLE_EQ(in[g][kStatRowS][kStatRowLow], 0.0);
    EXPECT_DOUBLE_EQ(in[g][kStatRowS][kStatRowHigh], 8.0);
    EXPECT_DOUBLE_EQ(in[g + 1][kStatRowS][kStatRowLow], 17.5);
    EXPECT_DOUBLE_EQ(in[g + 1][kStatRowS][kStatRowHigh], 22.5);
    const auto& inter = cStatRow.Inter;
    EXPECT_DOUBLE_EQ(inter[g][kStatRowS][kStatRowLow], 10.0);
    EXPECT_DOUBLE_EQ(inter[g][kStatRowS][kStatRowHigh], 11.0);
    EXPECT_DOUBLE_EQ(inter[g][kStatRowG2][kStatRowLow], 16.0);
    EXPECT_DOUBLE_EQ(inter[g + 2][kStatRowG2][kStatRowHigh], 21.0);
    // The group nobody fills stays -1: the diploid one with a reference peak, else #3.
    const int empty = dipAsPeak ? 0 : 3;
    for (int ph = 0; ph < 2; ++ph) {
        for (int b = 0; b < 2; ++b) {
            EXPECT_DOUBLE_EQ(in[empty][ph][b], -1.0);
            EXPECT_DOUBLE_EQ(inter[empty][ph][b], -1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reference, Bounds, ::testing::Values(int16_t{0}, int16_t{1}));

}  // namespace
