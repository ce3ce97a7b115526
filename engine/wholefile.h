// Writing a whole file so that it is never lost or half written, and so that nobody else can make
// the program write into another file.
//
// The new bytes go to a file of their own beside the target (an "aside" file): created by this
// program alone (never a name something else stands at, never through a link), under a random
// name nobody can guess and short enough beside a target name of any legal length, with the
// permissions it ends with (the replaced file's, or a new file's under the user's umask). When
// it is whole it is given back the bits of the replaced file's permissions the umask took (where
// the folder allows it: a folder that refuses permission changes keeps the save), flushed to the
// disk, checked and renamed over the target in one step; after the rename the target's name is
// checked to hold the file written. A failure at any step removes it and leaves the older file
// of the target's name as it was; the reason names the target, never the aside file's private
// name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class AsideFile {
public:
    AsideFile() = default;
    ~AsideFile();  // an aside file never moved in is removed
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;

    // Creates the aside file for `target` in the target's folder. A name something stands at (a
    // file, a link) is passed over for another. False, with the reason naming the target in
    // `error` and the system's error in errno, when nothing can be created there.
    bool Create(const std::string& target, std::string* error = nullptr);
    // Creates it with the permissions `mode` (under the user's umask) instead of the target's.
    bool Create(const std::string& target, unsigned mode, std::string* error);

    // A path that opens this very file, whatever comes to stand at its name meanwhile: for a
    // writer that takes a path (a printer's output file). Empty where the system has no such
    // path (no /proc): the file's own name is never handed out, as it can be swapped for a link.
    std::string OwnPath() const;

    // Appends bytes; false (and the reason) when the disk does not take them all.
    bool Write(std::string_view bytes, std::string* error = nullptr);
    // Flushes what was written to the disk and checks it is all there (`expected` bytes when
    // given); false with the reason when not.
    bool Flush(std::string* error = nullptr, long long expected = -1);
    // Reads back what the file holds (what another writer put there through OwnPath()).
    bool ReadBack(std::string& bytes) const;

    enum class Placed { Yes, NameTaken, Failed };
    // Moves the file in under `target`: over a file of that name when `replace`, else only when
    // nothing stands there (NameTaken: the aside file stays, to be placed under another name).
    // Failed says why in `error`.
    Placed MoveIn(const std::string& target, bool replace, std::string* error = nullptr);
    // Removes the aside file now.
    void Discard();
    // Why the last step failed, in the words that follow the target's name in a message ("the
    // disk is full", "another program changed it while it was written").
    const std::string& Reason() const { return reason_; }
    // Whether the last MoveIn renamed over the target's name, even when what then stood there was
    // not this file: an older file of that name is then gone.
    bool Renamed() const { return renamed_; }

private:
    void FailWith(int err, std::string* error);
    void FailWith(int err, const std::string& why, std::string* error);
    // Gives a replaced file's permissions to the aside file, once; false only for a failure that
    // is not a refusal of the change.
    bool SettleMode(std::string* error);

    int fd_ = -1;
    std::string aside_;
    std::string target_;
    std::string reason_;
    int keptMode_ = -1;  // the replaced file's permissions; -1: the file is new
    bool modeSettled_ = false;
    bool renamed_ = false;
};

// Writes `bytes` as the whole new content of `path` through an aside file; the older file is
// kept on any failure. `error` gets "cannot write <path>: <why>", `reason` the why alone.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                    std::string* reason = nullptr);

// The first name for a new file in `folder` that nothing stands at (no file, folder or link, even
// one that leads nowhere), as a stem without `suffix`: `stem` itself when `unnumberedFirst`, then
// `stem.N` for N = `firstNumber`, `firstNumber` + 1, ... The count is bounded: a folder that holds
// every numbered name gets the last one, which the writer then refuses. A numbered name that
// would be longer than a file name may be is made of a shorter stem, cut between characters.
// A non-empty `companion` is the suffix of a second file written beside it under the same stem
// (a picture's record): the name is free only when nothing stands at either.
std::string FreeNameStem(const std::string& folder, const std::string& stem, const std::string& suffix,
                         bool unnumberedFirst, int firstNumber, const std::string& companion = {});

// test seam: the names aside files are given, so a test can plant something at them first.
std::function<std::string()>& AsideNameSource();
// test seam: the folder of the process's own descriptors ("/proc/self/fd/"), so a test can run as
// on a system that has none (and do what another user could do meanwhile).
std::function<std::string()>& OwnDescriptorFolder();
