// A table of generated histograms with known answers: G1 at channels 60 and 120, CVs of 2, 4 and
// 8 %, G2/G1 of 1.95 and 2.00, clean or with debris and self-convolved aggregates. The one-cycle
// fit (ratio free) and the model AutoFit shows (ratio held at 2.00) must give every phase within
// 2 points of the truth wherever their ratio is free or equals the generated one. Means are
// channel values: a peak generated at channel 60 reads 60.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

namespace testsupport {
namespace {

struct TableCase {
    double g1;
    double cv;
    double g2g1;
    bool background;  // debris and aggregates
};

std::vector<TableCase> Cases() {
    std::vector<TableCase> cases;
    for (double g1 : {60.0, 120.0})
        for (double cv : {2.0, 4.0, 8.0})
            for (double r : {1.95, 2.00})
                for (bool bkg : {false, true}) cases.push_back({g1, cv, r, bkg});
    return cases;
}

struct Phases {
    double g1, s, g2;
};

SyntheticHistogram Generate(const TableCase& c) {
    HistogramSpec shape;
    shape.channels = 256;
    shape.totalEvents = 60000;
    shape.populations = {Population{.g1Mean = c.g1, .cv = c.cv, .g2g1 = c.g2g1, .pctG1 = 55, .pctS = 30, .pctG2 = 15}};
    if (c.background) {
        shape.debrisFraction = 0.12;
        shape.debrisDecay = 12.0;
        shape.aggregateFraction = 0.04;
    }
    shape.seed = 17;
    return MakeHistogram(shape);
}

std::string Name(const TableCase& c) {
    char text[80];
    std::snprintf(text, sizeof text, "G1 %.0f CV %.0f G2/G1 %.2f%s", c.g1, c.cv, c.g2g1, c.background ? " B.A.D." : "");
    return text;
}

// The generated population's phases. The fitted model integrates each peak whole, also where a
// wide G2 reaches past the last channel, so the truth is the population as generated, not the
// part of it inside the range.
constexpr Phases kTruth{55.0, 30.0, 15.0};

void ExpectPhases(const char* road, const Phases& got, double tolerance) {
    EXPECT_NEAR(got.g1, kTruth.g1, tolerance) << road << " % G0/G1";
    EXPECT_NEAR(got.s, kTruth.s, tolerance) << road << " % S";
    EXPECT_NEAR(got.g2, kTruth.g2, tolerance) << road << " % G2/M";
}

Phases ShownPhases() {
    return {cAnalysisVars.dblDipPctG1, cAnalysisVars.dblDipPctS, cAnalysisVars.dblDipPctG2};
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

TEST(GeneratedTable, OneCycleAndAutoFitPhasesWithinTwoPoints) {
    std::vector<double> shownChi, shownG2Bias, oneG2Bias;
    for (const TableCase& c : Cases()) {
        SCOPED_TRACE(Name(c));
        const SyntheticHistogram h = Generate(c);

        // The 1 Cycle command on a clean histogram: no background to fit, the ratio free.
        if (!c.background) {
            ResetEngineGlobals();
            StartEngineWithDefaultSettings();
            ASSERT_EQ(HandOverHistogram(h), 639);
            const FitRun run = FitModel(1);
            ASSERT_TRUE(run.converged) << "stopped at " << run.finalState;
            EXPECT_NEAR(cPeakParams.dblDipG1Mean, c.g1, 0.01 * c.g1);
            EXPECT_NEAR(cAnalysisVars.dblDipG1CV, c.cv, 0.1 * c.cv + 0.2);
            ExpectPhases("1 Cycle", ShownPhases(), 2.0);
            oneG2Bias.push_back(cAnalysisVars.dblDipPctG2 - kTruth.g2);
            std::printf("[ %-28s ] 1 Cycle  G1 %6.2f CV %5.2f  %5.2f/%5.2f/%5.2f chi %.2f\n", Name(c).c_str(),
                        cPeakParams.dblDipG1Mean, cAnalysisVars.dblDipG1CV, cAnalysisVars.dblDipPctG1,
                        cAnalysisVars.dblDipPctS, cAnalysisVars.dblDipPctG2, dblChiSquare);
        }

        // AutoFit: the background fit, the fits of the six models, and the shown model 4 (ratio
        // held at the default 2.00). At a G1 CV of 2 % a G2 peak standing off the held ratio, or
        // lifted by doublets, rises above its S-phase valley by more than the valley fraction of
        // the G1 height, and detection takes it for a second population; its G1 then lies on the
        // diploid G2 with no cycle of its own, and the one cycle is fitted instead.
        ResetEngineGlobals();
        StartEngineWithDefaultSettings();
        ASSERT_EQ(HandOverHistogram(h), 639);
        const FitRun run = AutoFit();
        ASSERT_TRUE(run.converged) << "stopped at " << run.finalState;
        ASSERT_EQ(cModelSets.iStatsSlot, 4);
        EXPECT_STREQ(cPeakParams.PeakMode, "Reg");
        if (c.g2g1 == 2.0) {
            EXPECT_NEAR(cPeakParams.dblDipG1Mean, c.g1, 0.01 * c.g1);
            ExpectPhases("AutoFit shown model", ShownPhases(), 2.0);
            shownChi.push_back(cModelStats.SlotChiSquare(4));
            shownG2Bias.push_back(cAnalysisVars.dblDipPctG2 - kTruth.g2);
        }
        std::printf("[ %-28s ] AutoFit  %.4s G1 %6.2f CV %5.2f  %5.2f/%5.2f/%5.2f chi %.2f\n", Name(c).c_str(),
                    cPeakParams.PeakMode, cPeakParams.dblDipG1Mean, cAnalysisVars.dblDipG1CV,
                    cAnalysisVars.dblDipPctG1, cAnalysisVars.dblDipPctS, cAnalysisVars.dblDipPctG2,
                    cModelStats.SlotChiSquare(4));
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0.0 : s / v.size();
    };
    std::printf("[ table ] shown model at G2/G1 2.00: median chi-square %.2f, mean G2/M bias %+.2f, worst %+.2f;"
                " 1 Cycle mean G2/M bias %+.2f\n",
                Median(shownChi), mean(shownG2Bias),
                shownG2Bias.empty() ? 0.0
                                    : *std::max_element(shownG2Bias.begin(), shownG2Bias.end(),
                                                        [](double a, double b) { return std::fabs(a) < std::fabs(b); }),
                mean(oneG2Bias));
}

// A generated G1 reads its own channel, and a 1.4 aneuploid its D.I.
TEST(GeneratedTable, MeansAreChannelValuesAndTheDnaIndexIsTheRatioOfContents) {
    {
        ResetEngineGlobals();
        StartEngineWithDefaultSettings();
        HistogramSpec shape;
        shape.totalEvents = 200000;
        shape.populations = {Population{.g1Mean = 60, .cv = 3, .pctG1 = 60, .pctS = 25, .pctG2 = 15}};
        ASSERT_EQ(HandOverHistogram(MakeHistogram(shape)), 639);
        ASSERT_TRUE(FitModel(1).converged);
        EXPECT_NEAR(cPeakParams.dblDipG1Mean, 60.0, 0.1);
        EXPECT_NEAR(cPeakParams.dblDipG2Mean, 120.0, 0.3);
    }
    {
        ResetEngineGlobals();
        StartEngineWithDefaultSettings();
        HistogramSpec shape;
        shape.totalEvents = 200000;
        shape.populations = {Population{.g1Mean = 50, .cv = 3, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = 1},
                             Population{.g1Mean = 70, .cv = 3, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1}};
        ASSERT_EQ(HandOverHistogram(MakeHistogram(shape)), 639);
        ASSERT_TRUE(FitModel(2).converged);
        EXPECT_STREQ(cPeakParams.PeakMode, "Two");
        EXPECT_NEAR(cPeakParams.dblDipG1Mean, 50.0, 0.1);
        EXPECT_NEAR(cPeakParams.dblAn1G1Mean, 70.0, 0.1);
        EXPECT_NEAR(cCycleStats.Row(16), 1.400, 0.003);
        std::printf("[ aneuploid 1.4 ] D.I. %.4f  G1 %.3f / %.3f\n", cCycleStats.Row(16), cPeakParams.dblDipG1Mean,
                    cPeakParams.dblAn1G1Mean);
    }
}

}  // namespace
}  // namespace testsupport
