/*
 * Checks the event store with small files whose stored values can be worked out by hand, where the
 * values go in through a written list-mode file and come out of Dynamic_Ydat and its 128-channel
 * copy. Further tests follow the slot counts through repeated fills and frees, and the histograms
 * made from stored data. The slots and counters are global, so tests that load several files free
 * them in between or check that a new load replaces them. The last test needs no file and calls
 * the scaling routine directly.
 */
#include <cmath>
#include <cstring>

#include "input/eventstore.h"
#include "input/fcsreader.h"
#include "input/fileutil.h"
#include "inputtest.h"

namespace {

using testsupport::FcsLayout;
using testsupport::ListModeSpec;

class EventStore : public inputtest::InputTest {
protected:
    // Reads a one-parameter list-mode file of the given width, range and byte order.
    void ReadValues(const std::vector<double>& values, int bits, long range, bool bigEndian,
                    const char* name = "P1", char dataType = 'I') {
        FcsLayout s;
        s.params = {{name, bits, range}};
        // Each value becomes an event of its own, so event e of slot 0 answers to values[e].
        for (double v : values) s.events.push_back({v});
        s.bigEndian = bigEndian;
        s.dataType = dataType;
        Load(Write("v.fcs", s));
        ASSERT_STREQ(ReadStatus, "NoError");
    }
};

TEST_F(EventStore, ValueTableMasksClampsAndFollowsTheByteOrder) {
    struct Case {
        int bits;
        long range;
        double raw;
        int stored;
    } cases[] = {
        {16, 1024, 0x07ff, 1023},  // bytes ff 07: the mask keeps 10 bits
        {16, 512, 0x07ff, 511},
        {16, 256, 0x1234, 0x34},
        {16, 4096, 0xf123, 0x123},
        {16, 1000, 1500, 999},     // a range outside the table keeps the value, clamped
        {8, 100, 200, 99},         // over-range values are clamped
        {32, 1024, 0x03ff, 1023},
    };
    for (bool bigEndian : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.bits << " bits, range " << c.range << ", big-endian " << bigEndian);
            cFreeDynamic_Ydat();
            // The 5 lies below every range in the table and must come back unchanged, which also
            // shows that the second event is read from the right place.
            ReadValues({c.raw, 5}, c.bits, c.range, bigEndian);
            ASSERT_TRUE(EventSlotHolds(0, 2));
            EXPECT_EQ(Dynamic_Ydat[0][0], c.stored);
            EXPECT_EQ(Dynamic_Ydat[0][1], 5);
        }
}

// An integer parameter of range 1024 would stop at 1023 and 0. Here 1500 and -3 survive, and the
// fraction is dropped toward zero.
TEST_F(EventStore, FloatsAreTruncatedAndNotClamped) {
    ReadValues({1500.75, -3.5, 2.25}, 32, 1024, false, "P1", 'F');
    EXPECT_EQ(Dynamic_Ydat[0][0], 1500);
    EXPECT_EQ(Dynamic_Ydat[0][1], -3);
    EXPECT_EQ(Dynamic_Ydat[0][2], 2);
    cFreeDynamic_Ydat();
    ReadValues({1500.75, 7.9}, 32, 1024, true, "P1", 'F');
    EXPECT_EQ(Dynamic_Ydat[0][0], 1500);
    EXPECT_EQ(Dynamic_Ydat[0][1], 7);
}

TEST_F(EventStore, BigEndianFloatDecoding) {
    const uint8_t one[4] = {0x3f, 0x80, 0, 0};
    const uint8_t minusTwo[4] = {0xc0, 0, 0, 0};
    const uint8_t nan[4] = {0x7f, 0xc0, 0, 0};
    const uint8_t minusInf[4] = {0xff, 0x80, 0, 0};
    const uint8_t denormal[4] = {0, 0, 0, 1};
    const uint8_t minusZero[4] = {0x80, 0, 0, 0};
    EXPECT_EQ(cBigEndianFloat(one), 1.0f);
    EXPECT_EQ(cBigEndianFloat(minusTwo), -2.0f);
    // A NaN is expected as positive infinity, which the conversion to an integer then treats as a
    // very large value.
    EXPECT_EQ(cBigEndianFloat(nan), INFINITY);
    EXPECT_EQ(cBigEndianFloat(minusInf), -INFINITY);
    EXPECT_EQ(cBigEndianFloat(denormal), std::ldexp(1.0f, -149));
    // Minus zero compares equal to zero, so only the sign bit can show that the sign was dropped.
    EXPECT_FALSE(std::signbit(cBigEndianFloat(minusZero)));
}

// The 50 after 200 is a restart of the clock: it continues at 200 + 1 + 50 = 251, and 60 follows
// at 261. Taking off the first value, 100, leaves 151 and 161.
TEST_F(EventStore, TimeRolloverContinuesAndStartsAtZero) {
    ReadValues({100, 200, 50, 60}, 16, 1024, false, "Time");
    EXPECT_EQ(Dynamic_Ydat[0][0], 0);
    EXPECT_EQ(Dynamic_Ydat[0][1], 100);
    EXPECT_EQ(Dynamic_Ydat[0][2], 151);
    EXPECT_EQ(Dynamic_Ydat[0][3], 161);
}

// The divisor is 1024 / 128 = 8 and the copy holds (value + 1) / 8. So 6 gives 0, 7 and 14 give 1,
// 15 gives 2, and 1023 would give 128 but is held at 127.
TEST_F(EventStore, ScaledCopyUsesTheRoundedRangeDivisor) {
    ReadValues({0, 6, 7, 14, 15, 1023}, 16, 1024, false);
    const int expected[] = {0, 0, 1, 1, 2, 127};
    for (int e = 0; e < 6; ++e) EXPECT_EQ(Dynamic_Ydat_128[0][e], expected[e]) << e;
}

TEST_F(EventStore, ThirtyEightParametersDecodeThirtyFiveWithTheFullEventStride) {
    std::vector<std::vector<double>> events;
    for (int e = 0; e < 3; ++e) {
        std::vector<double> row;
        // Each value names its parameter and event. With a stride of 35 parameters instead of 38,
        // event 1 would start at the 36th value of event 0, and slot 34 would no longer hold 341.
        for (int p = 0; p < 38; ++p) row.push_back(p * 10 + e);
        events.push_back(row);
    }
    Load(Write("wide.fcs", ListModeSpec(38, 16, 1024, events)));
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_TRUE(AnyMessageContains("Warning: File contains 38 parameters.  Only 35 will be processed. "));
    EXPECT_EQ(cInputFlags.NumParameters, 35);
    for (int e = 0; e < 3; ++e) EXPECT_EQ(Dynamic_Ydat[34][e], 340 + e);
    EXPECT_EQ(Dynamic_Ydat[35], nullptr);
}

TEST_F(EventStore, RepeatedFillsAndFreesKeepTheCountsRight) {
    const auto path = Write("t.fcs", ListModeSpec(3, 16, 1024, {{1, 2, 3}, {4, 5, 6}}));
    for (int round = 0; round < 3; ++round) {
        Load(path);
        ASSERT_STREQ(ReadStatus, "NoError");
        EXPECT_EQ(YdatCount, 3);
        EXPECT_EQ(Ydat128Count, 3);
        // A second fill of the same file decodes nothing again.
        cFillDynamic_Ydat();
        EXPECT_EQ(YdatCount, 3);
        cFreeDynamic_Ydat();
        EXPECT_EQ(YdatCount, 0);
        EXPECT_EQ(EventStoreFilled, 0);
    }
    // A new file without a free in between replaces the old events.
    Load(path);
    Load(Write("u.fcs", ListModeSpec(2, 16, 1024, {{7, 8}})));
    // The count is 2 and not 5, so the three slots of the first file were released by the second
    // load.
    EXPECT_EQ(YdatCount, 2);
    EXPECT_EQ(Dynamic_Ydat[0][0], 7);
    cFreeDynamic_Ydat();
    EXPECT_FALSE(AnyMessageContains("not freed correctly"));
}

TEST_F(EventStore, DnaHistogramFromEventsReducesLargeRanges) {
    std::vector<std::vector<double>> events;
    // The values run from 0 to 999 once each. A range of 1024 in 512 channels puts two values in a
    // channel, so channel n, counted from 1, holds 2n - 2 and 2n - 1.
    for (int e = 0; e < 1000; ++e) events.push_back({static_cast<double>(e % 1024), 3});
    Load(Write("dna.fcs", ListModeSpec(2, 16, 1024, events)));
    ASSERT_EQ(states, 11);
    EXPECT_EQ(cGateCounters.Regate, 1);
    EXPECT_EQ(cGateCounters.MultiStarted, 1);
    Histogram(0);
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cHistData.NumChannelsUsed, 512);
    EXPECT_EQ(cHistData.HistTotal, 1000);
    EXPECT_FLOAT_EQ(cHistData.InputHistogram(1), 2.0f);    // values 0 and 1
    EXPECT_FLOAT_EQ(cHistData.InputHistogram(500), 2.0f);  // values 998 and 999
    EXPECT_FLOAT_EQ(cHistData.InputHistogram(501), 0.0f);
    EXPECT_STREQ(HistogramParameterName, "P1");
    EXPECT_EQ(cDataFileInfo.DataDims, 1);
}

// Here the slot holds channel counts instead of events: 10, 20, 30 and 40, which add up to 100.
// CurrentParameter counts from 1 and the slots from 0, so parameter 1 is slot 0.
TEST_F(EventStore, CopyOfAStoredCountList) {
    cInputDescriptor.CurrentParameter = 1;
    cInputDescriptor.ParameterRange[0] = 4;
    int32_t* v = EventStoreAllocate(0, 4);
    for (int i = 0; i < 4; ++i) v[i] = 10 * (i + 1);
    Copy_from_Dynamic_Ydat_to_DdeData();
    EXPECT_EQ(cHistData.NumChannels, 4);
    EXPECT_EQ(cHistData.HistTotal, 100);
    EXPECT_FLOAT_EQ(RawHistogram(4), 40.0f);
    // A range larger than the array copies only what the array holds.
    cInputDescriptor.ParameterRange[0] = 100;
    Copy_from_Dynamic_Ydat_to_DdeData();
    EXPECT_EQ(cHistData.HistTotal, 100);
    cFreeDynamic_Ydat();
}

}  // namespace

TEST(EventStoreScale, MatchesTheIntegerDivisionForEveryValue) {
    std::vector<int32_t> values;
    // Starts below zero to cover the lower limit and runs past 65535, the largest 16-bit value.
    for (int32_t v = -5; v < 70000; ++v) values.push_back(v);
    for (int32_t v : {INT32_MAX - 1, INT32_MAX, INT32_MIN, INT32_MIN + 1, 999999999, 1000000000})
        values.push_back(v);
    // The result steps up at k * d - 1, because 1 is added before dividing: k * d - 2 still gives
    // k - 1. The products are made in 64 bits, since 128 * 16777216 is one more than INT32_MAX and
    // has to be left out.
    for (int32_t k = 1; k <= 128; ++k)  // whole multiples of large divisors and their neighbours
        for (int32_t d : {16777216, 123456789, 1000000000 / 128})
            for (int64_t v : {int64_t(k) * d - 2, int64_t(k) * d - 1, int64_t(k) * d})
                if (v <= INT32_MAX) values.push_back(static_cast<int32_t>(v));
    std::vector<int32_t> scaled(values.size());
    for (int32_t d : {1, 2, 3, 7, 8, 100, 128, 511, 512, 8192, 65535, 65536, 65537, 1 << 24, 123456789, 1000000000}) {
        EventStoreScale128(values.data(), scaled.data(), static_cast<int32_t>(values.size()), d);
        for (size_t i = 0; i < values.size(); ++i) {
            // The expected value is plain division in 64 bits, so adding 1 to INT32_MAX does not
            // overflow.
            const int64_t q = (static_cast<int64_t>(values[i]) + 1) / d;
            ASSERT_EQ(scaled[i], q < 0 ? 0 : (q > 127 ? 127 : q)) << values[i] << " / " << d;
        }
    }
}
