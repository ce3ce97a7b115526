// The main road through the whole program, headless: the program starts on fresh folders, a
// histogram arrives as the host's clipboard text, a cycle model is chosen from the menu key, its
// dialog's OK fits it, the document's panel holds the result, and the main window is rendered to
// a picture in the test output folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QImage>
#include <QKeySequence>
#include <QMdiArea>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/filenamedialogs.h"
#include "app/layoutdialog.h"
#include "app/mainframe.h"
#include "app/settingslines.h"
#include "app/programicon.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/scaledialog.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/blocks.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/3cycledialog.h"
#include "modeldialogs/bkgdialog.h"
#include "modeldialogs/chisplotdialog.h"
#include "mainroad/startedprogram.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/devicecontext.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "res/commands.h"
#include "support/pdfprint.h"
#include "support/synthhist.h"
#include "support/tempdir.h"
#include "view/tarlonview.h"

using testsupport::HistogramSpec;
using testsupport::Population;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

class MainRoad : public testsupport::StartedProgram {
protected:
    void SetUp() override {
        StartedProgram::SetUp();
        CChisPlotDialog::SetTestBackend(&plot);
    }

    void TearDown() override {
        CChisPlotDialog::SetTestBackend(nullptr);
        StartedProgram::TearDown();
    }

    // The host's clipboard text: the sample's name on the first line, the keyword, then the
    // counts, ten to a line.
    static std::string HistogramText(const std::string& name, const std::vector<double>& counts) {
        std::ostringstream out;
        out << name << "\r\nPaste";
        for (std::size_t i = 0; i < counts.size(); ++i) out << (i % 10 == 0 ? "\r\n" : "\t") << static_cast<long long>(counts[i]);
        out << "\r\n";
        return out.str();
    }

    // Pastes the histogram through the main frame's Paste (Ctrl+V); the new document, waiting
    // for the model choice.
    CTarlonDoc* Paste(CMainFrame& frame, const std::string& name, const HistogramSpec& shape) {
        truth = testsupport::MakeHistogram(shape);
        QGuiApplication::clipboard()->setText(QString::fromStdString(HistogramText(name, truth.counts)));
        EXPECT_EQ(frame.GetClipboardKeyword(), 2);
        const std::size_t before = frame.Children().size();
        EXPECT_TRUE(PressKey(frame, Qt::Key_V, cmd::ID_EDIT_PASTE, Qt::ControlModifier));
        QApplication::processEvents();
        EXPECT_EQ(frame.Children().size(), before + 1);
        if (frame.MDIGetActive() == nullptr) return nullptr;
        auto* doc = dynamic_cast<CTarlonDoc*>(frame.MDIGetActive()->GetActiveDocument());
        if (doc == nullptr) return nullptr;
        EXPECT_EQ(doc->GetTitle(), name);
        EXPECT_EQ(doc->m_pStates->states, 639) << "the pasted histogram does not wait for the model choice";
        return doc;
    }

    // One cycle at channel 80 with debris and the generator's doublets and triplets.
    static HistogramSpec OneCycleSample() {
        HistogramSpec shape;
        shape.totalEvents = 20000;
        shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.debrisFraction = 0.12;
        shape.aggregateFraction = 0.05;
        shape.seed = 7;
        return shape;
    }

    // Runs `drive` on the Axis Scale dialog once it is open (modal), from inside its loop.
    static void WhenScaleDialogOpens(std::function<void(CScaleDialog&)> drive, int tries = 200) {
        QTimer::singleShot(10, [drive, tries] {
            auto* dlg = dynamic_cast<CScaleDialog*>(QApplication::activeModalWidget());
            if (dlg != nullptr) {
                drive(*dlg);
                return;
            }
            if (tries > 0) WhenScaleDialogOpens(drive, tries - 1);
            else ADD_FAILURE() << "no Axis Scale dialog";
        });
    }

    // The main window as the user sees it, the document's child window filling it.
    void Render(CMainFrame& frame, const std::string& fileName) {
        platform::CChildFrame* child = frame.MDIGetActive();
        ASSERT_NE(child, nullptr);
        child->showMaximized();
        frame.resize(1000, 750);
        // The idle pass the program's timer makes: menus and toolbar show the states after the fit.
        TarlonApp().OnIdle(1);
        frame.UpdateCommandUI();
        QApplication::processEvents();
        // The document's view fills the area of the child windows.
        const platform::CView* view = child->GetActiveView();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        EXPECT_GT(view->width(), 900);
        EXPECT_GT(view->height(), 550);
        const QImage picture = frame.grab().toImage();
        EXPECT_EQ(picture.width(), 1000);
        EXPECT_EQ(picture.height(), 750);
        std::filesystem::create_directories(TARLON_TEST_OUTPUT_DIR);
        const std::string path = std::string(TARLON_TEST_OUTPUT_DIR) + "/" + fileName;
        EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG")) << path;
    }

    // One line of the result panel as the test expects it: its label (alternatives split by '|'),
    // and the value after its '=' within a tolerance; a text line has no value, and a range line
    // "( low- high)" must hold the value of the line above it.
    struct Row {
        const char* labels;
        double value = 0.0;
        double tolerance = kText;
    };
    static constexpr double kText = -1.0;
    static constexpr double kRange = -2.0;
    static Row Text(const char* label) { return {label, 0.0, kText}; }
    static Row Range() { return {"(", 0.0, kRange}; }

    // The panel lines, top to bottom, without the empty ones.
    static std::vector<std::string> PanelLines(const CTarlonDoc& doc) {
        std::vector<std::string> lines;
        for (int i = 1; i <= 66; ++i) {
            std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
            if (!line.empty()) lines.push_back(std::move(line));
        }
        return lines;
    }

    // The whole panel, line by line.
    static void ExpectPanel(const CTarlonDoc& doc, const std::vector<Row>& rows) {
        const std::vector<std::string> lines = PanelLines(doc);
        const std::string panel = Panel(doc);
        EXPECT_EQ(lines.size(), rows.size()) << panel;
        double above = 0.0;
        for (std::size_t k = 0; k < std::min(lines.size(), rows.size()); ++k) {
            const std::string& line = lines[k];
            const Row& row = rows[k];
            bool labelled = false;
            std::stringstream alternatives(row.labels);
            for (std::string label; std::getline(alternatives, label, '|');) labelled = labelled || line.rfind(label, 0) == 0;
            EXPECT_TRUE(labelled) << "line " << k + 1 << " \"" << line << "\" is not \"" << row.labels << "\"\n" << panel;
            if (row.tolerance == kRange) {
                double low = 0.0, high = 0.0;
                EXPECT_EQ(std::sscanf(line.c_str(), "( %lf- %lf)", &low, &high), 2) << line;
                EXPECT_LE(low, above + 0.0015) << line << "\n" << panel;
                EXPECT_GE(high, above - 0.0015) << line << "\n" << panel;
            } else if (row.tolerance >= 0.0) {
                const std::size_t eq = line.find('=');
                EXPECT_NE(eq, std::string::npos) << line;
                if (eq == std::string::npos) continue;
                above = std::atof(line.substr(eq + 1).c_str());
                EXPECT_NEAR(above, row.value, row.tolerance) << line << "\n" << panel;
            }
        }
    }

    // The cycle's lines: means, CVs and phases against the generated truth, with the two ranges
    // after each of % G2 and % S. The G1 mean is read within half a channel of the generated
    // peak, the G2 mean within 3 channels (the fitted G2/G1 ratio within 0.05 of 2), the G1 CV
    // within 0.4 points and the G2 CV within 0.75 (the G2 peak shares its channels with the
    // doublets of G1), phases within 3 points.
    static std::vector<Row> CycleRows(const testsupport::PopulationTruth& t) {
        return {{"Mean G1=", t.g1Mean, 0.5},      {"CV G1 =", t.cv, 0.4},
                {"% G1 =", t.pctG1, 3.0},         {"Mean G2=", t.g2Mean, 3.0},
                {"CV G2 =", t.cv, 0.75},           {"% G2 =|? %G2 ?=", t.pctG2, 3.0},
                Range(),                          Range(),
                {"% S  =|? %S ? =", t.pctS, 3.0}, Range(),
                Range(),                          {"G2/G1 =", t.g2Mean / t.g1Mean, 0.05}};
    }

    // The background lines after the fit with its background fit: B.A.D. (the lowest G1 to the
    // highest G2 of the cycles), aggregates and debris (the statistics range) against the
    // generated debris and aggregates within 2 points, a reduced chi-square between 0.5 and 2.5
    // (the models without aggregates stay at about 2.5 on these samples), and every event of the
    // histogram counted.
    std::vector<Row> BackgroundRows(const CTarlonDoc& doc) const {
        using testsupport::SharePercent;
        const int first = doc.m_pHistStats->iStatsFirst - 1, last = doc.m_pHistStats->iStatsLast - 1;
        double g1 = 1e9, g2 = 0.0;
        for (const testsupport::PopulationTruth& t : truth.populations) {
            g1 = std::min(g1, t.g1Mean);
            g2 = std::max(g2, t.g2Mean);
        }
        const int lo = static_cast<int>(g1), hi = static_cast<int>(g2);
        return {{"%B.A.D.=", SharePercent(truth, truth.debris, lo, hi) + SharePercent(truth, truth.aggregates, lo, hi), 2.0},
                {"% Agg. =", SharePercent(truth, truth.aggregates, first, last), 2.0},
                {"Chi Sq.=", 1.5, 1.0},
                {"Cell No.=", truth.total, 0.5},
                {"% Debris=", SharePercent(truth, truth.debris, first, last), 2.0}};
    }

    static std::string Panel(const CTarlonDoc& doc) {
        std::string all;
        for (int i = 1; i <= 66; ++i) {
            const std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
            if (!line.empty()) all += line + "\n";
        }
        return all;
    }

    int Ellipses() const { return static_cast<int>(plot.OfKind(platform::Primitive::Ellipse).size()); }
    int Lines() const { return static_cast<int>(plot.OfKind(platform::Primitive::Line).size()); }

    platform::RecordingBackend plot;
    testsupport::SyntheticHistogram truth;
};

}  // namespace

TEST_F(MainRoad, OneCycleFromPasteToPicture) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = Paste(frame, "One cycle sample", OneCycleSample());
    ASSERT_NE(doc, nullptr);

    // F9: 1 Cycle.
    ASSERT_TRUE(PressKey(frame, Qt::Key_F9, cmd::ID_1CYCLE));
    C1CycleDialog* dlg = doc->m_pDlg1Cycle;
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_ONE_CYCLE);
    // "Background Fit" is ticked by the default settings: the background fit ran as the dialog
    // opened, and the background dialog handed back.
    EXPECT_TRUE(dlg->IsDlgButtonChecked(505));
    EXPECT_FALSE(doc->m_pDlgBkg->HasWindow());
    EXPECT_EQ(BackgroundApplied(*doc->m_pFitOptions), 'Y');

    ASSERT_TRUE(dlg->ClickButton(850));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_FALSE(dlg->HasWindow());
    EXPECT_EQ(doc->m_pStates->states, 8001);
    ASSERT_GT(dlg->LastRunSteps(), 0);
    EXPECT_EQ(Ellipses(), dlg->LastRunSteps());
    EXPECT_EQ(Lines(), dlg->LastRunSteps() - 1);

    const AnalysisVars& a = *doc->m_pAnalysisVars;
    const testsupport::PopulationTruth& t = truth.populations[0];
    EXPECT_NEAR(a.dblDipPctG1, t.pctG1, 3.0);
    EXPECT_NEAR(a.dblDipPctS, t.pctS, 3.0);
    EXPECT_NEAR(a.dblDipPctG2, t.pctG2, 3.0);
    // The whole panel shows the same, with the B.A.D., aggregate and debris figures of the
    // background fit the dialog ran first.
    EXPECT_GT(doc->m_pRegionStats->PanelLineCount, 0);
    std::vector<Row> rows = {Text(" CELL  CYCLE"), Text("     DATA")};
    for (const Row& row : CycleRows(t)) rows.push_back(row);
    for (const Row& row : BackgroundRows(*doc)) rows.push_back(row);
    ExpectPanel(*doc, rows);
    const std::string panel = Panel(*doc);
    std::printf("one cycle: G1 %.2f (truth %.2f)  S %.2f (%.2f)  G2 %.2f (%.2f), %d steps\n%s", a.dblDipPctG1, t.pctG1,
                a.dblDipPctS, t.pctS, a.dblDipPctG2, t.pctG2, dlg->LastRunSteps(), panel.c_str());
    for (const Row& row : BackgroundRows(*doc)) std::printf("expected %s %.3f\n", row.labels, row.value);

    Render(frame, "mainroad_one_cycle.png");
}

TEST_F(MainRoad, TwoCyclesFromPasteToPicture) {
    CMainFrame& frame = Start();
    HistogramSpec shape;
    shape.totalEvents = 20000;
    shape.populations = {Population{60.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.5},
                         Population{84.0, 4.0, -1.0, 2.0, 55.0, 30.0, 15.0, 0.0, 0.5}};
    shape.debrisFraction = 0.12;
    shape.aggregateFraction = 0.05;
    shape.seed = 11;
    CTarlonDoc* doc = Paste(frame, "Aneuploid sample", shape);
    ASSERT_NE(doc, nullptr);

    // F10: 2 Cycles.
    ASSERT_TRUE(PressKey(frame, Qt::Key_F10, cmd::ID_2CYCLE));
    C2CycleDialog* dlg = doc->m_pDlg2Cycle;
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_TWO_CYCLES);
    // "Background Fit" is ticked by the default settings: the background fit ran as the dialog
    // opened, and the background dialog handed back.
    EXPECT_TRUE(dlg->IsDlgButtonChecked(505));
    EXPECT_FALSE(doc->m_pDlgBkg->HasWindow());
    EXPECT_EQ(BackgroundApplied(*doc->m_pFitOptions), 'Y');

    ASSERT_TRUE(dlg->ClickButton(850));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_pStates->states, 8001);
    ASSERT_GT(dlg->LastRunSteps(), 0);
    EXPECT_EQ(Ellipses(), dlg->LastRunSteps());

    const AnalysisVars& a = *doc->m_pAnalysisVars;
    const testsupport::PopulationTruth& dip = truth.populations[0];
    const testsupport::PopulationTruth& an = truth.populations[1];
    EXPECT_NEAR(a.dblDipPctG1, dip.pctG1, 3.0);
    EXPECT_NEAR(a.dblDipPctS, dip.pctS, 3.0);
    EXPECT_NEAR(a.dblDipPctG2, dip.pctG2, 3.0);
    EXPECT_NEAR(a.dblAn1PctG1, an.pctG1, 3.0);
    EXPECT_NEAR(a.dblAn1PctS, an.pctS, 3.0);
    EXPECT_NEAR(a.dblAn1PctG2, an.pctG2, 3.0);
    // The whole panel: the diploid cycle, then the aneuploid one with its share and D.I., the
    // average S phase, and the background fit's figures.
    EXPECT_NEAR(an.dnaIndex, 1.4, 1e-9);
    std::vector<Row> rows = {Text("DIPLOID  CYCLE")};
    for (const Row& row : CycleRows(dip)) rows.push_back(row);
    rows.push_back({"% Tot =", 50.0, 2.0});
    rows.push_back(Text("ANEUPL. CYCLE"));
    for (const Row& row : CycleRows(an)) rows.push_back(row);
    rows.push_back({"% Tot =", 50.0, 2.0});
    rows.push_back({"D.I.   =", an.dnaIndex, 0.005});
    rows.push_back({"Ave. %S=", (dip.pctS + an.pctS) / 2.0, 3.0});
    for (const Row& row : BackgroundRows(*doc)) rows.push_back(row);
    ExpectPanel(*doc, rows);
    const std::string panel = Panel(*doc);
    // The fitted means give the same index.
    const PeakParams& peaks = *doc->m_pPeakParams;
    ASSERT_GT(peaks.dblDipG1Mean, 0.0);
    EXPECT_NEAR(peaks.dblAn1G1Mean / peaks.dblDipG1Mean, 1.4, 0.03);
    std::printf("two cycles: dip G1 %.2f (%.2f) S %.2f (%.2f) G2 %.2f (%.2f); an G1 %.2f (%.2f) S %.2f (%.2f) G2 %.2f "
                "(%.2f); %d steps\n%s",
                a.dblDipPctG1, dip.pctG1, a.dblDipPctS, dip.pctS, a.dblDipPctG2, dip.pctG2, a.dblAn1PctG1, an.pctG1,
                a.dblAn1PctS, an.pctS, a.dblAn1PctG2, an.pctG2, dlg->LastRunSteps(), panel.c_str());
    for (const Row& row : BackgroundRows(*doc)) std::printf("expected %s %.3f\n", row.labels, row.value);

    Render(frame, "mainroad_two_cycles.png");
}

// Two pastes in a row: the second histogram ends where the first still had counts; its empty
// channels are empty in the second document, and its total is its own.
TEST_F(MainRoad, SecondPasteKeepsNothingOfTheFirst) {
    CMainFrame& frame = Start();
    std::vector<double> first(200, 5.0);
    first[199] = 1071.0;
    std::vector<double> second(200, 0.0);
    for (int i = 0; i < 150; ++i) second[static_cast<std::size_t>(i)] = 3.0;

    auto paste = [&](const std::string& name, const std::vector<double>& counts) -> CTarlonDoc* {
        QGuiApplication::clipboard()->setText(QString::fromStdString(HistogramText(name, counts)));
        if (!frame.PasteHistogramText("Paste")) return nullptr;
        return dynamic_cast<CTarlonDoc*>(frame.MDIGetActive()->GetActiveDocument());
    };
    CTarlonDoc* a = paste("first", first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_pResultBlock->Curve[kRawHistogram](200), 1071.0f);
    CTarlonDoc* b = paste("second", second);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    const Arr1<float, kChannels>& raw = b->m_pResultBlock->Curve[kRawHistogram];
    for (int i = 151; i <= kChannels; ++i) ASSERT_EQ(raw(i), 0.0f) << "channel " << i - 1;
    EXPECT_EQ(raw(150), 3.0f);
    EXPECT_EQ(b->m_pHistData->TotalEvents, 450);
    EXPECT_EQ(b->m_pHistData->NumChannels, 256);
    // The first document keeps its own histogram.
    EXPECT_EQ(a->m_pResultBlock->Curve[kRawHistogram](200), 1071.0f);

    // The two windows are tiled (apart, filling the area) and carry the program's icon.
    const std::vector<platform::CChildFrame*> children = frame.Children();
    ASSERT_EQ(children.size(), 2u);
    const QRect ra = children[0]->geometry(), rb = children[1]->geometry();
    EXPECT_FALSE(ra.intersects(rb));
    EXPECT_EQ(ra.united(rb), frame.MdiArea()->viewport()->rect());
    for (platform::CChildFrame* child : children) {
        EXPECT_EQ(child->windowIcon().cacheKey(), ProgramIcon().cacheKey());
        EXPECT_FALSE(child->windowIcon().isNull());
    }
    EXPECT_EQ(frame.windowIcon().cacheKey(), ProgramIcon().cacheKey());
}

// A histogram without counts is refused with a message and opens no window, whether it is all
// zeros or its counts lie beyond the channels that are read.
TEST_F(MainRoad, PasteWithoutCountsIsRefused) {
    CMainFrame& frame = Start();
    struct Case {
        const char* name;
        std::vector<double> counts;
    };
    std::vector<double> late(1000, 0.0);
    for (std::size_t i = 513; i < late.size(); ++i) late[i] = 40.0;
    const Case cases[] = {{"all zeros", std::vector<double>(256, 0.0)}, {"counts after channel 512", late}};
    for (const Case& c : cases) {
        boxes.clear();
        QGuiApplication::clipboard()->setText(QString::fromStdString(HistogramText(c.name, c.counts)));
        EXPECT_FALSE(frame.PasteHistogramText("Paste")) << c.name;
        EXPECT_TRUE(frame.Children().empty()) << c.name;
        ASSERT_EQ(boxes.count(), 1u) << c.name;
        EXPECT_NE(boxes.last().find("holds no counts"), std::string::npos) << boxes.last();
        EXPECT_NE(boxes.last().find(c.name), std::string::npos) << boxes.last();
    }
}

// Paste, 1 Cycle, Escape, 1 Cycle, OK, then File Exit: the program's event loop ends (and with
// it the process) after the normal shut-down.
TEST_F(MainRoad, ExitAfterAFitEndsTheEventLoop) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = Paste(frame, "Exit sample", OneCycleSample());
    ASSERT_NE(doc, nullptr);

    bool sequenceRan = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(PressKey(frame, Qt::Key_F9, cmd::ID_1CYCLE));
        ASSERT_NE(doc->m_pDlg1Cycle, nullptr);
        QTest::keyClick(doc->m_pDlg1Cycle, Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_FALSE(doc->m_pDlg1Cycle->HasWindow());
        ASSERT_TRUE(PressKey(frame, Qt::Key_F9, cmd::ID_1CYCLE));
        ASSERT_TRUE(doc->m_pDlg1Cycle->ClickButton(850));
        QApplication::processEvents();
        ASSERT_EQ(doc->m_pStates->states, 8001);
        TarlonApp().OnIdle(1);
        frame.UpdateCommandUI();
        QAction* exit = frame.Action(cmd::ID_APP_EXIT);
        ASSERT_NE(exit, nullptr);
        ASSERT_TRUE(exit->isEnabled());
        sequenceRan = true;
        exit->trigger();
    });
    // A loop that does not end is stopped here and fails the test; the timer goes with this test,
    // so it cannot end a later test's event loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    // As the program runs it: the main window's close ends the loop, no other window counts.
    QApplication::setQuitOnLastWindowClosed(false);
    const int rc = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(true);
    EXPECT_TRUE(sequenceRan);
    EXPECT_EQ(rc, 0) << "the event loop did not end after File, Exit";
    EXPECT_FALSE(frame.isVisible());
}

// A sample AutoFitted, the program quit with File › Exit's own settings write, started again and
// the same sample AutoFitted: the same page. The settings keep the G2/G1 ratio the user chose (the
// site default, then the G2/G1 ratio dialog's), never the ratio a sample's fit measured, which
// the next session would otherwise fit every sample with.
TEST_F(MainRoad, TheSameSampleGivesTheSamePageAfterARestart) {
    // G2-rich and aneuploid-looking shapes whose measured G2/G1 ratios are not 2.
    HistogramSpec twoCycles;
    twoCycles.totalEvents = 30000;
    twoCycles.populations = {Population{60.0, 3.5, -1.0, 1.92, 55.0, 20.0, 25.0, 0.0, 0.6},
                             Population{95.0, 3.5, -1.0, 1.88, 50.0, 25.0, 25.0, 0.0, 0.4}};
    twoCycles.debrisFraction = 0.08;
    twoCycles.aggregateFraction = 0.04;
    twoCycles.seed = 21;
    HistogramSpec g2Rich;
    g2Rich.totalEvents = 20000;
    g2Rich.populations = {Population{70.0, 4.5, -1.0, 1.9, 45.0, 20.0, 35.0}};
    g2Rich.debrisFraction = 0.1;
    g2Rich.seed = 5;
    const struct {
        const char* name;
        HistogramSpec shape;
        float userRatio;  // 0: the site default is kept
    } cases[] = {{"two cycles", twoCycles, 0.0f}, {"G2 rich", g2Rich, 0.0f}, {"two cycles", twoCycles, 1.96f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ratio " + std::to_string(c.userRatio));
        std::vector<std::string> pages;
        float chosen = 0.0f;
        for (int session = 0; session < 3; ++session) {
            CMainFrame& frame = Start();
            if (session == 0 && c.userRatio > 0.0f) {
                Shell().editG2G1Ratio = [&c] {
                    g_fDefaultG2G1Ratio = c.userRatio;
                    return true;
                };
                ASSERT_TRUE(frame.RunCommand(cmd::ID_G2G1_RATIO));
            }
            if (session == 0) chosen = g_fDefaultG2G1Ratio;
            EXPECT_FLOAT_EQ(g_fDefaultG2G1Ratio, chosen) << "session " << session;
            CTarlonDoc* doc = Paste(frame, c.name, c.shape);
            ASSERT_NE(doc, nullptr);
            ASSERT_TRUE(PressKey(frame, Qt::Key_F7, cmd::ID_AUTOFIT));
            QApplication::processEvents();
            pages.push_back(Panel(*doc));
            TarlonApp().ExitInstance();
            // What the next session starts from: the ratio chosen, not the one this sample measured;
            // the site's, which the user never set, is left to the site file.
            const std::string kept = platform::GetPrivateProfileString("DataVars", "G21", "", g_SettingsFile);
            EXPECT_EQ(kept, c.userRatio > 0.0f ? settingsfmt::Real(static_cast<double>(chosen)) : std::string()) << "session " << session;
            RecreateTarlonApp();
        }
        EXPECT_FALSE(pages[0].empty());
        EXPECT_EQ(pages[1], pages[0]);
        EXPECT_EQ(pages[2], pages[0]);
    }
}

// The Y scale and axis type set on one document (Rescale X/Y) stay with it: a document opened
// later starts from the default axes, and the first keeps its own.
TEST_F(MainRoad, AxisScalesStayWithTheirDocument) {
    CMainFrame& frame = Start();
    const HistogramSpec shape = OneCycleSample();
    CTarlonDoc* a = Paste(frame, "Scaled sample", shape);
    ASSERT_NE(a, nullptr);
    const int defaultFullScale = a->m_nYFullScale;

    WhenScaleDialogOpens([](CScaleDialog& dlg) {
        dlg.TypeInto(CScaleDialog::IDC_Y_SCALE, "4");
        dlg.CheckDlgButton(CScaleDialog::IDC_LOGARITHMIC, true);
        dlg.CheckDlgButton(CScaleDialog::IDC_LINEAR, false);
        QTest::keyClick(&dlg, Qt::Key_Return);
    });
    ASSERT_TRUE(PressKey(frame, Qt::Key_F3, cmd::ID_RESCALE_XY, Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(YScaleFactor(*a->m_pPeakParams), 0.25);
    EXPECT_EQ(LogYScale(*a->m_pFitWeights), 1);

    CTarlonDoc* b = Paste(frame, "Next sample", shape);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    EXPECT_DOUBLE_EQ(YScaleFactor(*b->m_pPeakParams), 1.0);
    EXPECT_EQ(LogYScale(*b->m_pFitWeights), 0);
    EXPECT_EQ(b->m_nYFullScale, defaultFullScale) << "the new document's peaks are clipped by the old scale";
    EXPECT_DOUBLE_EQ(YScaleFactor(*a->m_pPeakParams), 0.25);
    EXPECT_EQ(LogYScale(*a->m_pFitWeights), 1);
}

// Save proposes the document's own name, cleaned, with the extension; a name typed without the
// extension gets it, and a file of that name is replaced only when the user says so.
TEST_F(MainRoad, SaveProposesTheCleanedNameAndAddsTheExtension) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = Paste(frame, "Sample A/B 1*2", OneCycleSample());
    ASSERT_NE(doc, nullptr);

    DocumentShellHooks& shell = DocumentShell();
    const DocumentShellHooks kept = shell;
    std::string proposed;
    const std::string typed = tmp.file("typed");
    shell.chooseDocumentFile = [&](CTarlonDoc&, const std::string&, const std::string& name) {
        proposed = name;
        return typed;
    };
    // A document written is added to the recent files: that counts the writes.
    int writes = 0;
    shell.addRecentFile = [&](const std::string& path) {
        ++writes;
        EXPECT_EQ(path, typed + ".Trln");
    };
    doc->OnFileSave();
    EXPECT_EQ(proposed, "Sample_AdivB_1x2.Trln");
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(std::filesystem::exists(typed + ".Trln"));
    EXPECT_FALSE(std::filesystem::exists(typed));

    // The same typed name again: the file exists, the user is asked; No keeps it.
    boxes.Answer(kAnswerNo);
    doc->OnFileSave();
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find("already exists"), std::string::npos) << boxes.last();
    boxes.Answer(kAnswerYes);
    doc->OnFileSave();
    EXPECT_EQ(writes, 2);
    shell = kept;
}

// A document named 251 bytes and a picture named 250 (legal names, near the longest a folder
// allows) are written: the file written aside first has a short name in the same folder. A name
// longer than any a folder holds is said to be too long.
TEST_F(MainRoad, ADocumentAndAPictureNamedNearTheLongestAreWrittenAndATooLongNameIsSaidSo) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = Paste(frame, "Long names", OneCycleSample());
    ASSERT_NE(doc, nullptr);
    DocumentShellHooks& shell = DocumentShell();
    const DocumentShellHooks kept = shell;
    const ViewHooks keptView = TheViewHooks();
    std::string typed;
    shell.chooseDocumentFile = [&](CTarlonDoc&, const std::string&, const std::string&) { return typed; };
    std::string picture;
    TheViewHooks().choosePictureFile = [&](const std::string&, const std::string&, int) { return picture; };
    std::snprintf(TarlonApp().m_szPictureExt, sizeof TarlonApp().m_szPictureExt, "%s", "PNG");
    const std::string folder = tmp.file("long");
    std::filesystem::create_directories(folder);

    typed = folder + "/" + std::string(246, 'd');
    picture = folder + "/" + std::string(246, 'p') + ".PNG";
    boxes.clear();
    doc->OnFileSave();
    EXPECT_TRUE(std::filesystem::exists(typed + ".Trln"));
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_PICTURE_CURRENT));
    EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull());
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    // The document, the picture and the picture's data file beside it, nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 3);

    const std::string tooLong = "its name is longer than the 255 bytes a file name may have";
    typed = folder + "/" + std::string(251, 'e');
    picture = folder + "/" + std::string(252, 'q') + ".PNG";
    boxes.clear();
    doc->OnFileSave();
    ASSERT_GE(boxes.count(), 1u);
    EXPECT_NE(boxes.messages().front().text.find(tooLong), std::string::npos) << boxes.messages().front().text;
    boxes.clear();
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_PICTURE_CURRENT));
    ASSERT_GE(boxes.count(), 1u);
    EXPECT_NE(boxes.messages().front().text.find(tooLong), std::string::npos) << boxes.messages().front().text;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 3);
    shell = kept;
    TheViewHooks() = keptView;
}

// Three cycles fitted, the Y scale changed, and the page drawn in a small child window (610 x 580)
// and filling a 1280 x 1024 main window: both pictures go to the test output folder for a person
// to look at.
TEST_F(MainRoad, ThreeCyclePageAtSmallAndFullSize) {
    CMainFrame& frame = Start();
    HistogramSpec shape;
    shape.totalEvents = 30000;
    shape.populations = {Population{50.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.4},
                         Population{70.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.3},
                         Population{95.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.3}};
    shape.seed = 5;
    CTarlonDoc* doc = Paste(frame, "Probe \xC3\x89" "chantillon \xC3\xBC", shape);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(PressKey(frame, Qt::Key_F11, cmd::ID_3CYCLE));
    ASSERT_NE(doc->m_pDlg3Cycle, nullptr);
    ASSERT_TRUE(doc->m_pDlg3Cycle->HasWindow());
    QTest::keyClick(doc->m_pDlg3Cycle, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    ASSERT_EQ(doc->m_pStates->states, 8001);

    // Rescale: the Y scale halved, so the peaks reach higher.
    WhenScaleDialogOpens([](CScaleDialog& dlg) {
        dlg.TypeInto(CScaleDialog::IDC_Y_SCALE, "2");
        QTest::keyClick(&dlg, Qt::Key_Return);
    });
    ASSERT_TRUE(PressKey(frame, Qt::Key_F3, cmd::ID_RESCALE_XY, Qt::ControlModifier));

    std::filesystem::create_directories(TARLON_TEST_OUTPUT_DIR);
    platform::CChildFrame* child = frame.MDIGetActive();
    ASSERT_NE(child, nullptr);
    frame.resize(1280, 1024);
    child->showNormal();
    child->resize(610, 580);
    QApplication::processEvents();
    const QImage small = child->grab().toImage();
    EXPECT_EQ(small.size(), QSize(610, 580));
    EXPECT_TRUE(small.save(QString::fromLatin1(TARLON_TEST_OUTPUT_DIR "/page_610x580.png"), "PNG"));

    child->showMaximized();
    QApplication::processEvents();
    const QImage full = frame.grab().toImage();
    EXPECT_EQ(full.size(), QSize(1280, 1024));
    EXPECT_TRUE(full.save(QString::fromLatin1(TARLON_TEST_OUTPUT_DIR "/page_full.png"), "PNG"));
}

// The background fit set up by hand: "Background Fit" opens the dialog over the one-cycle
// dialog, a noise limit is picked with the mouse on the histogram, a limit picked outside the
// data is refused and undone, and OK fits the background before the cycle's OK fits the cycle.
TEST_F(MainRoad, BackgroundLimitPickedOnTheHistogram) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = Paste(frame, "Picked background", OneCycleSample());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(PressKey(frame, Qt::Key_F9, cmd::ID_1CYCLE));
    C1CycleDialog* dlg = doc->m_pDlg1Cycle;
    ASSERT_TRUE(dlg->HasWindow());
    platform::CChildFrame* child = frame.MDIGetActive();
    ASSERT_NE(child, nullptr);
    child->showMaximized();
    QApplication::processEvents();
    auto* view = dynamic_cast<CTarlonView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    // The view has drawn the histogram, so its channel scale is known.
    view->repaint();
    QApplication::processEvents();

    ASSERT_TRUE(dlg->ClickButton(505));
    CBkgDialog* bkg = doc->m_pDlgBkg;
    ASSERT_TRUE(bkg->HasWindow());
    EXPECT_FALSE(dlg->isVisible());

    // The client x of the first pixel at or beyond a channel.
    const auto clientX = [&](float channel) {
        for (int x = 0; x < view->width(); ++x)
            if (view->ClientXToChannel(x, 0, doc) >= channel) return x;
        return view->width() - 1;
    };
    const int oldHigh = bkg->GetDlgItemText(CBkgDialog::IDC_LEFT_HIGH).toInt();
    ASSERT_TRUE(bkg->ClickButton(CBkgDialog::IDC_PICK_LEFT_HIGH));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(clientX(24.0f), view->height() / 2));
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_EQ(doc->m_nEditedParam, 0);
    const int picked = bkg->GetDlgItemText(CBkgDialog::IDC_LEFT_HIGH).toInt();
    EXPECT_NEAR(picked, 24, 1);
    EXPECT_NE(picked, oldHigh);
    EXPECT_EQ(NoiseLeftHigh(*doc->m_pHistStats), picked);

    // Far right of the data: refused, and the document keeps the limit shown.
    const int oldRightLow = bkg->GetDlgItemText(CBkgDialog::IDC_RIGHT_LOW).toInt();
    ASSERT_TRUE(bkg->ClickButton(CBkgDialog::IDC_PICK_RIGHT_LOW));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 2, view->height() / 2));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(), "Noise Limit Can Not be Out of Data range!");
    EXPECT_EQ(bkg->GetDlgItemText(CBkgDialog::IDC_RIGHT_LOW).toInt(), oldRightLow);
    EXPECT_EQ(NoiseRightLow(*doc->m_pHistStats), oldRightLow);
    boxes.clear();

    ASSERT_TRUE(bkg->ClickButton(platform::IDOK));
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
    EXPECT_FALSE(bkg->HasWindow());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->IsDlgButtonChecked(505));
    EXPECT_EQ(NoiseLeftHigh(*doc->m_pHistStats), picked);
    ASSERT_TRUE(dlg->ClickButton(850));
    EXPECT_EQ(doc->m_pStates->states, 8001);
    const std::vector<std::string> lines = PanelLines(*doc);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("%B.A.D.=", 0) == 0; }))
        << Panel(*doc);
}

// Edit > Post Confidence Layout after a 1 Cycle fit: the Interpretation pane dragged down into
// the graph (to 0.39 .. 0.61 of the page). The plot keeps its height on the screen, in the F2
// picture and in print, and the interpretation is drawn over the data, not above a squashed plot.
TEST_F(MainRoad, InterpretationMovedOverTheDataLeavesThePlotItsHeight) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = FittedHistogram(frame, "Layout");
    ASSERT_NE(doc, nullptr);
    ASSERT_GT(doc->m_pResultBlock->InterpLineCount, 0);
    platform::CChildFrame* child = frame.MDIGetActive();
    ASSERT_NE(child, nullptr);
    child->showMaximized();
    QApplication::processEvents();
    auto* view = dynamic_cast<CTarlonView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    std::filesystem::create_directories(tmp.file("pictures"));
    TextCopy(g_ExportPictureDir, tmp.file("pictures"));
    TarlonApp().m_nGraphPerPage = 1;
    testsupport::PrintToPdf(tmp.file("page.pdf"));

    // The plot's height as last drawn on the screen, in the F2 picture and on the printed page.
    const auto heights = [&] {
        std::vector<int> h;
        view->repaint();
        QApplication::processEvents();
        h.push_back(view->m_nPlotHeight);
        bool exported = false;
        QTimer::singleShot(0, [&] {
            if (auto* dlg = dynamic_cast<CExportPictureDlg*>(QApplication::activeModalWidget())) {
                exported = true;
                dlg->OnSelChangePictureType(5);
                dlg->OnOK();
            }
        });
        EXPECT_TRUE(frame.RunCommand(cmd::ID_EXPORT_PICTURE_CURRENT));
        EXPECT_TRUE(exported);
        h.push_back(view->m_nPlotHeight);
        const auto pdfs = [&] {
            int n = 0;
            for (const auto& e : std::filesystem::directory_iterator(tmp.path())) n += e.path().extension() == ".pdf";
            return n;
        };
        const int printed = pdfs();
        EXPECT_TRUE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
        EXPECT_EQ(pdfs(), printed + 1);
        h.push_back(view->m_nPlotHeight);
        return h;
    };
    const std::vector<int> before = heights();

    bool laidOut = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<LayoutDialog*>(QApplication::activeModalWidget());
        if (dlg == nullptr) return;
        QFrame* pane = dlg->PaneWindow(LayoutDialog::kInterp);
        if (pane == nullptr || !pane->isVisible()) return;
        // Down by its caption, from the top at 0.08 of the page to 0.39.
        const QPoint grip(20, 8);
        const QPoint to = grip + QPoint(0, static_cast<int>(std::lround((0.39 - 0.08) * dlg->CanvasHeight())));
        QTest::mousePress(pane, Qt::LeftButton, {}, grip);
        QTest::mouseMove(pane, to);
        QTest::mouseRelease(pane, Qt::LeftButton, {}, to);
        laidOut = dlg->ClickButton(platform::IDOK);
    });
    ASSERT_TRUE(frame.RunCommand(cmd::ID_POST_CONFIDENCE_LAYOUT));
    ASSERT_TRUE(laidOut);
    EXPECT_NEAR(g_InterpBox[0], 0.39, 0.01);
    EXPECT_NEAR(g_InterpBox[1], 0.61, 0.01);

    const std::vector<int> after = heights();
    const char* const targets[] = {"screen", "picture", "print"};
    for (std::size_t t = 0; t < before.size(); ++t) {
        SCOPED_TRACE(targets[t]);
        ASSERT_GT(before[t], 0);
        EXPECT_GE(2 * after[t], before[t]) << "plot " << after[t] << " high, " << before[t] << " before";
    }
    std::filesystem::create_directories(TARLON_TEST_OUTPUT_DIR);
    view->repaint();
    EXPECT_TRUE(frame.grab().save(QString::fromLatin1(TARLON_TEST_OUTPUT_DIR "/layout_interpretation_low.png"), "PNG"));
}
