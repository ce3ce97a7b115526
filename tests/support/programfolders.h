// The program's folders inside a fresh temporary folder, named through the environment variables
// the program reads (common, user, desktop and program folders, and the folder of the host link's
// sockets, so that programs started by tests running side by side never meet), with the shipped
// site settings in the common folder. The variables are removed again when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/tempdir.h"

namespace testsupport {

class ProgramFolders {
public:
    ProgramFolders() : common(tmp.file("common")), link(tmp.file("link")) {
        std::filesystem::create_directories(common);
        WriteFileBytes(common + "/Supervisor.ini", ReadFileBytes(std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini"));
        ::setenv("TARLON_COMMON_DIR", common.c_str(), 1);
        ::setenv("TARLON_USER_DIR", tmp.file("user").c_str(), 1);
        ::setenv("TARLON_DESKTOP_DIR", tmp.file("Desktop").c_str(), 1);
        ::setenv("TARLON_PROGRAM_DIR", tmp.file("program").c_str(), 1);
        std::filesystem::create_directories(link);
        std::filesystem::permissions(link, std::filesystem::perms::owner_all);
        ::setenv("TARLON_LINK_DIR", link.c_str(), 1);
    }
    ~ProgramFolders() {
        for (const char* name :
             {"TARLON_COMMON_DIR", "TARLON_USER_DIR", "TARLON_DESKTOP_DIR", "TARLON_PROGRAM_DIR", "TARLON_LINK_DIR"})
            ::unsetenv(name);
    }
    ProgramFolders(const ProgramFolders&) = delete;
    ProgramFolders& operator=(const ProgramFolders&) = delete;

    TempDir tmp;
    const std::string common;
    const std::string link;
};

}  // namespace testsupport
