// The application's default-model commands as the started program runs them: enabled without a
// document, each opens "Model Characteristics" on its own model, and OK writes the six models
// into the user's settings file at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "mainroad/startedprogram.h"
#include "modeldialogs/defmodeldialog.h"
#include "platform/dialogtable.h"
#include "res/commands.h"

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

}  // namespace
