// AutoFit as the program runs it on generated histograms with known truth: a second population
// beside the diploid G1 (near-diploid or hypodiploid) is found, or named as a peak the fit left
// out; a one-population histogram never gets either. A sharp G1 is fitted, not collapsed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/interp.h"
#include "engine/modelfunc.h"
#include "engine/resultcheck.h"
#include "engine/verdict.h"
#include "engine/unfittedpeak.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

namespace testsupport {
namespace {

// A histogram of `channels` channels (256, 512 or 1024) handed to the engine as a file of that
// many channels reaches it: 1024 channels become 512 pair sums, and the engine reduces what it
// holds to its data range of 256.
int16_t HandOver(HistogramSpec shape, int channels) {
    shape.channels = channels;
    SyntheticHistogram h = MakeHistogram(shape);
    if (channels == 1024) {
        std::vector<double> pairs(512, 0.0);
        for (int c = 0; c < 1024; ++c) pairs[c / 2] += h.counts[c];
        h.counts = pairs;
    }
    return HandOverHistogram(h);
}

// Positions, widths and the debris slope given at 256 channels, at `channels`.
HistogramSpec Scaled(HistogramSpec shape, int channels) {
    const double scale = channels / 256.0;
    for (Population& p : shape.populations) p.g1Mean *= scale;
    shape.debrisDecay *= scale;
    return shape;
}

struct Outcome {
    bool found = false;    // two cycles, the second at its D.I.
    bool named = false;    // failed, the page naming the unfitted peak near its D.I.
    bool clean = false;    // one cycle, no finding, no unfitted peak
    std::string page;
    double di = 0.0;
};

Outcome RunAutoFit(const HistogramSpec& shape, int channels, double di) {
    ResetEngineGlobals();
    StartEngineWithDefaultSettings();
    Outcome o;
    if (HandOver(Scaled(shape, channels), channels) != 639) return o;
    if (!AutoFit().converged) return o;
    o.page = InterpretationText();
    o.di = PopValue(1, kPopDI);
    o.found = cFitArrays.cModelLetter == 'T' && (std::fabs(o.di - di) <= 0.03 || std::fabs(1.0 / o.di - di) <= 0.03) &&
              o.page.find("aneuploid DNA content is observed.") != std::string::npos;
    const double named = cHistStats.UnfittedPeakDI;
    o.named = o.page.find("The fit failed: a second peak not fitted.") != std::string::npos &&
              o.page.find("is not fitted.") != std::string::npos &&
              (std::fabs(named - di) <= 0.05 || std::fabs(1.0 / named - di) <= 0.05);
    o.clean = cFitArrays.cModelLetter == 'N' && CheckFittedCycles() == FitFault::None &&
              o.page.find("not fitted") == std::string::npos && o.page.find("aneuploid") == std::string::npos;
    if (o.named) o.di = named;
    return o;
}

// Both directions in one table, at 256, 512 and 1024 channels, 3,000 to 200,000 events, debris
// 0 to 50 %, aggregates 0 to 15 %: a diploid (60/25/15) beside a population of 20 to 50 % of the
// cells at D.I. 0.80 to 1.20 (its own cycle 65/22/13), and one-population histograms (S 10 to
// 45 %, G2 8 to 25 %, CVs 2 to 7 %). A second population is found at its D.I. or named as the peak
// the fit left out, never under a clean page; at CV 2 % it is found. A one-population histogram
// gets neither a population nor an unfitted-peak line.
TEST(UnfittedPeaks, SecondPopulationsAreFoundOrNamedAndOnePopulationStaysClean) {
    const int channels[] = {256, 512, 1024};
    const double events[] = {3000, 20000, 200000};
    const double debris[] = {0.0, 0.2, 0.5};
    const double aggregates[] = {0.0, 0.05, 0.15};
    int k = 0;
    for (const double di : {1.10, 1.15, 1.20, 0.80, 0.85, 0.90})
        for (const double cv : {2.0, 3.0, 5.0})
            for (const double share : {0.2, 0.35, 0.5}) {
                if (cv == 2.0 && di != 1.10) continue;
                HistogramSpec shape;
                // Two peaks two CVs apart are told apart only with many cells.
                shape.totalEvents = std::min(200000.0, events[(k / 3) % 3] * (cv == 5.0 ? 10 : 1));
                shape.populations = {Population{.g1Mean = 50, .cv = cv, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - share},
                                     Population{.g1Mean = 50 * di, .cv = cv, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = share}};
                shape.debrisFraction = debris[k % 3];
                shape.aggregateFraction = aggregates[(k / 9) % 3];
                shape.seed = 7 + k;
                const int ch = channels[k % 3];
                ++k;
                SCOPED_TRACE(testing::Message() << "D.I. " << di << ", CV " << cv << ", " << 100 * share << " % of the cells, " << ch
                                                << " channels, " << shape.totalEvents << " events, debris "
                                                << shape.debrisFraction << ", aggregates " << shape.aggregateFraction);
                const Outcome o = RunAutoFit(shape, ch, di);
                EXPECT_FALSE(o.clean) << o.page;
                EXPECT_EQ(o.page.find("No abnormal DNA content is observed."), std::string::npos) << o.page;
                if (cv == 2.0) {
                    EXPECT_TRUE(o.found) << o.page;
                }
            }
    k = 0;
    for (const double s : {10.0, 25.0, 45.0})
        for (const double g2 : {8.0, 15.0, 25.0})
            for (const double cv : {2.0, 4.0, 7.0}) {
                HistogramSpec shape;
                shape.totalEvents = events[(k / 3) % 3];
                shape.populations = {Population{.g1Mean = 50, .cv = cv, .pctG1 = 100 - s - g2, .pctS = s, .pctG2 = g2}};
                shape.debrisFraction = debris[(k + 1) % 3];
                shape.aggregateFraction = aggregates[(k / 9) % 3];
                shape.seed = 101 + k;
                const int ch = channels[k % 3];
                ++k;
                SCOPED_TRACE(testing::Message() << "one population, S " << s << ", G2 " << g2 << ", CV " << cv << ", " << ch
                                                << " channels, " << shape.totalEvents << " events, debris "
                                                << shape.debrisFraction << ", aggregates " << shape.aggregateFraction);
                const Outcome o = RunAutoFit(shape, ch, 0.0);
                EXPECT_EQ(cHistStats.UnfittedPeakDI, 0.0f);
                EXPECT_EQ(o.page.find("not fitted"), std::string::npos) << o.page;
                EXPECT_EQ(o.page.find("The fit failed"), std::string::npos) << o.page;
                // A 4C peak of aggregates beside a high S phase is the tetraploid rule's to judge.
                if (o.page.find("near-tetraploid") == std::string::npos) {
                    EXPECT_TRUE(o.clean) << o.page;
                }
            }
}

// Two populations two to three CVs apart (D.I. 0.90 or 1.10 at CV 4 or 5 %, 0.85 or 1.15 at CV
// 5 %) make one broad G1 peak, which the one cycle fits as one wide peak with the second
// population's cycle as S phase. AutoFit sees the G1 peak fitted far worse than the rest of the
// histogram, tries the second population beside it, and shows both in G1 order (the lower G1 the
// diploid one, as detection has it); one-population histograms of
// the same CVs, sizes, debris and aggregates are never tried. Before: "No abnormal DNA content is
// observed." on most of these pages.
TEST(UnfittedPeaks, TwoPopulationsUnderOneBroadG1PeakAreFound) {
    struct Case {
        double di, cv;
    };
    const int channels[] = {256, 512, 1024};
    int k = 0;
    for (const Case c : {Case{1.10, 4.0}, Case{0.90, 4.0}, Case{1.10, 5.0}, Case{0.90, 5.0}, Case{1.15, 5.0}, Case{0.85, 5.0}})
        for (const double share : {0.2, 0.35, 0.5})
            for (const double events : {20000.0, 100000.0}) {
                HistogramSpec shape;
                shape.totalEvents = events;
                shape.populations = {Population{.g1Mean = 50, .cv = c.cv, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - share},
                                     Population{.g1Mean = 50 * c.di, .cv = c.cv, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = share}};
                shape.debrisFraction = k % 2 == 0 ? 0.0 : 0.2;
                shape.aggregateFraction = (k / 2) % 2 == 0 ? 0.0 : 0.05;
                shape.seed = 51 + k;
                const int ch = channels[k % 3];
                ++k;
                SCOPED_TRACE(testing::Message() << "D.I. " << c.di << ", CV " << c.cv << ", " << 100 * share << " % of the cells, " << ch
                                                << " channels, " << events << " events, debris " << shape.debrisFraction
                                                << ", aggregates " << shape.aggregateFraction);
                const Outcome o = RunAutoFit(shape, ch, c.di);
                // Two peaks this close leave their D.I. known to a few hundredths. The populations
                // are in G1 order, as detection puts them: the lower G1 is the diploid one, so a
                // population below the diploid G1 shows the diploid at the inverse D.I.
                const double shown = c.di > 1.0 ? c.di : 1.0 / c.di;
                const bool near = std::fabs(o.di - shown) <= 0.05;
                EXPECT_TRUE(cFitArrays.cModelLetter == 'T' && near) << o.di << " " << o.page;
                EXPECT_NE(o.page.find("near-diploid aneuploid DNA content is observed."), std::string::npos) << o.page;
            }
    k = 0;
    for (const double cv : {3.0, 4.0, 5.0, 6.0})
        for (const double s : {10.0, 25.0, 45.0})
            for (const double g2 : {8.0, 15.0, 25.0}) {
                HistogramSpec shape;
                shape.totalEvents = k % 2 == 0 ? 20000.0 : 100000.0;
                shape.populations = {Population{.g1Mean = 50, .cv = cv, .pctG1 = 100 - s - g2, .pctS = s, .pctG2 = g2}};
                shape.debrisFraction = (k / 2) % 2 == 0 ? 0.0 : 0.2;
                shape.aggregateFraction = (k / 4) % 2 == 0 ? 0.0 : 0.05;
                shape.seed = 61 + k;
                const int ch = channels[k % 3];
                ++k;
                SCOPED_TRACE(testing::Message() << "one population, S " << s << ", G2 " << g2 << ", CV " << cv << ", " << ch
                                                << " channels, " << shape.totalEvents << " events, debris " << shape.debrisFraction
                                                << ", aggregates " << shape.aggregateFraction);
                const Outcome o = RunAutoFit(shape, ch, 0.0);
                EXPECT_TRUE(o.clean) << o.page;
            }
}

// The automatic run's verdict on a one-cycle fit, on its own: the one cycle fitted, then judged as
// the automatic run judges its first fit. A clean diploid is kept; a population whose G1 stands
// apart is left out as a peak of its own and tried there; two populations under one broad G1 peak
// (D.I. 1.10, CV 5 %, half the cells each) are tried on a flank of the fitted peak, at one of the
// two G1s. A population is tried once a run.
TEST(AutomaticVerdict, OnAOneCycleFitSaysWhatToDoAndWhy) {
    struct Case {
        const char* what;
        double di, cv, share;
        AutomaticNext next;
        AutomaticWhy why;
    };
    const Case cases[] = {
        {"one population", 0.0, 3.0, 0.0, AutomaticNext::Keep, AutomaticWhy::None},
        {"a population apart", 1.20, 2.0, 0.35, AutomaticNext::AddPopulation, AutomaticWhy::PeakUnfitted},
        {"one broad G1 peak", 1.10, 5.0, 0.5, AutomaticNext::AddPopulation, AutomaticWhy::G1OfTwoPopulations},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEngineGlobals();
        StartEngineWithDefaultSettings();
        HistogramSpec shape;
        shape.totalEvents = 20000;
        shape.seed = 5;
        shape.populations = {Population{.g1Mean = 50, .cv = c.cv, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - c.share}};
        if (c.share > 0.0)
            shape.populations.push_back(Population{.g1Mean = 50 * c.di, .cv = c.cv, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = c.share});
        ASSERT_EQ(HandOverHistogram(MakeHistogram(shape)), 639);
        ASSERT_TRUE(FitModel(1).converged);
        ASSERT_EQ(cFitArrays.cModelLetter, 'N');
        // The statistics step judges with the model at the fit points in the fit's work curve; a
        // finished fit has drawn its curves there since.
        double params[28];
        for (int k = 0; k < 28; ++k) params[k] = cFitParams.FitParam(k + 1);
        for (int16_t i = 1; i <= cFitArrays.iNumPoints; ++i) {
            int16_t point = i;
            CFIT_MODEL(&point, params, 0);
        }
        cModelSelect.lgAutomatic = 1;
        cModelSets.lgConfidenceDue = 1;
        FitFault fault = CheckFittedCycles();
        if (fault == FitFault::None && NoteUnfittedPeak()) fault = FitFault::PeakUnfitted;
        const AutomaticVerdict v = JudgeAutomaticFit(fault);
        EXPECT_EQ(v.next, c.next);
        EXPECT_EQ(v.why, c.why);
        EXPECT_FALSE(v.afterModels);
        if (c.next == AutomaticNext::AddPopulation) {
            EXPECT_TRUE(std::fabs(v.addAt - 50.0) <= 2.0 || std::fabs(v.addAt - 50.0 * c.di) <= 2.0) << v.addAt;
            cFitVerdict.populationTried = true;
            EXPECT_EQ(JudgeAutomaticFit(fault).next, AutomaticNext::Keep);
        }
    }
}

// A sharp G1 (CV 1 % at engine channel 40, 256 and 512 channels) whose first fit takes the G2 for
// a second population: the one cycle fitted again starts at the width it was fitted with and keeps
// it, every phase within a point of the truth, never a peak narrower than a channel.
TEST(UnfittedPeaks, ASharpG1IsFittedNotCollapsed) {
    for (const int ch : {256, 512})
        for (const double s : {25.0, 40.0})
            for (const uint32_t seed : {1u, 5u})
                for (const double debris : {0.0, 0.1}) {
                    SCOPED_TRACE(testing::Message() << ch << " channels, S " << s << ", seed " << seed << ", debris " << debris);
                    ResetEngineGlobals();
                    StartEngineWithDefaultSettings();
                    HistogramSpec shape;
                    shape.channels = ch;
                    shape.debrisFraction = debris;
                    shape.populations = {Population{.g1Mean = ch == 512 ? 80.5 : 40.0, .cv = 1.0, .pctG1 = 85 - s, .pctS = s, .pctG2 = 15}};
                    shape.seed = seed;
                    const SyntheticHistogram h = MakeHistogram(shape);
                    ASSERT_EQ(HandOverHistogram(h), 639);
                    ASSERT_TRUE(AutoFit().converged);
                    EXPECT_EQ(CheckFittedCycles(), FitFault::None) << FitFaultText(CheckFittedCycles());
                    const PopulationTruth& t = h.populations[0];
                    EXPECT_NEAR(cPeakParams.dblDipG1Mean, 40.0, 0.4);
                    EXPECT_NEAR(cAnalysisVars.dblDipPctG1, t.pctG1, 1.0);
                    EXPECT_NEAR(cAnalysisVars.dblDipPctS, t.pctS, 1.0);
                    EXPECT_NEAR(cAnalysisVars.dblDipPctG2, t.pctG2, 1.0);
                }
}

}  // namespace
}  // namespace testsupport
