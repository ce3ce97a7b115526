/*
 * Follows a histogram from hand-over to the model choice and checks each preparation step by
 * itself and then the whole chain. CALINEAR moves counts through a table file, CDATA_REDUCTION
 * squeezes them into DataRange elements, CSET_DATA_RANGE finds the occupied range and smooths into
 * the fit weights, and CFIND_FIRST_PEAK looks for the first peak in that smoothed copy. The steps
 * share the raw curve and the weight array, so CSET_DATA_RANGE has to run before the peak search.
 * Elements count from 1 and channels from 0: element 60 holds channel 59.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/choices.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/histprep.h"
#include "engine/hooks.h"
#include "support/synthhist.h"
#include "support/tempdir.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Sums elements 1 to n in double, so whole counts add up exactly and totals can be compared
// without a tolerance.
double RawSum(int n) {
    double s = 0;
    for (int i = 1; i <= n; ++i) s += RawHistogram(i);
    return s;
}

// A 256-channel histogram in the raw curve, not a fresh hand-over (N = NumChannels, scale 1).
void PlaceCounts(const std::vector<std::pair<int, float>>& counts, int channels = 256) {
    // The whole curve is cleared, not just `channels` elements, so counts from an earlier test
    // cannot slip into a sum.
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    for (auto [element, c] : counts) RawHistogram(element) = c;
    cHistData.NumChannels = static_cast<int16_t>(channels);
    cHistData.NumChannelsUsed = static_cast<int16_t>(channels);
}

class Linearization : public ::testing::Test {
protected:
    TempDir dir;
    // Writes the table into the test's temporary folder and points the engine at it; CALINEAR
    // reads the file only when it is called, so the order of UseFile and PlaceCounts does not
    // matter.
    std::string UseFile(const std::string& text) {
        const std::string path = dir.file("dvlinear.ini");
        WriteFileBytes(path, text);
        TextCopy(cFitMisc.LinearFileName, path);
        return path;
    }
};

TEST_F(Linearization, MissingFileKeepsEveryCountInItsChannel) {
    TextCopy(cFitMisc.LinearFileName, dir.file("absent.ini"));
    PlaceCounts({{1, 3.5f}, {40, 12.0f}, {256, 7.0f}});
    CALINEAR();
    EXPECT_FLOAT_EQ(RawHistogram(1), 3.5f);
    EXPECT_FLOAT_EQ(RawHistogram(40), 12.0f);
    EXPECT_FLOAT_EQ(RawHistogram(256), 7.0f);
    EXPECT_EQ(cDataFileInfo.lgLinearized, 1);
    EXPECT_STREQ(cResultBlock.FitMessageText, "");
    // The counts add up to 22.5 and the message shows them as whole numbers, so the two totals
    // agree at 22.
    EXPECT_STREQ(MessageText, "in CALINEAR, old_count=22, new_count=22");
    EXPECT_DOUBLE_EQ(cFitWeights.FitWeight(17), 17.0);  // afterwards the weights hold the channel numbers
}

// A FIFO or a folder in the file's place is refused by name without being opened (a FIFO would
// block the program); the histogram stays as it was.
TEST_F(Linearization, WhatIsNotARegularFileIsRefusedByName) {
    for (const std::string& path : testsupport::MakeNonRegularFiles(dir)) {
        SCOPED_TRACE(path);
        TextCopy(cFitMisc.LinearFileName, path);
        // Reset for each path, because a value of 1 makes CALINEAR leave the histogram alone
        // before it looks at the file, and the refusal would go untested.
        cDataFileInfo.lgLinearized = 0;
        PlaceCounts({{30, 8.0f}, {90, 2.0f}});
        CALINEAR();
        EXPECT_FLOAT_EQ(RawHistogram(30), 8.0f);
        EXPECT_FLOAT_EQ(RawHistogram(90), 2.0f);
        EXPECT_EQ(cDataFileInfo.lgLinearized, 0);
        EXPECT_NE(std::string(MessageText).find(path + " cannot be used: it is not a regular file"), std::string::npos)
            << MessageText;
    }
}

TEST_F(Linearization, PairsStretchAndSplitBetweenChannels) {
    // True position = 2 x observed over the first segment; the second halves the spacing.
    UseFile("3\n1,1\n201,101\n251 201\n");
    PlaceCounts({{50, 100.0f}, {80, 60.0f}, {121, 11.0f}});
    CALINEAR();
    // Segment 1 (slope 2): element j goes to (j - 1 + 1) * 2 + 1 - 1 = 2j.
    EXPECT_FLOAT_EQ(RawHistogram(100), 100.0f);
    EXPECT_FLOAT_EQ(RawHistogram(160), 60.0f);
    // Segment 2 (slope 0.5): element 121 goes to (121 - 101 + 1) * 0.5 + 201 - 1 = 210.5,
    // split 6 to element 210 and 5 to 211.
    EXPECT_FLOAT_EQ(RawHistogram(210), 6.0f);
    EXPECT_FLOAT_EQ(RawHistogram(211), 5.0f);
    EXPECT_FLOAT_EQ(RawHistogram(50), 0.0f);
    // 100 + 60 + 11: stretching and splitting move counts but neither create nor drop any.
    EXPECT_DOUBLE_EQ(RawSum(256), 171.0);
    EXPECT_STREQ(cResultBlock.FitMessageText, "");
}

TEST_F(Linearization, PureShiftMovesTheCounts) {
    // Both ends are shifted by 10 and the slope is 1, so element 20 goes to (20 - 1 + 1) * 1 + 11
    // - 1 = 30.
    UseFile("2\n11 1\n111 101\n");
    PlaceCounts({{20, 9.0f}});
    CALINEAR();
    EXPECT_FLOAT_EQ(RawHistogram(30), 9.0f);
    EXPECT_FLOAT_EQ(RawHistogram(20), 0.0f);
}

TEST_F(Linearization, PolynomialMapsThroughItsCoefficients) {
    // A negative first number announces coefficients instead of pairs, constant term first. Here y
    // = 0 + 1 * i, which leaves each count where it is.
    UseFile("-2\n0\n1\n");
    PlaceCounts({{5, 4.0f}, {99, 8.0f}});
    CALINEAR();
    EXPECT_FLOAT_EQ(RawHistogram(5), 4.0f);
    EXPECT_FLOAT_EQ(RawHistogram(99), 8.0f);
    EXPECT_STREQ(cResultBlock.FitMessageText, "");
}

TEST_F(Linearization, PolynomialOnA512ChannelHandOverWorksOnTheHalfScale) {
    // y = 2 * (5 + i / 2) = i + 10 for a fresh 512-channel histogram.
    UseFile("-2 5 1");
    PlaceCounts({{100, 7.0f}, {300, 3.0f}}, 512);
    // The flag selects the half scale. Without it the same coefficients would give y = 5 + i and
    // send element 100 to 105 instead of 110.
    cHistStats.NewHistogramFlag = 1;
    CALINEAR();
    EXPECT_FLOAT_EQ(RawHistogram(110), 7.0f);
    EXPECT_FLOAT_EQ(RawHistogram(310), 3.0f);
    EXPECT_FLOAT_EQ(RawHistogram(100), 0.0f);
}

TEST_F(Linearization, ReadsCrLfLinesAndStopsAtTheEndOfFileMark) {
    // The literal is split after \x1a because a hex escape takes in all hex digits that follow,
    // and the 99 would become part of it.
    UseFile("2\r\n1 1\r\n300 300\r\n\x1a" "99 garbage after the mark");
    PlaceCounts({{60, 5.0f}});
    CALINEAR();
    EXPECT_FLOAT_EQ(RawHistogram(60), 5.0f);
    EXPECT_STREQ(cResultBlock.FitMessageText, "");
    EXPECT_EQ(cDataFileInfo.lgLinearized, 1);
}

TEST_F(Linearization, ZeroWidthSegmentIsSkippedWithoutDivision) {
    // Its slope would be 0 / 0, and the resulting NaN would spread into the curve; the remaining
    // segments are the identity.
    UseFile("4  1 1  1 1  50 50  300 300");  // the first segment has no width
    PlaceCounts({{10, 5.0f}, {100, 6.0f}});
    CALINEAR();
    for (int i = 1; i <= 256; ++i) ASSERT_TRUE(std::isfinite(RawHistogram(i))) << i;
    EXPECT_FLOAT_EQ(RawHistogram(10), 5.0f);
    EXPECT_FLOAT_EQ(RawHistogram(100), 6.0f);
}

TEST_F(Linearization, SegmentsFarBeyondTheChannelsAreSkipped) {
    // Observed positions of 1e30 do not fit in an int, so converting them to element numbers would
    // be undefined behaviour. Element 100 lies in the first segment, which is the identity.
    UseFile("4  1 1  300 300  5 1e30  6 2e30");
    PlaceCounts({{100, 6.0f}});
    CALINEAR();
    EXPECT_FLOAT_EQ(RawHistogram(100), 6.0f);
    EXPECT_EQ(cDataFileInfo.lgLinearized, 1);
}

TEST_F(Linearization, AnUnterminatedFileNameFieldIsReadWithinItsBounds) {
    // Every byte of the field is filled, so no terminator exists and a plain string read would run
    // on into the neighbouring data.
    std::memset(cFitMisc.LinearFileName, 'a', sizeof cFitMisc.LinearFileName);
    PlaceCounts({{100, 6.0f}});
    CALINEAR();  // no such file: the identity table
    EXPECT_FLOAT_EQ(RawHistogram(100), 6.0f);
}

TEST_F(Linearization, CountsOutsideEverySegmentAreReportedAsLost) {
    // The table covers observed positions 1 to 101, so element 150 has no segment and its 4 counts
    // vanish. Only such a loss puts the totals into FitMessageText; a complete mapping leaves it
    // empty.
    UseFile("2 1 1 101 101");
    PlaceCounts({{50, 10.0f}, {150, 4.0f}});
    CALINEAR();
    EXPECT_FLOAT_EQ(RawHistogram(50), 10.0f);
    EXPECT_FLOAT_EQ(RawHistogram(150), 0.0f);
    EXPECT_STREQ(MessageText, "in CALINEAR, old_count=14, new_count=10");
    EXPECT_STREQ(cResultBlock.FitMessageText, "in CALINEAR, old_count=14, new_count=10");
}

TEST_F(Linearization, DoesNothingTwiceForOneDataFile) {
    // With slope 2 this table would move element 50 to 100, so a count still at 50 shows that the
    // flag stopped a second pass.
    UseFile("2 1 1 201 101");
    PlaceCounts({{50, 10.0f}});
    cDataFileInfo.lgLinearized = 1;
    CALINEAR();
    EXPECT_FLOAT_EQ(RawHistogram(50), 10.0f);
}

// prefix, pad blanks, suffix (built by appending: GCC 12 warns wrongly on chained string +).
std::string Padded(const char* prefix, std::size_t pad, const char* suffix) {
    std::string s(prefix);
    s.append(pad, ' ');
    s.append(suffix);
    return s;
}

struct BadFile {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique.
    const char* name;
    // A std::string rather than a pointer, since the padded texts are built at run time and need
    // an owner.
    std::string text;
    // Only a fragment of the expected message, matched by a substring search.
    const char* reason;
};

// Joins the temporary-file fixture with the test parameter, so each bad text goes through a real
// file.
class UnusableLinearFile : public Linearization, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UnusableLinearFile, IsReportedWithItsNameAndLeavesTheHistogram) {
    const std::string path = UseFile(GetParam().text);
    PlaceCounts({{30, 8.0f}, {90, 2.0f}});
    CALINEAR();
    EXPECT_FLOAT_EQ(RawHistogram(30), 8.0f);
    EXPECT_FLOAT_EQ(RawHistogram(90), 2.0f);
    // Checks the whole curve: the two counts above are right, and nothing has appeared in other
    // elements either.
    EXPECT_DOUBLE_EQ(RawSum(kChannels), 10.0);
    // Stays 0 after a failure, so the flag claims no correction that did not take place.
    EXPECT_EQ(cDataFileInfo.lgLinearized, 0);
    const std::string msg = MessageText;
    EXPECT_NE(msg.find(path), std::string::npos) << msg;
    EXPECT_NE(msg.find(GetParam().reason), std::string::npos) << msg;
    EXPECT_STREQ(cResultBlock.FitMessageTitle, "Linearization file");
    EXPECT_NE(std::string(cResultBlock.FitMessageText).find(GetParam().reason), std::string::npos);
}

// TooManyCoefficients also lacks values, yet expects the limit message, so the count is checked
// before the values are read. In CutInsideAValue the prefix has 10 characters and the padding
// 1012, so the last number starts at offset 1022 and just its "30" falls within the 1024 bytes;
// the shortened number must be refused, not used as 30. The value 1e99 is too large for a float
// and is rejected like a word.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableLinearFile,
    ::testing::Values(
        BadFile{"NoCount", "linear table\n1 1\n", "does not begin with a count"},
        BadFile{"BlankOnly", " \r\n\t\n", "does not begin with a count"},
        BadFile{"Truncated", "3\n1 1\n50 50\n", "fewer values than its count announces"},
        BadFile{"TruncatedPolynomial", "-4 0 1", "fewer values than its count announces"},
        BadFile{"TooManyPairs", Padded("23\n", 92, ""), "more than 22"},
        BadFile{"TooManyCoefficients", "-30 1 2 3", "more than 22"},
        BadFile{"NotANumber", "2 1 1 x 50", "not a number"},
        BadFile{"Infinite", "2 1 1 1e99 50", "not a number"},
        BadFile{"SinglePair", "1 1 1", "fewer than two pairs"},
        BadFile{"ZeroCount", "0", "fewer than two pairs"},
        // The values the count needs lie beyond the 1024 bytes that are read.
        BadFile{"BeyondReadLimit", Padded("2", 1100, "1 1 300 300"), "fewer values"},
        BadFile{"CutInsideAValue", Padded("2 1 1 300 ", 1024 - 10 - 2, "30000"), "fewer values"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(LinearTableParser, AcceptsCommasTabsAndExtraText) {
    LinearTable t;
    std::string why;
    // Four values satisfy a count of 2, so reading ends after +300,300 and the trailing words are
    // never parsed.
    ASSERT_TRUE(ParseLinearTable("2,\t1.5,1\n+300,300 trailing words", false, t, why)) << why;
    EXPECT_EQ(t.count, 2);
    EXPECT_FLOAT_EQ(t.trueAt[0], 1.5f);
    EXPECT_FLOAT_EQ(t.observed[0], 1.0f);
    EXPECT_FLOAT_EQ(t.trueAt[1], 300.0f);
    std::string coeffs = "-22";
    // Twenty-two is the largest count allowed. All coefficients are 0 except the second, the
    // factor of i.
    for (int k = 0; k < 22; ++k) coeffs += k == 1 ? " 1" : " 0";
    ASSERT_TRUE(ParseLinearTable(coeffs, false, t, why)) << why;
    // The sign is kept in the table, as it is what separates coefficients from pairs; the
    // coefficients themselves lie in trueAt.
    EXPECT_EQ(t.count, -22);
    EXPECT_FLOAT_EQ(t.trueAt[1], 1.0f);
}

// ---- data reduction ---------------------------------------------------------------------------

void DeliverCounts(const std::vector<double>& counts, int declared = -1) {
    for (int i = 1; i <= kChannels; ++i) {
        // Elements past the given counts are set to zero up to kChannels, so an earlier, longer
        // histogram leaves no tail.
        const float v = i <= static_cast<int>(counts.size()) ? static_cast<float>(counts[i - 1]) : 0.0f;
        cHistData.InputHistogram(i) = v;
        RawHistogram(i) = v;
    }
    // A declared size changes only the announced channel count, never the data, which lets a test
    // claim more channels than it delivers.
    const int n = declared >= 0 ? declared : static_cast<int>(counts.size());
    cHistData.NumChannels = static_cast<int16_t>(n);
    cHistData.NumChannelsUsed = static_cast<int16_t>(n);
}

std::vector<double> NoisyHistogram(int channels, uint32_t seed) {
    testsupport::HistogramSpec shape;
    shape.channels = channels;
    // Scales with the size, so G1 at 0.3 and G2 at roughly twice that both fit inside any
    // histogram length.
    shape.populations[0].g1Mean = channels * 0.3;
    shape.debrisFraction = 0.1;
    shape.aggregateFraction = 0.05;
    shape.seed = seed;  // whole counts
    return testsupport::MakeHistogram(shape).counts;
}

struct ReductionCase {
    int channels;  // delivered
    int range;     // DataRange
};

class DataReduction : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(DataReduction, KeepsTheTotalOfWholeCounts) {
    const auto [channels, range] = GetParam();
    const auto counts = NoisyHistogram(std::min(channels, 512), 11);
    double total = 0;
    for (double c : counts) total += c;
    // The data and the declared size are passed separately; the generator is limited to 512
    // channels even if a case declares more.
    DeliverCounts(counts, channels);
    cDataVars.DataRange = static_cast<int16_t>(range);
    CDATA_REDUCTION();
    // Exact equality holds because whole counts are split into whole parts, so no rounding enters
    // the sums.
    EXPECT_DOUBLE_EQ(RawSum(range), total);
    // Old counts left above the new range would be counted twice by anything that reads the full
    // curve.
    for (int i = range + 1; i <= std::min(channels, 512); ++i) ASSERT_FLOAT_EQ(RawHistogram(i), 0.0f) << i;
}

// Besides clean halving and quartering, the cases include uneven ratios: 512 / 170 is just over 3,
// 256 / 200 is 1.28 and 511 / 256 is just under 2, so input channels straddle output borders.
INSTANTIATE_TEST_SUITE_P(Ranges, DataReduction,
                         ::testing::Values(ReductionCase{512, 256}, ReductionCase{512, 128}, ReductionCase{512, 170},
                                           ReductionCase{256, 200}, ReductionCase{256, 64},
                                           ReductionCase{511, 256}),
                         [](const ::testing::TestParamInfo<ReductionCase>& info) {
                             return std::to_string(info.param.channels) + "to" + std::to_string(info.param.range);
                         });

// Output k is centred on input element 2k - 1: it takes that element whole and half of each
// neighbour. Output 2 therefore takes element 3 and shares elements 2 and 4. Element 512 would
// share with output 257, which does not exist, so output 256 keeps all of it.
TEST(DataReductionCentre, HalvingCentresEachOutputOnAnInputChannel) {
    std::vector<double> counts(512, 0.0);
    counts[0] = 4;
    counts[1] = 7;   // split 4 | 3 (the odd count goes down)
    counts[2] = 10;  // whole into output 1
    counts[3] = 6;   // split 3 | 3
    counts[511] = 5; // the last input channel joins the last output
    DeliverCounts(counts);
    cDataVars.DataRange = 256;
    CDATA_REDUCTION();
    EXPECT_FLOAT_EQ(RawHistogram(1), 8.0f);
    EXPECT_FLOAT_EQ(RawHistogram(2), 3.0f + 10.0f + 3.0f);
    EXPECT_FLOAT_EQ(RawHistogram(3), 3.0f);
    EXPECT_FLOAT_EQ(RawHistogram(256), 5.0f);
}

TEST(DataReductionCentre, A513ChannelHistogramWithEmptyLastChannelReducesLike512) {
    auto counts = NoisyHistogram(512, 5);
    DeliverCounts(counts);
    cDataVars.DataRange = 256;
    CDATA_REDUCTION();
    // Copied before the second delivery, which overwrites the raw curve.
    std::vector<float> as512(RawHistogram.v, RawHistogram.v + 256);

    counts.push_back(0.0);
    // Now declares 513 channels. A ratio of 513 / 256 would move every output border slightly, and
    // the element-by-element comparison would show it.
    DeliverCounts(counts);
    CDATA_REDUCTION();
    for (int i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(RawHistogram.v[i], as512[i]) << i;
}

TEST(DataReductionCentre, AClaimOfMoreChannelsThanHeldStaysInsideTheCurve) {
    const auto counts = NoisyHistogram(512, 3);
    double total = 0;
    for (double c : counts) total += c;
    DeliverCounts(counts, 1024);  // a 1024-channel claim: only the 512 held channels exist
    cDataVars.DataRange = 512;
    // Taken at its word, the claim would give a ratio of 2 and make the loop reach for input
    // elements up to 1024.
    CDATA_REDUCTION();
    EXPECT_DOUBLE_EQ(RawSum(512), total);
}

TEST(DataReductionCentre, NoReductionWhenTheHistogramIsSmallEnough) {
    DeliverCounts(NoisyHistogram(128, 9));
    // An unset range is replaced by the default and written back, so later steps see 256 instead
    // of 0.
    cDataVars.DataRange = 0;  // unset: 256
    CDATA_REDUCTION();
    EXPECT_EQ(cDataVars.DataRange, 256);
    for (int i = 1; i <= 128; ++i) ASSERT_FLOAT_EQ(RawHistogram(i), cHistData.InputHistogram(i));
}

// ---- range, weights and first peak ------------------------------------------------------------

TEST(DataRange, LastChannelLeadingRunTotalsAndSmoothing) {
    std::vector<double> counts(256, 0.0);
    counts[0] = 1;
    counts[1] = 1;
    counts[2] = 4;  // the first channel above one count
    counts[3] = 8;
    counts[4] = 4;
    counts[200] = 2;  // last non-empty channel of the upper half
    DeliverCounts(counts);
    states = 111;
    // Expected values follow from the counts: 1 + 1 + 4 + 8 + 4 + 2 = 20 cells, the last filled
    // element is 201, and the 200 points are 201 less the first channel, 1. LastChan stays at the
    // full 256.
    CSET_DATA_RANGE();
    EXPECT_EQ(states, 610);
    EXPECT_EQ(lgContinue, 1);
    EXPECT_EQ(cPeakParams.iFirstChannel, 1);
    EXPECT_EQ(cPeakParams.iLastChannel, 201);
    EXPECT_EQ(cAnalysisRange.FirstChan, 1);
    EXPECT_EQ(cAnalysisRange.LastChan, 256);
    EXPECT_EQ(cHistStats.iBkgHighLast, 201);
    EXPECT_EQ(cFitArrays.iNumPoints, 200);
    EXPECT_EQ(cCycleStats.TotalCells, 20);
    EXPECT_EQ(cFitOptions.iFirstDataChannel, 3);
    EXPECT_FLOAT_EQ(XDATA(7), 6.0f);  // element 7 holds channel 6
    EXPECT_FLOAT_EQ(YDATA(4), 8.0f);
    // 1-2-1: element 4 = (4 + 2*8 + 4) / 4
    EXPECT_DOUBLE_EQ(cFitWeights.FitWeight(4), 6.0);
    // (1 + 8 + 8) / 4 = 4.25, a fraction that shows the smoothed copy is not rounded to whole
    // counts.
    EXPECT_DOUBLE_EQ(cFitWeights.FitWeight(3), (1 + 2 * 4 + 8) / 4.0);
}

TEST(DataRange, RestoresOptionsFromSlotOne) {
    // Slot 1 holds the saved options; values set there must reach cFitOptions.
    cModelSets.SlotOption(kSlotOptAggregates, 1) = 'S';
    cModelSets.SlotOption(kSlotOptBkgRefit, 1) = 'Y';
    cBkgParams.KeptSlicedFactor = 0.75f;
    cPeakParams.lgBkgWindowsSet = 1;
    // Together with the debris repeat option, a background fit that has already run turns the new
    // pass into a repeat, seen below as lgBkgRepeatPass = 1.
    cPeakParams.lgBkgFitRan = 1;
    cFitOptions.OptDebrisRepeat = 'Y';
    DeliverCounts(NoisyHistogram(256, 2));
    CSET_DATA_RANGE();
    EXPECT_EQ(cFitOptions.OptAggregates, 'S');
    EXPECT_EQ(cFitOptions.OptBkgRefit, 'Y');
    EXPECT_FLOAT_EQ(cCurveArrays.SlicedFactor, 0.75f);
    EXPECT_EQ(cPeakParams.lgBkgWindowsSet, 0);
    EXPECT_EQ(lgBkgRepeatPass, 1);
}

TEST(FirstPeak, SearchStartMovesUpWhileTheMaximumSitsAtTheLowerEdge) {
    // Falling debris from the search start up to a peak at element 60.
    std::vector<double> counts(200, 0.0);
    // At the first search start the debris is still about 1000 * exp(-2) = 135, higher than the
    // peak of about 33, so the maximum sits at the lower edge until the start has moved up past
    // that part.
    for (int c = 0; c < 200; ++c) counts[c] = 1000.0 * std::exp(-c / 10.0);
    for (int c = 50; c < 70; ++c) counts[c] += 30.0 * std::exp(-0.5 * std::pow((c - 59) / 3.0, 2));
    DeliverCounts(counts);
    cDataVars.SearchLo = 0.1;
    cDataVars.dblG2G1Ratio = 1.9;
    CSET_DATA_RANGE();
    // Needs the range and the smoothed weights that CSET_DATA_RANGE has just left behind.
    CFIND_FIRST_PEAK();
    EXPECT_EQ(states, 200);
    EXPECT_EQ(cPeakParams.iMainPeak, 60);
    EXPECT_EQ((iSearchStart - 20) % 3, 0);  // 20 = trunc(200 * 0.1), raised in steps of 3
    EXPECT_GT(iSearchStart, 20);
    // Element 60 holds channel 59: the G1 and G2 positions are channel values.
    EXPECT_DOUBLE_EQ(cPeakParams.dblDipG1Mean, 59.0);
    EXPECT_DOUBLE_EQ(cPeakParams.dblDipG2Mean, 59 * 1.9);
    EXPECT_DOUBLE_EQ(cPeakParams.dblDipG1Height, RawHistogram(60));
    EXPECT_EQ(cExcludeRegions.iUsedChannels, -1);
    EXPECT_EQ(cExcludeRegions.UsedChannels(150), 150);
    // The smoothed copy served the search alone; afterwards the weights hold the raw counts again.
    EXPECT_DOUBLE_EQ(cFitWeights.FitWeight(60), RawHistogram(60));  // unsmoothed again
}

TEST(FirstPeak, EmptyHistogramFallsBackToChannelZero) {
    DeliverCounts(std::vector<double>(256, 0.0));
    cDataVars.SearchLo = 0.05;
    CSET_DATA_RANGE();
    CFIND_FIRST_PEAK();
    // Element 1, not 0, since element numbers start at 1; the peak stays a valid index even
    // without any count.
    EXPECT_EQ(cPeakParams.iMainPeak, 1);
    EXPECT_DOUBLE_EQ(cPeakParams.dblDipG1Height, 0.0);
}

TEST(FirstPeak, SearchFractionThatIsNotANumberStartsAtOne) {
    DeliverCounts(NoisyHistogram(256, 4));
    // Converting NaN to an integer is undefined in C++, so the fraction has to be caught before it
    // becomes an element number.
    cDataVars.SearchLo = std::nan("");
    CSET_DATA_RANGE();
    CFIND_FIRST_PEAK();
    EXPECT_GE(iSearchStart, 1);
    EXPECT_GT(cPeakParams.iMainPeak, 0);
}

// ---- the preparation road ---------------------------------------------------------------------

TEST(PreparationRoad, HandOverAtLabel110RunsToTheModelChoice) {
    CINIT_COMPUTE();
    testsupport::HistogramSpec shape;
    shape.channels = 512;
    shape.populations[0].g1Mean = 160.0;  // channel 160 of 512: 80 after halving
    shape.populations[0].cv = 4.0;
    shape.debrisFraction = 0.05;
    shape.seed = 17;
    const auto h = testsupport::MakeHistogram(shape);
    testsupport::PlaceInEngine(h);
    cHistStats.NewHistogramFlag = 1;
    cHistStats.FileNumber = 1;
    cDataVars.DataRange = 256;
    cDataVars.SearchLo = 0.1;
    cDataVars.dblG2G1Ratio = 1.95;
    TextClear(cFitMisc.LinearFileName);  // no linearization file

    std::vector<int> labels;
    // The sink picks the label numbers out of the trace lines and so records the order in which
    // the driver ran them; other trace text does not match the pattern and is ignored.
    SetEngineTraceSink([&](const char* t) {
        int label = 0;
        if (std::sscanf(t, "calling FTRAN_OPS (Ccompute).  states=%d", &label) == 1) labels.push_back(label);
    });
    states = 110;
    int16_t menu = 1, choice = 5, done = 0;  // go on with the label in `states`
    CRUN_COMPUTE(&menu, &choice, &done);
    // The sink refers to the local `labels`, so it must be removed before the test returns, or a
    // later trace line would write to a dead vector.
    SetEngineTraceSink(nullptr);

    // Each label passes control to the next with lgContinue = 1; the chain ends at 639 with
    // lgContinue = 0, waiting for the model choice.
    EXPECT_EQ(labels, (std::vector<int>{110, 111, 610, 200, 600, 615}));
    EXPECT_EQ(states, 639);
    EXPECT_EQ(lgContinue, 0);
    EXPECT_EQ(cHistData.NumChannels, 256);
    EXPECT_EQ(cDataFileInfo.lgLinearized, 1);
    EXPECT_STREQ(cFitWeights.CountAxisLabel, "Cell Number");
    EXPECT_DOUBLE_EQ(cPeakMarks.dblValleyFraction, 0.135);
    // A relative tolerance, since the total is compared after reduction and the generated counts
    // pass through single precision.
    EXPECT_NEAR(RawSum(256), h.total, 1e-6 * h.total);
    EXPECT_EQ(cAnalysisRange.LastChan, 256);
    // G2 at channel 320 of 512 (160 after halving) plus its tail: the last non-empty channel lies
    // between the G2 peak and the end of the reduced range.
    EXPECT_GT(cPeakParams.iLastChannel, 170);
    EXPECT_LE(cPeakParams.iLastChannel, 256);
    // SearchLo is 0.1 of the last channel; the margin of 1 allows for truncation in a different
    // order.
    EXPECT_NEAR(iSearchStart, cPeakParams.iLastChannel / 10, 1);
    // Channel 80 of the reduced histogram is element 81.
    EXPECT_NEAR(cPeakParams.iMainPeak, 81, 2);
    EXPECT_DOUBLE_EQ(cPeakParams.dblDipG1Mean, cPeakParams.iMainPeak - 1);
    EXPECT_EQ(cCycleStats.TotalCells, static_cast<int32_t>(std::lround(h.total)));
    for (int code : {101, 201, 202, 203, 103, 104, 406}) EXPECT_EQ(CMENU_PERMISSION(code), 1) << code;
    EXPECT_EQ(CMENU_PERMISSION(301), 0);
}

TEST(PreparationRoad, LinearAxisTextsAndSeriesValleyFraction) {
    cPeakParams.lgLinearAxis = 1;
    lgSeriesActive = 1;
    cFlagChars.AutoDetectCycle = 'Y';
    TextCopy(cPeakParams.PeakMode, "Two");
    // Marks the linearization as already done, so the expectations depend only on the axis, series
    // and auto-detect settings.
    cDataFileInfo.lgLinearized = 1;
    CPREP_HISTOGRAM();
    EXPECT_STREQ(cFitWeights.CountAxisLabel, "| ~ \\");
    EXPECT_STREQ(cSampleTexts.DnaAxisTitle, "DNA @ ^");
    // An active series uses 0.11, against the 0.135 of the single run in the test above.
    EXPECT_DOUBLE_EQ(cPeakMarks.dblValleyFraction, 0.11);
    // Automatic cycle detection discards the "Two" chosen earlier, so the number of cycles is open
    // again.
    EXPECT_STREQ(cPeakParams.PeakMode, "");
    EXPECT_EQ(states, 111);
}

}  // namespace
