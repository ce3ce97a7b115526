// Labels 2940, 2950, 2960, 2799 and 2700: the fitted model resampled onto 256 plot points over
// the analysis range, one curve per component, their sum as the whole fit, and the chi-square
// of that plotted fit channel by channel. Also the 1-2-1 smoothing of the histogram and the
// check of a peak the user placed by hand.
#include "engine/curves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/interp.h"
#include "engine/peakanalysis.h"

double dblPlotStep;

namespace {

void ResetCurveStatics() { dblPlotStep = 0.0; }
EngineResetRegistration curvesReset(&ResetCurveStatics);

constexpr int kPlotPoints = 256;

// Plot points in use, bounded by the curves' storage.
int PlotPointCount() { return std::clamp<int>(cCurveSelect.NumPlotPoints, 0, kChannels); }

int ClampChannel(int i) { return std::clamp(i, 1, kChannels); }

// Parameter k of the fit vector, or 0 when the model has not allocated it.
double P(int k) { return (k >= 1 && k <= 28) ? cFitParams.FitParam(k) : 0.0; }

// exp(-q/2) from the table, with the table's scale K; q must be small enough for the table.
double TableExp(double q, double k) {
    const double pos = q * k + 1.5;
    if (!(pos >= 1.0) || pos >= 2002.0) return 0.0;
    return ExpTable(static_cast<int>(pos));
}

constexpr double kBroadenScale = 111.11111;  // S-phase broadening
constexpr double kSyncScale = 111.1111;      // synchronous peak

// A Gaussian peak at x; nothing below exp(-cut) (and nothing for a degenerate width).
double Gauss(double height, double x, double mean, double sd, double cut, bool inclusive) {
    const double e = -0.5 * ((x - mean) / sd) * ((x - mean) / sd);
    if (!std::isfinite(e)) return 0.0;
    if (inclusive ? e <= -cut : e < -cut) return 0.0;
    return height * std::exp(e);
}

bool BadOn() { return cFitOptions.OptDebris == 'Y'; }
bool BkgRefit() { return cFitOptions.OptBkgRefit == 'Y'; }

// Adds a component value into the whole fit at plot point k.
void AddToFit(int k, double v) {
    FitCurve(k) += static_cast<float>(v);
    cFitMisc.FitCurveWork(k) += v;
}

}  // namespace

void CPLOT_ARRAYS() {
    cCurveSelect.NumPlotPoints = kPlotPoints;
    const int first = cAnalysisRange.FirstChan;
    const int last = cAnalysisRange.LastChan;
    dblPlotStep = (last - first) / 255.0;
    // Plot points are channel values: element i holds channel i - 1.
    for (int k = 1; k <= kPlotPoints; ++k) {
        FitCurve(k) = 0.0f;
        cFitMisc.FitCurveWork(k) = 0.0;
        cFitWeights.FitWeight(k) = (first - 1) + (k - 1) * dblPlotStep;
    }

    if (!BadOn()) {
        states = 2950;
        lgContinue = 1;
        return;
    }

    HistStats& hs = cHistStats;
    if (cAnalysisVars.Shadechar != 'N') hs.iStatsLast = static_cast<int16_t>(hs.iStatsLast + 2);

    // The whole fit starts from the B.A.D. curve sampled at the nearest channel, inside the
    // background windows.
    for (int k = 1; k <= kPlotPoints; ++k) {
        const double e = cFitWeights.FitWeight(k) + 1.0;  // as an element
        if (e + 0.5 < hs.iBkgLowFirst) {
            cRegionStats.iFirstPlotPoint = static_cast<int16_t>(k + 1);
        } else if (e + 0.5 < hs.iBkgHighLast) {
            cFitMisc.FitCurveWork(k) += cFitMisc.BadCurveWork(ClampChannel(static_cast<int>(e + 0.5)));
            FitCurve(k) = static_cast<float>(cFitMisc.FitCurveWork(k));
        }
    }

    // The statistics took the peak in the noise out of the B.A.D. curve; the display shows it.
    const FitParams& fp = cFitParams;
    if (hs.lgNoisePeak && !BkgRefit() && fp.NoisePkSD != 0.0) {
        const int lo = std::max<int>(1, hs.iStatsFirst);
        const int hi = std::min<int>(kChannels, hs.iStatsLast);
        for (int i = lo; i <= hi; ++i) {
            const float z = static_cast<float>((cPeakParams.ChannelPos(i) - fp.NoisePkMean) / fp.NoisePkSD);
            cFitMisc.BadCurveWork(i) += fp.NoisePkHeight * std::exp(-0.5 * static_cast<double>(z) * z);
            BadCurve(i) = static_cast<float>(cFitMisc.BadCurveWork(i));
        }
    }
    states = 2950;
    lgContinue = 1;
}

namespace {

// The S phase of a cycle at x as drawn: the polynomial (with the synchronous peak), broadened
// near each peak by the local peak width, nothing beyond 4 SDs of the peaks.
double SPhaseAt(const CycleShape& c, double x) {
    const double m1 = c.g1Mean, sd1 = c.g1SD, m2 = c.g2Mean, sd2 = c.g2SD;
    const bool sync = cFitArrays.cModelLetter == 'S';
    auto poly = [&](double at) { return (c.s2 * at + c.s1) * at + c.s0; };
    auto syncTerm = [&](double at) {
        const double z = (at - c.syncMean) / c.syncSD;
        const double sq = z * z;
        return sq <= 18.0 ? c.syncHeight * TableExp(sq, kSyncScale) : 0.0;  // NaN fails the test
    };
    const double span = m2 - m1;
    const double step = span / 25.0;
    const double w = step * 0.3989422;
    if (x < m1 - 4.0 * sd1 || x > m2 + 4.0 * sd2) return 0.0;
    if (x <= m1 + 4.0 * sd1 || x >= m2 - 4.0 * sd2) {
        // Near a peak the S phase is broadened by the local peak width.
        double sum = 0.0;
        if (span > 0.0) {
            for (int j = 0; j < 25; ++j) {
                const double at = m1 + step * (j + 0.5);
                if (!(std::fabs(x - at) <= 4.0 * sd2)) continue;
                const double den = (at - m1) * sd2 + (m2 - at) * sd1;
                if (!(den > 0.0)) continue;  // no width: nothing to spread
                const double f = span / den;
                const double q = ((x - at) * f) * ((x - at) * f);
                if (!(q <= 16.0)) continue;
                double height = poly(at);
                if (sync) height += syncTerm(at);
                if (height >= 0.0) sum += height * TableExp(q, kBroadenScale) * f;
            }
        }
        return sum * w;
    }
    double v = poly(x);
    if (sync) v += syncTerm(x);
    return v >= 0.0 ? v : 0.0;
}

}  // namespace

void CPLOT_CURVE(double* g1Height, double* g1Mean, double* g1SD, double* g2Height, double* g2Mean, double* g2SD,
                 double* s0, double* s1, double* s2, double* syncHeight, double* syncMean, double* syncSD,
                 int16_t* numPoints, int16_t* cycle, int16_t* style) {
    if (*cycle < 1 || *cycle > 3) return;
    const int np = std::clamp<int>(*numPoints, 0, kChannels);
    const int base = kDipS + 3 * (*cycle - 1);
    auto& curveS = cResultBlock.Curve[base];
    auto& curveG1 = cResultBlock.Curve[base + 1];
    auto& curveG2 = cResultBlock.Curve[base + 2];
    const CycleShape shape{*g1Height, *g1Mean, *g1SD, *g2Height, *g2Mean, *g2SD, *s0, *s1, *s2, *syncHeight, *syncMean, *syncSD};

    for (int k = 1; k <= np; ++k) {
        const double v = SPhaseAt(shape, cFitWeights.FitWeight(k));
        AddToFit(k, v);
        curveS(k) = static_cast<float>(v);
    }
    for (int k = 1; k <= np; ++k) {
        const double x = cFitWeights.FitWeight(k);
        const double a = Gauss(shape.g1Height, x, shape.g1Mean, shape.g1SD, 12.0, true);
        const double b = Gauss(shape.g2Height, x, shape.g2Mean, shape.g2SD, 12.0, true);
        AddToFit(k, a);
        AddToFit(k, b);
        curveG1(k) = static_cast<float>(a);
        curveG2(k) = static_cast<float>(b);
    }
    // Shaded drawing closes each component at the base line; the whole fit keeps its value.
    if (*style > 1 && np >= 1) {
        curveS(np) = 0.0f;
        curveG1(np) = 0.0f;
        curveG2(np) = 0.0f;
    }
}

std::vector<CycleShape> CyclesShown() {
    const FitArrays& fa = cFitArrays;
    std::vector<CycleShape> cycles;
    {
        CycleShape c{P(1), P(2), P(3), P(4), P(fa.ixG2Mean), P(fa.ixG2SD), P(5), P(fa.ixSLin), P(fa.ixSQuad)};
        if (fa.cModelLetter == 'S') {
            c.syncHeight = P(fa.ixOvlHeight);
            c.syncMean = P(fa.ixOvlMean);
            c.syncSD = P(fa.ixOvlSD);
        }
        cycles.push_back(c);
    }
    if (fa.cModelLetter == 'T') {
        cycles.push_back({P(fa.ixA1Height), P(fa.ixA1Mean), P(fa.ixA1SD), P(fa.ixA2Height), P(fa.ixA2Mean), fa.dblA2SD,
                          P(fa.ixAS0), P(fa.ixAS1), 0.0, 0.0, 1.0, 1.0});
        if (fa.lgThirdCycle)
            cycles.push_back({P(fa.ixB1Height), P(fa.ixB1Mean), fa.dblB1SD, P(fa.ixB2Height), P(fa.ixB2Mean), fa.dblB2SD,
                              P(fa.ixBS0), P(fa.ixBS1), 0.0, 0.0, 1.0, 1.0});
    }
    return cycles;
}

double BadShownAt(double x) {
    const HistStats& hs = cHistStats;
    if (!BadOn()) return 0.0;
    const double e = x + 1.0;  // as an element
    if (e + 0.5 >= hs.iBkgLowFirst && e + 0.5 < hs.iBkgHighLast) return cFitMisc.BadCurveWork(ClampChannel(static_cast<int>(e + 0.5)));
    return 0.0;
}

double ModelShownAt(double x, const std::vector<CycleShape>& cycles) {
    double v = BadShownAt(x);
    for (const CycleShape& c : cycles) {
        v += SPhaseAt(c, x);
        v += Gauss(c.g1Height, x, c.g1Mean, c.g1SD, 12.0, true);
        v += Gauss(c.g2Height, x, c.g2Mean, c.g2SD, 12.0, true);
    }
    const FitArrays& fa = cFitArrays;
    if (fa.cModelLetter == 'O') v += Gauss(P(fa.ixOvlHeight), x, P(fa.ixOvlMean), P(fa.ixOvlSD), 15.0, false);
    return v;
}

void CDISPLAY_CURVES() {
    int16_t points = kPlotPoints;
    int16_t style = iCurveStyle;
    int16_t cycle = 0;
    for (CycleShape c : CyclesShown()) {
        ++cycle;
        CPLOT_CURVE(&c.g1Height, &c.g1Mean, &c.g1SD, &c.g2Height, &c.g2Mean, &c.g2SD, &c.s0, &c.s1, &c.s2, &c.syncHeight,
                    &c.syncMean, &c.syncSD, &points, &cycle, &style);
    }
    states = 2960;
    lgContinue = 1;
}

void CCOMPONENT_CURVES() {
    const int np = PlotPointCount();
    auto addPeak = [&](int curve, double height, double mean, double sd) {
        for (int k = 1; k <= np; ++k) {
            const double v = Gauss(height, cFitWeights.FitWeight(k), mean, sd, 15.0, false);
            cResultBlock.Curve[curve](k) = static_cast<float>(v);
            FitCurve(k) += static_cast<float>(v);
            cFitMisc.FitCurveWork(k) = static_cast<float>(cFitMisc.FitCurveWork(k) + v);
        }
    };
    const FitArrays& fa = cFitArrays;
    if (fa.cModelLetter == 'O') addPeak(kAddedPeakCurve, P(fa.ixOvlHeight), P(fa.ixOvlMean), P(fa.ixOvlSD));
    if (cHistStats.lgNoisePeak)
        addPeak(kNoisePeakCurve, cFitParams.NoisePkHeight, cFitParams.NoisePkMean, cFitParams.NoisePkSD);
    states = 2799;
    lgContinue = 1;
}

void CSTEP_2799() {
    cRegionStats.iFirstPlotPoint = std::max<int16_t>(1, cRegionStats.iFirstPlotPoint);
    cPeakParams.iPlotRangeFirst = cAnalysisRange.FirstChan;
    cPeakParams.iPlotRangeLast = cAnalysisRange.LastChan;
    states = 2700;
    lgContinue = 1;
}

void CCHISQ_BY_CHANNEL() {
    states = 6004;
    lgContinue = 1;
    if (!BadOn() || BkgRefit() || !cModelSets.lgConfidenceDue) return;

    const int lo = std::max<int>(1, cHistStats.iStatsFirst);
    const int hi = std::min<int>(kChannels, cHistStats.iStatsLast - 2);
    const int n = hi - lo + 1;
    const int np = PlotPointCount();
    if (n < 1 || np < 1 || dblPlotStep == 0.0) return;  // nothing to compare: keep the last value

    const auto& x = cFitWeights.FitWeight;
    const auto& fit = cFitMisc.FitCurveWork;
    int j = 1;
    while (j < np && x(j) < lo - 1) ++j;
    double chi = 0.0;
    for (int e = lo; e <= hi; ++e) {
        const double ch = e - 1.0;  // the channel element e holds
        double value;
        if (e == lo) {
            value = fit(j);
        } else {
            while (j < np && x(j) < ch) ++j;
            value = j > 1 ? ((x(j) - ch) * fit(j - 1) + (ch - x(j - 1)) * fit(j)) / dblPlotStep : fit(j);
        }
        const double raw = RawHistogram(e);
        chi += (value - raw) * (value - raw) / std::max(1.0, raw);
    }
    chi /= n;
    dblChiSquare = chi;
    cModelStats.SlotChiSquare(1) = chi;
}

void CSMOOTH_HISTOGRAM() {
    const int last = std::min<int>(cPeakParams.iLastChannel, kChannels);
    if (last <= 0) return;
    const int first = std::max<int>(1, cPeakParams.iFirstChannel);
    if (first > last - 1) return;  // no channel to smooth
    float prev = RawHistogram(first);
    for (int i = first; i <= last - 2; ++i) {
        const float now = (prev + 2.0f * RawHistogram(i) + RawHistogram(i + 1)) / 4.0f;
        prev = RawHistogram(i);
        RawHistogram(i) = now;
    }
    RawHistogram(last - 1) = (3.0f * RawHistogram(last - 1) + prev) / 4.0f;
}

void CCHECK_G1_RANGE(double* g1Mean, double* g2Mean, double* cv, double* otherG1Mean, double* otherG2Mean,
                     double* /*otherCV*/, int16_t* /*mode*/, int16_t* rangeEnd, int16_t* rangeStart) {
    // A peak outside the channels (or not a number at all) is refused and nothing changes.
    if (!(*g1Mean >= 1.0 && *g1Mean < 513.0)) {
        TextCopy(cResultBlock.FitMessageTitle, " ");
        TextCopy(cResultBlock.FitMessageText, "G1 Mean is outside data range!");
        return;
    }
    cPeakParams.lgLabelPending = 1;
    const double ratio = cDataVars.dblG2G1Ratio;
    *g2Mean = *g1Mean * ratio;
    *otherG2Mean = *otherG1Mean * ratio;

    int peak = static_cast<int>(*g1Mean) + 1;  // the element holding the channel
    const int top = std::min(peak + 2, kChannels);
    int best = peak;
    for (int i = std::max(1, peak - 2); i <= top; ++i)
        if (RawHistogram(i) > RawHistogram(best)) best = i;
    cPeakParams.iMainPeak = static_cast<int16_t>(best);
    cFitArrays.iRegressionCode = 0;

    // The analysis leaves the refined positions in its statics; they start as the values given,
    // so an analysis that finds no peak top leaves them as they were.
    dblPeakPos = *g1Mean;
    dblPeakG2Pos = *g2Mean;
    int16_t arrayType = 1;
    double width = 3.0;
    int16_t first = *rangeStart, last = *rangeEnd;
    CPEAK_ANALYSIS(&arrayType, g1Mean, g2Mean, cv, &cPeakParams.iMainPeak, &first, &last, &width);
    *g1Mean = dblPeakPos;
    *g2Mean = dblPeakG2Pos;
    *cv = std::min(*cv, 12.0);
}
