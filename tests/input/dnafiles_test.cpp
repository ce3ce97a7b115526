// The DNA files of the shared instrument collection, read and histogrammed through the input
// engine and analysed by the compute engine's AutoFit: every file ends at a result with finite
// percentages, or with the engine's own failure text.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "inputtest.h"
#include "support/engineroad.h"

namespace {

struct DnaFile {
    const char* file;
    const char* parameter;  // the DNA parameter named in the collection's notes
};

const DnaFile kDnaFiles[] = {
    {"08.328", "FL2-A"},      {"188-15.LMD", "FL3 INT LIN"}, {"222.LMD", "FL3 INT LIN"},
    {"350.LMD", "FL3 INT LIN"}, {"734.LMD", "FL3 INT LIN"},  {"A01-A01", "FITC-A"},
    {"A01-A02", "FITC-A"},    {"brdu-Data.001", "FL3-A"},    {"vac", "FL2-A"},
};

// Slot of the parameter whose name is the given one, or begins with it; -1 when none.
int FindParameter(const char* name) {
    const int n = cInputFlags.NumParameters;
    for (int p = 0; p < n; ++p)
        if (std::strcmp(cInputDescriptor.ParameterName[p], name) == 0) return p;
    for (int p = 0; p < n; ++p)
        if (std::strncmp(cInputDescriptor.ParameterName[p], name, std::strlen(name)) == 0) return p;
    return -1;
}

class DnaFiles : public inputtest::InputTest, public ::testing::WithParamInterface<DnaFile> {};

TEST_P(DnaFiles, AutoFitOfTheDnaHistogramEndsAtAResultOrTheEnginesOwnFailure) {
    const DnaFile& f = GetParam();
    testsupport::StartEngineWithDefaultSettings();
    Load(std::string(TARLON_SHARED_DATA_DIR) + "/fcs/dna/" + f.file);
    ASSERT_STREQ(ReadStatus, "NoError");
    ASSERT_EQ(states, 11);
    const int slot = FindParameter(f.parameter);
    ASSERT_GE(slot, 0) << f.parameter;

    Histogram(slot);
    ASSERT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cHistData.HistTotal, cInputDescriptor.EventCount);
    EXPECT_EQ(states, 639);

    const testsupport::FitRun run = testsupport::AutoFit();
    const AnalysisVars& a = cAnalysisVars;
    if (run.converged) {
        EXPECT_TRUE(std::isfinite(a.dblDipPctG1) && std::isfinite(a.dblDipPctS) && std::isfinite(a.dblDipPctG2));
        EXPECT_TRUE(std::isfinite(cPeakParams.dblDipG1Mean) && std::isfinite(a.dblDipG1CV));
        std::printf("[ %-13s ] %-11s G1 mean %7.2f  CV %5.2f  G1/S/G2 %6.2f/%6.2f/%6.2f  chi %.3f  steps %d\n", f.file,
                    f.parameter, cPeakParams.dblDipG1Mean, a.dblDipG1CV, a.dblDipPctG1, a.dblDipPctS, a.dblDipPctG2,
                    dblChiSquare, run.steps);
    } else {
        const std::string text = std::string(TextView(cResultBlock.FitMessageTitle)) + " " +
                                 std::string(TextView(cResultBlock.FitMessageText));
        EXPECT_GT(text.size(), 1u) << "stopped at " << run.finalState << " without a text";
        std::printf("[ %-13s ] %-11s no result (state %d): %s\n", f.file, f.parameter, run.finalState, text.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCollection, DnaFiles, ::testing::ValuesIn(kDnaFiles),
                         [](const ::testing::TestParamInfo<DnaFile>& i) {
                             std::string name;
                             for (const char* c = i.param.file; *c; ++c)
                                 name += (std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
                             return name;
                         });

}  // namespace
