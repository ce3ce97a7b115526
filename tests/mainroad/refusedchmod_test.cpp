// Saving on a folder that refuses permission changes, as a share mounted for all users, NFS that
// squashes every user to one, or a FAT stick does: the user may create and rename files there,
// never change their permissions. Documents, pictures, PDFs and the settings file are all saved;
// a replaced file keeps the permissions it could be created with.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "c-common/printjob.h"
#include "mainroad/startedprogram.h"
#include "support/pdfprint.h"
#include "support/refusedchmod.h"
#include "view/tarlonview.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInRefusingProcess = "TARLON_TEST_PERMISSIONS_REFUSED";

class RefusedPermissions : public testsupport::StartedProgram {
protected:
    // Runs this very test again in a process of its own where every permission change is refused
    // (the refusal cannot be taken back in a process): whether that run passed, its output said.
    static void RunInARefusingProcess() {
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kInRefusingProcess, "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(test.test_suite_name(), test.name())});
        ASSERT_TRUE(child.waitForStarted(60000));
        ASSERT_TRUE(child.waitForFinished(600000));
        const std::string said = child.readAll().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(child.exitCode(), 0) << said;
        EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
    }

    static mode_t Mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// On such a folder: Save All of a fitted analysis, Export Pictures of All Files, F5 to a new PDF
// and over an older one the user chose to replace, and the settings file written at the end. Each
// is written whole and nothing is said but the questions a user is asked (before, none of them
// was saved, each said "there is no permission to write in its folder").
TEST_F(RefusedPermissions, DocumentsPicturesPdfsAndTheSettingsAreSavedOnAFolderThatRefusesChmod) {
    // Where a real such folder is at hand (a `bindfs --chmod-deny` mount), it can be named here
    // and the same saves run there, the settings folder inside it, in this process.
    const char* real = std::getenv("TARLON_TEST_REFUSING_FOLDER");
    if (real == nullptr && std::getenv(kInRefusingProcess) == nullptr) {
        RunInARefusingProcess();
        return;
    }
    const fs::path share = real ? fs::path(real) / ("share-" + std::to_string(::getpid())) : tmp.path() / "share";
    fs::create_directories(share);
    if (real) ::setenv("TARLON_USER_DIR", (share / "user").c_str(), 1);
    CMainFrame& frame = Start();
    CTarlonApp& app = TarlonApp();
    TextCopy(g_TrlnDir, share.string());
    ASSERT_NE(FittedHistogram(frame, "plain", 15.0), nullptr);
    // Files from before, of a mode the umask does not give: a replaced file would get it back
    // where the folder allowed it.
    const mode_t keptMask = ::umask(022);
    const std::string older = (share / "report.pdf").string();
    testsupport::WriteFileBytes(older, "%PDF-1.4 an older print\n");
    const std::string settings = g_SettingsFile.str();
    ASSERT_FALSE(settings.empty());
    testsupport::WriteFileBytes(settings, testsupport::ReadFileBytes(settings) + "; a line the next write drops\r\n");
    if (!real) {
        ASSERT_EQ(::chmod(older.c_str(), 0664), 0);
        ASSERT_EQ(::chmod(settings.c_str(), 0664), 0);
        std::string why;
        ASSERT_TRUE(testsupport::RefusePermissionChanges(why)) << why;
    }
    ASSERT_EQ(::chmod(older.c_str(), 0600), -1);
    ASSERT_EQ(errno, EPERM);

    boxes.clear();
    boxes.Answer(kAnswerOk);  // Save All's note of the folder
    EXPECT_TRUE(frame.RunCommand(cmd::ID_SAVE_ALL_DOCUMENTS));
    EXPECT_EQ(boxes.count(), 1u) << boxes.last();
    const std::string document = (share / "plain.Trln").string();
    EXPECT_GT(testsupport::ReadFileBytes(document).size(), 1000u);
    EXPECT_EQ(Mode(document), 0644u);

    std::snprintf(app.m_szPictureExt, sizeof app.m_szPictureExt, "%s", "PNG");
    TheViewHooks().choosePictureFile = [&](const std::string&, const std::string& proposed, int) {
        return (share / proposed).string();
    };
    boxes.clear();
    app.ExportAllFiles('6');
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    testsupport::PrintToPdf((share / "new.pdf").string());
    app.m_pPrintJob.reset();
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    testsupport::PrintToPdf(older);
    app.m_pPrintJob.reset();
    boxes.Answer(kAnswerYes);  // replace the older print
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
    EXPECT_EQ(boxes.count(), 1u) << boxes.last();
    app.m_pPrintJob.reset();
    for (const char* pdf : {"new.pdf", "report.pdf"}) {
        EXPECT_TRUE(ccommon::PdfIsWhole(testsupport::ReadFileBytes((share / pdf).string()))) << pdf;
        EXPECT_EQ(testsupport::PdfPages((share / pdf).string()), 1) << pdf;
    }
    // The replaced print keeps the mode it could be created with.
    EXPECT_EQ(Mode(older), 0644u);

    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(share))
        if (!e.is_directory()) names.insert(e.path().filename().string());
    // The picture comes with its record of the analysis.
    EXPECT_EQ(names, (std::set<std::string>{"new.pdf", "plain.0.DB1", "plain.0.PNG", "plain.Trln", "report.pdf"}));
    EXPECT_GT(testsupport::ReadFileBytes((share / "plain.0.PNG").string()).size(), 1000u);
    EXPECT_GT(testsupport::ReadFileBytes((share / "plain.0.DB1").string()).size(), 0u);

    // The program ends as a user ends it: its settings are written.
    boxes.clear();
    app.ExitInstance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    const std::string written = testsupport::ReadFileBytes(settings);
    EXPECT_EQ(written.find("a line the next write drops"), std::string::npos);
    EXPECT_NE(written.find("[Paths]"), std::string::npos);
    EXPECT_EQ(Mode(settings), 0644u);
    ::umask(keptMask);
    if (real) fs::remove_all(share);
}

}  // namespace
