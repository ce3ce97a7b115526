/*
 * Builds histograms from specifications and compares the counts and the recorded truth with what
 * was asked for. Fields that a test leaves unset keep their defaults, and the expected numbers
 * lean on them, such as the total of 20,000 events. The phases are checked against the truth
 * stored in the result, not by fitting the counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/synthhist.h"

namespace testsupport {
namespace {

TEST(SyntheticHistogram, NoiselessCycleKeepsItsPhasesAndTotal) {
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60, .cv = 4, .pctG1 = 60, .pctS = 25, .pctG2 = 15}};
    const auto h = MakeHistogram(shape);
    ASSERT_EQ(h.counts.size(), 256u);
    EXPECT_NEAR(h.total, 20000.0, 1.0);
    const auto& t = h.populations.at(0);
    EXPECT_NEAR(t.pctG1, 60.0, 0.01);
    EXPECT_NEAR(t.pctS, 25.0, 0.01);
    EXPECT_NEAR(t.pctG2, 15.0, 0.01);
    // The G1 peak's top is at its mean.
    const auto top = std::max_element(h.counts.begin(), h.counts.end()) - h.counts.begin();
    EXPECT_EQ(top, 60);
}

TEST(SyntheticHistogram, ComponentsShareTheEventsAndNoiseIsRepeatable) {
    HistogramSpec shape;
    shape.debrisFraction = 0.1;
    shape.aggregateFraction = 0.05;
    shape.added = AddedPeak{.mean = 40, .cv = 3, .fraction = 0.05};
    shape.seed = 7;
    const auto a = MakeHistogram(shape);
    const auto b = MakeHistogram(shape);
    EXPECT_EQ(a.counts, b.counts);
    // 5 % of 20,000 events is 1,000. The debris bound below sits just under its own 10 %, 2,000.
    EXPECT_NEAR(a.addedArea, 1000.0, 5.0);
    EXPECT_GT(a.debrisArea, 1900.0);
    EXPECT_GT(a.aggregateArea, 300.0);  // triplets fall partly beyond channel 255
    for (double c : a.counts) EXPECT_EQ(c, std::floor(c));  // Poisson counts are whole
    shape.seed = 8;
    EXPECT_NE(MakeHistogram(shape).counts, a.counts);
}

TEST(SyntheticHistogram, SecondPopulationHasItsDnaIndex) {
    HistogramSpec shape;
    shape.populations = {Population{.g1Mean = 60, .share = 1}, Population{.g1Mean = 90, .share = 1}};
    const auto h = MakeHistogram(shape);
    ASSERT_EQ(h.populations.size(), 2u);
    // The index is relative to the first population's G1 mean: 90 / 60 = 1.5.
    EXPECT_DOUBLE_EQ(h.populations[1].dnaIndex, 1.5);
}

}  // namespace
}  // namespace testsupport
