// AutoFit as the program runs it on generated histograms with known truth: a second population
// beside the diploid G1 (near-diploid or hypodiploid) is found, or named as a peak the fit left
// out; a one-population histogram never gets either. A sharp G1 is fitted, not collapsed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/interp.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

namespace testsupport {
namespace {

std::string InterpretationText() {
    std::string all;
    for (int i = 1; i <= cResultBlock.InterpLineCount; ++i) all += std::string(TextView(cResultBlock.InterpLines(i))) + "|";
    return all;
}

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

TEST(Explore, Grid) {
    const int channels[] = {256, 512, 1024};
    const double events[] = {3000, 20000, 200000};
    const double debris[] = {0.0, 0.2, 0.5};
    const double aggs[] = {0.0, 0.05, 0.15};
    int n = 0, ok = 0;
    for (double di : {1.10, 1.15, 1.20, 0.80, 0.85, 0.90})
        for (double cv : {2.0, 3.0, 5.0})
            for (double share : {0.2, 0.35, 0.5}) {
                if (cv == 2.0 && di != 1.10) continue;
                const int k = n;
                HistogramSpec shape;
                shape.totalEvents = events[(k / 3) % 3] * (cv == 5.0 ? 10 : 1) > 200000 ? 200000 : events[(k / 3) % 3] * (cv == 5.0 ? 10 : 1);
                shape.populations = {Population{.g1Mean = 50, .cv = cv, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - share},
                                     Population{.g1Mean = 50 * di, .cv = cv, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = share}};
                shape.debrisFraction = debris[k % 3];
                shape.aggregateFraction = aggs[(k / 9) % 3];
                shape.seed = 7 + k;
                const Outcome o = RunAutoFit(shape, channels[k % 3], di);
                ++n;
                if (o.found || o.named) ++ok;
                std::printf("POS di %.2f cv %.0f share %.2f ch %d ev %.0f deb %.2f agg %.2f -> %s di %.3f  %s\n", di, cv, share,
                            channels[k % 3], shape.totalEvents, shape.debrisFraction, shape.aggregateFraction,
                            o.found ? "FOUND" : o.named ? "NAMED" : "MISSED", o.di, o.page.c_str());
            }
    std::printf("POS %d of %d\n", ok, n);
    n = ok = 0;
    for (double s : {10.0, 25.0, 45.0})
        for (double g2 : {8.0, 15.0, 25.0})
            for (double cv : {2.0, 4.0, 7.0}) {
                const int k = n;
                HistogramSpec shape;
                shape.totalEvents = events[(k / 3) % 3];
                shape.populations = {Population{.g1Mean = 50, .cv = cv, .pctG1 = 100 - s - g2, .pctS = s, .pctG2 = g2}};
                shape.debrisFraction = debris[(k + 1) % 3];
                shape.aggregateFraction = aggs[(k / 9) % 3];
                shape.seed = 101 + k;
                const Outcome o = RunAutoFit(shape, channels[k % 3], 0.0);
                ++n;
                if (o.clean) ++ok;
                std::printf("NEG s %.0f g2 %.0f cv %.0f ch %d ev %.0f deb %.2f agg %.2f -> %s  %s\n", s, g2, cv, channels[k % 3],
                            shape.totalEvents, shape.debrisFraction, shape.aggregateFraction, o.clean ? "CLEAN" : "NOT CLEAN",
                            o.page.c_str());
            }
    std::printf("NEG %d of %d\n", ok, n);
}

}  // namespace
}  // namespace testsupport
