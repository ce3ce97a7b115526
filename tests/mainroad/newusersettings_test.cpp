// A new user (the site settings only, no Tarlon.ini yet) and the settings a session leaves for
// the next: the defaults a result depends on are the site's until the user sets one, a choice
// made for one document stays with it, and the user's file keeps only what the user set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <functional>
#include <string>

#include "app/appglobals.h"
#include "app/batchdialogs.h"
#include "app/g2g1ratiodialog.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "modeldialogs/searchlodialog.h"
#include "platform/profile.h"
#include "res/commands.h"
#include "startedprogram.h"
#include "support/shareddata.h"
#include "support/tempdir.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::SharedDataFile;

class NewUserSettings : public testsupport::StartedProgram {
protected:
    // The user's settings file as the program left it ("" when there is none).
    std::string UserFile() const { return ReadFileBytes(tmp.file("user") + "/Tarlon.ini"); }

    // A count file opened with File, Open (type ASCII) and, when asked, AutoFitted with F7: its
    // window's document.
    CTarlonDoc* OpenCounts(CMainFrame& frame, const char* name, bool autofit = true) {
        {
            const KeepEarlierWindows keep;
            OpenWithDialog(frame, SharedDataFile(std::string("hist/") + name), "ASCII (*)");
        }
        CTarlonDoc* doc = TarlonApp().ActiveDocument();
        EXPECT_NE(doc, nullptr) << boxes.last();
        if (doc != nullptr && autofit) {
            EXPECT_TRUE(PressKey(frame, Qt::Key_F7, cmd::ID_AUTOFIT));
        }
        return doc;
    }

    // What the page says: its interpretation and its result panel.
    static std::string Page(const CTarlonDoc& doc) {
        std::string page = Verdict(doc);
        for (int i = 1; i <= doc.m_pRegionStats->PanelLineCount; ++i)
            page += std::string(TextView(doc.m_pResultBlock->PanelLines(i))) + "\n";
        return page;
    }

    // What the page concludes: its interpretation.
    static std::string Verdict(const CTarlonDoc& doc) {
        std::string lines;
        for (int i = 1; i <= doc.m_pResultBlock->InterpLineCount; ++i)
            lines += std::string(TextView(doc.m_pResultBlock->InterpLines(i))) + "\n";
        return lines;
    }

    // G2/G1 = from the Analyze menu, the value typed into its dialog and OK pressed.
    static void SetG2G1Ratio(CMainFrame& frame, const char* typed) {
        QTimer::singleShot(0, [typed] {
            auto* dlg = dynamic_cast<CG2G1Ratio*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr) << "no G2/G1 Ratio dialog";
            dlg->TypeInto(CG2G1Ratio::IDC_RATIO, QString::fromLatin1(typed));
            dlg->ClickButton(platform::IDOK);
        });
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_G2G1_RATIO));
        QApplication::processEvents();
        // The main window comes back to the front when the dialog goes, as on a desktop.
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }
};

// rpe-13h: the site's G2/G1 ratio of 2 reads one diploid cycle; the program's own 1.97 names its
// G2/M a tetraploid population that cannot be excluded.
TEST_F(NewUserSettings, ANewUserFitsWithTheSiteSettingsAndKeepsOnlyWhatTheyChose) {
    ASSERT_EQ(UserFile(), "");
    CMainFrame& frame = Start();
    CTarlonDoc* doc = OpenCounts(frame, "rpe-13h.256.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_DOUBLE_EQ(doc->m_pDataVars->dblG2G1Ratio, 2.0);
    EXPECT_DOUBLE_EQ(doc->m_pDataVars->SearchLo, double(0.1f));
    const std::string first = Page(*doc);
    EXPECT_NE(first.find("No abnormal DNA content is observed."), std::string::npos) << first;
    EXPECT_EQ(first.find("tetraploid"), std::string::npos) << first;

    // The first exit makes the user's file; it holds none of the defaults the user never set,
    // which go on following the site file.
    CMainFrame& next = Restart();
    const std::string written = UserFile();
    ASSERT_NE(written, "");
    for (const char* key : {"DataRange=", "G21=", "SearchLo="}) EXPECT_EQ(written.find(key), std::string::npos) << key;
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    // The next day: the same page.
    doc = OpenCounts(next, "rpe-13h.256.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Page(*doc), first);

    // A site that changes its defaults changes them for this user too.
    const std::string site = tmp.file("common") + "/Supervisor.ini";
    ASSERT_TRUE(platform::WritePrivateProfileString("DataVars", "G21", "1.970000", site));
    CMainFrame& third = Restart();
    doc = OpenCounts(third, "rpe-13h.256.txt", false);
    ASSERT_NE(doc, nullptr);
    EXPECT_DOUBLE_EQ(doc->m_pDataVars->dblG2G1Ratio, double(1.97f));
}

// Analyze, Data Range 512 and a G1 search limit set for one 1024-channel file: that file's own.
// The next file and the next session open at the default range with the default limit.
TEST_F(NewUserSettings, ARangeAndASearchLimitChosenForOneFileStayWithIt) {
    CMainFrame& frame = Start();
    CTarlonDoc* doc = OpenCounts(frame, "rpe-13h.1024.txt", false);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_pHistData->NumChannels, 256);
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_DATA_RANGE_512));
    ASSERT_EQ(doc->m_pHistData->NumChannels, 512);
    // Search G1 with a channel typed and OK.
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_SEARCH_G1));
    ASSERT_TRUE(doc->m_pDlgSearchLo->HasWindow());
    doc->m_pDlgSearchLo->TypeInto(CSearchLoDialog::IDC_CHANNEL, QStringLiteral("30"));
    doc->m_pDlgSearchLo->ClickButton(platform::IDOK);
    const double chosenLimit = doc->m_pDataVars->SearchLo;
    EXPECT_NE(chosenLimit, double(0.1f));
    ASSERT_TRUE(PressKey(frame, Qt::Key_F7, cmd::ID_AUTOFIT));
    EXPECT_EQ(doc->m_pHistData->NumChannels, 512);
    EXPECT_EQ(doc->m_pDataVars->SearchLo, chosenLimit);

    // The next file of the session opens at the defaults; the first keeps its own.
    CTarlonDoc* other = OpenCounts(frame, "rpe-6h.1024.txt", false);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, doc);
    EXPECT_EQ(other->m_pHistData->NumChannels, 256);
    EXPECT_DOUBLE_EQ(other->m_pDataVars->SearchLo, double(0.1f));
    EXPECT_EQ(doc->m_pHistData->NumChannels, 512);
    EXPECT_EQ(doc->m_pDataVars->DataRange, 512);

    // And the next session.
    CMainFrame& next = Restart();
    for (const char* key : {"DataRange=", "SearchLo="}) EXPECT_EQ(UserFile().find(key), std::string::npos) << key;
    doc = OpenCounts(next, "rpe-13h.1024.txt", false);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_pHistData->NumChannels, 256);
    EXPECT_EQ(doc->m_pDataVars->DataRange, 256);
    EXPECT_DOUBLE_EQ(doc->m_pDataVars->SearchLo, double(0.1f));
}

// G2/G1 = is the user's default ratio: the page it is set on fits with it at its F7, every file
// opened later starts from it, and the next session keeps it.
TEST_F(NewUserSettings, TheG2G1RatioSetIsThePagesTheNextFilesAndTheNextSessions) {
    CMainFrame& frame = Start();
    // rpe-13h opened, G2/G1 = 1.90 set on its page, then F7: its G2 is held at 1.90 times its G1
    // (at the site's 2.000 it stands at 82.9).
    CTarlonDoc* doc = OpenCounts(frame, "rpe-13h.256.txt", false);
    ASSERT_NE(doc, nullptr);
    SetG2G1Ratio(frame, "1.90");
    EXPECT_FLOAT_EQ(g_fDefaultG2G1Ratio, 1.9f);
    ASSERT_TRUE(PressKey(frame, Qt::Key_F7, cmd::ID_AUTOFIT));
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipG2G1, 1.9, 1e-5);
    EXPECT_NEAR(doc->m_pPeakParams->dblDipG2Mean, 1.9 * doc->m_pPeakParams->dblDipG1Mean, 0.01);
    const std::string atOneNinety = Verdict(*doc);

    // A file opened afterwards starts from the ratio set.
    CTarlonDoc* other = OpenCounts(frame, "rpe-6h.256.txt");
    ASSERT_NE(other, nullptr);
    EXPECT_NEAR(other->m_pAnalysisVars->dblDipG2G1, 1.9, 1e-3);

    // The ratio set is written (after a file opened), the other defaults are not.
    CMainFrame& next = Restart();
    EXPECT_NE(UserFile().find("G21=1.900000\r\n"), std::string::npos);
    EXPECT_EQ(UserFile().find("SearchLo="), std::string::npos);
    doc = OpenCounts(next, "rpe-13h.256.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipG2G1, 1.9, 1e-5);
    // The same reading. (Its figures agree to a few hundredths of a percent: the page the ratio
    // was set on had its peaks' start values found at the ratio it was opened with.)
    EXPECT_EQ(Verdict(*doc), atOneNinety);
}

// "Save Tarlon Document" is off at every start: ticked in the batch options, the program ended and
// started again, the options show it off, and the settings file says so.
TEST_F(NewUserSettings, SavingTheDocumentIsOffAtEveryStartAndTheFileSaysSo) {
    CMainFrame& frame = Start();
    const std::string saved = tmp.file("Desktop") + "/saved.trln";
    // Runs `step` on the batch options dialog once it shows.
    const auto onOptions = [](std::function<void(CBATCHDLG&)> step) {
        QTimer::singleShot(0, [step = std::move(step)] {
            auto* dlg = dynamic_cast<CBATCHDLG*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr) << "no batch options";
            step(*dlg);
        });
    };
    onOptions([&saved](CBATCHDLG& dlg) {
        // The tick asks where the documents go.
        QTimer::singleShot(0, [&saved] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            files->selectFile(QString::fromStdString(saved));
            QMetaObject::invokeMethod(files, "accept");
        });
        dlg.ClickButton(CBATCHDLG::IDC_SAVE_TRLN);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CBATCHDLG::IDC_SAVE_TRLN));
        dlg.ClickButton(platform::IDOK);
    });
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_BATCH));
    ASSERT_EQ(TarlonApp().m_bAutoExport[kAutoExportTrln], 1);
    // Batch off again: the next start is a manual one.
    ASSERT_TRUE(frame.RunCommand(cmd::ID_BATCH));

    CMainFrame& next = Restart();
    EXPECT_NE(UserFile().find("autoexporttrln=N\r\n"), std::string::npos);
    bool shownTicked = true;
    onOptions([&shownTicked](CBATCHDLG& dlg) {
        shownTicked = dlg.IsDlgButtonChecked(CBATCHDLG::IDC_SAVE_TRLN);
        dlg.ClickButton(platform::IDCANCEL);
    });
    next.UpdateCommandUI();
    ASSERT_TRUE(next.RunCommand(cmd::ID_BATCH));
    EXPECT_FALSE(shownTicked);
}

}  // namespace
