// The main road through the whole program, headless: the program starts on fresh folders, a
// histogram arrives as the host's clipboard text, a cycle model is chosen from the menu key, its
// dialog's OK fits it, the document's panel holds the result, and the main window is rendered to
// a picture in the test output folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/blocks.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/2cycledialog.h"
#include "modeldialogs/chisplotdialog.h"
#include "mainroad/startedprogram.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/devicecontext.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/synthhist.h"
#include "support/tempdir.h"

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
        EXPECT_TRUE(PressKey(frame, Qt::Key_V, cmd::ID_EDIT_PASTE, Qt::ControlModifier));
        QApplication::processEvents();
        EXPECT_EQ(frame.Children().size(), 1u);
        if (frame.MDIGetActive() == nullptr) return nullptr;
        auto* doc = dynamic_cast<CTarlonDoc*>(frame.MDIGetActive()->GetActiveDocument());
        if (doc == nullptr) return nullptr;
        EXPECT_EQ(doc->GetTitle(), name);
        EXPECT_EQ(doc->m_pStates->states, 639) << "the pasted histogram does not wait for the model choice";
        return doc;
    }

    // Presses a key on the main window, as the user does; the key must be the accelerator of
    // `expectedCommand`.
    static bool PressKey(CMainFrame& frame, Qt::Key key, int expectedCommand, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QAction* action = frame.Action(expectedCommand);
        if (action == nullptr || !action->shortcuts().contains(QKeySequence(QKeyCombination(modifiers, key)))) return false;
        // The idle pass brings the commands' states up to date before the key is pressed.
        TarlonApp().OnIdle(1);
        frame.UpdateCommandUI();
        if (!action->isEnabled()) return false;
        frame.activateWindow();
        if (!QTest::qWaitForWindowActive(&frame)) return false;
        QTest::keyClick(&frame, key, modifiers);
        QApplication::processEvents();
        return true;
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

    // The panel line that starts with `label`, the n-th of them (1 first); empty when none.
    static std::string PanelLine(const CTarlonDoc& doc, const char* label, int nth = 1) {
        for (int i = 1; i <= 66; ++i) {
            const std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
            if (line.rfind(label, 0) == 0 && --nth == 0) return line;
        }
        return {};
    }

    // The values of the panel lines that start with one of `labels`, top to bottom (the number
    // after the '=').
    static std::vector<double> PanelValues(const CTarlonDoc& doc, std::initializer_list<const char*> labels) {
        std::vector<double> values;
        for (int i = 1; i <= 66; ++i) {
            const std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
            for (const char* label : labels) {
                if (line.rfind(label, 0) == 0 && line.find('=') != std::string::npos) {
                    values.push_back(std::atof(line.substr(line.find('=') + 1).c_str()));
                    break;
                }
            }
        }
        return values;
    }
    static std::vector<double> PanelG1(const CTarlonDoc& doc) { return PanelValues(doc, {"% G1 ="}); }
    static std::vector<double> PanelS(const CTarlonDoc& doc) { return PanelValues(doc, {"% S  =", "? %S ? ="}); }
    static std::vector<double> PanelG2(const CTarlonDoc& doc) { return PanelValues(doc, {"% G2 ="}); }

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
    HistogramSpec shape;
    shape.totalEvents = 20000;
    shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
    shape.seed = 7;
    CTarlonDoc* doc = Paste(frame, "One cycle sample", shape);
    ASSERT_NE(doc, nullptr);

    // F9: 1 Cycle.
    ASSERT_TRUE(PressKey(frame, Qt::Key_F9, cmd::ID_1CYCLE));
    C1CycleDialog* dlg = doc->m_pDlg1Cycle;
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_ONE_CYCLE);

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
    // The panel shows the same.
    EXPECT_GT(doc->m_pRegionStats->PanelLineCount, 0);
    const std::string panel = Panel(*doc);
    const std::vector<double> g1 = PanelG1(*doc), sp = PanelS(*doc), g2 = PanelG2(*doc);
    ASSERT_EQ(g1.size(), 1u) << panel;
    ASSERT_EQ(sp.size(), 1u) << panel;
    ASSERT_EQ(g2.size(), 1u) << panel;
    EXPECT_NEAR(g1[0], t.pctG1, 3.0) << panel;
    EXPECT_NEAR(sp[0], t.pctS, 3.0) << panel;
    EXPECT_NEAR(g2[0], t.pctG2, 3.0) << panel;
    std::printf("one cycle: G1 %.2f (truth %.2f)  S %.2f (%.2f)  G2 %.2f (%.2f), %d steps\n%s", a.dblDipPctG1, t.pctG1,
                a.dblDipPctS, t.pctS, a.dblDipPctG2, t.pctG2, dlg->LastRunSteps(), panel.c_str());

    Render(frame, "mainroad_one_cycle.png");
}

TEST_F(MainRoad, TwoCyclesFromPasteToPicture) {
    CMainFrame& frame = Start();
    HistogramSpec shape;
    shape.totalEvents = 20000;
    shape.populations = {Population{60.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0, 0.0, 0.5},
                         Population{84.0, 4.0, -1.0, 2.0, 55.0, 30.0, 15.0, 0.0, 0.5}};
    shape.seed = 11;
    CTarlonDoc* doc = Paste(frame, "Aneuploid sample", shape);
    ASSERT_NE(doc, nullptr);

    // F10: 2 Cycles.
    ASSERT_TRUE(PressKey(frame, Qt::Key_F10, cmd::ID_2CYCLE));
    C2CycleDialog* dlg = doc->m_pDlg2Cycle;
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->HasWindow());
    EXPECT_EQ(doc->CurrentModelCode(), MODEL_TWO_CYCLES);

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
    // The panel: the diploid cycle first, then the aneuploid one, and the aneuploid's D.I.
    const std::string panel = Panel(*doc);
    const std::vector<double> g1 = PanelG1(*doc), sp = PanelS(*doc), g2 = PanelG2(*doc);
    ASSERT_EQ(g1.size(), 2u) << panel;
    ASSERT_EQ(sp.size(), 2u) << panel;
    ASSERT_EQ(g2.size(), 2u) << panel;
    for (std::size_t k = 0; k < 2; ++k) {
        const testsupport::PopulationTruth& t = truth.populations[k];
        EXPECT_NEAR(g1[k], t.pctG1, 3.0) << k << "\n" << panel;
        EXPECT_NEAR(sp[k], t.pctS, 3.0) << k << "\n" << panel;
        EXPECT_NEAR(g2[k], t.pctG2, 3.0) << k << "\n" << panel;
    }
    const std::string di = PanelLine(*doc, "D.I.");
    ASSERT_FALSE(di.empty()) << panel;
    const double shownDi = std::atof(di.substr(di.find('=') + 1).c_str());
    EXPECT_NEAR(shownDi, an.dnaIndex, 0.03) << di;
    EXPECT_NEAR(an.dnaIndex, 1.4, 1e-9);
    // The fitted means give the same index.
    const PeakParams& peaks = *doc->m_pPeakParams;
    ASSERT_GT(peaks.dblDipG1Mean, 0.0);
    EXPECT_NEAR(peaks.dblAn1G1Mean / peaks.dblDipG1Mean, 1.4, 0.03);
    std::printf("two cycles: dip G1 %.2f (%.2f) S %.2f (%.2f) G2 %.2f (%.2f); an G1 %.2f (%.2f) S %.2f (%.2f) G2 %.2f "
                "(%.2f); %s; %d steps\n%s",
                a.dblDipPctG1, dip.pctG1, a.dblDipPctS, dip.pctS, a.dblDipPctG2, dip.pctG2, a.dblAn1PctG1, an.pctG1,
                a.dblAn1PctS, an.pctS, a.dblAn1PctG2, an.pctG2, di.c_str(), dlg->LastRunSteps(), panel.c_str());

    Render(frame, "mainroad_two_cycles.png");
}
