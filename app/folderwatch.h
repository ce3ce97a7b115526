// Watch mode's view of the folder an instrument writes into: which files arrived since the watch
// began, in the order they arrived, and which of them are whole. A file's time stamp does not
// decide: a transfer that keeps the instrument's time (cp -p, rsync -t) and files written within
// one second are new all the same, because their names are. A file is whole when its size and
// time have stayed the same for a moment and an FCS header's offsets lie within it; a file the
// reader refused is taken again once it changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FolderWatch {
public:
    using Clock = std::chrono::steady_clock;
    // How long a file must stay the same before it is taken.
    static constexpr std::chrono::milliseconds kSettle{1000};

    // Starts following `folder` for files whose names begin with the first six characters of
    // `current` (the file in hand). What the folder holds now is known already: only a file
    // written after `current` (a later time, or the same time and a later name) is still to
    // come; everything else arrived before the watch.
    void Begin(const std::string& folder, const std::string& current, Clock::time_point now);
    void End();
    // Whether the watch follows `folder` from the file `current`.
    bool Follows(const std::string& folder, const std::string& current) const;

    // One look at the folder: new names join the files to come, in the order they are seen (of
    // several seen at once, the earlier written first). The file that arrived first among those
    // that are whole now, or empty. The file is taken: it is not offered again.
    std::string TakeNextWholeFile(Clock::time_point now);
    // The reader refused `name`: it is offered again once its size or time changes.
    void Refused(const std::string& name);
    // What the watch has to say about the files it passed over since the last call (a name
    // that does not begin with the watched prefix), one line each, once per file.
    std::vector<std::string> TakeNotes();

private:
    enum class State { Before, Waiting, Taken, Refused };
    struct Entry {
        State state = State::Waiting;
        std::uintmax_t size = 0;
        std::int64_t mtime = 0;            // nanoseconds
        Clock::time_point sameSince{};     // since when size and time have not changed
        std::uint64_t arrival = 0;         // order of arrival
    };
    void Look(Clock::time_point now, bool beginning, std::int64_t currentTime, const std::string& current);

    std::string folder_;
    std::string current_;
    std::string prefix_;
    bool active_ = false;
    std::uint64_t arrivals_ = 0;
    std::map<std::string, Entry> entries_;
    std::map<std::string, bool> otherNames_;  // names passed over for their prefix (true: said)
    std::vector<std::string> notes_;
};

// Whether the first bytes of a file say it is not whole yet: an FCS header whose TEXT or DATA
// segment ends beyond the bytes there are. Other files, and an FCS header that gives no offset,
// say nothing here.
bool FcsHeaderSaysIncomplete(const std::string& path, std::uintmax_t size);
