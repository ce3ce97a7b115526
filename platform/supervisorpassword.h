// The supervisor password, kept only as a salted slow digest in a site file.
//
// The site folder holds "Supervisor.pwd", written by the administrator's command
// (scripts/set-supervisor-password) and only read by the program. Its one line is
//
//     pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>
//
// with a random salt made when the password is set and a PBKDF2-HMAC-SHA256 digest. The clear
// password is never stored, shown or written anywhere; with no file there is no password, and
// every supervisor task is refused.
#pragma once

#include <string>

namespace platform {

constexpr const char* kSupervisorPasswordFileName = "Supervisor.pwd";
// The longest password the password dialog takes.
constexpr int kSupervisorPasswordMaxLength = 20;
// The digest rounds a new record gets, and the fewest a record may have to be trusted.
constexpr int kPasswordIterations = 210000;
constexpr int kPasswordMinIterations = 10000;
// The most a record may ask for: a check takes a few seconds at most. A record asking for more
// (a damaged or planted file) would keep every supervisor task waiting for hours.
constexpr int kPasswordMaxIterations = 2000000;

// The password file in the site folder.
std::string SupervisorPasswordPath();

// A new record of a password: a fresh random salt and the digest; empty for an empty password.
std::string MakePasswordRecord(const std::string& password, int iterations = kPasswordIterations);

// Writes the record of a password into the file (replacing it whole, readable by every user,
// writable by its owner). False with `error` filled when the password is empty or too long or
// the file cannot be written; the old file then stays.
bool WritePasswordFile(const std::string& path, const std::string& password, std::string& error,
                       int iterations = kPasswordIterations);

enum class PasswordCheck {
    NotSet,      // no password file
    Unreadable,  // a file that is no valid record (treated as no password)
    TooManyRounds,  // a record asking for more rounds than kPasswordMaxIterations (no password)
    Right,
    Wrong,
};

// Checks a typed password against the record in the file: exact, case-sensitive, untrimmed.
PasswordCheck CheckPassword(const std::string& path, const std::string& typed);

}  // namespace platform
