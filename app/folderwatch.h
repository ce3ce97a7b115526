// Watch mode's view of the folder an instrument writes into: which files arrived since the watch
// began, in the order they arrived, and which of them are whole. A file's time stamp does not
// decide: a transfer that keeps the instrument's time (cp -p, rsync -t) and files written within
// one second are new all the same, because their names are.
//
// The folder is looked at only where the system says it changed (inotify names the file), and
// only names with the watched prefix are examined; a folder of thousands of files costs nothing
// while nothing arrives. Where the system cannot say (no inotify, or its queue overflowed) the
// folder's names are read again.
//
// A file is whole when the type's own length says so (an FCS header whose segments all lie within
// its bytes: taken at once), or, for a file that cannot tell, once it has stayed the same (size,
// times, inode) for a moment and its writer was seen closing it. A file that cannot be read yet
// (created owner-only, opened up later) waits until it can. A file the reader refused is taken
// again once it changes in any way (rewritten, even with the same size and time); a taken file
// deleted and written again under its name arrives again. A file that stays incomplete or
// unreadable for a minute is said once in the notes, and still taken when it becomes whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class FolderWatch {
public:
    using Clock = std::chrono::steady_clock;
    // How long a file whose type cannot say its length must stay the same before it is taken.
    static constexpr std::chrono::milliseconds kSettle{1000};
    // The same while its writer still holds it open (seen writing, not seen closing): a writer
    // that pauses is not done.
    static constexpr std::chrono::milliseconds kOpenWriterSettle{10000};
    // A file not whole (or not readable) this long after it arrived is said once in the notes.
    static constexpr std::chrono::seconds kIncompleteNote{60};

    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts following `folder` for files whose names begin with the first six characters of
    // `current` (the file in hand). What the folder holds now is known already: only a file
    // written after `current` (a later time, or the same time and a later name) is still to
    // come; everything else arrived before the watch.
    void Begin(const std::string& folder, const std::string& current, Clock::time_point now);
    void End();
    // Whether the watch follows `folder` from the file `current`.
    bool Follows(const std::string& folder, const std::string& current) const;

    // One look at what changed in the folder: new names join the files to come, in the order
    // they arrived (of several seen at once, the earlier written first). The file that arrived
    // first among those that are whole now, or empty. The file is taken: it is not offered again
    // unless it is written again.
    std::string TakeNextWholeFile(Clock::time_point now);
    // The reader refused `name`: it is offered again once it changes.
    void Refused(const std::string& name);
    // What the watch has to say since the last call: the files it passed over (one line for the
    // names of a burst that do not begin with the watched prefix), a file incomplete or
    // unreadable for kIncompleteNote (once each).
    std::vector<std::string> TakeNotes();

    // test seam: how long a file may stay incomplete before the notes say so (kIncompleteNote).
    void SetIncompleteNoteAfter(Clock::duration after) { incompleteNoteAfter_ = after; }

private:
    enum class State { Before, Waiting, Taken, Refused };
    struct Stamp {
        std::uintmax_t size = 0;
        std::int64_t mtime = 0;  // nanoseconds
        std::int64_t ctime = 0;  // nanoseconds: any write, chmod or touch moves it
        std::uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        State state = State::Waiting;
        Stamp stamp;
        Clock::time_point arrived{};    // when it was first seen (again)
        Clock::time_point sameSince{};  // since when the stamp has not changed
        Clock::time_point nextLook{};   // a waiting file is examined again then (or when it changes)
        std::uint64_t arrival = 0;      // order of arrival
        bool writing = false;           // seen written and not yet seen closed
        bool said = false;              // its incomplete or unreadable note was given
    };
    struct Arrived {
        std::int64_t mtime;
        std::string name;
    };

    void StartNotifications();
    void StopNotifications();
    // The names the system says changed since the last look; false when it cannot say.
    bool ReadChanges(std::set<std::string>& changed, std::vector<Arrived>& arrived, Clock::time_point now);
    // Every name of the folder, read again (no notifications, or lost ones).
    void ReadWholeFolder(std::set<std::string>& changed, std::vector<Arrived>& arrived, Clock::time_point now);
    // A name with the prefix seen to be there: its entry made or brought up to date.
    void Seen(const std::string& name, std::vector<Arrived>& arrived, Clock::time_point now);
    void PassedOver(const std::string& name);
    // Whether a waiting file is whole now; notes the one that waits too long.
    bool Whole(const std::string& name, Entry& e, Clock::time_point now);
    std::string PathOf(const std::string& name) const;

    std::string folder_;
    std::string current_;
    std::string prefix_;
    bool active_ = false;
    int notifyFd_ = -1;
    Clock::time_point nextFullRead_{};
    std::uint64_t arrivals_ = 0;
    Clock::duration incompleteNoteAfter_ = kIncompleteNote;
    std::map<std::string, Entry> entries_;
    std::set<std::string> waiting_;           // the entries in state Waiting: what a look examines
    std::set<std::string> otherNames_;        // names passed over for their prefix
    std::vector<std::string> passedOverNow_;  // passed over in the burst in hand, not said yet
    bool passedOverGrew_ = false;
    std::vector<std::string> notes_;
};

// What the first bytes of a file say of its length: an FCS header whose TEXT, DATA or ANALYSIS
// segment ends beyond the bytes there are says it is incomplete, and how long it will be. Other
// files, and an FCS header that gives no offset, say nothing (`known` false).
struct DeclaredLength {
    bool readable = true;        // false: the file cannot be opened for reading (yet)
    bool known = false;          // the type states its length
    std::uintmax_t expected = 0; // the bytes it says it has, when known (a writer that counts its
                                 // last offset one past says one more)
};
DeclaredLength DeclaredLengthOf(const std::string& path, std::uintmax_t size);
