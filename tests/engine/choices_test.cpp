/*
 * Checks how the engine reacts to menu choices: which choices are enabled, which label runs next
 * and whether the engine goes on or waits for the user. The engine works on shared globals, where
 * states holds the label to run next and lgContinue says whether to carry on. Each test therefore
 * sets globals first, runs engine code and reads the globals back. Some tests call one step
 * function directly to see a single transition; others send a menu and choice pair through
 * CRUN_COMPUTE and compare the chain of labels it ran. Tables of cases cover the start of an
 * analysis and the waiting labels.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/choices.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "engine/peakanalysis.h"

namespace {

// Runs one pair and returns the labels the dispatcher ran.
std::vector<int> RunPair(int16_t menu, int16_t choice) {
    std::vector<int> labels;
    // The trace text is the only source for the path taken, since states shows just the last stop.
    // The lambda holds a reference to the local vector, so the sink must not outlive this
    // function.
    SetEngineTraceSink([&](const char* t) {
        int label = 0;
        // Trace lines of another form give no conversion and are skipped. For example, a line
        // ending in "states=639" adds 639, so the vector keeps the order in which labels ran.
        if (std::sscanf(t, "calling FTRAN_OPS (Ccompute).  states=%d", &label) == 1) labels.push_back(label);
    });
    int16_t done = 0;
    CRUN_COMPUTE(&menu, &choice, &done);
    // Must come before the return: a sink left in place would write into a vector that no longer
    // exists.
    SetEngineTraceSink(nullptr);
    return labels;
}

// The five pairs fit the index (last two digits - 1) * 7 + hundreds - 1. For 702 that is 1 * 7 + 6
// = 13, and for 706 it is 5 * 7 + 6 = 41.
TEST(Permissions, EntryOfACodeFollowsTheMenuChoiceRule) {
    cMenuPermission.Enable[0] = 1;   // 101
    cMenuPermission.Enable[1] = 2;   // 201
    cMenuPermission.Enable[13] = 3;  // 702
    cMenuPermission.Enable[4] = 4;   // 501
    cMenuPermission.Enable[41] = 5;  // 706
    EXPECT_EQ(CMENU_PERMISSION(101), 1);
    EXPECT_EQ(CMENU_PERMISSION(201), 2);
    EXPECT_EQ(CMENU_PERMISSION(702), 3);
    EXPECT_EQ(CMENU_PERMISSION(501), 4);
    EXPECT_EQ(CMENU_PERMISSION(706), 5);
    // Codes outside the table must read as 0, not as some other entry. By the index rule 801 would
    // give 7, which is the entry of 102, and 0 would give a negative index.
    for (int16_t code : {0, 100, 107, 801, 9, -101, 32767}) EXPECT_EQ(CMENU_PERMISSION(code), 0) << code;
}

// ---- start of an analysis ---------------------------------------------------------------------

struct StartCase {
    const char* name;
    const char* peakMode;
    int16_t iPeakMode;
    int16_t newAnalysis;
    char autoDetect;
    int16_t expectState;
};

class StartAnalysis : public ::testing::TestWithParam<StartCase> {};

// The kept model counts only when iPeakMode is set and no new analysis was asked for; its number
// then picks the label. Without it, auto-detection leads to 950, and otherwise the engine goes to
// 615 to ask.
TEST_P(StartAnalysis, GoesOnWithTheKeptModelOrWaitsForAChoice) {
    const StartCase& c = GetParam();
    TextCopy(cPeakParams.PeakMode, c.peakMode);
    cPeakMarks.iPeakMode = c.iPeakMode;
    cPeakMarks.lgNewAnalysis = c.newAnalysis;
    cFlagChars.AutoDetectCycle = c.autoDetect;
    // Set to the opposite of the expected result, as is the 701 entry below, so the checks prove
    // that the call itself clears them.
    cFitArrays.lgThirdCycle = 1;
    cMenuPermission.Enable[PermissionIndex(701)] = 1;
    states = 600;
    CSTART_ANALYSIS();
    EXPECT_EQ(states, c.expectState);
    EXPECT_EQ(lgContinue, 1);
    EXPECT_EQ(cFitArrays.lgThirdCycle, 0);
    EXPECT_EQ(cModelSets.lgConfidenceDue, 1);
    EXPECT_EQ(CMENU_PERMISSION(701), 0);  // the table starts afresh
    for (int code : {101, 103, 104, 406, 201}) EXPECT_EQ(CMENU_PERMISSION(code), 1) << code;
    // Code 203 is enabled only on the way to 615, where no model has been settled yet.
    EXPECT_EQ(CMENU_PERMISSION(203), c.expectState == 615 ? 1 : 0);
}

// The new-analysis case also has auto-detection on, yet expects 615 and not 950: the new-analysis
// flag outranks both the kept model and auto-detection.
INSTANTIATE_TEST_SUITE_P(
    Label600, StartAnalysis,
    ::testing::Values(StartCase{"Reg", "Reg", 1, 0, 'N', 700}, StartCase{"Add", "Add", 2, 0, 'N', 858},
                      StartCase{"Asy", "Asy", 3, 0, 'N', 900}, StartCase{"Two", "Two", 4, 0, 'N', 951},
                      StartCase{"Thr", "Thr", 5, 0, 'N', 950},
                      StartCase{"NewAnalysisIgnoresTheKeptModel", "Thr", 5, 1, 'Y', 615},
                      StartCase{"AutoDetect", "", 0, 0, 'Y', 950}, StartCase{"NoModel", "", 0, 0, 'N', 615},
                      StartCase{"ModeTextWithoutNumber", "Reg", 0, 0, 'N', 615}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

InputRunCounters gCounters;
InputRunCounters ReadCounters() { return gCounters; }

class WithInputCounters : public ::testing::Test {
protected:
    void SetUp() override {
        gCounters = InputRunCounters{};
        SetInputRunCountersReader(&ReadCounters);
    }
    // The reader is global, so it is taken out again to keep these counters from reaching later
    // tests.
    void TearDown() override { SetInputRunCountersReader(nullptr); }
};

// Regate alone gives label 11 and stops. With DnaRun also set, the same call gives 639, so DnaRun
// is what keeps the run inside the engine.
TEST_F(WithInputCounters, RegateOutsideTheDnaListHandsBackToTheInputEngine) {
    gCounters.Regate = 1;
    states = 615;
    CNEXT_IN_SERIES();
    EXPECT_EQ(states, 11);
    EXPECT_EQ(lgContinue, 0);
    gCounters.DnaRun = 1;
    CNEXT_IN_SERIES();
    EXPECT_EQ(states, 639);
    EXPECT_EQ(lgContinue, 0);
}

TEST_F(WithInputCounters, MoreDataRuleForCode102) {
    // Last file of the run with DNA windows left: enabled.
    iNumFiles = 2;
    // File 2 of 2 is the last one, and index 1 of 3 leaves windows to do. Both conditions matter:
    // going back to file 1 below turns 102 off although the window counters stay the same.
    cHistStats.FileNumber = 2;
    gCounters.DnaIndex = 1;
    gCounters.DnaCount = 3;
    CSTART_ANALYSIS();
    EXPECT_EQ(CMENU_PERMISSION(102), 1);
    // Files remain: not enabled at the start of an analysis.
    cHistStats.FileNumber = 1;
    CSTART_ANALYSIS();
    EXPECT_EQ(CMENU_PERMISSION(102), 0);
    EXPECT_EQ(CMENU_PERMISSION(202), 1);  // first file
}

// ---- waiting labels: a table of choices ---------------------------------------------------------

struct ChoiceCase {
    const char* name;
    int16_t state;
    int16_t choice;
    int16_t automatic;
    int16_t expectState;     // where the engine stands after the call
    bool expectWaitHere;     // it stopped at the label it started from
};

class WaitingChoices : public ::testing::TestWithParam<ChoiceCase> {};

// A choice either leaves the engine waiting at its starting label or sends it down a road that
// must pass expectState. Both kinds must end with lgContinue at 0, so that control returns to the
// caller.
TEST_P(WaitingChoices, EveryChoiceEndsTheCall) {
    const ChoiceCase& c = GetParam();
    // Initialise first, then set the mode and label, so that the run starts from the values of the
    // case.
    CINIT_COMPUTE();
    cModelSelect.lgAutomatic = c.automatic;
    states = c.state;
    const std::vector<int> labels = RunPair(99, c.choice);
    EXPECT_EQ(lgContinue, 0);
    // A fatal check, because begin() + 1 and back() below need at least one label.
    ASSERT_FALSE(labels.empty());
    if (c.expectWaitHere) {
        EXPECT_EQ(states, c.expectState);
    } else {
        // The road the choice leads to was taken; where it ends belongs to other units.
        EXPECT_NE(std::find(labels.begin() + 1, labels.end(), c.expectState), labels.end());
    }
    EXPECT_LT(labels.size(), 60u);  // a short chain, never a spin
    if (c.expectWaitHere) {
        EXPECT_EQ(labels.back(), c.state);
        EXPECT_EQ(cRunControl[6], 1);
        EXPECT_EQ(cRunControl[7], 1);
    }
}

// Automatic mode changes the outcome of the same choice: 6 at 639 waits in interactive mode but
// leads to 649 in automatic mode, and 4 at 1910 waits or goes on to 2500.
INSTANTIATE_TEST_SUITE_P(
    Labels, WaitingChoices,
    ::testing::Values(
        // 639: the model choice
        ChoiceCase{"m639_one", 639, 1, 0, 700, false}, ChoiceCase{"m639_two", 639, 2, 0, 951, false},
        ChoiceCase{"m639_three", 639, 3, 0, 950, false}, ChoiceCase{"m639_added", 639, 4, 0, 800, false},
        ChoiceCase{"m639_sync", 639, 5, 0, 900, false}, ChoiceCase{"m639_auto", 639, -1, 0, 649, false},
        ChoiceCase{"m639_unlisted", 639, 6, 0, 639, true}, ChoiceCase{"m639_unlisted_neg", 639, -7, 0, 639, true},
        ChoiceCase{"m639_unlisted_automatic", 639, 6, 1, 649, false},
        // 4950: the main choice
        ChoiceCase{"m4950_fit", 4950, 701, 0, 1581, false},
        ChoiceCase{"m4950_negative", 4950, -5, 0, 1581, false},
        ChoiceCase{"m4950_restart", 4950, 601, 0, 600, false},
        ChoiceCase{"m4950_unlisted", 4950, 7, 0, 4950, true},
        ChoiceCase{"m4950_series", 4950, 4000, 0, 4950, true},
        ChoiceCase{"m4950_peak_edit", 4950, 1040, 0, 1009, false},
        ChoiceCase{"m4950_bkg", 4950, 1090, 0, 1090, false},
        ChoiceCase{"m4950_automatic", 4950, 7, 1, 2500, false},
        // 1910: the background-fit menu
        ChoiceCase{"m1910_fit", 1910, 701, 0, 2500, false},
        ChoiceCase{"m1910_c1", 1910, 1, 0, 1910, true}, ChoiceCase{"m1910_c3", 1910, 3, 0, 1910, true},
        ChoiceCase{"m1910_c4", 1910, 4, 0, 1910, true}, ChoiceCase{"m1910_c5", 1910, 5, 0, 1910, true},
        ChoiceCase{"m1910_c8", 1910, 8, 0, 1910, true}, ChoiceCase{"m1910_c9", 1910, 9, 0, 1910, true},
        ChoiceCase{"m1910_neg", 1910, -4, 0, 1910, true},
        ChoiceCase{"m1910_automatic", 1910, 4, 1, 2500, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(WaitingChoices, UnlistedChoiceAt639StopsEvenWithAPendingCycleRequest) {
    states = 639;
    cHistStats.iCycleRequest = 0;  // would let the label continue
    iChoice = 9;
    CSELECT_MODEL();
    EXPECT_EQ(states, 639);
    EXPECT_EQ(lgContinue, 0);
    // A listed choice with a negative cycle request moves on but stops.
    cHistStats.iCycleRequest = -2;
    iChoice = 2;
    CSELECT_MODEL();
    EXPECT_EQ(states, 951);
    EXPECT_EQ(lgContinue, 0);
}

TEST(WaitingChoices, Choice4At1910NeverLoops) {
    struct Case {
        // Values for BkgShorts[0] and BkgShorts[1]. In these cases either one keeps the background
        // pending, but only the second asks for the aggregate and debris redo.
        int16_t el0, el1;
        int16_t expectPending, expectRedo;
    };
    for (const Case& c : {Case{0, 1, 1, 1}, Case{1, 0, 1, 0}, Case{0, 0, 0, 0}}) {
        ResetEngineGlobals();
        // Starts at 1, so the case with both elements 0 shows that the call clears the flag.
        cBkgParams.lgBkgPending = 1;
        cBkgParams.BkgShorts[0] = c.el0;
        cBkgParams.BkgShorts[1] = c.el1;
        states = 1910;
        iChoice = 4;
        CFIT_MENU();
        EXPECT_EQ(states, 1910);
        EXPECT_EQ(lgContinue, 0);
        EXPECT_EQ(cBkgParams.lgBkgPending, c.expectPending);
        EXPECT_EQ(cModelSets.lgAggregateRedo, c.expectRedo);
        EXPECT_EQ(cModelSets.lgDebrisRedo, c.expectRedo);
    }
}

// ---- the main choice ----------------------------------------------------------------------------

TEST(MainChoice, RestartLeavesAutomaticModeAndIgnoresTheKeptModel) {
    CINIT_COMPUTE();
    cModelSelect.lgAutomatic = 1;
    TextCopy(cPeakParams.PeakMode, "Two");
    cPeakMarks.iPeakMode = 4;
    states = 4950;
    // Menu 6 with choice 1 takes the restart road that code 601 takes under menu 99 in the table
    // above. Kept mode 4 would lead to 951, but the restart sets the new-analysis flag, so 615
    // runs and the engine waits at 639.
    const auto labels = RunPair(6, 1);
    EXPECT_EQ(labels, (std::vector<int>{4950, 600, 615}));
    EXPECT_EQ(cModelSelect.lgAutomatic, 0);
    EXPECT_EQ(cPeakMarks.lgNewAnalysis, 1);
    EXPECT_EQ(states, 639);
}

TEST(MainChoice, NegativeChoicesStartTheFitAndOnlyMinusTwoAsksForANewAnalysis) {
    for (int16_t choice : {-2, -1, -3}) {
        // Without a reset on each pass, the new-analysis flag set by -2 would still be there for
        // -1 and -3.
        ResetEngineGlobals();
        for (int code : {203, 303, 304, 601, 701}) cMenuPermission.Enable[PermissionIndex(code)] = 1;
        states = 4950;
        iChoice = choice;
        CMENU_CHOICE();
        EXPECT_EQ(states, 1581);
        EXPECT_EQ(lgContinue, 1);
        EXPECT_EQ(cPeakMarks.lgNewAnalysis, choice == -2 ? 1 : 0) << choice;
        EXPECT_EQ(cHistStats.iCycleRequest, choice);
        // Starting the fit withdraws these four choices but leaves 701 enabled.
        for (int code : {203, 303, 304, 601}) EXPECT_EQ(CMENU_PERMISSION(code), 0) << code;
        EXPECT_EQ(CMENU_PERMISSION(701), 1);
    }
}

TEST(MainChoice, SeriesStepCountsChoice4000OutsideAutomaticSeries) {
    iSeriesStep = 1;
    states = 4950;
    iChoice = 4000;
    CMENU_CHOICE();
    EXPECT_EQ(iSeriesStep, 3);
    // With a series active and auto-detection on, the same choice must leave the step at 3.
    lgSeriesActive = 1;
    cFlagChars.AutoDetectCycle = 'Y';
    CMENU_CHOICE();
    EXPECT_EQ(iSeriesStep, 3);
    EXPECT_EQ(states, 4950);
    EXPECT_EQ(lgContinue, 0);
}

TEST(MainChoice, PeakEditsSetTheirRequestAndTheManualStepActsOnIt) {
    states = 4950;
    iChoice = 1050;
    CMENU_CHOICE();
    EXPECT_EQ(states, 1009);
    EXPECT_EQ(CurrentMenuRequests().ReqPeakFit, 1);
    // Cleared so that the 1 expected below can only come from CMANUAL_PEAK. The menu step merely
    // records the request; the manual step carries it out, clears it and returns to 4950 to wait.
    lgPeakFitDone = 0;
    CMANUAL_PEAK();
    EXPECT_EQ(lgPeakFitDone, 1);
    EXPECT_EQ(CurrentMenuRequests().ReqPeakFit, 0);
    EXPECT_EQ(states, 4950);
    EXPECT_EQ(lgContinue, 0);

    iChoice = 1100;
    CMENU_CHOICE();
    CMANUAL_PEAK();
    EXPECT_EQ(CurrentMenuRequests().ReqPeak1100, 1);  // left set
    iChoice = 1045;
    CMENU_CHOICE();  // every entry clears all requests first
    EXPECT_EQ(CurrentMenuRequests().ReqPeak1100, 0);
    EXPECT_EQ(CurrentMenuRequests().ReqAn1Peak, 1);
    CMANUAL_PEAK();
    EXPECT_EQ(CurrentMenuRequests().ReqAn1Peak, 0);
}

TEST(MainChoice, WaitAt2000EnablesThePeakCommandsAndPicksTheAutomaticChoice) {
    states = 2000;
    cPeakParams.lgLabelPending = 1;
    CWAIT_2000();
    EXPECT_EQ(states, 4950);
    EXPECT_EQ(lgContinue, 0);
    EXPECT_EQ(cPeakParams.lgLabelPending, 0);
    for (int code : {301, 302, 303, 304, 601, 701}) EXPECT_EQ(CMENU_PERMISSION(code), 1) << code;

    // In automatic mode the wait supplies the choice itself and goes on: 1090 while the background
    // windows are not set, then 701 once they are.
    cModelSelect.lgAutomatic = 1;
    CWAIT_2000();
    EXPECT_EQ(iChoice, 1090);
    EXPECT_EQ(lgContinue, 1);
    cPeakParams.lgBkgWindowsSet = 1;
    CWAIT_2000();
    EXPECT_EQ(iChoice, 701);
}

// ---- background-fit road ------------------------------------------------------------------------

TEST(BackgroundRoad, AutomaticRunGoesStraightToTheBackgroundFit) {
    CINIT_COMPUTE();
    cModelSelect.lgAutomatic = 1;
    // The automatic run takes its noise peak option from this default, as the last check of the
    // test shows.
    cFitOptions.OptNoisePeakDefault = 'Y';
    states = 1090;
    const auto labels = RunPair(99, 1090);
    // Guards the begin() + 6 below, which would run past the end of a shorter vector.
    ASSERT_GE(labels.size(), 6u);
    EXPECT_EQ(std::vector<int>(labels.begin(), labels.begin() + 6), (std::vector<int>{1090, 70, 20, 1900, 1910, 2500}));
    // With nothing to fit the background fit cannot set its windows: the road takes one more
    // pass and then ends instead of going round for ever.
    EXPECT_LT(labels.size(), 40u);
    EXPECT_EQ(lgBkgRepeatPass, 1);
    EXPECT_EQ(cModelSets.lgDebrisRedo, 1);
    EXPECT_EQ(cBkgParams.lgBkgPending, 1);
    EXPECT_EQ(cFitOptions.OptNoisePeak, 'Y');
}

TEST(BackgroundRoad, InteractiveWithBadOnGoesThrough9990ToTheMainChoice) {
    CINIT_COMPUTE();
    cFitOptions.OptDebris = 'Y';
    cFitOptions.OptNoisePeak = 'Y';
    states = 1090;
    const auto labels = RunPair(99, 1090);
    // With OptDebris at 'Y', step 70 skips the fit menu and goes to 9990, which derives
    // lgNoisePeak from OptNoisePeak. Label 2000 then leaves the engine waiting at 4950.
    EXPECT_EQ(labels, (std::vector<int>{1090, 70, 9990, 2000}));
    EXPECT_EQ(states, 4950);
    EXPECT_EQ(cHistStats.lgNoisePeak, 1);
}

TEST(BackgroundRoad, InteractiveWithBadOffWaitsAt1910) {
    CINIT_COMPUTE();
    states = 1090;
    const auto labels = RunPair(99, 1090);
    // Label 1910 is missing from the list because the engine stops before running it; states
    // already points there for the next choice.
    EXPECT_EQ(labels, (std::vector<int>{1090, 70, 20, 1900}));
    EXPECT_EQ(states, 1910);
    EXPECT_EQ(cPeakParams.lgLabelPending, 1);
}

TEST(BackgroundRoad, KeptWindowsInsideTheRangeAreNotRecomputed) {
    // The stand-in display range of this branch does nothing; the branch shows in the flags only.
    cPeakParams.lgBkgWindowsSet = 1;
    // Windows 5 to 200 lie inside the analysis range 1 to 256, which is the condition for keeping
    // them.
    cHistStats.iBkgLowFirst = 5;
    cHistStats.iBkgHighLast = 200;
    cAnalysisRange.FirstChan = 1;
    cAnalysisRange.LastChan = 256;
    cModelSelect.lgAutomatic = 1;
    states = 70;
    CSTEP_70();
    EXPECT_EQ(states, 20);
    EXPECT_EQ(cModelSets.lgDebrisRedo, 1);
}

TEST(BackgroundRoad, Choice5At1910TogglesTheNoisePeakOption) {
    cFitOptions.OptNoisePeak = 'N';
    states = 1910;
    iChoice = 5;
    CFIT_MENU();
    EXPECT_EQ(cFitOptions.OptNoisePeak, 'Y');
    EXPECT_EQ(cBkgParams.lgBkgPending, 1);
    EXPECT_EQ(cBkgParams.BkgShorts[0], 1);
    // The second call starts from the state the first one left, so it proves a true toggle: 'N' to
    // 'Y' and back to 'N'.
    CFIT_MENU();
    EXPECT_EQ(cFitOptions.OptNoisePeak, 'N');
    EXPECT_EQ(cModelSets.lgAggregateRedo, 1);
    EXPECT_EQ(states, 1910);
}

// Three outcomes in turn: windows set keeps the fit and its sliced factor; windows not set returns
// to 1910 with the series step back at 1; an active series gives up the debris option and moves on
// to 9990 rather than wait for a user.
TEST(BackgroundRoad, Step2900KeepsTheFitOrGoesRoundAgain) {
    cPeakParams.lgBkgWindowsSet = 1;
    cCurveArrays.SlicedFactor = 0.5f;
    states = 2900;
    CSTEP_2900();
    EXPECT_EQ(states, 9990);
    EXPECT_EQ(cFitOptions.OptDebris, 'Y');
    EXPECT_EQ(cFitOptions.OptDebrisRepeat, 'Y');
    EXPECT_FLOAT_EQ(cBkgParams.KeptSlicedFactor, 0.5f);

    cPeakParams.lgBkgWindowsSet = 0;
    lgBkgRepeatPass = 1;
    iSeriesStep = 3;
    CSTEP_2900();
    EXPECT_EQ(states, 1910);
    EXPECT_EQ(iSeriesStep, 1);
    EXPECT_EQ(lgContinue, 1);

    lgSeriesActive = 1;
    CSTEP_2900();
    EXPECT_EQ(states, 9990);
    EXPECT_EQ(cFitOptions.OptDebris, 'N');
}

// After a repeat pass the series flag must drop, so that the engine ends up waiting at 4950.
// OptNoisePeak at 'N' gives lgNoisePeak 0, the counterpart of the 'Y' case above.
TEST(BackgroundRoad, Step9990EndsTheSeriesAfterARepeatPass) {
    lgSeriesActive = 1;
    lgBkgRepeatPass = 1;
    cFitOptions.OptDebris = 'Y';
    cFitOptions.OptNoisePeak = 'N';
    states = 9990;
    RunPair(0, 1);  // 9990 then 2000 (no pending label)
    EXPECT_EQ(lgSeriesActive, 0);
    EXPECT_EQ(cHistStats.lgNoisePeak, 0);
    EXPECT_EQ(states, 4950);
}

}  // namespace
