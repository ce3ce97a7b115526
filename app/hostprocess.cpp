// The host application's process: found by the process id the host link reports, resumed with
// SIGCONT once this program is done with the host's data.
#include "app/tarlonapp.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/appglobals.h"

namespace {

// The process id of a text that is nothing but decimal digits naming a live process of this
// user; 0 for anything else.
pid_t HostPid(const char* text) {
    if (text == nullptr || *text == '\0' || std::strlen(text) > 9) return 0;
    for (const char* p = text; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    }
    const long value = std::strtol(text, nullptr, 10);
    if (value <= 1) return 0;
    const std::string proc = "/proc/" + std::string(text);
    struct stat st {};
    if (::stat(proc.c_str(), &st) != 0 || st.st_uid != ::getuid()) return 0;
    return static_cast<pid_t>(value);
}

}  // namespace

bool CTarlonApp::FindHostProcess() {
    if (m_fnFindHostProcess) return m_fnFindHostProcess();
    return HostPid(g_szHostPid) != 0;
}

bool CTarlonApp::ResumeHostProcess(const char* pidText) {
    if (m_fnResumeHostProcess) return m_fnResumeHostProcess(pidText);
    const pid_t pid = HostPid(pidText);
    if (pid == 0) return false;
    return ::kill(pid, SIGCONT) == 0;
}
