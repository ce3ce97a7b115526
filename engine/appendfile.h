// Appending rows to the text files other programs read (statistics and curves files, the batch
// log).
//
// The files are written as the lab's spreadsheets expect them: CR-LF line ends, rows appended at
// the end. Several programs may append to one file at once, so every row goes out in a single
// append; a row that does not go out whole is taken back, so the file never holds a torn row.
#pragma once

#include <string>
#include <string_view>

enum class AppendOpen { Existing, CreateWithHeader };

struct AppendFile {
    int fd = -1;
    bool created = false;  // this call created the file (and wrote its header)
    // Why the file was refused, said after its name ("is not a file", ...); empty when it could
    // not be opened for a reason of the system's (no such folder, no permission).
    std::string refusal;
    explicit operator bool() const { return fd >= 0; }
};

// Whether users other than the folder's owner may create and replace names in the folder that
// holds path (a folder that cannot be looked at counts as one): there a link at the name may be
// another user's.
bool OthersCanWriteBeside(const std::string& path);

// Opens path for appending. With CreateWithHeader a missing file is created with header already
// in it (a file another program created meanwhile is appended to, never truncated, and no other
// program's row can come before the header); a file whose header cannot be written whole is not
// left behind. Refused, without waiting: anything but a regular file (a FIFO, a device, a
// folder), and in a folder others can write, a symbolic link another user made. Returns a closed
// handle when the file cannot be opened.
AppendFile OpenForAppend(const std::string& path, AppendOpen mode, std::string_view header = {});

// Writes text with every "\n" as CR-LF, in one append. When it cannot be written whole (a full
// disk), the file is cut back to its size before it, `reason` says why, and the result is false.
// A lock another program holds on the file for more than a few seconds refuses the text the same
// way, with nothing written.
bool AppendText(const AppendFile& f, std::string_view text, std::string* reason = nullptr);

void CloseAppendFile(AppendFile& f);

// While a run of the program's own is under way (a batch, watch mode), a file found locked by
// another program for the whole of a wait is not waited for again: each later text for it tries
// the lock once and, while the other program still holds it, is refused at once, saying so; once
// the lock is free the text is written and the file waited for as before. Off (and forgotten)
// when the run ends: a user at the screen waits the few seconds each time.
void RememberLockedFiles(bool on);

// The program is asked to end (SIGTERM, SIGINT): a wait for another program's lock stops now and
// refuses its text. Safe in a signal handler: it only sets a flag.
void StopWaitingForLocks();
// test seam: a test process goes on after the end signal it sent itself.
void ResumeWaitingForLocks();

// Converts "\n" line ends to CR-LF.
std::string ToCrLf(std::string_view text);

// A text made to stay one cell of a tab-separated row, or one line of a log: tabs, line breaks
// and the other control characters become blanks.
std::string OneLineText(std::string_view text);

// A text cell a spreadsheet reads as text: on one line (as OneLineText), and a text that would
// start a formula (=, +, -, @) gets a leading apostrophe. A number (-1.5) stays as it is.
std::string TextCellOf(std::string_view text);
