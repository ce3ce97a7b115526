#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "engine/arrays.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/terminate.h"
#include "support/smalldisk.h"
#include "support/tempdir.h"

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

// Start-up's folders inside a fresh temporary folder, and a site file.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = tmp.file("Desktop");
        user = tmp.file("user/Quillon/Dorvane");
        std::filesystem::create_directories(user);
        TextCopy(g_DesktopFolder, desktop);
        TextCopy(g_UserFolder, user);
        TextCopy(g_SupervisorFile, tmp.file("Supervisor.ini"));
        TextCopy(g_SettingsFile, user + "/Tarlon.ini");
    }

    // The defaults: a file that holds bytes but no settings line.
    std::string WrittenDefaults() {
        WriteFileBytes(g_SettingsFile, "\r\n");
        CTarlonApp app;
        app.ReadSettingsFile(g_SettingsFile);
        EXPECT_TRUE(app.WriteSettingsFile(g_SettingsFile));
        return ReadFileBytes(g_SettingsFile);
    }

    // The golden text with this test's folders in place of the placeholders.
    std::string Golden(const std::string& name) {
        const std::string text =
            ReadFileBytes(std::string(TARLON_SOURCE_DIR) + "/tests/app/data/" + name);
        return ReplaceAll(ReplaceAll(text, "@DESKTOP@", desktop), "@USER@", user);
    }

    testsupport::TempDir tmp;
    std::string desktop, user;
    platform::ScriptedMessageBoxes boxes;
};

}  // namespace

TEST_F(Settings, WrittenDefaultsMatchTheGoldenFile) {
    const std::string written = WrittenDefaults();
    // TARLON_UPDATE_GOLDEN=1 rewrites the golden file from this run (review the change).
    if (std::getenv("TARLON_UPDATE_GOLDEN"))
        WriteFileBytes(std::string(TARLON_SOURCE_DIR) + "/tests/app/data/defaults.ini",
                       ReplaceAll(ReplaceAll(written, desktop, "@DESKTOP@"), user, "@USER@"));
    EXPECT_EQ(written, Golden("defaults.ini"));
    EXPECT_EQ(boxes.count(), 0u);
    // The fixed folders exist.
    for (const std::string& dir :
         {desktop + "/Dorvane Results/XL", desktop + "/Dorvane Results/Print Files",
          desktop + "/Dorvane Results/Saved Analysis", user + "/All", user + "/Pro"})
        EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
}

TEST_F(Settings, ShippedSiteFileReadsAsTheDefaults) {
    CTarlonApp app;
    app.ReadSettingsFile((std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini").c_str());
    ASSERT_TRUE(app.WriteSettingsFile(g_SettingsFile));
    EXPECT_EQ(ReadFileBytes(g_SettingsFile), Golden("defaults.ini"));
}

TEST_F(Settings, ReadWriteReadIsStable) {
    std::string text = WrittenDefaults();
    // Change a value of every kind, then go round twice.
    text = ReplaceAll(text, "; DataRange as in the site settings", "DataRange=512");
    text = ReplaceAll(text, "; SearchLo as in the site settings", "SearchLo=0.08333");
    text = ReplaceAll(text, "CurrentDisplay=1", "CurrentDisplay=3");
    text = ReplaceAll(text, "autoexportdata=N", "autoexportdata=Y");
    text = ReplaceAll(text, "DataDir=\r\n", "DataDir=/data/fcs\r\n");
    WriteFileBytes(g_SettingsFile, text);

    CTarlonApp first;
    first.ReadSettingsFile(g_SettingsFile);
    EXPECT_EQ(cDataVars_Saved.DataRange, 512);
    EXPECT_EQ(cDataVars_Saved.SearchLo, double(0.08333f));
    EXPECT_EQ(first.m_nCurrentDisplay, 3);
    EXPECT_EQ(first.m_bAutoExport[kAutoExportData], 1);
    EXPECT_STREQ(g_DataDir, "/data/fcs");
    ASSERT_TRUE(first.WriteSettingsFile(g_SettingsFile));
    const std::string once = ReadFileBytes(g_SettingsFile);
    EXPECT_NE(once.find("SearchLo=0.083330\r\n"), std::string::npos);

    CTarlonApp second;
    second.ReadSettingsFile(g_SettingsFile);
    ASSERT_TRUE(second.WriteSettingsFile(g_SettingsFile));
    EXPECT_EQ(ReadFileBytes(g_SettingsFile), once);
}

// The user's file keeps the data defaults the user set and leaves the others to the site file;
// the site file the supervisor saves holds every one. Neither takes a document's own range or
// G1 search limit, which the exchange blocks hold after the document was looked at.
TEST_F(Settings, TheUsersFileKeepsOnlyTheDataDefaultsTheUserSet) {
    std::string text = WrittenDefaults();
    WriteFileBytes(g_SupervisorFile, "[DataVars]\r\nDataRange=512\r\nG21=2.000000\r\nSearchLo=0.100000\r\n");
    WriteFileBytes(g_SettingsFile, ReplaceAll(text, "; G21 as in the site settings", "G21=1.950000"));
    CTarlonApp app;
    app.ReadSettingsFile(g_SettingsFile);
    app.ReadDataVars();
    EXPECT_EQ(cDataVars_Saved.DataRange, 512);
    EXPECT_EQ(cDataVars_Saved.dblG2G1Ratio, double(1.95f));
    EXPECT_EQ(cDataVars_Saved.SearchLo, double(0.1f));
    // A document's own choices in the exchange block.
    cDataVars_Saved.DataRange = 128;
    cDataVars_Saved.SearchLo = 0.3;
    ASSERT_TRUE(app.WriteSettingsFile(g_SettingsFile));
    const std::string user = ReadFileBytes(g_SettingsFile);
    EXPECT_NE(user.find("[DataVars]\r\n; DataRange as in the site settings\r\nG21=1.950000\r\n; SearchLo as in the site "
                        "settings\r\n[ConfidenceLogic]"),
              std::string::npos);
    ASSERT_TRUE(app.WriteSettingsFile(g_SupervisorFile));
    EXPECT_NE(ReadFileBytes(g_SupervisorFile).find("[DataVars]\r\nDataRange=512\r\nG21=1.950000\r\nSearchLo=0.100000\r\n"),
              std::string::npos);
    // Every line in its place: the user's file reads back line for line.
    CTarlonApp again;
    again.ReadSettingsFile(g_SettingsFile);
    EXPECT_EQ(cDataVars_Saved.DataRange, 512);
    EXPECT_EQ(again.m_nCurrentDisplay, app.m_nCurrentDisplay);
    ASSERT_TRUE(again.WriteSettingsFile(g_SettingsFile));
    EXPECT_EQ(ReadFileBytes(g_SettingsFile), user);
}

TEST_F(Settings, LfLineEndsAndBlankLinesReadLikeTheWrittenForm) {
    const std::string written = WrittenDefaults();
    std::string loose = ReplaceAll(written, "\r\n", "\n");
    loose = ReplaceAll(loose, "\n[", "\n\n\r\n[");
    loose = ReplaceAll(loose, "Copies=1\n", "Copies=3\n");
    WriteFileBytes(g_SettingsFile, loose);
    CTarlonApp app;
    app.ReadSettingsFile(g_SettingsFile);
    EXPECT_EQ(app.m_nCopies, 3);
    ASSERT_TRUE(app.WriteSettingsFile(g_SettingsFile));
    EXPECT_EQ(ReadFileBytes(g_SettingsFile), ReplaceAll(written, "Copies=1\r", "Copies=3\r"));
}

TEST_F(Settings, ADroppedLineShiftsEveryLaterKeyToItsDefault) {
    std::string text = WrittenDefaults();
    text = ReplaceAll(text, "BWPrint=1", "BWPrint=0");
    text = ReplaceAll(text, "; DataRange as in the site settings", "DataRange=512");
    text = ReplaceAll(text, "Maximize=1", "Maximize=0");
    text = ReplaceAll(text, "Width_WinDrvn_coordinate=640", "Width_WinDrvn_coordinate=800");
    text = ReplaceAll(text, "Copies=1\r\n", "");
    WriteFileBytes(g_SettingsFile, text);
    CTarlonApp app;
    app.ReadSettingsFile(g_SettingsFile);
    EXPECT_EQ(app.m_bBWPrint, 1);
    EXPECT_EQ(cDataVars_Saved.DataRange, 256);
    EXPECT_EQ(app.m_bMaximize, 1);
    EXPECT_EQ(app.m_rcMainWnd[2], 640);
}

TEST_F(Settings, AKeyTextInsideAnotherKeysLineIsTaken) {
    // Without the DataDir line, DataDir meets the ExportDataDir line, which holds "DataDir=".
    std::string text = WrittenDefaults();
    text = ReplaceAll(text, "DataDir=\r\nExportDataDir=", "ExportDataDir=");
    WriteFileBytes(g_SettingsFile, text);
    CTarlonApp app;
    app.ReadSettingsFile(g_SettingsFile);
    // The value starts after the key's own length: "DataDir=" is 8 characters long.
    EXPECT_EQ(std::string(g_DataDir), "taDir=" + desktop + "/Dorvane Results/XL");
}

TEST_F(Settings, AnEmptyFileHalts) {
    WriteFileBytes(g_SettingsFile, "");
    platform::TerminateInterceptor intercept;
    CTarlonApp app;
    try {
        app.ReadSettingsFile(g_SettingsFile);
        FAIL() << "an empty file was read";
    } catch (const platform::TerminateRequest& r) {
        EXPECT_EQ(r.exitCode, 1);
    }
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(), std::string("Halt! \n") + g_SettingsFile.str() +
                                " is bad.  \nContact Supervisor or Quillon for assistance");
    EXPECT_EQ(boxes.messages()[0].caption, "Warning!");
    EXPECT_EQ(boxes.messages()[0].flags, unsigned(kMsgOk | kMsgIconExclamation));
    // A file that cannot be read halts the same way, and so does a FIFO or a folder standing in
    // the file's place: without blocking on it.
    EXPECT_THROW(app.ReadSettingsFile(tmp.file("missing.ini").c_str()), platform::TerminateRequest);
    for (const std::string& path : testsupport::MakeNonRegularFiles(tmp)) {
        boxes.clear();
        EXPECT_THROW(app.ReadSettingsFile(path.c_str()), platform::TerminateRequest);
        EXPECT_NE(boxes.last().find(path + " is bad."), std::string::npos) << boxes.last();
    }
}

TEST_F(Settings, OlderGeneralFlagsLayout) {
    std::string text = WrittenDefaults();
    text = ReplaceAll(text, "[GeneralFlags]\r\n",
                      "[GeneralFlags]\r\nRTQuickFitEnable=1\r\nRTQuickPrintEnable=1\r\n");
    text = ReplaceAll(text, "Maximize=1", "Maximize=0");
    WriteFileBytes(g_SettingsFile, text);
    CTarlonApp app;
    app.ReadSettingsFile(g_SettingsFile);
    EXPECT_EQ(g_bRTQuickFitEnable, 1);
    EXPECT_EQ(g_bRTQuickPrintEnable, 1);
    EXPECT_EQ(app.m_bMaximize, 0);
    ASSERT_TRUE(app.WriteSettingsFile(g_SettingsFile));
    EXPECT_EQ(ReadFileBytes(g_SettingsFile).find("RTQuick"), std::string::npos);
    g_bRTQuickFitEnable = 0;
    CTarlonApp again;
    again.ReadSettingsFile(g_SettingsFile);
    EXPECT_EQ(g_bRTQuickFitEnable, 0);
}

TEST_F(Settings, ValuesWithRulesOfTheirOwn) {
    const std::string written = WrittenDefaults();
    struct Case {
        const char* from;
        const char* to;
    };
    auto readWith = [&](std::initializer_list<Case> changes, CTarlonApp& app) {
        std::string text = written;
        for (const Case& c : changes) text = ReplaceAll(text, c.from, c.to);
        WriteFileBytes(g_SettingsFile, text);
        app.ReadSettingsFile(g_SettingsFile);
    };
    {
        CTarlonApp app;
        readWith({{"CurrentDisplay=1", "CurrentDisplay=-3"},
                  {"Left_WinDrvn_coordinate=0", "Left_WinDrvn_coordinate=700"},
                  {"autoexportdata=N", "autoexportdata=1"},
                  {"autoexporttrln=N", "autoexporttrln=Y"},
                  {"Multiuser=0", "Multiuser=1"},
                  {"; G21 as in the site settings", "G21=1.97"},
                  {"Fitmode=0", "Fitmode=1"}},
                 app);
        EXPECT_EQ(app.m_nCurrentDisplay, 1);
        EXPECT_EQ(cFlagChars_Saved.CurrentDisplay, 1);
        EXPECT_EQ(app.m_rcMainWnd[0], 0);
        EXPECT_EQ(app.m_bAutoExport[kAutoExportData], 1);
        EXPECT_EQ(app.m_bAutoExport[kAutoExportTrln], 0);
        EXPECT_EQ(app.m_bMultiuser, 0);  // the site file lacks the key
        EXPECT_EQ(cDataVars_Saved.dblG2G1Ratio, double(1.97f));
        EXPECT_EQ(g_fDefaultG2G1Ratio, 1.97f);
        EXPECT_EQ(cModelSelect_Saved.iDrawnSlot, 7);  // batch mode without a drawn model
    }
    {
        ASSERT_TRUE(platform::WritePrivateProfileString("GeneralFlags", "Multiuser", "1",
                                                        g_SupervisorFile));
        CTarlonApp app;
        readWith({{"CurrentDisplay=1", "CurrentDisplay=7"}}, app);
        EXPECT_EQ(app.m_bMultiuser, 1);
        EXPECT_EQ(app.m_nCurrentDisplay, 4);
        EXPECT_EQ(g_GraphBox[1], 0.7f);
    }
}

// The two region statistics files keep their names under their own keys, after the positional
// sections: a name set in the run is written there and read back; a value a field cannot hold
// whole, or that is not a plain file name, gives the file's default (cut or joined to a folder it
// would name another file). The cell-cycle file's name is not touched by either.
TEST_F(Settings, EachRegionFileKeepsItsOwnNameUnderItsOwnKey) {
    const std::string defaults = WrittenDefaults();
    {
        CTarlonApp app;
        app.ReadSettingsFile(g_SettingsFile);
        TextCopy(app.m_szExport1PFileName, "r1.xls");
        TextCopy(app.m_szExport2PFileName, "r6.xls");
        ASSERT_TRUE(app.WriteSettingsFile(g_SettingsFile));
    }
    const std::string written = ReadFileBytes(g_SettingsFile);
    EXPECT_NE(written.find("\r\n[1PFileName]\r\nExport1PFileName=r1.xls\r\n[2PFileName]\r\nExport2PFileName=r6.xls\r\n"),
              std::string::npos);
    EXPECT_NE(written.find("\r\nExportFileName=Tarlon.xls\r\n"), std::string::npos);

    struct Case {
        const char* value;
        const char* read;
    };
    const Case cases[] = {
        {"r6.xls", "r6.xls"},     {"Region rows.XLS", "Region rows.XLS"}, {"a234567890123456789", "a234567890123456789"},
        {"", "2PData.xls"},       {"a2345678901234567890", "2PData.xls"},  {"sub/r6.xls", "2PData.xls"},
        {"..", "2PData.xls"},     {"c:\\r6.xls", "2PData.xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteFileBytes(g_SettingsFile, ReplaceAll(defaults, "Export2PFileName=2PData.xls", std::string("Export2PFileName=") + c.value));
        CTarlonApp app;
        app.ReadSettingsFile(g_SettingsFile);
        EXPECT_STREQ(app.m_szExport2PFileName, c.read);
        EXPECT_STREQ(app.m_szExport1PFileName, "1PData.xls");
        EXPECT_STREQ(app.m_szExportFileName, "Tarlon.xls");
    }
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(Settings, OverlongValuesAreCutToTheirFieldsButFoldersAreHeldWhole) {
    std::string text = WrittenDefaults();
    const std::string longPath(400, 'p');
    text = ReplaceAll(text, "CnfDir=\r\n", "CnfDir=" + longPath + "\r\n");
    text = ReplaceAll(text, "DataFileType=FCS", "DataFileType=FCS-and-much-more");
    text = ReplaceAll(text, "ExportFileName=Tarlon.xls",
                      "ExportFileName=a-very-long-export-file-name.xls");
    text = ReplaceAll(text, "GateDelimiter=/", "GateDelimiter=::");
    text = ReplaceAll(text, "Model2=NNNNYNY0Sliced Bkgd",
                      "Model2=NNNNYNY0A name far longer than sixteen");
    WriteFileBytes(g_SettingsFile, text);
    CTarlonApp app;
    app.ReadSettingsFile(g_SettingsFile);
    EXPECT_EQ(g_CnfDir.str(), longPath);  // a cut folder would name another one
    EXPECT_STREQ(cDataFileInfo_Saved.DataFileType, "FCS-and-m");
    EXPECT_STREQ(app.m_szExportFileName, "a-very-long-export-");
    EXPECT_STREQ(app.m_szGateDelimiter, ":");
    EXPECT_EQ(std::string(g_ModelCharacteristics.Name[1], 16), "A name far longe");
}

TEST_F(Settings, AFailedWriteWarnsAndKeepsTheOldFile) {
    // The target is a folder with a file in it: the rename cannot replace it.
    const std::string blocked = tmp.file("blocked.ini");
    std::filesystem::create_directories(blocked);
    WriteFileBytes(blocked + "/keep", "old");
    CTarlonApp app;
    EXPECT_FALSE(app.WriteSettingsFile(blocked.c_str()));
    // The warning says why, after the words it always had.
    EXPECT_EQ(boxes.last(), "Warning: \n\nTarlon_V Fail to make Change in " + blocked + ": Is a directory.");
    EXPECT_EQ(ReadFileBytes(blocked + "/keep"), "old");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // the user folder and blocked.ini: no temporary file left behind

    // A write into a folder that does not exist leaves nothing either.
    EXPECT_FALSE(app.WriteSettingsFile(tmp.file("no/such/Tarlon.ini").c_str()));
    EXPECT_EQ(boxes.last(), "Warning: \n\nTarlon_V Fail to make Change in " + tmp.file("no/such/Tarlon.ini") +
                                ": No such file or directory.");
}

// The settings file on a disk with no room left: the warning names the file and says the disk is
// full (before, it said only that the change failed); the older settings stay as they were.
TEST_F(Settings, AFullDiskIsSaidInTheWarning) {
    testsupport::SmallDisk disk(tmp.file("disk"), 256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.why();
    const std::string file = tmp.file("disk") + "/Tarlon.ini";
    WriteFileBytes(file, "[Paths]\r\n");
    disk.Fill(0);
    CTarlonApp app;
    EXPECT_FALSE(app.WriteSettingsFile(file.c_str()));
    EXPECT_EQ(boxes.last(), "Warning: \n\nTarlon_V Fail to make Change in " + file + ": the disk is full.");
    EXPECT_EQ(ReadFileBytes(file), "[Paths]\r\n");
}

TEST_F(Settings, DefaultModelsAndTheAggregateType) {
    std::string text = WrittenDefaults();
    EXPECT_EQ(g_cAggregateType, 'Y');
    EXPECT_EQ(g_ModelCharacteristics.Aggregates[3], 'Y');
    EXPECT_EQ(std::string(cModelSets_Saved.SlotCodeText(1), 5), "SL S0");
    EXPECT_EQ(cModelSets_Saved.SlotSOrder(5), 1);
    EXPECT_EQ(cFitArrays_Saved.cSlicedNuclei, 'Y');
    EXPECT_EQ(cModelSelect_Saved.iAutoSlot, 4);

    text = ReplaceAll(text, "Model2=NNNNYNY0", "Model2=NNNNYSY0");
    text = ReplaceAll(text, "Model3=NNANYNY0 +G2/G1 Fixed", "Model3=NN");
    WriteFileBytes(g_SettingsFile, text);
    CTarlonApp app;
    app.ReadSettingsFile(g_SettingsFile);
    EXPECT_EQ(g_cAggregateType, 'S');
    EXPECT_EQ(g_ModelCharacteristics.Aggregates[3], 'S');
    EXPECT_EQ(cModelSets_Saved.SlotOption(kSlotOptAggregates, 4), 'S');
    // A short text: the missing letters are off and the order is 0.
    EXPECT_EQ(g_ModelCharacteristics.G2G1[2], 'N');
    EXPECT_EQ(g_ModelCharacteristics.SOrder[2], 0);
}

// The fill patterns of a display set are written by name: the sixteen of the list as themselves,
// any other id as "Hollow", the pattern it is drawn with, never as the last one of the list. The
// colour stays, and the file reads back to what was drawn.
TEST_F(Settings, FillPatternsOutsideTheListAreWrittenAsHollow) {
    WrittenDefaults();
    struct Case {
        const char* curve;  // a key of [Regions3], curve index `index`
        int index;
        int id;
        const char* written;
    } cases[] = {
        {"Raw Data", 0, 100, "Hollow"},
        {"Total Fit", 1, 101, "Solid"},
        {"Diploid G1 Phase", 2, 107, "Diag. Cross"},
        {"Diploid S Phase", 3, 115, "Doggy"},
        {"Diploid G2 Phase", 4, 116, "Hollow"},
        {"Aneuploid #1 G1 Phase", 5, 1107, "Hollow"},
        {"Aneuploid #1 S Phase", 6, 99, "Hollow"},
        {"Aneuploid #1 G2 Phase", 7, -1, "Hollow"},
    };
    {
        CTarlonApp app;
        app.ReadSettingsFile(g_SettingsFile);
        for (const Case& c : cases) {
            app.m_nDisplayCurvePattern[2][c.index] = c.id;
            app.m_crDisplayCurveColor[2][c.index] = 4210752;
        }
        ASSERT_TRUE(app.WriteSettingsFile(g_SettingsFile));
    }
    const std::string text = ReadFileBytes(g_SettingsFile);
    const std::size_t from = text.find("[Regions3]\r\n");
    ASSERT_NE(from, std::string::npos);
    const std::string section = text.substr(from, text.find("\r\n[", from) - from);
    CTarlonApp again;
    again.ReadSettingsFile(g_SettingsFile);
    for (const Case& c : cases) {
        EXPECT_NE(section.find(std::string("\r\n") + c.curve + "=" + c.written + ",4210752\r\n"), std::string::npos)
            << c.id << "\n" << section;
        EXPECT_EQ(again.m_nDisplayCurvePattern[2][c.index], c.id >= 100 && c.id <= 115 ? c.id : 100) << c.id;
        EXPECT_EQ(again.m_crDisplayCurveColor[2][c.index], 4210752u) << c.id;
    }
}

TEST(CurveStyles, Decoding) {
    struct Case {
        const char* text;
        int pattern;
        platform::ColorRef color;
    } cases[] = {
        {"Diag. Cross,16711680", 107, 16711680},
        {"diag. cross,16711680", 100, 0},
        {"Zigzag,5", 100, 0},
        {"Solid,-5", 101, 0},
        {"Solid", 100, 0},
        {"Doggy\t255", 115, 255},
    };
    for (const Case& c : cases) {
        int pattern = -1;
        platform::ColorRef color = 1;
        CTarlonApp::ParseCurveStyle(c.text, color, pattern);
        EXPECT_EQ(pattern, c.pattern) << c.text;
        EXPECT_EQ(color, c.color) << c.text;
    }
}

TEST(FontTexts, DecodeAndFormat) {
    platform::LogFont f;
    platform::ColorRef color = 0;
    CTarlonApp::ParseFontText("-17.9,0,2700,0,400,255,0,0,0,3,2,1,34,Arial,8388736", f, color);
    EXPECT_EQ(f.lfHeight, -17);
    EXPECT_EQ(f.lfEscapement, 2700);
    EXPECT_EQ(f.lfItalic, 255);
    EXPECT_STREQ(f.lfFaceName, "Arial");
    EXPECT_EQ(color, 8388736u);
    char text[260];
    CTarlonApp::FormatFontText(text, sizeof text, f, color);
    EXPECT_STREQ(text, "-17,0,2700,0,400,255,0,0,0,3,2,1,34,Arial,8388736");
    // A buffer too small keeps the pieces that fit.
    char small[12];
    CTarlonApp::FormatFontText(small, sizeof small, f, color);
    EXPECT_STREQ(small, "-17,0,2700,");
}

TEST(FontTexts, TooFewFieldsEndTheProgram) {
    platform::ScriptedMessageBoxes boxes;
    platform::TerminateInterceptor intercept;
    platform::LogFont f;
    platform::ColorRef color = 0;
    EXPECT_THROW(CTarlonApp::ParseFontText("-17,0,0,0,400,0,0,0,0,3,2,1,34,,0", f, color),
                 platform::TerminateRequest);
    EXPECT_EQ(boxes.last(), "Warning : Error loading font information from tarlon.ini!");
}

namespace {

TEST_F(Settings, DefaultModelsAreWrittenKeyByKeyIntoTheUserFile) {
    WriteFileBytes(g_SettingsFile, "[Default_Model]\r\nModel1=NNNNYNY0Old\r\n[Other]\r\nKeep=1\r\n");
    ModelCharacteristicsTable& t = g_ModelCharacteristics;
    const char* letters = "NNCNYSY";  // G2 CV, An CV, G2/G1, added CV, refit, aggregates, sliced
    for (int i = 0; i < 6; ++i) {
        char* tables[7] = {t.G2CV, t.AnCV, t.G2G1, t.AddedCV, t.BkgRefit, t.Aggregates, t.Sliced};
        for (int k = 0; k < 7; ++k) tables[k][i] = letters[k];
        t.SOrder[i] = static_cast<int16_t>(i % 3);
        std::snprintf(t.Name[i], 16, "Model %d", i + 1);
    }
    TarlonApp().StoreDefaultModels();
    EXPECT_EQ(platform::GetPrivateProfileString("Default_Model", "Model1", "", g_SettingsFile), "NNCNYSY0Model 1");
    EXPECT_EQ(platform::GetPrivateProfileString("Default_Model", "Model5", "", g_SettingsFile), "NNCNYSY1Model 5");
    EXPECT_EQ(cModelSets_Saved.SlotOption(kSlotOptAggregates, 4), 'S');
    EXPECT_EQ(cModelSets_Saved.SlotSOrder(3), 2);
    EXPECT_EQ(platform::GetPrivateProfileString("Other", "Keep", "", g_SettingsFile), "1");  // untouched
}

}  // namespace
