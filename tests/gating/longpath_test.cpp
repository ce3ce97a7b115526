// Paths longer than the 259 characters of a fixed field: a data file, a batch and the
// saved-analysis folder at such a path are used whole or refused by name, never cut into the
// name of another file (a "twin" lies at each cut path here to show it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "gatingtest.h"
#include "res/commands.h"
#include "platform/folders.h"
#include "support/batchchoice.h"
#include "support/fcswriter.h"

using gatingtest::FileOpen;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFieldChars = 259;

// A histogram file with one Gaussian peak centred on `peak`.
std::string WriteHistogram(const std::string& path, double peak) {
    testsupport::FcsLayout layout;
    layout.mode = 'U';
    layout.params = {{"FL2-A", 32, 256}};
    std::vector<uint32_t> counts(256, 0);
    for (int c = 0; c < 256; ++c)
        counts[c] = static_cast<uint32_t>(1000.0 * std::exp(-0.5 * std::pow((c - peak) / 3.0, 2)) + 5);
    layout.histograms = {counts};
    return testsupport::WriteFcs(path, layout);
}

// A folder under `base` whose path is `length` characters long (made, with its parents).
std::string DeepFolder(const std::string& base, std::size_t length) {
    std::string folder = base;
    while (folder.size() < length) {
        const std::size_t left = length - folder.size() - 1;  // the separator
        std::size_t part = std::min<std::size_t>(left, 120);
        if (left - part == 1) --part;  // never leave room for a bare separator only
        folder += "/" + std::string(part, 'd');
    }
    fs::create_directories(folder);
    return folder;
}

class LongPaths : public FileOpen {
protected:
    // Chooses `path` in the file dialog the next command opens, as a user does.
    static void ChooseInNextDialog(const std::string& path) {
        QTimer::singleShot(0, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    static bool Run(int command) {
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        return frame.RunCommand(command);
    }
};

TEST_F(LongPaths, ADataFileBeyondTheFieldIsRefusedByNameAndItsCutTwinIsNeverRead) {
    // The file's path is 300 characters; the first 259 of them name another file.
    const std::string folder = DeepFolder(tmp.file("data"), 240);
    const std::string name = "sample-" + std::string(300 - folder.size() - 1 - 16, 'n') + "-peak.fcs";
    const std::string path = WriteHistogram(folder + "/" + name, 60.0);
    ASSERT_EQ(path.size(), 300u);
    WriteHistogram(path.substr(0, kFieldChars), 120.0);

    Open(path);
    EXPECT_EQ(Windows(), 0u) << (Active() ? Active()->GetTitle() : "");
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_NE(boxes.last().find(path), std::string::npos) << boxes.last();
    EXPECT_EQ(TarlonApp().m_nGatingDialogState, -1);

    // A file in the same folder whose path fits opens as itself.
    boxes.clear();
    const std::string fits = WriteHistogram(folder + "/short.fcs", 60.0);
    Open(fits);
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    EXPECT_EQ(std::string(TextView(DataFileName_Saved)), fits);
    EXPECT_EQ(g_DataDir.str(), folder);
}

TEST_F(LongPaths, ABatchAnalysesTheFilesThatFitAndNamesTheOneThatDoesNot) {
    const std::string folder = DeepFolder(tmp.file("data"), 230);
    const std::string first = WriteHistogram(folder + "/first.fcs", 60.0);
    const std::string longName = "second-" + std::string(300 - folder.size() - 1 - 16, 'n') + "-peak.fcs";
    const std::string second = WriteHistogram(folder + "/" + longName, 60.0);
    WriteHistogram(second.substr(0, kFieldChars), 120.0);

    // An AutoFit batch with a statistics row per file.
    const std::string stats = tmp.file("stats.xls");
    testsupport::ChooseAutoFitBatchWithStatistics(stats);
    TarlonApp().OpenSelectedFiles({first, second}, 4);
    ASSERT_TRUE(RunToEnd());

    // The first file's row; the second is named in a message, and its row says it was skipped
    // and why (the file its cut path names is never read).
    std::ifstream in(stats);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 4u) << boxes.last();
    EXPECT_NE(rows[2].find("first.fcs"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("\tSkipped: The path is longer than"), std::string::npos) << rows[3];
    EXPECT_NE(rows[3].find(second), std::string::npos) << rows[3];
    // The end message names it, cut to fit the screen; the batch log keeps its whole path.
    EXPECT_NE(boxes.last().find("second-nnn"), std::string::npos) << boxes.last();
    EXPECT_NE(gatingtest::ReadFileBytes(platform::JoinPath(g_UserFolder, "Batch.log")).find(second), std::string::npos);
}

// A list-mode batch whose second file lacks the chosen parameter: its "Skipped" row is refused by
// name like the analysed file's, and the file the cut statistics path names stays as it was.
TEST_F(LongPaths, ASkippedFilesRowIsRefusedByNameAndNeverWrittenToTheCutPath) {
    const std::string folder = DeepFolder(tmp.file("stats"), 280);
    const std::string stats = folder + "/" + std::string(300 - folder.size() - 1 - 4, 's') + ".xls";
    ASSERT_EQ(stats.size(), 300u);
    const std::string twin = stats.substr(0, kFieldChars);
    testsupport::WriteFileBytes(twin, "twin");

    testsupport::ChooseAutoFitBatchWithStatistics(stats);
    TarlonApp().OpenSelectedFiles({gatingtest::kData + "dna/08.328", gatingtest::kData + "dna/188-15.LMD"}, 4);
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + Slot("FL2-A")));
    ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
    ASSERT_TRUE(RunToEnd(300));

    EXPECT_EQ(testsupport::ReadFileBytes(twin), "twin");
    EXPECT_FALSE(fs::exists(stats));
    int named = 0;
    for (const auto& m : boxes.messages()) named += m.text.find(stats) != std::string::npos ? 1 : 0;
    // The analysed file's row and the skipped file's row.
    EXPECT_GE(named, 2) << boxes.last();
}

TEST_F(LongPaths, SaveAllAfterOpeningASavedAnalysisFromADeepFolderWritesIntoThatFolder) {
    // A saved analysis in a folder of 280 characters; the folder its path cut at 259 names
    // exists too, and must stay empty.
    const std::string deep = DeepFolder(tmp.file("saved"), 280);
    const std::string cut = deep.substr(0, kFieldChars);
    fs::create_directories(cut);
    Open(WriteHistogram(tmp.file("sample.fcs"), 60.0));
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    const std::string saved = deep + "/sample.trln";
    Active()->OnAutoFit();  // Save All takes fitted analyses
    ASSERT_TRUE(Active()->SaveToFile(saved));
    TarlonApp().m_pMainWnd->MDIGetActive()->close();
    Settle();
    ASSERT_EQ(Windows(), 0u);

    // File, Open Existing Document; then Save All.
    boxes.clear();
    g_bCloseAllPrevAsked = 1;
    ChooseInNextDialog(saved);
    ASSERT_TRUE(Run(cmd::ID_OPEN_EXISTING_DOCUMENT));
    Settle();
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    EXPECT_EQ(g_TrlnDir.str(), deep);
    ASSERT_TRUE(Run(cmd::ID_SAVE_ALL_DOCUMENTS));
    Settle();

    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(deep))
        if (entry.is_regular_file()) written.push_back(entry.path().filename().string());
    EXPECT_EQ(written.size(), 2u) << boxes.last();
    std::size_t inCut = 0;
    for (const auto& entry : fs::directory_iterator(cut)) inCut += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(inCut, 0u);
}

}  // namespace
