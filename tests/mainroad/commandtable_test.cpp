// Every command of the menus, keys and toolbar against the command table, with the program
// started as main() starts it: a command is enabled exactly when a target on the route handles
// it and its rule allows it, the table names the targets that handle it, a command that is not
// built is disabled in every window, and every command enabled on a fitted analysis changes or
// shows something. The program's start-up also sets every hook it needs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "modeldialogs/1cycledialog.h"
#include "mainroad/startedprogram.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/synthhist.h"

namespace {

class CommandTable : public testsupport::StartedProgram {
protected:
    void SetUp() override {
        StartedProgram::SetUp();
        // Modal dialogs a command opens are closed as soon as they show, and counted.
        QObject::connect(&modalWatch, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            ++modalShown;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        });
        modalWatch.start(10);
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &modalWatch,
                         [this] { ++clipboardChanges; });
    }

    void TearDown() override {
        modalWatch.stop();
        StartedProgram::TearDown();
    }

    CTarlonDoc* Paste(CMainFrame& frame, const std::string& name) { return PasteHistogram(frame, name); }
    CTarlonDoc* Fitted(CMainFrame& frame, const std::string& name) { return FittedHistogram(frame, name); }

    static CTarlonDoc* ActiveDoc(CMainFrame& frame) {
        platform::CChildFrame* child = frame.MDIGetActive();
        return child ? dynamic_cast<CTarlonDoc*>(child->GetActiveDocument()) : nullptr;
    }

    // The table's owner bits of the targets on the route that have a handler for the command.
    static uint8_t HandlingOwners(CMainFrame& frame, int id) {
        uint8_t owners = 0;
        for (platform::CCmdTarget* t : frame.Route()) {
            if (!t->HandlesOwn(id)) continue;
            if (dynamic_cast<platform::CView*>(t)) owners |= cmd::kView;
            else if (dynamic_cast<platform::CDocument*>(t)) owners |= cmd::kDocument;
            else if (t == &frame) owners |= cmd::kFrame;
            else if (t == platform::ApplicationCommandTarget()) owners |= cmd::kApp;
            else ADD_FAILURE() << "command " << id << " handled by an unknown target";
        }
        return owners;
    }

    // Everything a command can change or show, as one comparable text.
    std::string Snapshot(CMainFrame& frame) {
        QApplication::processEvents();
        const CTarlonApp& app = TarlonApp();
        std::ostringstream s;
        s << "boxes " << boxes.count() << " modal " << modalShown << " clipboard " << clipboardChanges;
        int visible = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) visible += w->isVisible() ? 1 : 0;
        s << " windows " << visible << " children " << frame.Children().size() << " active " << frame.MDIGetActive();
        s << " bars " << frame.ToolBar()->isVisible() << frame.statusBar()->isVisible();
        for (platform::CChildFrame* child : frame.Children()) {
            const QRect g = child->geometry();
            s << " [" << g.x() << ',' << g.y() << ',' << g.width() << ',' << g.height() << ']';
        }
        // The check marks of the menus: a toggle shows its new state there.
        frame.UpdateCommandUI();
        s << " checks";
        for (const cmd::Command& c : cmd::Commands())
            if (QAction* a = frame.Action(c.id); a && a->isChecked()) s << ' ' << c.id;
        s << " display " << app.m_nCurrentDisplay << " autofit " << app.m_nAutofitShowModel << app.m_bAlwaysAutoFit
          << " aggregate " << g_cAggregateType << " states " << states_Saved << " window rules "
          << g_bCloseAllPrevWindows << g_bSuppressSavePrompt;
        if (CTarlonDoc* doc = ActiveDoc(frame)) {
            const std::vector<uint8_t> bytes = StoreDocumentBytes(*doc);
            s << " doc " << doc->IsModified() << ' ' << doc->CurrentModelCode() << ' '
              << std::string(bytes.begin(), bytes.end());
        }
        return s.str();
    }

    QTimer modalWatch;
    int modalShown = 0;
    int clipboardChanges = 0;
};

}  // namespace

TEST_F(CommandTable, StartUpSetsEveryHookItNeeds) {
    Start();
    EXPECT_EQ(MissingStartupHooks(), std::vector<std::string>{});
}

TEST_F(CommandTable, NumbersTextsKeysAndToolbarSlotsAreUnique) {
    std::map<int, const char*> ids;
    std::map<int, int> toolbarSlots;
    std::map<std::string, int> keys;
    for (const cmd::Command& c : cmd::Commands()) {
        EXPECT_TRUE(ids.emplace(c.id, c.name).second) << c.name;
        if (c.toolbarSlot >= 0) {
            EXPECT_TRUE(toolbarSlots.emplace(c.toolbarSlot, c.id).second) << c.name;
            EXPECT_NE(c.glyph, nullptr) << c.name << ": a button needs its mark";
        }
        if (c.text) {
            // The menu shows the key from the key column; the text never repeats it.
            EXPECT_EQ(std::string(c.text).find('\t'), std::string::npos) << c.name;
            if (c.keys) {
                const std::string first = std::string(c.keys).substr(0, std::string(c.keys).find(';'));
                EXPECT_EQ(std::string(c.text).find(first), std::string::npos) << c.name;
            }
        }
        if (c.keys) {
            std::string all = c.keys;
            for (std::size_t at = 0; at <= all.size();) {
                const std::size_t end = std::min(all.find(';', at), all.size());
                EXPECT_TRUE(keys.emplace(all.substr(at, end - at), c.id).second) << c.name;
                at = end + 1;
            }
        }
    }
    EXPECT_EQ(cmd::Find(cmd::ID_RESCALE_XY)->text, std::string("Rescale &X/Y..."));
    EXPECT_EQ(cmd::Find(cmd::ID_RESCALE_XY)->keys, std::string("Ctrl+F3"));
}

// In every kind of window, each command's state follows its handlers: the targets that handle it
// are the table's owners, a command nobody handles is disabled (an update rule alone enables
// nothing), and a command the table marks as not built is disabled and does not run.
TEST_F(CommandTable, EnabledExactlyWhenHandledAndAllowedInEveryWindow) {
    CMainFrame& frame = Start();
    // A menu item shows its key once: the text, then the key from the table.
    QAction* rescale = frame.Action(cmd::ID_RESCALE_XY);
    ASSERT_NE(rescale, nullptr);
    EXPECT_EQ(rescale->text(), QStringLiteral("Rescale &X/Y..."));
    EXPECT_EQ(rescale->shortcut(), QKeySequence(QStringLiteral("Ctrl+F3")));
    std::map<int, uint8_t> seen;
    const auto check = [&](const char* window) {
        SCOPED_TRACE(window);
        frame.UpdateCommandUI();
        for (const cmd::Command& c : cmd::Commands()) {
            SCOPED_TRACE(c.name);
            const platform::CCmdUI state = frame.QueryCommandState(c.id);
            if (QAction* a = frame.Action(c.id)) {
                EXPECT_EQ(a->isEnabled(), state.enabled);
            }
            const uint8_t handlers = HandlingOwners(frame, c.id);
            seen[c.id] |= handlers;
            EXPECT_EQ(handlers & ~c.owners, 0) << "handled by a target the table does not name";
            if (handlers == 0) {
                EXPECT_FALSE(state.enabled);
            }
            if (c.owners == cmd::kNotBuilt) {
                EXPECT_FALSE(frame.RunCommand(c.id));
            }
        }
    };
    check("no document");
    QGuiApplication::clipboard()->setText(QStringLiteral("sample\nPaste 1 2 3"));
    check("no document, histogram text on the clipboard");
    ASSERT_NE(Paste(frame, "waiting"), nullptr);
    check("DNA document waiting for its model");
    ASSERT_NE(Fitted(frame, "fitted"), nullptr);
    check("fitted DNA document");
    for (int mode : {kMode1PGate, kMode2PGate, kMode2PRegion, kMode1PRegion}) {
        TarlonApp().NewDocument("region window", mode);
        check(("window of mode " + std::to_string(mode)).c_str());
    }
    // Every owner the table names handled its command in some window.
    for (const cmd::Command& c : cmd::Commands()) EXPECT_EQ(seen[c.id], c.owners) << c.name;
}

// Without a document, and on an analysis waiting for its model or fitted, every enabled command
// changes or shows something: a document, a window, a dialog, a message, the clipboard or a setting. (Choosing
// the checked item of a choice is the one exception: it is already in force.) Exit comes last.
TEST_F(CommandTable, EveryEnabledCommandDoesSomething) {
    CMainFrame& frame = Start();
    std::vector<std::string> ran;
    const CTarlonApp& app = TarlonApp();
    const char autoDetect = cFlagChars_Saved.AutoDetectCycle;
    const int alwaysAutoFit = app.m_bAlwaysAutoFit;
    enum Stage { kNoDocument, kWaiting, kFitted };
    for (const Stage stage : {kNoDocument, kWaiting, kFitted}) {
        for (const cmd::Command& c : cmd::Commands()) {
            if (c.id == cmd::ID_APP_EXIT) continue;
            static const char* const kStage[] = {" without a document", " on a waiting analysis", " on a fitted analysis"};
            SCOPED_TRACE(std::string(c.name) + kStage[stage]);
            // A fresh document for each command, the only window, under the starting settings.
            frame.MdiArea()->closeAllSubWindows();
            cFlagChars_Saved.AutoDetectCycle = autoDetect;
            TarlonApp().m_bAlwaysAutoFit = alwaysAutoFit;
            QApplication::processEvents();
            if (stage == kWaiting) {
                ASSERT_NE(Paste(frame, "waiting"), nullptr);
            } else if (stage == kFitted) {
                ASSERT_NE(Fitted(frame, "fitted"), nullptr);
            }
            QGuiApplication::clipboard()->clear();
            frame.UpdateCommandUI();
            if (!frame.QueryCommandState(c.id).enabled) continue;
            const bool choice = (c.id >= cmd::ID_DISPLAY_1 && c.id < cmd::ID_DISPLAY_1 + 4) ||
                                (c.id >= cmd::ID_AUTOFIT_MODEL_1 && c.id < cmd::ID_AUTOFIT_MODEL_1 + 6) ||
                                (c.id >= cmd::ID_DATA_RANGE_32 && c.id <= cmd::ID_DATA_RANGE_512);
            if (QAction* a = frame.Action(c.id); choice && a && a->isChecked()) continue;
            // A new analysis window opens tiled already; one the user has moved is tiled again.
            if (c.id == cmd::ID_WINDOW_TILE_VERT) {
                if (platform::CChildFrame* child = frame.MDIGetActive()) child->setGeometry(10, 10, 500, 420);
            }
            const std::string before = Snapshot(frame);
            EXPECT_TRUE(frame.RunCommand(c.id));
            QApplication::processEvents();
            EXPECT_NE(Snapshot(frame), before) << "enabled and did nothing";
            ran.push_back(c.name);
            // Close any modeless dialog the command showed.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != &frame && w->isVisible() && qobject_cast<QDialog*>(w)) w->hide();
            }
        }
    }
    // The fits, AutoFit, smoothing and data ranges before a fit; refits, confidence models,
    // save and the rest after one.
    for (const char* name : {"ID_1CYCLE", "ID_2CYCLE", "ID_3CYCLE", "ID_AUTOFIT", "ID_SMOOTH", "ID_DATA_RANGE_64",
                             "ID_REFIT", "ID_CONFIDENCE_1", "ID_FILE_SAVE", "ID_EDIT_COPY", "ID_RESCALE_XY"}) {
        EXPECT_NE(std::find(ran.begin(), ran.end(), name), ran.end()) << name << " was never enabled";
    }
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.QueryCommandState(cmd::ID_APP_EXIT).enabled);
    g_bSuppressSavePrompt = 1;
    EXPECT_TRUE(frame.RunCommand(cmd::ID_APP_EXIT));
    QApplication::processEvents();
    EXPECT_FALSE(frame.isVisible());
}
