// The settings file read at start-up, and the initialization-file functions (look-ups of
// sections and keys, and a write that keeps every other line) over the same bytes.
#include <string>
#include <vector>

#include "app/tarlonapp.h"
#include "fuzztarget.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/terminate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::ScriptedMessageBoxes* boxes = new platform::ScriptedMessageBoxes();
    static platform::TerminateInterceptor* intercept = new platform::TerminateInterceptor();
    static const std::string settings = fuzz::ScratchPath("Tarlon.ini");
    static const std::string ini = fuzz::ScratchPath("profile.ini");
    (void)intercept;
    boxes->clear();
    fuzz::SilenceEngineMessages();

    fuzz::WriteScratch(settings, data, size);
    {
        CTarlonApp app;
        try {
            app.ReadSettingsFile(settings.c_str());
        } catch (const platform::TerminateRequest&) {
            // A file that is not a settings file halts the program: refused.
        }
    }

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
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {fuzz::SourceFile("res/Supervisor.ini"), fuzz::SourceFile("tests/app/data/defaults.ini"),
            "[Paths]\r\nDataDir=/data\r\n[DataVars]\r\nG21=1.97\r\nDataRange=-12\r\n"};
}
