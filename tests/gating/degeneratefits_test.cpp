// Real yeast files opened, gated and fitted as a user does: AutoFit fits their cycle from their
// G1 peak, fits that put a cycle where the histogram has none are reported as failed fits, and a
// one-cycle sample fitted as one cycle keeps its result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/hostrecord.h"
#include "engine/interp.h"
#include "gating/paramseldlg.h"
#include "modeldialogs/3cycledialog.h"
#include "modeldialogs/modeldialogs.h"
#include "res/commands.h"
#include "platform/devicecontext.h"
#include "support/dnahistfiles.h"
#include "view/tarlonview.h"
#include "drawntext.h"
#include "gatingtest.h"
#include "support/fcswriter.h"
#include "support/synthhist.h"

namespace {

using gatingtest::FileOpen;
using gatingtest::kData;

class DegenerateFits : public gatingtest::FileOpenWithModelDialogs {
protected:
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
        if (!PressAutoFit()) return false;
        return doc->m_pStates->states == 8001;
    }

    // File, Open of a generated histogram written as a one-parameter FCS 2.0 file: its document.
    CTarlonDoc* OpenGenerated(const testsupport::SyntheticHistogram& h, const std::string& name) {
        Open(WriteGenerated(h, name));
        return Active();
    }
    // A generated histogram written as a one-parameter FCS 2.0 file: its path.
    std::string WriteGenerated(const testsupport::SyntheticHistogram& h, const std::string& name) {
        return testsupport::WriteFcs(tmp.file(name), testsupport::CountsHistogramSpec(h.counts));
    }

    // A histogram whose AutoFit fails: one population whose G1 peak is a third as wide as its
    // place (CV 33 %), wider than any cycle is fitted with.
    static testsupport::SyntheticHistogram TooBroadForACycle(uint32_t seed) {
        testsupport::HistogramSpec shape;
        shape.seed = seed;
        shape.populations = {testsupport::Population{.g1Mean = 60, .cv = 33, .pctG1 = 60, .pctS = 25, .pctG2 = 15}};
        return testsupport::MakeHistogram(shape);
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
// and the first fit takes the G2 peak for the G1, leaving the tallest peak of the histogram, at
// half its place, unfitted. The cycle is fitted again from that peak: one diploid population, its
// G1 near channel 46 of the 256 analysed, on the panel, in the interpretation, the host record and
// the statistics row. Before, the page was a failed fit ("tallest peak not fitted"), -1 in the host
// record and a failed row; both peer fitters read these samples as one population.
TEST_F(DegenerateFits, AutoFitOfTheYeastFilesFitsTheirCycleFromTheirG1) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    for (const char* file : {"A01-A01", "A01-A02"}) {
        SCOPED_TRACE(file);
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        CTarlonDoc* doc = OpenDna(file, "FITC-A");
        ASSERT_TRUE(AutoFit(doc));
        const std::string panel = Lines(*doc, true), interp = Lines(*doc, false);
        EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'N') << interp;
        const double g1 = doc->m_pPeakParams->dblDipG1Mean * 256.0 / std::max<int>(doc->m_pHistData->NumChannels, 1);
        EXPECT_NEAR(g1, 46, 5) << panel;
        EXPECT_EQ(panel.find("FIT FAILED"), std::string::npos) << panel;
        EXPECT_NE(panel.find("% G2"), std::string::npos) << panel;
        EXPECT_EQ(interp.find("The fit failed"), std::string::npos) << interp;
        EXPECT_EQ(interp.find("aneuploid DNA content"), std::string::npos) << interp;
        EXPECT_NE(interp.find("The diploid %S="), std::string::npos) << interp;
        EXPECT_GE(doc->m_pAnalysisVars->dblDipPctG2, 0.0);
        EXPECT_GT(doc->m_pResultBlock->cDdeData[0], 0.0f);
        EXPECT_STRNE(cStatRow.ModelText, "Failed fit");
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
    // and leaves the diploid G2 itself without cells: both are that G2, named with their shares
    // of the cells; the 4C peak they form holds less than 15 % of the cells.
    const std::string interp = Lines(*doc, false);
    EXPECT_EQ(doc->m_pAnalysisVars->dblDipPctG2, 0.0);
    EXPECT_NE(interp.find("No abnormal DNA content is observed."), std::string::npos) << interp;
    EXPECT_EQ(interp.find("aneuploid"), std::string::npos) << interp;
    EXPECT_NE(interp.find("The D.I. 1.95 peak (7.6% of cells) is taken as diploid G2."), std::string::npos) << interp;
    EXPECT_NE(interp.find("The D.I. 2.20 peak (5.1% of cells) is taken as diploid G2."), std::string::npos) << interp;
    EXPECT_EQ(interp.find("tetraploid"), std::string::npos) << interp;
    EXPECT_NE(interp.find("The diploid %S=13.6, %G2=0."), std::string::npos) << interp;
}

// Clean diploid histogram files (20,000 events, G1 at channel 30, CV 2 %, G2/G1 2.00, no debris)
// of a cycling culture, the G2 below the S phase (60/25/15 % and 52/30/18 %), opened and fitted
// with AutoFit: detection takes the narrow G2 for a near-tetraploid population, whose G1 the fit
// then finds on the diploid G2 of a cycle without G2 cells, and the one cycle is fitted instead.
// The panel shows it, the interpretation names no aneuploid, and the host record carries its
// phases. The page reads as the clean diploid it is, whatever road the fit took: its 4C peak holds
// fewer cells than its S phase, so no DNA-tetraploid population is in question.
TEST_F(DegenerateFits, AutoFitOfACleanDiploidWithANarrowLowG1IsOneCycle) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    const double phases[][3] = {{60, 25, 15}, {52, 30, 18}};
    for (const auto& p : phases) {
        SCOPED_TRACE(testing::Message() << "G2 " << p[2] << " %");
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        testsupport::HistogramSpec shape;
        shape.populations = {testsupport::Population{.g1Mean = 30, .cv = 2, .pctG1 = p[0], .pctS = p[1], .pctG2 = p[2]}};
        shape.seed = 5;
        const testsupport::SyntheticHistogram h = testsupport::MakeHistogram(shape);
        CTarlonDoc* doc = OpenGenerated(h, "diploid.fcs");
        ASSERT_TRUE(AutoFit(doc)) << boxes.last();
        const std::string panel = Lines(*doc, true), interp = Lines(*doc, false);
        EXPECT_EQ(panel.find("FIT FAILED"), std::string::npos) << panel;
        EXPECT_NE(interp.find("No abnormal DNA content is observed."), std::string::npos) << interp;
        EXPECT_EQ(interp.find("tetraploid"), std::string::npos) << interp;
        EXPECT_EQ(interp.find("taken as"), std::string::npos) << interp;
        EXPECT_EQ(interp.find("aneuploid"), std::string::npos) << interp;
        EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'N');
        const AnalysisVars& av = *doc->m_pAnalysisVars;
        EXPECT_NEAR(av.dblDipPctG1, h.populations[0].pctG1, 2.0);
        EXPECT_NEAR(av.dblDipPctS, h.populations[0].pctS, 2.0);
        EXPECT_NEAR(av.dblDipPctG2, h.populations[0].pctG2, 2.0);
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    }
}

// A diploid with a normal cycle beside a population at D.I. `di` whose cells are `pctG1` % in G1 (the
// rest half in S, half in G2), half the cells each, 40,000 events, 256 channels.
testsupport::SyntheticHistogram DiploidBesidePopulation(double di, double cv, uint32_t seed, double pctG1 = 90) {
    testsupport::HistogramSpec shape;
    shape.totalEvents = 40000;
    const double cycling = (100 - pctG1) / 2;
    shape.populations = {testsupport::Population{.g1Mean = 40, .cv = cv, .pctG1 = 62, .pctS = 26, .pctG2 = 12},
                         testsupport::Population{.g1Mean = 40 * di, .cv = cv, .pctG1 = pctG1, .pctS = cycling, .pctG2 = cycling}};
    shape.seed = seed;
    return testsupport::MakeHistogram(shape);
}

// Everything the page shows describes one cycle: the panel, the model table, the host record and
// the statistics row carry no aneuploid, and the texts, its 4C peak holding half the cells (more
// than its S phase), say that a DNA-tetraploid population cannot be excluded and name that peak
// with the share of the cells the diploid G2 of the model shown holds.
void ExpectFoldedPage(const CTarlonDoc& doc, const std::string& named, const std::string& panel, const std::string& interp) {
    EXPECT_EQ(doc.m_pFitArrays->cModelLetter, 'N');
    EXPECT_EQ(panel.find("FIT FAILED"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("ANEUPL."), std::string::npos) << panel;
    EXPECT_STREQ(doc.m_pResultBlock->SummaryCell(4, 1), "");
    EXPECT_EQ(doc.m_pResultBlock->cDdeData[4], -1.0f);
    for (int k = 8; k < 16; ++k) EXPECT_EQ(cStatRow.Cycle[k], -1.0) << k;
    char share[64];
    std::snprintf(share, sizeof share, " (%.1f%% of cells) is taken as diploid G2.", doc.m_pAnalysisVars->dblDipPctG2);
    EXPECT_NE(interp.find(named + share), std::string::npos) << interp;
    EXPECT_NE(interp.find("A DNA-tetraploid population cannot be excluded."), std::string::npos) << interp;
    EXPECT_EQ(interp.find("No abnormal DNA content is observed."), std::string::npos) << interp;
    EXPECT_EQ(interp.find("aneuploid"), std::string::npos) << interp;
}

// The generated D.I. 2.00 file (CV 3 %) of a population with no cycle of its own (every cell in
// G1) opened with File, Open and fitted with AutoFit: the population cannot be told from the
// diploid G2, and the page says so instead of reading as a clean diploid whose G2 holds half the
// cells.
TEST_F(DegenerateFits, AutoFitOfAPopulationAtTheDiploidG2NamesTheFoldedPeak) {
    CTarlonDoc* doc = OpenGenerated(DiploidBesidePopulation(2.0, 3.0, 1, 100), "di200.fcs");
    ASSERT_TRUE(AutoFit(doc)) << boxes.last();
    ExpectFoldedPage(*doc, "The D.I. 2.00 peak", Lines(*doc, true), Lines(*doc, false));
    EXPECT_GT(doc->m_pAnalysisVars->dblDipPctG2, 40.0);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Populations at D.I. 2.00 with a cycle of their own beside a diploid (G1 at channel 50 of 256):
// 30 % of the cells with S 20 % and G2 10 % of them (an 8C hump near channel 200), and half the
// cells with S and G2 5 % each, opened with File, Open and fitted with AutoFit: each is a
// near-tetraploid population, named so with its own figures on the page, in the panel, the model
// table and the host record, never folded into the diploid G2.
TEST_F(DegenerateFits, AutoFitFindsANearTetraploidPopulationWithItsOwnCycle) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    testsupport::HistogramSpec shape;
    shape.totalEvents = 40000;
    shape.populations = {testsupport::Population{.g1Mean = 50, .cv = 3, .pctG1 = 62, .pctS = 25, .pctG2 = 13, .share = 0.7},
                         testsupport::Population{.g1Mean = 100, .cv = 3, .pctG1 = 70, .pctS = 20, .pctG2 = 10, .share = 0.3}};
    shape.seed = 4;
    const testsupport::SyntheticHistogram histograms[] = {testsupport::MakeHistogram(shape), DiploidBesidePopulation(2.0, 3.0, 1)};
    for (const testsupport::SyntheticHistogram& h : histograms) {
        SCOPED_TRACE(h.populations[1].pctS);
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        CTarlonDoc* doc = OpenGenerated(h, "tetraploid.fcs");
        ASSERT_TRUE(AutoFit(doc)) << boxes.last();
        const std::string panel = Lines(*doc, true), interp = Lines(*doc, false);
        EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'T');
        EXPECT_NE(interp.find("A near-tetraploid aneuploid DNA content is observed.\nThe tetraploid %S="), std::string::npos) << interp;
        EXPECT_EQ(interp.find("taken as"), std::string::npos) << interp;
        EXPECT_EQ(interp.find("cannot be excluded"), std::string::npos) << interp;
        EXPECT_NE(panel.find("ANEUPL."), std::string::npos) << panel;
        EXPECT_STRNE(doc->m_pResultBlock->SummaryCell(4, 1), "");
        const double di = doc->m_pPeakParams->dblAn1G1Mean / doc->m_pPeakParams->dblDipG1Mean;
        EXPECT_NEAR(di, 2.0, 0.02);
        EXPECT_NEAR(doc->m_pResultBlock->cDdeData[4], doc->m_pPeakParams->dblAn1G1Mean, 0.01);
        EXPECT_GT(doc->m_pAnalysisVars->dblAn1PctS, 3.0);
        EXPECT_GT(doc->m_pAnalysisVars->dblAn1PctG2, 3.0);
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    }
}

// A clean diploid with half its events debris and aggregates (10 % of the cells, S 25 or 40 %, G2
// 25 %), opened with File, Open and fitted with AutoFit: one cycle, never a near-tetraploid
// population made of the cells' own aggregates (the aggregate model, built from a histogram that
// is mostly debris, leaves them unmodelled). Before: "A near-tetraploid aneuploid DNA content is
// observed." on both.
TEST_F(DegenerateFits, AutoFitOfACleanDiploidUnderHeavyDebrisFindsNoTetraploid) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    for (const double s : {25.0, 40.0}) {
        SCOPED_TRACE(s);
        testsupport::HistogramSpec shape;
        shape.totalEvents = 40000;
        shape.debrisFraction = 0.5;
        shape.aggregateFraction = 0.05;
        shape.populations = {testsupport::Population{.g1Mean = 50, .cv = 3, .pctG1 = 75 - s, .pctS = s, .pctG2 = 25}};
        shape.seed = 3;
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        CTarlonDoc* doc = OpenGenerated(testsupport::MakeHistogram(shape), "debris.fcs");
        ASSERT_TRUE(AutoFit(doc)) << boxes.last();
        const std::string interp = Lines(*doc, false);
        EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'N');
        EXPECT_EQ(interp.find("aneuploid"), std::string::npos) << interp;
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    }
}

// The real synchronised RPE culture 6 h after release (a diploid line; a small G1 near channel
// 40, most cells in G2/M near 78, the doublets of those G2/M cells near 145), as 256 and as 1024
// channels, through File, Open (type ASCII) and AutoFit: one diploid population whose G2/M holds
// most of the cells, on the panel, the page and the host record. Before: "A near-tetraploid
// aneuploid DNA content is observed." with a "tetraploid" of 84 % at D.I. 1.93, its G2 the 8C
// doublets.
TEST_F(DegenerateFits, AutoFitOfAG2MRichCultureIsOneDiploidPopulation) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    for (const char* file : {"rpe-6h.256.txt", "rpe-6h.1024.txt"}) {
        SCOPED_TRACE(file);
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        Open(std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + file, "ASCII (*)");
        CTarlonDoc* doc = Active();
        ASSERT_TRUE(AutoFit(doc)) << boxes.last();
        const std::string panel = Lines(*doc, true), interp = Lines(*doc, false);
        EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'N');
        EXPECT_EQ(panel.find("FIT FAILED"), std::string::npos) << panel;
        EXPECT_EQ(panel.find("ANEUPL."), std::string::npos) << panel;
        EXPECT_EQ(interp.find("aneuploid"), std::string::npos) << interp;
        EXPECT_EQ(interp.find("The tetraploid"), std::string::npos) << interp;
        EXPECT_NE(interp.find("The diploid %S="), std::string::npos) << interp;
        EXPECT_GT(doc->m_pAnalysisVars->dblDipPctG2, 60.0);
        EXPECT_NEAR(doc->m_pPeakParams->dblDipG1Mean, 40.0, 1.5);
        EXPECT_EQ(doc->m_pResultBlock->cDdeData[4], -1.0f);  // no aneuploid G1 goes to the host
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    }
}

// 222.LMD (plant nuclei beside a standard near channel 165): the first one-cycle fit fails and the
// one cycle shown after the confidence models counted the standard's peak as S phase ("No
// abnormal DNA content is observed.", %S 17.3). AutoFit now looks at the model it shows, tries
// that peak as a population and shows two cycles at D.I. 1.37.
TEST_F(DegenerateFits, AutoFitOfTheSecondPopulationThatTheShownModelLeftOut) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    CTarlonDoc* doc = OpenDna("222.LMD", "FL3 INT LIN");
    ASSERT_TRUE(AutoFit(doc)) << boxes.last();
    const std::string panel = Lines(*doc, true), interp = Lines(*doc, false);
    EXPECT_EQ(doc->m_pFitArrays->cModelLetter, 'T');
    EXPECT_NEAR(doc->m_pPeakParams->dblAn1G1Mean / doc->m_pPeakParams->dblDipG1Mean, 1.37, 0.01);
    EXPECT_NE(interp.find("An aneuploid DNA content is observed."), std::string::npos) << interp;
    EXPECT_EQ(interp.find("No abnormal"), std::string::npos) << interp;
    EXPECT_EQ(panel.find("FIT FAILED"), std::string::npos) << panel;
    EXPECT_NEAR(doc->m_pResultBlock->cDdeData[4], doc->m_pPeakParams->dblAn1G1Mean, 0.01);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// At D.I. 2.05 and CV 5 % the first fit keeps the population, and the confidence model AutoFit
// shows takes it for the diploid G2: the document fits the analysis again without it, and its
// confidence models, so that the page shows the model it describes.
TEST_F(DegenerateFits, AutoFitRefitsWhatTheShownModelTakesForTheDiploidG2) {
    CTarlonDoc* doc = OpenGenerated(DiploidBesidePopulation(2.05, 5.0, 2), "di205.fcs");
    ASSERT_TRUE(AutoFit(doc)) << boxes.last();
    EXPECT_EQ(doc->m_pModelSets->iStatsSlot, 4);
    EXPECT_STREQ(doc->m_pModelSets->SlotCodeText(1), "SL S0");
    for (int k = 1; k <= 6; ++k) EXPECT_EQ((*doc->m_pFitPassFlags)(k), 1) << k;
    // The model shown holds the ratio of its diploid G2 at the default G2/G1 ratio: that is the
    // peak the page names.
    ExpectFoldedPage(*doc, "The D.I. 2.00 peak", Lines(*doc, true), Lines(*doc, false));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The model comparison table as the document's own slots give it: the model codes, the chi-squares
// and the phase figures of every slot, a column pair only under its population's heading, and the
// B.A.D. line with its population labels.
void ExpectTableOfOwnSlots(CTarlonDoc& doc) {
    ResultBlock& rb = *doc.m_pResultBlock;
    ModelStats& st = *doc.m_pModelStats;
    ModelSets& ms = *doc.m_pModelSets;
    const auto cell = [&rb](int col, int row) { return std::string(TextView(rb.SummaryCell(col, row))); };
    const auto value = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%7.3f", static_cast<double>(static_cast<float>(v)));
        return std::string(text);
    };
    EXPECT_EQ(cell(1, 1), "Chis");
    for (int pop = 0; pop < 3; ++pop) {
        const std::string code(TextView(ms.PopulationCode[pop]));
        const bool headed = !code.empty();
        EXPECT_EQ(cell(2 + 2 * pop, 1), headed ? code + " S" : "") << pop;
        EXPECT_EQ(cell(3 + 2 * pop, 1), headed ? code + " G2" : "") << pop;
        for (int s = 1; s <= 6; ++s) {
            EXPECT_EQ(cell(2 + 2 * pop, s + 1), headed ? value(st.SlotPctS(pop, s)) : "") << pop << " " << s;
            EXPECT_EQ(cell(3 + 2 * pop, s + 1), headed ? value(st.SlotPctG2(pop, s)) : "") << pop << " " << s;
        }
    }
    for (int s = 1; s <= 6; ++s) {
        EXPECT_EQ(cell(0, s + 1), std::string(TextView(ms.SlotCodeText(s)))) << s;
        EXPECT_EQ(cell(1, s + 1), value(st.SlotChiSquare(s))) << s;
    }
    const std::string bad(TextView(rb.BadSummaryLine));
    EXPECT_NE(bad.find(std::string(TextView(ms.PopulationCode[0])) + " BAD="), std::string::npos) << bad;
    EXPECT_EQ(bad.find("; BAD="), std::string::npos) << bad;
    EXPECT_EQ(bad.find("  BAD="), std::string::npos) << bad;
}

// F7 on a histogram whose fit fails (a G1 peak too broad for a cycle), on the brdu histogram
// (fitted), then on the first again: each page's table is its own document's, and the failed
// fit's model shows its phases as not computed, never the brdu sample's.
TEST_F(DegenerateFits, EachPagesModelTableComesFromItsOwnFits) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 0;
    const std::string broad = WriteGenerated(TooBroadForACycle(11), "broad.fcs"), brdu = tmp.file("brdu.hst");
    ASSERT_TRUE(testsupport::WriteDnaHistogramFile(kData + "dna/brdu-Data.001", "FL3-A", brdu));
    std::vector<CTarlonDoc*> docs;
    for (const std::string& file : {broad, brdu, broad}) {
        Open(file);
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr) << boxes.last();
        ASSERT_TRUE(std::find(docs.begin(), docs.end(), doc) == docs.end());
        ASSERT_TRUE(PressAutoFit());
        ASSERT_EQ(doc->m_pStates->states, 8001);
        docs.push_back(doc);
    }
    ASSERT_EQ(Windows(), 3u);
    const char* names[] = {"first broad", "brdu", "second broad"};
    for (std::size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ExpectTableOfOwnSlots(*docs[i]);
    }
    // The brdu fit stands; the broad peak's fits failed and computed no phases of their shown model.
    const int shownBrdu = docs[1]->m_pModelSets->iStatsSlot;
    ASSERT_GE(shownBrdu, 1);
    EXPECT_GT(docs[1]->m_pModelStats->SlotPctS(0, shownBrdu), 0.0);
    for (CTarlonDoc* failedDoc : {docs[0], docs[2]}) {
        const std::string panel = Lines(*failedDoc, true);
        ASSERT_NE(panel.find("FIT FAILED"), std::string::npos) << panel;
        const int shown = failedDoc->m_pModelSets->iStatsSlot;
        ASSERT_GE(shown, 1);
        EXPECT_EQ(failedDoc->m_pModelStats->SlotPctS(0, shown), -1.0);
        EXPECT_EQ(failedDoc->m_pModelStats->SlotPctG2(0, shown), -1.0);
        for (int s = 1; s <= 6; ++s) {
            EXPECT_NE(failedDoc->m_pModelStats->SlotPctS(0, s), docs[1]->m_pModelStats->SlotPctS(0, s)) << s;
        }
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A failed fit saved and opened again with File, Open Existing Document: the window bears the
// document file's name (the Window menu's item too), and the interpretation keeps its red lines
// saying the fit failed.
TEST_F(DegenerateFits, AReopenedFailedFitKeepsItsTitleAndItsRedLines) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    Open(WriteGenerated(TooBroadForACycle(12), "broad.fcs"));
    CTarlonDoc* doc = Active();
    ASSERT_NE(doc, nullptr) << boxes.last();
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_AUTOFIT));
    Settle();
    const std::string interp = Lines(*doc, false);
    ASSERT_NE(interp.find("The fit failed"), std::string::npos) << interp;
    std::vector<int> colours;
    for (int i = 1; i <= doc->m_pResultBlock->InterpLineCount; ++i) colours.push_back(doc->m_pPanelColors->InterpLineColour(i));
    ASSERT_EQ(colours.front(), 4);
    const std::string saved = tmp.file("failed.trln");
    ASSERT_TRUE(doc->SaveToFile(saved));
    TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
    Settle();
    ASSERT_EQ(Windows(), 0u);

    QTimer::singleShot(0, [saved] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(saved));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    TarlonApp().m_pMainWnd->UpdateCommandUI();
    ASSERT_TRUE(TarlonApp().m_pMainWnd->RunCommand(cmd::ID_OPEN_EXISTING_DOCUMENT));
    Settle();
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    CTarlonDoc* reopened = Active();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetTitle(), "failed.trln");
    EXPECT_EQ(TarlonApp().m_pMainWnd->MDIGetActive()->windowTitle().toStdString(), "failed.trln");
    EXPECT_EQ(Lines(*reopened, false), interp);
    for (int i = 1; i <= reopened->m_pResultBlock->InterpLineCount; ++i)
        EXPECT_EQ(reopened->m_pPanelColors->InterpLineColour(i), colours[static_cast<std::size_t>(i - 1)]) << i;
}

// Two failed fits and a fitted one tiled side by side in a 1280 x 1024 screen, as Window, Tile
// Vertical leaves them: each window shows its whole result panel, clear of the plot, and its
// interpretation (the failed fits' red lines among it), every line inside the window and its
// characters at least 8 pixels high as the window's paint draws them.
TEST_F(DegenerateFits, ResultPanelsOfThreeTiledWindowsShowWholeAndReadable) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    // A 1280 x 1024 screen of 96 dots an inch: its page in twips.
    CTarlonView::SetScreenPage(1280 * 1440.0f / 96, 1024 * 1440.0f / 96);
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.showNormal();
    frame.resize(1280, 1024);
    QApplication::processEvents();
    cAnalysisVars_Saved.interpchar = 'Y';
    std::vector<CTarlonDoc*> docs;
    for (uint32_t seed : {13u, 14u}) {
        CTarlonDoc* doc = OpenGenerated(TooBroadForACycle(seed), "broad" + std::to_string(seed) + ".fcs");
        ASSERT_TRUE(AutoFit(doc)) << seed;
        ASSERT_NE(Lines(*doc, true).find("FIT FAILED"), std::string::npos);
        docs.push_back(doc);
    }
    // And a fitted one: the brdu sample's DNA histogram file.
    const std::string brdu = tmp.file("brdu.fcs");
    ASSERT_TRUE(testsupport::WriteDnaHistogramFile(kData + "dna/brdu-Data.001", "FL3-A", brdu));
    Open(brdu);
    docs.push_back(Active());
    ASSERT_TRUE(AutoFit(docs.back())) << boxes.last();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_WINDOW_TILE_VERT));
    QApplication::processEvents();
    for (CTarlonDoc* doc : docs) {
        SCOPED_TRACE(doc->GetTitle());
        auto* view = dynamic_cast<CTarlonView*>(doc->m_pChildFrame->GetActiveView());
        ASSERT_NE(view, nullptr);
        QWidget* window = doc->m_pChildFrame;
        EXPECT_LE(window->width(), 1280 / 3 + 1);
        // The part of the view the window shows, in the view's pixels.
        const QRect shown = window->rect().translated(-view->mapTo(window, QPoint(0, 0))).intersected(view->rect());
        const auto words = [](const std::vector<std::string>& lines) {
            std::string all;
            for (const std::string& line : lines) all += line + ' ';
            std::string joined;
            for (std::size_t at = 0; at < all.size();) {
                const std::size_t start = all.find_first_not_of(' ', at);
                if (start == std::string::npos) break;
                const std::size_t end = all.find(' ', start);
                joined += all.substr(start, end - start) + ' ';
                at = end;
            }
            return joined;
        };
        std::set<std::string> panel;
        std::vector<std::string> interp;
        for (int i = 1; i <= doc->m_pRegionStats->PanelLineCount; ++i) {
            std::string line(TextView(doc->m_pResultBlock->PanelLines(i)));
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) panel.insert(line);
        }
        for (int i = 1; i <= doc->m_pResultBlock->InterpLineCount; ++i) {
            std::string line(TextView(doc->m_pResultBlock->InterpLines(i)));
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) interp.push_back(line);
        }
        ASSERT_FALSE(panel.empty());
        ASSERT_FALSE(interp.empty());
        const gatingtest::DrawnPage page = gatingtest::DrawPage(*view);
        ASSERT_FALSE(page.frame.isNull());
        const double plotRight = page.frame.right();
        const std::vector<gatingtest::DrawnText>& texts = page.texts;
        std::vector<const gatingtest::DrawnText*> checked;
        std::set<std::string> drawnPanel;
        for (const gatingtest::DrawnText& t : texts) {
            if (panel.count(t.text) == 0) continue;
            drawnPanel.insert(t.text);
            checked.push_back(&t);
            EXPECT_GE(t.box.left(), plotRight) << t.text;
        }
        EXPECT_EQ(drawnPanel, panel);
        // The interpretation's lines are drawn one after the other, whole or broken between
        // words: from its first line on, the texts hold its words in order, nothing lost.
        const std::string wanted = words(interp);
        const std::string first = interp.front().substr(interp.front().find_first_not_of(' '));
        bool found = false;
        for (std::size_t i = 0; i < texts.size() && !found; ++i) {
            if (first.rfind(texts[i].text.substr(texts[i].text.find_first_not_of(' ')), 0) != 0) continue;
            std::vector<std::string> run;
            for (std::size_t j = i; j < texts.size() && words(run).size() < wanted.size(); ++j) run.push_back(texts[j].text);
            if (words(run) != wanted) continue;
            found = true;
            for (std::size_t j = i; j < i + run.size(); ++j) checked.push_back(&texts[j]);
        }
        EXPECT_TRUE(found) << wanted;
        for (const gatingtest::DrawnText* t : checked) {
            if (gatingtest::HasCapitalOrDigit(t->text)) {
                EXPECT_GE(t->ink, 8) << '"' << t->text << '"';
            }
            EXPECT_TRUE(QRectF(shown).contains(t->box.adjusted(0.5, 0.5, -0.5, -0.5)))
                << '"' << t->text << "\" at " << t->box.left() << ".." << t->box.right() << ", shown " << shown.left()
                << ".." << shown.right();
        }
    }
    CTarlonView::SetScreenPage(0, 0);
}

}  // namespace
