// The gating road as a user walks it over a day: files opened with the type the open dialog
// kept, the linearization chosen once for the whole run, software parameters whose range holds
// every event at its clip, Parameter Selection brought back from a window's caption, and its Help.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/g2g1ratiodialog.h"
#include "drawntext.h"
#include "gatingtest.h"
#include "platform/commondialogs.h"
#include "platform/devicecontext.h"
#include "support/fcswriter.h"
#include "view/drawobj.h"
#include "view/tarlonview.h"

using gatingtest::combo;
using gatingtest::FileOpen;
using gatingtest::kData;
using testsupport::WriteFileBytes;

namespace {

// A Partec text histogram: nine header numbers (the ninth announcing the sample id line), the
// sample id, a 0 (no sample number line), then 256 counts with one Gaussian peak at `peak`.
std::string PartecText(double peak) {
    std::string text = "1 2 3 4 5 6 7 8 1\r\nYeast G1\r\n0\r\n";
    for (int c = 0; c < 256; ++c) {
        const double z = (c - peak) / 3.0;
        text += std::to_string(static_cast<int>(std::lround(10 + 2000.0 * std::exp(-z * z / 2))));
        text += c % 16 == 15 ? "\r\n" : " ";
    }
    return text;
}

// The channel of the largest count of a window's raw histogram.
int PeakChannel(const CTarlonDoc* doc) {
    const int n = std::clamp<int>(doc->m_pHistData->NumChannels, 1, kChannels);
    const float* raw = doc->m_pResultBlock->Curve[kRawHistogram].v;
    return static_cast<int>(std::max_element(raw, raw + n) - raw);
}

class GatingRoad : public FileOpen {
protected:
    CMDIDialog& Dlg() { return *g_pParamSelDlg; }
    static CTarlonDoc* DocIn(platform::CChildFrame* frame) {
        return frame ? dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
    }
    // The DNA window of FITC-A, and OK.
    void GateYeastAndFinish() {
        const int fitc = Slot("FITC-A");
        ASSERT_GE(fitc, 0);
        if (!Dlg().IsDlgButtonChecked(psel::kToDna + fitc)) {
            ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + fitc));
        }
        ASSERT_TRUE(Dlg().ClickButton(platform::IDOK));
        Settle();
        ASSERT_EQ(g_pParamSelDlg, nullptr);
    }
    // From Parameter Selection of the yeast file: the FSC-A/SSC-A map, the SSC-A gate window and
    // the DNA windows of FITC-A and FSC-A.
    void OpenFourWindows() {
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kXParam, Slot("FSC-A")));
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kYParam, Slot("SSC-A")));
        ASSERT_TRUE(Dlg().ClickButton(psel::kGate2P));
        ASSERT_TRUE(Dlg().ClickButton(psel::kGate1P + Slot("SSC-A")));
        ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + Slot("FITC-A")));
        ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + Slot("FSC-A")));
    }
};

}  // namespace

// The linearization file chosen once holds until the program ends: a Partec histogram opened
// before and after a whole list-mode road (gating, OK, Close All Windows, the next file's
// replayed protocol, OK) is stretched the same way both times.
TEST_F(GatingRoad, TheChosenLinearizationLastsThroughTheListModeRoad) {
    const std::string partec = tmp.file("yeast.txt");
    WriteFileBytes(partec, PartecText(45.0));
    // A stretching file: the true position is twice the observed channel.
    const std::string stretch = tmp.file("stretch.txt");
    WriteFileBytes(stretch, "-2\r\n0\r\n2\r\n");
    platform::ScriptedCommonDialogs choosers;
    choosers.AnswerFile(stretch);
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_CHOOSE_LINEARIZATION_FILE));
    ASSERT_EQ(boxes.last().rfind("The New Linearization will be active now till you exit the program", 0), 0u);

    g_bCloseAllPrevAsked = 1;
    boxes.clear();
    Open(partec, "PARTEC (*)");
    ASSERT_NE(Active(), nullptr) << boxes.last();
    const int before = PeakChannel(Active());
    EXPECT_NEAR(before, 90, 2);

    Open(kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    GateYeastAndFinish();
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_CLOSE_ALL_WINDOWS));
    Settle();
    Open(kData + "dna/A01-A02");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    GateYeastAndFinish();

    Open(partec, "PARTEC (*)");
    ASSERT_NE(Active(), nullptr) << boxes.last();
    EXPECT_EQ(PeakChannel(Active()), before);
    EXPECT_STREQ(cDataFileInfo_Saved.DataFileTitle, "yeast.txt");
}

// The open dialog keeps the last file type: a binary FCS file opened as PARTEC is refused with
// one message naming it and the type, and the analyses open stay open although every previous
// window was to be closed. Text the reader knows still opens.
TEST_F(GatingRoad, ABinaryFileOpenedAsATextTypeIsRefusedAndTheAnalysesStay) {
    const std::string partec = tmp.file("yeast.txt");
    WriteFileBytes(partec, PartecText(45.0));
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    Open(partec, "PARTEC (*)");
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    CTarlonDoc* held = Active();
    const int peak = PeakChannel(held);

    boxes.clear();
    Open(kData + "dna/A01-A01", "PARTEC (*)");
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    const std::string refusal = "/dna/A01-A01 cannot be read as a PARTEC file: it holds binary data, not text.";
    EXPECT_EQ(boxes.last().substr(boxes.last().size() - std::min(boxes.last().size(), refusal.size())), refusal);
    EXPECT_EQ(Windows(), 1u);
    EXPECT_EQ(Active(), held);
    EXPECT_EQ(PeakChannel(held), peak);
    EXPECT_EQ(g_pParamSelDlg, nullptr);

    // Text without a single line of numbers is no histogram either.
    const std::string prose = tmp.file("notes.txt");
    WriteFileBytes(prose, "Sample A01, stained 12 May\r\nrun by J.\r\n");
    boxes.clear();
    Open(prose, "ASCII (*)");
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_EQ(boxes.last(), prose + " cannot be read as a ASCII file: not one line of it holds a number.");
    EXPECT_EQ(Active(), held);

    // The good ones: plain lists (LF, CR-LF, whole decimals, an end-of-file mark with bytes after it)
    // and the Partec form open as histograms of their counts.
    struct Good {
        const char* name;
        const char* filter;
        std::string bytes;
        int channels;
    };
    const std::vector<Good> good = {
        {"list.txt", "ASCII (*)", "10 20 30 40\n", 3},
        {"crlf.txt", "ASCII (*)", "10\r\n20\r\n30\r\n40\r\n50\r\n", 4},
        {"decimals.txt", "2Vorn (*)", "10.0, 20.0, 3e1\t40\n", 3},
        {"marked.txt", "ASCII (*)", std::string("5 6 7 8 9\r\n\x1a\0\0\x01\x02", 16), 4},
        {"partec.txt", "PARTEC (*)", PartecText(60.0), 256},
    };
    g_bCloseAllPrevWindows = 0;
    for (const Good& g : good) {
        SCOPED_TRACE(g.name);
        const std::string path = tmp.file(g.name);
        WriteFileBytes(path, g.bytes);
        boxes.clear();
        Open(path, g.filter);
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        ASSERT_NE(Active(), nullptr);
        EXPECT_NE(Active(), held);
        EXPECT_EQ(Active()->m_pHistData->NumChannels, g.channels);
        held = Active();
    }
}

// Software parameter 2 = FITC-A / FSC-A takes the constant 150 and the range of the ratio of the
// two ranges, 1: every event lies at 0 or 1. Defining it says so, naming the range and the
// operator; its gate window counts and draws all the events.
TEST_F(GatingRoad, ARatioWhoseRangeHoldsEveryEventAtTheClipSaysSo) {
    Open(kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    const int fitc = Slot("FITC-A"), fsc = Slot("FSC-A");
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kTerm1Param + 1, fitc));
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kOperator + 1, 3));
    EXPECT_EQ(Dlg().GetDlgItemText(psel::kTerm1Const + 1).toDouble(), 150.0);
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kTerm2Param + 1, fsc));
    boxes.clear();
    ASSERT_TRUE(Dlg().ClickButton(psel::kDefine + 1));
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_NE(boxes.last().find("Software parameter 2"), std::string::npos) << boxes.last();
    EXPECT_NE(boxes.last().find("has the range 1,"), std::string::npos) << boxes.last();
    EXPECT_NE(boxes.last().find("operator \"/\""), std::string::npos) << boxes.last();
    ASSERT_TRUE(Dlg().ClickButton(psel::kGate1P + 13));
    CTarlonDoc* ratio = DocIn(g_Gate1PFrames[13]);
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(ratio->m_pHistData->HistTotal, cInputDescriptor_Saved.EventCount);
    // The window's histogram has the channels 0 and 1, and together they hold every event.
    ASSERT_EQ(ratio->m_pHistData->NumChannels, 2);
    const float* raw = ratio->m_pResultBlock->Curve[kRawHistogram].v;
    EXPECT_EQ(static_cast<int64_t>(raw[0] + raw[1]), cInputDescriptor_Saved.EventCount);
    EXPECT_GT(raw[1], raw[0]);

    // A ratio with room for its values is defined without a word.
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kTerm1Param + 2, fitc));
    ASSERT_TRUE(Dlg().ChooseListItem(psel::kOperator + 2, 4));
    boxes.clear();
    ASSERT_TRUE(Dlg().ClickButton(psel::kDefine + 2));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(cSoftParams_Saved.Defined[2], 1);
}

// Software parameter 1 = 100000 x P1 alone is clipped to P1's range: every event of a file whose P1
// values are all above 0 stands at that bound. Chosen as the DNA parameter, its window and the
// engine hold every event in channels of the engine's histogram (at range 256 the bound has a
// channel of its own, the 257th; at 1024, two values a channel, it joins the last of 512), and
// AutoFit runs over that histogram without reading or writing past it (the sanitizers and the
// arrays' index checks watch the whole road).
TEST_F(GatingRoad, ASoftwareDnaParameterWithEveryEventAtItsBoundKeepsEveryEvent) {
    struct Case {
        long range;
        int parameters;  // another count for each file, so that no file replays the last one's set-up
        int channels;    // of the DNA window as the selection made it
        int boundChannel;
    };
    constexpr int kEvents = 3000;
    for (const Case& c : {Case{256, 2, 257, 256}, Case{1024, 3, 512, 511}}) {
        SCOPED_TRACE(c.range);
        std::vector<std::vector<double>> events;
        for (int e = 0; e < kEvents; ++e)
            events.push_back({double(1 + e % (c.range - 1)), double(e % 97), double(e % 13)});
        const std::string path = testsupport::WriteFcs(tmp.file("bound" + std::to_string(c.range) + ".fcs"),
                                                       testsupport::ListModeSpec(c.parameters, 16, c.range, events));
        g_bCloseAllPrevAsked = 1;
        g_bCloseAllPrevWindows = 1;
        Open(path);
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kTerm1Param, 0));
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kOperator, 4));
        Dlg().SetDlgItemText(psel::kTerm1Const, QStringLiteral("100000"));
        boxes.clear();
        ASSERT_TRUE(Dlg().ClickButton(psel::kDefine));
        ASSERT_EQ(cSoftParams_Saved.Defined[0], 1) << boxes.last();
        ASSERT_EQ(cInputDescriptor_Saved.ParameterRange[kSoftSlotBase], c.range);
        EXPECT_NE(boxes.last().find("every event lies at 0 or at that bound"), std::string::npos) << boxes.last();

        ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + 12));
        CTarlonDoc* window = DocIn(g_DnaFrames[12]);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->m_pHistData->HistTotal, kEvents);
        ASSERT_EQ(window->m_pHistData->NumChannelsUsed, c.channels);
        const auto& read = window->m_pHistData->InputHistogram;
        EXPECT_EQ(read(c.boundChannel + 1), kEvents);
        ASSERT_TRUE(Dlg().ClickButton(platform::IDOK));
        Settle();
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->m_nMode, kModeDnaHistogram);
        // The histogram the engine analyses holds every event within its channels.
        const auto count = [](const CTarlonDoc* d) {
            double sum = 0;
            const int n = std::clamp<int>(d->m_pHistData->NumChannels, 0, kChannels);
            for (int i = 1; i <= n; ++i) sum += d->m_pResultBlock->Curve[kRawHistogram](i);
            return sum;
        };
        EXPECT_EQ(count(doc), kEvents);
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_AUTOFIT));
        Settle();
        EXPECT_EQ(count(doc), kEvents);
        auto* view = dynamic_cast<CTarlonView*>(doc->m_pChildFrame->GetActiveView());
        ASSERT_NE(view, nullptr);
        view->grab();
    }
}

// A press on a gate window's caption brings a minimised Parameter Selection back in front, as
// the state it was in says; a press inside the window does not.
TEST_F(GatingRoad, APressOnAWindowsCaptionBringsParameterSelectionBack) {
    Open(kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + Slot("FITC-A")));
    platform::CChildFrame* frame = g_DnaFrames[Slot("FITC-A")];
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    Dlg().showMinimized();
    Settle();
    g_bParamSelFocus = 0;
    const auto press = [frame](QPoint at) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(frame->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &e);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(frame->mapToGlobal(at)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &up);
        Settle();
    };
    ASSERT_NE(frame->widget(), nullptr);
    ASSERT_GT(frame->widget()->geometry().top(), 4);
    // Inside the view: nothing for the gating window.
    press(frame->widget()->geometry().center());
    EXPECT_TRUE(Dlg().isMinimized());
    press(QPoint(frame->width() / 3, frame->widget()->geometry().top() / 2));
    EXPECT_FALSE(Dlg().isMinimized());
    EXPECT_TRUE(Dlg().isVisible());
    EXPECT_EQ(g_bParamSelFocus, 1);
    EXPECT_EQ(TarlonApp().m_nGatingDialogState, 1);
}

// Parameter Selection's Help opens the help window at its page on gating; the page also tells of
// protocols, software parameters and the two-parameter tools.
TEST_F(GatingRoad, ParameterSelectionHelpOpensThePageOnGating) {
    Open(kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(Dlg().GetDlgItem(psel::kHelp)->isEnabled());
    ASSERT_TRUE(Dlg().ClickButton(psel::kHelp));
    QTextBrowser* text = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Tarlon Help"))
            text = w->findChild<QTextBrowser*>(QStringLiteral("helpText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("topic").toString(), QStringLiteral("gating"));
    const QString page = text->toPlainText();
    for (const char* topic : {"Parameter Selection", "Protocols", "Software parameters", "Two-parameter tools"})
        EXPECT_TRUE(page.contains(QString::fromLatin1(topic))) << topic;
    text->window()->close();
    Settle();
}

// Help asked for from a modal dialog can be used while the dialog stays open: the help window
// belongs to that dialog, and a modal dialog blocks every window but its own.
TEST_F(GatingRoad, HelpFromAModalDialogCanBeUsedWhileTheDialogIsOpen) {
    // The help window first opened from the menu belongs to the main window.
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_HELP_FINDER));
    bool helpUsable = false;
    QString topic;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<platform::CTableDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->ClickButton(CG2G1Ratio::ID_RATIO_HELP));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowTitle() != QStringLiteral("Tarlon Help")) continue;
            // A window is kept from the user by a modal dialog unless the dialog is its owner.
            helpUsable = w->windowHandle() != nullptr && w->windowHandle()->transientParent() == dialog->windowHandle();
            if (auto* text = w->findChild<QTextBrowser*>(QStringLiteral("helpText"))) topic = text->property("topic").toString();
        }
        dialog->ClickButton(platform::IDCANCEL);
    });
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_G2G1_RATIO));
    EXPECT_TRUE(helpUsable);
    EXPECT_EQ(topic, QStringLiteral("g2g1"));
}

// While gating, a DNA window writes its gate text and its event count under the plot in the
// size of the window's other texts, not in letters that cover the peak.
TEST_F(GatingRoad, TheGateTextOfADnaWindowWhileGatingIsOfTheWindowsTextSize) {
    Open(kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(Dlg().ClickButton(psel::kGate1P + Slot("FSC-A")));
    ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + Slot("FITC-A")));
    platform::CChildFrame* frame = g_DnaFrames[Slot("FITC-A")];
    ASSERT_NE(frame, nullptr);
    TarlonApp().m_pMainWnd->MDITileVertical();
    Settle();
    auto* view = dynamic_cast<CTarlonView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    CTarlonDoc* doc = view->GetDocument();
    const std::string gate(TextView(doc->m_szGateString));
    ASSERT_FALSE(gate.empty());
    platform::RecordingBackend rec(QSize(view->width(), view->height()));
    view->DrawOn(rec);
    double gatePixels = 0, largestOther = 0;
    for (const platform::Primitive* p : rec.OfKind(platform::Primitive::Text)) {
        if (p->text == gate) gatePixels = p->deviceFontPixels;
        else if (p->text.find("/10266=") == std::string::npos) largestOther = std::max(largestOther, p->deviceFontPixels);
    }
    ASSERT_GT(gatePixels, 0.0);
    EXPECT_LE(gatePixels, largestOther);
}

// On a 1024 x 768 screen: Parameter Selection fits the screen's work area whole (its Define
// buttons and Help included) under the toolbars, and after four windows are opened from it (a map, a one-parameter
// gate with a region, two DNA windows) and tiled with its button, every plot shows whole in its
// window: the X axis and the region table are not cut off at the window's bottom edge.
TEST_F(GatingRoad, At1024By768ParameterSelectionFitsAndTiledPlotsKeepTheirAxes) {
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.showNormal();
    frame.resize(1024, 768 - 26);  // the work area under the window's title bar
    QApplication::processEvents();
    Open(kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    // The window frame and title bar take a few pixels more than the dialog. It opens under the
    // main window's toolbars, whose region tools are used while it is open.
    EXPECT_LE(Dlg().width(), 1024 - 16);
    EXPECT_LE(Dlg().height(), 768 - 48);
    EXPECT_GE(Dlg().frameGeometry().top(), frame.MdiArea()->mapToGlobal(QPoint(0, 0)).y());
    for (int id : {int(psel::kDefine + 4), int(psel::kHelp), int(platform::IDOK)}) {
        const QWidget* w = Dlg().GetDlgItem(id);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(Dlg().rect().contains(w->geometry())) << id;
    }

    OpenFourWindows();
    if (HasFatalFailure()) return;
    // A region in the one-parameter window, so that it shows its region table.
    CTarlonDoc* ssc = DocIn(g_Gate1PFrames[Slot("SSC-A")]);
    ASSERT_NE(ssc, nullptr);
    auto* marker = new CDrawRect(platform::CRect(2000, 6000, 6000, 3000));
    marker->m_pOwnerDoc = ssc;
    ssc->m_pP1Regions[1] = marker;
    ssc->m_rcP1Regions[1] = marker->m_rcPosition;
    ssc->m_pRegionStats->R1LowChan[1] = 40;
    ssc->m_pRegionStats->R1HighChan[1] = 90;
    ssc->m_objects.push_back(marker);
    ssc->Get_P1Region_Stats(1);
    ASSERT_TRUE(Dlg().ClickButton(psel::kTileWindows));
    QApplication::processEvents();

    const std::vector<platform::CChildFrame*> windows = frame.Children();
    ASSERT_EQ(windows.size(), 4u);
    for (platform::CChildFrame* window : windows) {
        auto* view = dynamic_cast<CTarlonView*>(window->GetActiveView());
        ASSERT_NE(view, nullptr);
        SCOPED_TRACE(window->windowTitle().toStdString());
        // Tiled two by two in the main window, and the plot whole in each.
        EXPECT_LE(window->height(), frame.MdiArea()->height() / 2 + 1);
        const QRect shown(view->mapTo(window, QPoint(0, 0)), view->size());
        EXPECT_TRUE(window->rect().contains(shown)) << shown.height() << " in " << window->height();
        // The X axis's title is drawn on the page.
        platform::RecordingBackend rec(view->size());
        view->DrawOn(rec);
        const std::string xTitle = view->GetDocument()->m_nMode == kModeReset || view->GetDocument()->m_nMode == 1
                                       ? "DNA Content"
                                       : std::string(TextView(view->GetDocument()->m_szXAxisTitle));
        bool drawn = false;
        for (const platform::Primitive* p : rec.OfKind(platform::Primitive::Text))
            drawn |= p->text == xTitle && p->device[0].y() > view->height() / 2.0 && p->device[0].y() < view->height();
        EXPECT_TRUE(drawn) << xTitle;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The same four windows on a 1024 x 768 screen, tiled with Parameter Selection's button: the DNA
// windows' gate text, cell count and date, and the gate windows' gate text or cell count, are
// drawn at a readable size (capitals and digits at least 8 pixels in the painted image), each
// inside its window and clear of the others.
TEST_F(GatingRoad, At1024By768TiledWindowsDrawTheirGateTextsAndDateReadable) {
    // A 1024 x 768 screen of 96 dots an inch: its page in twips, and its width in pixels.
    CTarlonView::SetScreenPage(1024 * 1440.0f / 96, 768 * 1440.0f / 96);
    struct ScreenPageBack {
        ~ScreenPageBack() { CTarlonView::SetScreenPage(0, 0); }
    } back;
    g_nScreenWidth = 1024;
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.showNormal();
    frame.resize(1024, 768 - 26);
    QApplication::processEvents();
    Open(kData + "dna/A01-A01");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    OpenFourWindows();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Dlg().ClickButton(psel::kTileWindows));
    QApplication::processEvents();
    g_nScreenWidth = 1024;

    const std::vector<platform::CChildFrame*> windows = frame.Children();
    ASSERT_EQ(windows.size(), 4u);
    int dnaWindows = 0;
    for (platform::CChildFrame* window : windows) {
        auto* view = dynamic_cast<CTarlonView*>(window->GetActiveView());
        ASSERT_NE(view, nullptr);
        SCOPED_TRACE(window->windowTitle().toStdString());
        const CTarlonDoc* doc = view->GetDocument();
        const std::string gate(TextView(doc->m_szGateString));
        const bool dna = window == g_DnaFrames[Slot("FITC-A")] || window == g_DnaFrames[Slot("FSC-A")];
        if (dna) {
            ++dnaWindows;
            ASSERT_FALSE(gate.empty());
        }
        const gatingtest::DrawnPage page = gatingtest::DrawPage(*view);
        std::vector<const gatingtest::DrawnText*> checked;
        bool gateDrawn = false, countDrawn = false, dateDrawn = false;
        for (const gatingtest::DrawnText& t : page.texts) {
            const bool isGate = !gate.empty() && (t.text == gate || (t.text.size() > 3 && t.text.ends_with("...") &&
                                                                      gate.starts_with(t.text.substr(0, t.text.size() - 3))));
            const bool isCount = t.text.find("/") != std::string::npos && t.text.find("=") != std::string::npos &&
                                 t.text.ends_with("%");
            const bool isTotal = t.text.starts_with("Total Cells = ");
            const bool isDate = t.text.size() == 8 && t.text[2] == '/' && t.text[5] == '/';
            if (!isGate && !isCount && !isTotal && !isDate) continue;
            gateDrawn |= isGate;
            countDrawn |= isCount || isTotal;
            dateDrawn |= isDate;
            EXPECT_GE(t.ink, 8) << '"' << t.text << '"';
            EXPECT_TRUE(QRectF(view->rect()).contains(t.box.adjusted(0.5, 0.5, -0.5, -0.5))) << t.text;
            checked.push_back(&t);
        }
        EXPECT_TRUE(countDrawn);
        if (dna) {
            EXPECT_TRUE(gateDrawn);
            EXPECT_TRUE(dateDrawn);
        }
        for (std::size_t a = 0; a < checked.size(); ++a)
            for (std::size_t b = a + 1; b < checked.size(); ++b)
                if (checked[a]->text != checked[b]->text || checked[a]->box.top() != checked[b]->box.top()) {
                    EXPECT_FALSE(checked[a]->box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(checked[b]->box))
                        << checked[a]->text << " and " << checked[b]->text;
                }
    }
    EXPECT_EQ(dnaWindows, 2);
}
