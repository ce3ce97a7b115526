// The started program for the fuzz targets that drive it whole: its folders inside this run's
// scratch folder, the shipped site file in place, every message answered OK.
#pragma once

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "fuzztarget.h"
#include "platform/messagebox.h"

namespace fuzz {

// Starts the program once for the run (`name` is the process's name); the main window.
inline CMainFrame* StartProgram(const char* name, platform::ScriptedMessageBoxes*& boxes) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string common = ScratchPath("common");
    std::filesystem::create_directories(common);
    ::setenv("TARLON_COMMON_DIR", common.c_str(), 1);
    ::setenv("TARLON_USER_DIR", ScratchPath("user").c_str(), 1);
    ::setenv("TARLON_DESKTOP_DIR", ScratchPath("Desktop").c_str(), 1);
    ::setenv("TARLON_PROGRAM_DIR", ScratchPath("program").c_str(), 1);
    // The host link's socket stays in the scratch folder, away from a program the user runs.
    const std::string link = ScratchPath("link");
    std::filesystem::create_directories(link);
    std::filesystem::permissions(link, std::filesystem::perms::owner_all);
    ::setenv("TARLON_LINK_DIR", link.c_str(), 1);
    // So do the program's temporary folders: its start-up tidies the temporary folder it uses.
    const std::string temp = ScratchPath("tmp");
    std::filesystem::create_directories(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    const std::string site = SourceFile("res/Supervisor.ini");
    WriteScratch(common + "/Supervisor.ini", reinterpret_cast<const uint8_t*>(site.data()), site.size());
    static int argc = 1;
    static std::string program;
    program = name;
    static char* argv[] = {program.data(), nullptr};
    new QApplication(argc, argv);
    boxes = new platform::ScriptedMessageBoxes();  // every message is answered OK, none waits for a person
    RecreateTarlonApp();
    if (!TarlonApp().InitInstance("")) std::abort();
    g_bSuppressSavePrompt = 1;
    return TarlonApp().m_pMainWnd;
}

}  // namespace fuzz
