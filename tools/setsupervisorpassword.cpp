// Sets the supervisor password of this installation: writes its salted digest into the site
// folder's password file. Run by the administrator (scripts/set-supervisor-password).
//
//   set_supervisor_password            asks for the password twice on the terminal (not echoed)
//   set_supervisor_password --stdin    reads one line from standard input (for automation)
//
// The site folder is TARLON_COMMON_DIR, else /var/lib/tarlon. The password itself is never
// written anywhere.
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

#include "platform/folders.h"
#include "platform/supervisorpassword.h"

namespace {

// One line from standard input; without echo when it is a terminal.
bool ReadSecretLine(const char* prompt, std::string& line) {
    const bool tty = ::isatty(STDIN_FILENO) != 0;
    termios old {};
    if (tty) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << '\n';
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ok;
}

void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = '\0';
    s.clear();
}

}  // namespace

int main(int argc, char** argv) {
    const bool fromStdin = argc == 2 && std::strcmp(argv[1], "--stdin") == 0;
    if (argc > 2 || (argc == 2 && !fromStdin)) {
        std::cerr << "usage: " << argv[0] << " [--stdin]\n";
        return 2;
    }
    const std::string common = platform::KnownFolderPath(platform::KnownFolder::Common);
    if (!platform::EnsureFolder(common)) {
        std::cerr << "The site folder " << common << " cannot be made.\n";
        return 1;
    }
    std::string password, again;
    if (!ReadSecretLine("New supervisor password: ", password)) {
        std::cerr << "No password given.\n";
        return 1;
    }
    if (!fromStdin) {
        if (!ReadSecretLine("Repeat it: ", again) || again != password) {
            Wipe(password);
            Wipe(again);
            std::cerr << "The two passwords differ; nothing was changed.\n";
            return 1;
        }
        Wipe(again);
    }
    const std::string path = platform::SupervisorPasswordPath();
    std::string error;
    const bool ok = platform::WritePasswordFile(path, password, error);
    Wipe(password);
    if (!ok) {
        std::cerr << "The password was not set: " << error << '\n';
        return 1;
    }
    std::cerr << "The supervisor password is set (" << path << ").\n";
    return 0;
}
