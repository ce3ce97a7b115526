// Label 2930: the interpretation sentences, the S-phase confidence grade and the model comparison
// table; and label 1001.
#include "engine/interp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/hostrecord.h"
#include "engine/modelmisfit.h"
#include "engine/numtext.h"
#include "engine/resultcheck.h"
#include "engine/unfittedpeak.h"

int16_t iBadPoints, iCellPoints, iIntraPoints, iInterPoints, iConfidenceScore;
int16_t iMisfitPoints;
int16_t iCurveStyle;

namespace {

// The peak those points are for, named by the note line.
MissedPeak iMissedPeak = MissedPeak::None;

void ResetInterpStatics() {
    iBadPoints = iCellPoints = iIntraPoints = iInterPoints = iConfidenceScore = iMisfitPoints = 0;
    iMissedPeak = MissedPeak::None;
    iCurveStyle = 0;
}
EngineResetRegistration interpReset(&ResetInterpStatics);

constexpr int kInterpLines = 10;
// The characters an interpretation line holds.
constexpr std::size_t kInterpLineChars = 63;

// The slot whose statistics are shown, or 0 when `iStatsSlot` names no slot.
int StatsSlot() {
    const int s = cModelSets.iStatsSlot;
    return (s >= 1 && s <= 6) ? s : 0;
}

double SlotSErrOf(int pop) {
    const int s = StatsSlot();
    return s ? cModelStats.SlotSErr(pop, s) : 0.0;
}

bool PeakModeIs(const char* prefix) {
    return std::strncmp(cPeakParams.PeakMode, prefix, std::strlen(prefix)) == 0;
}

// Intra-model error of table row r >= 1: the high S bound of the snapshot less the row's % S.
double RowError(int row) {
    return cStatRow.Intra[row][kStatRowS][1] - PopValue(row, kPopPctS);
}

// Inter-model spread of table row r >= 1: maximum less minimum of % S over the slots.
double RowSpread(int row) {
    return cStatRow.Inter[row][kStatRowS][1] - cStatRow.Inter[row][kStatRowS][0];
}

// Appends one interpretation line; lines beyond the tenth are dropped.
void AddInterpLine(std::string_view text, int16_t colour) {
    if (cResultBlock.InterpLineCount < 0) cResultBlock.InterpLineCount = 0;
    if (cResultBlock.InterpLineCount >= kInterpLines) return;
    const int n = ++cResultBlock.InterpLineCount;
    TextClear(cResultBlock.InterpLines(n));
    TextCopy(cResultBlock.InterpLines(n), text);
    cPanelColors.InterpLineColour(n) = colour;
}

// The population of one table row, with its own errors.
void RowText(const char* label, int row) {
    double s = PopValue(row, kPopPctS);
    double g2 = PopValue(row, kPopPctG2);
    double cells = PopValue(row, kPopPctTotal);
    double intra = RowError(row);
    double inter = RowSpread(row);
    int16_t flag = 0;
    CSPHASE_CONFIDENCE_TEXT(label, &s, &g2, &flag, &cells, &intra, &inter);
}

// An average over flagged rows: S given, G2 weighted by each row's percent of total.
void AverageText(const char* label, const int16_t flags[4], double s, double cellsOverride) {
    double inter = 0.0, intra = 0.0;
    CPOPULATION_AVERAGES(flags, &inter, &intra);
    double weight = 0.0, g2Sum = 0.0;
    for (int r = 0; r < 4; ++r) {
        if (!flags[r]) continue;
        weight += PopValue(r, kPopPctTotal);
        g2Sum += PopValue(r, kPopPctTotal) * PopValue(r, kPopPctG2);
    }
    double g2 = weight != 0.0 ? g2Sum / weight : 0.0;
    double cells = cellsOverride >= 0.0 ? cellsOverride : weight;
    int16_t flag = 1;
    CSPHASE_CONFIDENCE_TEXT(label, &s, &g2, &flag, &cells, &intra, &inter);
}

// The percent S of flagged rows weighted by their percent of total.
double WeightedS(const int16_t flags[4]) {
    double weight = 0.0, sum = 0.0;
    for (int r = 0; r < 4; ++r) {
        if (!flags[r]) continue;
        weight += PopValue(r, kPopPctTotal);
        sum += PopValue(r, kPopPctTotal) * PopValue(r, kPopPctS);
    }
    return weight != 0.0 ? sum / weight : 0.0;
}

std::string DILabel(int row) {
    return "The D.I. " + SigDigitsText(PopValue(row, kPopDI), 3) + " aneuploid ";
}

// A tetraploid and a near-diploid population beside the diploid: the one given the label first,
// then the average of the diploid with the near-diploid one.
void TetraNearDipTexts(const std::string& label) {
    if (cAnalysisVars.lgAn1Overlap) {
        RowText(label.c_str(), 2);
        const int16_t flags[4] = {1, 1, 0, 0};
        AverageText("The Ave. Dip.+Near-Dip.", flags, WeightedS(flags), -1.0);
    } else {
        RowText(label.c_str(), 1);
        const int16_t flags[4] = {1, 0, 1, 0};
        AverageText("The ave. Dip.+Near-Dip.", flags, WeightedS(flags), -1.0);
    }
}

// The share of the cells above which a 4C peak is more than a diploid G2 holds (DNA-cytometry
// guidelines commonly ask about this share before reporting a DNA-tetraploid population).
constexpr double kTetraploidPct = 15.0;
constexpr const char* kTetraploidText = "A DNA-tetraploid population cannot be excluded.";

// A peak taken as the diploid G2: its D.I. and its percent of all cells, as the model shown holds
// them ("The D.I. 2.00 peak (12.0% of cells) ...").
std::string TakenAsG2Text(double di, double pct) {
    char text[64];
    std::snprintf(text, sizeof text, "The D.I. %.2f peak (%.1f%% of cells) is taken as diploid G2.", di, pct);
    return text;
}

// The cells of a table row's phase as a percent of all cells; -1 where the row has none.
double RowCells(int row, PopField phase) {
    const double pct = PopValue(row, phase), total = PopValue(row, kPopPctTotal);
    return pct >= 0.0 && total >= 0.0 ? pct * total / 100.0 : -1.0;
}
}  // namespace

int PopRowIndex(int row, PopField field) {
    if (row >= 0 && row <= 2) return row * 8 + static_cast<int>(field) + 1;
    if (row == 3) {
        switch (field) {
        case kPopG1CV: return 25;
        case kPopPctG1: return 26;
        case kPopG2CV: return 0;
        case kPopPctG2: return 27;
        case kPopPctS: return 28;
        case kPopG2G1: return 29;
        case kPopPctTotal: return 30;
        case kPopDI: return 31;
        }
    }
    return 0;
}

double PopValue(int row, PopField field) {
    const int i = PopRowIndex(row, field);
    return i ? cCycleStats.Row(i) : -1.0;
}

// test seam: the settings' default thresholds, for tests that run the engine without a settings file
void SetDefaultConfidenceLogic(ConfidenceLogic& c) {
    c.THRESH1 = 1;
    c.THRESH2 = 3;
    c.THRESH3 = 6;
    c.zbad1 = 30;
    c.zbad1p = 3;
    c.zbad2 = 20;
    c.zbad2p = 1;
    c.zperc1 = 20;
    c.zperc1p = 2;
    c.zperc2 = 30;
    c.zperc2p = 1;
    c.zitra1a = 0.25;
    c.zitra1b = 4;
    c.zitra1p = 3;
    c.zitra2a = 0.15;
    c.zitra2b = 2.5;
    c.zitra2p = 2;
    c.ziter1a = 0.55;
    c.ziter1b = 6;
    c.ziter1p = 2;
    c.ziter2a = 0.25;
    c.ziter2b = 4;
    c.ziter2p = 1;
}

void CSPHASE_CONFIDENCE(double* pctS, double* bad, double* cells, double* intra, double* inter,
                        int16_t* reduction) {
    const ConfidenceLogic& c = cConfidenceLogic;
    const double s = *pctS;
    const bool reduced = *reduction != 0;

    if (*bad > static_cast<double>(c.zbad1)) iBadPoints = c.zbad1p;
    else if (*bad > static_cast<double>(c.zbad2)) iBadPoints = c.zbad2p;
    else iBadPoints = 0;

    if (*cells < static_cast<double>(c.zperc1)) iCellPoints = c.zperc1p;
    else if (*cells < static_cast<double>(c.zperc2)) iCellPoints = c.zperc2p;
    else iCellPoints = 0;

    if (*intra > c.zitra1a * s + c.zitra1b) iIntraPoints = reduced ? static_cast<int16_t>(c.zitra1p - 1) : c.zitra1p;
    else if (*intra > c.zitra2a * s + c.zitra2b) iIntraPoints = reduced ? 0 : c.zitra2p;
    else iIntraPoints = 0;

    if (*inter > c.ziter1a * s + c.ziter1b) iInterPoints = c.ziter1p;
    else if (*inter > c.ziter2a * s + c.ziter2b) iInterPoints = c.ziter2p;
    else iInterPoints = 0;

    // A model that visibly misses one of its peaks describes no S phase well, whatever its errors
    // say: it is graded below good. Judged on the model graded and its counts alone.
    const GradeMisfit misfit = GradeMisfitOfModelShown();
    iMissedPeak = misfit.peak;
    iMisfitPoints = static_cast<int16_t>(misfit.scoreTerm);

    iConfidenceScore = static_cast<int16_t>(iBadPoints + iCellPoints + iIntraPoints + iInterPoints + iMisfitPoints);
}

int16_t ConfidenceGrade(int score) {
    const ConfidenceLogic& c = cConfidenceLogic;
    if (score < c.THRESH1) return 1;
    if (score < c.THRESH2) return 2;
    if (score < c.THRESH3) return 3;
    return 4;
}

void CSPHASE_CONFIDENCE_TEXT(const char* label, double* pctS, double* pctG2, int16_t* reduction, double* cells,
                             double* intra, double* inter) {
    if (!(*pctS >= 0.0)) return;  // -1: the population is missing

    std::string line = label ? label : "";
    line += " %S=" + SigDigitsText(*pctS, 3) + ", %G2=" + SigDigitsText(*pctG2, 3);
    AddInterpLine(line, 0);

    double bad = dblBadPct[0];
    CSPHASE_CONFIDENCE(pctS, &bad, cells, intra, inter, reduction);
    static const char* const kGrades[5] = {"", "good", "fair", "poor", "very poor"};
    const int16_t grade = ConfidenceGrade(iConfidenceScore);
    AddInterpLine(std::string("The S Phase confidence is ") + kGrades[grade], grade);

    if (iConfidenceScore > 0) {
        std::string note = "Note: ";
        if (iBadPoints > 0) note += "BAD, ";
        if (iCellPoints > 0) note += "% cells, ";
        if (iIntraPoints > 0) note += "intra-model error, ";
        if (iInterPoints > 0) note += "inter-model error, ";
        if (iMisfitPoints > 0) {
            const char* missed = iMissedPeak == MissedPeak::G1 ? "G1 peak not fitted, " : "4C peak not fitted, ";
            // A line holds 63 characters: where every other reason stands before it, the missed
            // peak is named on a note line of its own rather than cut short.
            if (note.size() + std::strlen(missed) > kInterpLineChars) {
                AddInterpLine(note, 0);
                note = "Note: ";
            }
            note += missed;
        }
        AddInterpLine(note, 0);
    }
}

void CPOPULATION_AVERAGES(const int16_t* rowFlags, double* inter, double* intra) {
    // Population columns of the model slots for the flagged rows: with the diploid given as a
    // single peak the cycles sit one row lower in the table.
    const bool dipAsPeak = cHistStats.lgDipAsPeak != 0;
    bool useColumn[3];
    for (int p = 0; p < 3; ++p) useColumn[p] = rowFlags[dipAsPeak ? p + 1 : p] != 0;

    double gMax = 0.0, gMin = 100.0;
    bool any = false;
    for (int s = 1; s <= 6; ++s) {
        double share = 0.0, sum = 0.0;
        for (int p = 0; p < 3; ++p) {
            if (!useColumn[p]) continue;
            share += cModelExtras.SlotShare(p, s);
            sum += cModelExtras.SlotShare(p, s) * cModelStats.SlotPctS(p, s);
        }
        if (share == 0.0) continue;  // a slot without these populations has no average
        const double g = sum / share;
        any = true;
        if (g > gMax) gMax = g;
        if (g < gMin) gMin = g;
    }
    *inter = any ? gMax - gMin : 0.0;

    double sq = 0.0, total = 0.0;
    for (int r = 0; r < 4; ++r) {
        if (!rowFlags[r]) continue;
        const double err = r == 0 ? SlotSErrOf(0) : RowError(r);
        const double tot = PopValue(r, kPopPctTotal);
        sq += (err * tot) * (err * tot);
        total += tot;
    }
    *intra = total != 0.0 ? std::sqrt(sq) / total : 0.0;
}

void CCLEAR_RESULTS() {
    // During a run the fit curve lives in its double copy, which the driver writes back at the
    // end; both are cleared so that no point of the previous fit survives the run.
    for (int i = 1; i <= kChannels; ++i) {
        FitCurve(i) = 0.0f;
        cFitMisc.FitCurveWork(i) = 0.0;
    }
    for (int c = kDipS; c <= kNoisePeakCurve; ++c)
        for (int i = 1; i <= kChannels; ++i) cResultBlock.Curve[c](i) = 0.0f;
    for (int n = 1; n <= kInterpLines; ++n) TextClear(cResultBlock.InterpLines(n));
    TextClear(cResultBlock.BadSummaryLine);
    std::memset(cResultBlock.SummaryCellsV, 0, sizeof cResultBlock.SummaryCellsV);
    TextClear(cResultBlock.ExportText);
}

void CINTERPRETATION() {
    if (cModelSets.lgConfidenceDue) return;

    // A fit that ran away states no finding.
    const FitFault fault = CheckFittedCycles();
    if (fault != FitFault::None) {
        cResultBlock.InterpLineCount = 0;
        AddInterpLine(std::string(" The fit failed: ") + FitFaultText(fault) + ".", 4);
        if (fault == FitFault::PeakUnfitted) AddInterpLine(UnfittedPeakLine(), 3);
        AddInterpLine(" No phase percentages or findings can be given.", 4);
        AddInterpLine(" Check the histogram, the range and the model.", 0);
        return;
    }

    // A population of the fit shown that is the diploid G2 is named no aneuploid. When the first
    // aneuploid is such a peak, the second is the one reported.
    const bool onDipG2[3] = {false, DiploidG2WithoutItsCells(1), DiploidG2WithoutItsCells(2)};
    double d1 = onDipG2[1] ? -1.0 : PopValue(1, kPopDI);
    double d2 = onDipG2[2] ? -1.0 : PopValue(2, kPopDI);
    int an = 1;  // the row of the aneuploid the one-aneuploid classes report
    if (onDipG2[1] && d2 > 0.0) {
        d1 = d2;
        d2 = -1.0;
        an = 2;
    }
    char cls = 'D';
    if (d1 > 0.0) {
        if (d1 > 1.9 && d1 < 2.1) cls = 'T';
        else if (d1 < 0.8 || d1 > 1.2) cls = 'A';
        else cls = 'N';
    }
    if (d2 > 0.0) {
        if ((d2 > 0.8 && d2 < 1.2 && cls == 'T') || (d2 > 1.9 && d2 < 2.1 && cls == 'N')) cls = 'B';
        else cls = 'M';
    }
    int sentence = 1;
    switch (cls) {
    case 'A': sentence = 2; break;
    case 'N': sentence = 3; break;
    case 'T': sentence = 4; break;
    case 'M': sentence = 5; break;
    case 'B': sentence = 6; break;
    default: sentence = 1; break;
    }

    // The 4C peak of the model shown: the diploid G2 and the populations it takes for it, each
    // named with its share of the cells. A cycling diploid's G2 holds fewer cells than its S
    // phase; a 4C peak of more than 15 % of the cells that also holds more than the diploid's S
    // phase is a G2/M block or a tetraploid G0/G1, which one histogram cannot tell apart. The note
    // follows these figures alone, never the road the fit took to them; beside a near-tetraploid
    // population the page names there is nothing left to exclude.
    std::vector<std::string> takenAsG2;
    double fourC = std::max(RowCells(0, kPopPctG2), 0.0);
    for (int r = 1; r <= 2; ++r) {
        if (!onDipG2[r]) continue;
        const double cells = RowCells(r, kPopPctG1);
        takenAsG2.push_back(TakenAsG2Text(PopValue(r, kPopDI), cells));
        fourC += cells;
    }
    bool tetraploidNamed = false;
    for (int r = 1; r <= 3; ++r) {
        const double di = PopValue(r, kPopDI);
        if (!(r <= 2 && onDipG2[r]) && di > 1.9 && di < 2.1) tetraploidNamed = true;
    }
    const bool tetraploid = !tetraploidNamed && fourC > kTetraploidPct && fourC > RowCells(0, kPopPctS);
    // Where the diploid G2 alone is that peak, the note says what the model holds in it.
    if (tetraploid && takenAsG2.empty()) {
        const auto& pp = cPeakParams;
        const double ratio = PopValue(0, kPopG2G1) > 0.0 ? PopValue(0, kPopG2G1)
                                                         : (pp.dblDipG1Mean > 0.0 ? pp.dblDipG2Mean / pp.dblDipG1Mean : 0.0);
        takenAsG2.push_back(TakenAsG2Text(ratio, fourC));
    }

    cResultBlock.InterpLineCount = 0;
    const bool row3 = PopValue(3, kPopPctTotal) > 0.0;
    if (!row3) AddInterpLine(TextView(SuggestionText[0]), 0);
    // A page that cannot exclude a tetraploid population does not read as a clean diploid; beside
    // an aneuploid the note follows the finding.
    if (!(tetraploid && cls == 'D')) AddInterpLine(TextView(SuggestionText[sentence]), 0);
    if (tetraploid) AddInterpLine(kTetraploidText, 3);
    for (const std::string& line : takenAsG2) AddInterpLine(line, 0);

    const AnalysisVars& av = cAnalysisVars;
    switch (cls) {
    case 'D': {
        double s = PopValue(0, kPopPctS), g2 = PopValue(0, kPopPctG2), cells = 100.0;
        double intra = SlotSErrOf(0);
        double inter = cModelStats.SlotMinMax[1] - cModelStats.SlotMinMax[0];
        int16_t flag = 0;
        CSPHASE_CONFIDENCE_TEXT("The diploid", &s, &g2, &flag, &cells, &intra, &inter);
        break;
    }
    case 'A':
    case 'N':
        if (!(an == 1 ? av.lgAn1Overlap : av.lgAn2Overlap) || cHistStats.lgDipAsPeak) {
            RowText("The aneuploid", an);
        } else {
            const int16_t flags[4] = {1, static_cast<int16_t>(an == 1), static_cast<int16_t>(an == 2), 0};
            double inter = 0.0, intra = 0.0;
            CPOPULATION_AVERAGES(flags, &inter, &intra);
            double s = cCycleStats.dblTotalPctS;
            double g2 = (PopValue(an, kPopPctTotal) * PopValue(an, kPopPctG2) +
                         PopValue(0, kPopPctTotal) * PopValue(0, kPopPctG2)) * 0.01;
            double cells = 100.0;
            int16_t flag = 1;
            CSPHASE_CONFIDENCE_TEXT("The average", &s, &g2, &flag, &cells, &intra, &inter);
        }
        break;
    case 'T':
        RowText("The tetraploid", an);
        break;
    case 'M': {
        const double s1 = PopValue(1, kPopPctS), s2 = PopValue(2, kPopPctS);
        if (row3) {
            AddInterpLine(" Aneuploidy cases require careful examination!", 0);
            const double s3 = PopValue(3, kPopPctS);
            int top = 3;
            if (s1 > s2 && s1 > s3) top = 1;
            else if (s2 > s1 && s2 > s3) top = 2;
            RowText(DILabel(top).c_str(), top);
            const int16_t flags[4] = {0, 1, 1, 1};
            AverageText("The average aneuploid", flags, cCycleStats.dblAvgAneuploidS, -1.0);
        } else if (!av.lgAn1Overlap && !av.lgAn2Overlap) {
            const int first = s1 > s2 ? 1 : 2;
            RowText(DILabel(first).c_str(), first);
            RowText(DILabel(3 - first).c_str(), 3 - first);
        } else if (!av.lgPeaksOverlap || cHistStats.lgDipAsPeak) {
            const int16_t flags[4] = {0, 1, 1, 0};
            AverageText("The average aneuploid", flags, cCycleStats.dblAvgAneuploidS, -1.0);
        } else {
            TetraNearDipTexts(DILabel(av.lgAn1Overlap ? 2 : 1));
        }
        break;
    }
    case 'B':
        TetraNearDipTexts("The tetraploid");
        break;
    default:
        break;
    }
}

void CMODEL_COMPARISON() {
    if (cModelSets.lgConfidenceDue) return;
    ResultBlock& rb = cResultBlock;
    ModelSets& ms = cModelSets;

    // A value cell: "%7.3f" of the single-precision value. A value wider than 8 characters is
    // kept whole (the cell holds 15), never cut into a different number.
    auto value = [](char (&cell)[16], double v) {
        TextFormat(cell, "%7.3f", static_cast<double>(static_cast<float>(v)));
    };
    auto head = [&](int col, int pop, const char* suffix) {
        char (&cell)[16] = rb.SummaryCell(col, 1);
        TextClear(cell);
        TextCopy(cell, TextView(ms.PopulationCode[pop]));
        TextAppend(cell, suffix);
    };

    TextCopy(rb.SummaryCell(0, 1), "Model          ");
    TextCopy(rb.SummaryCell(1, 1), "Chis");
    head(2, 0, " S");
    head(3, 0, " G2");
    for (int pop = 1; pop <= 2; ++pop) {
        if (TextView(ms.PopulationCode[pop]).empty()) {
            TextClear(rb.SummaryCell(2 + 2 * pop, 1));
            TextClear(rb.SummaryCell(3 + 2 * pop, 1));
        } else {
            head(2 + 2 * pop, pop, " S");
            head(3 + 2 * pop, pop, " G2");
        }
    }
    const bool two = PeakModeIs("Two");
    const bool three = PeakModeIs("Thr");
    // A population's columns hold values only under its heading: a column pair without one
    // would read as another population's figures.
    const bool an1 = (two || three) && !TextView(ms.PopulationCode[1]).empty();
    const bool an2 = three && !TextView(ms.PopulationCode[2]).empty();
    for (int s = 1; s <= 6; ++s) {
        const int row = s + 1;
        TextCopy(rb.SummaryCell(0, row), TextView(ms.SlotCodeText(s)));
        value(rb.SummaryCell(1, row), cModelStats.SlotChiSquare(s));
        value(rb.SummaryCell(2, row), cModelStats.SlotPctS(0, s));
        value(rb.SummaryCell(3, row), cModelStats.SlotPctG2(0, s));
        if (an1) {
            value(rb.SummaryCell(4, row), cModelStats.SlotPctS(1, s));
            value(rb.SummaryCell(5, row), cModelStats.SlotPctG2(1, s));
        }
        if (an2) {
            value(rb.SummaryCell(6, row), cModelStats.SlotPctS(2, s));
            value(rb.SummaryCell(7, row), cModelStats.SlotPctG2(2, s));
        }
    }
    for (int r = 0; r <= 6; ++r) cPanelColors.SummaryRowColour[r] = 0;

    char chunk[128];
    TextClear(rb.BadSummaryLine);
    const int slot = StatsSlot();
    const std::string code(slot ? TextView(ms.SlotCodeText(slot)) : std::string_view());
    const std::string p0(TextView(ms.PopulationCode[0]));
    const std::string p1(TextView(ms.PopulationCode[1]));
    const std::string p2(TextView(ms.PopulationCode[2]));
    TextFormat(chunk, "[%s BADs]:         ", code.c_str());
    TextAppend(rb.BadSummaryLine, chunk);
    TextFormat(chunk, "%s BAD=%5.2f; ", p0.c_str(), dblBadPct[1]);
    TextAppend(rb.BadSummaryLine, chunk);
    if (two) {
        TextFormat(chunk, "%s BAD=%5.2f", p1.c_str(), dblBadPct[2]);
        TextAppend(rb.BadSummaryLine, chunk);
    } else if (three) {
        TextFormat(chunk, "%s BAD=%5.2f; ", p1.c_str(), dblBadPct[2]);
        TextAppend(rb.BadSummaryLine, chunk);
        TextFormat(chunk, "%s BAD=%5.2f", p2.c_str(), dblBadPct[3]);
        TextAppend(rb.BadSummaryLine, chunk);
    }
}

void CRESULT_TEXTS() {
    CCLEAR_RESULTS();
    CFILL_DDEDATA();
    CINTERPRETATION();
    CMODEL_COMPARISON();
    iCurveStyle = cAnalysisVars.Shadechar == 'N' ? 1 : 2;
    cAnalysisVars.iShadeMode = cAnalysisVars.Shadechar == 'A' ? 2 : 1;
    states = 2940;
    lgContinue = 1;
}

void CPEAK_LABEL() {
    // Series runs go on at 1005 like every other run; the repeat request is cleared here.
    cPeakMarks.lgRepeatFit = 0;
    states = 1005;
    lgContinue = 1;
}
