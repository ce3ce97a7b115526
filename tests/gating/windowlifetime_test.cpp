// The end of a window's life, on every road that closes windows: after a list-mode file's gating
// left an analysis window and a two-parameter gate window open, the windows are closed by their
// close boxes, Close All Windows, Close All Gate Windows, the close-previous-windows question, a
// batch or File, Exit; then the next list-mode file is opened and a batch is run. Nothing may
// still point at a window that is gone, and no analysis closes without its save question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/batchdialogs.h"
#include "app/closeallprevwindows.h"
#include "app/dataload.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "gating/paramseldlg.h"
#include "gating/subtract2pdialog.h"
#include "input/inputblocks.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/fcswriter.h"
#include "gatingtest.h"

namespace {

using gatingtest::FileOpen;
using gatingtest::kData;

class WindowLifetime : public FileOpen {
protected:
    // A01-A01 through its gating: FITC-A to analysis, FSC-A x SSC-A as a two-parameter gate, OK.
    // Leaves the analysis window and the gate window open, the gating window gone.
    // The user keeps the save question ("Suppress File Save Prompt" is off).
    void GateFirstFile() {
        g_bSuppressSavePrompt = 0;
        Open(kData + "dna/A01-A01");
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        CMDIDialog& dlg = *g_pParamSelDlg;
        // The set-up of an earlier round may come back with the file (its protocol replayed).
        ChooseForAnalysis(dlg, "FITC-A");
        if (g_Gate2PFrames[0] == nullptr) {
            ASSERT_TRUE(dlg.ChooseListItem(psel::kXParam, Slot("FSC-A")));
            ASSERT_TRUE(dlg.ChooseListItem(psel::kYParam, Slot("SSC-A")));
            ASSERT_TRUE(dlg.ClickButton(psel::kGate2P));
        }
        ASSERT_NE(g_Gate2PFrames[0], nullptr) << boxes.last();
        ASSERT_TRUE(dlg.ClickButton(platform::IDOK));
        Settle();
        ASSERT_EQ(g_pParamSelDlg, nullptr);
        ASSERT_NE(g_Gate2PFrames[0], nullptr) << "the gate window stays open after the gating";
        ASSERT_EQ(Windows(), 2u);
        analysis = nullptr;
        for (platform::CChildFrame* child : TarlonApp().m_pMainWnd->Children()) {
            auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
            if (doc && doc->m_nMode == kModeDnaHistogram) analysis = child;
        }
        ASSERT_FALSE(analysis.isNull());
        ASSERT_TRUE(analysis->GetActiveDocument()->IsModified());
        boxes.clear();
    }

    // Ticks "To Dorvane" of the parameter unless it is ticked.
    static void ChooseForAnalysis(CMDIDialog& dlg, const char* parameter) {
        const int id = psel::kToDna + Slot(parameter);
        if (!dlg.IsDlgButtonChecked(id)) {
            EXPECT_TRUE(dlg.ClickButton(id));
        }
        EXPECT_TRUE(dlg.IsDlgButtonChecked(id));
    }

    // How often the save question of an analysis was asked.
    std::size_t SaveQuestions() const {
        std::size_t n = 0;
        for (const auto& m : boxes.messages()) n += m.text.rfind("Save changes to ", 0) == 0 ? 1 : 0;
        return n;
    }

    // The tables that may hold a window hold only open windows.
    void ExpectNoTableHoldsAClosedWindow() {
        const std::vector<platform::CChildFrame*> open =
            TarlonApp().m_pMainWnd ? TarlonApp().m_pMainWnd->Children() : std::vector<platform::CChildFrame*>{};
        const auto isOpen = [&](const platform::CChildFrame* f) {
            return f == nullptr || std::find(open.begin(), open.end(), f) != open.end();
        };
        for (const auto& f : g_Gate2PFrames) EXPECT_TRUE(isOpen(f));
        for (const auto& f : g_Gate1PFrames) EXPECT_TRUE(isOpen(f));
        for (const auto& f : g_DnaFrames) EXPECT_TRUE(isOpen(f));
        EXPECT_TRUE(isOpen(g_pPositive2PFrame));
        EXPECT_TRUE(isOpen(g_pNegative2PFrame));
    }

    // The next list-mode file through its gating (the close question answered as given), then a
    // batch of a list-mode file and a histogram file through to its end.
    void OpenNextFileAndRunABatch(bool closeAllAtQuestion = false) {
        if (!g_bCloseAllPrevAsked) AnswerCloseQuestionWith(closeAllAtQuestion);
        Open(kData + "dna/A01-A02");
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        ChooseForAnalysis(*g_pParamSelDlg, "FITC-A");
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        Settle();
        ASSERT_EQ(g_pParamSelDlg, nullptr);
        ExpectNoTableHoldsAClosedWindow();
        questionsBeforeBatch = SaveQuestions();

        // The batch's own closing between files, without questions as its options say.
        const std::string dir = tmp.file("batch");
        std::filesystem::create_directories(dir);
        std::filesystem::create_symlink(kData + "dna/A01-A02", dir + "/A01-A02");
        CTarlonApp& app = TarlonApp();
        app.m_nBatchMode = 1;
        g_nBatchAnalysisType = 0;
        cModelSelect_Saved.iDrawnSlot = 7;
        g_bBatchGatingPending = 1;
        g_bSuppressSavePrompt = 1;
        g_bCloseAllPrevWindows = 1;
        app.OpenSelectedFiles({dir + "/A01-A02"}, 4);
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        ChooseForAnalysis(*g_pParamSelDlg, "FITC-A");
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        for (int i = 0; i < 200 && app.m_nBatchMode >= 1; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Settle();
        }
        EXPECT_LT(app.m_nBatchMode, 1);
        ExpectNoTableHoldsAClosedWindow();
        g_bSuppressSavePrompt = 0;
    }

    std::size_t questionsBeforeBatch = 0;

public:
    // The analysis window the gating left.
    QPointer<platform::CChildFrame> analysis;
};

TEST_F(WindowLifetime, AfterEveryClosingRoadTheNextFileAndABatchRunOnOpenWindowsOnly) {
    struct Road {
        const char* name;
        std::function<void(WindowLifetime&)> close;
        std::size_t saveQuestions;  // the analysis window's, when the road closes it
        bool closeAllAtQuestion = false;
    };
    const std::vector<Road> roads = {
        {"close boxes",
         [](WindowLifetime&) {
             for (platform::CChildFrame* child : TarlonApp().m_pMainWnd->Children()) child->close();
         },
         1},
        {"Close All Windows",
         [](WindowLifetime&) {
             CMainFrame& frame = *TarlonApp().m_pMainWnd;
             frame.UpdateCommandUI();
             EXPECT_TRUE(frame.RunCommand(cmd::ID_CLOSE_ALL_WINDOWS));
         },
         1},
        {"Close All Gate Windows",
         [](WindowLifetime& t) {
             CMainFrame& frame = *TarlonApp().m_pMainWnd;
             frame.UpdateCommandUI();
             EXPECT_TRUE(frame.RunCommand(cmd::ID_CLOSE_GATE_WINDOWS));
             Settle();
             EXPECT_EQ(Windows(), 1u);
             EXPECT_FALSE(t.analysis.isNull());
         },
         0},
        {"the close-previous-windows question", [](WindowLifetime&) { g_bCloseAllPrevAsked = 0; }, 1, true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        GateFirstFile();
        if (HasFatalFailure()) return;
        // The analysis is not kept.
        for (std::size_t i = 0; i < road.saveQuestions; ++i) boxes.Answer(kAnswerNo);
        road.close(*this);
        Settle();
        ExpectNoTableHoldsAClosedWindow();
        OpenNextFileAndRunABatch(road.closeAllAtQuestion);
        if (HasFatalFailure()) return;
        EXPECT_EQ(questionsBeforeBatch, road.saveQuestions);
        // The next road starts from an empty frame.
        g_bSuppressSavePrompt = 1;
        TarlonApp().OnCloseAllWindows();
        g_bSuppressSavePrompt = 0;
        g_bCloseAllPrevWindows = 0;
        g_bCloseAllPrevAsked = 1;
        Settle();
        std::filesystem::remove_all(tmp.file("batch"));
        boxes.clear();
    }
}

TEST_F(WindowLifetime, ABatchThatClosesEveryWindowLeavesNoneBehindInTheTables) {
    GateFirstFile();
    ASSERT_FALSE(HasFatalFailure());
    // The next file opened beside it; then a batch whose options close every window before its
    // file closes the first file's windows too.
    OpenNextFileAndRunABatch();
}

TEST_F(WindowLifetime, ExitLeavesNoWindowInTheTablesForTheNextStart) {
    GateFirstFile();
    ASSERT_FALSE(HasFatalFailure());
    boxes.Answer(kAnswerNo);
    TarlonApp().m_pMainWnd->RunCommand(cmd::ID_APP_EXIT);
    Settle();
    EXPECT_EQ(SaveQuestions(), 1u);
    TarlonApp().ExitInstance();
    Settle();
    for (const auto& f : g_Gate2PFrames) EXPECT_TRUE(!f);

    // The program started again in the same process.
    RecreateTarlonApp();
    ASSERT_TRUE(TarlonApp().InitInstance(""));
    TextCopy(g_TrlnDir, trln);
    g_bCloseAllPrevAsked = 1;
    OpenNextFileAndRunABatch();
}

// The main window's title names the window shown maximised, and only while it is open: a user
// who maximises the analysis window, opens a histogram file beside it (shown maximised in turn),
// and closes windows by their close boxes and by Close All Windows reads "Tarlon" again, never
// the names of windows closed before.
TEST_F(WindowLifetime, TheMainWindowsTitleNamesOnlyTheMaximisedWindowStillOpen) {
    GateFirstFile();
    ASSERT_FALSE(HasFatalFailure());
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    const auto title = [&frame] { return frame.windowTitle().toStdString(); };
    const auto shownTitle = [](platform::CChildFrame* child) {
        return "Tarlon - [" + child->windowTitle().toStdString() + "]";
    };
    ASSERT_FALSE(analysis.isNull());
    analysis->showMaximized();
    Settle();
    EXPECT_EQ(title(), shownTitle(analysis.data()));

    const std::string histogram = testsupport::WriteFcs(tmp.file("beside.fcs"), testsupport::OnePeakHistogramSpec(60, 1000, 5));
    g_bCloseAllPrevAsked = 1;
    Open(histogram);
    ASSERT_EQ(Windows(), 3u) << boxes.last();
    platform::CChildFrame* beside = frame.MDIGetActive();
    ASSERT_NE(beside, nullptr);
    beside->showMaximized();
    Settle();
    EXPECT_EQ(title(), shownTitle(beside));

    // The histogram's window closed by its close box: the window now in front, or none.
    g_bSuppressSavePrompt = 1;
    beside->close();
    Settle();
    platform::CChildFrame* front = frame.MDIGetActive();
    EXPECT_EQ(title(), front != nullptr && front->isMaximized() ? shownTitle(front) : std::string("Tarlon"));

    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_CLOSE_ALL_WINDOWS));
    Settle();
    ASSERT_EQ(Windows(), 0u);
    EXPECT_EQ(title(), "Tarlon");

    // A window opened afterwards, not maximised, leaves the title alone.
    Open(histogram);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    if (frame.MDIGetActive()->isMaximized()) frame.MDIGetActive()->showNormal();
    Settle();
    EXPECT_EQ(title(), "Tarlon");
}


// A gate window that closes while a protocol is being replayed leaves its slot and its check box,
// but is not reported closed: the replay sets the slot up itself. Closed by its close box at any
// other time, it is reported, and its parameter lists can be chosen again.
class ClosingGateWindow : public gatingtest::ParamSelOpen {};

// Closes the first two-parameter gate window when the protocol's overwrite question comes, in the
// middle of the replay, and cancels the load.
struct CloseAtProtocolQuestion : platform::MessageBoxService {
    int Show(const std::string& text, const std::string&, unsigned) override {
        if (text.rfind("Loading protocol will overwrite", 0) == 0 && g_Gate2PFrames[0] != nullptr) {
            asked = true;
            platform::CChildFrame* window = g_Gate2PFrames[0];
            delete window;
        }
        return kAnswerCancel;
    }
    bool asked = false;
};

TEST_F(ClosingGateWindow, IsReportedClosedExceptDuringAProtocolReplay) {
    const int fs = Slot("FS INT LIN"), fl3 = Slot("FL3 INT LIN");
    ASSERT_TRUE(fs >= 0 && fl3 >= 0);
    for (const bool duringReplay : {false, true}) {
        SCOPED_TRACE(duringReplay ? "during a replay" : "by its close box");
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kXParam, fs));
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kYParam, fl3));
        ASSERT_TRUE(Dlg().ClickButton(psel::kGate2P));
        ASSERT_NE(g_Gate2PFrames[0], nullptr) << boxes.last();
        ASSERT_FALSE(Dlg().GetDlgItem(psel::kXParam)->isEnabled());
        if (duringReplay) {
            // A protocol that can be loaded: the question comes once the file has been checked.
            Dlg().TypeInto(psel::kSaveName, QStringLiteral("other.pro"));
            Dlg().LeaveControl(psel::kSaveName);
            ASSERT_TRUE(Dlg().ClickButton(psel::kSaveProtocol));
            CloseAtProtocolQuestion service;
            platform::MessageBoxService* previous = platform::SetMessageBoxService(&service);
            Dlg().SetDlgItemText(psel::kLoadName, QStringLiteral("other.pro"));
            Dlg().ClickButton(psel::kLoadProtocol);
            platform::SetMessageBoxService(previous);
            Dlg().SetDlgItemText(psel::kLoadName, QString());
            ASSERT_TRUE(service.asked);
        } else {
            g_Gate2PFrames[0]->close();
        }
        Settle();
        EXPECT_EQ(g_Gate2PFrames[0], nullptr);
        EXPECT_FALSE(Dlg().IsDlgButtonChecked(psel::kGate2P));
        EXPECT_EQ(Dlg().GetDlgItem(psel::kXParam)->isEnabled(), !duringReplay);
        EXPECT_EQ(g_bGatingSetupPending, 0);
    }
}

}  // namespace
