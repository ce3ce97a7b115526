// AutoFit as the program runs it (a histogram handed over as File, Open does, then the AutoFit
// command) on one-population histograms with an apoptotic hump below the G0/G1 peak, beside
// hypodiploid populations that have a cycle of their own. The hump is no population: the cycling
// population stays the diploid one, and the hump is fitted as an apoptotic peak or left to the
// debris. A hypodiploid population with its own cycle is still found at its D.I.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/interp.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

namespace testsupport {
namespace {

struct Outcome {
    bool converged = false;
    std::string page;
};

Outcome RunAutoFit(const HistogramSpec& shape) {
    ResetEngineGlobals();
    StartEngineWithDefaultSettings();
    Outcome o;
    if (HandOverHistogram(MakeHistogram(shape)) != 639) return o;
    o.converged = AutoFit().converged;
    o.page = InterpretationText();
    return o;
}

// Both directions in one table. A diploid (60/25/15, G1 at 60, CV 3 to 4 %) with an apoptotic
// hump at 0.70 to 0.85 of its G1, CV 8 to 11 %, holding 5 to 15 % of the events, Gaussian or with
// a tail toward lower DNA content, beside debris and aggregates: one population, the diploid G1 at
// 60, no aneuploid finding; where the hump is fitted it is the apoptotic peak at its place. Before:
// 25 of these 36 pages named an aneuploid population with the hump as the diploid G1. Hypodiploid
// populations (D.I. 0.70 to 0.90, CV as the G1's, 20 or 35 % of the cells, their own cycle) are
// found at their D.I., in G1 order (the hypodiploid shown as the diploid cycle).
TEST(ApoptoticHumps, AHumpBelowTheG1IsNoPopulationAndHypodiploidsStayFound) {
    int k = 0;
    for (const double at : {0.70, 0.75, 0.80, 0.85})
        for (const double cv : {8.0, 9.5, 11.0})
            for (const double fraction : {0.05, 0.10, 0.15}) {
                HistogramSpec shape;
                shape.totalEvents = 20000;
                const double g1cv = 3.0 + (k % 3) * 0.5;
                shape.populations = {Population{.g1Mean = 60, .cv = g1cv, .pctG1 = 60, .pctS = 25, .pctG2 = 15}};
                shape.added = AddedPeak{.mean = 60 * at, .cv = cv, .fraction = fraction, .tail = (k / 4) % 2 == 0 ? 0.0 : -1.0};
                shape.debrisFraction = k % 2 == 0 ? 0.0 : 0.1;
                shape.aggregateFraction = (k / 2) % 2 == 0 ? 0.0 : 0.04;
                shape.seed = 300 + k;
                ++k;
                SCOPED_TRACE(testing::Message() << "hump at " << at << " of the G1, CV " << cv << ", " << 100 * fraction
                                                << " % of the events, tail " << shape.added.tail << ", G1 CV " << g1cv
                                                << ", debris " << shape.debrisFraction << ", aggregates " << shape.aggregateFraction);
                const Outcome o = RunAutoFit(shape);
                ASSERT_TRUE(o.converged) << o.page;
                EXPECT_NE(o.page.find("No abnormal DNA content is observed."), std::string::npos) << o.page;
                EXPECT_EQ(o.page.find("aneuploid"), std::string::npos) << o.page;
                EXPECT_EQ(o.page.find("The fit failed"), std::string::npos) << o.page;
                EXPECT_NE(cFitArrays.cModelLetter, 'T');
                EXPECT_NEAR(cPeakParams.dblDipG1Mean, 60.0, 1.0);
                // The S phase stays the diploid's (the model shown, with aggregates and debris, gives
                // a few percent of it to them).
                EXPECT_NEAR(PopValue(0, kPopPctS), 25.0, 6.0);
                // The apoptotic peak (a Gaussian) is fitted where the hump's cells are: a hump with
                // a tail toward lower DNA content has its mean one tail scale below its top.
                if (cFitArrays.cModelLetter == 'O') {
                    EXPECT_EQ(cFitOptions.iAddPeakType, 2);
                    const double cellsMean = 60 * at * (1.0 + shape.added.tail * cv / 100.0);
                    EXPECT_NEAR(cFitParams.FitParam(cFitArrays.ixOvlMean), cellsMean, 0.1 * 60 * at);
                }
            }
    k = 0;
    for (const double di : {0.70, 0.75, 0.80, 0.85, 0.90})
        for (const double cv : {3.0, 4.0, 5.0}) {
            const double share = k % 2 == 0 ? 0.2 : 0.35;
            HistogramSpec shape;
            shape.totalEvents = 20000;
            shape.populations = {Population{.g1Mean = 60, .cv = cv, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - share},
                                 Population{.g1Mean = 60 * di, .cv = cv, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = share}};
            shape.debrisFraction = (k / 2) % 2 == 0 ? 0.0 : 0.2;
            shape.aggregateFraction = (k / 3) % 2 == 0 ? 0.0 : 0.05;
            shape.seed = 500 + k;
            ++k;
            SCOPED_TRACE(testing::Message() << "hypodiploid at D.I. " << di << ", CV " << cv << ", " << 100 * share
                                            << " % of the cells, debris " << shape.debrisFraction << ", aggregates "
                                            << shape.aggregateFraction);
            const Outcome o = RunAutoFit(shape);
            ASSERT_TRUE(o.converged) << o.page;
            EXPECT_EQ(cFitArrays.cModelLetter, 'T');
            EXPECT_NE(o.page.find("aneuploid DNA content is observed."), std::string::npos) << o.page;
            EXPECT_NEAR(PopValue(1, kPopDI), 1.0 / di, 0.03) << o.page;
        }
}

}  // namespace
}  // namespace testsupport
