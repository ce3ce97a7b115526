// Histogram text pasted from the host: the running program's own road, from the clipboard text
// through the import into a new analysis document.
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "fuzztarget.h"
#include "platform/messagebox.h"

namespace {

CMainFrame* g_frame = nullptr;
platform::ScriptedMessageBoxes* g_boxes = nullptr;

void CloseDocuments() {
    g_frame->MdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Stop() {
    if (!g_frame) return;
    CloseDocuments();
    TarlonApp().ExitInstance();
    g_frame = nullptr;
}

std::string HistogramText(const std::string& name, const std::string& keyword, int channels) {
    std::string text = name + "\r\n" + keyword;
    for (int i = 0; i < channels; ++i) {
        const int count = i < 40 ? 10 + i : (i < 60 ? 900 - (i - 50) * (i - 50) * 8 : 40 + (i % 7));
        text += (i % 10 == 0 ? "\r\n" : "\t") + std::to_string(count < 0 ? 0 : count);
    }
    return text + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The program's folders inside this run's scratch folder, the shipped site file in place.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string common = fuzz::ScratchPath("common");
    std::filesystem::create_directories(common);
    ::setenv("TARLON_COMMON_DIR", common.c_str(), 1);
    ::setenv("TARLON_USER_DIR", fuzz::ScratchPath("user").c_str(), 1);
    ::setenv("TARLON_DESKTOP_DIR", fuzz::ScratchPath("Desktop").c_str(), 1);
    ::setenv("TARLON_PROGRAM_DIR", fuzz::ScratchPath("program").c_str(), 1);
    // The host link's socket stays in the scratch folder, away from a program the user runs.
    const std::string link = fuzz::ScratchPath("link");
    std::filesystem::create_directories(link);
    std::filesystem::permissions(link, std::filesystem::perms::owner_all);
    ::setenv("TARLON_LINK_DIR", link.c_str(), 1);
    // So do the program's temporary folders: its start-up tidies the temporary folder it uses.
    const std::string temp = fuzz::ScratchPath("tmp");
    std::filesystem::create_directories(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    const std::string site = fuzz::SourceFile("res/Supervisor.ini");
    fuzz::WriteScratch(common + "/Supervisor.ini", reinterpret_cast<const uint8_t*>(site.data()), site.size());
    static int argc = 1;
    static char name[] = "histpaste_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    g_boxes = new platform::ScriptedMessageBoxes();  // every message is answered OK, none waits for a person
    RecreateTarlonApp();
    if (!TarlonApp().InitInstance("")) std::abort();
    g_frame = TarlonApp().m_pMainWnd;
    g_bSuppressSavePrompt = 1;
    std::atexit(Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_frame) return 0;
    g_boxes->clear();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    g_frame->PasteHistogramText("Paste");
    CloseDocuments();
    QGuiApplication::clipboard()->clear();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {HistogramText("Sample 12 from host", "Paste", 256), HistogramText("long", "PASTE", 600),
            HistogramText("short", "Paste", 32), HistogramText("bad", "Paste", 40) + "\tnan\r\n"};
}
