/*
 * Drives the compute engine through its (menu, choice) entry points and checks the labels, flags
 * and tables it leaves behind. The engine keeps its state in globals that outlive a test, so a
 * test sets the label in `states`, and other values it depends on, before it sends a pair. Results
 * are read back from the same globals, or from the trace sink where a call runs through several
 * labels and overwrites its early results. The last tests cover the shared storage blocks: bounded
 * text fields and one-based accessors over zero-based arrays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"

namespace {

// The parameters are by-value copies whose addresses go to the driver, so whatever it writes to
// menu or choice is lost here; only done comes back to the caller.
int16_t RunPair(int16_t menu, int16_t choice, int16_t done = 0) {
    CRUN_COMPUTE(&menu, &choice, &done);
    return done;
}

TEST(EngineTables, ValuesAtTheirEndsAndTheAsymmetricElement) {
    CINIT_COMPUTE();
    EXPECT_DOUBLE_EQ(ExpTable(1), 1.0);
    // Entries count from 1, so entry i matches exp(-0.0045 * (i - 1)): entry 1 is exp(0) = 1 and
    // entry 2001 is exp(-9).
    EXPECT_DOUBLE_EQ(ExpTable(2001), std::exp(-0.0045 * 2000));
    EXPECT_FLOAT_EQ(cCurveArrays.PowerTable(1), 24.0f);
    EXPECT_FLOAT_EQ(cCurveArrays.PowerTable(513),
                    static_cast<float>(24.0 * std::pow(513.0, -0.6666666666)));
    // The exponent as written is not exactly -2/3; the table keeps that.
    EXPECT_NE(static_cast<double>(cCurveArrays.PowerTable(513)), 24.0 * std::pow(513.0, -2.0 / 3.0));
    EXPECT_FLOAT_EQ(cCurveArrays.FragmentTable(1), 8.86f);
    EXPECT_FLOAT_EQ(cCurveArrays.FragmentTable(100), 8.86f);
    EXPECT_FLOAT_EQ(cCurveArrays.FragmentTable(32), 1.07f);
    EXPECT_FLOAT_EQ(cCurveArrays.FragmentTable(69), 1.05f);
    // The table mirrors around its middle, entry i equal to entry 101 - i. Entries 32 and 69 are
    // partners (32 + 69 = 101) but hold 1.07 and 1.05, so both are skipped.
    for (int i = 1; i <= 100; ++i) {
        if (i == 32 || i == 69) continue;
        EXPECT_FLOAT_EQ(cCurveArrays.FragmentTable(i), cCurveArrays.FragmentTable(101 - i)) << i;
    }
    EXPECT_STREQ(SuggestionText[0], "Dorvane suggestions (a guideline only):");
    EXPECT_STREQ(SuggestionText[6], "Near-tetraploid and near-diploid aneuploidies are observed.");
    EXPECT_FLOAT_EQ(cCurveArrays.SlicedFactor, 1.0f);
    EXPECT_FLOAT_EQ(cBkgParams.KeptSlicedFactor, 1.0f);
    EXPECT_STREQ(cSampleTexts.DnaContentText, "DNA Content");
}

TEST(EngineDefaults, StartUpValuesAndPermissions) {
    // Run again here so that the test also works alone or after tests that changed the globals.
    CINIT_COMPUTE();
    EXPECT_EQ(cFitOptions.OptDebris, 'N');
    EXPECT_EQ(cFitOptions.OptDebrisRepeat, 'N');
    EXPECT_EQ(cModelSets.lgConfidenceDue, 1);
    EXPECT_DOUBLE_EQ(dblPeakLowFraction, 0.8);
    EXPECT_EQ(cFlagChars.Flag3, 'Y');
    EXPECT_EQ(iSeriesPeakMode, 1);
    EXPECT_STREQ(cSampleTexts.XAxisLabel, "DNA Content");
    EXPECT_EQ(cHistStats.SeriesOption, 'N');
    for (int code : {101, 103, 104, 406}) EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(code)], 1) << code;
    for (int code : {102, 201, 501, 702}) EXPECT_EQ(cMenuPermission.Enable[PermissionIndex(code)], 0) << code;
}

TEST(PermissionIndex, FollowsTheMenuChoiceRuleAndRefusesCodesWithoutEntry) {
    // A code is 100 * menu + choice, and the expected indexes follow (choice - 1) * 7 + (menu -
    // 1): 702 gives 1 * 7 + 6 = 13 and 706 gives 5 * 7 + 6 = 41. Choices 0 and 7 and menu 8 fall
    // outside and give -1.
    EXPECT_EQ(PermissionIndex(101), 0);
    EXPECT_EQ(PermissionIndex(702), 13);
    EXPECT_EQ(PermissionIndex(201), 1);
    EXPECT_EQ(PermissionIndex(501), 4);
    EXPECT_EQ(PermissionIndex(706), 41);
    for (int code : {0, 100, 107, 801, 9, -101}) EXPECT_EQ(PermissionIndex(code), -1) << code;
}

// One row of the pair table: the state before, the pair, and what the driver leaves.
struct PairCase {
    const char* name;
    int16_t stateBefore;
    int16_t menu, choice;
    int16_t expectChoice;  // iChoice after the call (-32768: unchanged from 77)
    // A negative value means the state is not checked.
    int16_t expectState;   // states after the call
    int16_t expectDone;
    int16_t expectAutomatic;
};

class PairTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairTable, DriverAppliesThePair) {
    const PairCase& c = GetParam();
    states = c.stateBefore;
    iChoice = 77;
    // Starts at 1 so that a pair which leaves automatic mode, such as step7unmatched, shows as a
    // change to 0.
    cModelSelect.lgAutomatic = 1;
    // What the pair did is seen at the first label the driver runs (the trace comes before the
    // label); without a label, at the end of the call.
    bool seen = false;
    int16_t firstState = 0, firstChoice = 0, firstAutomatic = 0;
    SetEngineTraceSink([&](const char*) {
        if (seen) return;
        seen = true;
        firstState = states;
        firstChoice = iChoice;
        firstAutomatic = cModelSelect.lgAutomatic;
    });
    const int16_t done = RunPair(c.menu, c.choice, 0);
    // The sink holds references to locals of this test, so it must be removed before they go out
    // of scope.
    SetEngineTraceSink(nullptr);
    if (seen) {
        // Puts the values seen at the first label back into the globals, so the checks below read
        // the same places whether or not a label ran. The done flag is not part of this: it is the
        // value at the end of the call.
        states = firstState;
        iChoice = firstChoice;
        cModelSelect.lgAutomatic = firstAutomatic;
    }
    if (c.expectChoice == -32768) {
        EXPECT_EQ(iChoice, 77);
    } else {
        EXPECT_EQ(iChoice, c.expectChoice);
    }
    EXPECT_EQ(done, c.expectDone);
    EXPECT_EQ(cModelSelect.lgAutomatic, c.expectAutomatic);
    if (c.expectState >= 0) {
        EXPECT_EQ(states, c.expectState);
    }
}

// The same pair can act differently by label: (7, 1) leaves iChoice at 8 when the state is 8002
// but at 701 from 4950. The name of each row becomes part of the test name, so it must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Driver, PairTable,
    ::testing::Values(
        PairCase{"choice0", 639, 99, 0, -32768, 639, 0, 1},
        PairCase{"done14", 639, 1, 4, -32768, 639, 1, 1},
        PairCase{"input11", 639, 1, 1, -32768, 10, 0, 1},
        PairCase{"input16", 639, 1, 6, -32768, 15, 0, 1},
        PairCase{"input17", 639, 1, 7, -32768, 103, 0, 1},
        PairCase{"input18", 639, 1, 8, -32768, 103, 0, 1},
        PairCase{"step71at8002", 8002, 7, 1, 8, -1, 0, 1},
        PairCase{"step71", 4950, 7, 1, 701, -1, 0, 1},
        PairCase{"step7unmatched", 4950, 7, 5, 9, -1, 0, 0},
        // 2900 runs on through 9990 and 2000, where the automatic run picks the background fit.
        PairCase{"bkgAccepted", 2850, 7, 2, 2, 2900, 0, 1},
        PairCase{"nextFile", 8001, 7, 10, 10, -1, 0, 1},
        PairCase{"bkgCancel", 1910, 7, -2, -2, -1, 0, 1},
        // At 4950 the choice 601 leaves automatic mode and restarts the analysis.
        PairCase{"cancel61", 4950, 6, 1, 601, -1, 0, 1},
        PairCase{"continue62", 4950, 6, 2, -32768, -1, 0, 1},
        PairCase{"choice99", 639, 99, 3, 3, -1, 0, 1},
        PairCase{"menu0", 639, 0, 5, 5, -1, 0, 1},
        PairCase{"exclude33", 4950, 3, 3, -32768, 4950, 0, 1},
        PairCase{"roundtrip31", 8001, 3, 1, -32768, 8001, 0, 1},
        PairCase{"unused13", 8001, 1, 3, -32768, 8001, 0, 1}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST(Driver, ChoiceZeroRoundTripsTheCurvesThroughDouble) {
    // 1.5 and 2.25 are exact in both float and double, so the round trip loses nothing. The 99.0
    // exists only in the double copy and must be overwritten; the 0.0 expected for it needs
    // FitCurve(2) to be zero beforehand.
    FitCurve(1) = 1.5f;
    BadCurve(513) = 2.25f;
    cFitMisc.FitCurveWork(2) = 99.0;
    RunPair(7, 0);
    EXPECT_FLOAT_EQ(FitCurve(1), 1.5f);
    EXPECT_FLOAT_EQ(BadCurve(513), 2.25f);
    EXPECT_DOUBLE_EQ(cFitMisc.FitCurveWork(1), 1.5);
    EXPECT_DOUBLE_EQ(cFitMisc.FitCurveWork(2), 0.0);  // refilled from the float curve
}

TEST(Driver, PeakSearchRequestSetsTheFlag) {
    states = 8001;
    RunPair(2, 3);
    EXPECT_EQ(cScaleFlags.lgPeakSearchRequest, 1);
}

TEST(Driver, MenuLoopPairReturns) {
    states = 4950;
    RunPair(3, 91);  // must return, not spin
    EXPECT_EQ(lgMenuLoop, 1);
    EXPECT_EQ(states, 4950);
    RunPair(3, 1);  // every driver entry clears the flag again
    EXPECT_EQ(lgMenuLoop, 0);
}

TEST(Driver, ChainToLabel9999StopsAtTheInputLabel) {
    // The pair (0, 1) leaves the label alone, so the run begins at 9999. That hands on to 10, an
    // input label, where the driver returns instead of running further.
    states = 9999;
    RunPair(0, 1);
    EXPECT_EQ(states, 10);
    EXPECT_EQ(lgContinue, 0);
}

TEST(Driver, Label9999StartsTheSeriesWhenRequested) {
    states = 9999;
    // The set-up differs from the test above only in this flag; the same call must now leave the
    // series active at step 1.
    lgSeriesNext = 1;
    RunPair(0, 1);
    EXPECT_EQ(lgSeriesActive, 1);
    EXPECT_EQ(iSeriesStep, 1);
}

TEST(Driver, InputLabelsAreNotComputeLabels) {
    // These are labels at which the driver hands back to the input side; 10, 15 and 103 are also
    // the states the menu 1 pairs leave in the pair table.
    for (int16_t l : {0, 10, 11, 15, 51, 100, 102, 103}) EXPECT_FALSE(IsComputeLabel(l)) << l;
    for (int16_t l : {110, 600, 639, 1583, 4950, 8001, 9999}) EXPECT_TRUE(IsComputeLabel(l)) << l;
}

TEST(Driver, TracesEveryLabelItRuns) {
    std::vector<std::string> traces;
    SetEngineTraceSink([&](const char* t) { traces.emplace_back(t); });
    states = 9999;
    RunPair(0, 1);
    // Removed before the assertion, which returns from the test on failure and would otherwise
    // leave the sink pointing at a destroyed vector.
    SetEngineTraceSink(nullptr);
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.front(), "calling FTRAN_OPS (Ccompute).  states=9999");
}

TEST(Driver, MenuCodeSplitsIntoMenuAndChoice) {
    states = 8001;
    // PermissionIndex has no entry for 107, yet the code still splits and reaches the driver.
    CRUN_MENU_CODE(107);  // (1, 7): the host-data hand-over leaves the input label 103
    EXPECT_EQ(states, 103);
}

TEST(Blocks, FreshBlocksAreZeroAndTextsBounded) {
    // Nothing is reset here, so these two checks need a process in which no earlier run has filled
    // the blocks.
    EXPECT_EQ(cResultBlock.InterpLineCount, 0);
    EXPECT_EQ(cResultBlock.PanelLines(1)[0], '\0');
    // Eight bytes hold seven characters and the terminator. Appending to "ab" therefore has room
    // for five more, giving "abcdefg", and the formatted "12345-678" is cut to "12345-6".
    char field[8];
    TextCopy(field, "a text much longer than the field");
    EXPECT_STREQ(field, "a text ");
    TextCopy(field, "ab");
    TextAppend(field, "cdefghijk");
    EXPECT_STREQ(field, "abcdefg");
    TextFormat(field, "%d-%d", 12345, 678);
    EXPECT_STREQ(field, "12345-6");
    EXPECT_EQ(TextView(field), "12345-6");
}

TEST(Blocks, OneBasedAccessorsKeepStorage) {
    // Each check writes through an accessor and reads the raw array, which pins the layout for
    // code that uses either way in.
    RawHistogram(1) = 5.0f;  // channel 0
    EXPECT_FLOAT_EQ(cResultBlock.Curve[2].v[0], 5.0f);
    // The first index runs fastest, so row 2 of column 1 is the second element, v[1].
    cFitParams.CurvArray(2, 1) = 3.0;  // column-major
    EXPECT_DOUBLE_EQ(cFitParams.CurvArray.v[1], 3.0);
    // The first index counts from 0 and only the second from 1, so (0, 1) is element [0][0].
    cModelSets.SlotParams(0, 1) = 7.0;
    EXPECT_DOUBLE_EQ(cModelSets.SlotParamsV[0][0], 7.0);
    cModelStats.SlotPctG2(1, 2) = 4.0;
    EXPECT_DOUBLE_EQ(cModelStats.Cols[3][1], 4.0);
}

}  // namespace
