// Behaviour a user reaches only through the started program's windows and commands: the model
// dialogs that follow the focus and take the keyboard back after a pick, the default-model
// commands' OK and Cancel, the dialogs' Help buttons, the hint of a greyed Draw 2P Gate, the
// picture name proposed by F2, the type and sizes of "Export Pictures of All Files", and the
// report picture's converter started from the program's own folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "app/appglobals.h"
#include "app/filenamedialogs.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/blocks.h"
#include "mainroad/startedprogram.h"
#include "modeldialogs/addpeakdialog.h"
#include "modeldialogs/apopadddialog.h"
#include "modeldialogs/bkgdialog.h"
#include "modeldialogs/defmodeldialog.h"
#include "modeldialogs/exclude9.h"
#include "platform/dialogtable.h"
#include "res/commands.h"
#include "support/synthhist.h"
#include "support/tempdir.h"
#include "view/tarlonview.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HistogramSpec;
using testsupport::Population;

class Reachability : public testsupport::StartedProgram {
protected:
    // A histogram pasted through the main frame's Paste: one cycle at channel 80 and an extra
    // peak at channel 45 (the apoptotic peak of the added-peak models).
    static CTarlonDoc* PasteSample(CMainFrame& frame, const std::string& name) {
        HistogramSpec shape;
        shape.totalEvents = 30000;
        shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.added = testsupport::AddedPeak{45.0, 3.0, 0.08};
        shape.seed = 17;
        return PasteShape(frame, name, shape);
    }

    // The active window's view, maximised and drawn, so its channel scale is known.
    static CTarlonView* ShownView(CMainFrame& frame) {
        platform::CChildFrame* child = frame.MDIGetActive();
        if (child == nullptr) return nullptr;
        child->showMaximized();
        QApplication::processEvents();
        auto* view = dynamic_cast<CTarlonView*>(child->GetActiveView());
        if (view == nullptr) return nullptr;
        view->repaint();
        QApplication::processEvents();
        return view;
    }

    // The client x of the first pixel at or beyond a channel.
    static int ClientX(CTarlonView& view, CTarlonDoc& doc, float channel) {
        for (int x = 0; x < view.width(); ++x)
            if (view.ClientXToChannel(x, 0, &doc) >= channel) return x;
        return view.width() - 1;
    }

    // What a click in the main window does first: the window comes to the front.
    static void ActivateFrame(CMainFrame& frame) {
        frame.activateWindow();
        QApplication::processEvents();
    }

    // Runs a command that opens a modal dialog, handing the dialog to `drive` once it runs.
    template <class Dialog>
    static bool RunWithModal(CMainFrame& frame, int command, const std::function<void(Dialog&)>& drive) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            if (dlg == nullptr) return;
            seen = true;
            drive(*dlg);
            if (dlg->isVisible()) dlg->reject();
        });
        frame.RunCommand(command);
        return seen;
    }

    static QTextBrowser* HelpText() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Tarlon Help"))
                return w->findChild<QTextBrowser*>(QStringLiteral("helpText"));
        }
        return nullptr;
    }
};

// Added Peak > Apoptotic: "Apop. Pk Mean:", then a click on the peak in the histogram (which
// brings the main window forward). The dialog comes back in front with the keyboard focus, so
// Enter fits the model.
TEST_F(Reachability, AfterAPickTheModelDialogTakesEnter) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = PasteSample(frame, "Apoptotic");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame.RunCommand(cmd::ID_APOPTOTIC));
    CAddPeakDialog* dlg = doc->m_pDlgApopAdd;
    ASSERT_TRUE(dlg->HasWindow());
    // The start values ask for a background fit first: without it the peak dialog comes back.
    if (doc->m_pDlgBkg->HasWindow()) {
        ASSERT_TRUE(doc->m_pDlgBkg->ClickButton(platform::IDCANCEL));
    }
    ASSERT_TRUE(dlg->isVisible());
    CTarlonView* view = ShownView(frame);
    ASSERT_NE(view, nullptr);

    boxes.clear();
    ASSERT_TRUE(dlg->ClickButton(755));
    ActivateFrame(frame);
    ASSERT_EQ(QApplication::activeWindow(), &frame);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(ClientX(*view, *doc, 45.0f), view->height() / 2));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_NEAR(dlg->GetDlgItemText(753).toDouble(), 45.0, 1.5);

    EXPECT_EQ(QApplication::activeWindow(), dlg);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(dlg->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(doc->m_pStates->states, 8001);
}

// Exclude Region: after the drag the dialog is in front again; another window's focus hides it,
// and coming back to the document shows it again, so "Done" can end the rectangle mode.
TEST_F(Reachability, ExclusionDialogFollowsItsDocumentAndTheDrag) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = PasteSample(frame, "Excluded");
    ASSERT_NE(doc, nullptr);
    platform::CChildFrame* first = frame.MDIGetActive();
    ASSERT_NE(PasteSample(frame, "Other"), nullptr);
    platform::CChildFrame* second = frame.MDIGetActive();
    ASSERT_NE(second, first);
    const auto activate = [&](platform::CChildFrame* child) {
        ActivateFrame(frame);
        frame.MdiArea()->setActiveSubWindow(child);
        QApplication::processEvents();
        ASSERT_EQ(frame.MDIGetActive(), child);
    };
    activate(first);
    ASSERT_TRUE(frame.RunCommand(cmd::ID_EXCLUDE_REGION));
    platform::CTableDialog* exclude = doc->m_pDlgExclude;
    ASSERT_TRUE(exclude->HasWindow());
    CTarlonView* view = ShownView(frame);
    ASSERT_NE(view, nullptr);

    ASSERT_TRUE(exclude->ClickButton(CEXCLUDE9::IDC_ADD_REGION));
    ActivateFrame(frame);
    const int y = view->height() / 2;
    const QPoint from(ClientX(*view, *doc, 20.0f), y), to(ClientX(*view, *doc, 30.0f), y + 40);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    QApplication::processEvents();
    EXPECT_GT(doc->m_nExcludeCount, 0);
    EXPECT_EQ(QApplication::activeWindow(), exclude);

    activate(second);
    EXPECT_FALSE(exclude->isVisible());
    activate(first);
    EXPECT_TRUE(exclude->isVisible());
    EXPECT_EQ(doc->CurrentModelCode(), int(MODEL_EXCLUDE));
    ASSERT_TRUE(exclude->ClickButton(platform::IDOK));
    EXPECT_NE(doc->CurrentModelCode(), int(MODEL_EXCLUDE));
}

// Options > Revise Fitting Model Options > Model #1: OK brings the revised model into the active
// analysis as its current model; Cancel answered "Exit without change?" Yes writes nothing.
TEST_F(Reachability, ReviseModelOneOkAppliesAndCancelWritesNothing) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = PasteSample(frame, "Models");
    ASSERT_NE(doc, nullptr);
    const auto fileText = [] {
        std::ifstream in(g_SettingsFile.str(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const char before = doc->m_pModelSets->SlotOption(kSlotOptSlicedNuclei, 1);
    const char after = before == 'Y' ? 'N' : 'Y';

    const std::string untouched = fileText();
    boxes.Answer(kAnswerYes);
    ASSERT_TRUE(RunWithModal<CDefModelDialog>(frame, cmd::ID_REVISE_MODEL_1, [](CDefModelDialog& d) {
        d.ClickButton(CDefModelDialog::IDC_SLICED);
        d.ClickButton(platform::IDCANCEL);
    }));
    EXPECT_EQ(boxes.last(), "Exit without change?");
    EXPECT_EQ(fileText(), untouched);
    EXPECT_EQ(g_ModelCharacteristics.Sliced[0], before);
    EXPECT_EQ(doc->m_pModelSets->SlotOption(kSlotOptSlicedNuclei, 1), before);

    ASSERT_TRUE(RunWithModal<CDefModelDialog>(frame, cmd::ID_REVISE_MODEL_1, [](CDefModelDialog& d) {
        d.ClickButton(CDefModelDialog::IDC_SLICED);
        d.ClickButton(platform::IDOK);
    }));
    EXPECT_EQ(g_ModelCharacteristics.Sliced[0], after);
    EXPECT_NE(fileText().find("Model1="), std::string::npos);
    EXPECT_EQ(doc->m_pModelSets->SlotOption(kSlotOptSlicedNuclei, 1), after);
    EXPECT_EQ(doc->m_pFitArrays->cSlicedNuclei, after);
    EXPECT_EQ(doc->m_pModelSets->iConfidenceCommand, -1);
}

// The Help buttons of the model dialogs and of the G2/G1 ratio dialog show the program's help
// page at their topic.
TEST_F(Reachability, HelpButtonsShowTheHelpPageAtTheirTopic) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = PasteSample(frame, "Help");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame.RunCommand(cmd::ID_1CYCLE));
    platform::CTableDialog* cycle = doc->m_pDlg1Cycle;
    ASSERT_TRUE(cycle->GetDlgItem(951)->isEnabled());
    ASSERT_TRUE(cycle->ClickButton(951));
    QApplication::processEvents();
    QTextBrowser* help = HelpText();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->property("topic").toString(), QStringLiteral("model-dialogs"));
    EXPECT_TRUE(help->toHtml().contains(QStringLiteral("Model dialogs")));
    help->window()->close();
    QApplication::processEvents();

    bool helpEnabled = false;
    ASSERT_TRUE(RunWithModal<platform::CTableDialog>(frame, cmd::ID_G2G1_RATIO, [&](platform::CTableDialog& d) {
        helpEnabled = d.GetDlgItem(800)->isEnabled();
        d.ClickButton(800);
        d.ClickButton(platform::IDCANCEL);
    }));
    EXPECT_TRUE(helpEnabled);
    help = HelpText();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->property("topic").toString(), QStringLiteral("g2g1"));
    help->window()->close();
}

// A two-parameter window whose Parameter Selection has closed keeps Draw 2P Gate greyed, and its
// tooltip and prompt say how to get it back; with the gating open the button is itself again.
TEST_F(Reachability, GreyedDrawGateSaysHowToGetItBack) {
    CMainFrame& frame = Start();
    TarlonApp().NewDocument("gate window", kMode2PGate);
    QApplication::processEvents();
    QAction* draw = frame.Action(cmd::ID_DRAW_2P_GATE);
    ASSERT_NE(draw, nullptr);
    const QString own = draw->toolTip();

    TarlonApp().m_nGatingDialogState = -1;
    frame.UpdateCommandUI();
    EXPECT_FALSE(draw->isEnabled());
    EXPECT_EQ(draw->toolTip(), QString::fromLatin1(kDraw2PGateHint));
    EXPECT_EQ(draw->statusTip(), QString::fromLatin1(kDraw2PGateHint));

    TarlonApp().m_nGatingDialogState = 1;
    frame.UpdateCommandUI();
    EXPECT_TRUE(draw->isEnabled());
    EXPECT_EQ(draw->toolTip(), own);
    TarlonApp().m_nGatingDialogState = -1;
}

// F2 on a pasted histogram: the picture dialog proposes the window's name without an extension,
// and choosing PNG there writes "<name>.0.PNG".
TEST_F(Reachability, PictureNameDialogProposesTheWindowsName) {
    CMainFrame& frame = Start();
    ASSERT_NE(PasteSample(frame, "Sample"), nullptr);
    fs::create_directories(tmp.file("pictures"));
    TextCopy(g_ExportPictureDir, tmp.file("pictures"));
    std::string proposed;
    ASSERT_TRUE(RunWithModal<CExportPictureDlg>(frame, cmd::ID_EXPORT_PICTURE_CURRENT, [&](CExportPictureDlg& d) {
        proposed = d.NameEdit()->text().toStdString();
        d.OnSelChangePictureType(5);
        d.OnOK();
    }));
    EXPECT_EQ(proposed, "Sample.0");
    EXPECT_TRUE(fs::exists(tmp.file("pictures") + "/Sample.0.PNG"));
    EXPECT_FALSE(fs::exists(tmp.file("pictures") + "/Sample.0.JPG.PNG"));
}

// "Export Pictures of All Files": the type chosen in its dialog is every picture's type; the
// size items show the size in force and offer the small sizes only when the screen holds them.
TEST_F(Reachability, AllFilesPicturesTakeTheChosenTypeAndShowTheirSize) {
    CMainFrame& frame = Start();
    ASSERT_NE(PasteSample(frame, "First"), nullptr);
    ASSERT_NE(PasteSample(frame, "Second"), nullptr);
    fs::create_directories(tmp.file("all"));
    TextCopy(g_ExportPictureDir, tmp.file("all"));
    g_rcScreen[2] = 800;
    g_rcScreen[3] = 600;
    g_bNonStandardScreen = 0;
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.Action(cmd::ID_PICTURES_3840)->isEnabled());
    EXPECT_FALSE(frame.Action(cmd::ID_PICTURES_1024)->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::ID_PICTURES_800)->isEnabled());

    ASSERT_TRUE(RunWithModal<CExportPictureDlg>(frame, cmd::ID_PICTURES_640, [](CExportPictureDlg& d) {
        d.OnSelChangePictureType(5);
        d.OnOK();
    }));
    EXPECT_TRUE(fs::exists(tmp.file("all") + "/First.0.PNG"));
    EXPECT_TRUE(fs::exists(tmp.file("all") + "/Second.0.PNG"));
    EXPECT_FALSE(fs::exists(tmp.file("all") + "/First.0.JPG"));
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.Action(cmd::ID_PICTURES_640)->isChecked());
    EXPECT_FALSE(frame.Action(cmd::ID_PICTURES_800)->isChecked());
}

// "DREPORT PCX" in the program as built: the converter is found in the program's own folder and
// turns the report picture into a PCX.
TEST_F(Reachability, ReportPictureIsConvertedByTheProgramsOwnConverter) {
    const std::string programDir = TARLON_PROGRAM_BUILD_DIR;
    ASSERT_TRUE(fs::exists(programDir + "/dibtopcx")) << programDir;
    ::setenv("TARLON_PROGRAM_DIR", programDir.c_str(), 1);
    CMainFrame& frame = Start();
    ASSERT_EQ(std::string(TextView(g_ProgramFolder)), programDir);
    CTarlonDoc* doc = FittedHistogram(frame, "Report");
    ASSERT_NE(doc, nullptr);
    fs::create_directories(tmp.file("report"));
    TextCopy(g_ExportPictureDir, tmp.file("report"));
    boxes.clear();
    ASSERT_TRUE(RunWithModal<CExportPictureDlg>(frame, cmd::ID_EXPORT_PICTURE_DREPORT_PCX,
                                                [](CExportPictureDlg& d) { d.OnOK(); }));
    const std::string picture = tmp.file("report") + "/Report.0.PCX";
    ASSERT_TRUE(fs::exists(picture));
    for (const auto& m : boxes.messages()) EXPECT_EQ(m.text.find("Error Loading"), std::string::npos) << m.text;
    // The converter runs on its own; a PCX starts with the byte 10.
    bool converted = false;
    for (int i = 0; i < 200 && !converted; ++i) {
        std::ifstream in(picture, std::ios::binary);
        converted = in.get() == 10;
        if (!converted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(converted);
}

}  // namespace
