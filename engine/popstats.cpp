// Population statistics: label 2920 turns the fitted parameter vector into the figures the user
// reads (phase percentages, means, CVs, shares, DNA indices, B.A.D. figures) and fills the
// population table that the panel, the texts, the statistics files and the host record read.
//
// Areas of peaks are height x SD, without the factor sqrt(2 pi); the S-phase integral carries
// the matching 1/sqrt(2 pi), so every ratio of areas is a ratio of counts.
#include "engine/popstats.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/resultcheck.h"
#include "engine/verdict.h"
#include "engine/slotstats.h"
#include "engine/unfittedpeak.h"

namespace {

// A parameter by its index short; an index that no parameter was given reads 0, so a model
// that does not allocate a term never reads outside the vector.
constexpr auto P = FitParamOrZero;

// The slot whose per-slot columns are written; a block restored with a slot outside 1..6 is
// taken as slot 1, the user's own fit.
int StatsSlot() {
    const int k = cModelSets.iStatsSlot;
    return (k >= 1 && k <= 6) ? k : 1;
}

// Percent of part in whole; a whole of 0 (nothing fitted) gives 0.
double Pct(double part, double whole) { return whole != 0.0 ? part * 100.0 / whole : 0.0; }

// DNA index: -1 (not computed) when there is no reference mean to divide by.
double DnaIndex(double mean, double ref) { return ref != 0.0 ? mean / ref : -1.0; }

// height * exp(-0.5 * (d / sd)^2); a peak without width contributes nothing.
double GaussTerm(double height, double d, double sd) {
    if (!(sd != 0.0) || !std::isfinite(sd)) return 0.0;
    const double z = d / sd;
    return height * std::exp(-0.5 * z * z);
}

bool BadOn() { return cFitOptions.OptDebris == 'Y'; }


// G1 mean of an aneuploid cycle: held inside the background windows and at least channel 1.
// The windows are elements; element i holds channel i - 1.
double ClampedG1Mean(double mean) {
    const double lo = cHistStats.iBkgLowFirst - 1.0;
    const double hi = cHistStats.iBkgHighLast - 1.0;
    return std::max(1.0, std::min(hi, std::max(lo, mean)));
}

// The statistics range as array bounds.
int StatsLo() { return std::max(1, static_cast<int>(cHistStats.iStatsFirst)); }
int StatsHi() { return std::min(kChannels, static_cast<int>(cHistStats.iStatsLast)); }

void CopyBadCurve() {
    for (int k = 1; k <= kChannels; ++k) BadCurve(k) = static_cast<float>(cFitMisc.BadCurveWork(k));
}

void SetFitMessage(const char* text) {
    TextCopy(cResultBlock.FitMessageTitle, " ");
    TextCopy(cResultBlock.FitMessageText, text);
}

// The overlap test of two cycles: their G1 means lie close and the summed G2 Gaussians at the
// midpoint of the G2 means stand clearly above the S level there.
bool CyclesOverlap(double g1Distance, double g1Limit, double level, double g) {
    return std::fabs(g1Distance) <= g1Limit && 0.075 * level < g;
}

// Rebuilds the B.A.D. curve over the statistics range from the fitted background parameters.
void RebuildBadCurve() {
    auto& fa = cFitArrays;
    auto& ca = cCurveArrays;
    auto& bad = cFitMisc.BadCurveWork;
    const int lo = StatsLo();
    const int hi = StatsHi();

    int j = std::clamp(static_cast<int>(fa.iNumPoints), 0, kChannels);
    while (j >= 1 && !(static_cast<double>(XDATA(j)) + 1.5 <= cHistStats.iStatsLast)) --j;

    const char aggOpt = cFitOptions.OptAggregates;
    const double a = P(fa.ixClumpAmp);
    const float c2 = static_cast<float>(1.66 * a * a);
    const float c3 = static_cast<float>(2.0 * a * c2);
    const float c4 = 1.1f * c3;
    if (aggOpt != 'N') {
        ca.AggCoef(1) = c2;
        ca.AggCoef(2) = c3;
        ca.AggCoef(3) = c4;
    }
    int shift = 0;
    if (aggOpt == 'S') {
        const double s = std::trunc(P(fa.ixClumpShift) + 0.5);
        shift = std::isfinite(s) ? static_cast<int>(std::clamp(s, -1000.0, 1000.0)) : 0;
    }
    auto aggIndex = [](int k) { return std::clamp(k, 1, 538); };

    const double debrisAmp = P(fa.ixDebrisAmp);
    const double debrisSlope = P(fa.ixDebrisSlope);
    const double slicedAmp = P(fa.ixSlicedAmp);
    for (int i = hi; i >= lo; --i) {
        const float debrisFactor = static_cast<float>(ca.DebrisSum(i) * debrisAmp);
        const double meanCh = ca.DebrisMeanCh(i);
        const double decay = meanCh != 0.0 ? std::exp(-debrisSlope * cPeakParams.ChannelPos(i) / meanCh) : 0.0;
        bad(i) = debrisFactor * decay;

        if (fa.cSlicedNuclei == 'Y') {
            if (ca.SlicedFactor == 1.0f) {
                bad(i) += ca.SlicedShapeCh(i) * slicedAmp;
            } else {
                const double frac = (j >= 1) ? ca.SlicedFraction(j) : 0.0;
                bad(i) += static_cast<float>((frac * ca.SlicedFactor + 1.0 - frac) * ca.SlicedShapeCh(i) * slicedAmp);
            }
        }
        if (j >= 1 && j <= kChannels && std::floor(static_cast<double>(XDATA(j)) + 1.5) == i) --j;

        if (aggOpt != 'N') {
            if (aggOpt == 'S') {
                const int r = aggIndex(i + shift), q = aggIndex(i + 2 * shift), p = aggIndex(i + 3 * shift);
                ca.AggCurve(i) = static_cast<float>(ca.AggQuadB(p) * c4 + ca.AggQuadA(p) * c3 +
                                                    ca.AggTriplet(q) * c2 + ca.AggDoublet(r) * a);
            } else {
                ca.AggCurve(i) = static_cast<float>(ca.AggQuadB(i) * c4 + ca.AggQuadA(i) * c3 +
                                                    ca.AggTriplet(i) * c2 + ca.AggDoublet(i) * a);
            }
            bad(i) += ca.AggCurve(i);
        }
    }
}

// The B.A.D. figures of the current fit (B.A.D. on): the debris and aggregate percents of the
// statistics range and the B.A.D. percent between the G1 and G2 means of every cycle.
void BadFigures(double minG1, double maxG2) {
    auto& hs = cHistStats;
    auto& bad = cFitMisc.BadCurveWork;
    const bool refit = cFitOptions.OptBkgRefit == 'Y';
    const int lo = StatsLo();
    const int hi = StatsHi();

    // The peak in the noise is no part of the B.A.D. figures.
    if (hs.lgNoisePeak && !refit) {
        const double sd = cFitParams.NoisePkSD;
        if (sd != 0.0) {
            for (int i = lo; i <= hi; ++i) {
                const float z = static_cast<float>((cPeakParams.ChannelPos(i) - cFitParams.NoisePkMean) / sd);
                bad(i) -= cFitParams.NoisePkHeight * std::exp(-0.5 * static_cast<double>(z) * z);
            }
        }
    }
    if (!cModelSets.lgConfidenceDue || refit) RebuildBadCurve();

    const bool aggOn = cFitOptions.OptAggregates != 'N';
    double counts = 0.99, debris = 0.0, aggregates = 0.0;
    for (int i = lo; i <= hi; ++i) {
        counts += RawHistogram(i);
        const double agg = cCurveArrays.AggCurve(i);
        debris += aggOn ? static_cast<double>(static_cast<float>(bad(i) - agg)) : bad(i);
        aggregates += agg;
    }
    if (counts < 1.0) SetFitMessage("Not enough data to compute cell cycle statistic");
    hs.dblPctAggregates = Pct(aggregates, counts);
    hs.dblPctDebris = Pct(debris, counts);

    // Every figure starts as not computed, so a cycle whose G2 rounds below its G1 never shows a
    // value of an earlier analysis.
    for (double& v : dblBadPct) v = -1.0;
    auto& pp = cPeakParams;
    double lo1 = pp.dblDipG1Mean, hi1 = pp.dblDipG2Mean;
    CBAD_PERCENT(&lo1, &hi1, &dblBadPct[1]);
    if (cFitArrays.cModelLetter == 'T') {
        double lo2 = pp.dblAn1G1Mean, hi2 = pp.dblAn1G2Mean;
        CBAD_PERCENT(&lo2, &hi2, &dblBadPct[2]);
        if (cFitArrays.lgThirdCycle) {
            double lo3 = pp.dblAn2G1Mean, hi3 = pp.dblAn2G2Mean;
            CBAD_PERCENT(&lo3, &hi3, &dblBadPct[3]);
        }
    }
    CBAD_PERCENT(&minG1, &maxG2, &dblBadPct[0]);
    if (dblBadPct[0] == 0.0) dblBadPct[0] = -1.0;
}

// Writes one cycle into a population-table row: G1 CV, % G1, G2 CV, % G2, % S, G2/G1, % of
// total. Rows 2 and 3 never get a G2 CV.
void SetCycleRow(int r, double g1cv, double pg1, double g2cv, double pg2, double ps, double g2g1, double ptot) {
    using namespace poprow;
    auto& row = cCycleStats.Row;
    row(RowIndex(r, kG1CV)) = g1cv;
    row(RowIndex(r, kPctG1)) = pg1;
    if (r < 2) row(RowIndex(r, kG2CV)) = g2cv;
    row(RowIndex(r, kPctG2)) = pg2;
    row(RowIndex(r, kPctS)) = ps;
    row(RowIndex(r, kG2G1)) = g2g1;
    row(RowIndex(r, kPctTotal)) = ptot;
}

double& RowValue(int r, int v) { return cCycleStats.Row(poprow::RowIndex(r, v)); }

// The cycle figures of a failed fit: not computed. The G2/G1 ratios and the cycles' shares of
// all cells stay as the fit left them, as do the CVs (dblDipCV, dblAn1CV, dblAn2CV): the
// confidence models keep those ratios fixed, weigh them by those shares and start from those
// CVs, and a "not computed" mark is no value to fit with.
void MarkCyclesNotComputed() {
    auto& av = cAnalysisVars;
    for (double* v : {&av.dblDipPctG1, &av.dblDipPctS, &av.dblDipPctG2, &av.dblDipG1CV, &av.dblAn1PctG1,
                      &av.dblAn1PctS, &av.dblAn1PctG2, &av.dblAn2PctG1, &av.dblAn2PctS, &av.dblAn2PctG2})
        *v = -1.0;
    cHistStats.dblDipG2CV = -1.0;
    for (double& v : dblBadPct) v = -1.0;
    // The reference G1 mean is set only where the populations are worked out: left alone, it
    // would be the mean of the analysis before (another sample, in a batch) in every record
    // that reads it.
    av.dblRefG1Mean = -1.0;
}

// The codes of the model's populations, as the comparison table heads them and the B.A.D. line
// labels them: the first cycle (an aneuploid one when the diploid population is a single
// reference peak), then the second and third cycles of a two- or three-cycle model.
void SetPopulationCodes() {
    const auto& fa = cFitArrays;
    auto& ms = cModelSets;
    const bool dipAsPeak = cHistStats.lgDipAsPeak != 0;
    TextCopy(ms.PopulationCode[0], !dipAsPeak ? "Dip" : (fa.cModelLetter == 'T' ? "An1" : "An "));
    TextClear(ms.PopulationCode[1]);
    TextClear(ms.PopulationCode[2]);
    if (fa.cModelLetter != 'T') return;
    TextCopy(ms.PopulationCode[1], dipAsPeak ? "An2" : (fa.lgThirdCycle ? "An1" : "An "));
    if (fa.lgThirdCycle) TextCopy(ms.PopulationCode[2], dipAsPeak ? "An3" : "An2");
}

// A single peak (added or in the noise) given as a population of its own.
void SetPeakRow(int r, double cv, double pct, double di) {
    RowValue(r, poprow::kG1CV) = cv;
    RowValue(r, poprow::kPctG1) = pct;
    RowValue(r, poprow::kPctTotal) = pct;
    RowValue(r, poprow::kDI) = di;
}

}  // namespace

void CSPHASE_INTEGRAL(double g2Mean, double g1Mean, double g2SD, double g1SD, double s0, double s1, double s2,
                      int16_t lgSync, double syncHeight, double syncMean, double syncSD, double* syncArea,
                      double* syncMoment, double* sMean, double* sArea) {
    const double span = std::max(1.0, g2Mean - g1Mean);
    const double step = span / 25.0;
    const double w = step * 0.3989422;
    double x = g1Mean + step / 2.0;
    double syncSum = 0.0, syncMomentSum = 0.0, area = 0.0, weight = 1e-7, momentSum = 0.0;
    for (int k = 0; k < 25; ++k) {
        double sd = ((g2Mean - x) * g1SD + (x - g1Mean) * g2SD) / span;
        double h = s2 * x * x + s1 * x + s0;
        if (lgSync && syncSD != 0.0) {
            const double d = (x - syncMean) / syncSD;
            const double z = d * d;
            if (z <= 15.0) {
                const double e = syncHeight * ExpTable(static_cast<int>(z * 111.11111 + 1.5));
                h += e;
                syncSum += e;
                syncMomentSum += e * x;
            }
        }
        if (h < 0.0) h = 1e-7;
        // The mean position weighs each step by density over width; a width that is not
        // positive (a degenerate fit) is taken as a very narrow one instead of dividing by 0.
        if (!(sd > 0.0)) sd = 1e-7;
        const double a = h * w / sd;
        area += h * w;
        weight += a;
        momentSum += a * x;
        x += step;
    }
    *syncArea = w * syncSum;
    *syncMoment = w * syncMomentSum;
    *sMean = momentSum / weight;
    *sArea = area;
}

void CSPHASE_AREAS(double* g2CV, double* sMean, double* total, double* syncMoment, double* sArea, double* minG1,
                   double* maxG2) {
    auto& fa = cFitArrays;
    auto& pp = cPeakParams;
    auto& av = cAnalysisVars;
    auto& ms = cModelStats;
    const int k = StatsSlot();

    // Diploid (first) cycle.
    pp.dblDipG1Mean = std::max(1.0, P(2));
    av.dblDipG1CV = P(3) * 100.0 / pp.dblDipG1Mean;
    const double g1 = P(1) * P(3);
    pp.dblDipG2Mean = std::max(1.0, P(fa.ixG2Mean));
    *g2CV = P(fa.ixG2SD) * 100.0 / pp.dblDipG2Mean;
    const double g2 = P(4) * P(fa.ixG2SD);
    av.dblDipG2G1 = pp.dblDipG2Mean / pp.dblDipG1Mean;
    av.dblDipCV = av.dblDipG1CV;

    double syncArea = 0.0, sMeanPos = 0.0, s = 0.0;
    CSPHASE_INTEGRAL(P(fa.ixG2Mean), P(2), P(fa.ixG2SD), P(3), P(5), P(fa.ixSLin), P(fa.ixSQuad),
                     fa.cModelLetter == 'S' ? 1 : 0, P(fa.ixOvlHeight), P(fa.ixOvlMean), P(fa.ixOvlSD), &syncArea,
                     syncMoment, &sMeanPos, &s);
    av.dblAddedPkPct = syncArea;
    av.dblDipArea = g1 + g2 + s;
    *sArea = s + 1e-21;
    av.dblDipPctG1 = Pct(g1, av.dblDipArea);
    av.dblDipPctG2 = Pct(g2, av.dblDipArea);
    av.dblDipPctS = Pct(s, av.dblDipArea);
    if (av.dblDipPctS < 1e-6) av.dblDipPctS = 0.0;
    ms.SlotPctS(0, k) = av.dblDipPctS;
    ms.SlotPctG2(0, k) = av.dblDipPctG2;

    av.dblAn1Area = 0.0;
    av.dblAn2Area = 0.0;
    pp.dblAn1G1Mean = pp.dblAn1G2Mean = pp.dblAn2G1Mean = pp.dblAn2G2Mean = 0.0;
    double sum = av.dblDipArea;
    double lowG1 = pp.dblDipG1Mean, highG2 = pp.dblDipG2Mean;

    if (fa.cModelLetter == 'T') {
        // Aneuploid #1.
        pp.dblAn1G1Mean = ClampedG1Mean(P(fa.ixA1Mean));
        av.dblAn1CV = P(fa.ixA1SD) * 100.0 / pp.dblAn1G1Mean;
        const double a1 = P(fa.ixA1Height) * P(fa.ixA1SD);
        pp.dblAn1G2Mean = std::max(1.0, P(fa.ixA2Mean));
        lowG1 = std::min(lowG1, pp.dblAn1G1Mean);
        highG2 = std::max(highG2, pp.dblAn1G2Mean);
        const double an1G2SD = av.dblAn1CV * pp.dblAn1G2Mean / 100.0;
        const double a2 = P(fa.ixA2Height) * an1G2SD;

        {
            const double mid = (pp.dblDipG2Mean + pp.dblAn1G2Mean) / 2.0;
            const double level = (P(fa.ixSLin) + P(fa.ixAS1)) * mid + P(fa.ixAS0) + P(5);
            const double g = GaussTerm(P(4), pp.dblDipG2Mean - mid, std::max(1.0, P(fa.ixG2SD))) +
                             GaussTerm(P(fa.ixA2Height), pp.dblAn1G2Mean - mid, an1G2SD);
            if (CyclesOverlap(pp.dblAn1G1Mean - pp.dblDipG1Mean, 3.5 * (P(fa.ixA1SD) + P(3)), level, g)) {
                av.lgPeaksOverlap = 1;
                av.lgAn1Overlap = 1;
            }
        }

        double unusedSync = 0.0, unusedMoment = 0.0, unusedMean = 0.0, sA = 0.0;
        CSPHASE_INTEGRAL(P(fa.ixA2Mean), P(fa.ixA1Mean), fa.dblA2SD, P(fa.ixA1SD), P(fa.ixAS0), P(fa.ixAS1), 0.0, 0,
                         0.0, 0.0, 0.0, &unusedSync, &unusedMoment, &unusedMean, &sA);
        av.dblAn1Area = std::max(1e-12, a1 + a2 + sA);
        av.dblAn1PctG1 = a1 * 100.0 / av.dblAn1Area;
        av.dblAn1PctG2 = a2 * 100.0 / av.dblAn1Area;
        av.dblAn1PctS = sA * 100.0 / av.dblAn1Area;
        ms.SlotPctS(1, k) = av.dblAn1PctS;
        ms.SlotPctG2(1, k) = av.dblAn1PctG2;
        av.dblAn1G2G1 = pp.dblAn1G2Mean / pp.dblAn1G1Mean;
        sum += av.dblAn1Area;

        if (fa.lgThirdCycle) {
            // Aneuploid #2.
            pp.dblAn2G1Mean = ClampedG1Mean(P(fa.ixB1Mean));
            av.dblAn2CV = fa.dblB1SD * 100.0 / pp.dblAn2G1Mean;
            const double b1 = P(fa.ixB1Height) * fa.dblB1SD;
            pp.dblAn2G2Mean = std::max(1.0, P(fa.ixB2Mean));
            lowG1 = std::min(lowG1, pp.dblAn2G1Mean);
            highG2 = std::max(highG2, pp.dblAn2G2Mean);
            const double an2G2SD = av.dblAn2CV * pp.dblAn2G2Mean / 100.0;
            const double b2 = P(fa.ixB2Height) * an2G2SD;

            {
                const double mid = (pp.dblDipG2Mean + pp.dblAn2G2Mean) / 2.0;
                const double level = (P(fa.ixSLin) + P(fa.ixBS1)) * mid + P(fa.ixBS0) + P(5);
                const double g = GaussTerm(P(4), pp.dblDipG2Mean - mid, P(fa.ixG2SD)) +
                                 GaussTerm(P(fa.ixB2Height), pp.dblAn2G2Mean - mid, an2G2SD);
                if (CyclesOverlap(pp.dblAn2G1Mean - pp.dblDipG1Mean, 3.5 * (fa.dblB1SD + P(3)), level, g)) {
                    av.lgPeaksOverlap = 1;
                    av.lgAn2Overlap = 1;
                }
            }
            {
                const double mid = (pp.dblAn1G2Mean + pp.dblAn2G2Mean) / 2.0;
                const double level = (P(fa.ixAS1) + P(fa.ixBS1)) * mid + P(fa.ixBS0) + P(fa.ixAS0);
                const double g = GaussTerm(P(fa.ixA2Height), pp.dblAn1G2Mean - mid, an1G2SD) +
                                 GaussTerm(P(fa.ixB2Height), pp.dblAn2G2Mean - mid, an2G2SD);
                if (CyclesOverlap(pp.dblAn2G1Mean - pp.dblAn1G1Mean, 3.5 * (fa.dblB1SD + P(fa.ixA1SD)), level, g)) {
                    av.lgPeaksOverlap = 1;
                    av.lgAn2Overlap = 1;
                }
            }

            double sB = 0.0;
            CSPHASE_INTEGRAL(P(fa.ixB2Mean), P(fa.ixB1Mean), fa.dblB2SD, fa.dblB1SD, P(fa.ixBS0), P(fa.ixBS1), 0.0, 0,
                             0.0, 0.0, 0.0, &unusedSync, &unusedMoment, &unusedMean, &sB);
            av.dblAn2Area = std::max(1e-13, b1 + b2 + sB);
            av.dblAn2PctG1 = b1 * 100.0 / av.dblAn2Area;
            av.dblAn2PctG2 = b2 * 100.0 / av.dblAn2Area;
            av.dblAn2PctS = sB * 100.0 / av.dblAn2Area;
            ms.SlotPctS(2, k) = av.dblAn2PctS;
            ms.SlotPctG2(2, k) = av.dblAn2PctG2;
            av.dblAn2G2G1 = pp.dblAn2G2Mean / pp.dblAn2G1Mean;
            sum += av.dblAn2Area;
        }
    }

    auto& ex = cModelExtras;
    ex.SlotShare(0, k) = sum != 0.0 ? av.dblDipArea / sum : 0.0;
    ex.SlotShare(1, k) = sum != 0.0 ? av.dblAn1Area / sum : 0.0;
    ex.SlotShare(2, k) = sum != 0.0 ? av.dblAn2Area / sum : 0.0;

    *sMean = (TextView(pp.PeakMode).substr(0, 3) == "Asy") ? sMeanPos : -1.0;
    *total = sum;
    *minG1 = lowG1;
    *maxG2 = highG2;
}

void CBAD_PERCENT(double* lo, double* hi, double* pct) {
    // The elements holding the two channel values, rounded.
    const double a = std::trunc(*lo + 1.5);
    const double b = std::trunc(*hi + 1.5);
    if (!std::isfinite(a) || !std::isfinite(b) || b < a) return;
    const int first = static_cast<int>(std::clamp(a, 1.0, 514.0));
    const int last = static_cast<int>(std::clamp(b, 0.0, static_cast<double>(kChannels)));
    double counts = 0.99, bad = 0.0;
    for (int i = first; i <= last; ++i) {
        counts += RawHistogram(i);
        bad += cFitMisc.BadCurveWork(i);
    }
    if (counts < 1.0) SetFitMessage("Not enough data to compute B.A.D. statistic");
    *pct = Pct(bad, counts);
    CopyBadCurve();
}

void CCELL_CYCLE_STATS() {
    auto& fa = cFitArrays;
    auto& hs = cHistStats;
    auto& av = cAnalysisVars;
    auto& fo = cFitOptions;
    auto& fp = cFitParams;

    double g2CV = 0.0, sMean = 0.0, total = 0.0, syncMoment = 0.0, sArea = 0.0, minG1 = 0.0, maxG2 = 0.0;
    CSPHASE_AREAS(&g2CV, &sMean, &total, &syncMoment, &sArea, &minG1, &maxG2);
    hs.dblDipG2CV = g2CV;
    hs.dblSMean = sMean;
    hs.dblTotalArea = total;

    // An added peak; a standard DNA peak counts nowhere.
    if (fa.cModelLetter == 'O') {
        double area = P(fa.ixOvlHeight) * P(fa.ixOvlSD);
        if (fo.iAddPeakType == 1) {
            area = 0.0;
        } else {
            minG1 = std::min(minG1, P(fa.ixOvlMean));
            hs.dblTotalArea += area;
        }
        av.dblAddedPkPct = area;
    }

    // The peak in the noise found by the background fit.
    if (hs.lgNoisePeak) {
        double area = fp.NoisePkHeight * fp.NoisePkSD;
        if (fo.iNoisePeakType == 1) {
            area = 0.0;
        } else {
            minG1 = std::min(minG1, fp.NoisePkMean);
        }
        hs.dblTotalArea += area;
        av.dblNoisePkPct = Pct(area, hs.dblTotalArea);
    }

    av.dblDipPctTotal = Pct(av.dblDipArea, hs.dblTotalArea);
    av.dblAn1PctTotal = Pct(av.dblAn1Area, hs.dblTotalArea);
    av.dblAn2PctTotal = Pct(av.dblAn2Area, hs.dblTotalArea);

    if (fa.cModelLetter == 'S') {
        const double syncArea = av.dblAddedPkPct;
        hs.dblSyncPkMean = syncArea != 0.0 ? syncMoment / syncArea : -1.0;
        av.dblAddedPkPct = syncArea * 100.0 / sArea;
    } else {
        av.dblAddedPkPct = Pct(av.dblAddedPkPct, hs.dblTotalArea);
        // Only a synchronous S peak has a mean of its own; a value of an earlier model must not
        // reach the host record.
        hs.dblSyncPkMean = -1.0;
    }

    if (fa.cModelLetter == 'O') {
        const double mean = P(fa.ixOvlMean);
        av.dblAddedPkCV = mean != 0.0 ? P(fa.ixOvlSD) * 100.0 / mean : -1.0;
    }
    if (hs.lgNoisePeak) {
        av.dblNoisePkCV = fp.NoisePkMean != 0.0 ? fp.NoisePkSD * 100.0 / fp.NoisePkMean : -1.0;
    }

    if (BadOn()) {
        BadFigures(minG1, maxG2);
    } else {
        // Without B.A.D. there are no B.A.D. figures: they are shared by all analyses, so a
        // value left here would be another analysis's.
        for (double& v : dblBadPct) v = -1.0;
        hs.dblPctDebris = -1.0;
        hs.dblPctAggregates = -1.0;
    }

    CopyBadCurve();
}

void CBAD_BY_POPULATION() {
    using namespace poprow;
    auto& fa = cFitArrays;
    auto& fo = cFitOptions;
    auto& fp = cFitParams;
    auto& hs = cHistStats;
    auto& av = cAnalysisVars;
    auto& pp = cPeakParams;
    auto& cs = cCycleStats;
    float* dde = cResultBlock.cDdeData;

    for (double& v : dblBadRow) v = -1.0;
    for (int e = 2; e <= 14; ++e) dde[e] = -1.0f;
    cs.dblRowPctDebris = BadOn() ? hs.dblPctDebris : -1.0;
    cs.dblRowPctAggregates = (fo.OptAggregates == 'N' || !BadOn()) ? -1.0 : hs.dblPctAggregates;
    cs.dblRowChiSquare = cModelStats.SlotChiSquare(StatsSlot());

    const bool added = fa.cModelLetter == 'O';
    if (added && fo.iAddPeakType == 4) {
        av.dblRefG1Mean = P(fa.ixOvlMean);
    } else if (hs.lgNoisePeak && fo.iNoisePeakType == 4) {
        av.dblRefG1Mean = fp.NoisePkMean;
    } else {
        av.dblRefG1Mean = pp.dblDipG1Mean;
    }
    const double ref = av.dblRefG1Mean;
    const bool dipAsPeak = hs.lgDipAsPeak != 0;

    // The main (first fitted) cycle: the diploid row, or the first aneuploid row when the
    // diploid population is a single reference peak.
    const int mainRow = dipAsPeak ? 1 : 0;
    SetCycleRow(mainRow, av.dblDipG1CV, av.dblDipPctG1, hs.dblDipG2CV, av.dblDipPctG2, av.dblDipPctS, av.dblDipG2G1,
                av.dblDipPctTotal);
    dblBadRow[mainRow] = dblBadPct[1];
    SetPopulationCodes();
    if (dipAsPeak) dde[2] = static_cast<float>(ref);
    if (pp.dblDipG1Mean != ref) RowValue(1, kDI) = DnaIndex(pp.dblDipG1Mean, ref);

    if (fa.cModelLetter == 'T') {
        const double di1 = DnaIndex(pp.dblAn1G1Mean, ref);
        const int r = dipAsPeak ? 2 : 1;
        SetCycleRow(r, av.dblAn1CV, av.dblAn1PctG1, av.dblAn1CV, av.dblAn1PctG2, av.dblAn1PctS, av.dblAn1G2G1,
                    av.dblAn1PctTotal);
        RowValue(r, kDI) = di1;
        dblBadRow[r] = dblBadPct[2];

        if (!fa.lgThirdCycle) {
            cs.dblTotalPctS = (av.dblDipPctS * av.dblDipPctTotal + av.dblAn1PctS * av.dblAn1PctTotal) / 100.0;
            if (!dipAsPeak) {
                cs.dblAvgAneuploidS = RowValue(1, kPctS);
            } else {
                const double w = av.dblDipPctTotal + av.dblAn1PctTotal;
                cs.dblAvgAneuploidS =
                    w != 0.0 ? (RowValue(2, kPctS) * av.dblAn1PctTotal + RowValue(1, kPctS) * av.dblDipPctTotal) / w
                             : -1.0;
            }
        } else {
            const double di2 = DnaIndex(pp.dblAn2G1Mean, ref);
            cs.dblTotalPctS = (av.dblDipPctS * av.dblDipPctTotal + av.dblAn2PctS * av.dblAn2PctTotal +
                               av.dblAn1PctS * av.dblAn1PctTotal) /
                              100.0;
            const int r2 = dipAsPeak ? 3 : 2;
            SetCycleRow(r2, av.dblAn2CV, av.dblAn2PctG1, -1.0, av.dblAn2PctG2, av.dblAn2PctS, av.dblAn2G2G1,
                        av.dblAn2PctTotal);
            RowValue(r2, kDI) = di2;
            dblBadRow[r2] = dblBadPct[3];
            if (!dipAsPeak) {
                const double w = av.dblAn2PctTotal + av.dblAn1PctTotal;
                cs.dblAvgAneuploidS =
                    w != 0.0 ? (av.dblAn2PctS * av.dblAn2PctTotal + av.dblAn1PctS * av.dblAn1PctTotal) / w : -1.0;
            } else {
                const double w = av.dblAn2PctTotal + av.dblAn1PctTotal + av.dblDipPctTotal;
                cs.dblAvgAneuploidS = w != 0.0 ? (av.dblDipPctS * av.dblDipPctTotal + av.dblAn2PctS * av.dblAn2PctTotal +
                                                  av.dblAn1PctS * av.dblAn1PctTotal) /
                                                     w
                                               : -1.0;
            }
        }
    }

    if (added) {
        switch (fo.iAddPeakType) {
            case 4:
                RowValue(0, kG1CV) = av.dblAddedPkCV;
                RowValue(0, kPctTotal) = av.dblAddedPkPct;
                break;
            case 3:
                SetPeakRow(dipAsPeak ? 2 : 1, av.dblAddedPkCV, av.dblAddedPkPct, DnaIndex(P(fa.ixOvlMean), ref));
                break;
            case 1:
            case 2:
                cs.dblExtraCV = av.dblAddedPkCV;
                cs.dblExtraDI = DnaIndex(P(fa.ixOvlMean), ref);
                break;
            default:
                break;
        }
    }

    if (hs.lgNoisePeak) {
        if (fo.iNoisePeakType == 4) {
            RowValue(0, kG1CV) = av.dblNoisePkCV;
            RowValue(0, kPctTotal) = av.dblNoisePkPct;
            dde[2] = static_cast<float>(ref);
        } else if (fo.iNoisePeakType == 3) {
            const int r = RowValue(1, kG1CV) == -1.0 ? 1 : (RowValue(2, kG1CV) == -1.0 ? 2 : 3);
            SetPeakRow(r, av.dblNoisePkCV, av.dblNoisePkPct, DnaIndex(fp.NoisePkMean, ref));
        } else {
            cs.dblExtraCV = av.dblNoisePkCV;
            if (ref != fp.NoisePkMean) cs.dblExtraDI = DnaIndex(fp.NoisePkMean, ref);
        }
    }
}

void CCOMPUTE_STATS() {
    auto& hs = cHistStats;
    cRegionStats.iFirstPlotPoint = 1;
    hs.iStatsFirst = std::max(cAnalysisRange.FirstChan, hs.iBkgLowFirst);
    hs.iStatsLast = std::min(cAnalysisRange.LastChan, hs.iBkgHighLast);

    const auto& fa = cFitArrays;
    const auto& fo = cFitOptions;
    const auto dipAsPeak = [&] {
        return ((fa.cModelLetter == 'O' && fo.iAddPeakType == 4) || (hs.lgNoisePeak && fo.iNoisePeakType == 4)) ? 1 : 0;
    };
    // A failed fit's model shows its phases as not computed in the comparison table too (they
    // would otherwise be those of whatever analysis last filled the slot); the table still names
    // the model's populations.
    const auto markFailed = [&] {
        MarkCyclesNotComputed();
        const int slot = StatsSlot();
        auto& st = cModelStats;
        for (int p = 0; p < 3; ++p)
            st.SlotPctS(p, slot) = st.SlotPctG2(p, slot) = st.SlotSErr(p, slot) = st.SlotG2Err(p, slot) = -1.0;
        SetPopulationCodes();
        states = 2930;
        lgContinue = 1;
    };

    // A fit that ran away has no phases: its figures are "not computed" (the population table
    // was reset at 2919), and the panel, texts and records say the fit failed. What the fit left
    // (positions, widths, ratios, shares, the background curve) is worked out all the same: the
    // confidence models start from it, exactly as they do after a fit that passes.
    // A new fit is judged again for a peak it leaves out; its confidence models are judged with it.
    if (cModelSets.lgConfidenceDue) ForgetUnfittedPeak();
    FitFault fault = CheckFittedCycles();
    if (fault == FitFault::NotFinite) {
        // Values that are not numbers judge nothing.
        hs.lgDipAsPeak = static_cast<int16_t>(dipAsPeak());
        markFailed();
        return;
    }

    CCELL_CYCLE_STATS();
    if (cModelSets.lgConfidenceDue) CPEAK_AREAS(static_cast<int16_t>(StatsSlot()));

    hs.lgDipAsPeak = static_cast<int16_t>(dipAsPeak());

    // The model an automatic run shows after its confidence models is looked at as well where
    // its first fit failed and so judged nothing: the page describes the model it shows. (Where
    // the first fit passed, its verdict stands: a model shown after a fold has given the folded
    // cells to the diploid cycle, and its small mismatches are no second population.)
    if (cModelSets.lgConfidenceDue) cFitVerdict.firstFitFailed = fault != FitFault::None;
    const bool shown = !cModelSets.lgConfidenceDue && cModelSelect.lgAutomatic && !cAnalysisVars.lgSlotPass &&
                       !lgSeriesActive && cFitVerdict.firstFitFailed && !UnfittedPeakKept() &&
                       VerdictRuleOn(VerdictRule::ShownLeftOut);
    if ((cModelSets.lgConfidenceDue || shown) && fault == FitFault::None && NoteUnfittedPeak()) fault = FitFault::PeakUnfitted;
    NoteAutomaticPlausibility(fault);
    // The verdict may find that a peak kept as left out is none.
    if (fault == FitFault::PeakUnfitted) fault = CheckFittedCycles();
    if (fault != FitFault::None) {
        markFailed();
        return;
    }
    CBAD_BY_POPULATION();
    states = 2930;
    lgContinue = 1;
}
