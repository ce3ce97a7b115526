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

#include <cstddef>
#include <cstdint>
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

// Whether `path` fits a fixed field of `capacity` bytes (terminator included) whole. When it
// does not, says so in a message that names the path, and the caller refuses it: a path cut to
// fit would name another file.
bool PathFitsOrSay(const std::string& path, std::size_t capacity);

// Drops trailing '/' (and '\') separators, keeping a lone root "/".
std::string StripTrailingSeparator(std::string path);

// The program's private temporary folder: made owner-only at start-up (the application sets it
// here), empty when there is none.
const std::string& PrivateTempFolder();
void SetPrivateTempFolder(const std::string& path);

// Copies a file into the private temporary folder under a new name of its own (created
// exclusively, owner-only, ending in `suffix`). The copy's path, or empty when there is no
// folder or the copy cannot be made (then nothing is left behind). A file longer than
// `maxBytes` is not copied at all: its size is checked on the opened file first.
std::string CopyIntoPrivateTempFolder(const std::string& source, const std::string& suffix, std::uintmax_t maxBytes);

// Makes a new owner-only folder `base`/`prefix`XXXXXX and holds it (a lock on the folder kept
// while this process runs, given back by ReleaseHeldFolder or the process's end). The lock
// descriptor, or -1 (and `made` empty) when no folder could be made.
int MakeHeldFolder(const std::string& base, const std::string& prefix, std::string& made);
void ReleaseHeldFolder(int lock);
// What a program that was killed left behind: in every folder `base`/`prefix`XXXXXX of this user
// that no running process holds, the copies CopyIntoPrivateTempFolder made in `inner` (ending in
// `copySuffix`), then `inner` and the folder when nothing else is left in them.
void RemoveUnheldFolders(const std::string& base, const std::string& prefix, const std::string& inner,
                         const std::string& copySuffix);

}  // namespace platform
