// The background (B.A.D.) fit, label 2500.
//
// Before a cell cycle is fitted, the debris, the aggregates and optionally a peak in the noise
// region are fitted on their own to the two background windows that peak detection placed: the
// lower window below the G1 peak and the upper window above the last G2 peak. The step builds the
// shapes the cycle model reads later (the debris tail sums, the sliced-nuclei shape, the
// aggregate self-convolutions), picks start values and the free parameters, runs at most ten
// least-squares steps, and leaves the fitted background in `BadCurve` and the kept values for the
// start estimates of the cycle fits.
#include "engine/bkgfit.h"

#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/marquardt.h"

namespace {

constexpr int kAggLen = 538;
constexpr int kMaxBkgSteps = 10;

// ExpTable read at trunc(x * factor + 1.5): exp(-x) with factor 222.22222, exp(-z/2) with
// 111.11111. Arguments that are not numbers contribute nothing; the index never leaves the table.
double TableExp(double x, double factor) {
    if (!std::isfinite(x)) return 0.0;
    double idx = x * factor + 1.5;
    if (idx < 1.0) idx = 1.0;
    if (idx > 2001.0) idx = 2001.0;
    return ExpTable(static_cast<int>(idx));
}

int ClampInt(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;  // also for NaN
    if (v > hi) return hi;
    return static_cast<int>(v);
}

// A parameter by index, 0 when the index names none.
double Param(int16_t ix) { return (ix >= 1 && ix <= 28) ? cFitParams.FitParam(ix) : 0.0; }
void SetParam(int16_t ix, double value) {
    if (ix >= 1 && ix <= 28) cFitParams.FitParam(ix) = value;
}

void SetInsufficientData() {
    TextCopy(cResultBlock.FitMessageTitle, " ");
    TextCopy(cResultBlock.FitMessageText, "Insufficient data to perform fit");
}

// The four aggregate shapes from the histogram H, elements lo..hi. Element i holds channel i - 1,
// so two elements i and k add up to channel i + k - 2, held by element i + k - 1.
void BuildAggregateShapes(int lo, int hi) {
    auto& ca = cCurveArrays;
    auto& H = RawHistogram;
    for (int i = 1; i <= kAggLen; ++i) {
        ca.AggDoublet(i) = 0.0f;
        ca.AggTriplet(i) = 0.0f;
        ca.AggQuadA(i) = 0.0f;
        ca.AggQuadB(i) = 0.0f;
    }
    for (int i = 1; i <= (hi + 1) / 2; ++i)
        for (int k = i; k <= hi - i + 1; ++k) ca.AggDoublet(i + k - 1) += H(i) * H(k);
    for (int i = 1; i <= hi; ++i)
        for (int k = lo; k <= hi - i + 1; ++k) ca.AggTriplet(i + k - 1) += ca.AggDoublet(i) * H(k);
    for (int i = 1; i <= hi; ++i)
        for (int k = i; k <= hi - i + 1; ++k) ca.AggQuadA(i + k - 1) += ca.AggDoublet(i) * ca.AggDoublet(k);
    for (int i = 1; i <= hi; ++i)
        for (int k = lo; k <= hi - i + 1; ++k) ca.AggQuadB(i + k - 1) += ca.AggTriplet(i) * H(k);
}

// The fit windows must lie inside the histogram, the lower one with a channel above it, and the
// two together must fit the point arrays.
bool WindowsUsable() {
    const auto& hs = cHistStats;
    const int lowFirst = hs.iBkgLowFirst, lowLast = hs.iBkgLowLast;
    const int highFirst = hs.iBkgHighFirst, highLast = hs.iBkgHighLast;
    if (lowFirst < 1 || lowLast < lowFirst || lowLast >= kChannels) return false;
    if (highFirst < 1 || highLast > kChannels || highLast < highFirst - 1) return false;
    if ((lowLast - lowFirst + 1) + (highLast - highFirst + 1) > kChannels) return false;
    const int last = cPeakParams.iLastChannel;
    return last >= 2 && last <= kChannels;
}

}  // namespace

void CRUN_FIT() {
    auto& fa = cFitArrays;
    auto& fp = cFitParams;
    auto& fo = cFitOptions;
    auto& ca = cCurveArrays;
    auto& ms = cModelSets;
    auto& hs = cHistStats;
    auto& pk = cPeakParams;
    auto& H = RawHistogram;
    auto& BadWork = cFitMisc.BadCurveWork;

    ca.lgChiReset = 0;

    if (!WindowsUsable()) {
        // Nothing to fit on: say so and leave the blocks as they are.
        SetInsufficientData();
        states = 2800;
        lgContinue = 1;
        return;
    }

    // The aggregate option of this fit is the widest any model slot asks for.
    const char keptAggregates = fo.OptAggregates;
    {
        bool anyS = false, anyY = false;
        for (int s = 1; s <= 6; ++s) {
            const char c = ms.SlotOption(kSlotOptAggregates, s);
            anyS = anyS || c == 'S';
            anyY = anyY || c == 'Y';
        }
        fo.OptAggregates = anyS ? 'S' : (anyY ? 'Y' : 'N');
    }

    // Fit points: the lower window, then the upper one. A point's x is its channel value
    // (element i holds channel i - 1).
    const int lowFirst = hs.iBkgLowFirst, lowLast = hs.iBkgLowLast;
    const int highFirst = hs.iBkgHighFirst, highLast = hs.iBkgHighLast;
    const int nLow = lowLast - lowFirst + 1;
    const int nHigh = highLast - highFirst + 1;
    for (int k = 1; k <= nLow; ++k) {
        XDATA(k) = static_cast<float>(lowFirst + k - 2);
        YDATA(k) = H(lowFirst + k - 1);
    }
    for (int k = 1; k <= nHigh; ++k) {
        XDATA(nLow + k) = static_cast<float>(highFirst + k - 2);
        YDATA(nLow + k) = H(highFirst + k - 1);
    }
    const int nPoints = nLow + nHigh;
    fa.iNumPoints = static_cast<int16_t>(nPoints);
    double F = H(lowLast + 1);
    for (int k = 1; k <= nLow; ++k)
        if (YDATA(k) < F) F = YDATA(k);
    fa.iModelType = 2;
    fa.ixDebrisAmp = 1;
    fa.ixDebrisSlope = 2;
    int16_t nextFree = 3;
    int16_t nextFixed = 8;

    const bool noisePeak = fo.OptNoisePeak == 'Y';
    const bool sliced = fa.cSlicedNuclei == 'Y';

    // Peak in the noise: searched anew on a repeat, or when no channel was picked.
    if (noisePeak) {
        auto& np = cBkgParams.NoisePeakCh;
        if (cPeakMarks.lgRepeatFit || np < 2 || np > kChannels - 1) {
            auto& curve = cResultBlock.Curve[kNoisePeakCurve];
            for (int i = 1; i <= kChannels; ++i) curve(i) = 0.0f;
            int w = static_cast<int>(0.2 * (lowLast - lowFirst));
            if (w < 5) w = 5;
            int best = ClampInt(lowFirst + w, 1, kChannels);
            for (int ch = best + 1; ch <= lowLast - w && ch <= kChannels; ++ch)
                if (H(ch) > H(best)) best = ch;
            np = static_cast<int16_t>(best);
        }
        const int c = np;
        if (c > 1 && H(c - 1) > H(c))
            np = static_cast<int16_t>(c - 1);
        else if (c < kChannels && H(c + 1) > H(c))
            np = static_cast<int16_t>(c + 1);
    }

    // The floor serves the sliced-nuclei start value; without sliced nuclei it is 0.
    double& S = ms.SlotParams(31, 1);
    S = F;
    if (!sliced) F = 0.0;

    // The point where the debris slope is measured, kept off the noise peak.
    const double dipCV = cAnalysisVars.dblDipCV;
    // nLow / 3 divides whole numbers, so a window of one or two points measures at its first
    // point (s = 1); the slope then has no run and takes its default below.
    int s = static_cast<int>(nLow / 3 + 1.76);
    {
        const int m = lowFirst + s - 1;
        if (noisePeak) {
            const int np = cBkgParams.NoisePeakCh;
            const int lo = static_cast<int>((np - 1) * (1.0 - dipCV * 2.5 / 100.0)) + 1;
            const int hi = static_cast<int>((np - 1) * (1.0 + dipCV * 2.5 / 100.0)) + 1;
            if (lo - 4 < m && m < hi + 4) {
                s = lo - lowFirst - 3;
                if (s < 2) s = 2;
            }
        }
    }

    // Debris start values. Point reads stay among the fit points.
    auto Y = [&](int k) { return static_cast<double>(YDATA(ClampInt(k, 1, nPoints))); };
    auto X = [&](int k) { return static_cast<double>(XDATA(ClampInt(k, 1, nPoints))); };
    {
        const double v = Y(s + 3) < Y(s) ? Y(s + 3) : Y(s);
        const double dx = X(s) - X(1);  // 0 when the slope point is the first point
        auto limit = [](double a) {
            if (a < 0.01) a = 0.01;
            if (a > 0.5) a = 0.4;
            return a;
        };
        double& a = ms.SlotParams(29, 1);
        if (Y(s + 3) <= S || Y(s) <= S || Y(1) <= 1.1 * S || dx <= 0.0) {
            a = 0.08;
        } else {
            const float ratio = static_cast<float>((Y(1) - 1.1 * S) / (v - S));
            a = limit(static_cast<float>(std::log(ratio) / static_cast<float>(dx)));
        }
        if (Y(s + 3) > 0.0 && Y(s) > 0.0 && Y(1) > 0.0 && dx > 0.0)
            fp.FitParam(2) = limit(std::log(Y(1) / v) / dx);
        else
            fp.FitParam(2) = 0.08;
        double& b = ms.SlotParams(28, 1);
        const double bb = (Y(1) - 1.1 * S) / std::exp(-X(1) * a);
        b = bb >= 0.0 ? bb : 0.0;
        fp.FitParam(1) = Y(s) / std::exp(-X(s) * fp.FitParam(2));
        if (sliced) {
            ms.dblDefDebrisAmp = fp.FitParam(1);
            ms.dblDefDebrisSlope = fp.FitParam(2);
            fp.FitParam(1) = b;
            fp.FitParam(2) = a;
        }
    }

    // The noise-peak parameters, free when the peak is fitted.
    if (noisePeak) {
        const int np = cBkgParams.NoisePeakCh;
        fa.ixNoisePkHeight = 3;
        fa.ixNoisePkMean = 4;
        fa.ixNoisePkSD = 5;
        nextFree = 6;
        fa.iModelType = 4;
        fp.FitParam(3) = H(np) - std::exp(-(np - 1) * fp.FitParam(2)) * fp.FitParam(1) - F;
        fp.FitParam(4) = np - 1;
        fp.FitParam(5) = (np - 1) * dipCV / 100.0;
    } else {
        fa.ixNoisePkHeight = 8;
        fa.ixNoisePkMean = 7;
        fa.ixNoisePkSD = 6;
        nextFixed = 5;
    }

    // Aggregate and sliced-nuclei parameters.
    {
        float W = 1.0f, M = 0.0f;
        const int gapFirst = lowLast > 1 ? lowLast : 1;
        for (int ch = gapFirst; ch <= highFirst && ch <= kChannels; ++ch) {
            W += H(ch);
            M += static_cast<float>(ch) * H(ch);
        }
        const double g = W != 0.0f ? M / W : 0.0;
        ms.SlotParams(30, 1) = 1e-6;
        ms.dblDefClumpAmp = 1e-6;
        if (fo.OptAggregates == 'N') {
            fa.ixClumpAmp = nextFixed;
            SetParam(fa.ixClumpAmp, 0.0);
            fa.ixClumpShift = static_cast<int16_t>(nextFixed - 1);
            nextFixed = static_cast<int16_t>(nextFixed - 2);
        } else {
            fa.ixClumpAmp = nextFree;
            SetParam(fa.ixClumpAmp, 1e-6);
            if (fo.OptAggregates == 'S') {
                fa.ixClumpShift = static_cast<int16_t>(nextFree + 1);
                nextFree = static_cast<int16_t>(nextFree + 2);
            } else {
                fa.ixClumpShift = nextFixed;
                nextFixed = static_cast<int16_t>(nextFixed - 1);
                nextFree = static_cast<int16_t>(nextFree + 1);
            }
        }
        const float power = ca.PowerTable(ClampInt(g + 0.5, 1, kChannels));
        S = (W != 0.0f && power != 0.0f) ? (S / W) * 1.1 / power : 0.0;
        ms.dblDefSlicedAmp = S;
        if (sliced) {
            fa.ixSlicedAmp = nextFree;
            SetParam(fa.ixSlicedAmp, S);
            nextFree = static_cast<int16_t>(nextFree + 1);
        } else {
            fa.ixSlicedAmp = nextFixed;
            SetParam(fa.ixSlicedAmp, 0.0);
            nextFixed = static_cast<int16_t>(nextFixed - 1);
        }
        fa.iNumFree = static_cast<int16_t>(nextFree - 1);
        SetParam(fa.ixClumpShift, 0.0);

        const float a = static_cast<float>(Param(fa.ixClumpAmp));
        ca.AggCoef(1) = 1.66f * a * a;
        ca.AggCoef(2) = 2.0f * a * ca.AggCoef(1);
        ca.AggCoef(3) = 1.1f * ca.AggCoef(2);
        ca.AggDCoef(1) = 3.33f * a;
        ca.AggDCoef(2) = 6.0f * ca.AggCoef(1);
        ca.AggDCoef(3) = 1.1f * ca.AggDCoef(2);
    }

    // Aggregate shapes. Channels below the lower window count as its first channel; the
    // originals wait in the fit curves, which serve as scratch here.
    const int lo = static_cast<int>(XDATA(1)) + 1;
    const int hi = static_cast<int>(XDATA(nPoints)) + 1;
    const bool rebuildAggregates = !pk.lgBkgWindowsSet || ms.lgAggregateRedo;
    if (rebuildAggregates) {
        for (int i = 1; i <= lo - 1; ++i) {
            FitCurve(i) = H(i);
            cFitMisc.FitCurveWork(i) = H(i);
            H(i) = H(lo);
        }
        BuildAggregateShapes(lo, hi);
        for (int i = 1; i <= lo - 1; ++i) H(i) = FitCurve(i);
    }

    // Debris tail sums and the sliced-nuclei shape, from the top channel down.
    const int last = pk.iLastChannel;
    {
        const int top = last - 1;
        int n = nPoints;
        if (static_cast<int>(XDATA(nPoints)) + 1 == last) n -= 1;
        BadCurve(last) = 0.0f;
        BadWork(last) = 0.0;
        double carry = 0.0;
        ca.DebrisSum(last) = 1.0f;
        ca.DebrisMeanCh(last) = static_cast<float>(last - 1);
        float E[kChannels + 1] = {};
        E[last] = H(last) * ca.PowerTable(last);

        double T = 0.99, U = 0.0;
        const int tailFirst = ClampInt(XDATA(nLow) + 1.0f, 1, kChannels);
        for (int ch = tailFirst; ch <= top; ++ch) {
            T += H(ch);
            U += (ch - 1) * static_cast<double>(H(ch));
        }
        if (T < 1.0) SetInsufficientData();  // the fit still runs
        if (T > 0.0) {
            fp.dblBkgDebrisAmp = fp.FitParam(1) / T;
            fp.dblBkgDebrisSlope = fp.FitParam(2) * U / T;
        } else {
            fp.dblBkgDebrisAmp = 0.0;
            fp.dblBkgDebrisSlope = 0.0;
        }

        if (!pk.lgBkgWindowsSet || ms.lgDebrisRedo) {
            ms.lgDebrisRedo = 0;
            const int chLow = ClampInt(XDATA(1) + 1.0f, 1, kChannels);
            int j = 0;
            for (int ch = top; ch >= chLow; --ch) {
                j = ch + 1;
                double r = H(j) - BadWork(j) + carry;
                if (!(r > 0.0)) r = 0.0;
                E[j] = ca.PowerTable(j) * static_cast<float>(r);
                ca.DebrisSum(ch) = ca.DebrisSum(j) + static_cast<float>(r);
                ca.DebrisMeanCh(ch) = static_cast<float>((j - 1) * r) + ca.DebrisMeanCh(j);
                if (ca.DebrisSum(j) != 0.0f) ca.DebrisMeanCh(j) = ca.DebrisMeanCh(j) / ca.DebrisSum(j);

                float sl = 0.0f;
                for (int k = j; k <= last; ++k) sl += E[k] * ca.FragmentTable((k - ch) * 99 / k + 1);
                ca.SlicedShapeCh(ch) = sl;
                if (n >= 1 && static_cast<int>(XDATA(n)) + 1 == ch) {
                    SlicedShape(n) = sl;
                    n -= 1;
                }

                double d = 0.0;
                if (ca.DebrisMeanCh(j) != 0.0f) {
                    const double t = fp.dblBkgDebrisSlope * (ch - 1) / ca.DebrisMeanCh(j);
                    if (t <= 9.0) d = fp.dblBkgDebrisAmp * TableExp(t, 222.22222) * ca.DebrisSum(ch);
                }
                if (fa.iModelType == 4) {
                    carry = 0.0;
                    if (fp.FitParam(5) != 0.0) {
                        const double z = (ch - 1 - fp.FitParam(4)) / fp.FitParam(5);
                        if (z * z <= 18.0) carry = fp.FitParam(3) * TableExp(z * z, 111.11111);
                    }
                    d += carry;
                }
                BadCurve(ch) = static_cast<float>(sl * Param(fa.ixSlicedAmp) + d);
                BadWork(ch) = BadCurve(ch);
            }
            if (j >= 2) {
                ca.DebrisSum(j - 1) = ca.DebrisSum(j);
                if (ca.DebrisSum(j - 1) != 0.0f)
                    ca.DebrisMeanCh(j - 1) = ca.DebrisMeanCh(j - 1) / ca.DebrisSum(j - 1);
            }
        }
    }

    // Amplitude and decay per unit of the debris tail.
    {
        const int k0 = ClampInt(XDATA(1) + 2.0f, 1, kChannels);
        const float sum = ca.DebrisSum(k0);
        if (sum != 0.0f) {
            fp.FitParam(1) = static_cast<float>(fp.FitParam(1) / sum);
            ms.dblDefDebrisAmp = static_cast<float>(ms.dblDefDebrisAmp / sum);
        }
        fp.FitParam(2) = static_cast<float>(ca.DebrisMeanCh(k0) * fp.FitParam(2));
        ms.dblDefDebrisSlope = static_cast<float>(ca.DebrisMeanCh(k0) * ms.dblDefDebrisSlope);
        for (int i = 1; i <= kChannels; ++i) ca.SlicedFraction(i) = 0.0f;
    }

    // At most ten steps; a step that gives up is retried with the start damping.
    {
        double lambda = 0.001, chi = 0.0, previous = 0.0;
        int16_t firstCall = 1;
        const double tolerance = fo.OptAggregates == 'S' ? 0.002 : 0.006;
        for (int step = 1; step <= kMaxBkgSteps; ++step) {
            CFIT_ITERATE(&lambda, &chi, &firstCall);
            if (lambda == 0.0) lambda = 0.001;
            const double den = chi + 1e-5;
            const double change = den != 0.0 ? std::fabs(previous - chi) / den : HUGE_VAL;
            previous = chi;
            if (change < tolerance) break;
        }
        fo.OptAggregates = keptAggregates;
    }

    // Keep the fitted background for the cycle fits.
    fp.dblBkgDebrisAmp = Param(fa.ixDebrisAmp);
    fp.dblBkgDebrisSlope = Param(fa.ixDebrisSlope);
    fp.dblBkgClumpAmp = Param(fa.ixClumpAmp);
    fp.dblBkgSlicedAmp = Param(fa.ixSlicedAmp);
    fp.dblBkgClumpShift = Param(fa.ixClumpShift);
    if (noisePeak) {
        fp.NoisePkHeight = Param(fa.ixNoisePkHeight);
        fp.NoisePkMean = Param(fa.ixNoisePkMean);
        fp.NoisePkSD = Param(fa.ixNoisePkSD);
        if (std::isfinite(fp.NoisePkMean) && fp.NoisePkMean >= 0.0 && fp.NoisePkMean < kChannels)
            cBkgParams.NoisePeakCh = static_cast<int16_t>(fp.NoisePkMean + 1.0);
    }

    // Aggregates of an apoptotic-type noise peak are built without that peak.
    if (rebuildAggregates) {
        ms.lgAggregateRedo = 0;
        if (noisePeak && fo.iNoisePeakType == 1) {
            float kept[kChannels + 1];
            const double sd = fp.NoisePkSD;
            for (int i = 1; i <= hi; ++i) {
                kept[i] = H(i);
                if (i < lo) H(i) = H(lo);
                if (sd != 0.0) {
                    const float q = static_cast<float>((pk.ChannelPos(i) - fp.NoisePkMean) / sd);
                    const float e = -0.5f * q * q;
                    if (e > -20.0f) H(i) -= std::exp(e) * static_cast<float>(fp.NoisePkHeight);
                }
            }
            BuildAggregateShapes(lo, hi);
            for (int i = 1; i <= hi; ++i) H(i) = kept[i];
        }
    }

    // The final background curve over the fit range.
    {
        int n = nPoints;
        const int chTop = hi > 1 ? hi : 1;
        const int chLow = lo > 1 ? lo : 1;
        const double debrisAmp = Param(fa.ixDebrisAmp);
        const double debrisSlope = Param(fa.ixDebrisSlope);
        const double slicedAmp = Param(fa.ixSlicedAmp);
        const float sf = ca.SlicedFactor;
        // Shift of the aggregate shapes, rounded as trunc(shift + 0.5); the tie rules keep it
        // small, and the reads below stay inside the shapes whatever it is.
        int m = 0;
        {
            const double x = fp.dblBkgClumpShift + 0.5;
            if (std::isfinite(x)) m = static_cast<int>(x < -kAggLen ? -kAggLen : (x > kAggLen ? kAggLen : x));
        }
        auto agg = [](int i) { return ClampInt(i, 1, kAggLen); };
        for (int ch = chTop; ch >= chLow; --ch) {
            auto& bad = BadCurve(ch);
            double value = 0.0;
            if (ca.DebrisMeanCh(ch) != 0.0f)
                value = debrisAmp * std::exp(-debrisSlope * (ch - 1) / ca.DebrisMeanCh(ch)) * ca.DebrisSum(ch);
            bad = static_cast<float>(value);
            BadWork(ch) = bad;
            if (noisePeak && Param(fa.ixNoisePkSD) != 0.0) {
                const double z = (ch - 1 - Param(fa.ixNoisePkMean)) / Param(fa.ixNoisePkSD);
                if (z * z <= 18.0) {
                    bad = static_cast<float>(bad + Param(fa.ixNoisePkHeight) * TableExp(z * z, 111.11111));
                    BadWork(ch) = bad;
                }
            }
            if (sliced) {
                double add = ca.SlicedShapeCh(ch) * slicedAmp;
                if (sf != 1.0f && n >= 1) add *= ca.SlicedFraction(n) * sf + 1.0f - ca.SlicedFraction(n);
                bad = static_cast<float>(bad + add);
                BadWork(ch) = bad;
            }
            if (fo.OptAggregates == 'Y' || fo.OptAggregates == 'S') {
                const int sh = fo.OptAggregates == 'S' ? m : 0;
                const int d = fo.OptAggregates == 'S' ? agg(ch + sh) : ch;
                const int t = fo.OptAggregates == 'S' ? agg(ch + 2 * sh) : ch;
                const int q = fo.OptAggregates == 'S' ? agg(ch + 3 * sh) : ch;
                ca.AggCurve(ch) = static_cast<float>(ca.AggQuadB(q) * ca.AggCoef(3) + ca.AggQuadA(q) * ca.AggCoef(2) +
                                                     ca.AggTriplet(t) * ca.AggCoef(1) +
                                                     ca.AggDoublet(d) * fp.dblBkgClumpAmp);
                bad = bad + ca.AggCurve(ch);
                BadWork(ch) = bad;
            }
            if (n >= 1 && static_cast<int>(XDATA(n)) + 1 == ch) n -= 1;
        }
    }

    // Background only inside the windows' span; the cycle fits come next.
    fa.iModelType = 1;
    pk.lgBkgWindowsSet = 1;
    pk.lgBkgFitRan = 1;
    for (int i = 1; i <= lowFirst; ++i) {
        BadCurve(i) = 0.0f;
        BadWork(i) = 0.0;
    }
    for (int i = highLast > 1 ? highLast : 1; i <= kChannels; ++i) {
        BadCurve(i) = 0.0f;
        BadWork(i) = 0.0;
    }
    states = 2800;
    lgContinue = 1;
}
