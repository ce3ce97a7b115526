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
using testsupport::AddedPeak;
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
        {"a G1 grown into a spike of 0.05 channel", 60, 0.05, 120, 4.8, FitFault::PeakTooNarrow},
        {"a G1 SD just below the floor", 60, 0.14, 120, 4.8, FitFault::PeakTooNarrow},
        {"a G1 SD just above the floor", 60, 0.16, 120, 4.8, FitFault::None},
        {"a G1 of CV 1 % at channel 20", 20, 0.2, 40, 0.4, FitFault::None},
        {"a G2 spike of a tenth of a channel", 60, 2.4, 120, 0.1, FitFault::PeakTooNarrow},
        {"a G2 of 0.3 channel", 60, 2.4, 120, 0.3, FitFault::None},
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

// Generated histograms with the fit a person checked: good fits that must pass beside the
// degenerate ones that must fail. A standard or a sub-G1 hump taller than the G1, a G1 of CV 1 %,
// and the same histogram at 256 and 512 channels (a 1024-channel file as the engine holds it) with
// a debris hump at the first fitted channels are results; a G1 fitted on the G2 (CV 15 and 19 %),
// a cycle that counts the histogram's tallest peak (a standard at 1.35 times the G1) as S phase,
// a G2 grown into a spike past the fitted channels and a cycle without cells are not.
struct GeneratedCase {
    const char* what;
    HistogramSpec shape;
    int statsFirst, statsLast;  // elements
    Cycle fit;
    FitFault expected;
};

HistogramSpec Shape(int channels, Population p, AddedPeak added = {}) {
    HistogramSpec h;
    h.channels = channels;
    h.populations = {p};
    h.added = added;
    return h;
}

// The fit that put the G1 on the G2 peak of `shape`: every cell in a G1 at twice the true one,
// a G2 at four times it that holds none, no S phase.
Cycle G1OnG2(const HistogramSpec& shape, double cv) {
    const Cycle truth = FromSpec(shape, 0);
    Cycle c;
    c.g1Mean = 2.0 * truth.g1Mean;
    c.g1SD = c.g1Mean * cv / 100.0;
    c.g2Mean = 2.0 * c.g1Mean;
    c.g2SD = 2.0 * c.g1SD;
    c.h1 = shape.totalEvents / (c.g1SD * kRootTwoPi);
    return c;
}

TEST(FitCheck, GeneratedHistogramsBothSides) {
    const Population cycling{.g1Mean = 60, .cv = 4, .pctG1 = 60, .pctS = 25, .pctG2 = 15};
    Population wide = cycling;
    wide.g1Mean = 120;
    const HistogramSpec standard = Shape(256, cycling, {.mean = 40, .cv = 3, .fraction = 0.4});
    const HistogramSpec subG1 = Shape(256, cycling, {.mean = 31, .cv = 15, .fraction = 0.6});
    const HistogramSpec sharp = Shape(256, Population{.g1Mean = 40, .cv = 1});
    // A broad debris hump centred 3 channels into the fitted channels, at either resolution.
    const HistogramSpec hump256 = Shape(256, cycling, {.mean = 23, .cv = 30, .fraction = 0.7});
    const HistogramSpec hump512 = Shape(512, wide, {.mean = 46, .cv = 30, .fraction = 0.7});
    const HistogramSpec yeast = Shape(256, Population{.g1Mean = 48, .cv = 15});
    const HistogramSpec broad = Shape(512, Population{.g1Mean = 118, .cv = 19});
    const Population noCycle{.g1Mean = 60, .cv = 6, .pctG1 = 95, .pctS = 3, .pctG2 = 2};
    Population noCycle512 = noCycle;
    noCycle512.g1Mean = 120;
    const HistogramSpec inS256 = Shape(256, noCycle, {.mean = 81, .cv = 2, .fraction = 0.35});
    const HistogramSpec inS512 = Shape(512, noCycle512, {.mean = 162, .cv = 2, .fraction = 0.35});
    Cycle spike = FromSpec(Shape(256, Population{.g1Mean = 60, .cv = 2}), 0);
    spike.g2Mean = 126.3;
    spike.g2SD = 0.63;
    Cycle empty = FromSpec(standard, 0);
    empty.h1 = 0.01;

    const GeneratedCase cases[] = {
        {"a standard at channel 40 with 40 % of the events", standard, 17, 252, FromSpec(standard, 0), FitFault::None},
        {"a sub-G1 hump taller than the G1", subG1, 17, 252, FromSpec(subG1, 0), FitFault::None},
        {"G1 at 40 with CV 1 %", sharp, 17, 252, FromSpec(sharp, 0), FitFault::None},
        {"a debris hump at the fitted start, 256 channels", hump256, 21, 252, FromSpec(hump256, 0), FitFault::None},
        {"the same at 512 channels", hump512, 41, 504, FromSpec(hump512, 0), FitFault::None},
        {"G1 fitted on the G2, CV 15 %", yeast, 17, 252, G1OnG2(yeast, 15), FitFault::TallestUnfitted},
        {"G1 fitted on the G2 at 236.6, CV 19 %, 512 channels", broad, 17, 510, G1OnG2(broad, 19),
         FitFault::TallestUnfitted},
        {"the tallest peak, a standard, inside the S phase", inS256, 17, 252, FromSpec(inS256, 0),
         FitFault::TallestUnfitted},
        {"the same at 512 channels", inS512, 17, 510, FromSpec(inS512, 0), FitFault::TallestUnfitted},
        {"a G2 spike past the fitted channels", Shape(256, Population{.g1Mean = 60, .cv = 2}), 41, 126, spike,
         FitFault::PeakOutsideFit},
        {"a cycle whose G1 holds no cells", standard, 17, 252, empty, FitFault::EmptyCycle},
    };
    for (const GeneratedCase& c : cases) {
        SCOPED_TRACE(c.what);
        PrepareEngine(c.shape.channels);
        PlaceHistogram(MakeHistogram(c.shape).counts);
        cHistStats.iStatsFirst = static_cast<int16_t>(c.statsFirst);
        cHistStats.iStatsLast = static_cast<int16_t>(c.statsLast);
        SetOneCycle(c.fit);
        EXPECT_EQ(CheckFittedCycles(), c.expected) << FitFaultText(CheckFittedCycles());
    }
}

// The tallest-peak rule on a list-mode histogram as real files give it: an off-scale pile in the
// last channel (taller than any peak) and debris rising at the low end. The plant sample (a
// standard at 1.35 times the G1 counted as S phase) fails; a cycling diploid with the same pile
// and debris passes.
TEST(FitCheck, TheTallestPeakIsLookedForInsideTheCycles) {
    const Population noCycle{.g1Mean = 60, .cv = 6, .pctG1 = 95, .pctS = 3, .pctG2 = 2};
    const Population cycling{.g1Mean = 60, .cv = 4, .pctG1 = 60, .pctS = 25, .pctG2 = 15};
    HistogramSpec plant = Shape(256, noCycle, {.mean = 81, .cv = 2, .fraction = 0.35});
    HistogramSpec diploid = Shape(256, cycling);
    for (HistogramSpec* h : {&plant, &diploid}) {
        h->debrisFraction = 0.3;
        h->debrisDecay = 6.0;
    }
    const struct {
        const char* what;
        HistogramSpec shape;
        FitFault expected;
    } cases[] = {{"plant sample, standard counted as S phase", plant, FitFault::TallestUnfitted},
                 {"cycling diploid", diploid, FitFault::None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrepareEngine(256);
        std::vector<double> counts = MakeHistogram(c.shape).counts;
        counts[255] += 4000.0;  // events beyond the scale, all in the last channel
        PlaceHistogram(counts);
        cHistStats.iStatsFirst = 5;
        cHistStats.iStatsLast = 256;
        SetOneCycle(FromSpec(c.shape, 0));
        EXPECT_EQ(CheckFittedCycles(), c.expected) << FitFaultText(CheckFittedCycles());
    }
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
    for (double v : {av.dblDipPctG1, av.dblDipPctS, av.dblDipPctG2, av.dblDipG1CV}) EXPECT_EQ(v, -1.0);
    // What later fits start from stays as the fit left it: its G2/G1 ratio, its share of cells.
    EXPECT_DOUBLE_EQ(av.dblDipG2G1, 2.0);
    EXPECT_DOUBLE_EQ(av.dblDipPctTotal, 100.0);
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
    EXPECT_EQ(cAnalysisVars.dblAn2PctG1, -1.0);
    for (int e = 0; e < 15; ++e) EXPECT_EQ(cResultBlock.cDdeData[e], -1.0f) << e;
    EXPECT_STREQ(cStatRow.ModelText, "Failed fit");
}

}  // namespace
