// Behaviour a user reaches only through the started program's windows and commands: the model
// dialogs that follow the focus and take the keyboard back after a pick, the default-model
// commands' OK and Cancel, the dialogs' Help buttons, the hint of a greyed Draw 2P Gate, the
// picture name and type proposed by F2, F3's model choice in the menu, the Eject item's page
// count, the alternative print method's warning at F5, the kept background settings of a
// document file, the type and sizes of "Export Pictures of All Files", and the report picture's
// converter started from the program's own folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/appglobals.h"
#include "app/filenamedialogs.h"
#include "app/labelsdialog.h"
#include "app/mainframe.h"
#include "app/printoptionsdialog.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/statfiles.h"
#include "mainroad/startedprogram.h"
#include "modeldialogs/addpeakdialog.h"
#include "modeldialogs/apopadddialog.h"
#include "modeldialogs/bkgdialog.h"
#include "modeldialogs/defmodeldialog.h"
#include "modeldialogs/exclude9.h"
#include "platform/devicecontext.h"
#include "platform/dialogtable.h"
#include "res/commands.h"
#include "support/pdfprint.h"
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

    // Runs `drive` on the next modal dialog of this type once it is open, from inside its loop
    // (a dialog that a button of another modal dialog opens).
    template <class Dialog>
    static void WhenModalOpens(const std::function<void(Dialog&)>& drive, int tries = 200) {
        QTimer::singleShot(10, [drive, tries] {
            if (auto* dlg = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) {
                drive(*dlg);
                return;
            }
            if (tries > 0) WhenModalOpens<Dialog>(drive, tries - 1);
            else ADD_FAILURE() << "the dialog did not open";
        });
    }

    // The popup of a menu bar's or menu's entries with this text.
    static QMenu* MenuNamed(const QList<QAction*>& entries, const char* title) {
        for (QAction* a : entries)
            if (a->menu() != nullptr && a->text() == QString::fromLatin1(title)) return a->menu();
        return nullptr;
    }

    // The lines of a statistics file (the header's lines for an empty name).
    static std::vector<std::string> StatLines(const std::string& file) {
        std::istringstream in(file.empty() ? CycleStatsHeader() : testsupport::ReadFileBytes(file));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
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

// Exclude Region, Add Region twice, a click on rectangle #2 in the histogram, then Delete: the
// click brings the dialog back in front with the keyboard, and the key its instructions name
// deletes the rectangle there; the dialog stays in front and the other rectangle stays excluded.
TEST_F(Reachability, DeleteKeyRemovesTheSelectedExclusionRectangle) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = PasteSample(frame, "Deleted");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame.RunCommand(cmd::ID_EXCLUDE_REGION));
    platform::CTableDialog* exclude = doc->m_pDlgExclude;
    ASSERT_TRUE(exclude->HasWindow());
    CTarlonView* view = ShownView(frame);
    ASSERT_NE(view, nullptr);
    // (Off the spots other tests press: a press where the last one was is taken as a repeat.)
    const int y = view->height() / 2 + 7;
    for (const auto& [from, to] : {std::pair{20.0f, 30.0f}, std::pair{120.0f, 140.0f}}) {
        ASSERT_TRUE(exclude->ClickButton(CEXCLUDE9::IDC_ADD_REGION));
        ActivateFrame(frame);
        const QPoint a(ClientX(*view, *doc, from), y), b(ClientX(*view, *doc, to), y + 40);
        QTest::mousePress(view, Qt::LeftButton, {}, a);
        QTest::mouseMove(view, b);
        QTest::mouseRelease(view, Qt::LeftButton, {}, b);
        QApplication::processEvents();
    }
    ASSERT_NE(doc->m_pQuadRegions[0], nullptr);
    ASSERT_NE(doc->m_pQuadRegions[1], nullptr);
    ASSERT_EQ(doc->m_nExcludeCount, 2);

    ActivateFrame(frame);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(ClientX(*view, *doc, 130.0f), y + 20));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), exclude);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Delete);
    QApplication::processEvents();

    EXPECT_EQ(doc->m_pQuadRegions[1], nullptr);
    EXPECT_TRUE(doc->m_rcQuadRegions[1].IsRectNull());
    EXPECT_NE(doc->m_pQuadRegions[0], nullptr);
    ASSERT_EQ(doc->m_nExcludeCount, 1);
    EXPECT_NEAR(doc->m_nExcludeFrom[0], 20, 1);
    EXPECT_NEAR(doc->m_nExcludeTo[0], 30, 1);
    EXPECT_EQ(exclude->GetDlgItemText(CEXCLUDE9::IDC_AVAILABLE).toStdString(), "Number of regions available=3");
    EXPECT_TRUE(exclude->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), exclude);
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
    QAction* draw = frame.Action(cmd::ID_DRAW_2P_GATE);
    ASSERT_NE(draw, nullptr);
    // The button's own tip, taken before a two-parameter window exists: once one does, the idle
    // pass may show the hint at any moment.
    const QString own = draw->toolTip();
    TarlonApp().NewDocument("gate window", kMode2PGate);
    QApplication::processEvents();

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

// One picture, one name and one record. F2 pictures of one page in two types (the type chosen in
// the dialog stays for the next F2) each take a number of their own, so no picture's record is
// written over another's; a record left without its picture keeps its number; and a name typed
// whose picture is new but whose record is another picture's is asked about before anything is
// written.
TEST_F(Reachability, EveryF2PictureOfAPageHasANumberAndARecordOfItsOwn) {
    CMainFrame& frame = Start();
    ASSERT_NE(FittedHistogram(frame, "Page"), nullptr);
    const fs::path folder = tmp.file("pictures");
    fs::create_directories(folder);
    TextCopy(g_ExportPictureDir, folder.string());
    const auto f2 = [&](const std::function<void(CExportPictureDlg&)>& drive) {
        std::string proposed;
        WhenModalOpens<CExportPictureDlg>([&](CExportPictureDlg& d) {
            proposed = d.NameEdit()->text().toStdString();
            drive(d);
            if (d.isVisible()) d.reject();
        });
        EXPECT_TRUE(PressKey(frame, Qt::Key_F2, cmd::ID_EXPORT_PICTURE_CURRENT));
        return proposed;
    };
    const auto ok = [](CExportPictureDlg& d) { d.OnOK(); };
    EXPECT_EQ(f2(ok), "Page.0");
    EXPECT_EQ(f2([](CExportPictureDlg& d) {
                  d.OnSelChangePictureType(5);
                  d.OnOK();
              }),
              "Page.1");
    EXPECT_EQ(f2(ok), "Page.2") << "Page.0.PNG is free, but Page.0.DB1 is the JPG's record";
    {
        std::ofstream planted(folder / "Page.3.DB1", std::ios::binary);
        planted << "the record of a picture moved away";
    }
    EXPECT_EQ(f2(ok), "Page.4");
    EXPECT_EQ(testsupport::ReadFileBytes((folder / "Page.3.DB1").string()), "the record of a picture moved away");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    boxes.Answer(kAnswerCancel);
    f2([](CExportPictureDlg& d) {
        d.NameEdit()->setText(QStringLiteral("Page.0"));
        d.OnOK();
    });
    EXPECT_NE(boxes.last().find((folder / "Page.0.DB1").string() + " already exists"), std::string::npos) << boxes.last();
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Page.0.JPG", "Page.0.DB1", "Page.1.PNG", "Page.1.DB1", "Page.2.PNG",
                                            "Page.2.DB1", "Page.3.DB1", "Page.4.PNG", "Page.4.DB1"}));
    EXPECT_EQ(fs::file_size(folder / "Page.2.DB1"), kReportRecordSize);
}

// F2 keeps its picture type: the type chosen in the name dialog is the one the next F2 proposes,
// and the settings file holds it after the program ends.
TEST_F(Reachability, PictureTypeChosenAtF2IsProposedNextAndKept) {
    CMainFrame& frame = Start();
    ASSERT_NE(PasteSample(frame, "Typed"), nullptr);
    fs::create_directories(tmp.file("pictures"));
    TextCopy(g_ExportPictureDir, tmp.file("pictures"));
    ASSERT_TRUE(RunWithModal<CExportPictureDlg>(frame, cmd::ID_EXPORT_PICTURE_CURRENT, [](CExportPictureDlg& d) {
        EXPECT_EQ(d.TypeList()->currentText().toStdString(), "Progressive JPEG (*.jpg)");
        d.OnSelChangePictureType(5);
        d.OnOK();
    }));
    ASSERT_TRUE(fs::exists(tmp.file("pictures") + "/Typed.0.PNG"));
    std::string proposed;
    ASSERT_TRUE(RunWithModal<CExportPictureDlg>(frame, cmd::ID_EXPORT_PICTURE_CURRENT, [&](CExportPictureDlg& d) {
        proposed = d.TypeList()->currentText().toStdString();
        // A type chosen and then cancelled changes nothing.
        d.OnSelChangePictureType(7);
    }));
    EXPECT_EQ(proposed, "PNG (*.png)");
    TarlonApp().ExitInstance();
    std::ifstream in(g_SettingsFile.str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ExportPictureType=PNG\r\n"), std::string::npos);
}

// File > Export Cell Cycle Stat of Current File > Cell Cycle Analysis (F3) holds the two models'
// choices, checked as the choice stands: each item writes its rows at once, and F3 writes what
// the checked item writes.
TEST_F(Reachability, F3ModelChoiceIsInTheMenuAndF3FollowsIt) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = FittedHistogram(frame, "Choice");
    ASSERT_NE(doc, nullptr);
    QMenu* file = MenuNamed(frame.menuBar()->actions(), "&File");
    ASSERT_NE(file, nullptr);
    QMenu* current = MenuNamed(file->actions(), "Export Cell Cycle Stat of Current File");
    ASSERT_NE(current, nullptr);
    QMenu* models = MenuNamed(current->actions(), "Cell Cycle Analysis\tF3");
    ASSERT_NE(models, nullptr);
    ASSERT_EQ(models->actions().size(), 2);
    QAction* one = models->actions()[0];
    QAction* six = models->actions()[1];
    EXPECT_EQ(one->text(), QStringLiteral("Current Model "));
    EXPECT_EQ(six->text(), QStringLiteral("All 6 Models"));

    const std::string file1 = tmp.file("stats.xls");
    int asked = 0;
    TheViewHooks().chooseStatsFile = [&](StatsFileKind) {
        ++asked;
        return file1;
    };
    const std::size_t header = StatLines("").size();
    const auto rows = [&] { return StatLines(file1).size() - header; };
    const auto shown = [&] {
        emit models->aboutToShow();
        return std::make_pair(one->isChecked(), six->isChecked());
    };
    g_nExportDataChoice = 1;
    EXPECT_EQ(shown(), std::make_pair(true, false));
    EXPECT_TRUE(one->isEnabled());
    EXPECT_TRUE(six->isEnabled());

    // Each item, then F3: the rows written so far after each.
    struct Step {
        QAction* item;
        int choice;
        std::size_t afterItem, afterF3;
    };
    for (const Step& step : {Step{six, 2, 6, 12}, Step{one, 1, 13, 14}}) {
        SCOPED_TRACE(step.choice);
        step.item->trigger();
        EXPECT_EQ(g_nExportDataChoice, step.choice);
        EXPECT_EQ(rows(), step.afterItem);
        EXPECT_EQ(shown(), std::make_pair(step.choice == 1, step.choice == 2));
        ASSERT_TRUE(PressKey(frame, Qt::Key_F3, cmd::ID_EXPORT_CYCLE_STAT_CURRENT));
        EXPECT_EQ(rows(), step.afterF3);
    }
    EXPECT_EQ(asked, 4);
}

// File > Eject shows the graphs on the page being composed and the graphs a page holds while
// an analysis window is active, and is greyed once the page is out.
TEST_F(Reachability, EjectItemCountsThePageWithAWindowActive) {
    CMainFrame& frame = Start();
    ASSERT_NE(FittedHistogram(frame, "Page"), nullptr);
    testsupport::PrintToPdf(tmp.file("page.pdf"));
    CTarlonApp& app = TarlonApp();
    app.m_nGraphPerPage = 4;
    QMenu* file = MenuNamed(frame.menuBar()->actions(), "&File");
    ASSERT_NE(file, nullptr);
    QAction* eject = frame.Action(cmd::ID_EJECT_PRINTOUT);
    ASSERT_NE(eject, nullptr);
    ASSERT_TRUE(file->actions().contains(eject));
    const auto shown = [&] {
        emit file->aboutToShow();
        return std::make_pair(eject->text().toStdString(), eject->isEnabled());
    };
    EXPECT_EQ(shown(), std::make_pair(std::string("&Eject printout in queue [0/4] ."), false));
    for (const char* expected : {"&Eject printout in queue [1/4] .", "&Eject printout in queue [2/4] ."}) {
        ASSERT_TRUE(PressKey(frame, Qt::Key_F5, cmd::ID_PRINT_CURRENT_WINDOW));
        EXPECT_EQ(shown(), std::make_pair(std::string(expected), true));
    }
    ASSERT_TRUE(PressKey(frame, Qt::Key_E, cmd::ID_EJECT_PRINTOUT, Qt::ControlModifier));
    EXPECT_EQ(app.m_nGraphsOnPage, 0);
    EXPECT_EQ(testsupport::PdfPages(tmp.file("page.pdf")), 1);
    EXPECT_EQ(shown(), std::make_pair(std::string("&Eject printout in queue [0/4] ."), false));
}

// An analysis saved with the alternative print method and four graphs per page brings them back
// when it is opened; the first F5 then says that the graphs wait in memory for a full page, and
// no later F5 of the run says it again. One graph per page needs no warning.
TEST_F(Reachability, AlternativeMethodFromADocumentFileWarnsAtTheFirstF5) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = FittedHistogram(frame, "Alternative");
    ASSERT_NE(doc, nullptr);
    CTarlonApp& app = TarlonApp();
    testsupport::PrintToPdf(tmp.file("alternative.pdf"));
    g_bAltPrintWarned = 0;
    app.m_bAltPrintMethod = 1;
    app.m_nGraphPerPage = 1;
    boxes.clear();
    ASSERT_TRUE(PressKey(frame, Qt::Key_F5, cmd::ID_PRINT_CURRENT_WINDOW));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(testsupport::PdfPages(tmp.file("alternative.pdf")), 1);

    app.m_nGraphPerPage = 4;
    const std::string saved = tmp.file("alternative.trln");
    ASSERT_TRUE(doc->SaveToFile(saved));
    app.m_bAltPrintMethod = 0;
    app.m_nGraphPerPage = 1;
    g_bCloseAllPrevAsked = 1;  // the earlier window stays open without a question
    app.OpenExistingDocuments({saved});
    QApplication::processEvents();
    ASSERT_EQ(app.m_bAltPrintMethod, 1);
    ASSERT_EQ(app.m_nGraphPerPage, 4);

    boxes.clear();
    ASSERT_TRUE(PressKey(frame, Qt::Key_F5, cmd::ID_PRINT_CURRENT_WINDOW));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(),
              "Warning: You have chosen the alternative print method for 4 graphs per page printing.\n"
              "The individual image will be added to memory.\n"
              "The actual printing takes place when all parts of graph are loaded or this is the last page of batch "
              "processing\n\nThis message will not be displayed again!");
    EXPECT_EQ(app.m_nGraphsOnPage, 1);
    ASSERT_TRUE(PressKey(frame, Qt::Key_F5, cmd::ID_PRINT_CURRENT_WINDOW));
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_EQ(app.m_nGraphsOnPage, 2);
    // The page goes out; the print options share the once-a-run question: ticking the method
    // again asks nothing more.
    ASSERT_TRUE(PressKey(frame, Qt::Key_E, cmd::ID_EJECT_PRINTOUT, Qt::ControlModifier));
    EXPECT_EQ(testsupport::PdfPages(tmp.file("alternative.1.pdf")), 1);
    bool stayed = false;
    ASSERT_TRUE(RunWithModal<CPSETUP>(frame, cmd::ID_PRINT_OPTIONS, [&](CPSETUP& d) {
        d.ClickButton(CPSETUP::IDC_ALT_METHOD);
        d.ClickButton(CPSETUP::IDC_ALT_METHOD);
        stayed = d.IsDlgButtonChecked(CPSETUP::IDC_ALT_METHOD);
    }));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes.count(), 1u) << boxes.last();
}

// A document file that carries the page-slot mark and kept background settings: the background
// dialog opened from the 1 Cycle dialog starts from the kept settings, not the ones in force.
TEST_F(Reachability, BackgroundDialogStartsFromTheKeptSettingsOfADocumentFile) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = PasteSample(frame, "Kept");
    ASSERT_NE(doc, nullptr);
    FitOptions& o = *doc->m_pFitOptions;
    o.OptAggregates = 'N';
    o.OptBkgRefit = 'N';
    o.OptNoisePeak = 'N';
    o.iNoisePeakType = 0;
    doc->m_pFitArrays->cSlicedNuclei = 'N';
    doc->m_pCurveArrays->SlicedFactor = 1.0f;
    KeptClumping(o) = 'S';
    KeptRefitBackground(o) = 'Y';
    KeptPeakInNoiseOn(o) = 'Y';
    KeptPeakInNoiseType(o) = 2;
    KeptPeakInNoise(o) = 12;
    KeptSlicedNuclei(*doc->m_pFitArrays) = 'Y';
    KeptDiameterCorrection(*doc->m_pCurveArrays) = CBkgDialog::DiameterFactor(6);
    g_DocFileAppValues.pageSlotInt[3] = 1;
    const std::string saved = tmp.file("kept.trln");
    ASSERT_TRUE(doc->SaveToFile(saved));
    g_DocFileAppValues = DocFileAppValues{};
    doc->SetModifiedFlag(false);
    frame.MdiArea()->closeAllSubWindows();
    QApplication::processEvents();

    g_bCloseAllPrevAsked = 1;
    TarlonApp().OpenExistingDocuments({saved});
    QApplication::processEvents();
    CTarlonDoc* opened = TarlonApp().ActiveDocument();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, doc);
    EXPECT_EQ(g_DocFileAppValues.pageSlotInt[3], 1);
    ASSERT_TRUE(frame.RunCommand(cmd::ID_1CYCLE));
    ASSERT_TRUE(opened->m_pDlg1Cycle->HasWindow());
    CBkgDialog* bkg = opened->m_pDlgBkg;
    if (!bkg->HasWindow()) {
        ASSERT_TRUE(opened->m_pDlg1Cycle->ClickButton(505));
    }
    ASSERT_TRUE(bkg->HasWindow());
    const auto index = [&](int id) { return qobject_cast<QComboBox*>(bkg->GetDlgItem(id))->currentIndex(); };
    EXPECT_EQ(index(CBkgDialog::IDC_CLUMPING), 2);  // "Special"
    EXPECT_TRUE(bkg->IsDlgButtonChecked(CBkgDialog::IDC_SLICED_NUCLEI));
    EXPECT_TRUE(bkg->IsDlgButtonChecked(CBkgDialog::IDC_REFIT_WITH_CYCLE));
    EXPECT_EQ(index(CBkgDialog::IDC_DIAMETER_CORRECTION), 6);  // "1.2"
    EXPECT_EQ(index(CBkgDialog::IDC_PEAK_TYPE), 2);            // "Apoptotic"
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

// The interpretation lines a view draws, with their colours.
std::vector<std::pair<std::string, platform::ColorRef>> DrawnInterpretation(CMainFrame& frame) {
    std::vector<std::pair<std::string, platform::ColorRef>> lines;
    platform::CChildFrame* child = frame.MDIGetActive();
    auto* view = child ? dynamic_cast<CTarlonView*>(child->GetActiveView()) : nullptr;
    if (view == nullptr) return lines;
    platform::RecordingBackend rec(QSize(view->width(), view->height()));
    view->DrawOn(rec);
    const CTarlonDoc& doc = *view->GetDocument();
    for (const platform::Primitive* p : rec.OfKind(platform::Primitive::Text))
        for (int i = 1; i <= 10; ++i)
            if (!p->text.empty() && p->text == TextView(doc.m_pResultBlock->InterpLines(i))) lines.emplace_back(p->text, p->textColor);
    return lines;
}

// Double-clicks `name` in the file list of the next file dialog once the dialog lists `folder`,
// with the events the window system delivers for a double-click: press, release, press, double
// click, release.
void DoubleClickInNextFileDialog(const std::string& folder, const std::string& name) {
    QTimer::singleShot(20, [folder, name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
        if (list == nullptr) {
            DoubleClickInNextFileDialog(folder, name);
            return;
        }
        if (dialog->directory().absolutePath() != QString::fromStdString(folder))
            dialog->setDirectory(QString::fromStdString(folder));
        // The folder is listed as it is read, a moment after it is shown.
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.data().toString() != QString::fromStdString(name)) continue;
            QWidget* viewport = list->viewport();
            const QPointF at(list->visualRect(index).center());
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                const bool up = type == QEvent::MouseButtonRelease;
                QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, up ? Qt::NoButton : Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(viewport, &event);
            }
            return;
        }
        DoubleClickInNextFileDialog(folder, name);
    });
}

// A fitted analysis saved, and the next day (the program started again) reopened with File, Open
// Existing by a double-click on its file: it opens, and shows its interpretation as it was saved,
// the green "The S Phase confidence is good" line with it.
TEST_F(Reachability, AnAnalysisReopenedTheNextDayShowsItsInterpretation) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = FittedHistogram(frame, "Kept");
    ASSERT_NE(doc, nullptr);
    const auto fitted = DrawnInterpretation(frame);
    const std::pair<std::string, platform::ColorRef> good{"The S Phase confidence is good", platform::RGB(0, 128, 86)};
    ASSERT_NE(std::find(fitted.begin(), fitted.end(), good), fitted.end());
    fs::create_directories(tmp.file("kept"));
    ASSERT_TRUE(doc->SaveToFile(tmp.file("kept") + "/Kept.trln"));

    TarlonApp().ExitInstance();
    ResetEngineGlobals();
    RecreateTarlonApp();
    Shell() = ShellHooks{};
    CMainFrame& again = Start();
    DoubleClickInNextFileDialog(tmp.file("kept"), "Kept.trln");
    again.UpdateCommandUI();
    ASSERT_TRUE(again.RunCommand(cmd::ID_OPEN_EXISTING_DOCUMENT));
    QApplication::processEvents();
    ASSERT_EQ(again.Children().size(), 1u) << boxes.last();
    EXPECT_EQ(DrawnInterpretation(again), fitted);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Added Peak > Apoptotic on a clean histogram (G0/G1 at 60 with a 3 % CV, G2/M at 118, nothing
// below the G0/G1, so the first data lie in the G0/G1's foot): the background fit the start
// values ask for takes its noise limits without a word and hands back to the peak dialog, which
// proposes the apoptotic peak below the G0/G1 (not on the G2/M, whose cells the fit would then
// split); its OK fits the cycle as generated with next to nothing in the added peak. Limits the
// user puts out of order are still refused, and put right are taken. The user's G2/G1 ratio is
// the histogram's (G2/G1 =, 1.97).
TEST_F(Reachability, ApoptoticPeakOnACleanHistogramStartsFromValidLimits) {
    CMainFrame& frame = Start();
    Shell().editG2G1Ratio = [] {
        g_fDefaultG2G1Ratio = 1.97f;
        return true;
    };
    ASSERT_TRUE(frame.RunCommand(cmd::ID_G2G1_RATIO));
    HistogramSpec shape;
    shape.totalEvents = 20000;
    shape.populations = {Population{60.0, 3.0, -1.0, 118.0 / 60.0, 60.0, 25.0, 15.0}};
    shape.seed = 11;
    const testsupport::PopulationTruth truth = testsupport::MakeHistogram(shape).populations[0];
    CTarlonDoc* doc = PasteShape(frame, "Clean", shape);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame.RunCommand(cmd::ID_APOPTOTIC));
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_FALSE(doc->m_pDlgBkg->HasWindow());
    EXPECT_EQ(BackgroundApplied(*doc->m_pFitOptions), 'Y');
    HistStats& h = *doc->m_pHistStats;
    EXPECT_LT(NoiseLeftLow(h), NoiseLeftHigh(h));
    EXPECT_LT(NoiseLeftHigh(h), NoiseRightLow(h));
    EXPECT_LT(NoiseRightLow(h), NoiseRightHigh(h));
    // The left region ends below the G0/G1's foot (3 SD), where the first data lie.
    EXPECT_LT(NoiseLeftHigh(h), 60 * (1.0 - 0.03 * 3.0));
    EXPECT_GT(doc->m_pFitOptions->iFirstDataChannel, NoiseLeftHigh(h));
    CAddPeakDialog* dlg = doc->m_pDlgApopAdd;
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_LT(dlg->GetDlgItemText(753).toDouble(), 60 * (1.0 - 0.03 * 3.0));

    // The user's own limits out of order: the background dialog says so and stays.
    ASSERT_TRUE(dlg->ClickButton(505));
    if (!doc->m_pDlgBkg->HasWindow()) {
        ASSERT_TRUE(dlg->ClickButton(505));
    }
    CBkgDialog* bkg = doc->m_pDlgBkg;
    ASSERT_TRUE(bkg->HasWindow());
    const int leftHigh = NoiseLeftHigh(h);
    bkg->TypeInto(CBkgDialog::IDC_LEFT_LOW, QString::number(leftHigh + 5));
    boxes.clear();
    ASSERT_TRUE(bkg->ClickButton(platform::IDOK));
    EXPECT_EQ(boxes.last(), "Invalid noise channel selection!");
    EXPECT_TRUE(bkg->HasWindow());
    bkg->TypeInto(CBkgDialog::IDC_LEFT_LOW, QString::number(leftHigh - 3));
    boxes.clear();
    ASSERT_TRUE(bkg->ClickButton(platform::IDOK));
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_FALSE(bkg->HasWindow());

    ASSERT_TRUE(dlg->isVisible());
    ASSERT_TRUE(dlg->ClickButton(850));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    ASSERT_EQ(doc->m_pStates->states, 8001);
    const AnalysisVars& a = *doc->m_pAnalysisVars;
    EXPECT_NEAR(a.dblDipPctG1, truth.pctG1, 3.0);
    EXPECT_NEAR(a.dblDipPctS, truth.pctS, 3.0);
    EXPECT_NEAR(a.dblDipPctG2, truth.pctG2, 3.0);
    EXPECT_LT(a.dblAddedPkPct, 2.0);
}

// Options > Labels & Fonts, the title's font: the font dialog proposes the family the title is
// drawn in ("Arial" reaches the screen through a substitute), so changing only the size there
// keeps the face.
TEST_F(Reachability, FontDialogProposesTheFamilyTheTextIsDrawnIn) {
    CMainFrame& frame = Start();
    ASSERT_NE(PasteSample(frame, "Fonts"), nullptr);
    CTarlonApp& app = TarlonApp();
    ASSERT_EQ(std::string(app.m_pFont[3].lfFaceName), "Arial");
    const QString drawn = QFontInfo(QFont(QStringLiteral("Arial"))).family();
    QString proposed;
    ASSERT_TRUE(RunWithModal<LabelsDialog>(frame, cmd::ID_LABELS_FONTS, [&](LabelsDialog& labels) {
        WhenModalOpens<QFontDialog>([&](QFontDialog& fonts) {
            proposed = fonts.currentFont().family();
            QFont bigger = fonts.currentFont();
            bigger.setPointSize(20);
            fonts.setCurrentFont(bigger);
            // The colour of the text follows; Cancel there keeps the colour.
            WhenModalOpens<QColorDialog>([](QColorDialog& colours) { colours.reject(); });
            fonts.accept();
        });
        labels.ClickButton(LabelsDialog::IDC_TITLE_FONT);
        labels.ClickButton(platform::IDOK);
    }));
    EXPECT_EQ(proposed.toStdString(), drawn.toStdString());
    EXPECT_EQ(std::string(app.m_pFont[3].lfFaceName), "Arial");
    EXPECT_EQ(app.m_pFont[3].lfHeight, -27);  // 20 points
}

}  // namespace
