// The window commands on an offscreen main window holding documents of every mode.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <set>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/selectwindowdialog.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/hooks.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "res/resources.h"
#include "support/programfolders.h"

#include "support/qtapp.h"

namespace {

class WindowCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureQApplication(); }

    void SetUp() override {
        RecreateTarlonApp();
        Shell() = ShellHooks{};
        ASSERT_TRUE(TarlonApp().InitInstance(""));
        boxes.clear();  // the start-up note on the missing user settings
    }

    void TearDown() override {
        g_bSuppressSavePrompt = 1;
        if (TarlonApp().m_pMainWnd) TarlonApp().ExitInstance();
    }

    CTarlonApp& app() { return TarlonApp(); }
    CMainFrame& frame() { return *app().m_pMainWnd; }

    // Opens "A" (analysis, unsaved), gate and region windows of each kind, and "B" (analysis,
    // unsaved), in that order; "A" ends up active.
    void OpenAllModes() {
        g_bSuppressSavePrompt = 0;
        app().NewDocument("A", kModeDnaHistogram);
        app().NewDocument("G1", kMode1PGate);
        app().NewDocument("G2", kMode2PGate);
        app().NewDocument("R2", kMode2PRegion);
        app().NewDocument("R1", kMode1PRegion);
        app().NewDocument("B", kModeDnaHistogram);
        Activate("A");
    }

    platform::CChildFrame* Find(const std::string& title) {
        for (platform::CChildFrame* child : frame().Children())
            if (child->GetActiveDocument()->GetTitle() == title) return child;
        return nullptr;
    }

    void Activate(const std::string& title) { frame().MdiArea()->setActiveSubWindow(Find(title)); }

    std::set<std::string> Open() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::set<std::string> out;
        for (platform::CChildFrame* child : frame().Children())
            if (child->isVisible()) out.insert(child->GetActiveDocument()->GetTitle());
        return out;
    }

    testsupport::ProgramFolders folders;
    platform::ScriptedMessageBoxes boxes;
};

using Titles = std::set<std::string>;

TEST_F(WindowCommands, CloseAllAsksOnceAndStopsWhenTheUserCancels) {
    OpenAllModes();
    // Cancelling A's save question ends the walk at once: nothing else closes, nobody is asked
    // again.
    boxes.Answer(kAnswerCancel);
    EXPECT_TRUE(frame().RunCommand(cmd::ID_CLOSE_ALL_WINDOWS));
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_EQ(Open(), (Titles{"A", "G1", "G2", "R2", "R1", "B"}));
    EXPECT_EQ(app().m_bWindowsClosed, 0);

    // Declining to save closes everything, each analysis asked once; gate windows never ask.
    boxes.clear();
    boxes.Answer(kAnswerNo);
    boxes.Answer(kAnswerNo);
    EXPECT_TRUE(frame().RunCommand(cmd::ID_CLOSE_ALL_WINDOWS));
    EXPECT_EQ(boxes.count(), 2u);
    EXPECT_EQ(Open(), Titles{});
    EXPECT_EQ(app().m_bWindowsClosed, 1);
}

TEST_F(WindowCommands, CloseAllWithTheSavePromptSuppressedAsksNothing) {
    OpenAllModes();
    g_bSuppressSavePrompt = 1;
    app().OnCloseAllWindows();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Open(), Titles{});
}

TEST_F(WindowCommands, CloseGateWindowsKeepsTheStartingWindow) {
    struct Case {
        const char* active;
        Titles remaining;
    };
    // The first window from the active one that is not a gate window stays, even a region window.
    const Case cases[] = {
        {"A", {"A", "B"}},
        {"G1", {"A", "R2", "B"}},
        {"R1", {"A", "R1", "B"}},
    };
    for (const Case& c : cases) {
        OpenAllModes();
        Activate(c.active);
        EXPECT_TRUE(frame().RunCommand(cmd::ID_CLOSE_GATE_WINDOWS)) << c.active;
        EXPECT_EQ(Open(), c.remaining) << c.active;
        EXPECT_EQ(boxes.count(), 0u) << c.active;
        g_bSuppressSavePrompt = 1;
        app().OnCloseAllWindows();
        ASSERT_EQ(Open(), Titles{});
    }
    // With only gate windows open the walk still ends, and they close.
    app().NewDocument("G1", kMode1PGate);
    app().NewDocument("G2", kMode2PGate);
    app().CloseGateAndRegionWindows();
    EXPECT_EQ(Open(), Titles{});
}

TEST_F(WindowCommands, TileRestoresAndPlacesSideBySideOutsideBatches) {
    frame().resize(1200, 900);
    for (const char* t : {"A", "B", "C", "D", "E"}) app().NewDocument(t, kModeDnaHistogram);
    Find("C")->showMinimized();

    app().m_nBatchMode = 1;
    EXPECT_TRUE(frame().RunCommand(cmd::ID_WINDOW_TILE_VERT));
    EXPECT_TRUE(Find("C")->isMinimized());
    EXPECT_EQ(app().m_bLayoutDone, 0);

    app().m_nBatchMode = 0;
    EXPECT_TRUE(frame().RunCommand(cmd::ID_WINDOW_TILE_VERT));
    EXPECT_EQ(app().m_bLayoutDone, 1);
    const QRect space = frame().MdiArea()->viewport()->rect();
    long area = 0;
    std::vector<QRect> placed;
    for (platform::CChildFrame* child : frame().Children()) {
        EXPECT_FALSE(child->isMinimized());
        const QRect r = child->geometry();
        EXPECT_TRUE(space.contains(r)) << child->GetActiveDocument()->GetTitle();
        for (const QRect& other : placed) EXPECT_FALSE(r.intersects(other));
        placed.push_back(r);
        area += static_cast<long>(r.width()) * r.height();
    }
    // Five windows fill the area: three columns, two of them split.
    EXPECT_EQ(area, static_cast<long>(space.width()) * space.height());
}

TEST_F(WindowCommands, StateOfTheWindowAndDisplayCommandsByDocumentMode) {
    struct Case {
        int mode;  // 0: no document
        bool nextDisplay, nextWindow, tile, closeAll;
    };
    const Case cases[] = {
        {0, false, false, false, false},
        {kModeDnaHistogram, true, true, true, true},
        {kMode1PGate, false, true, true, true},
        {kMode2PRegion, false, true, true, true},
    };
    for (const Case& c : cases) {
        g_bSuppressSavePrompt = 1;
        app().OnCloseAllWindows();
        if (c.mode != 0) {
            app().NewDocument("other", kModeDnaHistogram);
            app().NewDocument("this", c.mode);
        }
        frame().UpdateCommandUI();
        EXPECT_EQ(frame().Action(cmd::ID_NEXT_DISPLAY)->isEnabled(), c.nextDisplay) << c.mode;
        EXPECT_EQ(frame().Action(cmd::ID_NEXT_WINDOW)->isEnabled(), c.nextWindow) << c.mode;
        EXPECT_EQ(frame().Action(cmd::ID_WINDOW_TILE_VERT)->isEnabled(), c.tile) << c.mode;
        EXPECT_EQ(frame().Action(cmd::ID_CLOSE_ALL_WINDOWS)->isEnabled(), c.closeAll) << c.mode;
        // Closing gate windows needs one, and waits while a Parameter Selection is in progress.
        EXPECT_EQ(frame().Action(cmd::ID_CLOSE_GATE_WINDOWS)->isEnabled(), c.mode < 0) << c.mode;
        app().m_nGatingDialogState = 1;
        frame().UpdateCommandUI();
        EXPECT_FALSE(frame().Action(cmd::ID_CLOSE_GATE_WINDOWS)->isEnabled());
        app().m_nGatingDialogState = -1;
    }
}

TEST_F(WindowCommands, ABatchSharesTheWholeClientAreaAmongItsWindows) {
    frame().resize(1200, 900);
    frame().show();
    QCoreApplication::processEvents();
    const QRect space = frame().MdiArea()->viewport()->rect();
    app().m_nBatchMode = 1;
    app().NewDocument("A", kModeDnaHistogram);
    EXPECT_EQ(Find("A")->geometry(), space);
    app().NewDocument("G", kMode1PGate);
    const QRect a = Find("A")->geometry(), g = Find("G")->geometry();
    EXPECT_FALSE(a.intersects(g));
    EXPECT_EQ(a.united(g), space);
    app().m_nBatchMode = 0;
}

// The bar's menu of the given title, as the user opens it (its state and lists brought up to date).
QMenu* OpenMenu(CMainFrame& frame, const QString& title) {
    for (QAction* a : frame.menuBar()->actions()) {
        if (a->menu() != nullptr && a->text() == title) {
            emit a->menu()->aboutToShow();
            return a->menu();
        }
    }
    return nullptr;
}

TEST_F(WindowCommands, OpeningAndClosingFilesKeepsTheMenusFlat) {
    // Each file opened and closed switches the bar between the menus without and with a
    // document; the menus (each tied to the shared commands) must not pile up.
    auto cycle = [this] {
        app().NewDocument("A", kModeDnaHistogram);
        ASSERT_EQ(frame().CurrentMenuResource(), res::IDR_TARLONTYPE);
        g_bSuppressSavePrompt = 1;
        app().OnCloseAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(frame().CurrentMenuResource(), res::IDR_MAINFRAME);
    };
    cycle();
    const auto menus = frame().findChildren<QMenu*>().size();
    for (int i = 0; i < 20; ++i) cycle();
    EXPECT_EQ(frame().findChildren<QMenu*>().size(), menus);
    // The bar still offers the commands of the document menu.
    app().NewDocument("A", kModeDnaHistogram);
    QMenu* window = OpenMenu(frame(), QStringLiteral("&Window"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->actions().contains(frame().Action(cmd::ID_CLOSE_ALL_WINDOWS)));
}

TEST_F(WindowCommands, TheWindowMenuListsTheOpenWindowsAndActivatesTheChosenOne) {
    for (const char* t : {"A", "B", "C"}) app().NewDocument(t, kModeDnaHistogram);
    Activate("B");
    auto listed = [this] {
        std::vector<std::pair<QString, bool>> out;
        QMenu* window = OpenMenu(frame(), QStringLiteral("&Window"));
        for (QAction* a : window->actions())
            if (!a->isSeparator() && a->data().toInt() == 0) out.emplace_back(a->text(), a->isChecked());
        return std::make_pair(window, out);
    };
    auto [window, entries] = listed();
    using Entries = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(entries, (Entries{{"&1 A", false}, {"&2 B", true}, {"&3 C", false}}));

    // Choosing one activates it, a minimised one comes back; the next opening lists anew.
    Find("C")->showMinimized();
    for (QAction* a : window->actions())
        if (a->text() == QStringLiteral("&3 C")) a->trigger();
    EXPECT_EQ(frame().MDIGetActive(), Find("C"));
    EXPECT_FALSE(Find("C")->isMinimized());
    g_bSuppressSavePrompt = 1;
    Find("A")->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    entries = listed().second;
    EXPECT_EQ(entries, (Entries{{"&1 B", false}, {"&2 C", true}}));
}

// Many more windows than a screen's height of entries: the Window menu lists as many as fit on
// the screen, in one column, the active one among them, and "More Windows..." reaches every one
// through a list: a double-click on an entry, or an entry and OK, activates that window.
TEST_F(WindowCommands, TheWindowMenuListsWhatTheScreenHoldsAndTheRestThroughMoreWindows) {
    constexpr int kWindows = 80;
    for (int i = 1; i <= kWindows; ++i) app().NewDocument(("W" + std::to_string(i)).c_str(), kModeDnaHistogram);
    Activate("W70");
    QMenu* window = OpenMenu(frame(), QStringLiteral("&Window"));
    ASSERT_NE(window, nullptr);
    const QRect screen = frame().screen()->availableGeometry();
    EXPECT_LE(window->sizeHint().height(), screen.height());
    EXPECT_LE(window->sizeHint().width(), screen.width() / 2);
    std::vector<QAction*> entries;
    QAction* more = nullptr;
    for (QAction* a : window->actions()) {
        if (a->isSeparator() || a->data().toInt() != 0) continue;
        if (a->text() == QStringLiteral("&More Windows...")) more = a;
        else entries.push_back(a);
    }
    ASSERT_NE(more, nullptr);
    ASSERT_GE(entries.size(), 2u);
    ASSERT_LT(entries.size(), static_cast<std::size_t>(kWindows));
    // The first windows in the order they were opened, and the active one in the last place.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        const QString number = QString::number(i + 1);
        EXPECT_EQ(entries[i]->text(), (i < 9 ? QStringLiteral("&") : QString()) + number + QStringLiteral(" W") + number);
        EXPECT_FALSE(entries[i]->isChecked());
    }
    EXPECT_EQ(entries.back()->text(), QStringLiteral("70 W70"));
    EXPECT_TRUE(entries.back()->isChecked());
    // One column: every entry starts at the same left edge.
    for (QAction* a : entries) EXPECT_EQ(window->actionGeometry(a).left(), window->actionGeometry(entries.front()).left());

    struct Choice {
        int row;
        bool doubleClick;
    };
    for (const Choice choice : {Choice{24, true}, Choice{41, false}}) {
        const std::string title = "W" + std::to_string(choice.row + 1);
        SCOPED_TRACE(title);
        // The menu as the user opens it again, and the row of the active window.
        window = OpenMenu(frame(), QStringLiteral("&Window"));
        more = nullptr;
        for (QAction* a : window->actions())
            if (a->text() == QStringLiteral("&More Windows...")) more = a;
        ASSERT_NE(more, nullptr);
        const int activeRow = std::stoi(frame().MDIGetActive()->GetActiveDocument()->GetTitle().substr(1)) - 1;
        int listed = 0;
        int selectedAtStart = -2;
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<CSelectWindowDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            auto* list = qobject_cast<QListWidget*>(dlg->GetDlgItem(CSelectWindowDialog::IDC_WINDOW_LIST));
            ASSERT_NE(list, nullptr);
            listed = list->count();
            selectedAtStart = dlg->GetCurSel(CSelectWindowDialog::IDC_WINDOW_LIST);
            if (!choice.doubleClick) {
                dlg->SelectListItem(CSelectWindowDialog::IDC_WINDOW_LIST, choice.row);
                dlg->ClickButton(platform::IDOK);
                return;
            }
            // A double-click on the entry, as the mouse gives it: press, release, press again.
            list->scrollToItem(list->item(choice.row));
            const QPointF at = list->visualItemRect(list->item(choice.row)).center();
            QWidget* port = list->viewport();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                      QEvent::MouseButtonRelease}) {
                QMouseEvent e(type, at, port->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(port, &e);
                if (!dlg->isVisible()) break;
            }
        });
        more->trigger();
        EXPECT_EQ(listed, kWindows);
        EXPECT_EQ(selectedAtStart, activeRow);
        EXPECT_EQ(frame().MDIGetActive(), Find(title));
    }
}

}  // namespace
