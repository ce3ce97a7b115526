// Software parameters: values, range bounds, clips, 128-scaling, formula names, checks of
// definitions restored from outside, and their numbering next to FlowRate on recompute.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "input/softparams.h"
#include "inputtest.h"

namespace {

class SoftParamsTest : public inputtest::InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        TextCopy(DataFileName, "/data/soft.fcs");
        EventStoreFilled = 1;
        SetReadStatus("NoError");
    }
    // File parameters 0 and 1 with these values and ranges.
    static void TwoParameters(const std::vector<int32_t>& a, int32_t rangeA, const std::vector<int32_t>& b,
                              int32_t rangeB) {
        cInputFlags.NumParameters = 2;
        cInputDescriptor.EventCount = static_cast<int32_t>(a.size());
        Fill(0, a, rangeA, "A");
        Fill(1, b, rangeB, "B");
    }
    static void Fill(int slot, const std::vector<int32_t>& values, int32_t range, const char* name) {
        int32_t* v = EventStoreAllocate(slot, static_cast<int32_t>(values.size()));
        EventStoreAllocate128(slot, static_cast<int32_t>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) v[i] = values[i];
        cInputDescriptor.ParameterRange[slot] = range;
        TextCopy(cInputDescriptor.ParameterName[slot], name);
    }
    static std::vector<int32_t> Values(int slot) {
        return std::vector<int32_t>(Dynamic_Ydat[slot], Dynamic_Ydat[slot] + cInputDescriptor.EventCount);
    }
    static std::vector<int32_t> Scaled(int slot) {
        return std::vector<int32_t>(Dynamic_Ydat_128[slot], Dynamic_Ydat_128[slot] + cInputDescriptor.EventCount);
    }
    using V = std::vector<int32_t>;
};

TEST_F(SoftParamsTest, ExamplesOfValuesRangesAndClips) {
    // "+" of two log terms over 1024 and 4096 with constants 150: bound 3.6124, range 3.
    TwoParameters({0, 0, 1, 1023}, 1024, {0, 1, 0, 4095}, 4096);
    ASSERT_EQ(cCreate_Software_Parameter(0, 150.0f, 0, 0, 0, 150.0f, 0, 1, 0), 1);
    EXPECT_EQ(cInputDescriptor.ParameterRange[35], 3);
    EXPECT_EQ(Values(35), (V{0, 3, 3, 3}));
    EXPECT_EQ(Scaled(35), (V{1, 4, 4, 4}));  // range 3: divisor 1, x + 1
    EXPECT_EQ(cInputDescriptor.N_Bits[35], 16);
    EXPECT_STREQ(cInputDescriptor.ParameterName[35], "150.000*log(A)+150.000*log(B)");

    // "-" below zero stores 0; two linear terms take the larger range.
    TwoParameters({10, 50, 1023}, 1024, {20, 5, 0}, 256);
    ASSERT_EQ(cCreate_Software_Parameter(1, 1.0f, 4, 0, 1, 1.0f, 4, 1, 0), 1);
    EXPECT_EQ(Values(36), (V{0, 45, 1023}));
    EXPECT_EQ(cInputDescriptor.ParameterRange[36], 1024);
    EXPECT_EQ(Scaled(36), (V{0, 5, 127}));  // divisor 8: 1024 / 8 = 128 clipped to 127

    // "/" with a linear TERM2 divides by c * x2 + 1, so x2 = 0 divides by 1; the bound of two
    // linear terms is the integer quotient of their ranges (1024 / 4).
    TwoParameters({100, 100}, 1024, {0, 1}, 4);
    ASSERT_EQ(cCreate_Software_Parameter(2, 1.0f, 4, 0, 3, 1.0f, 4, 1, 0), 1);
    EXPECT_EQ(Values(37), (V{100, 50}));
    EXPECT_EQ(cInputDescriptor.ParameterRange[37], 256);
    EXPECT_STREQ(cInputDescriptor.ParameterName[37], "1.000*A/(1.000*B)");

    // "/" of log terms with x2 = 0: the infinite quotient stores the bound (1 for equal ranges);
    // 0 / 0 is not a number and stores 0.
    TwoParameters({5, 0}, 1024, {0, 0}, 1024);
    ASSERT_EQ(cCreate_Software_Parameter(3, 1.0f, 0, 0, 3, 1.0f, 0, 1, 0), 1);
    EXPECT_EQ(cInputDescriptor.ParameterRange[38], 1);
    EXPECT_EQ(Values(38), (V{1, 0}));

    // TERM1 alone, linear, a = 2 over range 256: 2x clipped to 256.
    TwoParameters({0, 100, 200, 255}, 256, {0, 0, 0, 0}, 256);
    ASSERT_EQ(cCreate_Software_Parameter(4, 2.0f, 4, 0, 4, 10.0f, -1, -1, 0), 1);
    EXPECT_EQ(Values(39), (V{0, 200, 256, 256}));
    EXPECT_EQ(cInputDescriptor.ParameterRange[39], 256);
    EXPECT_STREQ(cInputDescriptor.ParameterName[39], "2.000*A");
}

TEST_F(SoftParamsTest, ParameterNumbersBeyondTheFileNameSoftwareSlots) {
    TwoParameters({1, 2, 3}, 256, {4, 5, 6}, 256);
    EXPECT_EQ(SoftParameterSlot(0), 0);
    EXPECT_EQ(SoftParameterSlot(1), 1);
    EXPECT_EQ(SoftParameterSlot(2), 35);
    EXPECT_EQ(SoftParameterSlot(6), 39);
    EXPECT_EQ(SoftParameterSlot(7), -1);
    EXPECT_EQ(SoftParameterSlot(-1), -1);
    // Numbers near the int range name no slot (and must not overflow on the way).
    for (int16_t n : {int16_t(2), int16_t(0), int16_t(-32768)}) {
        cInputFlags.NumParameters = n;
        EXPECT_EQ(SoftParameterSlot(INT_MAX), -1) << n;
        EXPECT_EQ(SoftParameterSlot(INT_MAX - 36), -1) << n;
    }
    cInputFlags.NumParameters = 2;
    ASSERT_EQ(cCreate_Software_Parameter(0, 1.0f, 4, 1, 4, 1.0f, 4, 0, 0), 1);
    // Parameter number 2 (= NumParameters) is software parameter 1 in slot 35.
    ASSERT_EQ(cCreate_Software_Parameter(1, 1.0f, 4, 2, 2, 2.0f, 4, 0, 0), 1);
    EXPECT_EQ(Values(36), (V{8, 20, 36}));
    EXPECT_EQ(cInputDescriptor.ParameterRange[36], 256 * 256);
    EXPECT_STREQ(cInputDescriptor.ParameterName[36], "1.000*1.000*B*2.000*A");
}

TEST_F(SoftParamsTest, UnboundedRangesTakeTheirRangeFromTheValues) {
    // An antilog term over 1024 has an infinite bound: the range becomes the power of two above
    // the largest value (10^3 at most), and no value leaves 0 .. range - 1.
    std::vector<int32_t> x;
    for (int i = 0; i < 1024; i += 31) x.push_back(i);
    TwoParameters(x, 1024, std::vector<int32_t>(x.size(), 0), 1024);
    ASSERT_EQ(cCreate_Software_Parameter(0, 1.0f, 2, 0, 4, 1.0f, 4, 0, 0), 1);
    EXPECT_EQ(cInputDescriptor.ParameterRange[35], 1024);
    EXPECT_STREQ(cInputDescriptor.ParameterName[35], "1.000*power(10,A)");
    for (int32_t v : Values(35)) EXPECT_TRUE(v >= 1 && v < 1024) << v;
    EXPECT_EQ(Values(35).back(), static_cast<int32_t>(std::pow(10.0, 3.0 * x.back() / 1024)));

    // antiln times antiln, and a quotient of two of them (not a number): values stay in range.
    ASSERT_EQ(cCreate_Software_Parameter(1, 1.0f, 3, 0, 2, 1.0f, 3, 1, 0), 1);
    EXPECT_STREQ(cInputDescriptor.ParameterName[36], "1.000*power(e,A)*1.000*power(e,B)");
    ASSERT_EQ(cCreate_Software_Parameter(2, 1.0f, 3, 0, 3, 1.0f, 3, 1, 0), 1);
    for (int s : {36, 37}) {
        const int32_t range = cInputDescriptor.ParameterRange[s];
        EXPECT_GE(range, 64);
        EXPECT_EQ(range & (range - 1), 0) << range;
        for (int32_t v : Values(s)) EXPECT_TRUE(v >= 0 && v < range) << v;
        for (int32_t v : Scaled(s)) EXPECT_TRUE(v >= 0 && v <= 127) << v;
    }
    // Two linear terms whose quotient bound is 0 (256 / 1024) also take a positive range.
    TwoParameters({200, 10}, 256, {1, 0}, 1024);
    ASSERT_EQ(cCreate_Software_Parameter(3, 1.0f, 4, 0, 3, 1.0f, 4, 1, 0), 1);
    EXPECT_EQ(cInputDescriptor.ParameterRange[38], 128);
    EXPECT_EQ(Values(38), (V{100, 10}));
    // Negative stored values (float data) under log: never an integer conversion of NaN.
    TwoParameters({-5, -1, 3}, 1024, {0, 0, 0}, 1024);
    ASSERT_EQ(cCreate_Software_Parameter(4, 1.0f, 0, 0, 4, 1.0f, 4, 0, 0), 1);
    EXPECT_EQ(Values(39), (V{0, 0, 0}));
}

TEST_F(SoftParamsTest, DefinitionsFromOutsideAreCheckedFirst) {
    TwoParameters({1, 2}, 256, {3, 4}, 256);
    struct Case {
        const char* what;
        int s;
        float a;
        int f1, p1, op;
        float c;
        int f2, p2;
    } cases[] = {
        {"slot 5", 5, 1, 4, 0, 4, 1, 4, 0},
        {"slot -1", -1, 1, 4, 0, 4, 1, 4, 0},
        {"function 5 (FlowRate mark)", 0, 1, 5, 0, 4, 1, 4, 0},
        {"function 9", 0, 1, 9, 0, 4, 1, 4, 0},
        {"operator 7", 0, 1, 4, 0, 7, 1, 4, 1},
        {"TERM2 function -1 under +", 0, 1, 4, 0, 0, 1, -1, 1},
        {"parameter beyond the slots", 0, 1, 4, 99, 4, 1, 4, 0},
        {"software parameter not computed yet", 0, 1, 4, 3, 4, 1, 4, 0},
        {"NaN constant", 0, NAN, 4, 0, 4, 1, 4, 0},
        {"infinite TERM2 constant", 0, 1, 4, 0, 0, INFINITY, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        EXPECT_EQ(cCreate_Software_Parameter(c.s, c.a, c.f1, c.p1, c.op, c.c, c.f2, c.p2, 1), 0);
        EXPECT_STREQ(ReadStatus, "NoError");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("/data/soft.fcs"), std::string::npos);
        EXPECT_EQ(Dynamic_Ydat[35], nullptr);
    }
    // After a failed input step nothing happens.
    SetReadStatus("Abort");
    EXPECT_EQ(cCreate_Software_Parameter(0, 1, 4, 0, 4, 1, 4, 0, 1), 1);
    EXPECT_EQ(Dynamic_Ydat[35], nullptr);
}

// A definition made while FlowRate is among the file's parameters refers to the same slots
// after the events are decoded again.
TEST_F(SoftParamsTest, NumberingNextToFlowRateHoldsOnRecompute) {
    EventStoreFilled = 0;
    testsupport::FcsLayout s;
    s.params = {{"FL1", 16, 1024}, {"Time", 16, 1024}};
    const double times[] = {1, 1, 1, 2, 3, 3};
    for (int e = 0; e < 6; ++e) s.events.push_back({static_cast<double>(10 * e), times[e]});
    const std::string path = Write("t.fcs", s);
    Load(path);
    ASSERT_STREQ(ReadStatus, "NoError");
    ASSERT_EQ(cInputFlags.NumParameters, 3);  // FL1, Time, FlowRate
    ASSERT_STREQ(cInputDescriptor.ParameterName[2], "FlowRate");

    // As the window defines them: parameter 2 is FlowRate, parameter 3 software parameter 1.
    ASSERT_EQ(cCreate_Software_Parameter(0, 2.0f, 4, 2, 4, 1.0f, 4, 0, 0), 1);
    ASSERT_EQ(cCreate_Software_Parameter(1, 1.0f, 4, 3, 0, 1.0f, 4, 0, 0), 1);
    const std::vector<int32_t> first = Values(35), second = Values(36);
    EXPECT_EQ(first, (V{6, 6, 6, 2, 4, 4}));
    EXPECT_EQ(second, (V{6, 16, 26, 32, 44, 54}));
    SoftParams& t = cSoftParams;
    t.Defined[0] = t.Defined[1] = 1;
    t.Term1Const[0] = 2.0f, t.Term1Func[0] = 4, t.Term1Param[0] = 2, t.Operator[0] = 4;
    t.Term1Const[1] = 1.0f, t.Term1Func[1] = 4, t.Term1Param[1] = 3, t.Operator[1] = 0;
    t.Term2Const[1] = 1.0f, t.Term2Func[1] = 4, t.Term2Param[1] = 0;

    // The same file read again, and the fill run once more on its own.
    Load(path);
    ASSERT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cInputFlags.NumParameters, 3);
    EXPECT_EQ(Values(35), first);
    EXPECT_EQ(Values(36), second);
    EXPECT_STREQ(cInputDescriptor.ParameterName[35], "2.000*FlowRate");
    cFillDynamic_Ydat();
    EXPECT_EQ(cInputFlags.NumParameters, 3);
    EXPECT_EQ(Values(36), second);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
