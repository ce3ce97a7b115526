// Fits that ran away are failed fits: the check itself on a table of cycles, and the road from
// the statistics pass through the texts to the host record and the statistics row.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/hostrecord.h"
#include "statsfixture.h"

namespace {

using namespace statsfix;
using testsupport::HistogramSpec;
using testsupport::MakeHistogram;
using testsupport::Population;

Cycle At(double g1, double cv, double g2g1 = 2.0) {
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = g1, .cv = cv, .g2g1 = g2g1}};
    return FromSpec(shape, 0);
}

struct CycleCase {
    const char* what;
    double g1, g1SD, g2, g2SD;
    FitFault expected;
};

TEST(FitCheck, OneCycleTable) {
    const CycleCase cases[] = {
        {"a sane cycle", 60, 2.4, 120, 4.8, FitFault::None},
        {"G1 CV just below the bound", 60, 14.9, 120, 4.8, FitFault::None},
        {"G1 CV just above the bound", 60, 15.1, 120, 4.8, FitFault::PeakTooWide},
        {"G2 CV above the bound", 60, 2.4, 120, 31.0, FitFault::PeakTooWide},
        {"a G1 at channel 0.06, CV 24,000 %", 0.06, 14.4, 0.12, 1.0, FitFault::G1OutsideRange},
        {"a G1 beyond the last channel", 300, 6, 600, 12, FitFault::G1OutsideRange},
        {"a G2 below its G1", 60, 2.4, 50, 2.0, FitFault::G2BelowG1},
        {"a G1 SD of zero", 60, 0.0, 120, 4.8, FitFault::PeakTooWide},
        {"a G1 narrower than a channel", 60, 0.45, 120, 4.8, FitFault::PeakTooNarrow},
        {"a G2 spike of a third of a channel", 60, 2.4, 120, 0.3, FitFault::PeakTooNarrow},
        {"a G2 of half a channel", 60, 2.4, 120, 0.5, FitFault::None},
        {"a mean that is not a number", NAN, 2.4, 120, 4.8, FitFault::NotFinite},
        {"an infinite SD", 60, INFINITY, 120, 4.8, FitFault::NotFinite},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.what);
        PrepareEngine();
        SetOneCycle(At(60, 4));
        P(2) = c.g1;
        P(3) = c.g1SD;
        P(cFitArrays.ixG2Mean) = c.g2;
        P(cFitArrays.ixG2SD) = c.g2SD;
        EXPECT_EQ(CheckFittedCycles(), c.expected);
        EXPECT_EQ(std::string(FitFaultText(c.expected)).empty(), c.expected == FitFault::None);
    }
}

TEST(FitCheck, EveryCycleOfATwoOrThreeCycleFitIsChecked) {
    PrepareEngine();
    Cycle an2 = At(90, 4);
    SetCycles(At(50, 4), At(75, 4), &an2);
    EXPECT_EQ(CheckFittedCycles(), FitFault::None);

    // The aneuploid G2 below its own G1 (the noisy sample's two-cycle fit: 5.05 under 21).
    P(cFitArrays.ixA1Mean) = 21.0;
    P(cFitArrays.ixA2Mean) = 5.05;
    EXPECT_EQ(CheckFittedCycles(), FitFault::G2BelowG1);

    // An aneuploid CV of 215 %.
    SetCycles(At(50, 4), At(75, 4), &an2);
    P(cFitArrays.ixA1SD) = 2.15 * 75;
    EXPECT_EQ(CheckFittedCycles(), FitFault::PeakTooWide);

    // The third cycle's G1 outside the range.
    SetCycles(At(50, 4), At(75, 4), &an2);
    P(cFitArrays.ixB1Mean) = 400;
    P(cFitArrays.ixB2Mean) = 800;
    EXPECT_EQ(CheckFittedCycles(), FitFault::G1OutsideRange);

    // A free parameter that is not a number, wherever it is.
    SetCycles(At(50, 4), At(75, 4), &an2);
    cFitArrays.iNumFree = 10;
    P(9) = NAN;
    EXPECT_EQ(CheckFittedCycles(), FitFault::NotFinite);

    // A background-only fit has no cycle to fail.
    cFitArrays.iModelType = 2;
    EXPECT_EQ(CheckFittedCycles(), FitFault::None);
}

// Peaks the histogram cannot show: a G2 grown past the last fitted channel that takes cells, a
// cycle whose G1 holds none. A G2 beyond the fitted channels that holds nothing claims nothing
// (a population that does not cycle).
TEST(FitCheck, PeaksOutsideTheFittedChannelsAndCyclesWithoutCells) {
    PrepareEngine();
    cHistStats.iStatsFirst = 41;  // channels 40..125 fitted
    cHistStats.iStatsLast = 126;
    SetOneCycle(At(60, 2));
    EXPECT_EQ(CheckFittedCycles(), FitFault::None);

    P(cFitArrays.ixG2Mean) = 126.3;
    P(cFitArrays.ixG2SD) = 0.63;
    EXPECT_EQ(CheckFittedCycles(), FitFault::PeakOutsideFit);
    P(4) = 0.0;
    EXPECT_EQ(CheckFittedCycles(), FitFault::None);

    SetOneCycle(At(60, 2));
    P(1) = 0.01;  // 0.03 cells
    EXPECT_EQ(CheckFittedCycles(), FitFault::EmptyCycle);

    // The second aneuploid cycle of a three-cycle fit holding nothing.
    cHistStats.iStatsLast = 250;
    Cycle an2 = At(90, 4);
    SetCycles(At(50, 4), At(75, 4), &an2);
    EXPECT_EQ(CheckFittedCycles(), FitFault::None);
    P(cFitArrays.ixB1Height) = 0.0;
    P(cFitArrays.ixB2Height) = 0.0;
    EXPECT_EQ(CheckFittedCycles(), FitFault::EmptyCycle);
}

// A fit that leaves the histogram's tallest peak under no fitted peak (the G2 taken for the G1)
// fails; the same histogram fitted at its peaks, and a histogram whose debris rises to the first
// channel fitted, pass.
TEST(FitCheck, TallestPeakOutsideEveryFittedPeak) {
    PrepareEngine();
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 48, .cv = 8, .pctG1 = 70, .pctS = 12, .pctG2 = 18}};
    PlaceHistogram(MakeHistogram(shape).counts);
    cHistStats.iStatsFirst = 17;
    cHistStats.iStatsLast = 252;
    SetOneCycle(FromSpec(shape, 0));
    EXPECT_EQ(CheckFittedCycles(), FitFault::None);
    SetOneCycle(At(95.6, 13));
    EXPECT_EQ(CheckFittedCycles(), FitFault::TallestUnfitted);

    HistogramSpec debris;
    debris.populations = {Population{.g1Mean = 90, .cv = 4}};
    debris.debrisFraction = 0.6;
    PlaceHistogram(MakeHistogram(debris).counts);
    SetOneCycle(FromSpec(debris, 0));
    EXPECT_EQ(CheckFittedCycles(), FitFault::None);
}

// From the statistics pass to the wait after the fit: a fit whose G1 ran wide shows no phase,
// no D.I. and no finding anywhere, and says that it failed.
TEST(FitCheck, FailedFitIsReportedAsFailedEverywhere) {
    PrepareEngine();
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60, .cv = 4, .pctG1 = 60, .pctS = 25, .pctG2 = 15}};
    PlaceHistogram(MakeHistogram(shape).counts);
    SetOneCycle(FromSpec(shape, 0));
    cModelSets.lgConfidenceDue = 0;
    cFlagChars.NFormat = 'D';
    cAnalysisVars.interpchar = 'Y';
    TextCopy(cModelSets.SlotCodeText(1), "NNNNYNY0");
    P(3) = 0.3 * P(2);  // a G1 CV of 30 %
    for (float& v : cResultBlock.cDdeData) v = 5.0f;

    states = 2919;
    int16_t menu = 99, choice = 6, done = 0;
    CRUN_COMPUTE(&menu, &choice, &done);
    EXPECT_EQ(states, 8001);

    const auto& av = cAnalysisVars;
    for (double v : {av.dblDipPctG1, av.dblDipPctS, av.dblDipPctG2, av.dblDipG1CV, av.dblDipPctTotal})
        EXPECT_EQ(v, -1.0);
    for (int i = 1; i <= 31; ++i) {
        if (i != 19) {
            EXPECT_EQ(cCycleStats.Row(i), -1.0) << i;
        }
    }

    // The panel: what failed, no means or phases.
    std::string panel;
    for (int i = 1; i <= cRegionStats.PanelLineCount; ++i) panel += std::string(TextView(cResultBlock.PanelLines(i))) + "|";
    EXPECT_NE(panel.find("FIT FAILED"), std::string::npos) << panel;
    EXPECT_NE(panel.find("peak wider than 25% CV"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("G0/G1"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("Mean"), std::string::npos) << panel;

    // The interpretation: no finding.
    std::string interp;
    for (int i = 1; i <= cResultBlock.InterpLineCount; ++i) interp += std::string(TextView(cResultBlock.InterpLines(i))) + "|";
    EXPECT_NE(interp.find("The fit failed"), std::string::npos) << interp;
    EXPECT_EQ(interp.find("observed"), std::string::npos) << interp;
    EXPECT_EQ(interp.find("%S="), std::string::npos) << interp;

    // The host record sends nothing as a value, the statistics row names the failure.
    for (int e = 0; e < 15; ++e) EXPECT_EQ(cResultBlock.cDdeData[e], -1.0f) << e;
    EXPECT_STREQ(cStatRow.ModelText, "Failed fit");
    for (int k = 0; k < kStatRowTotalCells; ++k) EXPECT_EQ(cStatRow.Cycle[k], -1.0) << k;
    EXPECT_EQ(cStatRow.Intra[0][kStatRowS][kStatRowLow], -1.0);
    EXPECT_EQ(cStatRow.Inter[0][kStatRowG2][kStatRowHigh], -1.0);

    // The same analysis with a sane G1 width is a result again.
    P(3) = 0.04 * P(2);
    states = 2919;
    CRUN_COMPUTE(&menu, &choice, &done);
    EXPECT_GT(av.dblDipPctG1, 0.0);
    EXPECT_NE(std::string(TextView(cStatRow.ModelText)), "Failed fit");
    EXPECT_GT(cResultBlock.cDdeData[1], 0.0f);
}

// A three-cycle fit whose second aneuploid cycle holds no cells states no aneuploid finding: the
// texts say the fit failed and why.
TEST(FitCheck, AnEmptyCycleStatesNoFinding) {
    PrepareEngine();
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 50, .cv = 4, .share = 0.6}, Population{.g1Mean = 75, .cv = 4, .share = 0.4}};
    PlaceHistogram(MakeHistogram(shape).counts);
    Cycle an2 = At(93, 4);
    an2.h1 = an2.h2 = an2.s0 = 0.0;
    SetCycles(FromSpec(shape, 0), FromSpec(shape, 1), &an2);
    TextCopy(cPeakParams.PeakMode, "Thr");
    cModelSets.lgConfidenceDue = 0;
    cFlagChars.NFormat = 'D';
    cAnalysisVars.interpchar = 'Y';
    TextCopy(cModelSets.SlotCodeText(1), "NNNNYNY0");

    states = 2919;
    int16_t menu = 99, choice = 6, done = 0;
    CRUN_COMPUTE(&menu, &choice, &done);
    EXPECT_EQ(states, 8001);

    std::string panel, interp;
    for (int i = 1; i <= cRegionStats.PanelLineCount; ++i) panel += std::string(TextView(cResultBlock.PanelLines(i))) + "|";
    for (int i = 1; i <= cResultBlock.InterpLineCount; ++i) interp += std::string(TextView(cResultBlock.InterpLines(i))) + "|";
    EXPECT_NE(panel.find("FIT FAILED"), std::string::npos) << panel;
    EXPECT_NE(panel.find("a cycle holds no cells"), std::string::npos) << panel;
    EXPECT_NE(interp.find("The fit failed: a cycle holds no cells."), std::string::npos) << interp;
    EXPECT_EQ(interp.find("aneuploid"), std::string::npos) << interp;
    EXPECT_EQ(cAnalysisVars.dblAn2PctTotal, -1.0);
    for (int e = 0; e < 15; ++e) EXPECT_EQ(cResultBlock.cDdeData[e], -1.0f) << e;
    EXPECT_STREQ(cStatRow.ModelText, "Failed fit");
}

}  // namespace
