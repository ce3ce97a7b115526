// A fit asked for by hand is judged by the plausibility tests and the fit check alone, whatever an
// AutoFit did before it in this window or in another: the real histograms of the shared
// collection fitted with one cycle and its background (1 Cycle, F9, whose dialog runs the
// background fit as it opens, and the dialog's Fit), through File, Open as a user opens them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

    static bool Press(int command) {
        TarlonApp().OnIdle(1);
        return Run(command);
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
    static std::string OneCycleWithBackground(CTarlonDoc& doc, bool backgroundOk = false) {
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
        EXPECT_TRUE(dlg->ClickButton(850));
        Settle();
        return PageText(doc);
    }

    // The chi-square line of the panel.
    static std::string ChiSquare(const CTarlonDoc& doc) {
        for (int i = 1; i <= doc.m_pRegionStats->PanelLineCount; ++i) {
            const std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
            if (line.rfind("Chi Sq.=", 0) == 0) return line;
        }
        return {};
    }
};

}  // namespace

// The survey of every real file, F9 in a fresh window, in a fresh window after F7 in another and after F7
// in the same window, and in a window left open while F7 runs in another, at G2/G1
// 2.0 and 1.97: one row a page into the file TARLON_HANDFIT_SURVEY names, for comparing two builds
// page by page (skipped without it).
TEST_F(HandFitCheck, Survey) {
    const char* out = std::getenv("TARLON_HANDFIT_SURVEY");
    if (out == nullptr) GTEST_SKIP();
    std::ofstream tsv(out);
    // More count files (absolute paths, one a line) from the file TARLON_HANDFIT_EXTRA names.
    std::vector<std::string> extraPaths;
    if (const char* extra = std::getenv("TARLON_HANDFIT_EXTRA")) {
        std::ifstream list(extra);
        for (std::string line; std::getline(list, line);)
            if (!line.empty()) extraPaths.push_back(line);
    }
    std::vector<RealFile> files(std::begin(kRealFiles), std::end(kRealFiles));
    for (const std::string& p : extraPaths) files.push_back({p.c_str(), nullptr});
    for (const char* ratio : {"2.0", "1.97"}) {
        SetRatio(ratio);
        for (const RealFile& f : files) {
            for (const char* road : {"fresh", "background OK", "after F7 elsewhere", "after F7 here", "F7 elsewhere while open"}) {
                TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
                Settle();
                if (std::string(road) == "after F7 elsewhere") {
                    CTarlonDoc* other = OpenReal(f);
                    ASSERT_NE(other, nullptr);
                    ASSERT_TRUE(PressAutoFit());
                }
                CTarlonDoc* doc = OpenReal(f);
                ASSERT_NE(doc, nullptr);
                std::string autoPage;
                if (std::string(road) == "F7 elsewhere while open") {
                    // The window stays open while the same file in a second window is fitted by
                    // F7; then the user clicks back into the first.
                    CTarlonDoc* other = OpenReal(f);
                    ASSERT_NE(other, nullptr);
                    ASSERT_TRUE(PressAutoFit());
                    TarlonApp().m_pMainWnd->MdiArea()->setActiveSubWindow(doc->m_pChildFrame);
                    Settle();
                    ASSERT_EQ(Active(), doc);
                }
                if (std::string(road) == "after F7 here") {
                    ASSERT_TRUE(PressAutoFit());
                    autoPage = PageText(*doc);
                }
                const std::string page = OneCycleWithBackground(*doc, std::string(road) == "background OK");
                tsv << ratio << '\t' << f.path << '\t' << road << '\t' << ChiSquare(*doc) << '\t'
                    << doc->m_pHistStats->UnfittedPeakDI << '\t' << page << '\t' << autoPage << '\n';
                tsv.flush();
            }
        }
    }
}
