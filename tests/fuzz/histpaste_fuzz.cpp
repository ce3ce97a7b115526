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
#include "fuzzprogram.h"
#include "fuzztarget.h"
#include "platform/messagebox.h"

namespace {

CMainFrame* g_frame = nullptr;
platform::ScriptedMessageBoxes* g_boxes = nullptr;

// Closed windows may be deleted through deleteLater, and no event loop runs between inputs.
// Sending the DeferredDelete events here frees them now, so documents do not pile up from run to
// run.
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

// Writes ten counts a line in three stretches: a ramp from 10 to 49, a peak over channels 40 to
// 59, then a floor of 40 to 46. The peak is 900 at channel 50 and 900 - 100 * 8 = 100 at channel
// 40.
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
    g_frame = fuzz::StartProgram("histpaste_fuzz", g_boxes);
    std::atexit(Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_frame) return 0;
    g_boxes->clear();
    // Invalid UTF-8 becomes replacement characters here, so the import sees text rather than the
    // raw bytes.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    g_frame->PasteHistogramText("Paste");
    CloseDocuments();
    QGuiApplication::clipboard()->clear();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    // The last seed puts "nan" on a line of its own after 40 good counts.
    return {HistogramText("Sample 12 from host", "Paste", 256), HistogramText("long", "PASTE", 600),
            HistogramText("short", "Paste", 32), HistogramText("bad", "Paste", 40) + "\tnan\r\n"};
}
