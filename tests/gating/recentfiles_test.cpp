// The File menu's recent files, driven as a user drives them: files read with File, Open and
// documents written with Save join the list, which outlives the program; after a restart an
// entry opens its file again the way it was first opened.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/filenamedialogs.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "input/inputblocks.h"
#include "res/commands.h"
#include "support/fcswriter.h"
#include "gatingtest.h"

namespace {

using gatingtest::FileOpen;

// An FCS 2.0 histogram file: one peak at channel 60.
std::string WriteHistogramFile(const std::string& path) {
    testsupport::FcsLayout layout;
    layout.mode = 'U';
    layout.params = {{"FL2-A", 32, 256}};
    std::vector<uint32_t> counts(256, 0);
    for (int c = 0; c < 256; ++c) counts[c] = static_cast<uint32_t>(1000.0 * std::exp(-0.5 * std::pow((c - 60) / 3.0, 2)) + 5);
    layout.histograms = {counts};
    return testsupport::WriteFcs(path, layout);
}

QMenu* FileMenu() {
    for (QAction* a : TarlonApp().m_pMainWnd->menuBar()->actions())
        if (a->menu() != nullptr && a->text() == QStringLiteral("&File")) return a->menu();
    return nullptr;
}

// The recent-file entries of the File menu as it opens: the texts of the entries shown.
std::vector<std::string> RecentEntriesShown() {
    QMenu* file = FileMenu();
    if (file == nullptr) return {};
    emit file->aboutToShow();
    std::vector<std::string> shown;
    for (int id = cmd::ID_FILE_MRU_FILE1; id <= cmd::ID_FILE_MRU_FILE4; ++id) {
        QAction* a = TarlonApp().m_pMainWnd->Action(id);
        if (a != nullptr && file->actions().contains(a) && a->isVisible()) shown.push_back(a->text().toStdString());
    }
    return shown;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Entry k (1-based) of the list, as it opens the file it names and leaves the entry's status tip.
std::string ChooseRecentEntry(int k) {
    emit FileMenu()->aboutToShow();
    QAction* a = TarlonApp().m_pMainWnd->Action(cmd::ID_FILE_MRU_FILE1 + k - 1);
    if (a == nullptr || !a->isEnabled()) return "(not enabled)";
    const std::string path = a->statusTip().toStdString();
    a->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return path;
}

TEST_F(FileOpen, RecentFilesReopenFromTheFileMenuAfterARestart) {
    // A fresh program lists nothing: one greyed "Recent File".
    EXPECT_EQ(RecentEntriesShown(), std::vector<std::string>{"Recent File"});
    EXPECT_FALSE(TarlonApp().m_pMainWnd->Action(cmd::ID_FILE_MRU_FILE1)->isEnabled());

    std::vector<std::string> files;
    for (const char* name : {"a.fcs", "b.fcs", "c.fcs", "d.fcs", "e.fcs"}) files.push_back(WriteHistogramFile(tmp.file(name)));
    g_bCloseAllPrevAsked = 1;
    Open(files[0]);
    Open(files[1]);
    Open(files[2]);
    Open(files[3], "BD (*)");
    ASSERT_EQ(Windows(), 4u) << boxes.last();
    // d's analysis fitted and saved with Save and the save dialog's proposed name.
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_AUTOFIT));
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<CExportTrlnDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->OnOK();
    });
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_SAVE));
    const std::string document = trln + "/d.fcs.Trln";
    ASSERT_TRUE(std::filesystem::exists(document));
    Open(files[4]);
    ASSERT_EQ(Windows(), 5u) << boxes.last();

    // Newest first, four at most.
    const std::vector<std::string> expected = {files[4], document, files[3], files[2]};
    const auto expectListed = [](const std::vector<std::string>& paths) {
        const std::vector<std::string> shown = RecentEntriesShown();
        ASSERT_EQ(shown.size(), paths.size());
        for (std::size_t k = 0; k < paths.size(); ++k) {
            EXPECT_EQ(shown[k].rfind("&" + std::to_string(k + 1) + " ", 0), 0u) << shown[k];
            EXPECT_TRUE(EndsWith(shown[k], std::filesystem::path(paths[k]).filename().string())) << shown[k];
            EXPECT_EQ(TarlonApp().m_pMainWnd->Action(cmd::ID_FILE_MRU_FILE1 + static_cast<int>(k))->statusTip().toStdString(),
                      paths[k]);
        }
    };
    expectListed(expected);

    g_bSuppressSavePrompt = 1;
    RestartProgram();
    g_bCloseAllPrevAsked = 1;
    boxes.clear();
    ASSERT_EQ(Windows(), 0u);
    expectListed(expected);
    // The list lives beside the settings, never in them.
    EXPECT_EQ(testsupport::ReadFileBytes(g_SettingsFile.str()).find("e.fcs"), std::string::npos);

    // A file gone since: named, taken off the list, nothing opened.
    std::filesystem::remove(files[2]);
    EXPECT_EQ(ChooseRecentEntry(4), files[2]);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find(files[2]), std::string::npos) << boxes.last();
    EXPECT_EQ(Windows(), 0u);
    expectListed({files[4], document, files[3]});

    // The BD file opens as BD again, into its own analysis window, and comes first.
    EXPECT_EQ(ChooseRecentEntry(3), files[3]);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    EXPECT_EQ(std::string(TextView(cDataFileInfo_Saved.DataFileType)), "BD");
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->m_nMode, kModeDnaHistogram);
    expectListed({files[3], files[4], document});

    // The document file opens as a document.
    EXPECT_EQ(ChooseRecentEntry(3), document);
    ASSERT_EQ(Windows(), 2u) << boxes.last();
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetTitle(), "d.fcs.Trln");
    EXPECT_EQ(Active()->m_bOpenedFromFile, 1);
    expectListed({document, files[3], files[4]});

    // e, opened as FCS.
    EXPECT_EQ(ChooseRecentEntry(3), files[4]);
    ASSERT_EQ(Windows(), 3u) << boxes.last();
    EXPECT_EQ(std::string(TextView(cDataFileInfo_Saved.DataFileType)), "FCS");
    EXPECT_EQ(boxes.count(), 1u) << boxes.last();
}

}  // namespace
