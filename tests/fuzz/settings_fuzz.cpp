// The initialization-file functions (look-ups of sections and keys, and a write that keeps every
// other line) over the bytes; then the settings file read by the running program, which places
// its main window and draws a histogram page from what it read.
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "fuzzprogram.h"
#include "fuzztarget.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/terminate.h"
#include "view/tarlonview.h"

namespace {

CMainFrame* g_frame = nullptr;

void Stop() {
    if (!g_frame) return;
    g_frame->MdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TarlonApp().ExitInstance();
    g_frame = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::ScriptedMessageBoxes* boxes = nullptr;
    g_frame = fuzz::StartProgram("settings_fuzz", boxes);
    // One histogram window whose page is drawn after every read.
    std::string text = "Settings page\r\nPaste";
    for (int c = 0; c < 256; ++c) {
        const int d = c - 60;
        text += (c % 10 == 0 ? "\r\n" : "\t") + std::to_string(40 + (d * d < 400 ? 900 - 2 * d * d : 0));
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text + "\r\n"));
    g_frame->PasteHistogramText("Paste");
    std::atexit(Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TerminateInterceptor* intercept = new platform::TerminateInterceptor();
    static const std::string settings = fuzz::ScratchPath("Tarlon.ini");
    static const std::string ini = fuzz::ScratchPath("profile.ini");
    (void)intercept;
    fuzz::SilenceEngineMessages();

    fuzz::WriteScratch(ini, data, size);
    for (const char* section : {"Paths", "DataVars", "FileTypes", ""}) {
        platform::GetPrivateProfileString(section, "DataDir", "x", ini);
        platform::GetPrivateProfileInt(section, "DataRange", 256, ini);
    }
    char field[16];
    platform::GetPrivateProfileString("FileTypes", "ExportPictureType", "JPG", field, sizeof field, ini);
    platform::WritePrivateProfileString("Paths", "DataDir", "/data", ini);
    platform::WritePrivateProfileString("DataVars", nullptr, nullptr, ini);
    platform::GetPrivateProfileString("Paths", "DataDir", "x", ini);

    // The running program reads the file as at start-up, places its window where the file puts
    // it and draws a page with the file's boxes.
    if (g_frame == nullptr) return 0;
    fuzz::WriteScratch(settings, data, size);
    try {
        TarlonApp().ReadSettingsFile(settings.c_str());
    } catch (const platform::TerminateRequest&) {
        // A file that is not a settings file halts the program: refused.
        return 0;
    }
    g_frame->PlaceFromSettings();
    if (platform::CChildFrame* child = g_frame->MDIGetActive()) {
        if (auto* view = dynamic_cast<CTarlonView*>(child->GetActiveView())) view->RenderToBitmap();
    }
    return 0;
}

namespace {

// The settings file with the values of some keys replaced.
std::string WithValues(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values) {
        const std::size_t at = text.find("\n" + key + "=");
        if (at == std::string::npos) continue;
        const std::size_t from = at + 2 + key.size();
        text.replace(from, text.find_first_of("\r\n", from) - from, value);
    }
    return text;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
    const std::string defaults = fuzz::SourceFile("tests/app/data/defaults.ini");
    return {fuzz::SourceFile("res/Supervisor.ini"), defaults,
            "[Paths]\r\nDataDir=/data\r\n[DataVars]\r\nG21=1.97\r\nDataRange=-12\r\n",
            // A window and page boxes no screen or page can hold.
            WithValues(defaults, {{"Left_WinDrvn_coordinate", "2000000000"},
                                  {"Width_WinDrvn_coordinate", "2000000000"},
                                  {"Height_WinDrvn_coordinate", "2147483647"},
                                  {"Top_graph_coordinate", "-1000000000000.0"},
                                  {"Right_graph_coordinate", "1e30"},
                                  {"Bottom_data_coordinate", "nan"}})};
}
