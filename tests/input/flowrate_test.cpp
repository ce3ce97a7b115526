/*
 * Checks the FlowRate parameter that the reader derives from a file's Time parameter: an event's
 * value is the length of the run of equal, consecutive times it belongs to. ReadTimes writes and
 * loads such a file, and the tests then look at the slot the new parameter took. Software
 * parameters have to be defined before that load.
 */
#include "input/eventstore.h"
#include "input/flowrate.h"
#include "inputtest.h"

namespace {

using testsupport::FcsLayout;

class FlowRate : public inputtest::InputTest {
protected:
    void ReadTimes(const std::vector<double>& times, int extraParameters = 0) {
        FcsLayout s;
        for (int p = 0; p < extraParameters; ++p) s.params.push_back({"P" + std::to_string(p + 1), 16, 1024});
        s.params.push_back({"Time", 16, 1024});
        for (double t : times) {
            // Time comes last, so its slot equals extraParameters; the columns before it hold a
            // constant 1.
            std::vector<double> row(static_cast<std::size_t>(extraParameters), 1.0);
            row.push_back(t);
            s.events.push_back(row);
        }
        Load(Write("time.fcs", s));
        ASSERT_STREQ(ReadStatus, "NoError");
    }
};

TEST_F(FlowRate, RunLengthsOfEqualTimes) {
    ReadTimes({5, 5, 5, 7, 9, 9});
    ASSERT_EQ(cInputFlags.NumParameters, 2);
    EXPECT_STREQ(cInputDescriptor.ParameterName[1], "FlowRate");
    EXPECT_EQ(cInputDescriptor.ParameterRange[1], 128);
    EXPECT_EQ(cInputDescriptor.N_Bits[1], 16);
    const int rate[] = {3, 3, 3, 1, 2, 2};
    // With range 128 the scaled copy is the rate plus one: 3 becomes 4.
    const int scaled[] = {4, 4, 4, 2, 3, 3};
    for (int e = 0; e < 6; ++e) {
        EXPECT_EQ(Dynamic_Ydat[1][e], rate[e]) << e;
        EXPECT_EQ(Dynamic_Ydat_128[1][e], scaled[e]) << e;
    }
}

TEST_F(FlowRate, RangesFollowTheLongestRun) {
    // The limit is inclusive: a run of 128 keeps range 128 and one of 129 moves to 256. A run of
    // 3000 is cut to 1000, within range 1024.
    struct Case {
        int events;
        int range;
        int value;
    } cases[] = {{128, 128, 128}, {129, 256, 129}, {3000, 1024, 1000}};
    for (const auto& c : cases) {
        cFreeDynamic_Ydat();
        ReadTimes(std::vector<double>(static_cast<std::size_t>(c.events), 42.0));
        EXPECT_EQ(cInputDescriptor.ParameterRange[1], c.range) << c.events;
        EXPECT_EQ(Dynamic_Ydat[1][0], c.value) << c.events;
    }
}

TEST_F(FlowRate, ThirtyFourFileParametersPutFlowRateInSlotThirtyFour) {
    ReadTimes({1, 1, 2}, 33);
    EXPECT_EQ(cInputFlags.NumParameters, 35);
    EXPECT_STREQ(cInputDescriptor.ParameterName[34], "FlowRate");
    EXPECT_EQ(Dynamic_Ydat[34][0], 2);
}

TEST_F(FlowRate, SoftwareSlotWhenTheFileHasThirtyFiveParameters) {
    // 35 file parameters fill slots 0 to 34 and two software parameters are already defined, so
    // FlowRate lands in 35 + 2 = 37.
    cSoftParams.Defined[0] = cSoftParams.Defined[1] = 1;
    cSoftParams.Term1Func[0] = cSoftParams.Term1Func[1] = 4;
    ReadTimes({1, 1, 2}, 34);
    EXPECT_STREQ(cInputDescriptor.ParameterName[37], "FlowRate");
    EXPECT_EQ(Dynamic_Ydat[37][2], 1);
}

TEST_F(FlowRate, NoTimeParameterNoFlowRate) {
    Load(Write("nt.fcs", testsupport::ListModeSpec(2, 16, 1024, {{1, 2}})));
    EXPECT_EQ(cInputFlags.NumParameters, 2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FlowRate, NothingHappensAfterAFailedStep) {
    // The step is called directly with the failed status already set: it returns 1 and YdatCount
    // stays 0.
    SetReadStatus("Abort");
    EXPECT_EQ(cCreate_FlowRate_Parameter(0, 1, 1), 1);
    EXPECT_EQ(YdatCount, 0);
}

}  // namespace
