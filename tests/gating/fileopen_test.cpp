// File, Open of real data files, headless: a histogram file becomes an analysis document, a
// list-mode file opens the Parameter Selection window, and a DNA window closed with gating
// becomes an analysis document whose histogram and fit are the input engine's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>
#include <QFileDialog>
#include <QMdiArea>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/batchlist.h"
#include "app/dataload.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/enginestate.h"
#include "gating/paramseldlg.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "input/inputdriver.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/engineroad.h"
#include "support/fcswriter.h"
#include "support/tempdir.h"
#include "gatingtest.h"

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

using gatingtest::FileOpen;
using gatingtest::combo;
using gatingtest::kData;

TEST_F(FileOpen, AHistogramFileBecomesAnAnalysisDocumentNamedAfterIt) {
    const testsupport::FcsLayout layout = testsupport::OnePeakHistogramSpec(60, 1000, 5);
    const std::vector<uint32_t>& counts = layout.histograms[0];
    const std::string path = testsupport::WriteFcs(tmp.file("dna hist.fcs"), layout);

    Open(path);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    CTarlonDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_nMode, kModeDnaHistogram);
    EXPECT_EQ(doc->GetTitle(), "dna_hist.fcs.Trln");
    EXPECT_EQ(doc->m_strAnalysisFile, "dna_hist.fcs.Trln");
    EXPECT_STREQ(doc->m_szShortName, "dna hist.fcs");
    EXPECT_EQ(std::string(g_DataDir), std::filesystem::path(path).parent_path().string());
    for (int c = 0; c < 256; ++c) ASSERT_FLOAT_EQ(doc->m_pResultBlock->Curve[kRawHistogram](c + 1), counts[c]) << c;
    EXPECT_EQ(g_pParamSelDlg, nullptr);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

TEST_F(FileOpen, ADamagedFileGivesOneMessageNamingItAndNoWindow) {
    for (const char* file : {"robust/corrupted.fcs", "robust/cyflow_cube_8.fcs"}) {
        boxes.clear();
        Open(kData + file);
        EXPECT_EQ(Windows(), 0u) << file;
        EXPECT_EQ(g_pParamSelDlg, nullptr) << file;
        ASSERT_EQ(boxes.count(), 1u) << file << ": " << boxes.last();
        EXPECT_NE(boxes.last().find(file), std::string::npos) << boxes.last();
        EXPECT_EQ(TarlonApp().m_nGatingDialogState, -1);
    }
}

TEST_F(FileOpen, AListModeFileOpensTheParameterSelectionWithItsParameters) {
    Open(kData + "dna/188-15.LMD");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    CMDIDialog& dlg = *g_pParamSelDlg;
    EXPECT_EQ(Windows(), 0u);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Parameter Selection on 188-15.LMD"));
    EXPECT_EQ(TarlonApp().m_nGatingDialogState, 1);
    const int n = cInputFlags_Saved.NumParameters;
    ASSERT_GE(n, 9);
    ASSERT_LE(n, 12);
    // Rows 0..n-1 name the file's parameters and can be gated or sent to DNA analysis.
    for (int i = 0; i < 12; ++i) {
        auto* c = combo(dlg, psel::kSlotParam + i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->placeholderText().toStdString(), i < n ? std::string(cInputDescriptor_Saved.ParameterName[i]) : "");
        EXPECT_EQ(dlg.GetDlgItem(psel::kGate1P + i)->isEnabled(), i < n) << i;
        EXPECT_EQ(dlg.GetDlgItem(psel::kToDna + i)->isEnabled(), i < n) << i;
    }
    EXPECT_EQ(combo(dlg, psel::kSlotParam)->placeholderText(), QStringLiteral("FS INT LIN"));
    // The two-parameter lists: the file's names, then the five (undefined) software parameters.
    QComboBox* x = combo(dlg, psel::kXParam);
    ASSERT_EQ(x->count(), n + 5);
    EXPECT_EQ(x->itemText(Slot("FL3 INT LIN")), QStringLiteral("FL3 INT LIN"));
    EXPECT_TRUE(x->itemText(n).isEmpty());
    // Software rows cannot be gated before they are defined; protocols can be saved.
    EXPECT_FALSE(dlg.GetDlgItem(psel::kGate1P + 12)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(psel::kSaveProtocol)->isEnabled());
    // While the selection runs File, Open is off.
    TarlonApp().m_pMainWnd->UpdateCommandUI();
    EXPECT_FALSE(TarlonApp().m_pMainWnd->Action(cmd::ID_FILE_OPEN_BATCH)->isEnabled());
}

// The DNA histogram and AutoFit of the input engine alone, as the engine tests measure them.
struct Reference {
    std::vector<float> histogram;
    int32_t total = 0;
    double g1 = 0, s = 0, g2 = 0, g1Mean = 0;
};

Reference EngineReference(const std::string& path, const char* parameter) {
    Reference r;
    testsupport::StartEngineWithDefaultSettings();
    TextCopy(DataFileName, path);
    TextCopy(cDataFileInfo.DataFileType, "FCS");
    TextCopy(cDataFileInfo.DataFileTitle, "188-15.LMD");
    int16_t mode = 1, event = 1, done = 0;
    cInputDriver(&mode, &event, &done);
    int slot = -1;
    for (int p = 0; p < cInputFlags.NumParameters; ++p)
        if (std::strcmp(cInputDescriptor.ParameterName[p], parameter) == 0) slot = p;
    cGateCounters.Regate = 1;
    cGateCounters.DnaRun = cGateCounters.DnaRunEnd = 0;
    cInputDescriptor.HistKind = 1;
    cInputDescriptor.HistParameter = static_cast<int16_t>(slot);
    cInputDescriptor.CurrentParameter = static_cast<int16_t>(slot + 1);
    mode = 1;
    event = 6;
    cInputDriver(&mode, &event, &done);
    r.total = cHistData.HistTotal;
    for (int c = 1; c <= kChannels; ++c) r.histogram.push_back(RawHistogram(c));
    const testsupport::FitRun run = testsupport::AutoFit();
    EXPECT_TRUE(run.converged);
    r.g1 = cAnalysisVars.dblDipPctG1;
    r.s = cAnalysisVars.dblDipPctS;
    r.g2 = cAnalysisVars.dblDipPctG2;
    r.g1Mean = cPeakParams.dblDipG1Mean;
    cFreeDynamic_Ydat();
    ResetEngineGlobals();
    return r;
}

TEST_F(FileOpen, ADnaParameterClosedWithGatingBecomesTheInputEnginesHistogramAndFit) {
    const std::string path = kData + "dna/188-15.LMD";
    // The reference runs on the engine's blocks before the program reads the file again.
    TarlonApp().ExitInstance();
    const Reference ref = EngineReference(path, "FL3 INT LIN");
    ASSERT_GT(ref.total, 10000);
    RecreateTarlonApp();
    ASSERT_TRUE(TarlonApp().InitInstance(""));
    TextCopy(g_TrlnDir, trln);

    Open(path);
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    const int slot = Slot("FL3 INT LIN");
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + slot));
    ASSERT_NE(g_DnaFrames[slot], nullptr);
    CTarlonDoc* window = Active();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_nMode, kModeReset);
    EXPECT_EQ(window->m_pHistData->HistTotal, ref.total);
    EXPECT_EQ(cGateCounters_Saved.DnaCount, 1);
    EXPECT_EQ(cInputDescriptor_Saved.DnaParamList(1), slot + 1);

    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    Settle();
    EXPECT_EQ(g_pParamSelDlg, nullptr);
    EXPECT_EQ(g_DnaFrames[slot], nullptr);
    EXPECT_EQ(TarlonApp().m_nGatingDialogState, -1);
    ASSERT_EQ(Windows(), 1u);
    CTarlonDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_nMode, kModeDnaHistogram);
    EXPECT_EQ(doc->GetTitle().rfind("188-15.LMD", 0), 0u) << doc->GetTitle();
    EXPECT_EQ(doc->m_pHistData->HistTotal, ref.total);
    for (int c = 0; c < kChannels; ++c)
        ASSERT_FLOAT_EQ(doc->m_pResultBlock->Curve[kRawHistogram](c + 1), ref.histogram[c]) << c;
    EXPECT_EQ(doc->m_pStates->states, 639);

    // AutoFit gives the phases the engine alone gives, the ones the engine's real-file test pins
    // (G1 96.0 %, S 1.3 %, G2 2.7 %, G1 at channel 98.4).
    doc->AutoFit();
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctG1, ref.g1, 1e-6);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctS, ref.s, 1e-6);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctG2, ref.g2, 1e-6);
    EXPECT_NEAR(doc->m_pPeakParams->dblDipG1Mean, ref.g1Mean, 1e-6);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctG1, 96.0, 0.05);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctS, 1.3, 0.05);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctG2, 2.7, 0.05);
    EXPECT_NEAR(doc->m_pPeakParams->dblDipG1Mean, 98.4, 0.05);
    std::printf("[ 188-15.LMD ] G1 %.2f%%  S %.2f%%  G2 %.2f%%  G1 mean %.2f\n", doc->m_pAnalysisVars->dblDipPctG1,
                doc->m_pAnalysisVars->dblDipPctS, doc->m_pAnalysisVars->dblDipPctG2, doc->m_pPeakParams->dblDipG1Mean);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

TEST_F(FileOpen, EveryDnaFileOfTheCollectionReachesAnAnalysisDocumentThroughTheSelection) {
    struct DnaFile {
        const char* file;
        const char* parameter;  // the DNA parameter named in the collection's notes
    };
    const DnaFile files[] = {
        {"08.328", "FL2-A"},        {"188-15.LMD", "FL3 INT LIN"}, {"222.LMD", "FL3 INT LIN"},
        {"350.LMD", "FL3 INT LIN"}, {"734.LMD", "FL3 INT LIN"},    {"A01-A01", "FITC-A"},
        {"A01-A02", "FITC-A"},      {"brdu-Data.001", "FL3-A"},    {"vac", "FL2-A"},
    };
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    for (const DnaFile& f : files) {
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        Open(kData + "dna/" + f.file);
        ASSERT_NE(g_pParamSelDlg, nullptr) << f.file << ": " << boxes.last();
        int slot = Slot(f.parameter);
        for (int p = 0; slot < 0 && p < cInputFlags_Saved.NumParameters; ++p)
            if (std::strncmp(cInputDescriptor_Saved.ParameterName[p], f.parameter, std::strlen(f.parameter)) == 0) slot = p;
        ASSERT_GE(slot, 0) << f.file;
        const int32_t events = cInputDescriptor_Saved.EventCount;
        // A file of the previous file's instrument gets its DNA window back from "Last.Pro".
        if (!g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + slot)) {
            ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + slot)) << f.file;
        }
        ASSERT_NE(g_DnaFrames[slot], nullptr) << f.file;
        ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK)) << f.file;
        Settle();
        ASSERT_EQ(g_pParamSelDlg, nullptr) << f.file;
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr) << f.file;
        EXPECT_EQ(doc->m_nMode, kModeDnaHistogram) << f.file;
        // No gate: every event with a channel is in the histogram, ready for a fit.
        EXPECT_GT(doc->m_pHistData->HistTotal, events * 9 / 10) << f.file;
        EXPECT_LE(doc->m_pHistData->HistTotal, events) << f.file;
        EXPECT_EQ(doc->m_pStates->states, 639) << f.file;
    }
    for (const auto& m : boxes.messages()) EXPECT_EQ(m.text, "ListMode Type Mismatch!.  Protocol will be reset.");
}

class PickedNames : public FileOpen {
protected:
    // Picks `names` in the file list the open dialog shows, as a user clicks them (the first alone,
    // the others with Ctrl), and presses the dialog's Open button. A dialog that is still open after
    // the press is closed with Cancel, and the result says so.
    bool PickInListAndPressOpen(const std::string& folder, const std::vector<std::string>& names) {
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Whatever fails below, the dialog does not wait for ever.
            struct CloseLeftOpen {
                QFileDialog* dialog;
                bool& stayedOpen;
                ~CloseLeftOpen() {
                    QCoreApplication::processEvents();
                    if (dialog->isVisible()) {
                        stayedOpen = true;
                        dialog->reject();
                    }
                }
            } closer{dialog, stayedOpen};
            dialog->selectNameFilter(QStringLiteral("FCS (*)"));
            dialog->setDirectory(QString::fromStdString(folder));
            // The view the dialog shows (the detail view unless the user switched to the list).
            QAbstractItemView* list = nullptr;
            for (const char* viewName : {"treeView", "listView"}) {
                auto* view = dialog->findChild<QAbstractItemView*>(QLatin1String(viewName));
                if (view != nullptr && view->isVisible()) list = view;
            }
            ASSERT_NE(list, nullptr);
            const auto rowOf = [list](const std::string& name) {
                QAbstractItemModel* model = list->model();
                const QModelIndex root = list->rootIndex();
                for (int r = 0; r < model->rowCount(root); ++r) {
                    const QModelIndex i = model->index(r, 0, root);
                    if (i.data(QFileSystemModel::FileNameRole).toString() == QString::fromStdString(name)) return i;
                }
                return QModelIndex();
            };
            // The folder is read in the background.
            for (int wait = 0; wait < 500 && !rowOf(names.back()).isValid(); ++wait) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            bool first = true;
            for (const std::string& name : names) {
                const QModelIndex i = rowOf(name);
                ASSERT_TRUE(i.isValid()) << name;
                list->scrollTo(i);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                                  list->visualRect(i).center());
                first = false;
            }
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            QPushButton* open = buttons->button(QDialogButtonBox::Open);
            ASSERT_NE(open, nullptr);
            QTest::mouseClick(open, Qt::LeftButton);
        });
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        EXPECT_TRUE(frame.RunCommand(cmd::ID_FILE_OPEN_BATCH));
        Settle();
        return !stayedOpen;
    }
};

// Names that hold a line break, a carriage return or a double quote are picked in the open
// dialog's list and opened with its Open button, alone and together with a plain name: each
// file opens (the first at once, the others with Get Next File), under its own name. (The name
// field shows such a pick altered, or split at the '"'; the dialog opens what is picked.)
TEST_F(PickedNames, NamesWithLineBreaksCarriageReturnsAndQuotesOpenFromTheList) {
    const std::string folder = tmp.file("odd names");
    std::filesystem::create_directories(folder);
    const std::vector<std::string> odd = {"line\nbreak.fcs", "carriage\rreturn.fcs", "say \"hi\".fcs"};
    for (const std::string& name : odd)
        testsupport::WriteFcs(folder + "/" + name, testsupport::OnePeakHistogramSpec(60, 1000, 5));
    testsupport::WriteFcs(folder + "/plain.fcs", testsupport::OnePeakHistogramSpec(60, 1000, 5));
    g_bCloseAllPrevAsked = 1;
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    for (const std::string& name : odd) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(PickInListAndPressOpen(folder, {name})) << "Open did nothing";
        ASSERT_EQ(Windows(), 1u) << boxes.last();
        ASSERT_NE(Active(), nullptr);
        EXPECT_EQ(std::string(Active()->m_szShortName), name.substr(0, 13));
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        TarlonApp().OnCloseAllWindows();
        Settle();
    }
    // All of them at once with the plain one: one file now, the next at each Get Next File.
    std::vector<std::string> all = odd;
    all.insert(all.begin() + 2, "plain.fcs");
    EXPECT_TRUE(PickInListAndPressOpen(folder, all)) << "Open did nothing";
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    std::set<std::string> listed;
    for (int k = 0; k <= g_BatchLast; ++k) listed.insert(g_BatchFileNames[k]);
    EXPECT_EQ(listed, std::set<std::string>(all.begin(), all.end()));
    for (std::size_t k = 1; k < all.size(); ++k) {
        // The windows of the files before stay open (the run's close question answered so).
        g_bCloseAllPrevAsked = 1;
        g_bClosePromptShown = 1;
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_NEXT));
        Settle();
    }
    std::set<std::string> opened;
    for (platform::CChildFrame* child : frame.Children())
        opened.insert(dynamic_cast<CTarlonDoc*>(child->GetActiveDocument())->m_szShortName);
    std::set<std::string> expected;
    for (const std::string& name : all) expected.insert(name.substr(0, 13));
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A name that begins with a quote, picked in the dialog's file list alone and then with a plain
// one. The dialog writes the picks into the name field, each in quotes (""quoted start.fcs"
// "plain.fcs""), and reads that field back as it changes: the field names the folder, which joins
// the picks, and Open then only went to that folder and emptied the field. What is picked opens.
TEST_F(PickedNames, ANameBeginningWithAQuoteOpensWhenTheNameFieldCannotHoldIt) {
    const std::string folder = tmp.file("quote start");
    std::filesystem::create_directories(folder);
    const std::vector<std::string> names = {"\"quoted start.fcs", "plain.fcs"};
    for (const std::string& name : names)
        testsupport::WriteFcs(folder + "/" + name, testsupport::OnePeakHistogramSpec(60, 1000, 5));
    g_bCloseAllPrevAsked = 1;
    EXPECT_TRUE(PickInListAndPressOpen(folder, {names[0]})) << "Open did nothing";
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    EXPECT_EQ(std::string(Active()->m_szShortName), names[0].substr(0, 13));
    TarlonApp().OnCloseAllWindows();
    Settle();
    EXPECT_TRUE(PickInListAndPressOpen(folder, names)) << "Open did nothing";
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    std::set<std::string> listed;
    for (int k = 0; k <= g_BatchLast; ++k) listed.insert(g_BatchFileNames[k]);
    EXPECT_EQ(listed, std::set<std::string>(names.begin(), names.end()));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

}  // namespace
