// The display sets' text forms, the model texts and the settings read key by key.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "engine/arrays.h"
#include "platform/devicecontext.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/terminate.h"
#include "support/tempdir.h"

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Each test gets its own temporary folder and scripted message boxes. The path globals point into
// that folder, but no file exists there until the test writes one, and the settings blocks such as
// cDataVars_Saved are globals that outlive a test.
class SettingsReads : public ::testing::Test {
protected:
    void SetUp() override {
        TextCopy(g_DesktopFolder, tmp.file("Desktop"));
        TextCopy(g_UserFolder, tmp.file("user"));
        TextCopy(g_SupervisorFile, tmp.file("Supervisor.ini"));
        TextCopy(g_SettingsFile, tmp.file("Tarlon.ini"));
        TextCopy(g_ProgramFolder, "/opt/tarlon");
    }

    // Writes the app's settings whole and reads them into a new application object.
    void RoundTrip(CTarlonApp& from, CTarlonApp& to) {
        // A failed ASSERT leaves only this helper, not the calling test, and it needs the void
        // return type. After a failed write, to stays unread.
        ASSERT_TRUE(from.WriteSettingsFile(g_SettingsFile));
        to.ReadSettingsFile(g_SettingsFile);
    }

    testsupport::TempDir tmp;
    platform::ScriptedMessageBoxes boxes;
};

// The italic value is set after MakeLogFont, which takes no such argument. It is a whole byte
// rather than a bool so that values like 7 and 255 can be checked to survive the text form.
platform::LogFont Font(int height, int escapement, int weight, uint8_t italic, const char* face) {
    platform::LogFont f = platform::MakeLogFont(height, face, weight, escapement);
    f.lfItalic = italic;
    return f;
}

// The comparison covers every byte, including those behind the face name's terminator, so
// ParseFontText must leave the unused tail of the name as MakeLogFont does.
bool SameFont(const platform::LogFont& a, const platform::LogFont& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(SettingsReads, CurveStylesOfEveryDisplaySetRoundTrip) {
    CTarlonApp a;
    a.ReadSettingsFile((std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini").c_str());
    for (int set = 0; set < kDisplaySets; ++set)
        for (int c = 0; c < kCurves; ++c) {
            // Ids stay within 100 to 115 and shift by one from set to set: curve 3 is 103 in set 0
            // and 104 in set 1. A read that mixed up neighbouring sets would therefore show.
            a.m_nDisplayCurvePattern[set][c] = 100 + (c + set) % 16;
            // The factor 16 * set moves the colours of one set away from those of the next. Curve
            // 2 of set 1 has number 18 and gets 16777215 - 73782 = 16703433.
            a.m_crDisplayCurveColor[set][c] = static_cast<platform::ColorRef>(0xFFFFFF - 4099 * (c + 16 * set));
        }
    a.m_nDisplayCurvePattern[2][5] = 99;  // an id outside the patterns is written as "Hollow"
    CTarlonApp b;
    RoundTrip(a, b);
    // The expectation is changed to what the file can carry: "Hollow" reads back as pattern 100,
    // so the 99 written above cannot return.
    a.m_nDisplayCurvePattern[2][5] = 100;
    for (int set = 0; set < kDisplaySets; ++set)
        for (int c = 0; c < kCurves; ++c) {
            EXPECT_EQ(b.m_nDisplayCurvePattern[set][c], a.m_nDisplayCurvePattern[set][c]) << set << " " << c;
            EXPECT_EQ(b.m_crDisplayCurveColor[set][c], a.m_crDisplayCurveColor[set][c]) << set << " " << c;
        }
}

// FormatFontText and ParseFontText are static, so this needs neither the fixture nor an
// application object. Each record must come back unchanged through its text.
TEST(FontTexts, RoundTripAndCuts) {
    const std::string face31(31, 'F');
    const platform::LogFont fonts[] = {
        Font(-17, 0, 400, 0, "Arial"),
        Font(-17, 2700, 400, 0, "Liberation Sans"),  // the Y label's turn
        Font(-17, 0, 700, 255, "Arial"),             // the Tic font's italic byte
        Font(16, 0, 160, 1, "Times New Roman"),
        Font(-2147483647, -3600, 1000, 7, face31.c_str()),
    };
    for (const platform::LogFont& f : fonts) {
        char text[260];
        CTarlonApp::FormatFontText(text, sizeof text, f, 8388736);
        platform::LogFont back;
        // Starting at 0 makes a parse that never sets the colour fail the check below.
        platform::ColorRef color = 0;
        CTarlonApp::ParseFontText(text, back, color);
        EXPECT_TRUE(SameFont(back, f)) << text;
        EXPECT_EQ(color, 8388736u) << text;
    }
    // A face name longer than the record's 31 characters keeps its first 31.
    platform::LogFont f;
    platform::ColorRef color = 0;
    // Thirteen numbers come before the face name and the colour follows it. The 14 surplus
    // characters of the name must be skipped up to the comma, or 255 would not arrive as the
    // colour.
    CTarlonApp::ParseFontText(("-13,0,0,0,400,0,0,0,0,3,2,1,34," + std::string(45, 'G') + ",255").c_str(), f, color);
    EXPECT_EQ(std::string(f.lfFaceName), std::string(31, 'G'));
    EXPECT_EQ(color, 255u);
}

TEST_F(SettingsReads, OverlongStyleAndFontTextsAreCutToTheirFields) {
    CTarlonApp a;
    a.ReadSettingsFile((std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini").c_str());
    ASSERT_TRUE(a.WriteSettingsFile(g_SettingsFile));
    std::string text = ReadFileBytes(g_SettingsFile);
    // The first match is replaced, which is the entry of the first display set, as the index 0
    // checks below expect. A text that is not found ends only the lambda, with a failure recorded.
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // The blanks only make the line too long; the style and colour stand at its start, so cutting
    // the tail must lose nothing.
    replace("Raw Data=Hollow,0", "Raw Data=Solid,255" + std::string(300, ' '));
    replace("Date Font=-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial,0", "Date Font=-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial,65280" + std::string(400, ' '));
    WriteFileBytes(g_SettingsFile, text);
    CTarlonApp b;
    b.ReadSettingsFile(g_SettingsFile);
    EXPECT_EQ(b.m_nDisplayCurvePattern[0][0], 101);
    EXPECT_EQ(b.m_crDisplayCurveColor[0][0], 255u);
    // Fonts lie in one flat array, kind * kDisplaySets + set, so this is kind 5 of the first set.
    // The curve arrays above take the set as their first index instead.
    EXPECT_EQ(b.m_pDisplayFontColor[5 * kDisplaySets + 0], 65280u);
    EXPECT_STREQ(b.m_pDisplayFont[5 * kDisplaySets + 0].lfFaceName, "Arial");
    EXPECT_EQ(boxes.count(), 0u);
}

// A model text is seven option letters, one order digit and a name of up to 16 characters. Each
// case is put into the Model3 line, read, checked in the engine's tables and written back.
TEST_F(SettingsReads, ModelTexts) {
    struct Case {
        const char* text;
        const char* letters;
        // The order expected after the read, not the character in the text: '7' gives 7 and is
        // held at 2, while '/' lies one below '0', gives -1 and is held at 0.
        int order;
        const char* name;
    } cases[] = {
        {"NNANYNY0 +G2/G1 Fixed", "NNANYNY", 0, " +G2/G1 Fixed"},
        {"YYNYYNY2A name far longer than sixteen", "YYNYYNY", 2, "A name far longe"},
        {"NNNNYNY7Order seven", "NNNNYNY", 2, "Order seven"},  // an order beyond 2 is kept at 2
        {"NNNNYNY/Order below", "NNNNYNY", 0, "Order below"},  // below 0 at 0
        {"NNC", "NNCNNNN", 0, ""},                                // missing letters are off
    };
    for (const Case& c : cases) {
        // The section reader takes one line per key in order: the key goes into a whole file.
        std::string whole;
        {
            CTarlonApp defaults;
            // A file with nothing but a line end exists but holds no section, so the object takes
            // the program's defaults, and writing it out gives a complete file to edit.
            WriteFileBytes(g_SettingsFile, "\r\n");
            defaults.ReadSettingsFile(g_SettingsFile);
            ASSERT_TRUE(defaults.WriteSettingsFile(g_SettingsFile));
            whole = ReadFileBytes(g_SettingsFile);
            const std::string from = "Model3=NNANYNY0 +G2/G1 Fixed";
            // If the default Model3 text ever changes, find returns npos and replace throws
            // std::out_of_range, so from must be kept equal to the default.
            whole.replace(whole.find(from), from.size(), "Model3=" + std::string(c.text));
        }
        WriteFileBytes(g_SettingsFile, whole);
        CTarlonApp app;
        app.ReadSettingsFile(g_SettingsFile);
        const ModelCharacteristicsTable& t = g_ModelCharacteristics;
        // The tables count models from 0, so Model3 is index 2, while SlotSOrder below counts from
        // 1. The elements follow the order of the letters in the text, and the closing 0 ends the
        // string for the comparison.
        const char letters[8] = {t.G2CV[2], t.AnCV[2], t.G2G1[2], t.AddedCV[2], t.BkgRefit[2], t.Aggregates[2], t.Sliced[2], 0};
        EXPECT_STREQ(letters, c.letters) << c.text;
        EXPECT_EQ(t.SOrder[2], c.order) << c.text;
        EXPECT_EQ(cModelSets_Saved.SlotSOrder(3), c.order) << c.text;
        // A name of 16 characters may fill its field with no terminator, so strnlen stops at 16.
        EXPECT_EQ(std::string(t.Name[2], strnlen(t.Name[2], 16)), c.name) << c.text;
        // Written back as the engine will read it: letters, one order digit, the name.
        ASSERT_TRUE(app.WriteSettingsFile(g_SettingsFile));
        // The written text is the corrected one: "NNC" comes back as "NNCNNNN0" and "NNNNYNY7Order
        // seven" as "NNNNYNY2Order seven".
        EXPECT_EQ(platform::GetPrivateProfileString("Default_Model", "Model3", "", g_SettingsFile),
                  std::string(c.letters) + char('0' + c.order) + c.name)
            << c.text;
    }
}

TEST_F(SettingsReads, SingleKeyDefaultsWithoutTheirSections) {
    WriteFileBytes(g_SettingsFile, "[Other]\r\nKey=1\r\n");
    CTarlonApp app;
    app.ReadDataVars();
    app.ReadPrintingSettings();
    EXPECT_EQ(boxes.count(), 0u);
    // The default is held as a float before it becomes a double, so a comparison with plain 1.97
    // would fail.
    EXPECT_EQ(cDataVars_Saved.dblG2G1Ratio, double(1.97f));
    EXPECT_EQ(cDataVars_Saved.SearchLo, double(0.08333f));
    EXPECT_EQ(cDataVars.SearchLo, double(0.08333f));
    EXPECT_EQ(app.m_nOrientation, 1);
    EXPECT_EQ(app.m_bBWPrint, 0);
    EXPECT_EQ(app.m_nGraphPerPage, 1);
}

TEST_F(SettingsReads, SingleKeyValuesWithRulesOfTheirOwn) {
    WriteFileBytes(g_SettingsFile,
                   "[DataVars]\r\nG21=3\r\nSearchLo=0.01\r\n[Printing]\r\nFINEPrint=2\r\nAlternativePrintMethod=1\r\n"
                   "Copies=-1\r\n");
    CTarlonApp app;
    // The answer has to be queued before the read, because the question comes up inside
    // ReadDataVars.
    boxes.Answer(kAnswerCancel);
    app.ReadDataVars();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(), "Warning: The default G2/G1 = 3.000000, is suspecious!\nTo Reset it to 2, press OK.");
    EXPECT_EQ(cDataVars_Saved.dblG2G1Ratio, 3.0);  // Cancel keeps it
    // SearchLo=0.01 is raised to the lower limit of 0.02.
    EXPECT_EQ(cDataVars_Saved.SearchLo, double(0.02f));
    app.ReadDataVars();  // asked once per run
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_EQ(g_fDefaultG2G1Ratio, 3.0f);
    app.ReadPrintingSettings();
    // FINEPrint=2 is read as off, while the 1 of AlternativePrintMethod is taken as on.
    EXPECT_EQ(app.m_bFinePrint, 0);
    EXPECT_EQ(app.m_bAltPrintMethod, 1);
    EXPECT_EQ(app.m_nCopies, 65535);  // an unsigned 16-bit number

    // The flag is a global that outlives the application object. Without clearing it the question
    // would not come again and the ratio would stay 3.
    g_bG2G1WarningShown = 0;
    boxes.Answer(kAnswerOk);
    app.ReadDataVars();
    EXPECT_EQ(cDataVars_Saved.dblG2G1Ratio, 2.0);  // OK resets it
    EXPECT_EQ(cModelSets_Saved.dblG21An2, 2.0);
}

// A key the user's file lacks takes the site's value, and the program's own default only where
// the site lacks it too; a key the user's file holds is the user's, whatever the site says.
TEST_F(SettingsReads, AKeyTheUserNeverSetIsTheSites) {
    struct Case {
        const char* user;  // null: no user file
        const char* site;
        double ratio;
        double searchLo;
        int orientation;
        // Expected to be true only where the user's own file holds G21; a ratio taken from the
        // site or the program leaves it false.
        bool userRatio;
    } cases[] = {
        {nullptr, "[DataVars]\r\nG21=2.000000\r\nSearchLo=0.100000\r\n[Printing]\r\nOrientation=2\r\n", 2.0, 0.1, 2, false},
        {"[Other]\r\nKey=1\r\n", "[DataVars]\r\nG21=2.000000\r\nSearchLo=0.100000\r\n[Printing]\r\nOrientation=2\r\n", 2.0, 0.1, 2, false},
        {"[DataVars]\r\nG21=1.95\r\n", "[DataVars]\r\nG21=2.000000\r\nSearchLo=0.100000\r\n", 1.95, 0.1, 1, true},
        {"[DataVars]\r\nSearchLo=0.05\r\n[Printing]\r\nOrientation=1\r\n", "[DataVars]\r\nG21=1.98\r\n[Printing]\r\nOrientation=2\r\n", 1.98, 0.05, 1, false},
        {"[Other]\r\nKey=1\r\n", "[Other]\r\nKey=2\r\n", 1.97, 0.08333, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user ? c.user : "(no user file)") + " / " + c.site);
        // Removes the file of the case before, so that a null user text really means no user file.
        std::remove(g_SettingsFile.c_str());
        if (c.user) WriteFileBytes(g_SettingsFile, c.user);
        WriteFileBytes(g_SupervisorFile, c.site);
        CTarlonApp app;
        app.ReadDataVars();
        app.ReadPrintingSettings();
        // Both the site's and the user's numbers pass through a float, so the expected value is
        // narrowed the same way before it is compared.
        EXPECT_EQ(cDataVars_Saved.dblG2G1Ratio, double(static_cast<float>(c.ratio)));
        EXPECT_EQ(g_fDefaultG2G1Ratio, static_cast<float>(c.ratio));
        EXPECT_EQ(cDataVars.SearchLo, double(static_cast<float>(c.searchLo)));
        EXPECT_EQ(app.m_nOrientation, c.orientation);
        EXPECT_EQ(app.m_bUserG2G1Ratio, c.userRatio);
    }
    // None of these ratios, 1.95 to 2, raises the question, and neither of the two readers reports
    // a missing user file.
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(SettingsReads, AnEmptyGateDelimiterKeepsTheSlash) {
    CTarlonApp a;
    WriteFileBytes(g_SettingsFile, "\r\n");
    a.ReadSettingsFile(g_SettingsFile);
    ASSERT_TRUE(a.WriteSettingsFile(g_SettingsFile));
    std::string text = ReadFileBytes(g_SettingsFile);
    // 15 is the length of "GateDelimiter=/". The key stays in the file with an empty value, which
    // is a different case from a missing key.
    text.replace(text.find("GateDelimiter=/"), 15, "GateDelimiter=");
    WriteFileBytes(g_SettingsFile, text);
    CTarlonApp b;
    b.ReadSettingsFile(g_SettingsFile);
    EXPECT_STREQ(b.m_szGateDelimiter, "/");
}

}  // namespace

namespace {

TEST_F(SettingsReads, TheCurrentDisplaySetFillsTheCurrentCopies) {
    CTarlonApp a;
    WriteFileBytes(g_SettingsFile, "\r\n");
    a.ReadSettingsFile(g_SettingsFile);
    // The current display counts from 1 and the set arrays from 0, so display 3 is index 2 in the
    // lines below.
    a.m_nCurrentDisplay = 3;
    a.m_nDisplayCurvePattern[2][3] = 113;
    a.m_crDisplayCurveColor[2][3] = 4242;
    a.m_nDisplayCurveFlags[2].NFormat[0] = 'M';
    a.m_nDisplayCurveFlags[2].ShowDate = 0;
    a.m_nDisplayCurveFlags[2].X10_onscreen = 1;
    a.m_nDisplayCurveFlags[1].NFormat[0] = 'Q';  // any other letter is written as "R"
    a.m_pDisplayFont[7 * kDisplaySets + 2].lfHeight = -31;
    // The index is box * 16 + edge * 4 + set, so this is element 6, and it must arrive in
    // g_GraphBox[1], the same edge of the current copy.
    a.m_fDisplayBox[0 * 16 + 1 * 4 + 2] = 0.55f;  // graph box, Bottom, set 3
    CTarlonApp b;
    RoundTrip(a, b);
    EXPECT_EQ(b.m_nCurrentDisplay, 3);
    EXPECT_EQ(b.m_nCurvePattern[3], 113);
    EXPECT_EQ(b.m_crCurveColor[3], 4242u);
    EXPECT_EQ(cFlagChars_Saved.NFormat, 'M');
    EXPECT_EQ(b.m_nDisplayCurveFlags[2].NFormat[0], 'M');
    EXPECT_EQ(b.m_nDisplayCurveFlags[1].NFormat[0], 'R');
    EXPECT_EQ(b.m_bShowDate, 0);
    EXPECT_EQ(cTicFlags_Saved.X10_onscreen, 1);
    // One stored flag, X10_onscreen, fills two current copies: the tic flags and the scale flags.
    EXPECT_EQ(cScaleFlags_Saved.X10Copy, 1);
    EXPECT_EQ(b.m_pFont[7].lfHeight, -31);
    EXPECT_EQ(g_GraphBox[1], 0.55f);
    // Set 1 is only stored.
    EXPECT_EQ(b.m_nDisplayCurvePattern[0][3], 100 + 4);  // "For. Diagonal", the default
}

}  // namespace
