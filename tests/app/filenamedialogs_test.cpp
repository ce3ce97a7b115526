// The file-name dialogs: which typed names are taken, what they leave for the caller, and the
// replacement question for the file that is really written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/filenamedialogs.h"
#include "app/tarlonapp.h"
#include "c-common/picturefiles.h"
#include "engine/arrays.h"
#include "platform/messagebox.h"
#include "support/tempdir.h"

#include "support/qtapp.h"

namespace {

class FileNameDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureQApplication(); }
    void SetUp() override {
        RecreateTarlonApp();
        std::filesystem::create_directories(tmp.file("pro"));
        std::filesystem::create_directories(tmp.file("pictures"));
        TextCopy(g_ProtocolDir, tmp.file("pro"));
        TextCopy(g_ExportPictureDir, tmp.file("pictures") + "/");
        TextCopy(g_ExportDataDir, tmp.file("stats"));
        testsupport::WriteFileBytes(tmp.file("pro") + "/Old.PRO", "x");
        testsupport::WriteFileBytes(tmp.file("pictures") + "/shot.PNG", "x");
        testsupport::WriteFileBytes(tmp.file("pictures") + "/other.JPG", "x");
    }

    testsupport::TempDir tmp;
    platform::ScriptedMessageBoxes boxes;
};

TEST_F(FileNameDialogs, TypedNamesAsATable) {
    struct Case {
        std::string typed;
        bool accepted;
        std::string path;     // relative to the protocol folder when accepted
        const char* message;  // part of the message shown, or null
    };
    const Case cases[] = {
        {"Gating", true, "Gating.PRO", nullptr},
        {"Gating.pro", true, "Gating.pro", nullptr},
        {"", false, "", "Please type a file name"},
        {"../escape", false, "", "may not contain"},
        {"sub/name", false, "", "may not contain"},
        {"back\\slash", false, "", "may not contain"},
        {"..", false, "", "may not contain"},
        {std::string(300, 'n'), false, "", "too long"},
        {"Old", true, "Old.PRO", "Old.PRO already exists"},  // replaced after the question
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        g_strProtocolName = c.typed;
        CExportProDlg dlg;
        EXPECT_EQ(g_bProtocolDlgCancelled, 1);
        ASSERT_TRUE(dlg.OnInitDialog());
        EXPECT_EQ(dlg.OnOK(), c.accepted);
        EXPECT_EQ(g_bProtocolDlgCancelled, c.accepted ? 0 : 1);
        if (c.accepted) {
            EXPECT_EQ(std::string(g_szProtocolSavePath), tmp.file("pro") + "/" + c.path);
        }
        if (c.message) {
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_NE(boxes.last().find(c.message), std::string::npos) << boxes.last();
        } else {
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        }
    }
    // Cancel at the replacement question keeps the dialog open and the flag set.
    g_strProtocolName = "Old";
    CExportProDlg dlg;
    boxes.Answer(kAnswerCancel);
    EXPECT_FALSE(dlg.OnOK());
    EXPECT_EQ(g_bProtocolDlgCancelled, 1);
}

TEST_F(FileNameDialogs, PictureNamesTakeTheTypesExtensionAndAskForTheFileWritten) {
    struct Case {
        int type;  // list index
        std::string typed;
        std::string chosen;
        bool asked;
    };
    const Case cases[] = {
        {5, "shot", "shot.PNG", true},       // exists: the question names the full path
        {5, "new.png", "new.png", false},
        {2, "photo.jpeg", "photo.jpeg.JPG", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        CExportPictureDlg dlg(std::string(TextView(g_ExportPictureDir)), c.typed, 3);
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.OnSelChangePictureType(c.type);
        boxes.Answer(kAnswerOk);
        EXPECT_TRUE(dlg.OnOK());
        EXPECT_EQ(g_strChosenFileName, c.chosen);
        EXPECT_EQ(dlg.Path(), tmp.file("pictures") + "/" + c.chosen);
        // A folder ending in its separator gets no second one.
        if (c.asked) {
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_EQ(boxes.last(), tmp.file("pictures") + "/shot.PNG already exists.\nDo you want to replace it?");
        } else {
            EXPECT_EQ(boxes.count(), 0u);
        }
    }
    // The list shows the files of the chosen type; clicking beside the entries brings the last
    // clicked entry back, or empties the name and disables OK.
    CExportPictureDlg dlg(std::string(TextView(g_ExportPictureDir)), "typed", 6);
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.OnSelChangePictureType(2);
    ASSERT_EQ(dlg.FileList()->count(), 1);
    EXPECT_EQ(dlg.FileList()->item(0)->text(), QStringLiteral("other.JPG"));
    CExportPictureDlg fresh(std::string(TextView(g_ExportPictureDir)), "typed", 3);
    ASSERT_TRUE(fresh.OnInitDialog());
    fresh.ClickEntry(0);
    EXPECT_EQ(fresh.NameEdit()->text(), fresh.FileList()->item(0)->text());
}

// The picture exports ask through the same dialog: their own folder and proposed name, the
// settings' type left alone, and the report picture fixed to PCX.
TEST_F(FileNameDialogs, ExportsAskThroughThePictureDialog) {
    TarlonApp().m_nPictureType = 3;
    CExportPictureDlg png(tmp.file("pro"), "Sample.0.PNG", 6);
    ASSERT_TRUE(png.OnInitDialog());
    EXPECT_EQ(png.TypeList()->currentIndex(), 5);
    EXPECT_TRUE(png.OnOK());
    EXPECT_EQ(png.Path(), tmp.file("pro") + "/Sample.0.PNG");
    EXPECT_EQ(g_bPictureDlgCancelled, 0);
    EXPECT_EQ(TarlonApp().m_nPictureType, 3);

    CExportPictureDlg report(tmp.file("pictures"), "rep", ccommon::kPictureReport);
    ASSERT_TRUE(report.OnInitDialog());
    EXPECT_FALSE(report.TypeList()->isEnabled());
    report.OnSelChangePictureType(0);
    EXPECT_TRUE(report.OnOK());
    EXPECT_EQ(report.Path(), tmp.file("pictures") + "/rep.PCX");
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(FileNameDialogs, StatisticsNamesAreKeptAsTypedAndAMissingFolderCancels) {
    // The statistics folder does not exist yet: the dialog closes as cancelled, saying which.
    CExportExcelDlg missing;
    EXPECT_FALSE(missing.OnInitDialog());
    EXPECT_EQ(g_bExcelDlgCancelled, 1);
    EXPECT_EQ(boxes.last(), "Directory " + tmp.file("stats") + " does not exist");

    std::filesystem::create_directories(tmp.file("stats"));
    boxes.clear();
    CExportExcelDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.NameEdit()->setText(QStringLiteral("Results"));
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(std::string(TarlonApp().m_szExportFileName), "Results");
    EXPECT_EQ(TarlonApp().m_strExportExcelPath, tmp.file("stats") + "/Results");
    EXPECT_EQ(g_bExcelDlgCancelled, 0);
    // A name that does not fit the 19-character field is refused, never cut.
    CExportExcelDlg longName;
    longName.NameEdit()->setText(QStringLiteral("A_rather_long_statistics_name"));
    EXPECT_FALSE(longName.OnOK());
    EXPECT_EQ(std::string(TarlonApp().m_szExportFileName), "Results");
    EXPECT_NE(boxes.last().find("too long"), std::string::npos);
}

}  // namespace
