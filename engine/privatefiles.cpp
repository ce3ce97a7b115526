/*
 * Turns a system error number and its path into a phrase for a message, looking at the path again
 * where the number alone leaves two causes open.
 */
#include "engine/privatefiles.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::size_t NameStart(const std::string& path) {
    const auto cut = path.find_last_of('/');
    // Without a slash the whole path is the name; after a slash at the very end the name is empty.
    return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

bool FileNameTooLong(const std::string& path) { return path.size() - NameStart(path) > kLongestFileName; }

std::string CannotWriteReason(int err, const std::string& path) {
    switch (err) {
    case EROFS: return "the disk is read-only";
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case ENAMETOOLONG:
        return FileNameTooLong(path) ? "its name is longer than the " + std::to_string(kLongestFileName) +
                                           " bytes a file name may have"
                                     : "its path is longer than the system allows";
    case EACCES:
    case EPERM: {
        // The file itself may stand there read-only, or the folder may refuse new names.
        struct stat st {};
        // The file is named as the cause only if it exists, is a regular file and refuses writing;
        // when stat fails, the folder is.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0)
            return "there is no permission to write it";
        return "there is no permission to write in its folder";
    }
    default: return {};
    }
}
