// Start estimates of a fit: which parameters are fitted, their start values from the detected
// peaks and the histogram, and the list of data points; with the loading of a model slot's
// options and the per-slot S-phase and G2 bounds.
#include "engine/startest.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/modelslots.h"
#include "engine/peakanalysis.h"

namespace {

// Integer part toward zero, bounded to the range a short channel value can take; a value that
// is not finite gives 0, so no detected position can turn into an undefined conversion.
int Trunc(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 32767.0) return 32767;
    if (v < -32768.0) return -32768;
    return static_cast<int>(v);
}
int Round(double v) { return Trunc(v + 0.5); }

// Element of a channel value (element i holds channel i - 1), rounded or truncated.
int El(double channel) { return Round(channel + 1.0); }
int ElT(double channel) { return Trunc(channel) + 1; }

// Raw count and fitted background of channel element c; 0 outside the histogram.
double Raw(int c) { return (c >= 1 && c <= kChannels) ? static_cast<double>(RawHistogram(c)) : 0.0; }
double Bad(int c) { return (c >= 1 && c <= kChannels) ? cFitMisc.BadCurveWork(c) : 0.0; }

// Parameter k of `FitParam`; an index that is not allocated reads and writes a scratch value.
double& FP(int k) {
    static double scratch;
    if (k >= 1 && k <= kFitParams) return cFitParams.FitParam(k);
    scratch = 0.0;
    return scratch;
}

bool PeakModeIs(std::string_view mode) { return TextView(cPeakParams.PeakMode) == mode; }

// Hands out parameter positions: free ones upward from the first free position, fixed ones
// downward from the last.
struct Allocator {
    int f;
    int x;
    int16_t Free() { return static_cast<int16_t>(f++); }
    int16_t Fixed() { return static_cast<int16_t>(x--); }
    int16_t Take(bool isFree) { return isFree ? Free() : Fixed(); }
};

// The first channel with the lowest raw count from lo to hi (a strictly lower count replaces
// it); lo when the range is empty.
int LowestChannel(int lo, int hi) {
    int best = lo;
    for (int c = lo + 1; c <= hi; ++c)
        if (Raw(c) < Raw(best)) best = c;
    return best;
}

void AllocateIndices() {
    auto& fa = cFitArrays;
    auto& o = cFitOptions;
    fa.iModelType = 1;
    Allocator a{6, 28};

    if (fa.cModelLetter != 'T') {
        fa.ixSLin = a.Take(fa.iSOrder != 0);
        if (fa.iSOrder == 2) {
            fa.ixSQuad = a.Free();
        } else {
            fa.ixSQuad = a.Fixed();
            FP(fa.ixSQuad) = 0.0;
        }
        fa.ixG2SD = a.Take(o.OptG2CV != 'Y');
        fa.ixG2Mean = a.Take(o.OptG2G1 == 'N');
        if (!PeakModeIs("Reg")) {
            fa.ixOvlHeight = a.Free();
            fa.ixOvlMean = a.Free();
            fa.ixOvlSD = a.Take(o.OptAddedCV != 'Y' || fa.cModelLetter == 'S');
        } else {
            fa.ixOvlHeight = static_cast<int16_t>(a.x);
            fa.ixOvlMean = static_cast<int16_t>(a.x - 1);
            fa.ixOvlSD = static_cast<int16_t>(a.x - 2);
            a.x -= 3;
        }
    } else {
        fa.ixG2SD = 28;
        fa.ixSQuad = 27;
        fa.ixA1Height = 6;
        fa.ixA1Mean = 7;
        fa.ixA2Height = 8;
        fa.ixAS0 = 9;
        a.f = 10;
        a.x = 26;
        if (fa.iSOrder == 0) {
            fa.ixAS1 = 26;
            fa.ixSLin = 25;
            a.x = 24;
        } else {
            fa.ixAS1 = 10;
            fa.ixSLin = 11;
            a.f = 12;
        }
        fa.ixA1SD = a.Take(o.OptAnCV != 'Y');
        if (o.OptG2G1 == 'N') {
            fa.ixG2Mean = static_cast<int16_t>(a.f);
            fa.ixA2Mean = static_cast<int16_t>(a.f + 1);
            a.f += 2;
        } else {
            fa.ixG2Mean = static_cast<int16_t>(a.x);
            fa.ixA2Mean = static_cast<int16_t>(a.x - 1);
            a.x -= 2;
        }
        if (PeakModeIs("Thr")) {
            fa.ixB1Height = a.Free();
            fa.ixB1Mean = a.Free();
            fa.ixB2Height = a.Free();
            fa.ixBS0 = a.Free();
            fa.ixB2Mean = a.Take(o.OptG2G1 == 'N');
            fa.ixBS1 = a.Take(fa.iSOrder != 0);
        }
        fa.ixOvlHeight = fa.ixOvlMean = fa.ixOvlSD = 28;
    }

    if (o.OptDebris == 'Y') {
        if (o.OptBkgRefit == 'Y') {
            fa.iModelType = 3;
            fa.ixDebrisAmp = a.Free();
            fa.ixDebrisSlope = a.Free();
            fa.ixClumpShift = a.Fixed();
            fa.ixClumpAmp = a.Take(o.OptAggregates != 'N');
            fa.ixSlicedAmp = a.Take(fa.cSlicedNuclei == 'Y');
        } else {
            fa.ixDebrisAmp = static_cast<int16_t>(a.x);
            fa.ixDebrisSlope = static_cast<int16_t>(a.x - 1);
            fa.ixClumpShift = static_cast<int16_t>(a.x - 2);
            fa.ixClumpAmp = static_cast<int16_t>(a.x - 3);
            fa.ixSlicedAmp = static_cast<int16_t>(a.x - 4);
            a.x -= 5;
        }
        if (!cAnalysisVars.lgSlotPass) {
            auto& p = cFitParams;
            FP(fa.ixDebrisAmp) = p.dblBkgDebrisAmp;
            FP(fa.ixDebrisSlope) = p.dblBkgDebrisSlope;
            FP(fa.ixClumpAmp) = p.dblBkgClumpAmp;
            const double den = static_cast<double>(cCurveArrays.SlicedFactor) + 1.0;
            FP(fa.ixSlicedAmp) = den != 0.0 ? 2.0 * p.dblBkgSlicedAmp / den : 0.0;
            FP(fa.ixClumpShift) = p.dblBkgClumpShift;
        }
    } else {
        // Without B.A.D. the cycle has no background terms, and no parameter stands for them. The
        // background fit's own allocation (the dialog opens with one, even when it is then
        // cancelled) leaves its positions here, among them the G1 SD's and the G2 height's: a
        // confidence model that switches aggregates or sliced nuclei on would write its start
        // value for them there, and "+Aggregates" started every fit without B.A.D. from a G1 SD of
        // a millionth of a channel, which it never left.
        fa.ixDebrisAmp = fa.ixDebrisSlope = fa.ixClumpShift = fa.ixClumpAmp = fa.ixSlicedAmp = 0;
    }

    fa.iNumFree = static_cast<int16_t>(a.f - 1);
}

// In the slot pass: slot 1's parameters, with the background terms this slot switches on or
// off set from the defaults.
void RestoreSlotOne() {
    auto& fa = cFitArrays;
    auto& ms = cModelSets;
    CRESTORE_MODEL_SLOT(1);
    const char slicedOne = ms.SlotOption(kSlotOptSlicedNuclei, 1);
    if (fa.cSlicedNuclei == 'N' && slicedOne == 'Y') {
        FP(fa.ixDebrisAmp) = ms.dblDefDebrisAmp;
        FP(fa.ixDebrisSlope) = ms.dblDefDebrisSlope;
        FP(fa.ixSlicedAmp) = 0.0;
    }
    if (fa.cSlicedNuclei == 'Y' && slicedOne == 'N') FP(fa.ixSlicedAmp) = ms.dblDefSlicedAmp;
    if (cFitOptions.OptAggregates == 'Y' && ms.SlotOption(kSlotOptAggregates, 1) == 'N' && fa.ixClumpAmp != 0)
        FP(fa.ixClumpAmp) = ms.dblDefClumpAmp;
}

// Start values of the one-cycle models 'N', 'O', 'S'; leaves the fit window in lo..hi.
void OneCycleStart(bool slotPass, bool sLevels, int& lo, int& hi) {
    auto& fa = cFitArrays;
    auto& pk = cPeakParams;
    auto& av = cAnalysisVars;
    const bool debris = cFitOptions.OptDebris == 'Y';
    const double P1 = pk.dblDipG1Mean;
    const char letter = fa.cModelLetter;

    if (!slotPass) {
        FP(fa.ixG2Mean) = pk.dblDipG2Mean;
        FP(2) = P1;
        FP(3) = P1 * av.dblDipCV / 100.0;
    }

    // Reference channel of the S level: the midpoint between G1 and G2, or with an added peak
    // between them the midpoint between the added peak and the farther of the two.
    const double a = std::max(FP(2), pk.dblAddedPeakMean);
    const double z = std::min(a, FP(fa.ixG2Mean));
    const double o = (z - FP(2) < FP(fa.ixG2Mean) - z) ? FP(fa.ixG2Mean) : P1;
    const int W = ElT((z + o) / 2.0);

    const bool reg = PeakModeIs("Reg");
    const bool addOutside =
        PeakModeIs("Add") && CPEAK_MODE_IN_RANGE(P1, pk.dblDipG2Mean, pk.dblAddedPeakMean) == 0;
    if ((lgPeakFitDone == 0 && reg) || addOutside) {
        fa.iRegressionCode = static_cast<int16_t>(4 - fa.iSOrder);
        if (sLevels) {
            // Only the refined CV is taken from the raw-histogram analysis.
            int16_t arrayType = 1;
            double g1 = P1, g2 = pk.dblDipG2Mean, width = 3.5;
            int16_t channel = static_cast<int16_t>(std::clamp(El(P1), -32768, 32767));
            int16_t first = pk.iFirstChannel, last = pk.iLastChannel;
            CPEAK_ANALYSIS(&arrayType, &g1, &g2, &av.dblDipCV, &channel, &first, &last, &width);
        }
    }
    const double CV1 = av.dblDipCV;

    if (sLevels) {
        FP(5) = 0.33 * (Raw(W - 2) + Raw(W) + Raw(W + 2));
        if (debris) FP(5) = std::max(0.0, FP(5) - Bad(W));
        FP(fa.ixSQuad) = 0.0;
        FP(fa.ixSLin) = 0.0;
        FP(1) = Raw(ElT(P1)) - 0.66 * FP(5);
        FP(fa.ixG2SD) = FP(fa.ixG2Mean) * CV1 / 100.0;
        const double k = letter == 'S' ? 0.2 : 0.66;
        FP(4) = Raw(ElT(FP(fa.ixG2Mean))) - k * FP(5);
    }

    if (!slotPass && debris) {
        FP(1) = std::max(1.0, FP(1) - Bad(ElT(P1)));
        FP(4) = std::max(1.0, FP(4) - Bad(ElT(FP(fa.ixG2Mean))));
    }

    if (!slotPass) {
        if (letter == 'N') {
            FP(fa.ixOvlMean) = 0.0;
            FP(fa.ixOvlHeight) = 0.0;
            FP(fa.ixOvlSD) = 1.0;
        } else {
            const double added = pk.dblAddedPeakMean;
            FP(fa.ixOvlMean) = added;
            FP(fa.ixOvlHeight) = Raw(El(added));
            if (debris) FP(fa.ixOvlHeight) = std::max(1.0, FP(fa.ixOvlHeight) - Bad(ElT(added)));
            if (FP(2) < added && added < FP(fa.ixG2Mean)) {
                const int cEnd = El(FP(fa.ixG2Mean));
                for (int c = std::max(1, El(P1)); c <= cEnd && c <= kChannels; ++c) {
                    if (Raw(c) < FP(5)) {
                        FP(5) = Raw(c);
                        FP(fa.ixOvlHeight) -= Raw(c);
                    }
                }
            }
            FP(fa.ixOvlSD) = letter == 'S' ? 0.15 * P1 : FP(fa.ixOvlMean) * CV1 / 100.0;
        }
    }

    lo = Trunc(FP(2) - Round(2.75 * FP(3)) - 1);
    hi = Trunc(Round(2.25 * FP(fa.ixG2SD)) + FP(fa.ixG2Mean));
    if (letter == 'O') {
        lo = std::min(lo, Trunc(FP(fa.ixOvlMean) - 2.75 * FP(fa.ixOvlSD)));
        hi = std::max(hi, Trunc(FP(fa.ixOvlMean) + 2.25 * FP(fa.ixOvlSD)));
    }
}

// S level of a cycle: the mean raw count round the lowest channel between its peaks.
double SLevel(int y) { return 0.3333 * (Raw(y - 1) + Raw(y) + Raw(y + 1)); }

// Splits a height shared by two coinciding peaks by squares, then caps the first at three
// times its cycle's S level, moving the excess to the second.
void SplitShared(double& first, double& second, double sLevel) {
    const double s = first + second;
    if (s != 0.0) {
        first = first * first / s;
        second = second * second / s;
    }
    const double e = first - 3.0 * sLevel;
    if (e > 0.0) {
        first -= e;
        second += e;
    }
}

// Start values of the two- and three-cycle model 'T'; leaves the fit window in lo..hi.
void TwoAndThreeCycleStart(bool slotPass, bool sLevels, int& lo, int& hi) {
    auto& fa = cFitArrays;
    auto& pk = cPeakParams;
    auto& av = cAnalysisVars;
    const bool debris = cFitOptions.OptDebris == 'Y';
    const double P1 = pk.dblDipG1Mean, P2 = pk.dblAn1G1Mean, P3 = pk.dblAn2G1Mean;
    const double CV1 = av.dblDipCV, CV2 = av.dblAn1CV;

    FP(fa.ixSLin) = 0.0;
    FP(fa.ixSQuad) = 0.0;
    if (!slotPass) {
        FP(fa.ixAS1) = 0.0;
        FP(fa.ixG2Mean) = pk.dblDipG2Mean;
        FP(2) = P1;
        FP(3) = P1 * CV1 / 100.0;
    }

    if (sLevels) {
        const int y1 = LowestChannel(std::max(1, El(P1)), El(pk.dblDipG2Mean));
        FP(5) = SLevel(y1);
        if (debris) FP(5) = std::max(0.0, FP(5) - Bad(y1));
        FP(fa.ixSQuad) = 0.0;
        FP(fa.ixSLin) = 0.0;
        const int y2 = LowestChannel(std::max(1, El(P2)), El(pk.dblAn1G2Mean));
        FP(fa.ixAS0) = SLevel(y2);
        if (debris) FP(fa.ixAS0) = std::max(0.0, FP(fa.ixAS0) - Bad(y2));
        FP(fa.ixAS1) = 0.0;
    }

    if (!slotPass) {
        FP(1) = Raw(El(P1)) - 0.66 * FP(5);
        FP(fa.ixG2SD) = FP(fa.ixG2Mean) * CV1 / 100.0;
        FP(4) = Raw(ElT(FP(fa.ixG2Mean))) - 0.66 * FP(5);
        FP(fa.ixA1Height) = Raw(El(P2)) - 0.66 * FP(fa.ixAS0);
        if (std::fabs(P2 - pk.dblDipG2Mean) < 1.2 * FP(fa.ixG2SD))  // aneuploid G1 on the diploid G2
            SplitShared(FP(4), FP(fa.ixA1Height), FP(5));
        FP(fa.ixA2Height) = Raw(El(pk.dblAn1G2Mean)) - 0.66 * FP(fa.ixAS0);
        if (debris) {
            FP(1) = std::max(1.0, FP(1) - Bad(El(P1)));
            FP(4) = std::max(1.0, FP(4) - Bad(ElT(FP(fa.ixG2Mean))));
            FP(fa.ixA1Height) = std::max(1.0, FP(fa.ixA1Height) - Bad(El(P2)));
            FP(fa.ixA2Height) = std::max(1.0, FP(fa.ixA2Height) - Bad(El(pk.dblAn1G2Mean)));
        }
        FP(fa.ixG2Mean) = pk.dblDipG2Mean;
        FP(2) = P1;
        FP(3) = P1 * CV1 / 100.0;
        FP(fa.ixA1Mean) = P2;
        FP(fa.ixA2Mean) = pk.dblAn1G2Mean;
        FP(fa.ixA1SD) = P2 * CV2 / 100.0;
        fa.dblA2SD = pk.dblAn1G2Mean * CV2 / 100.0;
    }

    if (fa.ixAS1 > fa.iNumFree) FP(fa.ixAS1) = 0.0;

    lo = std::min(Trunc(FP(2) - 2.75 * FP(3) - 1), Trunc(FP(fa.ixA1Mean) - 2.75 * FP(fa.ixA1SD)));
    hi = std::max(Round(FP(fa.ixG2Mean) + 2.25 * FP(fa.ixG2SD)), Round(FP(fa.ixA2Mean) + 2.25 * fa.dblA2SD));

    if (fa.lgThirdCycle) {
        FP(fa.ixBS1) = 0.0;
        if (sLevels) {
            const int y3 = LowestChannel(std::max(1, El(P3)), El(pk.dblAn2G2Mean));
            FP(fa.ixBS0) = SLevel(y3);
            FP(fa.ixB1Height) = Raw(El(P3)) - 0.33 * FP(fa.ixBS0);
            FP(fa.ixB2Height) = Raw(El(pk.dblAn2G2Mean)) - 0.33 * FP(fa.ixBS0);
            if (debris) {
                FP(fa.ixB1Height) = std::max(1.0, FP(fa.ixB1Height) - Bad(El(P3)));
                FP(fa.ixB2Height) = std::max(1.0, FP(fa.ixB2Height) - Bad(El(pk.dblAn2G2Mean)));
                FP(fa.ixBS0) = std::max(1.0, FP(fa.ixBS0) - Bad(y3));
            }
            if (std::fabs(P3 - pk.dblAn1G2Mean) < fa.dblA2SD)  // second aneuploid G1 on the first's G2
                SplitShared(FP(fa.ixA2Height), FP(fa.ixB1Height), FP(fa.ixAS0));
        }
        if (!slotPass) {
            FP(fa.ixB1Mean) = P3;
            FP(fa.ixB2Mean) = pk.dblAn2G2Mean;
            fa.dblB1SD = P3 * CV2 / 100.0;
            fa.dblB2SD = pk.dblAn2G2Mean * CV2 / 100.0;
        }
        lo = std::min(lo, Trunc(FP(fa.ixB1Mean) - 2.75 * fa.dblB1SD));
        hi = std::max(hi, Round(FP(fa.ixB2Mean) + 2.25 * fa.dblB2SD));
    }
}

// The fit points: channels with their counts (background removed where it is not fitted), then
// only the channels the exclusion list keeps.
void BuildDataPoints(int lo, int hi, int16_t L0, int16_t H0) {
    auto& fa = cFitArrays;
    auto& o = cFitOptions;
    auto& ca = cCurveArrays;
    const bool refit = o.OptDebris == 'Y' && o.OptBkgRefit == 'Y';

    // lo..hi is the model's window in channel values; L0..H0 and the points' storage are
    // elements, and each point's x is its channel value.
    int first = refit ? L0 : std::max<int>(L0, lo + 1);
    int last = refit ? H0 : std::min<int>(H0, hi + 1);
    first = std::max(first, 1);
    last = std::min(last, kChannels);

    int n = 0;
    for (int c = first; c <= last; ++c) {
        ++n;
        XDATA(n) = static_cast<float>(c - 1);
        double y = Raw(c);
        if (!refit && o.OptDebris == 'Y') y -= Bad(c);
        YDATA(n) = static_cast<float>(y);
        SlicedShape(n) = ca.SlicedShapeCh(c);
    }
    fa.iNumPoints = static_cast<int16_t>(n);

    if (refit && cHistStats.lgNoisePeak) {
        const auto& p = cFitParams;
        for (int i = 1; i <= n; ++i) {
            const double r = (XDATA(i) - p.NoisePkMean) / p.NoisePkSD;
            const double z = -0.5 * r * r;
            if (z > -20.0)
                YDATA(i) = static_cast<float>(std::max(0.0, YDATA(i) - p.NoisePkHeight * std::exp(z)));
        }
        const double from = p.NoisePkMean - 3.0 * p.NoisePkSD, to = p.NoisePkMean + 3.0 * p.NoisePkSD;
        if (std::isfinite(from) && std::isfinite(to))
            CEXCLUDE_CHANNELS(static_cast<int16_t>(std::clamp(El(from), -32768, 32767)),
                              static_cast<int16_t>(std::clamp(El(to), -32768, 32767)));
    }

    const auto& ex = cExcludeRegions;
    if (ex.iUsedChannels > 0) {
        // Merge of the two ascending channel sequences. A point whose channel is not in the list
        // is dropped, also when the list has run out before the points.
        const int listCount = std::min<int>(ex.iUsedChannels, kChannels);
        int k = 1, kept = 0;
        for (int i = 1; i <= n; ++i) {
            const int c = static_cast<int>(XDATA(i)) + 1;  // element of the point
            while (k <= listCount && ex.UsedChannels(k) < c) ++k;
            if (k <= listCount && ex.UsedChannels(k) == c) {
                ++kept;
                XDATA(kept) = XDATA(i);
                YDATA(kept) = YDATA(i);
                SlicedShape(kept) = SlicedShape(i);
                ++k;
            }
        }
        fa.iNumPoints = static_cast<int16_t>(kept);
    }
}

}  // namespace

void CSTART_ESTIMATES() {
    auto& fa = cFitArrays;
    const bool slotPass = cAnalysisVars.lgSlotPass != 0;
    const bool sLevels = !slotPass || cModelSets.SlotSOrder(1) != 0;
    const int16_t L0 = cHistStats.iBkgLowFirst, H0 = cHistStats.iBkgHighLast;

    AllocateIndices();
    if (slotPass) RestoreSlotOne();

    int lo = 0, hi = 0;
    if (fa.cModelLetter == 'T')
        TwoAndThreeCycleStart(slotPass, sLevels, lo, hi);
    else
        OneCycleStart(slotPass, sLevels, lo, hi);

    BuildDataPoints(lo, hi, L0, H0);

    if (fa.ixSQuad > fa.iNumFree) FP(fa.ixSQuad) = 0.0;
    if (fa.ixSLin > fa.iNumFree) FP(fa.ixSLin) = 0.0;
    cAnalysisVars.lgOverlapG2 = cAnalysisVars.lgOverlapA2 = cAnalysisVars.lgOverlapB2 = 0;
    iIteration = 0;
}

void CBEGIN_FIT() {
    CSTART_ESTIMATES();
    for (int k = 1; k <= kFitParams; ++k) cFitParams.FitParamError(k) = 0.0;
    states = 1583;
    lgContinue = 1;
}

void CLOAD_SLOT_OPTIONS(int16_t slot) {
    if (slot < 1 || slot > 6) return;
    auto& ms = cModelSets;
    auto& o = cFitOptions;
    auto& fa = cFitArrays;
    o.OptG2CV = ms.SlotOption(kSlotOptG2CV, slot);
    o.OptAnCV = ms.SlotOption(kSlotOptAnCV, slot);
    o.OptG2G1 = ms.SlotOption(kSlotOptG2G1, slot);

    if (slot > 1 && o.OptG2G1 != 'N') {
        double& g21 = cDataVars.dblG2G1Ratio;
        if (o.OptG2G1 == 'A') {
            g21 = ms.dblDefaultG21;
        } else if (fa.cModelLetter == 'T') {
            const auto& av = cAnalysisVars;
            const double shares = av.dblAn1PctTotal + av.dblAn2PctTotal;
            if (fa.lgThirdCycle && shares != 0.0)
                g21 = (ms.dblG21An1 * av.dblAn1PctTotal + ms.dblG21An2 * av.dblAn2PctTotal) / shares;
            else
                g21 = ms.dblG21An1;
        } else {
            g21 = o.OptG2G1 == 'B' ? ms.dblG21B : ms.dblDefaultG21;
        }
        // A kept ratio that was never measured (0) or is not a number would tie every G2 peak
        // to the first channel; such a slot fits with the default ratio instead.
        if (!(g21 > 0.0) || !std::isfinite(g21)) g21 = ms.dblDefaultG21 > 0.0 ? ms.dblDefaultG21 : 2.0;
    }

    o.OptAddedCV = ms.SlotOption(kSlotOptAddedCV, slot);
    o.OptBkgRefit = ms.SlotOption(kSlotOptBkgRefit, slot);
    o.OptAggregates = ms.SlotOption(kSlotOptAggregates, slot);
    if (o.OptAggregates == 'Y' && ms.SlotOption(kSlotOptAggregates, 1) == 'S') o.OptAggregates = 'S';
    fa.cSlicedNuclei = ms.SlotOption(kSlotOptSlicedNuclei, slot);
    fa.iSOrder = ms.SlotSOrder(slot);
}

void CSLOT_MINMAX() {
    auto& st = cModelStats;
    for (int k = 0; k < 6; ++k) {
        st.SlotMinMax[2 * k] = 100.0;
        st.SlotMinMax[2 * k + 1] = 0.0;
    }
    for (int s = 1; s <= 6; ++s) {
        for (int p = 0; p < 3; ++p) {
            const double pctS = st.SlotPctS(p, s), pctG2 = st.SlotPctG2(p, s);
            if (pctS < 0.0 || pctG2 < 0.0) continue;  // a failed fit has no phases
            st.SlotMinMax[2 * p] = std::min(st.SlotMinMax[2 * p], pctS);
            st.SlotMinMax[2 * p + 1] = std::max(st.SlotMinMax[2 * p + 1], pctS);
            st.SlotMinMax[2 * (3 + p)] = std::min(st.SlotMinMax[2 * (3 + p)], pctG2);
            st.SlotMinMax[2 * (3 + p) + 1] = std::max(st.SlotMinMax[2 * (3 + p) + 1], pctG2);
        }
    }
}
