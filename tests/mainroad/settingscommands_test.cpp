// The application's default-model commands as the started program runs them: enabled without a
// document, each opens "Model Characteristics" on its own model, and OK writes the six models
// into the user's settings file at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <filesystem>

#include "app/appglobals.h"
#include "engine/blocks.h"
#include "app/mainframe.h"
#include "app/supervisordialogs.h"
#include "app/tarlonapp.h"
#include "mainroad/startedprogram.h"
#include "modeldialogs/confidence.h"
#include "modeldialogs/defmodeldialog.h"
#include "platform/dialogtable.h"
#include "platform/supervisorpassword.h"
#include "res/commands.h"
#include "support/tempdir.h"
#include "view/tarlonview.h"

namespace {

using SettingsCommands = testsupport::StartedProgram;

std::string FileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(SettingsCommands, EachModelCommandEditsItsModelAndOkWritesAllSix) {
    CMainFrame& frame = Start();
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.QueryCommandState(cmd::ID_CONFIDENCE_LOGIC).enabled);
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const int id = cmd::ID_REVISE_MODEL_1 + n - 1;
        ASSERT_TRUE(frame.QueryCommandState(id).enabled);
        std::string shownName;
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<CDefModelDialog*>(QApplication::activeModalWidget());
            if (dlg == nullptr) return;
            opened = true;
            shownName = dlg->GetDlgItem(CDefModelDialog::IDC_NAME)->property("text").toString().toStdString();
            dlg->ClickButton(platform::IDOK);
        });
        std::ofstream(g_SettingsFile.str(), std::ios::trunc).close();
        EXPECT_TRUE(frame.RunCommand(id));
        ASSERT_TRUE(opened);
        EXPECT_EQ(TarlonApp().m_nEditModel, n);
        const std::string name(g_ModelCharacteristics.Name[n - 1],
                               ::strnlen(g_ModelCharacteristics.Name[n - 1], sizeof g_ModelCharacteristics.Name[n - 1]));
        EXPECT_EQ(shownName, name);
        const std::string written = FileText(g_SettingsFile);
        EXPECT_NE(written.find("[Default_Model]"), std::string::npos);
        for (int k = 1; k <= 6; ++k)
            EXPECT_NE(written.find("Model" + std::to_string(k) + "="), std::string::npos) << k;
    }
    // Model 3 keeps its characteristics and name through an unchanged OK.
    EXPECT_NE(FileText(g_SettingsFile).find("Model3=NNANYNY0"), std::string::npos);
}

// The user's settings file with the values of some keys replaced (the first key of each name:
// display set 1's boxes).
std::string SettingsWith(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string text = testsupport::ReadFileBytes(std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini");
    for (const auto& [key, value] : values) {
        const std::size_t at = text.find("\n" + key + "=");
        EXPECT_NE(at, std::string::npos) << key;
        if (at == std::string::npos) continue;
        const std::size_t from = at + 2 + key.size();
        text.replace(from, text.find_first_of("\r\n", from) - from, value);
    }
    return text;
}

// A window placement and page boxes from the settings file: values a screen or a page cannot
// have are held to what they can when read, so that the window is placed and a page drawn without
// any overflow; the values a user's screen gives are kept as they are.
TEST_F(SettingsCommands, PlacementAndPageBoxesAreHeldToAScreenAndAPage) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> values;
        int left, top, width, height;  // the placement as read
        float graphTop, graphRight, dataBottom;
    };
    const std::vector<Case> cases = {
        // What a user's screen and the shipped boxes give: kept (a corner beyond the window's
        // own size starts at 0).
        {{{"Left_WinDrvn_coordinate", "100"}, {"Width_WinDrvn_coordinate", "640"}}, 100, 0, 640, 480, 0.0f, 0.8f, 0.99f},
        {{{"Left_WinDrvn_coordinate", "900"}, {"Top_graph_coordinate", "0.08"}}, 0, 0, 640, 480, 0.08f, 0.8f, 0.99f},
        // What no screen or page has.
        {{{"Left_WinDrvn_coordinate", "2000000000"},
          {"Width_WinDrvn_coordinate", "2000000000"},
          {"Top_WinDrvn_coordinate", "2147483647"},
          {"Height_WinDrvn_coordinate", "2147483647"},
          {"Top_graph_coordinate", "-1000000000000.0"},
          {"Right_graph_coordinate", "1e30"},
          {"Bottom_data_coordinate", "nan"}},
         16384, 16384, 16384, 16384, 0.0f, 1.0f, 0.0f},  // "nan" reads as no number: 0
        {{{"Left_WinDrvn_coordinate", "-2147483648"}, {"Width_WinDrvn_coordinate", "-5"}, {"Right_graph_coordinate", "-3"}},
         -16384, 0, 0, 480, 0.0f, 0.0f, 0.99f},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        if (i > 0) {
            TarlonApp().ExitInstance();
            RecreateTarlonApp();
            Shell() = ShellHooks{};
        }
        std::filesystem::create_directories(tmp.file("user"));
        testsupport::WriteFileBytes(tmp.file("user") + "/Tarlon.ini", SettingsWith(c.values));
        CTarlonApp& app = TarlonApp();
        ASSERT_TRUE(app.InitInstance(""));
        CMainFrame& frame = *app.m_pMainWnd;
        EXPECT_EQ(app.m_rcMainWnd[0], c.left);
        EXPECT_EQ(app.m_rcMainWnd[1], c.top);
        EXPECT_EQ(app.m_rcMainWnd[2], c.width);
        EXPECT_EQ(app.m_rcMainWnd[3], c.height);
        EXPECT_FLOAT_EQ(g_GraphBox[0], c.graphTop);
        EXPECT_FLOAT_EQ(g_GraphBox[3], c.graphRight);
        EXPECT_FLOAT_EQ(g_DataBox[1], c.dataBottom);
        // The window itself stays on the desktop, no larger than it.
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        EXPECT_TRUE(desktop.intersects(frame.geometry()));
        EXPECT_LE(frame.geometry().width(), desktop.width());
        EXPECT_LE(frame.geometry().height(), desktop.height());
        frame.showNormal();
        QApplication::processEvents();
        // A page drawn with those boxes, on the screen and as a picture.
        CTarlonDoc* doc = PasteHistogram(frame, "Placed");
        ASSERT_NE(doc, nullptr);
        auto* view = dynamic_cast<CTarlonView*>(frame.MDIGetActive()->GetActiveView());
        ASSERT_NE(view, nullptr);
        frame.MDIGetActive()->repaint();
        EXPECT_FALSE(view->RenderToBitmap().isNull());
    }
}

// Font heights from the settings file: a height no page or screen can show takes its key's default
// height when read (the rest of the font stays as written), so that the first page drawn with it
// (on the screen, as a picture and fitted) needs no size beyond what a device draws; heights a
// page can show are kept, whatever their sign.
TEST_F(SettingsCommands, FontHeightsAreHeldToWhatAPageCanShow) {
    struct Case {
        const char* height;  // of the Title Font (default -20) and the Data Font (default -17)
        int title, data;     // as read
    };
    const Case cases[] = {
        {"-100000", -20, -17}, {"2147483647", -20, -17}, {"-2147483648", -20, -17}, {"-1639", -20, -17},
        {"1639", -20, -17},    {"-1638", -1638, -1638},  {"1638", 1638, 1638},     {"0", 0, 0},
        {"-13", -13, -13},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.height);
        if (i > 0) {
            TarlonApp().ExitInstance();
            RecreateTarlonApp();
            Shell() = ShellHooks{};
        }
        std::filesystem::create_directories(tmp.file("user"));
        const std::string h = c.height;
        testsupport::WriteFileBytes(tmp.file("user") + "/Tarlon.ini",
                                    SettingsWith({{"Title Font", h + ",0,0,0,700,0,0,0,0,3,2,1,34,Liberation Serif,255"},
                                                  {"Data Font", h + ",0,0,0,400,0,0,0,0,3,2,1,34,Arial,0"}}));
        CMainFrame& frame = Start();
        const CTarlonApp& app = TarlonApp();
        EXPECT_EQ(app.m_pFont[3].lfHeight, c.title);
        EXPECT_EQ(app.m_pFont[4].lfHeight, c.data);
        EXPECT_STREQ(app.m_pFont[3].lfFaceName, "Liberation Serif");
        EXPECT_EQ(app.m_pFontColor[3], 255u);
        EXPECT_EQ(app.m_pDisplayFont[3 * kDisplaySets].lfHeight, c.title);
        // The page drawn with them: on the screen, as a picture, and with its fit's texts.
        CTarlonDoc* doc = FittedHistogram(frame, "Fonts");
        ASSERT_NE(doc, nullptr);
        auto* view = dynamic_cast<CTarlonView*>(frame.MDIGetActive()->GetActiveView());
        ASSERT_NE(view, nullptr);
        frame.MDIGetActive()->repaint();
        EXPECT_FALSE(view->RenderToBitmap().isNull());
    }
}

// The other numbers of a font from the settings file: angles and weights beyond what a font can
// mean, down to the lowest 32-bit number, are held to a full turn either way and to 0..1000, a
// width no page shows takes the key's default; values a font can mean are kept. The page is drawn
// with them, the result panel in the Data Font as the settings give it: the angle is turned in
// floating point, so even the lowest number draws.
TEST_F(SettingsCommands, FontAnglesWeightsAndWidthsAreHeldToWhatTheyCanMean) {
    struct Case {
        const char* width;
        const char* escapement;
        const char* orientation;
        const char* weight;
        int32_t heldWidth, heldEscapement, heldOrientation, heldWeight;
    };
    const Case cases[] = {
        // Values a font can mean, kept as written.
        {"0", "0", "0", "400", 0, 0, 0, 400},
        {"12", "900", "-900", "700", 12, 900, -900, 700},
        {"-1638", "-3600", "3600", "1000", -1638, -3600, 3600, 1000},
        {"1638", "3600", "-3600", "0", 1638, 3600, -3600, 0},
        // Beyond it, held.
        {"-2147483648", "-2147483648", "-2147483648", "-2147483648", 0, -3600, -3600, 0},
        {"2147483647", "2147483647", "2147483647", "2147483647", 0, 3600, 3600, 1000},
        {"1639", "3601", "-3601", "1001", 0, 3600, -3600, 1000},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.width) + "," + c.escapement + "," + c.orientation + "," + c.weight);
        if (i > 0) {
            TarlonApp().ExitInstance();
            RecreateTarlonApp();
            Shell() = ShellHooks{};
        }
        std::filesystem::create_directories(tmp.file("user"));
        const std::string numbers = std::string(c.width) + "," + c.escapement + "," + c.orientation + "," + c.weight;
        testsupport::WriteFileBytes(tmp.file("user") + "/Tarlon.ini",
                                    SettingsWith({{"Data Font", "-17," + numbers + ",0,0,0,0,3,2,1,34,Arial,0"},
                                                  {"Y Label Font", "-17," + numbers + ",0,0,0,0,3,2,1,34,Arial,0"}}));
        CMainFrame& frame = Start();
        const CTarlonApp& app = TarlonApp();
        for (int element : {1, 4}) {
            const platform::LogFont& f = app.m_pFont[element];
            EXPECT_EQ(f.lfHeight, -17) << element;
            EXPECT_EQ(f.lfWidth, c.heldWidth) << element;
            EXPECT_EQ(f.lfEscapement, c.heldEscapement) << element;
            EXPECT_EQ(f.lfOrientation, c.heldOrientation) << element;
            EXPECT_EQ(f.lfWeight, c.heldWeight) << element;
            EXPECT_EQ(app.m_pDisplayFont[element * kDisplaySets].lfEscapement, c.heldEscapement) << element;
        }
        CTarlonDoc* doc = FittedHistogram(frame, "Angles");
        ASSERT_NE(doc, nullptr);
        ASSERT_GT(doc->m_pRegionStats->PanelLineCount, 0);
        auto* view = dynamic_cast<CTarlonView*>(frame.MDIGetActive()->GetActiveView());
        ASSERT_NE(view, nullptr);
        frame.MDIGetActive()->repaint();
        EXPECT_FALSE(view->RenderToBitmap().isNull());
    }
}

// "Revise Confidence Logic" as the supervisor reaches it, on points a settings file holds negative
// (an earlier version could store them): changing another field and OK keeps them and the change.
// A field that its short cannot hold is refused with the range prompt, and the dialog stays.
TEST_F(SettingsCommands, ConfidenceLogicOkKeepsNegativePointsFromTheSettingsFile) {
    std::filesystem::create_directories(tmp.file("user"));
    testsupport::WriteFileBytes(tmp.file("user") + "/Tarlon.ini", SettingsWith({{"zbad1p", "-2"}, {"zperc2p", "-32768"}}));
    std::string error;
    ASSERT_TRUE(platform::WritePasswordFile(folders.common + "/Supervisor.pwd", "Lab-Chief 7", error,
                                            platform::kPasswordMinIterations))
        << error;
    CMainFrame& frame = Start();
    ASSERT_EQ(cConfidenceLogic_Saved.zbad1p, -2);
    ASSERT_EQ(cConfidenceLogic_Saved.zperc2p, -32768);
    const double slopeRead = cConfidenceLogic_Saved.ziter1a;
    struct Case {
        const char* typed;  // into "Worst > ... Points =" (1204)
        bool accepted;
        int16_t bad1Points;
    };
    for (const Case& c : {Case{"-32769", false, -2}, Case{"32768", false, -2}, Case{"-2", true, -2}, Case{"-7", true, -7}}) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        bool closedByOk = false;
        // System Defaults, Supervisory settings: the password, then "Revise Confidence Logic" in
        // the supervisor's dialog, and there "b =" of the worst intermodel category, the points, OK.
        QTimer::singleShot(0, [&] {
            auto* password = dynamic_cast<PasswordDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(password, nullptr);
            password->TypeInto(PasswordDlg::IDC_PASSWORD, QStringLiteral("Lab-Chief 7"));
            password->ClickButton(platform::IDOK);
            QTimer::singleShot(0, [&] {
                auto* supervisor = dynamic_cast<CSupervisorysetting*>(QApplication::activeModalWidget());
                ASSERT_NE(supervisor, nullptr);
                QTimer::singleShot(0, [&] {
                    auto* dlg = dynamic_cast<CConfidence*>(QApplication::activeModalWidget());
                    ASSERT_NE(dlg, nullptr);
                    dlg->TypeInto(1218, "0.6");
                    dlg->TypeInto(1204, c.typed);
                    dlg->ClickButton(platform::IDOK);
                    closedByOk = !dlg->HasWindow();
                    if (!closedByOk) dlg->ClickButton(platform::IDCANCEL);
                });
                supervisor->ClickButton(CSupervisorysetting::IDC_REVISE_CONFIDENCE_LOGIC);
                supervisor->ClickButton(platform::IDOK);
            });
        });
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_SUPERVISORY_SETTINGS));
        EXPECT_EQ(closedByOk, c.accepted);
        EXPECT_EQ(boxes.messages().empty() ? std::string() : boxes.last(),
                  c.accepted ? "" : "Please enter an integer between -32768 and 32767.");
        EXPECT_EQ(cConfidenceLogic_Saved.zbad1p, c.bad1Points);
        EXPECT_EQ(cConfidenceLogic_Saved.zperc2p, -32768);
        if (c.accepted) EXPECT_EQ(cConfidenceLogic_Saved.ziter1a, static_cast<double>(0.6f));
        else EXPECT_EQ(cConfidenceLogic_Saved.ziter1a, slopeRead);
        EXPECT_EQ(cConfidenceLogic.zbad1p, c.bad1Points);  // the engine takes them at once
    }
}

// The linearization file beside the program goes whole into the engine's field of fixed size, or,
// from a program folder too deep for it, is named in a message and no cut path is kept.
TEST_F(SettingsCommands, AProgramFolderTooDeepForTheLinearizationFieldIsNamed) {
    std::string deep = tmp.file("program");
    while (deep.size() < 300) deep += "/" + std::string(60, 'p');
    std::filesystem::create_directories(deep);
    for (const std::string& folder : {tmp.file("program"), deep}) {
        SCOPED_TRACE(folder.size());
        if (folder == deep) {
            TarlonApp().ExitInstance();
            RecreateTarlonApp();
            Shell() = ShellHooks{};
        }
        ::setenv("TARLON_PROGRAM_DIR", folder.c_str(), 1);
        boxes.clear();
        ASSERT_TRUE(TarlonApp().InitInstance(""));
        const std::string file = folder + "/dvlinear.cnf";
        bool named = false;
        for (const auto& m : boxes.messages()) named = named || m.text.find(file) != std::string::npos;
        EXPECT_EQ(named, folder == deep);
        EXPECT_EQ(std::string(TextView(cFitMisc_Saved.LinearFileName)), folder == deep ? std::string() : file);
    }
    ::setenv("TARLON_PROGRAM_DIR", tmp.file("program").c_str(), 1);
}

}  // namespace
