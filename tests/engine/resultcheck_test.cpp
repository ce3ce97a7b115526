/*
 * Exercises the steps that follow a fit: judging whether the populations are believable, resetting
 * the result tables, setting the menu permissions and choosing the next label. The steps
 * communicate through globals, where states holds the label to run next and lgContinue tells
 * whether to go on without waiting for the host. Tests therefore set the label, the choice and the
 * flags a step reads, call it directly or through the driver, and check where control ends up.
 * Several plant values beforehand to tell a written result from an untouched one.
 */
#include <gtest/gtest.h>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/resultcheck.h"

namespace {

// A plausible two-cycle result: both populations well represented and separated.
void SetPlausibleTwoCycle() {
    TextCopy(cPeakParams.PeakMode, "Two");
    // Half of 255 is 127.5, so a G1 mean of 128 in the cases below is just past the half range.
    cPeakParams.iLastChannel = 255;
    cPeakParams.dblDipG1Mean = 50;
    cPeakParams.dblDipG2Mean = 100;
    cPeakParams.dblAn1G1Mean = 75;
    cPeakParams.dblAn1G2Mean = 150;
    auto& av = cAnalysisVars;
    av.dblDipPctG1 = 60;
    av.dblDipPctTotal = 50;
    av.dblAn1PctG1 = 55;
    av.dblAn1PctTotal = 50;
    av.dblDipCV = 4;
    av.dblAn1CV = 4;
    // The index must name the same parameter that is filled on the next line, since the G2 width
    // is looked up through it.
    cFitArrays.ixG2SD = 6;
    cFitParams.FitParam(6) = 4.0;
}

struct PlausibleCase {
    const char* name;
    // Spoils one aspect of the plausible baseline and runs after it is set up; it is a plain
    // function pointer, so the lambdas may not capture anything.
    void (*change)();
    const char* modeAfter;
    int16_t implausible;
};

class Plausibility : public ::testing::TestWithParam<PlausibleCase> {};

TEST_P(Plausibility, ReducesTheModelAtTheFirstFailingTest) {
    SetPlausibleTwoCycle();
    GetParam().change();
    // Starts at -1 so that a plausible result has to be written as 0 and cannot pass by being left
    // alone.
    int16_t implausible = -1;
    CANEUPLOID_PLAUSIBLE(&implausible);
    EXPECT_STREQ(cPeakParams.PeakMode, GetParam().modeAfter);
    EXPECT_EQ(implausible, GetParam().implausible);
}

INSTANTIATE_TEST_SUITE_P(
    ResultCheck, Plausibility,
    ::testing::Values(
        PlausibleCase{"plausible", [] {}, "Two", 0},
        PlausibleCase{"tinyDiploid", [] { cAnalysisVars.dblDipPctG1 = 5; }, "Reg", 1},
        PlausibleCase{"cvAtLimitPasses", [] { cAnalysisVars.dblAn1CV = 18; }, "Two", 0},
        PlausibleCase{"cvAboveLimit", [] { cAnalysisVars.dblAn1CV = 18.01; }, "Reg", 1},
        PlausibleCase{"meanAtTenPasses", [] { cPeakParams.dblDipG1Mean = 10; }, "Two", 0},
        PlausibleCase{"meanBelowTen", [] { cPeakParams.dblDipG1Mean = 9.9; }, "Reg", 1},
        PlausibleCase{"meanPastHalfRange", [] { cPeakParams.dblAn1G1Mean = 128; }, "Reg", 1},
        PlausibleCase{"threeCyclesBecomeTwo",
                      [] {
                          // Starts one model higher: losing the third population steps down to
                          // "Two" and not straight to "Reg", because the first two still pass.
                          TextCopy(cPeakParams.PeakMode, "Thr");
                          cAnalysisVars.dblAn2PctG1 = 1;  // third population too small
                          cAnalysisVars.dblAn2PctTotal = 1;
                      },
                      "Two", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResultCheck, RegularModeIsAlwaysPlausible) {
    TextCopy(cPeakParams.PeakMode, "Reg");
    int16_t implausible = -1;
    CANEUPLOID_PLAUSIBLE(&implausible);
    EXPECT_EQ(implausible, 0);
}

TEST(ResultCheck, Label2919ResetsEveryResultButTheUnwrittenCV) {
    // Plants 5.0 in each row, so the one element the reset skips can be told from those it sets to
    // -1.
    for (int i = 1; i <= 31; ++i) cCycleStats.Row(i) = 5.0;
    cAnalysisRange.LastChan = 240;
    states = 2919;
    CRESET_RESULTS();
    for (int i = 1; i <= 31; ++i) {
        if (i == 19) {
            EXPECT_EQ(cCycleStats.Row(i), 5.0);
        } else {
            EXPECT_EQ(cCycleStats.Row(i), -1.0) << i;
        }
    }
    for (double b : dblBadRow) EXPECT_EQ(b, -1.0);
    EXPECT_EQ(cAnalysisVars.lgResultsReset, 1);
    EXPECT_FLOAT_EQ(cHistStats.NoisePeakLastCh, 240.0f);
    EXPECT_EQ(states, 2920);
    EXPECT_EQ(lgContinue, 1);
}

TEST(ResultCheck, Label7900PreparesTheConfidenceFitsOrLeavesAutomaticMode) {
    cModelSelect.lgAutomatic = 1;
    cModelSets.lgConfidenceDue = 1;
    iChoice = 0;
    CCHECK_ANEUPLOID();
    // Choice 8 at label 8001 asks for the confidence fits, and the cleared continue flag hands
    // control back to the host first.
    EXPECT_EQ(iChoice, 8);
    EXPECT_EQ(states, 8001);
    EXPECT_EQ(cScaleFlags.lgAutoConfidence, 1);
    EXPECT_EQ(lgContinue, 0);

    // The second call builds on the first: automatic mode and the confidence flag are both still
    // on and must now be switched off.
    cModelSets.lgConfidenceDue = 0;
    CCHECK_ANEUPLOID();
    EXPECT_EQ(cModelSelect.lgAutomatic, 0);
    EXPECT_EQ(cScaleFlags.lgAutoConfidence, 0);
}

TEST(ResultCheck, Label8151SetsThePermissionsAfterAFit) {
    cFlagChars.NFormat = 'D';
    cMenuPermission.Enable[PermissionIndex(201)] = 1;
    CSTEP_8151();
    // PermissionIndex turns a menu code into its array position, so the planted 1 for code 201
    // shows that the step withdraws permissions as well as granting them.
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(201)], 0);
    for (int code : {101, 301, 501, 502, 503}) EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(code)], 1) << code;
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(102)], 0);
    EXPECT_EQ(states, 2919);

    // File 1 of 3 is loaded, so there is a next one to go to. The format changes in the same call,
    // which is why code 301 is withdrawn here.
    iNumFiles = 3;
    cHistStats.FileNumber = 1;
    cFlagChars.NFormat = 'M';
    CSTEP_8151();
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(102)], 1);
    EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(301)], 0);
}

TEST(ResultCheck, Label8249RoadsByChoice) {
    struct Row {
        int16_t choice;
        int16_t seriesActive, seriesNext;
        int16_t expectState;
        int16_t expectContinue;
    };
    // Choice 9 leads to label 200 unless a next series is flagged while none is active, which
    // leads to 111 as choice 0 does. Choices without a road, such as 4, keep the label and clear
    // the continue flag.
    const Row rows[] = {
        {0, 0, 0, 111, 1}, {9, 0, 0, 200, 1}, {9, 1, 1, 200, 1}, {9, 0, 1, 111, 1},
        {10, 0, 0, 9999, 1}, {4, 0, 0, 8249, 0}, {701, 0, 0, 8249, 0},
    };
    for (const Row& r : rows) {
        // The step overwrites the label, so it has to be set again for each row.
        states = 8249;
        iChoice = r.choice;
        lgSeriesActive = r.seriesActive;
        lgSeriesNext = r.seriesNext;
        CSTEP_8249();
        EXPECT_EQ(states, r.expectState) << r.choice;
        EXPECT_EQ(lgContinue, r.expectContinue) << r.choice;
    }
}

TEST(ResultCheck, NextDataRoadEndsAtTheInputLabelThroughTheDriver) {
    states = 8001;
    cAnalysisVars.lgResultsReset = 1;
    int16_t menu = 7, choice = 10, done = 0;
    CRUN_COMPUTE(&menu, &choice, &done);
    EXPECT_EQ(states, 10);
}

TEST(ResultCheck, UnexpectedChoiceAt8001WithResultsClearedWaits) {
    states = 8001;
    cAnalysisVars.lgResultsReset = 0;
    int16_t menu = 99, choice = 4, done = 0;
    // A choice without a road must end the driver's loop; if the step kept the continue flag set
    // at an unchanged label, the call would never come back.
    CRUN_COMPUTE(&menu, &choice, &done);  // must return
    EXPECT_EQ(states, 8001);
}

TEST(ResultCheck, Choice13KeepsTheShownSlot) {
    states = 8001;
    cAnalysisVars.lgResultsReset = 1;
    // The two slots differ on purpose, so a switch to the automatic one would be seen. The label
    // 2920 then leads on to the statistics for the kept slot.
    cModelSets.iStatsSlot = 4;
    cModelSelect.iAutoSlot = 2;  // the slot selection would show slot 2
    iChoice = 13;
    CMODEL_SLOT_STEP();
    EXPECT_EQ(cModelSets.iStatsSlot, 4);
    EXPECT_EQ(states, 2920);
}

}  // namespace
