// Appending rows to the text files other programs read (statistics and curves files).
//
// The files are written as the lab's spreadsheets expect them: CR-LF line ends, rows appended at
// the end. Several programs may append to one file at once, so a file is never truncated and
// every row goes out in a single append.
#pragma once

#include <string>
#include <string_view>

enum class AppendOpen { Existing, CreateWithHeader };

struct AppendFile {
    int fd = -1;
    bool created = false;  // this call created the file (and wrote its header)
    explicit operator bool() const { return fd >= 0; }
};

// Opens path for appending. With CreateWithHeader a missing file is created with header already
// in it (a file another program created meanwhile is appended to, never truncated, and no other
// program's row can come before the header). Returns a closed handle when the file cannot be opened.
AppendFile OpenForAppend(const std::string& path, AppendOpen mode, std::string_view header = {});

// Writes text with every "\n" as CR-LF, in one append. False on a short write.
bool AppendText(const AppendFile& f, std::string_view text);

void CloseAppendFile(AppendFile& f);

// Converts "\n" line ends to CR-LF.
std::string ToCrLf(std::string_view text);
