// Automatic peak detection: the G1/G2 positions and CVs of up to three populations, or of one
// population with an added peak or a synchronous S-phase peak, the peak mode, and the two
// background windows.
//
// All peak shapes are measured by CPEAK_ANALYSIS; this file decides where to look. Searches
// run over the smoothed histogram S (FitWeight) or the raw one, limited to the analysis range
// iFirstChannel..iLastChannel: a channel outside it holds no counts for the searches, so it can
// never be a candidate, and the peak analysis answers "no peak" (CV 33) for it.
#include "engine/peakdetect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/histprep.h"
#include "engine/modelslots.h"
#include "engine/peakanalysis.h"

namespace {

constexpr double kInvalidCV = 15.0;   // a CV at or above this is no valid peak

// Shorthands for the fields the detection works on.
double& P1() { return cPeakParams.dblDipG1Mean; }
double& P2() { return cPeakParams.dblAn1G1Mean; }
double& P3() { return cPeakParams.dblAn2G1Mean; }
double& G2_1() { return cPeakParams.dblDipG2Mean; }
double& G2_2() { return cPeakParams.dblAn1G2Mean; }
double& G2_3() { return cPeakParams.dblAn2G2Mean; }
double& CV1() { return cAnalysisVars.dblDipCV; }
double& CV2() { return cAnalysisVars.dblAn1CV; }
double& CV3() { return cAnalysisVars.dblAn2CV; }
double& H1() { return cPeakParams.dblDipG1Height; }
double Ratio() { return cDataVars.dblG2G1Ratio; }
int LAST() { return cPeakParams.iLastChannel; }
int FIRST() { return cPeakParams.iFirstChannel; }

// Truncation toward zero that never converts a NaN or an out-of-range value.
int TruncI(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 1.0e9) return 1000000000;
    if (x <= -1.0e9) return -1000000000;
    return static_cast<int>(x);
}
int RoundI(double x) { return TruncI(x + 0.5); }
// Element i of a channel array holds channel i - 1: positions, ratios and CVs are computed on
// channel values, arrays are read at elements.
double Ch(int element) { return element - 1.0; }
int El(double channel) { return RoundI(channel + 1.0); }
int16_t ToShort(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The analysis range as it may be read: FIRST..LAST within the 513 stored channels.
int RangeLo() { return std::max(1, FIRST()); }
int RangeHi() { return std::min(LAST(), kChannels); }
bool InRange(int c) { return c >= RangeLo() && c <= RangeHi(); }

// Smoothed and raw histogram; channels outside the analysis range hold no counts.
double S(int c) { return InRange(c) ? cFitWeights.FitWeight(c) : 0.0; }
double Raw(int c) { return InRange(c) ? static_cast<double>(RawHistogram(c)) : 0.0; }

// Maximum search: c runs upward from max(a, 1) to b (limited to the analysis range) and
// replaces the candidate whenever it is strictly higher.
int MaxSearch(double (*arr)(int), int a, int b, int candidate) {
    double best = arr(candidate);
    for (int c = std::max({a, 1, RangeLo()}); c <= std::min(b, RangeHi()); ++c) {
        const double v = arr(c);
        if (v > best) {
            best = v;
            candidate = c;
        }
    }
    return candidate;
}

bool ModeIs(const char* text) { return std::strncmp(cPeakParams.PeakMode, text, 4) == 0; }
void SetMode(const char* text) { TextCopy(cPeakParams.PeakMode, text); }

void SetSeriesPeakMode(int16_t mode) {
    if (lgSeriesActive == 0) iSeriesPeakMode = mode;
}

bool AutoFallbackAllowed() {
    return cPeakMarks.lgNewAnalysis == 0 && (cFlagChars.AutoDetectCycle == 'Y' || cModelSelect.lgAutomatic != 0);
}

// The peak analysis on one candidate: array 0 smoothed, 1 raw.
// The peak channel comes back held within the analysis range's last channel.
void Analyse(int16_t arrayType, double& g1, double& g2, double& cv, int16_t& channel, double width) {
    int16_t type = arrayType;
    int16_t first = cPeakParams.iFirstChannel;
    int16_t last = cPeakParams.iLastChannel;
    double k = width;
    CPEAK_ANALYSIS(&type, &g1, &g2, &cv, &channel, &first, &last, &k);
}

// Analyses the candidate at `channel` as population 2 (the G1 reference P2) and returns the CV
// into `cv`; the position is in dblPeakPos afterwards.
void AnalyseCandidate(double& cv, int channel) {
    int16_t ch = ToShort(channel);
    Analyse(0, P2(), G2_2(), cv, ch, 4.0);
}

void SwapPopulations(double& g1a, double& g2a, double& cva, double& g1b, double& g2b, double& cvb) {
    std::swap(g1a, g1b);
    std::swap(g2a, g2b);
    std::swap(cva, cvb);
}

// Valley test of the candidate at P3 whose smoothed height is `height`: true when it is a peak of
// its own.
bool Separate(double height) {
    int16_t notSeparate = 0;
    CFIND_VALLEY(&height, &notSeparate);
    return notSeparate == 0;
}

// CV of the main peak as this detection measured it, before the mode's holds (0: not measured,
// the stored peak is kept). 15 or more: no G1 peak could be measured.
double gMainPeakCV = 0.0;
void ResetDetectionStatics() { gMainPeakCV = 0.0; }
// Notes the main peak's measurement: a main peak without counts was not measured at all.
void NoteMainPeak(double cv, double height) { gMainPeakCV = (height > 0.0) ? cv : kNoPeakCV; }
EngineResetRegistration gResetDetection(&ResetDetectionStatics);

// The channel range of the histogram holds no counts at all.
bool RangeEmpty() {
    double sum = 0.0;
    for (int c = RangeLo(); c <= RangeHi(); ++c) sum += static_cast<double>(RawHistogram(c));
    return !(sum >= 1.0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Valley test, S-phase maximum, background windows
// ---------------------------------------------------------------------------------------------

void CFIND_VALLEY(double* height, int16_t* notSeparate) {
    const double v = *height;
    const double R = Ratio();
    const double p1 = P1(), p2 = P2(), p3 = P3();
    const int last = LAST();

    double m1 = v;
    for (int c = std::max(1, El(p1)); c <= std::min(last, El(p1 * R)); ++c) m1 = std::min(m1, S(c));
    double m2 = v;
    for (int c = std::max(1, El(p2)); c <= std::min(last, El(p2 * R)); ++c) m2 = std::min(m2, S(c));
    const double d1 = v - m1;
    const double d2 = v - m2;

    const double h1 = S(El(p1));
    const double h2 = S(El(p2));
    // A population at position 0 or below has no G2 to be confused with.
    const double q1 = (p1 > 0.0) ? std::fabs(p3 / p1 - R) : HUGE_VAL;
    const double q2 = (p2 > 0.0) ? std::fabs(p3 / p2 - R) : HUGE_VAL;
    const double H = H1();
    const double vf = cPeakMarks.dblValleyFraction;

    const bool notSep = v < 0.05 * H ||                                       //
                        (p1 < p3 && p3 < R * p1 && d1 < 0.05 * H) ||          //
                        (p2 < p3 && p2 < R * p1 && d2 < 0.05 * H) ||          //
                        (q1 < 0.14 && d1 < 0.11 * h1) || (q1 < 0.08 && d1 < vf * h1) ||
                        (q1 < 0.2 && d1 < 0.085 * h1) ||                      //
                        (q2 < 0.14 && d2 < 0.11 * h2) || (q2 < 0.08 && d2 < vf * h2) ||
                        (q2 < 0.2 && d2 < 0.085 * h2) ||                      //
                        !(CV3() < kInvalidCV);
    *notSeparate = notSep ? 1 : 0;
}

void CFIND_MAX_NEAR(double cv, double g1, double g2, double* result) {
    // The region's ends as elements; the peak found is always a channel of the histogram's
    // range, even when the region lies partly or wholly beyond it.
    const int lo = TruncI(g1 + g1 * cv * 0.025) + 1;
    const int hi = TruncI(g2 - g2 * cv * 0.025) + 1;
    int best = std::clamp(lo, RangeLo(), std::max(RangeLo(), RangeHi()));
    double bestHeight = Raw(best);
    for (int c = std::max({lo, 1, RangeLo()}); c <= std::min(hi, RangeHi()); ++c) {
        if (Raw(c) > bestHeight) {
            bestHeight = Raw(c);
            best = c;
        }
    }
    *result = Ch(best);
}

void CDISPLAY_RANGE() {
    const int first = FIRST();
    const int last = LAST();
    cHistStats.iBkgHighLast = ToShort(std::min<int>(cAnalysisRange.LastChan, last - 4));

    // Lowest G1 and highest G2 of the detected peaks, in single precision.
    float gL, gH;
    if (ModeIs("Add")) {
        gL = static_cast<float>(std::min(P1(), cPeakParams.dblAddedPeakMean));
        gH = static_cast<float>(std::max(G2_1(), cPeakParams.dblAddedPeakMean));
    } else if (cFitArrays.cModelLetter == 'T') {
        double lo = std::min(P1(), P2());
        double hi = std::max(G2_1(), G2_2());
        if (cFitArrays.lgThirdCycle != 0) {
            lo = std::min(lo, P3());
            hi = std::max(hi, G2_3());
        }
        gL = static_cast<float>(lo);
        gH = static_cast<float>(hi);
    } else {
        gL = static_cast<float>(P1());
        gH = static_cast<float>(G2_1());
    }

    const bool noSliced = cFitArrays.cSlicedNuclei == 'N';
    const double a = noSliced ? 0.25 : 0.1;
    const double b = noSliced ? 0.07 : 0.043;

    double threshold = std::min(4, TruncI(0.02 * Raw(TruncI(gL) + 1) + 1.0));
    const int n = std::min(6, RoundI(0.1 * gL) + 1);

    int lowLast = El(gL * (1.0 - b * CV1()));
    if (lowLast <= first) lowLast = first + 2;
    cHistStats.iBkgLowLast = ToShort(lowLast);

    // Walk up to the first channel whose raw count reaches the threshold (1 past half the
    // lowest G1). When the analysis range ends first, the walk keeps its starting channel.
    const int start = std::max(RangeLo(), TruncI(Ch(first) + (gL - Ch(first)) * a) + 1);
    int i = start;
    while (i <= RangeHi() && Raw(i) < threshold) {
        ++i;
        if (Ch(i) > gL / 2.0) threshold = 1.0;
    }
    if (i > RangeHi()) i = start;

    // First channel of the highest raw count among i..i+n.
    int j = i;
    for (int c = i + 1; c <= std::min(i + n, RangeHi()); ++c)
        if (Raw(c) > Raw(j)) j = c;

    int lowFirst = std::max<int>(j + 1, cAnalysisRange.FirstChan);
    lowFirst = std::min(lowFirst, lowLast - 2);
    // An apoptotic peak lies in the debris, so its lower window starts at the first channel
    // holding data; like every lower window it still ends at least two channels above its start
    // (on a clean histogram the first data lie in the G0/G1's own foot, above the window's end).
    if (cFitOptions.iAddPeakType == 2) {
        lowFirst = std::min(static_cast<int>(cFitOptions.iFirstDataChannel), lowLast - 2);
    }
    cHistStats.iBkgLowFirst = ToShort(lowFirst);

    cHistStats.iBkgHighFirst =
        ToShort(std::min<int>(cHistStats.iBkgHighLast - 2, El(gH * (1.0 + CV1() / 24.0))));
}

// ---------------------------------------------------------------------------------------------
// The peak modes
// ---------------------------------------------------------------------------------------------

void CDETECT_ONE_CYCLE() {
    cFitArrays.cModelLetter = 'N';
    cFitArrays.iRegressionCode = 4;
    if (!ModeIs("Reg")) {
        H1() = S(cPeakParams.iMainPeak);
        Analyse(0, P1(), G2_1(), CV1(), cPeakParams.iMainPeak, 4.0);
        G2_1() = dblPeakG2Pos;
        P1() = dblPeakPos;
        NoteMainPeak(CV1(), H1());
    }
    CV1() = std::clamp(std::isnan(CV1()) ? kInvalidCV : CV1(), 1.0, kInvalidCV);
    SetMode("Reg");
    cPeakMarks.iPeakMode = 1;
    SetSeriesPeakMode(1);
    cPeakParams.dblAddedPeakMean = 0.0;
}

void CDETECT_ADDED_PEAK(bool search) {
    cFitArrays.cModelLetter = 'O';
    if (search && !ModeIs("Add")) {
        // The S-phase level is fitted only when the stored added peak does not lie between G1
        // and G2; the test is asked as for an "Add" analysis.
        char kept[4];
        std::memcpy(kept, cPeakParams.PeakMode, sizeof kept);
        SetMode("Add");
        const int16_t inside = CPEAK_MODE_IN_RANGE(P1(), G2_1(), cPeakParams.dblAddedPeakMean);
        std::memcpy(cPeakParams.PeakMode, kept, sizeof kept);
        cFitArrays.iRegressionCode = inside ? 0 : 4;

        Analyse(0, P1(), G2_1(), CV1(), cPeakParams.iMainPeak, 3.5);
        CV1() = std::max(CV1(), 2.0);
        G2_1() = dblPeakG2Pos;
        P1() = dblPeakPos;
        NoteMainPeak(CV1(), S(cPeakParams.iMainPeak));

        // The highest smoothed channel outside P1 +- 3 SD. Apoptotic cells hold less DNA than
        // G0/G1 cells, so their peak is looked for below the G0/G1 only: on a histogram without
        // one, a start on the G2/M would have the fit split the G2/M cells between the two.
        int k = iSearchStart;
        k = MaxSearch(S, iSearchStart, El((1.0 - 0.03 * CV1()) * P1()), k);
        if (cFitOptions.iAddPeakType != 2) {
            k = MaxSearch(S, std::max(1, El((1.0 + 0.03 * CV1()) * P1())), LAST() - 5, k);
        }
        cPeakParams.dblAddedPeakMean = Ch(k);
    }
    SetMode("Add");
    cPeakMarks.iPeakMode = 2;
    SetSeriesPeakMode(4);
    cFitArrays.cModelLetter = 'O';
}

void CDETECT_SYNC_S() {
    cFitArrays.cModelLetter = 'S';
    cFitArrays.iSOrder = 2;
    if (!ModeIs("Asy")) {
        // The lowest channel left of the main peak that rises above the line from the origin
        // to the main peak becomes the G1 (the origin is channel 0).
        const int m0 = std::max<int>(cPeakParams.iMainPeak, 2);
        const double h0 = H1();
        for (int c = m0; c >= std::max(1, (2 * (m0 - 1)) / 3 + 1); --c) {
            if (Raw(c) > Ch(c) * h0 / Ch(m0)) {
                H1() = Raw(c);
                cPeakParams.iMainPeak = ToShort(c);
                P1() = Ch(c);
                G2_1() = Ch(c) * Ratio();
            }
        }
        cFitArrays.iRegressionCode = 0;
        Analyse(1, P1(), G2_1(), CV1(), cPeakParams.iMainPeak, 4.0);
        NoteMainPeak(CV1(), Raw(cPeakParams.iMainPeak));
        CV1() = std::clamp(std::isnan(CV1()) ? 8.0 : CV1(), 2.0, 8.0);
        G2_1() = dblPeakG2Pos;
        P1() = dblPeakPos;
        CFIND_MAX_NEAR(CV1(), P1(), G2_1(), &cPeakParams.dblAddedPeakMean);
    }
    SetMode("Asy");
    cPeakMarks.iPeakMode = 3;
    SetSeriesPeakMode(5);
}

// Main peak: a broad or failed peak (a debris shoulder) moves the search up 5 channels.
void CSEARCH_MAIN_PEAK() {
    for (int pass = 0; pass < kChannels; ++pass) {
        cFitArrays.iRegressionCode = 0;
        H1() = S(cPeakParams.iMainPeak);
        Analyse(0, P1(), G2_1(), CV1(), cPeakParams.iMainPeak, 3.0);
        G2_1() = dblPeakG2Pos;
        P1() = dblPeakPos;
        CV1() = std::max(CV1(), 2.0);
        if (CV1() < kInvalidCV || cPeakParams.iMainPeak >= LAST() / 3) break;
        iSearchStart = ToShort(iSearchStart + 5);
        cPeakParams.iMainPeak = iSearchStart;
        cPeakParams.iMainPeak = ToShort(MaxSearch(S, iSearchStart, LAST() / 2, cPeakParams.iMainPeak));
        H1() = S(cPeakParams.iMainPeak);
        P1() = Ch(cPeakParams.iMainPeak);
        G2_1() = P1() * Ratio();
    }
    CV1() = std::min(CV1(), kInvalidCV);
}

bool CSEARCH_SECOND_PEAK() {
    const int last = LAST();
    const double R = Ratio();
    double f = (0.12 * last > P1()) ? 0.045 : 0.035;

    // Second peak: the highest channel left and right of the main peak outside an exclusion
    // zone that widens on every pass.
    int lo = 0, hi = 0;
    double v = 0.0;
    for (int pass = 0; pass < 10; ++pass) {
        lo = std::max<int>(iSearchStart, El((1.0 - f * CV1()) * P1()));
        hi = std::min(last / 2, El((1.0 + f * CV1()) * P1()));
        const int kL = MaxSearch(S, iSearchStart, lo, iSearchStart);
        P2() = Ch(kL);
        G2_2() = Ch(kL) * R;
        const int kR = MaxSearch(S, hi, last / 2, last / 2);
        if (kL != cPeakParams.iMainPeak && kL != iSearchStart && S(kR) < S(kL)) {
            v = S(kL);
            AnalyseCandidate(CV2(), kL);
            if (CV2() < kInvalidCV) break;
        }
        v = S(kR);
        AnalyseCandidate(CV2(), kR);
        if (P1() >= dblPeakPos || kR <= cPeakParams.iMainPeak) CV2() = kInvalidCV;
        if (CV2() < kInvalidCV || f >= 0.08) break;
        f += 0.01;
    }

    if (CV1() < kInvalidCV) {
        P2() = dblPeakPos;
        G2_2() = dblPeakG2Pos;
    } else if (CV2() < kInvalidCV) {
        // The candidate is the better peak: it becomes population 1.
        P2() = P1();
        G2_2() = G2_1();
        P1() = dblPeakPos;
        G2_1() = dblPeakG2Pos;
        CV1() = CV2();
        CV2() = kInvalidCV;
    }

    // Valley test of the candidate against the main peak.
    P3() = P2();
    P2() = P1();
    CV3() = CV2();
    const bool separate = Separate(v);
    P2() = P3();

    // Close peaks: the candidate is not separate; look just right and left of the main peak.
    bool closeSearch = false;
    double cvKept = CV2();
    if (!separate) {
        closeSearch = true;
        cvKept = CV2();
        CV2() = kInvalidCV;
        const int k = TruncI(P1()) + 1;

        const int r0 = std::min(last / 2, El((1.0 + 0.022 * CV1()) * P1()));
        const int kr = MaxSearch(S, r0, hi, r0);
        AnalyseCandidate(CV3(), kr);
        const double pr = dblPeakPos;
        if (pr < (1.0 + 0.018 * CV1()) * P1()) CV3() = kInvalidCV;

        const int l0 = El((1.0 - 0.022 * CV1()) * P1());
        const int kl = MaxSearch(S, lo, l0, l0);
        double cvl = kNoPeakCV;
        AnalyseCandidate(cvl, kl);
        const double pl = dblPeakPos;
        if (pl > (1.0 - 0.018 * CV1()) * P1()) cvl = kInvalidCV;

        if (CV1() > CV3() && CV1() > cvl && S(kr) > 1.1 * S(k) && Ch(kl) < 0.97 * Ch(k) &&
            Ch(kr) > 1.03 * Ch(k) &&
            S(kl) > 1.1 * S(k)) {
            // The main peak sits in a dip between two closer peaks.
            P1() = Ch(kl);
            G2_1() = Ch(kl) * R;
            CV1() = std::max(cvl, 2.0);
            P2() = Ch(kr);
            G2_2() = Ch(kr) * R;
            CV2() = std::max(CV3(), 2.0);
        } else if (cvl > CV3() && CV3() < 12.0) {
            P2() = pr;
            G2_2() = pr * R;
            CV2() = std::max(CV3(), 2.0);
        } else if (CV3() > cvl && cvl < 12.0) {
            P2() = pl;
            G2_2() = pl * R;
            CV2() = std::max(cvl, 2.0);
        }
    }

    // No second population: automatic detection settles for one cycle.
    if (AutoFallbackAllowed() && (0.03 * H1() > S(El(P2())) || !(CV2() < kInvalidCV))) {
        CDETECT_ONE_CYCLE();
        return false;
    }

    if (CV2() == kInvalidCV && closeSearch) CV2() = cvKept;

    if (P2() < P1()) SwapPopulations(P1(), G2_1(), CV1(), P2(), G2_2(), CV2());
    return true;
}

void CSEARCH_THIRD_PEAK() {
    cFitArrays.lgThirdCycle = 1;
    cFitArrays.iRegressionCode = 0;
    if (!ModeIs("Thr")) {
        const int last = LAST();
        const double f = (0.12 * last > P1()) ? 0.065 : 0.045;

        // Left of P1.
        const int k = MaxSearch(S, iSearchStart, El((1.0 - f * CV1()) * P1()), iSearchStart);
        AnalyseCandidate(CV3(), k);
        P3() = dblPeakPos;
        if (P3() > (1.0 - 0.02 * CV1()) * P1()) CV3() = kInvalidCV;

        // Right of P2.
        const int r = El((1.0 + f * CV2()) * P2());
        if (r < last / 2) {
            const int kr = MaxSearch(S, r, last / 2, r);
            double cvr = kNoPeakCV;
            AnalyseCandidate(cvr, kr);
            const double pr = dblPeakPos;
            if (pr < (1.0 + 0.02 * CV2()) * P2()) cvr = kInvalidCV;
            if (!(CV3() < kInvalidCV) || (S(k) < S(kr) && cvr < kInvalidCV)) {
                CV3() = cvr;
                P3() = pr;
            }
        }

        // Between P1 and P2.
        const int a = El((1.0 + f * CV1()) * P1());
        const int b = El((1.0 - 0.045 * CV2()) * P2());
        if (a < b) {
            const int km = MaxSearch(S, a, b, a);
            double cvm = kNoPeakCV;
            AnalyseCandidate(cvm, km);
            const double pm = dblPeakPos;
            if (pm < (1.0 + 0.02 * CV1()) * P1() || pm > (1.0 - 0.02 * CV2()) * P2()) cvm = kInvalidCV;
            if (!(CV3() < kInvalidCV) || (S(El(P3())) < S(km) && cvm < kInvalidCV)) {
                CV3() = cvm;
                P3() = pm;
            }
        }

        bool accepted = Separate(S(El(P3())));
        if (!accepted) {
            // Four close regions, in order; the first separate candidate beyond its bound wins.
            auto tryRegion = [&](int from, int to, int candidate, auto beyond) {
                const int kc = MaxSearch(S, from, to, candidate);
                AnalyseCandidate(CV3(), kc);
                P3() = dblPeakPos;
                return Separate(S(kc)) && beyond(P3());
            };
            // First try: right of P1.
            const int a2 = El((1.0 + 0.02 * CV1()) * P1());
            int region1Channel = a2;
            if (a < El((1.0 - 0.02 * CV1()) * P2())) {
                region1Channel = MaxSearch(S, a2, a, a2);
                const double bound = (1.0 + 0.02 * CV1()) * P1();
                accepted = tryRegion(a2, a, a2, [&](double p) { return p > bound; });
            }
            // Second try: left of P2.
            if (!accepted && b > region1Channel) {
                const double bound = (1.0 - 0.02 * CV2()) * P2();
                accepted = tryRegion(b, El(bound), b, [&](double p) { return p < bound; });
            }
            // Third try: left of P1.
            if (!accepted) {
                const double bound = (1.0 - 0.02 * CV1()) * P1();
                const int c = El(bound);
                const int d = std::max<int>(iSearchStart, El((1.0 - f * CV1()) * P1()));
                if (d < c) accepted = tryRegion(d, c, d, [&](double p) { return p < bound; });
            }
            // Last try: right of P2.
            if (!accepted) {
                const int e = El((1.0 + 0.02 * CV1()) * P2());
                const int g = std::min(last / 2, El((1.0 + f * CV2()) * P2()));
                const double bound = (1.0 + 0.02 * CV2()) * P2();
                if (e < g) accepted = tryRegion(e, g, e, [&](double p) { return p > bound; });
            }
            if (!accepted && AutoFallbackAllowed()) {
                cFitArrays.lgThirdCycle = 0;
                SetMode("Two");
                return;
            }
        }

        // The three populations in G1 order.
        G2_3() = Ratio() * P3();
        if (P3() < P1()) SwapPopulations(P1(), G2_1(), CV1(), P3(), G2_3(), CV3());
        if (P3() < P2()) SwapPopulations(P2(), G2_2(), CV2(), P3(), G2_3(), CV3());
    }
    SetMode("Thr");
    cPeakMarks.iPeakMode = 5;
    SetSeriesPeakMode(3);
}

void CDETECT_CYCLES(const char* modeText) {
    if (!ModeIs(modeText)) {
        CSEARCH_MAIN_PEAK();
        if (!CSEARCH_SECOND_PEAK()) return;  // settled for one cycle
        NoteMainPeak(CV1(), H1());
    }

    if (cFitArrays.iSOrder == 2) cFitArrays.iSOrder = 1;
    cFitArrays.cModelLetter = 'T';
    cPeakMarks.iPeakMode = 4;
    SetSeriesPeakMode(2);
    cPeakParams.dblAddedPeakMean = 0.0;

    const int16_t request = cHistStats.iCycleRequest;
    const bool third = ((request != 3 && !ModeIs("Two")) || request == 4) && cHistStats.lgNoThirdCycle == 0;
    if (!third) {
        // Two cycles model no third population: a third one of an earlier fit (three cycles
        // reduced to two, or F10 after F11) would leave the model a cycle whose parameters now
        // hold other values.
        cFitArrays.lgThirdCycle = 0;
        SetMode("Two");
        return;
    }
    CSEARCH_THIRD_PEAK();
}

void CFINISH_DETECTION() {
    if (cPeakParams.lgBkgWindowsSet == 0) CDISPLAY_RANGE();
    cPeakMarks.lgNewAnalysis = 0;
    // A histogram without counts in its range, or without any measurable G1 peak, cannot be
    // fitted: say so for the caller to show, as the peak analysis does for an empty window.
    if (RangeEmpty() || !(gMainPeakCV < kInvalidCV)) {
        TextCopy(cResultBlock.FitMessageTitle, " ");
        TextCopy(cResultBlock.FitMessageText, "Insufficient data to perform fit");
    }
    states = 1001;
    lgContinue = 1;
}

void CDETECT_PEAKS() {
    cMenuPermission.Enable[PermissionIndex(101)] = 0;
    cMenuPermission.Enable[PermissionIndex(102)] = 0;
    cHistStats.iCycleRequest = ToShort(iChoice + 1);
    gMainPeakCV = 0.0;

    switch (states) {
    case 681:
        CDATA_REDUCTION();
        iSearchStart = 1;
        states = 111;
        lgContinue = 1;
        return;
    case 700:
        CDETECT_ONE_CYCLE();
        break;
    case 951:
        CDETECT_CYCLES("Two");
        break;
    case 950:
        CDETECT_CYCLES("Thr");
        break;
    case 649:
        cHistStats.iCycleRequest = 1;
        if (cModelSelect.lgAutomatic != 0) {
            cPeakMarks.lgNewAnalysis = 0;
            SetMode("");
            CDETECT_CYCLES("Thr");
            break;
        }
        cFlagChars.AutoDetectCycle = 'Y';
        if (cHistStats.lgNoThirdCycle == 0) {
            cPeakMarks.lgNewAnalysis = 0;
            SetMode("");
            CDETECT_CYCLES("Thr");
        } else if (ModeIs("Reg")) {
            SetMode("");
            CDETECT_ONE_CYCLE();
        } else {
            SetMode("");
            cHistStats.iCycleRequest = 0;
            CDETECT_CYCLES("Two");
        }
        break;
    case 800:
        CDETECT_ADDED_PEAK(true);
        break;
    case 858:
        cHistStats.iCycleRequest = cFitOptions.iAddPeakType;
        CDETECT_ADDED_PEAK(false);
        break;
    case 900:
        CDETECT_SYNC_S();
        break;
    default:
        // Not a detection label: nothing to detect; the driver goes on as after any detection.
        break;
    }
    CFINISH_DETECTION();
}
