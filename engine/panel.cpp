// Labels 250 and 6004: the result panel beside the histogram, one block of lines per cycle with
// means, CVs and phase percentages, D.I. lines, averaged S phases, the added or noise peak, the
// B.A.D. figures, the chi-square and the cell count. Each line carries a colour code that grades
// the S-phase confidence.
#include "engine/panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/interp.h"

namespace {

// Bounds the loops and checks on PanelLines and PanelLineColour, whose elements are counted from
// 1. Both arrays must hold at least this many elements if it is raised.
constexpr int kPanelLines = 66;

// "%7.3f" of the value in single precision.
std::string Num(double v) {
    char buf[64];
    // The cast to float rounds to about seven significant digits before printing, so a large value
    // can differ in its last decimals from the double. The width of 7 pads on the left: 12.3456
    // gives " 12.346".
    std::snprintf(buf, sizeof buf, "%7.3f", static_cast<double>(static_cast<float>(v)));
    return buf;
}

// Writes line *count and moves on; the panel has 66 lines and nothing goes past them.
void PutLine(int16_t* count, std::string_view text, int16_t colour) {
    // At 66 the line is written and the count becomes 67. From then on calls write nothing and
    // leave it at 67, the value FinishPanel takes as a full panel.
    const int n = *count;
    if (n >= 1 && n <= kPanelLines) {
        TextClear(cResultBlock.PanelLines(n));
        TextCopy(cResultBlock.PanelLines(n), text);
        cPanelColors.PanelLineColour(n) = colour;
    }
    if (n <= kPanelLines) *count = static_cast<int16_t>(n + 1);
}

void Blank(int16_t* count) { PutLine(count, "", 0); }

void Line(int16_t* count, const char* label, double v, int16_t colour = 0) {
    PutLine(count, std::string(label) + Num(v), colour);
}

// "(low-high)" with the given colour.
void RangeLine(int16_t* count, double lo, double hi) {
    // The colour is not an argument but the shared iRangeLineColour. Num pads both ends, so 1.5
    // and 2.5 give "(  1.500-  2.500)".
    PutLine(count, "(" + Num(lo) + "-" + Num(hi) + ")", cPanelColors.iRangeLineColour);
}

// The slot whose statistics are shown, or 0 when `iStatsSlot` names no slot.
int StatsSlot() {
    // Callers test for 0 before they index the slot statistics and show 0.0 instead, so an unset
    // slot number never reaches the arrays.
    const int s = cModelSets.iStatsSlot;
    return (s >= 1 && s <= 6) ? s : 0;
}

// A quotient of means, or -1 (no value) when there is no reference to divide by.
double Ratio(double num, double ref) {
    if (ref == 0.0) return -1.0;
    const double q = num / ref;
    // A NaN mean, or a quotient that overflows, also ends as -1, so the panel and the statistics
    // rows get a finite number.
    return std::isfinite(q) ? q : -1.0;
}

const char* PeakTitle(int16_t type) {
    switch (type) {
    case 4: return "DIPLOID  PEAK";
    case 3: return "ANEUPLOID  PK";
    case 2: return "APOPTOT. PEAK";
    default: return "STANDARD PEAK";
    }
}

// Grades an averaged S phase and writes its line: plain below THRESH2, else marked.
void AverageLine(int16_t* count, const int16_t flags[4], double pctS, double cells, const char* plain,
                 const char* marked) {
    // The score is a global that the grading leaves behind. Without this reset, a panel drawn
    // while lgConfidenceDue is set would judge the line by the score of the cycle or average
    // graded before it.
    iConfidenceScore = 0;
    if (!cModelSets.lgConfidenceDue) {
        double s = pctS, c = cells;
        CPANEL_AVERAGES(flags, &s, &dblBadPct[0], &c);
    }
    // A score equal to THRESH2 already counts as marked. The colour is a fixed 4 here, whereas a
    // single cycle takes its colour from ConfidenceGrade.
    if (iConfidenceScore < cConfidenceLogic.THRESH2) Line(count, plain, pctS, 0);
    else Line(count, marked, pctS, 4);
}

// Percent of total of flagged rows, summed.
double RowsTotal(const int16_t flags[4]) {
    double sum = 0.0;
    for (int r = 0; r < 4; ++r)
        if (flags[r]) sum += PopValue(r, kPopPctTotal);
    return sum;
}

// Parameter k of the fit vector, or 0 when the model has not allocated it.
double P(int k) { return (k >= 1 && k <= 28) ? cFitParams.FitParam(k) : 0.0; }

// Cycle lines of population p (0 diploid, 1 aneuploid #1, 2 aneuploid #2).
void CycleLines(int p, double g1Mean, double g1CV, double pctG1, double g2Mean, double g2CV, double pctG2,
                double pctS, double g2g1, double pctTotal, int16_t overlap, int16_t overlapG2) {
    const int slot = StatsSlot();
    double sErr = slot ? cModelStats.SlotSErr(p, slot) : 0.0;
    double g2Err = slot ? cModelStats.SlotG2Err(p, slot) : 0.0;
    // SlotMinMax holds min/max pairs: elements 0 to 5 for the S phases of the three populations, 6
    // to 11 for their G2. For p = 1 the S pair is at 2 and 3, the G2 pair at 8 and 9.
    double minS = cModelStats.SlotMinMax[2 * p], maxS = cModelStats.SlotMinMax[2 * p + 1];
    double minG2 = cModelStats.SlotMinMax[6 + 2 * p], maxG2 = cModelStats.SlotMinMax[7 + 2 * p];
    // The figures go over as addresses of local copies, so a callee that writes to them does not
    // alter the stored statistics. PanelLineCount is the shared counter itself and moves on with
    // each line.
    CPANEL_CYCLE_LINES(&g1Mean, &g1CV, &pctG1, &g2Mean, &g2CV, &pctG2, &pctS, &g2g1, &pctTotal,
                       &cRegionStats.PanelLineCount, &overlap, &overlapG2, &sErr, &g2Err, &minS, &maxS, &minG2,
                       &maxG2);
}

}  // namespace

// Adds one cycle at line *n. Format 'D' gives means, CVs and the G2/G1 ratio as well as the
// percentages; 'M' drops the leading blank and the G1 share too; other formats lie between. When
// the slots are fitted it leaves its grade in iConfidenceScore.
void CPANEL_CYCLE_LINES(double* g1Mean, double* g1CV, double* pctG1, double* g2Mean, double* g2CV, double* pctG2,
                        double* pctS, double* g2g1, double* pctTotal, int16_t* n, int16_t* overlap,
                        int16_t* overlapG2, double* sErr, double* g2Err, double* minS, double* maxS, double* minG2,
                        double* maxG2) {
    const char format = cFlagChars.NFormat;
    const bool detailed = format == 'D';
    const bool minimal = format == 'M';
    const bool errors = cAnalysisVars.errchar == 'Y';
    const bool slotsFitted = !cModelSets.lgConfidenceDue;
    const bool twoCycles = cFitArrays.cModelLetter == 'T';
    // Two fitted cycles plus a third cycle or a noise peak, with error ranges on, need many lines.
    // The CV of G2 is then left out and the G1 label becomes plain "CV".
    const bool compact =
        twoCycles && (cFitArrays.lgThirdCycle || cHistStats.lgNoisePeak) && errors && slotsFitted;
    // With every line on, a cycle takes 17 lines. A third cycle drops the mean and CV of G2 here
    // and the blank before them through iBlankBeforeG2, leaving 14, so three cycles take 42 of the
    // 66 lines instead of 51.
    const bool noG2Mean = twoCycles && cFitArrays.lgThirdCycle && errors && slotsFitted;

    if (!minimal) Blank(n);
    if (detailed) {
        Line(n, "Mean G1= ", *g1Mean);
        Line(n, compact ? "CV   = " : "CV G1 =", *g1CV);
    }
    if (!minimal) Line(n, "% G1 =", *pctG1);
    if (detailed) {
        if (cHistStats.iBlankBeforeG2 == 1) Blank(n);
        if (!noG2Mean) Line(n, "Mean G2=", *g2Mean);
        if (!compact) Line(n, "CV G2 =", *g2CV);
    }
    if (*overlapG2) Line(n, "? %G2 ?=", *pctG2, 3);
    else Line(n, "% G2 =", *pctG2, 0);
    if (errors) {
        // The error range is cut to 0 and 99.9: 3 with an error of 5 shows 0 to 8, and 98 with an
        // error of 4 shows 94 to 99.9. The min/max range below it is printed uncut.
        RangeLine(n, std::max(0.0, *pctG2 - *g2Err), std::min(99.9, *pctG2 + *g2Err));
        if (slotsFitted) RangeLine(n, *minG2, *maxG2);
    }
    if (detailed) Blank(n);

    if (slotsFitted) {
        double bad = dblBadPct[0];
        // The spread between the largest and smallest S phase goes to the grading as one number,
        // beside the fit's own error sErr.
        double inter = *maxS - *minS;
        int16_t reduction = 0;
        CSPHASE_CONFIDENCE(pctS, &bad, pctTotal, sErr, &inter, &reduction);
        // An overlap lifts the score to the limit of the marked label but never lowers a worse
        // one. This must come before the colour and the label, which are both read from the score.
        if (*overlap && iConfidenceScore < cConfidenceLogic.THRESH2) iConfidenceScore = cConfidenceLogic.THRESH2;
        const int16_t colour = ConfidenceGrade(iConfidenceScore);
        Line(n, iConfidenceScore < cConfidenceLogic.THRESH2 ? "% S  =" : "? %S ? =", *pctS, colour);
        if (errors) {
            RangeLine(n, std::max(0.0, *pctS - *sErr), std::min(99.9, *pctS + *sErr));
            RangeLine(n, *minS, *maxS);
        }
    } else {
        // Without fitted slots there is no score, so overlap or a small population decides: a
        // cycle with 19.9% of the total is marked, one with 20.0% is not.
        if (*overlap || *pctTotal < 20.0) Line(n, "? %S ? =", *pctS, 3);
        else Line(n, "% S  =", *pctS, 0);
        if (errors) RangeLine(n, std::max(0.0, *pctS - *sErr), std::min(99.9, *pctS + *sErr));
    }

    if (detailed) {
        Blank(n);
        Line(n, "G2/G1 =", *g2g1);
    }
    // The share is left out when the cycle is practically the whole sample, as in a fit with one
    // population.
    if (*pctTotal < 99.99) Line(n, "% Tot =", *pctTotal);
}

void CPANEL_PEAK_LINES(double* mean, double* cv, double* pctTotal, double* refG1Mean, int16_t* n) {
    if (cFlagChars.NFormat != 'M') Blank(n);
    // A zero CV drops the mean along with the CV, and a zero share drops its own line, so a peak
    // without figures adds little more than its title.
    if (*cv != 0.0) {
        Line(n, "Mean = ", *mean);
        Line(n, "CV = ", *cv);
    }
    if (*pctTotal != 0.0) Line(n, "% Tot = ", *pctTotal);
    // The comparison is exact: the peak that is itself the reference gets no D.I. line. With a
    // reference of 0 and another mean, Ratio gives -1 and the line reads "D.I. = -1.000".
    if (*refG1Mean != *mean) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "D.I. =%7.3f", Ratio(*mean, *refG1Mean));
        PutLine(n, buf, 0);
    }
}

// Grades an average over the flagged rows and leaves the result in iConfidenceScore, which the
// caller must read before another grading replaces it.
void CPANEL_AVERAGES(const int16_t* rowFlags, double* pctS, double* bad, double* cells) {
    double inter = 0.0, intra = 0.0;
    CPOPULATION_AVERAGES(rowFlags, &inter, &intra);
    int16_t reduction = 1;
    // The two spreads change places between the calls: the averages return inter first, while the
    // grading takes intra first, where a single cycle passes its sErr. The reduction flag is 1 for
    // averages and 0 for a single cycle.
    CSPHASE_CONFIDENCE(pctS, bad, cells, &intra, &inter, &reduction);
}

namespace {

// Clears what is left of the panel (the counter ends on the last line used) and goes on at 7900.
void FinishPanel(int16_t* n) {
    for (int i = std::max<int>(1, *n); i <= kPanelLines; ++i) {
        TextClear(cResultBlock.PanelLines(i));
        cPanelColors.PanelLineColour(i) = 0;
    }
    *n = static_cast<int16_t>(std::min<int>(*n - 1, kPanelLines));

    cRegionStats.lgPanelValid = 1;
    cMenuPermission.Enable[PermissionIndex(702)] = 1;
    cRunControl[0] = 0;
    cRunControl[6] = 1;
    states = 7900;
    lgContinue = 1;
}

// The panel of a failed fit: the title, what failed, and the chi-square and cell count that
// tell how far the fit got; no means, CVs or phases.
void FailedFitLines(int16_t* n, FitFault fault) {
    TextClear(cResultBlock.PanelLines(1));
    cPanelColors.PanelLineColour(1) = 0;
    *n = 2;
    PutLine(n, " FIT FAILED", 4);
    Blank(n);
    PutLine(n, FitFaultText(fault), 4);
    PutLine(n, "No results.", 4);
    Blank(n);
    const int slot = StatsSlot();
    Line(n, "Chi Sq.=", slot ? cModelStats.SlotChiSquare(slot) : 0.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "Cell No.=%d", static_cast<int>(cCycleStats.TotalCells));
    PutLine(n, buf, 0);
}

}  // namespace

// Needs the fit and the statistics to be complete, since it mostly formats stored values. Besides
// the panel it fills the cycle titles, the main cycle's D.I. row and the aggregate share of the
// statistics.
void CRESULT_PANEL() {
    AnalysisVars& av = cAnalysisVars;
    HistStats& hs = cHistStats;
    const FitArrays& fa = cFitArrays;
    int16_t* n = &cRegionStats.PanelLineCount;
    const char format = cFlagChars.NFormat;
    const bool minimal = format == 'M';

    const int16_t refPermitted = format == 'R' ? 1 : 0;
    cMenuPermission.Enable[PermissionIndex(504)] = refPermitted;
    cMenuPermission.Enable[PermissionIndex(505)] = refPermitted;
    // Must be set before the first CycleLines call, because CPANEL_CYCLE_LINES reads it to decide
    // on the blank line before the G2 figures.
    hs.iBlankBeforeG2 = (fa.cModelLetter == 'T' && fa.lgThirdCycle && av.errchar == 'Y') ? 0 : 1;

    // A fit that ran away shows what failed and no results.
    const FitFault fault = CheckFittedCycles();
    // Both ways out go through FinishPanel, so a failed fit also yields a valid panel and the
    // program carries on from the same state.
    if (fault != FitFault::None) {
        FailedFitLines(n, fault);
        FinishPanel(n);
        return;
    }

    // Title.
    TextClear(cResultBlock.PanelLines(1));
    TextClear(cResultBlock.PanelLines(2));
    cPanelColors.PanelLineColour(1) = 0;
    const char* title = (fa.cModelLetter == 'N' && !hs.lgNoisePeak) ? " CELL  CYCLE"
                        : !hs.lgDipAsPeak                            ? "DIPLOID  CYCLE"
                                                                     : " ANEUPL.  CYCLE";
    TextCopy(cResultBlock.PanelLines(2), title);
    TextCopy(av.CycleTitle[0], title);  // cut to the field, terminated
    cPanelColors.PanelLineColour(2) = 0;
    *n = 3;
    TextClear(cResultBlock.PanelLines(3));
    cPanelColors.PanelLineColour(3) = 0;
    if (fa.cModelLetter == 'N') PutLine(n, "     DATA    ", 0);

    // Main cycle.
    CycleLines(0, cPeakParams.dblDipG1Mean, av.dblDipG1CV, av.dblDipPctG1, cPeakParams.dblDipG2Mean,
               hs.dblDipG2CV, av.dblDipPctG2, av.dblDipPctS, av.dblDipG2G1, av.dblDipPctTotal, av.lgPeaksOverlap,
               av.lgOverlapG2);
    const int diRow0 = PopRowIndex(0, kPopDI);
    // The reference cycle itself gets exactly 1.0 in its row and no D.I. line.
    if (cPeakParams.dblDipG1Mean == av.dblRefG1Mean) {
        cCycleStats.Row(diRow0) = 1.0;
    } else {
        cCycleStats.Row(diRow0) = Ratio(cPeakParams.dblDipG1Mean, av.dblRefG1Mean);
        Line(n, "D.I.   =", cCycleStats.Row(diRow0));
    }

    // Synchronous S phase.
    if (fa.cModelLetter == 'S') {
        Blank(n);
        Line(n, "Mean S =", hs.dblSMean);
        Line(n, "MN Xtra=", hs.dblSyncPkMean);
        Line(n, "% Xtra S=", av.dblAddedPkPct);
    }

    // Aneuploid cycles.
    if (fa.cModelLetter == 'T') {
        // The D.I. of an aneuploid cycle is a single-precision quotient.
        auto fdi = [&](double g1) {
            if (av.dblRefG1Mean == 0.0) return -1.0;
            // A reference too small for single precision turns into 0 in the cast, and the
            // infinite or NaN quotient is then caught below and shown as -1.
            const float q = static_cast<float>(g1) / static_cast<float>(av.dblRefG1Mean);
            return std::isfinite(q) ? static_cast<double>(q) : -1.0;
        };
        const bool dipAsPeak = hs.lgDipAsPeak != 0;
        Blank(n);
        PutLine(n, "ANEUPL. CYCLE", 0);
        TextCopy(av.CycleTitle[1], "ANEUPL. CYCLE");
        // An aneuploid cycle has one CV, which is passed for both its G1 and its G2 peak.
        CycleLines(1, cPeakParams.dblAn1G1Mean, av.dblAn1CV, av.dblAn1PctG1, cPeakParams.dblAn1G2Mean, av.dblAn1CV,
                   av.dblAn1PctG2, av.dblAn1PctS, av.dblAn1G2G1, av.dblAn1PctTotal, av.lgAn1Overlap,
                   av.lgOverlapA2);
        Line(n, "D.I.   =", fdi(cPeakParams.dblAn1G1Mean));

        if (!fa.lgThirdCycle) {
            Blank(n);
            // The flags choose the population rows to average. With two cycles, row 2 joins when
            // lgDipAsPeak is set; with a third cycle, row 2 always counts and the flag decides on
            // row 3.
            const int16_t all[4] = {1, 1, static_cast<int16_t>(dipAsPeak ? 1 : 0), 0};
            // The score is that of the last grading; the panel grades before the blank line.
            iConfidenceScore = 0;
            if (!cModelSets.lgConfidenceDue) {
                double s = cCycleStats.dblTotalPctS, cells = 100.0;
                CPANEL_AVERAGES(all, &s, &dblBadPct[0], &cells);
            }
            Blank(n);
            if (iConfidenceScore < cConfidenceLogic.THRESH2) Line(n, "Ave. %S=", cCycleStats.dblTotalPctS, 0);
            else Line(n, "?Ave.%S=", cCycleStats.dblTotalPctS, 4);
            if (dipAsPeak) {
                const int16_t an[4] = {0, 1, 1, 0};
                // The average of all rows is graded as 100% of the cells, this one by the share
                // its flagged rows hold together.
                AverageLine(n, an, cCycleStats.dblAvgAneuploidS, RowsTotal(an), "AveAn%S=", "?AvAn%S=");
            }
        } else {
            Blank(n);
            PutLine(n, "ANEUPL. CYCLE", 0);
            CycleLines(2, cPeakParams.dblAn2G1Mean, av.dblAn2CV, av.dblAn2PctG1, cPeakParams.dblAn2G2Mean,
                       av.dblAn2CV, av.dblAn2PctG2, av.dblAn2PctS, av.dblAn2G2G1, av.dblAn2PctTotal, av.lgAn2Overlap,
                       av.lgOverlapB2);
            Line(n, "D.I.   =", fdi(cPeakParams.dblAn2G1Mean));
            Blank(n);
            const int16_t all[4] = {1, 1, 1, static_cast<int16_t>(dipAsPeak ? 1 : 0)};
            AverageLine(n, all, cCycleStats.dblTotalPctS, 100.0, "Ave. %S=", "?Ave.%S=");
            const int16_t an[4] = {0, 1, 1, static_cast<int16_t>(dipAsPeak ? 1 : 0)};
            AverageLine(n, an, cCycleStats.dblAvgAneuploidS, RowsTotal(an), "AveAn%S=", "?AvAn%S=");
            if (!minimal) Blank(n);
        }
    }

    // Added peak.
    if (fa.cModelLetter == 'O') {
        Blank(n);
        Blank(n);
        const char* t = PeakTitle(cFitOptions.iAddPeakType);
        PutLine(n, t, 0);
        // The added peak's title goes to element 3 and the noise peak's to element 2, so neither
        // overwrites the other when both peaks are shown.
        TextCopy(av.CycleTitle[3], t);
        double mean = P(fa.ixOvlMean), cv = av.dblAddedPkCV, pct = av.dblAddedPkPct, ref = av.dblRefG1Mean;
        CPANEL_PEAK_LINES(&mean, &cv, &pct, &ref, n);
    }

    // Peak in the noise.
    if (hs.lgNoisePeak) {
        Blank(n);
        const char* t = PeakTitle(cFitOptions.iNoisePeakType);
        PutLine(n, t, 0);
        TextCopy(av.CycleTitle[2], t);
        double mean = cFitParams.NoisePkMean, cv = av.dblNoisePkCV, pct = av.dblNoisePkPct, ref = av.dblRefG1Mean;
        CPANEL_PEAK_LINES(&mean, &cv, &pct, &ref, n);
    }

    // B.A.D., chi-square, cells and debris.
    if (!minimal) {
        const bool bad = cFitOptions.OptDebris == 'Y';
        // Any code but 'N' counts, so both the 'Y' and the 'S' that CMODEL_CODE tells apart give
        // the aggregate lines.
        const bool aggregates = cFitOptions.OptAggregates != 'N';
        if (bad) {
            if (!aggregates) {
                Line(n, "% B.D. =", dblBadPct[0]);
            } else {
                Line(n, "%B.A.D.=", dblBadPct[0]);
                // The copy is made together with its line: in format 'M', or with debris or
                // aggregates off, the row keeps the value it had.
                cCycleStats.dblRowPctAggregates = hs.dblPctAggregates;
                Line(n, "% Agg. =", hs.dblPctAggregates);
            }
        }
        const int slot = StatsSlot();
        Line(n, "Chi Sq.=", slot ? cModelStats.SlotChiSquare(slot) : 0.0);
        char buf[64];
        std::snprintf(buf, sizeof buf, "Cell No.=%d", static_cast<int>(cCycleStats.TotalCells));
        PutLine(n, buf, 0);
        std::snprintf(buf, sizeof buf, "%% Debris=%7.3f", cCycleStats.dblRowPctDebris);
        PutLine(n, buf, 0);
    }

    FinishPanel(n);
}
