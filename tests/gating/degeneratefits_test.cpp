// Real yeast files opened, gated and fitted as a user does: fits that put a cycle where the
// histogram has none are reported as failed fits, and a one-cycle sample fitted as one cycle
// keeps its result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/hostrecord.h"
#include "gating/paramseldlg.h"
#include "modeldialogs/3cycledialog.h"
#include "modeldialogs/modeldialogs.h"
#include "res/commands.h"
#include "gatingtest.h"
#include "support/fcswriter.h"
#include "support/synthhist.h"

namespace {

using gatingtest::FileOpen;
using gatingtest::kData;

class DegenerateFits : public FileOpen {
protected:
    static void SetUpTestSuite() {
        FileOpen::SetUpTestSuite();
        InstallModelDialogs();
    }

    // File, Open; the DNA parameter to a DNA window; OK: the analysis document of the file.
    CTarlonDoc* OpenDna(const char* file, const char* parameter) {
        Open(kData + "dna/" + file);
        EXPECT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        if (g_pParamSelDlg == nullptr) return nullptr;
        const int slot = Slot(parameter);
        EXPECT_GE(slot, 0) << parameter;
        if (slot < 0) return nullptr;
        if (!g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + slot)) {
            EXPECT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + slot));
        }
        EXPECT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        Settle();
        CTarlonDoc* doc = Active();
        if (doc != nullptr) {
            EXPECT_EQ(doc->m_pStates->states, 639);
        }
        return doc;
    }

    // The AutoFit command on the document's window; true when the fit has ended.
    static bool AutoFit(CTarlonDoc* doc) {
        if (doc == nullptr) return false;
        TarlonApp().OnIdle(1);
        if (!TarlonApp().m_pMainWnd->RunCommand(cmd::ID_AUTOFIT)) return false;
        Settle();
        return doc->m_pStates->states == 8001;
    }

    static std::string Lines(const CTarlonDoc& doc, bool panel) {
        std::string all;
        const int n = panel ? doc.m_pRegionStats->PanelLineCount : doc.m_pResultBlock->InterpLineCount;
        for (int i = 1; i <= n; ++i)
            all += std::string(panel ? TextView(doc.m_pResultBlock->PanelLines(i)) : TextView(doc.m_pResultBlock->InterpLines(i))) + "\n";
        return all;
    }
};

// AutoFit on the yeast files: the detection passes over their first peak (G1 CVs of 15 to 18 %)
// and the fit takes the G2 peak for the G1, leaving the tallest peak of the histogram unfitted and
// a G2 near channel 190 that holds no cell. Shown as a failed fit with its reason on the panel,
// no finding in the interpretation, -1 in the host record and a failed row for the statistics.
TEST_F(DegenerateFits, AutoFitOfTheYeastFilesIsAFailedFit) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    for (const char* file : {"A01-A01", "A01-A02"}) {
        SCOPED_TRACE(file);
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        CTarlonDoc* doc = OpenDna(file, "FITC-A");
        ASSERT_TRUE(AutoFit(doc));
        const std::string panel = Lines(*doc, true), interp = Lines(*doc, false);
        EXPECT_NE(panel.find("FIT FAILED"), std::string::npos) << panel;
        EXPECT_NE(panel.find("tallest peak not fitted"), std::string::npos) << panel;
        EXPECT_EQ(panel.find("% G2"), std::string::npos) << panel;
        EXPECT_NE(interp.find("The fit failed: tallest peak not fitted."), std::string::npos) << interp;
        EXPECT_EQ(interp.find("observed"), std::string::npos) << interp;
        EXPECT_EQ(doc->m_pAnalysisVars->dblDipPctG2, -1.0);
        for (int e = 0; e < 15; ++e) EXPECT_EQ(doc->m_pResultBlock->cDdeData[e], -1.0f) << e;
        EXPECT_STREQ(cStatRow.ModelText, "Failed fit");
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    }
}

// 3 Cycle (F11) with its defaults on a yeast file, as a user fits it: the populations whose G1
// lies on the diploid G2 of a cycle holding no G2 cells are named no aneuploid (they were "Multiple
// aneuploid DNA contents").
TEST_F(DegenerateFits, ThreeCyclesOnAYeastFileNameNoAneuploidOnTheDiploidG2) {
    CTarlonDoc* doc = OpenDna("A01-A01", "FITC-A");
    ASSERT_NE(doc, nullptr);
    TarlonApp().OnIdle(1);
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_3CYCLE));
    ASSERT_NE(doc->m_pDlg3Cycle, nullptr);
    ASSERT_TRUE(doc->m_pDlg3Cycle->ClickButton(doc->m_pDlg3Cycle->DefaultButtonId()));
    Settle();
    ASSERT_EQ(doc->m_pStates->states, 8001);
    // The fit puts two populations at D.I. 1.95 and 2.2 on the diploid G2 (a yeast G2 of CV 15 %)
    // and leaves the diploid G2 itself without cells: both are that G2.
    const std::string interp = Lines(*doc, false);
    EXPECT_EQ(doc->m_pAnalysisVars->dblDipPctG2, 0.0);
    EXPECT_NE(interp.find("No abnormal DNA content is observed."), std::string::npos) << interp;
    EXPECT_EQ(interp.find("aneuploid"), std::string::npos) << interp;
    EXPECT_NE(interp.find("The D.I. 1.95 peak is taken as the diploid G2."), std::string::npos) << interp;
    EXPECT_NE(interp.find("The D.I. 2.2 peak is taken as the diploid G2."), std::string::npos) << interp;
    EXPECT_NE(interp.find("The diploid %S=13.6, %G2=0."), std::string::npos) << interp;
}

// A clean diploid histogram file (20,000 events, G1 at channel 30, CV 2 %, G2/G1 2.00,
// 60/25/15 %, no debris) opened and fitted with AutoFit: detection takes the narrow G2 for a
// near-tetraploid population, whose G1 the fit then finds on the diploid G2 of a cycle without G2
// cells, and the one cycle is fitted instead. The panel shows it, the interpretation names no
// aneuploid, and the host record carries its phases.
TEST_F(DegenerateFits, AutoFitOfACleanDiploidWithANarrowLowG1IsOneCycle) {
    testsupport::HistogramSpec shape;
    shape.populations = {testsupport::Population{.g1Mean = 30, .cv = 2, .pctG1 = 60, .pctS = 25, .pctG2 = 15}};
    shape.seed = 5;
    const testsupport::SyntheticHistogram h = testsupport::MakeHistogram(shape);
    testsupport::FcsLayout layout;
    layout.mode = 'U';
    layout.params = {{"FL2-A", 32, 256}};
    std::vector<uint32_t> counts;
    for (double c : h.counts) counts.push_back(static_cast<uint32_t>(std::lround(c)));
    layout.histograms = {counts};
    Open(testsupport::WriteFcs(tmp.file("diploid.fcs"), layout));
    CTarlonDoc* doc = Active();
    ASSERT_TRUE(AutoFit(doc)) << boxes.last();
    const std::string panel = Lines(*doc, true), interp = Lines(*doc, false);
    EXPECT_EQ(panel.find("FIT FAILED"), std::string::npos) << panel;
    EXPECT_NE(interp.find("No abnormal DNA content is observed."), std::string::npos) << interp;
    EXPECT_EQ(interp.find("aneuploid"), std::string::npos) << interp;
    EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'N');
    const AnalysisVars& av = *doc->m_pAnalysisVars;
    EXPECT_NEAR(av.dblDipPctG1, h.populations[0].pctG1, 2.0);
    EXPECT_NEAR(av.dblDipPctS, h.populations[0].pctS, 2.0);
    EXPECT_NEAR(av.dblDipPctG2, h.populations[0].pctG2, 2.0);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

}  // namespace
