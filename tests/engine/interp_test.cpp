/*
 * Fills the shared result and statistics blocks by hand, runs the interpretation and result-text
 * steps on them, and compares the sentences, scores, table cells and curves they leave behind.
 * Results come back through globals, not return values, so most tests first call Prepare for a
 * known start, then SetRow for the populations, then one engine routine. The exact wording is
 * under test, down to trailing points and commas. The state-machine tests set a state number and
 * check where the engine goes on from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/hostrecord.h"
#include "engine/interp.h"
#include "engine/numtext.h"
#include "statsfixture.h"

namespace {

// Copies the interpretation block into strings so that whole pages can be compared at once. The
// block counts its lines from 1 and the vector from 0: lines[3] in a test is InterpLines(4), and
// its colour is InterpLineColour(4).
std::vector<std::string> InterpAsLines() {
    std::vector<std::string> out;
    for (int i = 1; i <= cResultBlock.InterpLineCount; ++i)
        out.emplace_back(TextView(cResultBlock.InterpLines(i)));
    return out;
}

// A fitted analysis: slots fitted, table rows empty, the start-up sentences in place.
void Prepare() {
    CINIT_COMPUTE();
    SetDefaultConfidenceLogic(cConfidenceLogic);
    // The texts are written only when no confidence is due: the test that sets this to 1 gets
    // blank lines from CRESULT_TEXTS.
    cModelSets.lgConfidenceDue = 0;
    cModelSets.iStatsSlot = 1;
    // -1 marks a table entry as absent. A test that sets rows 0 and 1 therefore describes two
    // populations, and rows 2 and 3 stay out of the page.
    for (int i = 1; i <= 31; ++i) cCycleStats.Row(i) = -1.0;
    dblBadPct[0] = 5.0;
    statsfix::SetFittedCycles();
    statsfix::CountsAsTheModelDrawn();
}

// Row 0 is the diploid population, rows 1 to 3 the aneuploid ones. pctS and pctG2 are shares of
// the population's own cells, pctTotal its share of all cells; averages over populations weight
// the first two by the third.
void SetRow(int row, double pctS, double pctG2, double pctTotal, double di) {
    cCycleStats.Row(PopRowIndex(row, kPopPctS)) = pctS;
    cCycleStats.Row(PopRowIndex(row, kPopPctG2)) = pctG2;
    cCycleStats.Row(PopRowIndex(row, kPopPctTotal)) = pctTotal;
    cCycleStats.Row(PopRowIndex(row, kPopDI)) = di;
}

// The digit count covers both sides of the point, and trailing zeros are dropped but never the
// point itself. Rounding may carry into a new digit: 99.96 at three digits becomes "100.", not
// "100.0". Leading zeros do not count, so 0.05 is printed whole.
TEST(NumberText, WholeNumbersKeepTheirPoint) {
    EXPECT_EQ(SigDigitsText(12.0, 3), "12.");
    EXPECT_EQ(SigDigitsText(12.34, 3), "12.3");
    EXPECT_EQ(SigDigitsText(99.96, 3), "100.");
    EXPECT_EQ(SigDigitsText(0.0, 3), "0.");
    EXPECT_EQ(SigDigitsText(1.456, 3), "1.46");
    EXPECT_EQ(SigDigitsText(0.05, 3), "0.05");
    EXPECT_EQ(SigDigitsText(256.0, 8), "256.");
    EXPECT_EQ(SigDigitsText(-1.0, 8), "-1.");
    EXPECT_EQ(SigDigitsText(12.5, 8), "12.5");
}

// The near-diploid range includes its ends, 0.8 and 1.2, while the near-tetraploid range excludes
// 1.9 and 2.1. With two aneuploid rows the order must not matter: one of each class gives sentence
// 6 either way round, and two near-diploid ones (1.0 and 1.1) count as multiple.
TEST(Interpretation, ClassOfTheDnaIndexBounds) {
    struct Case {
        double d1, d2;
        int sentence;
    };
    const Case cases[] = {
        {-1.0, -1.0, 1},  // no aneuploid row: diploid
        {0.8, -1.0, 3},   {1.2, -1.0, 3},  {1.0, -1.0, 3},  // near-diploid
        {0.79, -1.0, 2},  {1.21, -1.0, 2}, {1.9, -1.0, 2},  {2.1, -1.0, 2},
        {1.91, -1.0, 4},  {2.09, -1.0, 4},                  // near-tetraploid
        {2.0, 1.0, 6},    {1.0, 2.0, 6},                    // tetraploid and near-diploid
        {2.0, 1.5, 5},    {1.5, 2.0, 5},   {1.0, 1.1, 5},   // multiple
    };
    for (const Case& c : cases) {
        Prepare();
        SetRow(0, 20.0, 10.0, 50.0, 1.0);
        SetRow(1, 25.0, 12.0, 30.0, c.d1);
        // The percentages are filled in even where the D.I. is -1, so the D.I. alone has to mark
        // this row as absent.
        SetRow(2, 15.0, 8.0, 20.0, c.d2);
        CINTERPRETATION();
        const auto lines = InterpAsLines();
        // Stops this test before the indexing below could read past the end of a short page.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], SuggestionText[0]);
        EXPECT_EQ(lines[1], SuggestionText[c.sentence]) << "d1=" << c.d1 << " d2=" << c.d2;
    }
}

// A score of 0 leaves out the note, so the page ends at the grade, its fourth line. The slot
// spread is 21 - 19 = 2, far below the first inter-model limit of 0.25*20+4 = 9, and the
// intra-model error of 1 and the BAD of 5 cost nothing either.
TEST(Interpretation, DiploidGradeWithoutNoteAtScoreZero) {
    Prepare();
    SetRow(0, 20.0, 12.0, 100.0, 1.0);
    cModelStats.SlotSErr(0, 1) = 1.0;
    cModelStats.SlotMinMax[0] = 19.0;
    cModelStats.SlotMinMax[1] = 21.0;
    CINTERPRETATION();
    EXPECT_EQ(InterpAsLines(), (std::vector<std::string>{
                                   "Dorvane suggestions (a guideline only):",
                                   "No abnormal DNA content is observed.",
                                   "The diploid %S=20., %G2=12.",
                                   "The S Phase confidence is good",
                               }));
    EXPECT_EQ(iConfidenceScore, 0);
    // The colour of the grade line is the grade number itself, 1 for good.
    EXPECT_EQ(cPanelColors.InterpLineColour(4), 1);
}

// Three of the four reasons score, 3 + 3 + 2 = 8, and the note lists them in a fixed order. The
// fourth, too few cells, stays silent because the diploid row holds 100 % of them. Each name is
// followed by a comma and a space, the last one too, so the expected text ends in ", ".
TEST(Interpretation, NoteNamesEveryReasonInOrder) {
    Prepare();
    SetRow(0, 20.0, 12.34, 100.0, 1.0);
    dblBadPct[0] = 31.0;                   // 3
    cModelStats.SlotSErr(0, 1) = 12.0;     // above 0.25*20+4 = 9: 3
    cModelStats.SlotMinMax[0] = 0.0;
    cModelStats.SlotMinMax[1] = 20.0;      // above 0.55*20+6 = 17: 2
    CINTERPRETATION();
    const auto lines = InterpAsLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "The diploid %S=20., %G2=12.3");
    EXPECT_EQ(lines[3], "The S Phase confidence is very poor");
    EXPECT_EQ(lines[4], "Note: BAD, intra-model error, inter-model error, ");
    EXPECT_EQ(cPanelColors.InterpLineColour(4), 4);
    // The note keeps colour 0 even under the worst grade; only the grade line above it is
    // coloured.
    EXPECT_EQ(cPanelColors.InterpLineColour(5), 0);
    EXPECT_EQ(iConfidenceScore, 8);
}

// Each reason gives its own points and the score is their sum, here 1 + 1 + 3 + 1 = 6. BAD and the
// two errors cost points when they are above a limit, the cell share when it is below one.
TEST(Confidence, PointsAndTheReductionFlag) {
    SetDefaultConfidenceLogic(cConfidenceLogic);
    double s = 20.0, bad = 25.0, cells = 25.0, inter = 10.0;
    int16_t flag = 0;
    double worstIntra = 9.5, midIntra = 6.0;
    CSPHASE_CONFIDENCE(&s, &bad, &cells, &worstIntra, &inter, &flag);
    EXPECT_EQ(iBadPoints, 1);
    EXPECT_EQ(iCellPoints, 1);
    EXPECT_EQ(iIntraPoints, 3);
    EXPECT_EQ(iInterPoints, 1);  // above 0.25*20+4 = 9
    EXPECT_EQ(iConfidenceScore, 6);
    // The flag lowers only the intra-model points, and not by a fixed amount: an error of 9.5
    // drops from 3 points to 2, one of 6.0 from 2 points to 0.
    flag = 1;
    CSPHASE_CONFIDENCE(&s, &bad, &cells, &worstIntra, &inter, &flag);
    EXPECT_EQ(iIntraPoints, 2);
    CSPHASE_CONFIDENCE(&s, &bad, &cells, &midIntra, &inter, &flag);
    EXPECT_EQ(iIntraPoints, 0);
    flag = 0;
    CSPHASE_CONFIDENCE(&s, &bad, &cells, &midIntra, &inter, &flag);
    EXPECT_EQ(iIntraPoints, 2);
    // Limits are strict: exactly at a limit costs nothing.
    double atBad = 20.0, atCells = 30.0, zero = 0.0;
    CSPHASE_CONFIDENCE(&s, &atBad, &atCells, &zero, &zero, &flag);
    EXPECT_EQ(iConfidenceScore, 0);
    // The grade steps up at scores 1, 3 and 6, the values tested here. The full score of 6 above
    // is therefore already "very poor".
    EXPECT_EQ(ConfidenceGrade(0), 1);
    EXPECT_EQ(ConfidenceGrade(1), 2);
    EXPECT_EQ(ConfidenceGrade(3), 3);
    EXPECT_EQ(ConfidenceGrade(6), 4);
}

// With four populations the page starts at the class sentence, without the heading the smaller
// cases have. Of the aneuploid rows only the one with the largest S phase gets a line of its own,
// here row 2 with 35 %; the others appear in the average.
TEST(Interpretation, FourPopulationsHaveNoHeadingAndNameTheLargestSPhase) {
    Prepare();
    cHistStats.lgDipAsPeak = 1;
    SetRow(0, -1.0, -1.0, 10.0, 1.0);
    SetRow(1, 20.0, 10.0, 40.0, 1.5);
    SetRow(2, 35.0, 10.0, 30.0, 2.5);
    SetRow(3, 25.0, 10.0, 20.0, 3.0);
    // Weighting the rows would give (40*20 + 30*35 + 20*25) / 90 = 26.1, so the "26." expected
    // below shows that the S average is read from this field and not worked out again. The G2
    // average is 10 under any weighting.
    cCycleStats.dblAvgAneuploidS = 26.0;
    CINTERPRETATION();
    const auto lines = InterpAsLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Multiple aneuploid DNA contents are observed.");
    EXPECT_EQ(lines[1], " Aneuploidy cases require careful examination!");
    EXPECT_EQ(lines[2], "The D.I. 2.5 aneuploid  %S=35., %G2=10.");
    EXPECT_EQ(lines[3], "The S Phase confidence is good");
    EXPECT_EQ(lines[4], "The average aneuploid %S=26., %G2=10.");
}

// Both S phases are 15 %, which makes this the tie case: the later row is printed first. A sort
// that keeps equal rows in table order would fail here.
TEST(Interpretation, TwoSeparateAneuploidsHigherSPhaseFirst) {
    Prepare();
    SetRow(0, 20.0, 10.0, 50.0, 1.0);
    SetRow(1, 15.0, 10.0, 30.0, 1.5);
    SetRow(2, 15.0, 10.0, 20.0, 2.5);
    CINTERPRETATION();
    std::vector<std::string> labels;
    for (const auto& l : InterpAsLines())
        if (l.rfind("The D.I. ", 0) == 0) labels.push_back(l);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "The D.I. 2.5 aneuploid  %S=15., %G2=10.");  // equal S: row 2 first
    EXPECT_EQ(labels[1], "The D.I. 1.5 aneuploid  %S=15., %G2=10.");
}

// The tetraploid population keeps its own line, and only the overlapping near-diploid row is
// merged with the diploid one. The average therefore divides by their 80 % of the cells, not by
// 100.
TEST(Interpretation, TetraploidWithNearDiploidAveragesTheNearDiploid) {
    Prepare();
    SetRow(0, 20.0, 10.0, 50.0, 1.0);
    SetRow(1, 30.0, 14.0, 30.0, 1.1);
    SetRow(2, 10.0, 20.0, 20.0, 2.0);
    cAnalysisVars.lgAn1Overlap = 1;
    CINTERPRETATION();
    const auto lines = InterpAsLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], SuggestionText[6]);
    EXPECT_EQ(lines[2], "The tetraploid %S=10., %G2=20.");
    // (50*20 + 30*30) / 80 = 23.75 and (50*10 + 30*14) / 80 = 11.5
    bool found = false;
    // The average is looked up anywhere on the page because its place depends on how many
    // confidence lines come before it. 23.75 is printed with three digits as 23.8.
    for (const auto& l : lines) found |= l == "The Ave. Dip.+Near-Dip. %S=23.8, %G2=11.5";
    EXPECT_TRUE(found);
}

// When the aneuploid overlaps the diploid, one line describes both populations together. Its S
// phase comes from dblTotalPctS and its G2 from the weighted rows, while the confidence is judged
// on averages over the two: the inter-model error from the averages of the slots, the intra-model
// error from the errors of the rows.
TEST(Interpretation, AverageOfAnOverlappingAneuploidUsesAllSlots) {
    Prepare();
    SetRow(0, 20.0, 10.0, 60.0, 1.0);
    SetRow(1, 30.0, 20.0, 40.0, 1.1);
    cAnalysisVars.lgAn1Overlap = 1;
    cCycleStats.dblTotalPctS = 24.0;
    cModelStats.SlotSErr(0, 1) = 1.0;
    cStatRow.Intra[1][kStatRowS][1] = 32.0;  // row 1 error 2
    // Slot 1 average 24, slot 2 average 40: spread 16 > 0.55*24+6 = 19.2? no; > 0.25*24+4 = 10: 1.
    for (int s = 1; s <= 2; ++s) {
        cModelExtras.SlotShare(0, s) = 0.6;
        cModelExtras.SlotShare(1, s) = 0.4;
    }
    cModelStats.SlotPctS(0, 1) = 20.0;
    cModelStats.SlotPctS(1, 1) = 30.0;
    cModelStats.SlotPctS(0, 2) = 40.0;
    cModelStats.SlotPctS(1, 2) = 40.0;
    double inter = 0, intra = 0;
    // Picks the rows that enter the average, one flag per row: the diploid and the first
    // aneuploid.
    const int16_t flags[4] = {1, 1, 0, 0};
    CPOPULATION_AVERAGES(flags, &inter, &intra);
    EXPECT_NEAR(inter, 16.0, 1e-12);
    // The row errors, 1 and 2, are weighted by the cell shares, 60 and 40, and added as squares:
    // the root of 60² + 80² is 100, which over 100 gives 1.0.
    EXPECT_NEAR(intra, std::sqrt(60.0 * 60.0 + 80.0 * 80.0) / 100.0, 1e-12);
    CINTERPRETATION();
    const auto lines = InterpAsLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], SuggestionText[3]);
    EXPECT_EQ(lines[2], "The average %S=24., %G2=14.");  // (40*20 + 60*10) * 0.01
    // The spread of 16 costs one point and the combined error of 1.0 none, so the score is 1 and
    // the grade one step below good.
    EXPECT_EQ(lines[3], "The S Phase confidence is fair");
    EXPECT_EQ(lines[4], "Note: inter-model error, ");
}

// While a confidence is still due, the texts are blanked but InterpLineCount is left as it was. A
// caller that walks the lines then gets four empty ones. The state moves on to 2940 all the same,
// so an unfitted slot does not stop the run.
TEST(Interpretation, NothingBeforeTheSlotFitsButTheOldLineCountStays) {
    Prepare();
    cModelSets.lgConfidenceDue = 1;
    cResultBlock.InterpLineCount = 4;
    TextCopy(cResultBlock.InterpLines(1), "old");
    TextCopy(cResultBlock.SummaryCell(0, 1), "old");
    states = 2930;
    CRESULT_TEXTS();
    EXPECT_EQ(cResultBlock.InterpLineCount, 4);
    EXPECT_STREQ(cResultBlock.InterpLines(1), "");
    EXPECT_STREQ(cResultBlock.SummaryCell(0, 1), "");
    EXPECT_STREQ(cResultBlock.BadSummaryLine, "");
    EXPECT_EQ(states, 2940);
    EXPECT_EQ(lgContinue, 1);
}

// Clears the curves that are drawn anew and leaves the raw histogram and the BAD curve, which
// later steps still need, as they are. The shade letter sets two values at once: 'S' and 'A' share
// curve style 2 and differ only in the shade mode.
TEST(ResultTexts, ClearsCurvesAndSetsTheCurveStyle) {
    Prepare();
    for (int c = 0; c < 14; ++c) cResultBlock.Curve[c](100) = 5.0f;
    cFitMisc.FitCurveWork(400) = 3.0;
    const struct {
        char shade;
        int style, mode;
    } cases[] = {{'N', 1, 1}, {'S', 2, 1}, {'A', 2, 2}};
    for (const auto& c : cases) {
        cAnalysisVars.Shadechar = c.shade;
        CRESULT_TEXTS();
        EXPECT_EQ(iCurveStyle, c.style) << c.shade;
        EXPECT_EQ(cAnalysisVars.iShadeMode, c.mode) << c.shade;
    }
    EXPECT_EQ(cResultBlock.Curve[kFitCurve](100), 0.0f);
    EXPECT_EQ(cFitMisc.FitCurveWork(400), 0.0);
    EXPECT_EQ(cResultBlock.Curve[kBadCurve](100), 5.0f);
    EXPECT_EQ(cResultBlock.Curve[kRawHistogram](100), 5.0f);
    // Indices 3 to 13 are all cleared, so the two curves that keep their 5.0 must lie below 3.
    for (int c = 3; c < 14; ++c) EXPECT_EQ(cResultBlock.Curve[c](100), 0.0f) << c;
}

// Row 0 of the table holds the headings and row s the figures of slot s. Each population takes two
// columns, S then G2, after the name and chi-square columns, so a "Two" model fills columns 0 to 5
// and leaves 6 empty even though a third population has values.
TEST(ModelComparison, CellsAndBadLineOfATwoCycleModel) {
    Prepare();
    TextCopy(cPeakParams.PeakMode, "Two");
    TextCopy(cModelSets.PopulationCode[0], "Dip");
    TextCopy(cModelSets.PopulationCode[1], "An ");
    for (int s = 1; s <= 6; ++s) {
        TextCopy(cModelSets.SlotCodeText(s), ("DA" + std::to_string(s)).c_str());
        cModelStats.SlotChiSquare(s) = s * 1.5;
        cModelStats.SlotPctS(0, s) = 20.0 + s;
        cModelStats.SlotPctG2(0, s) = 10.0;
        cModelStats.SlotPctS(1, s) = 30.0;
        cModelStats.SlotPctG2(1, s) = 12.25;
        cModelStats.SlotPctS(2, s) = 99.0;  // not shown for "Two"
    }
    cModelStats.SlotChiSquare(6) = 123456.789;  // wider than 8 characters: kept whole
    cModelSets.iStatsSlot = 2;
    dblBadPct[1] = 3.456;
    dblBadPct[2] = 12.0;
    CMODEL_COMPARISON();
    // Rows in the block count from 1, so the heading row 0 of this test is stored row 1.
    auto cell = [](int c, int r) { return std::string(TextView(cResultBlock.SummaryCell(c, r + 1))); };
    EXPECT_EQ(cell(0, 0), "Model          ");
    EXPECT_EQ(cell(1, 0), "Chis");
    EXPECT_EQ(cell(2, 0), "Dip S");
    EXPECT_EQ(cell(3, 0), "Dip G2");
    EXPECT_EQ(cell(4, 0), "An  S");
    EXPECT_EQ(cell(5, 0), "An  G2");
    EXPECT_EQ(cell(6, 0), "");
    EXPECT_EQ(cell(0, 3), "DA3");
    // Slot 3 has a chi-square of 3 * 1.5 = 4.5, printed with three decimals and padded on the left
    // so that the points line up.
    EXPECT_EQ(cell(1, 3), "  4.500");
    EXPECT_EQ(cell(2, 3), " 23.000");
    EXPECT_EQ(cell(5, 3), " 12.250");
    EXPECT_EQ(cell(6, 3), "");
    EXPECT_EQ(cell(1, 6), "123456.789");
    // The label comes from the slot in iStatsSlot, 2, not from the last slot filled. The BAD
    // values of a two-cycle model are read from entries 1 and 2, where the one-cycle tests above
    // use entry 0, and are padded to five characters.
    EXPECT_STREQ(cResultBlock.BadSummaryLine, "[DA2 BADs]:         Dip BAD= 3.46; An  BAD=12.00");
}

// The request must be cleared here: left at 1 it would still be standing when the engine goes on
// from state 1005.
TEST(PeakLabel, ClearsTheRepeatRequestAndGoesOn) {
    cPeakMarks.lgRepeatFit = 1;
    cFlagChars.Flag3 = 'Y';
    CPEAK_LABEL();
    EXPECT_EQ(cPeakMarks.lgRepeatFit, 0);
    EXPECT_EQ(states, 1005);
    EXPECT_EQ(lgContinue, 1);
}

// After the statistics the road runs through texts, curves and panel to 7900.
TEST(ResultRoad, FromTheTextsToThePlausibilityTest) {
    Prepare();
    cFlagChars.NFormat = 'D';
    cFitArrays.cModelLetter = 'N';
    cAnalysisRange.FirstChan = 1;
    cAnalysisRange.LastChan = 256;
    cFitParams.FitParam(1) = 1000.0;
    cFitParams.FitParam(2) = 60.0;
    cFitParams.FitParam(3) = 3.0;
    cFitParams.FitParam(4) = 200.0;
    cFitArrays.ixG2Mean = 6;
    cFitArrays.ixG2SD = 7;
    cFitParams.FitParam(6) = 118.0;
    cFitParams.FitParam(7) = 5.0;
    cFitParams.FitParam(5) = 20.0;
    // Prepare ran this before the parameters above were set, so it is repeated for the new ones.
    statsfix::CountsAsTheModelDrawn();
    SetRow(0, 25.0, 12.0, 100.0, 1.0);
    cPeakParams.dblDipG1Mean = 60.0;
    cAnalysisVars.dblRefG1Mean = 60.0;
    states = 2930;
    int16_t menu = 99, choice = 6, done = 0;
    // One call carries the engine through several states by itself. The checks below look at a
    // result of each stage on the way: interpretation, comparison table, panel and curves.
    CRUN_COMPUTE(&menu, &choice, &done);
    EXPECT_EQ(states, 8001);  // through 7900 to the wait after a fit
    EXPECT_GE(cResultBlock.InterpLineCount, 4);
    EXPECT_STREQ(cResultBlock.SummaryCell(0, 1), "Model          ");
    EXPECT_GT(cRegionStats.PanelLineCount, 10);
    EXPECT_STREQ(cResultBlock.PanelLines(2), " CELL  CYCLE");
    EXPECT_EQ(cCurveSelect.NumPlotPoints, 256);
    // Plot point k is channel k - 1.
    EXPECT_NEAR(cResultBlock.Curve[kDipG1](61), 1000.0f, 1e-3);
    // Point 119 is channel 118, the G2 mean, where the fitted curve has to reach the G2 height of
    // 200.
    EXPECT_GT(FitCurve(119), 199.0f);
}

}  // namespace

namespace {

// A second population whose G1 lies on the diploid G2 is that G2 unless it has a cycle of its own
// (an S phase and a G2 at twice its G1, each holding at least half a percent of all cells): it is
// named no aneuploid, and the interpretation says what the peak was taken for. A population off
// the diploid G2, one with its own cycle there (a near-tetraploid population, also where the fit
// left the diploid G2 without cells), or a population of low proliferation further from a diploid
// G2 that holds cells, is reported.
TEST(Interpretation, APeakOnTheDiploidG2IsNoAneuploid) {
    struct Case {
        const char* what;
        double an1G1, dipPctG2, an1PctG1, an1PctG2;
        int sentence;
        bool takenAsG2;
    };
    // The aneuploid percentages are shares of that population, which holds 40 % of all cells. A G2
    // of 1.0 % is thus 0.4 % of all cells and misses the half percent, while 15 % is 6 % and
    // passes.
    const Case cases[] = {
        {"on the G2 of a diploid without G2 cells, no G2 of its own", 100.0, 0.0, 76.0, 0.0, 1, true},
        {"on the G2 of a diploid without G2 cells, a G2 of 0.4 % of the cells", 100.0, 0.0, 75.0, 1.0, 1, true},
        {"a G1 peak alone on a cycling diploid's G2", 99.0, 15.0, 99.9, 0.0, 1, true},
        {"S phase but no G2 of its own on a cycling diploid's G2 (aggregates)", 100.0, 10.0, 75.0, 0.5, 1, true},
        {"a tetraploid with its own S and G2", 100.0, 15.0, 60.0, 15.0, 4, false},
        {"a tetraploid with its own S and G2 beside a diploid G2 without cells", 100.0, 0.0, 80.0, 6.0, 4, false},
        {"at D.I. 1.5 beside a diploid without G2 cells", 75.0, 0.0, 76.0, 0.0, 2, false},
        {"low proliferation at D.I. 1.90, more than 2 SDs from a diploid G2 with cells", 95.0, 12.0, 90.0, 5.0, 2, false},
        {"low proliferation at D.I. 1.97, within 2 SDs of that diploid G2", 98.5, 12.0, 90.0, 5.0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        auto& fa = cFitArrays;
        fa.cModelLetter = 'T';
        // The same two populations are described twice, in the peak and analysis variables here
        // and in the table rows below, and the two must agree: the D.I. is the aneuploid G1 over
        // the diploid G1, for example 99 / 50 = 1.98.
        fa.lgThirdCycle = 0;
        cHistStats.lgDipAsPeak = 0;
        auto& pp = cPeakParams;
        pp.dblDipG1Mean = 50.0;
        pp.dblDipG2Mean = 100.0;
        pp.dblAn1G1Mean = c.an1G1;
        auto& av = cAnalysisVars;
        av.dblDipPctG2 = c.dipPctG2;
        av.dblDipPctTotal = 60.0;
        av.dblAn1PctG1 = c.an1PctG1;
        av.dblAn1PctG2 = c.an1PctG2;
        av.dblAn1PctS = 100.0 - c.an1PctG1 - c.an1PctG2;
        av.dblAn1PctTotal = 40.0;
        SetRow(0, 20.0, c.dipPctG2, 60.0, 1.0);
        SetRow(1, av.dblAn1PctS, c.an1PctG2, 40.0, c.an1G1 / 50.0);
        CINTERPRETATION();
        std::string all;
        // The bar closes each line, so a search cannot match text that runs from one line into the
        // next.
        for (const std::string& line : InterpAsLines()) all += line + "|";
        EXPECT_NE(all.find(SuggestionText[c.sentence]), std::string::npos) << all;
        EXPECT_EQ(all.find("is taken as diploid G2.") != std::string::npos, c.takenAsG2) << all;
    }
}

// The 4C-peak note follows the figures shown, never the road the fit took: it stands where the 4C
// peak (the diploid G2 and the populations taken for it) holds more than 15 % of the cells and more
// than the diploid S phase (a cycling diploid's G2 holds fewer), and not beside a near-tetraploid
// population the page names. The peak is then named with the D.I. and the share the model shown
// gives it, printed with two decimals and one. A record of a folded peak that a document of an
// earlier version carries changes nothing.
TEST(Interpretation, TheTetraploidNoteFollowsTheFiguresShown) {
    struct Case {
        const char* what;
        double dipPctS, dipPctG2, dipTotal;
        double an1DI;     // -1: one cycle
        float storedDI;   // an earlier version's record of a folded peak
        int sentence;     // 0: none
        const char* named;  // "": no peak taken as diploid G2
    };
    // Both limits are strict and refer to all cells. With a diploid share of 60 %, a G2 of 30 % is
    // 0.6 * 30 = 18 % of all cells, against an S phase of 12 %, so the note stands. G2 and S at 20
    // % each are equal, so it does not.
    const Case cases[] = {
        {"a G2/M block: G2 30 %, S 20 %", 20.0, 30.0, 100.0, -1.0, 0.0f, 0, "The D.I. 1.98 peak (30.0% of cells) is taken as diploid G2."},
        {"a high-proliferation diploid: G2 18 %, S 30 %", 30.0, 18.0, 100.0, -1.0, 0.0f, 1, ""},
        {"the same figures with a record of a folded peak", 30.0, 18.0, 100.0, -1.0, 2.0f, 1, ""},
        {"G2 25 %, S 45 %", 45.0, 25.0, 100.0, -1.0, 0.0f, 1, ""},
        {"G2 and S 20 % each", 20.0, 20.0, 100.0, -1.0, 0.0f, 1, ""},
        {"G2 15.1 %, S 10 %", 10.0, 15.1, 100.0, -1.0, 0.0f, 0, "The D.I. 1.98 peak (15.1% of cells) is taken as diploid G2."},
        {"G2 14.9 %, S 10 %", 10.0, 14.9, 100.0, -1.0, 0.0f, 1, ""},
        {"beside an aneuploid at D.I. 1.5: a 4C peak of 18 % of the cells", 20.0, 30.0, 60.0, 1.5, 0.0f, 2,
         "The D.I. 1.98 peak (18.0% of cells) is taken as diploid G2."},
        {"beside a near-tetraploid population the page names", 20.0, 30.0, 60.0, 2.0, 0.0f, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        cFitArrays.cModelLetter = c.an1DI > 0.0 ? 'T' : 'N';
        cHistStats.FoldedPeakDI = c.storedDI;
        cHistStats.FoldedPeakPct = c.storedDI > 0.0f ? 25.0f : 0.0f;
        SetRow(0, c.dipPctS, c.dipPctG2, c.dipTotal, 1.0);
        // The D.I. printed for the peak is this G2/G1 ratio of the diploid row, not a fixed 2.
        cCycleStats.Row(PopRowIndex(0, kPopG2G1)) = 1.98;
        if (c.an1DI > 0.0) SetRow(1, 25.0, 12.0, 100.0 - c.dipTotal, c.an1DI);
        CINTERPRETATION();
        std::string all;
        for (const std::string& line : InterpAsLines()) all += line + "|";
        // Checks that exactly the expected class sentence is on the page. With sentence 0 none of
        // the six may appear, since the 4C note then takes the place of "No abnormal DNA content".
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(all.find(SuggestionText[k]) != std::string::npos, k == c.sentence) << k << ": " << all;
        EXPECT_EQ(all.find("A DNA-tetraploid population cannot be excluded.") != std::string::npos, *c.named != '\0') << all;
        if (*c.named != '\0')
            EXPECT_NE(all.find(std::string(c.named) + "|"), std::string::npos) << all;
        else
            EXPECT_EQ(all.find("taken as"), std::string::npos) << all;
    }
}

}  // namespace
