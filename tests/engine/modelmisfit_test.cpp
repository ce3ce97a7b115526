// The misfit term of the grade is a function of the counts and the model alone: a table of models
// against counts, both directions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/modelmisfit.h"

namespace {

double Gauss(double x, double height, double mean, double sd) { return height * std::exp(-0.5 * (x - mean) * (x - mean) / (sd * sd)); }

// A diploid cycle: G1 at 50 (SD 2), G2 at 100 (SD 4), a flat S phase between them.
double Cycle(double x, double g1Height, double g2Height, double g2Mean = 100.0) {
    double v = Gauss(x, g1Height, 50.0, 2.0) + Gauss(x, g2Height, g2Mean, 4.0);
    if (x > 50.0 && x < g2Mean) v += 20.0;
    return v;
}

// Counts that follow `truth` within its Poisson noise: every channel one SD above or below it,
// in turn.
std::vector<double> NoisyCounts(const std::vector<double>& x, double (*truth)(double)) {
    std::vector<double> counts;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = truth(x[i]);
        counts.push_back(std::max(0.0, t + (i % 2 ? 1.0 : -1.0) * std::sqrt(t)));
    }
    return counts;
}

TEST(ModelMisfit, AModelGradedOnItsOwnPeaksNamesTheOneItMisses) {
    std::vector<double> x;
    for (int c = 0; c < 256; ++c) x.push_back(c);
    const std::vector<JudgedPeak> peaks = {{50.0, 2.0, MissedPeak::G1}, {100.0, 4.0, MissedPeak::G2}};
    const auto model = [](double at) { return Cycle(at, 1000.0, 250.0); };
    struct Row {
        const char* what;
        double (*truth)(double);
        MissedPeak named;
    };
    const Row rows[] = {
        // The counts the model describes: nothing missed.
        {"the model's own counts", [](double at) { return Cycle(at, 1000.0, 250.0); }, MissedPeak::None},
        // A few percent off in height, as fits of many events are: not a missed peak.
        {"G2 5 % taller", [](double at) { return Cycle(at, 1000.0, 262.0); }, MissedPeak::None},
        {"G1 4 % lower", [](double at) { return Cycle(at, 960.0, 250.0); }, MissedPeak::None},
        // The G2/M top 1.6 times the model's (424 counts against 262): the G2 named.
        {"G2 top 1.6 times the model's", [](double at) { return Cycle(at, 1000.0, 400.0); }, MissedPeak::G2},
        // A G2 peak two SDs beside the model's.
        {"G2 two SDs beside", [](double at) { return Cycle(at, 1000.0, 250.0, 108.0); }, MissedPeak::G2},
        // A small G1 the model misses by half.
        {"G1 at half the model's", [](double at) { return Cycle(at, 500.0, 250.0); }, MissedPeak::G1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const GradeMisfit m = JudgeGradeMisfit(x, NoisyCounts(x, r.truth), model, peaks, 1);
        EXPECT_EQ(m.peak, r.named);
        EXPECT_EQ(m.scoreTerm, r.named == MissedPeak::None ? 0 : 1);
    }
}

// Two peaks whose windows overlap: a small G1 that fits is not blamed for its neighbour's misfit.
// The model's G1 at 50 fits; a taller peak at 58 (its own SD 3), which the model draws at half its
// height, takes the channels nearer to it. (Judged over both peaks' whole windows, the G1 would be
// missed too: within 2.5 of its SDs lie the flank channels of the peak at 58.)
TEST(ModelMisfit, AFittingPeakIsNotBlamedForItsNeighbour) {
    std::vector<double> x;
    for (int c = 30; c < 80; ++c) x.push_back(c);
    const auto truth = [](double at) { return Gauss(at, 200.0, 50.0, 2.0) + Gauss(at, 600.0, 58.0, 3.0); };
    std::vector<double> counts;
    for (double at : x) counts.push_back(truth(at));
    const auto model = [](double at) { return Gauss(at, 200.0, 50.0, 2.0) + Gauss(at, 300.0, 58.0, 3.0); };
    const GradeMisfit m =
        JudgeGradeMisfit(x, counts, model, {{50.0, 2.0, MissedPeak::G1}, {58.0, 3.0, MissedPeak::G2}}, 1);
    EXPECT_EQ(m.peak, MissedPeak::G2);
    EXPECT_EQ(m.peaksMissed, 1);
    // Nothing to judge, or a model that is not a number, misses nothing.
    EXPECT_EQ(JudgeGradeMisfit({}, {}, model, {{50.0, 2.0, MissedPeak::G1}}, 1).peak, MissedPeak::None);
    EXPECT_EQ(JudgeGradeMisfit(x, counts, [](double) { return std::nan(""); }, {{50.0, 2.0, MissedPeak::G1}}, 1).peak,
              MissedPeak::None);
}

}  // namespace
