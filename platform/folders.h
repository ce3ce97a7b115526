// The folders the program keeps its files in.
//
//   common  - the site folder: Supervisor.ini and the linearization file live here
//             ($TARLON_COMMON_DIR, else /var/lib/tarlon)
//   user    - the per-user folder: Tarlon.ini, protocols, all-files exports
//             ($TARLON_USER_DIR, else $XDG_DATA_HOME/Quillon/Dorvane,
//              else $HOME/.local/share/Quillon/Dorvane)
//   desktop - base of the result folders ($TARLON_DESKTOP_DIR, else $HOME/Desktop)
//   program - the folder of the executable ($TARLON_PROGRAM_DIR)
//
// Paths come back absolute where the source was, with '/' separators and no trailing '/'.
// Nothing here changes the current folder.
#pragma once

#include <string>

namespace platform {

enum class KnownFolder { Common, User, Desktop, Program };

// Path of a known folder; the folder is not created.
std::string KnownFolderPath(KnownFolder which);

// Path of a known folder, created with its parents when it does not exist yet. The path is
// returned even when it could not be made; callers that need the folder test it.
std::string EnsureKnownFolder(KnownFolder which);

// Creates a folder and its parents. True when the folder exists afterwards; an existing folder
// is no error.
bool EnsureFolder(const std::string& path);

// a + "/" + b, with exactly one separator between them (either side may end or begin in '/').
std::string JoinPath(const std::string& a, const std::string& b);

// Drops trailing '/' (and '\') separators, keeping a lone root "/".
std::string StripTrailingSeparator(std::string path);

}  // namespace platform
