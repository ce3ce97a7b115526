// A clean diploid with an apoptotic hump below its G0/G1 peak, written as a list of counts, opened
// with File, Open (type ASCII) and fitted with AutoFit (F7) as a user does: the page shows one
// diploid cycle at the real G0/G1 and the hump as an apoptotic peak, "No abnormal DNA content is
// observed.", and the host record and the statistics row carry the same model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/hostrecord.h"
#include "gatingtest.h"
#include "modeldialogs/modeldialogs.h"
#include "res/commands.h"
#include "support/synthhist.h"

namespace {

class ApoptoticHump : public gatingtest::FileOpenWithModelDialogs {};

// 10,000 cells 60/25/15 % (G1 at channel 60, CV 3.5 %) and 1,200 apoptotic cells in a hump at
// channel 46 (CV 9 %). Before: the hump was shown as the diploid G1 (CV 8.4 %, %G2 0) and the real
// G0/G1 as an aneuploid population at D.I. 1.307 holding 88.7 % of the cells, "An aneuploid DNA
// content is observed.".
TEST_F(ApoptoticHump, IsFittedAsAnApoptoticPeakBesideTheDiploidCycle) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 0;
    testsupport::HistogramSpec shape;
    shape.totalEvents = 11200;
    shape.populations = {testsupport::Population{.g1Mean = 60, .cv = 3.5, .pctG1 = 60, .pctS = 25, .pctG2 = 15}};
    shape.added = testsupport::AddedPeak{.mean = 46, .cv = 9, .fraction = 1200.0 / 11200.0};
    shape.seed = 1;
    const testsupport::SyntheticHistogram h = testsupport::MakeHistogram(shape);
    std::string text;
    for (double v : h.counts) text += std::to_string(static_cast<long long>(v)) + "\r\n";
    const std::string path = tmp.file("apoptotic.txt");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    Open(path, "ASCII (*)");
    CTarlonDoc* doc = Active();
    ASSERT_NE(doc, nullptr) << boxes.last();
    ASSERT_TRUE(PressAutoFit());
    ASSERT_EQ(doc->m_pStates->states, 8001);

    const std::string page = PageText(*doc);
    std::string panel;
    for (int i = 1; i <= doc->m_pRegionStats->PanelLineCount; ++i) panel += std::string(TextView(doc->m_pResultBlock->PanelLines(i))) + "|";
    EXPECT_NE(page.find("No abnormal DNA content is observed."), std::string::npos) << page;
    EXPECT_EQ(page.find("aneuploid"), std::string::npos) << page;
    EXPECT_NE(page.find("The S Phase confidence is good"), std::string::npos) << page;
    // One diploid cycle at the real G0/G1 with its own phases; the hump as the apoptotic peak.
    EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'O');
    EXPECT_EQ(doc->m_pFitOptions->iAddPeakType, 2);
    EXPECT_NEAR(doc->m_pPeakParams->dblDipG1Mean, 60.0, 0.5);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipCV, 3.5, 0.5);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctS, 25.0, 3.0);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctG2, 15.0, 3.0);
    EXPECT_NE(panel.find("DIPLOID  CYCLE"), std::string::npos) << panel;
    EXPECT_NE(panel.find("APOPTOT. PEAK"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("ANEUPLOID"), std::string::npos) << panel;
    // The host record: the diploid G1 at 60, no aneuploid population, the apoptotic peak's share.
    const float* record = doc->m_pResultBlock->cDdeData;
    EXPECT_NEAR(record[1], 60.0f, 0.5f);
    EXPECT_EQ(record[4], -1.0f);
    EXPECT_NEAR(record[12], 100.0f * 1200.0f / 11200.0f, 1.5f);
    std::printf("[ apoptotic hump ] %s\n", page.c_str());
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

}  // namespace
