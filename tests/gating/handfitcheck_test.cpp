// A fit asked for by hand is judged by the plausibility tests and the fit check alone, whatever an
// AutoFit did before it in this window or in another: the real histograms of the shared
// collection fitted with one cycle and its background (1 Cycle, F9, whose dialog runs the
// background fit as it opens, and the dialog's Fit), through File, Open as a user opens them, on
// every road a user takes to such a fit, and by a batch of one-cycle fits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/g2g1ratiodialog.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "gatingtest.h"
#include "gating/paramseldlg.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/bkgdialog.h"
#include "res/commands.h"
#include "support/dnahistfiles.h"

namespace {

struct RealFile {
    const char* path;       // below the shared data folder
    const char* parameter;  // the DNA parameter of a list-mode file; null for a count file
};

const RealFile kRealFiles[] = {
    {"hist/rpe-13h.256.txt", nullptr}, {"hist/rpe-13h.1024.txt", nullptr}, {"hist/rpe-6h.256.txt", nullptr},
    {"hist/rpe-6h.1024.txt", nullptr}, {"fcs/dna/188-15.LMD", "FL3 INT LIN"}, {"fcs/dna/222.LMD", "FL3 INT LIN"},
    {"fcs/dna/350.LMD", "FL3 INT LIN"}, {"fcs/dna/734.LMD", "FL3 INT LIN"}, {"fcs/dna/A01-A01", "FITC-A"},
    {"fcs/dna/A01-A02", "FITC-A"},     {"fcs/dna/brdu-Data.001", "FL3-A"},
};

class HandFitCheck : public gatingtest::FileOpenWithModelDialogs {
protected:
    void SetUp() override {
        FileOpenWithModelDialogs::SetUp();
        g_bCloseAllPrevAsked = 1;
        g_bCloseAllPrevWindows = 0;
    }

    // Analyze, G2/G1 ratio, the ratio typed and OK.
    static void SetRatio(const char* ratio) {
        QTimer::singleShot(0, [ratio] {
            auto* dialog = dynamic_cast<CG2G1Ratio*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->SetDlgItemText(CG2G1Ratio::IDC_RATIO, QString::fromLatin1(ratio));
            dialog->ClickButton(platform::IDOK);
        });
        ASSERT_TRUE(Press(cmd::ID_G2G1_RATIO));
    }

    // File, Open of a real file in a window of its own (a list-mode file through the Parameter
    // Selection window, its DNA parameter to analysis and OK): the window.
    CTarlonDoc* OpenReal(const RealFile& f) {
        const std::string path = f.path[0] == '/' ? f.path : std::string(TARLON_SHARED_DATA_DIR) + "/" + f.path;
        if (f.parameter == nullptr) {
            Open(path, "ASCII (*)");
            return Active();
        }
        Open(path);
        EXPECT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        if (g_pParamSelDlg == nullptr) return nullptr;
        const int slot = Slot(f.parameter);
        EXPECT_GE(slot, 0) << f.parameter;
        if (slot < 0) return nullptr;
        if (!g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + slot)) {
            EXPECT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + slot));
        }
        EXPECT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        Settle();
        return Active();
    }

    // 1 Cycle (F9): its dialog runs the background fit as it opens; then its Fit. The page.
    static std::string OneCycleWithBackground(CTarlonDoc& doc, bool backgroundOk = false, bool f9Again = false) {
        // After an AutoFit in the same window the command may be refused: the row says so
        // rather than recording the AutoFit's page as the hand fit's.
        if (!Press(cmd::ID_1CYCLE)) return "(1 Cycle not available)";
        C1CycleDialog* dlg = doc.m_pDlg1Cycle;
        EXPECT_NE(dlg, nullptr);
        if (dlg == nullptr) return {};
        if (backgroundOk) {
            // Its "Background Fit" box clicked opens the background dialog; its OK.
            EXPECT_TRUE(dlg->ClickButton(505));
            Settle();
            if (doc.m_pDlgBkg == nullptr || !doc.m_pDlgBkg->HasWindow()) return "(no background dialog)";
            EXPECT_TRUE(doc.m_pDlgBkg->ClickButton(platform::IDOK));
            Settle();
        }
        if (f9Again) {
            // F9 pressed again with the dialog open, after its background fit: the analysis
            // starts again from the model choice; an open background dialog gets its OK.
            EXPECT_TRUE(Press(cmd::ID_1CYCLE));
            dlg = doc.m_pDlg1Cycle;
            if (doc.m_pDlgBkg != nullptr && doc.m_pDlgBkg->HasWindow()) {
                EXPECT_TRUE(doc.m_pDlgBkg->ClickButton(platform::IDOK));
                Settle();
            }
        }
        EXPECT_TRUE(dlg->ClickButton(850));
        Settle();
        return PageText(doc);
    }

    // 1 Cycle (F9) with the background dialog it opens cancelled (or, where it opened none, the
    // Background Fit box cleared): the fit without B.A.D. The page.
    static std::string OneCycleWithoutBackground(CTarlonDoc& doc) {
        if (!Press(cmd::ID_1CYCLE)) return "(1 Cycle not available)";
        C1CycleDialog* dlg = doc.m_pDlg1Cycle;
        EXPECT_NE(dlg, nullptr);
        if (dlg == nullptr) return {};
        const auto cancelBackground = [&doc] {
            if (doc.m_pDlgBkg != nullptr && doc.m_pDlgBkg->HasWindow()) {
                EXPECT_TRUE(doc.m_pDlgBkg->ClickButton(platform::IDCANCEL));
            }
            Settle();
        };
        if (doc.m_pDlgBkg != nullptr && doc.m_pDlgBkg->HasWindow()) {
            cancelBackground();
        } else if (dlg->IsDlgButtonChecked(505)) {
            EXPECT_TRUE(dlg->ClickButton(505));
            Settle();
            cancelBackground();
        }
        EXPECT_TRUE(dlg->ClickButton(850));
        Settle();
        return PageText(doc);
    }

    // The panel line that begins with `label`.
    static std::string PanelLine(const CTarlonDoc& doc, const char* label) {
        for (int i = 1; i <= doc.m_pRegionStats->PanelLineCount; ++i) {
            const std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
            if (line.rfind(label, 0) == 0) return line;
        }
        return {};
    }

    // The chi-square line of the panel.
    static std::string ChiSquare(const CTarlonDoc& doc) { return PanelLine(doc, "Chi Sq.="); }
};

}  // namespace

// A one-cycle fit without B.A.D. (F9, the background dialog it opens cancelled, OK) shows its
// confidence model "+Aggregates" as every fit does: that model is fitted from the user's fit with
// its G1 and G2 peaks as they were, and the page gives its result. (It started from a G1 SD of a
// millionth of a channel, where the background fit's allocation had put the aggregates' start
// value, and every such page read "The fit failed: peak narrower than a channel.")
TEST_F(HandFitCheck, AFitWithoutBackgroundShowsItsAggregatesModelFitted) {
    const RealFile files[] = {{"hist/rpe-13h.256.txt", nullptr}, {"hist/rpe-6h.256.txt", nullptr}, {"fcs/dna/A01-A01", "FITC-A"}};
    for (const RealFile& f : files) {
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        CTarlonDoc* doc = OpenReal(f);
        ASSERT_NE(doc, nullptr) << f.path;
        const std::string page = OneCycleWithoutBackground(*doc);
        EXPECT_EQ(doc->m_pFitOptions->OptDebris, 'N') << f.path;
        EXPECT_EQ(page.find("The fit failed"), std::string::npos) << f.path << ": " << page;
        EXPECT_NE(page.find("The diploid %S="), std::string::npos) << f.path << ": " << page;
        // The model shown is "+Aggregates", its G1 peak as wide as the culture's (CVs of 4 to 15 %).
        EXPECT_EQ(doc->m_pModelSets->iStatsSlot, 4) << f.path;
        const std::string cv = PanelLine(*doc, "CV G1 =");
        ASSERT_FALSE(cv.empty()) << f.path;
        EXPECT_GT(std::atof(cv.c_str() + 7), 2.0) << f.path << ": " << cv;
    }
}

// The roads a user takes to a hand fit of one cycle: F9 in a window of its own; with the dialog's
// Background Fit box clicked and the background dialog's OK; with the background dialog cancelled
// (no B.A.D.); with F9 pressed again after the background fit; after F7 on the same file in
// another window, closed or left open; after F7 on every other real file; after F7 in the same
// window (refused: the window's fit is kept), then Refit (Shift+F7) and its dialog's OK, or the
// window's own Data Range again and F9; a second hand fit after a first; after Always AutoFit; then
// Shift+F4; at Data Range 512 and 128, and at 512 after F7 elsewhere.
const char* const kRoads[] = {"fresh", "background OK", "B.A.D. off", "F9 again before Fit", "after F7 elsewhere",
                              "F7 elsewhere while open", "after F7 on another file", "F7 on another file while open",
                              "after F7 here", "refit after F7", "range after F7", "second hand fit", "always AutoFit",
                              "Shift+F4 after", "at 512", "at 128", "at 512 after F7 elsewhere"};

int RangeCommand(int channels) {
    switch (channels) {
        case 32: return cmd::ID_DATA_RANGE_32;
        case 64: return cmd::ID_DATA_RANGE_64;
        case 128: return cmd::ID_DATA_RANGE_128;
        case 512: return cmd::ID_DATA_RANGE_512;
        default: return cmd::ID_DATA_RANGE_256;
    }
}

// The survey of every real file over every road above, at G2/G1 2.0 and 1.97: one row a page
// (ratio, file, road, chi-square line, D.I. of a peak kept as left out, page, the AutoFit page
// where the road has one, whether the window was in automatic mode as Fit was clicked, data range)
// into the file TARLON_HANDFIT_SURVEY names, for comparing two builds page by page (skipped
// without it). TARLON_HANDFIT_EXTRA names a file of more files, one a line: a count file's
// absolute path, or a list-mode file's path, a tab and its DNA parameter. TARLON_HANDFIT_ROADS,
// TARLON_HANDFIT_FILES and TARLON_HANDFIT_RATIOS narrow a run to the roads listed, the files whose
// path holds the text and one ratio.
TEST_F(HandFitCheck, Survey) {
    const char* out = std::getenv("TARLON_HANDFIT_SURVEY");
    if (out == nullptr) GTEST_SKIP();
    std::ofstream tsv(out);
    std::deque<std::string> names;  // the extra files' paths and parameters (stable addresses)
    std::vector<RealFile> files(std::begin(kRealFiles), std::end(kRealFiles));
    if (const char* extra = std::getenv("TARLON_HANDFIT_EXTRA")) {
        std::ifstream list(extra);
        for (std::string line; std::getline(list, line);) {
            if (line.empty()) continue;
            const auto tab = line.find('\t');
            const char* path = names.emplace_back(line.substr(0, tab)).c_str();
            files.push_back({path, tab == std::string::npos ? nullptr : names.emplace_back(line.substr(tab + 1)).c_str()});
        }
    }
    std::vector<std::string> roads(std::begin(kRoads), std::end(kRoads));
    if (const char* only = std::getenv("TARLON_HANDFIT_ROADS")) {
        std::vector<std::string> keep;
        std::stringstream listed(only);
        for (std::string r; std::getline(listed, r, ',');)
            if (std::find(roads.begin(), roads.end(), r) != roads.end()) keep.push_back(r);
        roads = keep;
    }
    std::vector<const char*> ratios = {"2.0", "1.97"};
    if (const char* r = std::getenv("TARLON_HANDFIT_RATIOS")) ratios = {r};
    const char* onlyFiles = std::getenv("TARLON_HANDFIT_FILES");
    // F7 on every real file but `f`, each in a window of its own.
    const auto autoFitTheOthers = [this](const RealFile& f) {
        for (const RealFile& o : kRealFiles) {
            if (std::string(o.path) == f.path) continue;
            ASSERT_NE(OpenReal(o), nullptr);
            ASSERT_TRUE(PressAutoFit());
        }
    };
    for (const char* ratio : ratios) {
        SetRatio(ratio);
        for (const RealFile& f : files) {
            if (onlyFiles != nullptr && std::string(f.path).find(onlyFiles) == std::string::npos) continue;
            for (const std::string& road : roads) {
                TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
                Settle();
                if (road == "after F7 elsewhere" || road == "at 512 after F7 elsewhere") {
                    ASSERT_NE(OpenReal(f), nullptr);
                    if (road != "after F7 elsewhere") Press(cmd::ID_DATA_RANGE_512);
                    ASSERT_TRUE(PressAutoFit());
                }
                if (road == "after F7 on another file") autoFitTheOthers(f);
                if (road == "always AutoFit") {
                    // Analyze, Always AutoFit on an open window (it fits that window), then the
                    // file opened again, which it fits as it opens.
                    ASSERT_NE(OpenReal(f), nullptr);
                    EXPECT_TRUE(Press(cmd::ID_ALWAYS_AUTOFIT));
                }
                CTarlonDoc* doc = OpenReal(f);
                ASSERT_NE(doc, nullptr);
                std::string autoPage;
                if (road == "F7 elsewhere while open" || road == "F7 on another file while open") {
                    // The window stays open while F7 runs in others; then the user clicks back
                    // into it.
                    if (road == "F7 elsewhere while open") {
                        ASSERT_NE(OpenReal(f), nullptr);
                        ASSERT_TRUE(PressAutoFit());
                    } else {
                        autoFitTheOthers(f);
                    }
                    TarlonApp().m_pMainWnd->MdiArea()->setActiveSubWindow(doc->m_pChildFrame);
                    Settle();
                    ASSERT_EQ(Active(), doc);
                }
                if (road == "after F7 here" || road == "refit after F7" || road == "range after F7") {
                    ASSERT_TRUE(PressAutoFit());
                    autoPage = PageText(*doc);
                }
                if (road == "always AutoFit") {
                    autoPage = PageText(*doc);
                    EXPECT_TRUE(Press(cmd::ID_ALWAYS_AUTOFIT));
                }
                if (road == "range after F7" || road == "always AutoFit") Press(RangeCommand(doc->m_pDataVars->DataRange));
                if (road.rfind("at 512", 0) == 0) Press(cmd::ID_DATA_RANGE_512);
                if (road == "at 128") Press(cmd::ID_DATA_RANGE_128);
                const int automaticBefore = doc->m_pModelSelect->lgAutomatic;
                std::string page;
                if (road == "refit after F7") {
                    // Refit opens the dialog of the model AutoFit showed; its OK fits it again.
                    Press(cmd::ID_REFIT);
                    platform::CTableDialog* dlg = doc->ModelDialog(doc->CurrentModelCode());
                    if (dlg == nullptr || !dlg->HasWindow()) {
                        page = "(refit: no model dialog)";
                    } else {
                        EXPECT_TRUE(dlg->ClickButton(850));
                        Settle();
                        page = PageText(*doc);
                    }
                } else if (road == "B.A.D. off") {
                    page = OneCycleWithoutBackground(*doc);
                } else {
                    page = OneCycleWithBackground(*doc, road == "background OK", road == "F9 again before Fit");
                }
                if (road == "second hand fit") {
                    Press(RangeCommand(doc->m_pDataVars->DataRange));
                    autoPage = page;
                    page = OneCycleWithBackground(*doc);
                }
                if (road == "Shift+F4 after") {
                    autoPage = page;
                    Press(cmd::ID_CONFIDENCE_1 + 3);
                    page = PageText(*doc);
                }
                tsv << ratio << '\t' << f.path << (f.parameter ? std::string(" ") + f.parameter : std::string()) << '\t'
                    << road << '\t' << ChiSquare(*doc) << '\t' << doc->m_pHistStats->UnfittedPeakDI << '\t' << page
                    << '\t' << autoPage << '\t' << automaticBefore << '\t' << doc->m_pDataVars->DataRange << '\n';
                tsv.flush();
                // Always AutoFit leaves every file opened later fitted as it opens, even once it is
                // switched off again (the drawn-model selector stays at the automatic choice): the
                // next road starts as a program that never used it.
                cModelSelect_Saved.iDrawnSlot = 0;
            }
        }
    }
}

// The shared list-mode files' DNA histograms fitted by a batch whose analysis type is 1 Cycle (for
// each file its dialog, the background fit and its apply, and OK), every window kept: one row a page
// (as the survey's) into the file TARLON_HANDFIT_BATCH names (skipped without it).
TEST_F(HandFitCheck, BatchSurvey) {
    const char* out = std::getenv("TARLON_HANDFIT_BATCH");
    if (out == nullptr) GTEST_SKIP();
    std::ofstream tsv(out);
    std::filesystem::create_directories(tmp.file("dna"));
    std::vector<std::string> paths;
    for (const testsupport::SharedDnaFile& f : testsupport::kSharedDnaFiles) {
        const std::string path = tmp.file(std::string("dna/") + f.file + ".hst");
        if (testsupport::WriteDnaHistogramFile(std::string(TARLON_SHARED_DATA_DIR) + "/fcs/dna/" + f.file, f.parameter, path))
            paths.push_back(path);
    }
    for (const char* ratio : {"2.0", "1.97"}) {
        SetRatio(ratio);
        CTarlonApp& app = TarlonApp();
        // What the batch options' OK leaves for a 1 Cycle batch that keeps its windows.
        app.m_nBatchMode = 1;
        g_nBatchAnalysisType = 1;
        cModelSelect_Saved.iDrawnSlot = 7;
        g_bCloseAllPrevWindows = 0;
        app.OpenSelectedFiles(paths, 4);
        ASSERT_TRUE(RunToEnd());
        Settle();
        for (platform::CChildFrame* child : app.m_pMainWnd->Children()) {
            auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
            if (doc == nullptr || doc->m_nMode != kModeDnaHistogram) continue;
            tsv << ratio << '\t' << TextView(doc->m_pDataFileInfo->DataFileTitle) << "\tbatch 1 Cycle\t" << ChiSquare(*doc)
                << '\t' << doc->m_pHistStats->UnfittedPeakDI << '\t' << PageText(*doc) << '\n';
        }
        app.m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
    }
}
