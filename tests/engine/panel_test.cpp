/*
 * Checks the result panel, the column of text lines and colours built from the statistics of a
 * finished fit. A fill function sets the global blocks for one or two cycles, the test changes a
 * few fields and picks the format, and CRESULT_PANEL writes the lines, their count, the cycle
 * titles and the menu permissions. The fill must come first, since it would overwrite the test's
 * own changes. Formats 'D', 'R' and 'M' give ever shorter panels from the same numbers. Some tests
 * compare the whole panel, others search it for the lines they care about.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/interp.h"
#include "engine/panel.h"
#include "statsfixture.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;  // text, colour

Lines PanelAsLines() {
    Lines out;
    for (int i = 1; i <= cRegionStats.PanelLineCount; ++i)
        out.emplace_back(std::string(TextView(cResultBlock.PanelLines(i))), cPanelColors.PanelLineColour(i));
    return out;
}

// The size check stops this helper at once, since comparing line by line could otherwise read past
// the end of the shorter list. Lines after the count, up to 66, must be empty, so text left from a
// longer panel fails here even when the count is right.
void ExpectPanel(const Lines& expected) {
    const Lines got = PanelAsLines();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << "line " << i + 1;
        EXPECT_EQ(got[i].second, expected[i].second) << "colour of line " << i + 1 << " \"" << got[i].first << "\"";
    }
    for (int i = cRegionStats.PanelLineCount + 1; i <= 66; ++i)
        EXPECT_TRUE(TextView(cResultBlock.PanelLines(i)).empty()) << "line " << i;
}

// The blocks as the statistics and slot passes leave them after a one-cycle fit whose model
// slots have been fitted.
void FillDiploidCycle() {
    statsfix::SetFittedCycles();
    SetDefaultConfidenceLogic(cConfidenceLogic);
    // With this flag at 0 the panel grades the S phase and adds a second range line from the
    // fitted slots. Setting it to 1 drops those slot range lines.
    cModelSets.lgConfidenceDue = 0;
    cModelSets.iStatsSlot = 1;
    // The ranges in brackets come with this setting, and the colour below is the 2 that the
    // expected range lines carry.
    cAnalysisVars.errchar = 'Y';
    cPanelColors.iRangeLineColour = 2;

    cPeakParams.dblDipG1Mean = 50.0;
    cPeakParams.dblDipG2Mean = 98.0;
    cAnalysisVars.dblDipG1CV = 4.5;
    cAnalysisVars.dblDipPctG1 = 60.25;
    cHistStats.dblDipG2CV = 3.9;
    cAnalysisVars.dblDipPctG2 = 12.5;
    cAnalysisVars.dblDipPctS = 27.25;
    cAnalysisVars.dblDipG2G1 = 1.96;
    cAnalysisVars.dblDipPctTotal = 100.0;
    cAnalysisVars.dblRefG1Mean = 50.0;

    // Half-widths of the first range line: S is 27.25 with 2.0 either way, shown as 25.250 to
    // 29.250, and G2 is 12.5 with 1.5 either way, shown as 11.000 to 14.000.
    cModelStats.SlotSErr(0, 1) = 2.0;
    cModelStats.SlotG2Err(0, 1) = 1.5;
    // Lowest and highest values over the slots, which make the second range line. Elements 0 and 1
    // hold S of the main cycle, 6 and 7 its G2; the first aneuploid cycle uses 2 and 3, and 8 and
    // 9.
    cModelStats.SlotMinMax[0] = 25.0;
    cModelStats.SlotMinMax[1] = 29.0;
    cModelStats.SlotMinMax[6] = 10.5;
    cModelStats.SlotMinMax[7] = 13.75;
    cModelStats.SlotChiSquare(1) = 1.234;

    // The rows start at -1 so that a value written by the panel stands out, such as the D.I.
    // expected in row 8.
    for (int i = 1; i <= 31; ++i) cCycleStats.Row(i) = -1.0;
    cCycleStats.Row(7) = 100.0;
    // At 12 percent this costs the S phase no point and its line keeps colour 1. The two-cycle
    // data use 22, which costs one point, and some tests 35, which costs three.
    dblBadPct[0] = 12.0;
    cFitOptions.OptDebris = 'Y';
    cFitOptions.OptAggregates = 'Y';
    cHistStats.dblPctAggregates = 3.5;
    cCycleStats.TotalCells = 20000;
    cCycleStats.dblRowPctDebris = 8.125;
    cFitArrays.cModelLetter = 'N';
    statsfix::CountsAsTheModelDrawn();
}

// A diploid and one aneuploid cycle ('T'), slots fitted.
void FillTwoCycles() {
    // Builds on the one-cycle data and overrides what differs, so a change to FillDiploidCycle
    // reaches the two-cycle tests as well.
    FillDiploidCycle();
    cFitArrays.cModelLetter = 'T';
    // Without aggregates the two-cycle panels expect the label "% B.D. =" and no "% Agg. =" line,
    // where the one-cycle panels expect "%B.A.D.=" and the aggregate share.
    cFitOptions.OptAggregates = 'N';
    dblBadPct[0] = 22.0;
    cAnalysisVars.dblDipPctTotal = 70.0;
    // Marks the diploid G2 as overlapped, which turns its line into "? %G2 ?=" with colour 3. The
    // aneuploid G2 line stays plain.
    cAnalysisVars.lgOverlapG2 = 1;

    cPeakParams.dblAn1G1Mean = 80.0;
    cPeakParams.dblAn1G2Mean = 156.0;
    cAnalysisVars.dblAn1CV = 3.25;
    cAnalysisVars.dblAn1PctG1 = 55.0;
    cAnalysisVars.dblAn1PctG2 = 15.0;
    cAnalysisVars.dblAn1PctS = 30.0;
    cAnalysisVars.dblAn1G2G1 = 1.95;
    cAnalysisVars.dblAn1PctTotal = 30.0;
    // The aneuploid S of 30 gets 5 either way, shown as 25.000 to 35.000, and its G2 of 15 gets
    // 2.5 either way, shown as 12.500 to 17.500.
    cModelStats.SlotSErr(1, 1) = 5.0;
    cModelStats.SlotG2Err(1, 1) = 2.5;
    cModelStats.SlotMinMax[2] = 20.0;
    cModelStats.SlotMinMax[3] = 40.0;
    cModelStats.SlotMinMax[8] = 13.0;
    cModelStats.SlotMinMax[9] = 17.5;

    // Population table rows 0 and 1, the shares and the snapshot bounds of row 1.
    const double row0[7] = {4.5, 60.25, 3.9, 12.5, 27.25, 1.96, 70.0};
    // One value more than row 0: the last is the D.I., the aneuploid G1 mean over the reference,
    // 80 / 50 = 1.6. The third value repeats the G1 CV, as the cycle has a single CV for both
    // peaks.
    const double row1[8] = {3.25, 55.0, 3.25, 15.0, 30.0, 1.95, 30.0, 1.6};
    for (int i = 0; i < 7; ++i) cCycleStats.Row(1 + i) = row0[i];
    for (int i = 0; i < 8; ++i) cCycleStats.Row(9 + i) = row1[i];
    // The average S weighted by the shares set below: 0.7 x 27.25 + 0.3 x 30 = 19.075 + 9 =
    // 28.075.
    cCycleStats.dblTotalPctS = 28.075;
    for (int s = 1; s <= 2; ++s) {
        cModelExtras.SlotShare(0, s) = 0.7;
        cModelExtras.SlotShare(1, s) = 0.3;
    }
    cModelStats.SlotPctS(0, 1) = 27.25;
    cModelStats.SlotPctS(1, 1) = 30.0;
    cModelStats.SlotPctS(0, 2) = 25.0;
    cModelStats.SlotPctS(1, 2) = 28.0;
    // FillDiploidCycle made this call while the model was still the one-cycle 'N', so it is made
    // again now that the second cycle is in place.
    statsfix::CountsAsTheModelDrawn();
}

// The full layout, with both peak means and CVs and blank lines between the blocks. Besides the
// text it pins the side effects of the call: the next state, the panel's valid flag, the menu
// permissions and the blocks that later steps read.
TEST(ResultPanel, OneCycleDetailed) {
    FillDiploidCycle();
    cFlagChars.NFormat = 'D';
    CRESULT_PANEL();
    ExpectPanel({
        {"", 0},
        {" CELL  CYCLE", 0},
        {"     DATA    ", 0},
        {"", 0},
        {"Mean G1=  50.000", 0},
        {"CV G1 =  4.500", 0},
        {"% G1 = 60.250", 0},
        {"", 0},
        {"Mean G2= 98.000", 0},
        {"CV G2 =  3.900", 0},
        {"% G2 = 12.500", 0},
        {"( 11.000- 14.000)", 2},
        {"( 10.500- 13.750)", 2},
        {"", 0},
        {"% S  = 27.250", 1},
        {"( 25.250- 29.250)", 2},
        {"( 25.000- 29.000)", 2},
        {"", 0},
        {"G2/G1 =  1.960", 0},
        {"%B.A.D.= 12.000", 0},
        {"% Agg. =  3.500", 0},
        {"Chi Sq.=  1.234", 0},
        {"Cell No.=20000", 0},
        {"% Debris=  8.125", 0},
    });
    EXPECT_EQ(states, 7900);
    EXPECT_EQ(lgContinue, 1);
    EXPECT_EQ(cRegionStats.lgPanelValid, 1);
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(702)], 1);
    // Commands 504 and 505 stay off in the detailed format; the reduced format turns them on.
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(504)], 0);
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(505)], 0);
    EXPECT_EQ(cRunControl[6], 1);
    EXPECT_DOUBLE_EQ(cCycleStats.Row(8), 1.0);  // diploid is the reference: D.I. 1, no line
    EXPECT_DOUBLE_EQ(cCycleStats.dblRowPctAggregates, 3.5);
    EXPECT_STREQ(cAnalysisVars.CycleTitle[0], " CELL  CYCLE");
    EXPECT_EQ(cHistStats.iBlankBeforeG2, 1);
}

// The reduced layout leaves out the means, the CVs, G2/G1 and the blanks inside the cycle, but
// keeps the closing lines from B.A.D. to debris.
TEST(ResultPanel, OneCycleReducedFormatGrantsItsCommands) {
    FillDiploidCycle();
    cFlagChars.NFormat = 'R';
    CRESULT_PANEL();
    ExpectPanel({
        {"", 0},
        {" CELL  CYCLE", 0},
        {"     DATA    ", 0},
        {"", 0},
        {"% G1 = 60.250", 0},
        {"% G2 = 12.500", 0},
        {"( 11.000- 14.000)", 2},
        {"( 10.500- 13.750)", 2},
        {"% S  = 27.250", 1},
        {"( 25.250- 29.250)", 2},
        {"( 25.000- 29.000)", 2},
        {"%B.A.D.= 12.000", 0},
        {"% Agg. =  3.500", 0},
        {"Chi Sq.=  1.234", 0},
        {"Cell No.=20000", 0},
        {"% Debris=  8.125", 0},
    });
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(504)], 1);
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(505)], 1);
}

// The minimal layout keeps the G2 and S lines with their ranges and ends there for a single cycle,
// without the closing block.
TEST(ResultPanel, OneCycleMinimal) {
    FillDiploidCycle();
    cFlagChars.NFormat = 'M';
    // Lines of an earlier, longer panel must not survive.
    for (int i = 1; i <= 66; ++i) TextCopy(cResultBlock.PanelLines(i), "old");
    CRESULT_PANEL();
    ExpectPanel({
        {"", 0},
        {" CELL  CYCLE", 0},
        {"     DATA    ", 0},
        {"% G2 = 12.500", 0},
        {"( 11.000- 14.000)", 2},
        {"( 10.500- 13.750)", 2},
        {"% S  = 27.250", 1},
        {"( 25.250- 29.250)", 2},
        {"( 25.000- 29.000)", 2},
    });
}

// The main cycle has no D.I. line because its G1 mean equals the reference, while the aneuploid
// cycle shows 1.600. Two blank lines separate the last cycle from the average and the closing
// block.
TEST(ResultPanel, TwoCyclesDetailed) {
    FillTwoCycles();
    cFlagChars.NFormat = 'D';
    CRESULT_PANEL();
    ExpectPanel({
        {"", 0},
        {"DIPLOID  CYCLE", 0},
        {"", 0},
        {"Mean G1=  50.000", 0},
        {"CV G1 =  4.500", 0},
        {"% G1 = 60.250", 0},
        {"", 0},
        {"Mean G2= 98.000", 0},
        {"CV G2 =  3.900", 0},
        {"? %G2 ?= 12.500", 3},
        {"( 11.000- 14.000)", 2},
        {"( 10.500- 13.750)", 2},
        {"", 0},
        {"% S  = 27.250", 2},  // B.A.D. above 20 costs a point: fair
        {"( 25.250- 29.250)", 2},
        {"( 25.000- 29.000)", 2},
        {"", 0},
        {"G2/G1 =  1.960", 0},
        {"% Tot = 70.000", 0},
        {"", 0},
        {"ANEUPL. CYCLE", 0},
        {"", 0},
        {"Mean G1=  80.000", 0},
        {"CV G1 =  3.250", 0},
        {"% G1 = 55.000", 0},
        {"", 0},
        {"Mean G2=156.000", 0},
        {"CV G2 =  3.250", 0},
        {"% G2 = 15.000", 0},
        {"( 12.500- 17.500)", 2},
        {"( 13.000- 17.500)", 2},
        {"", 0},
        {"% S  = 30.000", 2},  // B.A.D. and the inter-model spread: two points
        {"( 25.000- 35.000)", 2},
        {"( 20.000- 40.000)", 2},
        {"", 0},
        {"G2/G1 =  1.950", 0},
        {"% Tot = 30.000", 0},
        {"D.I.   =  1.600", 0},
        {"", 0},
        {"", 0},
        {"Ave. %S= 28.075", 0},
        {"% B.D. = 22.000", 0},
        {"Chi Sq.=  1.234", 0},
        {"Cell No.=20000", 0},
        {"% Debris=  8.125", 0},
    });
    EXPECT_STREQ(cAnalysisVars.CycleTitle[0], "DIPLOID  CYCL");  // cut to the 14-character field with its terminator
    EXPECT_STREQ(cAnalysisVars.CycleTitle[1], "ANEUPL. CYCLE");
    // The score is a global that each grading overwrites, so after the call it holds the result of
    // the last one.
    EXPECT_EQ(iConfidenceScore, 1);  // the average: B.A.D. only
}

TEST(ResultPanel, TwoCyclesReduced) {
    FillTwoCycles();
    cFlagChars.NFormat = 'R';
    CRESULT_PANEL();
    ExpectPanel({
        {"", 0},
        {"DIPLOID  CYCLE", 0},
        {"", 0},
        {"% G1 = 60.250", 0},
        {"? %G2 ?= 12.500", 3},
        {"( 11.000- 14.000)", 2},
        {"( 10.500- 13.750)", 2},
        {"% S  = 27.250", 2},
        {"( 25.250- 29.250)", 2},
        {"( 25.000- 29.000)", 2},
        {"% Tot = 70.000", 0},
        {"", 0},
        {"ANEUPL. CYCLE", 0},
        {"", 0},
        {"% G1 = 55.000", 0},
        {"% G2 = 15.000", 0},
        {"( 12.500- 17.500)", 2},
        {"( 13.000- 17.500)", 2},
        {"% S  = 30.000", 2},
        {"( 25.000- 35.000)", 2},
        {"( 20.000- 40.000)", 2},
        {"% Tot = 30.000", 0},
        {"D.I.   =  1.600", 0},
        {"", 0},
        {"", 0},
        {"Ave. %S= 28.075", 0},
        {"% B.D. = 22.000", 0},
        {"Chi Sq.=  1.234", 0},
        {"Cell No.=20000", 0},
        {"% Debris=  8.125", 0},
    });
}

// Even the shortest two-cycle panel keeps each cycle's share, the aneuploid D.I. and the average
// S, but drops "% G1 =" and the lines after the average.
TEST(ResultPanel, TwoCyclesMinimal) {
    FillTwoCycles();
    cFlagChars.NFormat = 'M';
    CRESULT_PANEL();
    ExpectPanel({
        {"", 0},
        {"DIPLOID  CYCLE", 0},
        {"? %G2 ?= 12.500", 3},
        {"( 11.000- 14.000)", 2},
        {"( 10.500- 13.750)", 2},
        {"% S  = 27.250", 2},
        {"( 25.250- 29.250)", 2},
        {"( 25.000- 29.000)", 2},
        {"% Tot = 70.000", 0},
        {"", 0},
        {"ANEUPL. CYCLE", 0},
        {"% G2 = 15.000", 0},
        {"( 12.500- 17.500)", 2},
        {"( 13.000- 17.500)", 2},
        {"% S  = 30.000", 2},
        {"( 25.000- 35.000)", 2},
        {"( 20.000- 40.000)", 2},
        {"% Tot = 30.000", 0},
        {"D.I.   =  1.600", 0},
        {"", 0},
        {"", 0},
        {"Ave. %S= 28.075", 0},
    });
}

// Without fitted slots the S lines lose their grade colours and go back to 0. The aneuploid cycle
// is still marked with colour 3, because its share was lowered to 19 percent.
TEST(ResultPanel, BeforeTheSlotFitsOnlyOverlapAndSmallPopulationsAreMarked) {
    FillTwoCycles();
    cFlagChars.NFormat = 'R';
    cModelSets.lgConfidenceDue = 1;
    cAnalysisVars.dblAn1PctTotal = 19.0;
    CRESULT_PANEL();
    const Lines got = PanelAsLines();
    std::vector<std::pair<std::string, int>> sLines;
    for (const auto& l : got)
        if (l.first.find("%S") != std::string::npos || l.first.find("% S") != std::string::npos) sLines.push_back(l);
    ASSERT_EQ(sLines.size(), 3u);
    EXPECT_EQ(sLines[0], std::make_pair(std::string("% S  = 27.250"), 0));
    EXPECT_EQ(sLines[1], std::make_pair(std::string("? %S ? = 30.000"), 3));
    EXPECT_EQ(sLines[2], std::make_pair(std::string("Ave. %S= 28.075"), 0));
    // Only the error range of the fit itself: no slot range lines without fitted slots.
    int ranges = 0;
    // Counts the lines that begin with a bracket. With fitted slots there would be eight, two for
    // each G2 and S value.
    for (const auto& l : got) ranges += l.first.rfind("(", 0) == 0;
    EXPECT_EQ(ranges, 4);  // G2 and S of two cycles
}

TEST(ResultPanel, OverlapRaisesTheGradeAndAPoorAverageIsMarked) {
    FillTwoCycles();
    cFlagChars.NFormat = 'M';
    cAnalysisVars.lgPeaksOverlap = 1;
    dblBadPct[0] = 35.0;              // 3 points for every grading
    cCycleStats.dblTotalPctS = 28.075;
    CRESULT_PANEL();
    const Lines got = PanelAsLines();
    // The expectations inside the loop run only when a matching line exists, so these flags make
    // the test fail if a marked line is absent.
    bool sawMain = false, sawAverage = false;
    for (const auto& l : got) {
        if (l.first == "? %S ? = 27.250") {
            sawMain = true;
            EXPECT_EQ(l.second, 3);  // B.A.D. 3 points, raised to at least THRESH2: poor
        }
        if (l.first == "?Ave.%S= 28.075") {
            sawAverage = true;
            // A marked average has its own colour, 4, while a marked cycle line has 3.
            EXPECT_EQ(l.second, 4);
        }
    }
    EXPECT_TRUE(sawMain);
    EXPECT_TRUE(sawAverage);
}

// Three cycles with error ranges need room, so every cycle gets one "CV   =" line instead of two
// and loses its G2 mean. The blank before the G2 block goes too, which the flag checked below
// records.
TEST(ResultPanel, ThreeCyclesWithErrorsAreCompact) {
    FillTwoCycles();
    cFlagChars.NFormat = 'D';
    cFitArrays.lgThirdCycle = 1;
    cPeakParams.dblAn2G1Mean = 100.0;
    cAnalysisVars.dblAn2CV = 2.0;
    cAnalysisVars.dblAn2PctTotal = 10.0;
    CRESULT_PANEL();
    const Lines got = PanelAsLines();
    int cvCompact = 0, meanG2 = 0, cvG2 = 0, titles = 0;
    for (const auto& l : got) {
        cvCompact += l.first.rfind("CV   = ", 0) == 0;
        meanG2 += l.first.rfind("Mean G2=", 0) == 0;
        cvG2 += l.first.rfind("CV G2 =", 0) == 0;
        titles += l.first == "ANEUPL. CYCLE";
    }
    EXPECT_EQ(cvCompact, 3);
    EXPECT_EQ(meanG2, 0);
    EXPECT_EQ(cvG2, 0);
    EXPECT_EQ(titles, 2);
    EXPECT_EQ(cHistStats.iBlankBeforeG2, 0);
    // No blank between "% G1 =" and the G2 block.
    for (std::size_t i = 0; i + 1 < got.size(); ++i) {
        if (got[i].first.rfind("% G1 =", 0) == 0) {
            EXPECT_NE(got[i + 1].first, "") << i;
        }
    }
}

// The data are chosen to ask for one line more than the panel holds. A mark in the text field
// right behind the lines shows whether the last write ran over.
TEST(ResultPanel, NeverWritesPastItsSixtySixLines) {
    FillTwoCycles();
    cFlagChars.NFormat = 'D';
    cModelSets.lgConfidenceDue = 1;
    cFitArrays.lgThirdCycle = 1;
    cPeakParams.dblAn2G1Mean = 100.0;
    cHistStats.lgNoisePeak = 1;
    cFitOptions.iNoisePeakType = 3;
    cFitParams.NoisePkMean = 20.0;
    cAnalysisVars.dblNoisePkCV = 6.0;
    cAnalysisVars.dblNoisePkPct = 4.0;
    cFitOptions.OptAggregates = 'Y';
    cAnalysisVars.dblRefG1Mean = 40.0;  // one D.I. line more: 67 lines to write
    const char* after = "next block";
    TextCopy(cResultBlock.InterpLines(1), after);  // the field that follows the panel lines
    CRESULT_PANEL();
    EXPECT_EQ(cRegionStats.PanelLineCount, 66);
    // The debris line, which would follow the cell number, is the one dropped; the lines before it
    // are kept in order.
    EXPECT_EQ(std::string(TextView(cResultBlock.PanelLines(66))), "Cell No.=20000");
    EXPECT_STREQ(cResultBlock.InterpLines(1), after);
    EXPECT_STREQ(cAnalysisVars.CycleTitle[2], "ANEUPLOID  PK");
}

// When the diploid counts as an added peak, the main cycle takes the aneuploid title and a second
// average follows the first, taken from dblAvgAneuploidS.
TEST(ResultPanel, DiploidAsAddedPeakAveragesTheAneuploidRows) {
    FillTwoCycles();
    cFlagChars.NFormat = 'M';
    cHistStats.lgDipAsPeak = 1;
    cCycleStats.dblAvgAneuploidS = 29.5;
    dblBadPct[0] = 35.0;  // every grading scores 3: both averages are marked
    CRESULT_PANEL();
    const Lines got = PanelAsLines();
    EXPECT_EQ(got[1].first, " ANEUPL.  CYCLE");
    // The panel shows all 15 characters of the title, but the stored copy has room for 13 and the
    // terminator.
    EXPECT_STREQ(cAnalysisVars.CycleTitle[0], " ANEUPL.  CYC");
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], std::make_pair(std::string("?Ave.%S= 28.075"), 4));
    EXPECT_EQ(got.back(), std::make_pair(std::string("?AvAn%S= 29.500"), 4));
}

TEST(ResultPanel, PeakLinesAndTitles) {
    FillDiploidCycle();
    cFlagChars.NFormat = 'R';
    cFitArrays.cModelLetter = 'O';
    cFitOptions.iAddPeakType = 2;
    // The mean of the added peak is read through this index, so position 7 must hold the 25. Over
    // the reference of 50 that gives the D.I. of 0.500.
    cFitArrays.ixOvlMean = 7;
    cFitParams.FitParam(7) = 25.0;
    cAnalysisVars.dblAddedPkCV = 8.0;
    cAnalysisVars.dblAddedPkPct = 0.0;
    CRESULT_PANEL();
    const Lines got = PanelAsLines();
    // Title line of a not-'N' model with the diploid as main cycle, then the added peak block.
    EXPECT_EQ(got[1].first, "DIPLOID  CYCLE");
    std::vector<std::string> texts;
    for (const auto& l : got) texts.push_back(l.first);
    const auto it = std::find(texts.begin(), texts.end(), "APOPTOT. PEAK");
    // Stops the test if the title is not found, since the lines around it are then read relative
    // to this position.
    ASSERT_NE(it, texts.end());
    EXPECT_EQ(*(it - 1), "");
    EXPECT_EQ(*(it - 2), "");
    EXPECT_EQ(*(it + 1), "");
    EXPECT_EQ(*(it + 2), "Mean =  25.000");
    EXPECT_EQ(*(it + 3), "CV =   8.000");
    EXPECT_EQ(*(it + 4), "D.I. =  0.500");  // no "% Tot" line for a share of 0
    EXPECT_STREQ(cAnalysisVars.CycleTitle[3], "APOPTOT. PEAK");
}

// For G2, 1 less 3 would be -2 and is shown as 0; for S, 98 plus 5 would be 103 and is shown as
// 99.9. The other ends, 4 and 93, are unchanged. Elements 4 and 7 are the first range lines of G2
// and S in the minimal layout.
TEST(ResultPanel, ErrorRangesStayWithinZeroAndNinetyNinePointNine) {
    FillDiploidCycle();
    cFlagChars.NFormat = 'M';
    cAnalysisVars.dblDipPctG2 = 1.0;
    cModelStats.SlotG2Err(0, 1) = 3.0;
    cAnalysisVars.dblDipPctS = 98.0;
    cModelStats.SlotSErr(0, 1) = 5.0;
    CRESULT_PANEL();
    const Lines got = PanelAsLines();
    EXPECT_EQ(got[4].first, "(  0.000-  4.000)");
    EXPECT_EQ(got[7].first, "( 93.000- 99.900)");
}

// With a reference of 40 the main cycle's D.I. is 50 / 40 = 1.25. As it is no longer 1, it gets a
// line of its own, the last one in the minimal layout.
TEST(ResultPanel, AnAneuploidReferenceGivesTheMainCycleADILine) {
    FillDiploidCycle();
    cFlagChars.NFormat = 'M';
    cAnalysisVars.dblRefG1Mean = 40.0;
    CRESULT_PANEL();
    EXPECT_DOUBLE_EQ(cCycleStats.Row(8), 1.25);
    EXPECT_EQ(std::string(TextView(cResultBlock.PanelLines(cRegionStats.PanelLineCount))), "D.I.   =  1.250");
}

}  // namespace
