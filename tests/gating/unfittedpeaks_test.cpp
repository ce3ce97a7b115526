// A generated near-diploid histogram opened with File, Open and fitted with AutoFit (F7) as a user
// does: the second population beside the diploid G1 is found, or the page names the peak the fit
// left out in orange, with the statistics row and the host record carrying the failed fit; never
// a clean page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/g2g1ratiodialog.h"
#include "gating/paramseldlg.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/hostrecord.h"
#include "gatingtest.h"
#include "modeldialogs/modeldialogs.h"
#include "res/commands.h"
#include "support/fcswriter.h"
#include "support/synthhist.h"

namespace {

class UnfittedPeaks : public gatingtest::FileOpenWithModelDialogs {};

TEST_F(UnfittedPeaks, ANearDiploidPopulationIsFoundOrNamedNeverClean) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 0;
    struct Case {
        double di, cv, share;
        double events = 100000;
    };
    // The last two make one broad G1 peak of two populations (two CVs apart).
    for (const Case c : {Case{1.10, 2.0, 0.5}, Case{1.10, 3.0, 0.35}, Case{0.85, 3.0, 0.35}, Case{1.10, 5.0, 0.5, 20000},
                         Case{0.90, 5.0, 0.35, 20000}}) {
        SCOPED_TRACE(testing::Message() << "D.I. " << c.di << ", CV " << c.cv << ", " << 100 * c.share << " % of the cells");
        testsupport::HistogramSpec shape;
        shape.totalEvents = c.events;
        shape.populations = {testsupport::Population{.g1Mean = 50, .cv = c.cv, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - c.share},
                             testsupport::Population{.g1Mean = 50 * c.di, .cv = c.cv, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = c.share}};
        shape.debrisFraction = 0.1;
        shape.seed = 9;
        const testsupport::SyntheticHistogram h = testsupport::MakeHistogram(shape);
        testsupport::FcsLayout layout;
        layout.mode = 'U';
        layout.params = {{"FL2-A", 32, 256}};
        std::vector<uint32_t> counts;
        for (double v : h.counts) counts.push_back(static_cast<uint32_t>(std::lround(v)));
        layout.histograms = {counts};
        Open(testsupport::WriteFcs(tmp.file("neardiploid" + std::to_string(c.di) + ".fcs"), layout));
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr) << boxes.last();
        ASSERT_TRUE(PressAutoFit());
        ASSERT_EQ(doc->m_pStates->states, 8001);
        std::string page;
        int namedColour = -1;
        for (int i = 1; i <= doc->m_pResultBlock->InterpLineCount; ++i) {
            const std::string line(TextView(doc->m_pResultBlock->InterpLines(i)));
            page += line + "|";
            if (line.find("is not fitted.") != std::string::npos) namedColour = doc->m_pPanelColors->InterpLineColour(i);
        }
        EXPECT_EQ(page.find("No abnormal DNA content is observed."), std::string::npos) << page;
        const bool found = doc->m_pFitArrays->cModelLetter == 'T' && page.find("aneuploid DNA content is observed.") != std::string::npos;
        const float named = doc->m_pHistStats->UnfittedPeakDI;
        if (found) {
            // The populations in G1 order, the lower G1 the diploid one: a population below the
            // diploid G1 shows the diploid at the inverse D.I.
            const double di = doc->m_pPeakParams->dblAn1G1Mean / doc->m_pPeakParams->dblDipG1Mean;
            EXPECT_NEAR(di, c.di > 1.0 ? c.di : 1.0 / c.di, 0.05);
        }
        if (!found) {
            // The peak left out, at its D.I. (from either G1) with two decimals and its share
            // with one, in orange; the row and the record carry the failed fit.
            EXPECT_NE(page.find("The fit failed: a second peak not fitted."), std::string::npos) << page;
            EXPECT_TRUE(std::fabs(named - c.di) < 0.06 || std::fabs(1.0 / named - c.di) < 0.06) << named;
            char text[64];
            std::snprintf(text, sizeof text, "The D.I. %.2f peak (%.1f%% of cells) is not fitted.", static_cast<double>(named),
                          static_cast<double>(doc->m_pHistStats->UnfittedPeakPct));
            EXPECT_NE(page.find(text), std::string::npos) << page;
            EXPECT_EQ(namedColour, 3);
            EXPECT_STREQ(cStatRow.ModelText, "Failed fit");
            for (int e = 0; e < 15; ++e) EXPECT_EQ(doc->m_pResultBlock->cDdeData[e], -1.0f) << e;
        }
        std::fflush(stdout);
        std::printf("[ D.I. %.2f CV %.0f ] %s %s\n", c.di, c.cv, found ? "found" : "named", page.c_str());
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The plant nuclei beside their co-chopped standard (D.I. 1.36), G2/G1 = 1.97 set in its dialog,
// each file through the Parameter Selection window and F7: where the fit fails leaving the
// standard's peak out, the page names that peak with its share of the histogram's cells, never
// more than the cells counted around it. Before, the share was taken of the cycles' areas (each
// peak counted by its height times its SD) and 350.LMD read "The D.I. 1.36 peak (118.3% of
// cells) is not fitted.".
TEST_F(UnfittedPeaks, ThePeakLeftOutIsAShareOfTheHistogramsCells) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CG2G1Ratio*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetDlgItemText(CG2G1Ratio::IDC_RATIO, QStringLiteral("1.97"));
        dialog->ClickButton(platform::IDOK);
    });
    TarlonApp().m_pMainWnd->UpdateCommandUI();
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_G2G1_RATIO));
    int named = 0;
    for (const char* file : {"188-15.LMD", "222.LMD", "350.LMD"}) {
        SCOPED_TRACE(file);
        Open(gatingtest::kData + "dna/" + file);
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        const int slot = Slot("FL3 INT LIN");
        ASSERT_GE(slot, 0);
        if (!g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + slot)) {
            ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + slot));
        }
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        Settle();
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(PressAutoFit());
        std::string page;
        for (int i = 1; i <= doc->m_pResultBlock->InterpLineCount; ++i) page += std::string(TextView(doc->m_pResultBlock->InterpLines(i))) + "|";
        std::printf("[ %s at G2/G1 1.97 ] %s\n", file, page.c_str());
        double di = 0.0, share = 0.0;
        const std::size_t at = page.find("The D.I. ");
        if (at == std::string::npos || std::sscanf(page.c_str() + at, "The D.I. %lf peak (%lf%% of cells) is not fitted.", &di, &share) != 2)
            continue;
        ++named;
        EXPECT_NEAR(di, 1.36, 0.03) << page;
        // The cells counted within four G1 SDs of the peak, of all the histogram's cells.
        const double g1 = doc->m_pPeakParams->dblDipG1Mean, centre = di * g1;
        const double sd = std::fmax(doc->m_pAnalysisVars->dblDipCV / 100.0 * centre, 1.0);
        double around = 0.0;
        for (int e = 1; e <= kChannels; ++e)
            if (std::fabs((e - 1) - centre) <= 4.0 * sd) around += doc->m_pResultBlock->Curve[kRawHistogram](e);
        const double cells = doc->m_pCycleStats->TotalCells;
        ASSERT_GT(cells, 0.0);
        EXPECT_GT(share, 0.0) << page;
        EXPECT_LE(share, 100.0 * around / cells + 0.05) << page;
    }
    EXPECT_GE(named, 1);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

}  // namespace
