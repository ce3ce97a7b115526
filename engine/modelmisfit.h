// How far the model shown misses its own peaks: the misfit term of the S-phase confidence grade.
// A property of the model and the counts alone, so that the same model on the same counts gets the
// same grade and note whatever road led to it (AutoFit, a confidence model, a model dialog, the
// host).
#pragma once

#include <functional>
#include <vector>

// The peak of a cycle that a model misses: none, a G0/G1 peak or a G2/M (4C) peak.
enum class MissedPeak { None, G1, G2 };

// One peak of the model judged: its fitted centre and SD (channel values) and what it is.
struct JudgedPeak {
    double centre = 0.0, sd = 0.0;
    MissedPeak kind = MissedPeak::None;
};

// The counts against the model in the channels that belong to one peak: the chi-square of those
// channels, their number and the tallest model value there.
struct PeakWindowFit {
    double chi = 0.0, n = 0.0, height = 0.0;
    // How many SDs of a chi-square of n points chance leaves the misfit below.
    double Z() const;
    // The chi-square per point: about 1 where the model follows the counts within their noise.
    double PerPoint() const;
    // The excess of the chi-square per point over chance, per count of the peak's height: about
    // the square of the misfit relative to the counts, whatever the number of events.
    double PerHeight() const;
};

// The verdict on the model shown. `scoreTerm` is what the misfit adds to the confidence score
// (the points of the "good" limit where a peak is clearly missed, else 0); `peak` the peak named by
// the note; `peaksMissed` how many of the model's peaks are clearly missed; `worst` the figures of
// the named peak's window.
struct GradeMisfit {
    int scoreTerm = 0;
    MissedPeak peak = MissedPeak::None;
    int peaksMissed = 0;
    PeakWindowFit worst;
};

// Judges the model against the counts: counts[i] are the counts at channel value x[i] (channels
// the model was not fitted to left out), model(x) the model drawn at channel value x. Each channel belongs to the
// peak it lies fewest of that peak's SDs from, within 2.5 SDs, so that a peak is never blamed for
// the misfit of its neighbour. A peak is clearly missed where the chi-square of its channels is far
// above chance, at least twice the counts' own noise per point, and the misfit per unit of the
// peak's height reaches about a fifth of its counts. The worst such peak (the largest chi-square
// per point) is named. `goodLimit` is the score that stops a grade being "good".
GradeMisfit JudgeGradeMisfit(const std::vector<double>& x, const std::vector<double>& counts,
                             const std::function<double(double)>& model, const std::vector<JudgedPeak>& peaks,
                             int goodLimit);

// The same for the model whose statistics were computed last (work blocks: the histogram
// analysed, the fitted model as it is drawn, its G1 and G2 peaks and those of a second cycle).
GradeMisfit GradeMisfitOfModelShown();
