// The DNA files of the shared instrument collection, read and histogrammed through the input
// engine and analysed by the compute engine as a user would: each file's outcome is pinned to
// values checked against its histogram (peak centroids, the counts of the G1 and G2 regions, an
// independent fit where there is one), so a change of outcome fails here.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/verdict.h"
#include "input/eventstore.h"
#include "inputtest.h"
#include "support/dnahistfiles.h"
#include "support/engineroad.h"
#include "support/shareddata.h"

namespace {

enum class Road { AutoFit, OneCycle, TwoCycles };

struct Phases {
    double g1, s, g2;
};

struct DnaFile {
    const char* file;
    const char* parameter;  // the DNA parameter named in the collection's notes
    Road road;
    bool failed;            // the fit runs away and is reported as failed
    const char* mode;       // detected peak mode of a result
    double g1;              // diploid G1 mean (channel value), within 1 channel
    Phases dip;             // within 3 points
    double an1;             // aneuploid G1 mean, 0 without; within 1 channel
    double di;              // its D.I., within 0.01
    const char* says = nullptr;  // a line the interpretation holds
};

// What was checked, file by file (channels of the 256-channel histogram):
// - 08.328: debris falling from channel 20 with no peak standing out; every fit runs away.
// - 188-15.LMD: sample G1 at 98.5 (centroid; an independent fitter: 99.0) with a small G2 near
//   196, a standard at 135.5 (independent: 136.1); D.I. 1.375.
// - 222.LMD, 350.LMD: G1 at 120.7 and 123.5 (centroids); a second population near 164-165 lies
//   above half the range, where detection does not search. In 350.LMD the one cycle leaves it
//   above the model as a peak of its own, which AutoFit then fits as a second population (D.I.
//   1.355, the G1 peaks' centroids 123.5 and 167.5). In 222.LMD the first one-cycle fit fails (a
//   peak wider than 25 % CV) and the one cycle shown after the confidence models leaves the peak
//   out: AutoFit fits it as a second population there (D.I. 1.369, at 165.6).
// - 734.LMD: peaks at 50.1 and 98.9 (centroids) and 138: the sample's G1 and G2 (G2/G1 1.97) and
//   the co-chopped standard at D.I. 2.74, as tall as the G1. The one cycle leaves the standard
//   out above its G2, where the sample's own doublets (at 100 and 150) do not make such a peak:
//   AutoFit fits it as a second population (D.I. 2.745, at 138.2), the sample 62/7/31.
// - A01-A01, A01-A02 (yeast, 1 Cycle): G1 at 47.9 and 44 with CVs near 15 %, G2 near 96 and 91;
//   the G2 regions hold 17 to 21 % of the cells.
// - brdu-Data.001: a broad G1 at 105.5 and a broad G2 near 200 with S between.
// - vac: heavy debris under a G1 at 95.4; AutoFit detects a second population at 122 that runs
//   wider than any peak (CV above 18 %), so it fits one cycle, at the G1 centroid.
const DnaFile kDnaFiles[] = {
    {"08.328", "FL2-A", Road::AutoFit, true, "", 0, {}, 0, 0},
    {"08.328", "FL2-A", Road::OneCycle, true, "", 0, {}, 0, 0},
    {"08.328", "FL2-A", Road::TwoCycles, true, "", 0, {}, 0, 0},
    {"188-15.LMD", "FL3 INT LIN", Road::AutoFit, false, "Two", 98.4, {96.0, 1.3, 2.7}, 135.5, 1.377},
    {"188-15.LMD", "FL3 INT LIN", Road::TwoCycles, false, "Two", 98.0, {63.4, 25.7, 10.9}, 135.2, 1.379},
    {"222.LMD", "FL3 INT LIN", Road::AutoFit, false, "Two", 121.0, {90.5, 5.0, 4.5}, 165.6, 1.369,
     "An aneuploid DNA content is observed."},
    {"350.LMD", "FL3 INT LIN", Road::AutoFit, false, "Two", 124.0, {98.7, 0.0, 1.3}, 167.9, 1.355},
    {"734.LMD", "FL3 INT LIN", Road::AutoFit, false, "Two", 50.3, {61.6, 7.2, 31.2}, 138.2, 2.745,
     "An aneuploid DNA content is observed."},
    {"A01-A01", "FITC-A", Road::OneCycle, false, "Reg", 48.7, {73.8, 9.4, 16.8}, 0, 0},
    {"A01-A02", "FITC-A", Road::OneCycle, false, "Reg", 44.6, {72.2, 10.2, 17.6}, 0, 0},
    {"brdu-Data.001", "FL3-A", Road::AutoFit, false, "Reg", 105.8, {52.4, 18.9, 28.7}, 0, 0},
    {"vac", "FL2-A", Road::AutoFit, false, "Reg", 95.2, {56.1, 34.8, 9.1}, 0, 0},
};

const char* RoadName(Road r) {
    return r == Road::AutoFit ? "AutoFit" : (r == Road::OneCycle ? "1 Cycle" : "2 Cycles");
}

// Panel or interpretation lines joined with "|".
template <typename LineAt>
std::string Lines(int count, LineAt line) {
    std::string out;
    for (int i = 1; i <= count; ++i) out += std::string(line(i)) + "|";
    return out;
}

class DnaFiles : public inputtest::InputTest, public ::testing::WithParamInterface<DnaFile> {};

TEST_P(DnaFiles, OutcomeIsTheCheckedOne) {
    const DnaFile& f = GetParam();
    testsupport::StartEngineWithDefaultSettings();
    Load(testsupport::SharedDataFile(std::string("fcs/dna/") + f.file));
    ASSERT_STREQ(ReadStatus, "NoError");
    ASSERT_EQ(states, 11);
    const int slot = testsupport::FindParameterSlot(f.parameter);
    ASSERT_GE(slot, 0) << f.parameter;

    Histogram(slot);
    ASSERT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cHistData.HistTotal, cInputDescriptor.EventCount);
    ASSERT_EQ(states, 639);

    const testsupport::FitRun run = f.road == Road::AutoFit   ? testsupport::AutoFit()
                                    : f.road == Road::OneCycle ? testsupport::FitModel(1)
                                                               : testsupport::FitModel(2);
    ASSERT_TRUE(run.converged) << "stopped at " << run.finalState;
    const AnalysisVars& a = cAnalysisVars;
    const PeakParams& p = cPeakParams;
    const std::string panel = Lines(cRegionStats.PanelLineCount, [](int i) { return TextView(cResultBlock.PanelLines(i)); });
    const std::string interp = Lines(cResultBlock.InterpLineCount, [](int i) { return TextView(cResultBlock.InterpLines(i)); });
    std::printf("[ %-13s ] %-8s %.4s G1 %7.2f CV %6.2f  %6.2f/%6.2f/%6.2f  An1 %7.2f D.I. %6.3f  chi %.3f\n", f.file,
                RoadName(f.road), p.PeakMode, p.dblDipG1Mean, a.dblDipG1CV, a.dblDipPctG1, a.dblDipPctS, a.dblDipPctG2,
                p.dblAn1G1Mean, cCycleStats.Row(16), dblChiSquare);

    if (f.failed) {
        EXPECT_NE(CheckFittedCycles(), FitFault::None);
        EXPECT_EQ(a.dblDipPctG1, -1.0);
        EXPECT_EQ(a.dblDipPctS, -1.0);
        EXPECT_EQ(a.dblDipPctG2, -1.0);
        EXPECT_NE(panel.find("FIT FAILED"), std::string::npos) << panel;
        // The texts come after the model fits of AutoFit; before them the interpretation is empty.
        if (f.road == Road::AutoFit) {
            EXPECT_NE(interp.find("The fit failed"), std::string::npos) << interp;
        }
        EXPECT_EQ(interp.find("observed"), std::string::npos) << interp;
        for (int e = 0; e < 15; ++e) EXPECT_EQ(cResultBlock.cDdeData[e], -1.0f) << e;
        return;
    }

    EXPECT_EQ(CheckFittedCycles(), FitFault::None);
    EXPECT_STREQ(p.PeakMode, f.mode);
    EXPECT_NEAR(p.dblDipG1Mean, f.g1, 1.0);
    EXPECT_NEAR(a.dblDipPctG1, f.dip.g1, 3.0);
    EXPECT_NEAR(a.dblDipPctS, f.dip.s, 3.0);
    EXPECT_NEAR(a.dblDipPctG2, f.dip.g2, 3.0);
    EXPECT_EQ(panel.find("FIT FAILED"), std::string::npos) << panel;
    if (f.an1 > 0.0) {
        EXPECT_NEAR(p.dblAn1G1Mean, f.an1, 1.0);
        EXPECT_NEAR(cCycleStats.Row(16), f.di, 0.01);
    }
    if (f.says != nullptr) {
        EXPECT_NE(interp.find(f.says), std::string::npos) << interp;
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCollection, DnaFiles, ::testing::ValuesIn(kDnaFiles),
                         [](const ::testing::TestParamInfo<DnaFile>& i) {
                             std::string name;
                             for (const char* c = i.param.file; *c; ++c)
                                 name += (std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
                             name += i.param.road == Road::AutoFit ? "_AutoFit" : (i.param.road == Road::OneCycle ? "_OneCycle" : "_TwoCycles");
                             return name;
                         });

}  // namespace

namespace {

// A failed AutoFit hands the confidence models what it fitted, never its "not computed" marks:
// every model is fitted exactly as with the check switched off (the same chi-square), and every
// model that passes gives the same phases. 08.328's one cycle fails (the table above), and vac's
// two cycles run wide before one is fitted.
class FailedAutoFit : public inputtest::InputTest {};

TEST_F(FailedAutoFit, PassingModelsAreTheSameWithAndWithoutTheCheck) {
    struct Slots {
        double pctS[6][3], pctG2[6][3], chi[6];
    };
    int passing = 0;
    // With the check off the failed one cycle reads as passing, and the rules that try a
    // population only beside a passing one-cycle fit (its G1 peak two peaks, a 4C peak missed, its
    // G2 far off the ratio) would take the run down another road: the same road is compared.
    ASSERT_TRUE(SwitchVerdictRulesOff("g1split,fourc,g2ratio"));
    for (const DnaFile& f : {kDnaFiles[0], kDnaFiles[11]}) {
        SCOPED_TRACE(f.file);
        Slots with{}, without{};
        for (const bool check : {true, false}) {
            testsupport::StartEngineWithDefaultSettings();
            SetFitCheckEnabled(check);
            Load(testsupport::SharedDataFile(std::string("fcs/dna/") + f.file));
            Histogram(testsupport::FindParameterSlot(f.parameter));
            ASSERT_TRUE(testsupport::AutoFit().converged);
            Slots& s = check ? with : without;
            for (int k = 1; k <= 6; ++k) {
                s.chi[k - 1] = cModelStats.SlotChiSquare(k);
                for (int p = 0; p < 3; ++p) {
                    s.pctS[k - 1][p] = cModelStats.SlotPctS(p, k);
                    s.pctG2[k - 1][p] = cModelStats.SlotPctG2(p, k);
                }
            }
        }
        SetFitCheckEnabled(true);
        for (int k = 2; k <= 6; ++k) {
            SCOPED_TRACE(k);
            // Every model is fitted from the same start whether or not the main fit was failed.
            EXPECT_EQ(with.chi[k - 1], without.chi[k - 1]);
            if (with.pctS[k - 1][0] == -1.0) continue;  // this model failed as well
            ++passing;
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(with.pctS[k - 1][p], without.pctS[k - 1][p]) << p;
                EXPECT_EQ(with.pctG2[k - 1][p], without.pctG2[k - 1][p]) << p;
            }
        }
    }
    SwitchVerdictRulesOff("");
    EXPECT_GT(passing, 0);
}

}  // namespace

namespace {

// The yeast sample's histogram as an instrument of 256 channels writes it (its first 256 raw
// channels): AutoFit finds three populations, whose fit holds a cycle without cells, and starts
// again with two from the peaks that fit left. The refit models two cycles, no third one whose
// parameters now hold other values, and starts as a detection would hand it on: G1 means inside
// the analysis range, CVs of 2 to 15 %, each G2 at its G1 times the G2/G1 ratio. (It kept the
// third cycle and the three-cycle fit's aneuploid CV of 23 %, and ran away.)
TEST_F(FailedAutoFit, ARefitWithFewerCyclesStartsFromPeaksADetectionGives) {
    testsupport::StartEngineWithDefaultSettings();
    const std::string file = dir.file("yeast256");
    ASSERT_TRUE(testsupport::WriteFullRangeHistogramFile(std::string(TARLON_SHARED_DATA_DIR) + "/fcs/dna/A01-A01",
                                                         "FITC-A", 256, file));
    testsupport::StartEngineWithDefaultSettings();
    Load(file);
    ASSERT_STREQ(ReadStatus, "NoError");
    ASSERT_EQ(states, 639);

    // AutoFit's first fit, stepped as the command steps it.
    cModelSelect.lgAutomatic = 1;
    testsupport::SendPair(7, 1);
    for (int k = 0; k < 100 && states == 1583; ++k) testsupport::SendPair(7, 1);
    ASSERT_STREQ(cPeakParams.PeakMode, "Thr");
    ASSERT_EQ(CheckFittedCycles(), FitFault::EmptyCycle);
    testsupport::SendPair(7, 1);
    ASSERT_EQ(states, 1583);
    ASSERT_STREQ(cPeakParams.PeakMode, "Two");
    EXPECT_EQ(cFitArrays.lgThirdCycle, 0);

    const PeakParams& p = cPeakParams;
    const AnalysisVars& a = cAnalysisVars;
    const double ratio = cDataVars.dblG2G1Ratio;
    for (const double cv : {a.dblDipCV, a.dblAn1CV}) {
        EXPECT_GE(cv, 2.0);
        EXPECT_LE(cv, 15.0);
    }
    for (const double g1 : {p.dblDipG1Mean, p.dblAn1G1Mean}) {
        EXPECT_GE(g1, p.iFirstChannel);
        EXPECT_LE(g1, p.iLastChannel);
    }
    EXPECT_DOUBLE_EQ(p.dblDipG2Mean, p.dblDipG1Mean * ratio);
    EXPECT_DOUBLE_EQ(p.dblAn1G2Mean, p.dblAn1G1Mean * ratio);
}

}  // namespace
