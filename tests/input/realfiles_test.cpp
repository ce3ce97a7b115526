// Every FCS 2.0 file of the shared instrument collection reads with its event count, parameter
// count and names; every other file ends with a status and a message, never with "NoError".
#include <string>

#include "input/eventstore.h"
#include "input/fcsreader.h"
#include "inputtest.h"
#include "support/shareddata.h"

namespace {

struct RealFile {
    const char* file;
    int events;
    int parameters;
    int nameIndex;       // a parameter whose name the table gives (0-based), -1 none
    const char* name;
};

const RealFile kFcs20Files[] = {
    {"dna/08.328", 19155, 8, 5, "FL2-A"},
    {"dna/188-15.LMD", 11369, 9, 3, "FL3 INT LIN"},
    {"dna/222.LMD", 10356, 9, 3, "FL3 INT LIN"},
    {"dna/350.LMD", 16260, 9, 3, "FL3 INT LIN"},
    {"dna/734.LMD", 8980, 9, 3, "FL3 INT LIN"},
    {"dna/A01-A01", 10266, 5, 3, "FITC-A"},
    {"dna/A01-A02", 10521, 5, 3, "FITC-A"},
    {"dna/brdu-Data.001", 10000, 7, 5, "FL3-A"},
    {"dna/vac", 20430, 8, 6, "FL2-W-FL2-Width"},
    {"robust/0877408774.B08", 10000, 8, 2, "FL1-H"}  /* empty $P3S */,
    {"robust/3FITC_4PE_004.fcs", 94569, 4, -1, ""},
    {"robust/Data001.fcs", 20949, 6, -1, ""},
    {"robust/Data002.fcs", 20000, 9, -1, ""},
    {"robust/MACSQuant_FCS2.0_float.fcs", 10000, 16, -1, ""},
    {"robust/Partec.fcs", 33649, 8, 7, "Time"},
    {"robust/Sample_Well_A02.fcs", 37395, 8, -1, ""},
    {"robust/coulter.lmd", 18110, 8, -1, ""},
    {"robust/data1.fcs", 13367, 8, -1, ""},
    {"robust/fcs1_cleaned.lmd", 50000, 7, -1, ""},
};

std::string SharedFile(const char* name) { return testsupport::SharedDataFile(std::string("fcs/") + name); }

using RealFiles = inputtest::InputTest;

TEST_F(RealFiles, EveryFcs20FileReadsItsEventsParametersAndNames) {
    for (const auto& f : kFcs20Files) {
        SCOPED_TRACE(f.file);
        cFreeDynamic_Ydat();
        messages.clear();
        Load(SharedFile(f.file));
        EXPECT_STREQ(ReadStatus, "NoError");
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
        EXPECT_EQ(states, 11);  // list mode waits for the parameter choice
        EXPECT_EQ(cInputDescriptor.EventCount, f.events);
        // The file's parameters, plus FlowRate for a file with a time parameter.
        int timeParams = 0;
        for (int p = 0; p < f.parameters; ++p) timeParams += IsTimeParameterName(cInputDescriptor.ParameterName[p]);
        EXPECT_EQ(cInputFlags.NumParameters, f.parameters + (timeParams ? 1 : 0));
        if (timeParams) {
            EXPECT_STREQ(cInputDescriptor.ParameterName[f.parameters], "FlowRate");
        }
        if (f.nameIndex >= 0) {
            EXPECT_STREQ(cInputDescriptor.ParameterName[f.nameIndex], f.name);
        }
        for (int p = 0; p < f.parameters; ++p) {
            EXPECT_NE(cInputDescriptor.ParameterName[p][0], '$') << p;
            EXPECT_TRUE(EventSlotHolds(p, f.events)) << p;
        }
        // Integer data stay within each parameter's range (of a file that was read).
        if (DataType != 'F')
            for (int p = 0; p < f.parameters; ++p) {
                if (IsTimeParameterName(cInputDescriptor.ParameterName[p]) || !EventSlotHolds(p, f.events)) continue;
                for (int e = 0; e < f.events; ++e)
                    ASSERT_TRUE(Dynamic_Ydat[p][e] >= 0 && Dynamic_Ydat[p][e] < cInputDescriptor.ParameterRange[p]);
            }
    }
}

TEST_F(RealFiles, DnaFileGivesAHistogramOfAllItsEvents) {
    Load(SharedFile("dna/08.328"));
    ASSERT_STREQ(ReadStatus, "NoError");
    Histogram(5);  // FL2-A
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cHistData.HistTotal, 19155);
    EXPECT_EQ(cHistData.NumChannelsUsed, 512);
    double sum = 0;
    for (int i = 1; i <= 512; ++i) sum += cHistData.InputHistogram(i);
    EXPECT_EQ(sum, 19155.0);
    EXPECT_EQ(states, 639);  // prepared by the compute engine, waiting for the model choice
}

TEST_F(RealFiles, OtherFilesEndWithAStatusAndAMessageNamingThem) {
    for (const char* name : {"robust/cyflow_cube_8.fcs", "robust/data_start_offset_discrepancy_example.fcs",
                             "robust/variable_int_example.fcs", "robust/corrupted.fcs"}) {
        SCOPED_TRACE(name);
        messages.clear();
        const std::string path = SharedFile(name);
        Load(path);
        EXPECT_FALSE(ReadStatusIs("NoError")) << ReadStatus;
        EXPECT_EQ(states, 100);
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.front().find(path), std::string::npos) << messages.front();
    }
}

}  // namespace
