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
// (created owner-only, opened up later, a link to a file out of reach) waits until it can. A file
// the reader refused is taken again once it changes in any way (rewritten, even with the same size
// and time).
//
// A file is taken once. What was taken is known by what it is, not by where it stands: moving it
// out of the folder (labs archive each analysed file) or deleting it changes nothing for the
// others, and the same file moved back, or renamed within the folder, is not taken again. It is
// taken again only when it is written anew: other bytes (appended, rewritten in place at the same
// size, replaced). A change of its times or permissions alone, or the same bytes written again,
// takes nothing. The files that stood in the folder when the watch began are known by the same
// token and are never taken unless they are written anew, except those written after the file the
// watch began with, which are still to come.
//
// A file that stays incomplete, unreadable or empty for a minute is said once in the notes, and
// still taken when it becomes whole. What never became whole is said when the watch ends.
#pragma once

#include <sys/stat.h>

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
    // Whether the watch follows `folder` from the file `current`: the one it began with, or the
    // one it took last, wherever that file has gone since.
    bool Follows(const std::string& folder, const std::string& current) const;

    // One look at what changed in the folder: new names join the files to come, in the order
    // they arrived (of several seen at once, the earlier written first). The file that arrived
    // first among those that are whole now, or empty. The file is taken: it is not offered again
    // unless it is written again.
    std::string TakeNextWholeFile(Clock::time_point now);
    // Whether the file taken last was said before (refused, or waiting too long) or is taken again
    // because it was written anew: its outcome is worth a line of its own.
    bool TakenAfterNote() const { return lastTakenNoted_; }
    // The reader refused `name`: it is offered again once it changes.
    void Refused(const std::string& name);
    // What the watch has to say since the last call: the files it passed over (one line for the
    // names of a burst that do not begin with the watched prefix), a file incomplete or
    // unreadable for kIncompleteNote (once each).
    std::vector<std::string> TakeNotes();
    // A file and what became of it.
    struct Fate {
        std::string file;
        std::string text;
        bool operator==(const Fate&) const = default;
    };
    // The files said waiting that went (moved or deleted) before they were whole: not analysed.
    std::vector<Fate> TakeDropped();
    // At the watch's end: the files still waiting, in the order they arrived, each with why it was
    // not analysed (empty, incomplete, unreadable, still changing).
    std::vector<Fate> Unfinished(Clock::time_point now);

    // The files with the watched prefix that stood in the folder when the watch began, beside the
    // one it began with: those written before it (never taken unless written anew) and those
    // written after it (taken with the run, in the order written).
    struct Standing {
        std::string first;  // the file the watch began with
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const Standing& StandingAtStart() const { return standing_; }

    // test seam: how long a file may stay incomplete before the notes say so (kIncompleteNote).
    void SetIncompleteNoteAfter(Clock::duration after) { incompleteNoteAfter_ = after; }

private:
    enum class State { Before, Waiting, Taken, Refused };
    struct Stamp {
        std::uintmax_t size = 0;
        std::int64_t mtime = 0;  // nanoseconds
        std::int64_t ctime = 0;  // nanoseconds: any write, chmod, touch or move moves it
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
        bool operator==(const Stamp&) const = default;
    };
    // What a file is, wherever it stands: a move keeps all of it, a write changes it.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uintmax_t size = 0;
        std::int64_t mtime = 0;
        auto operator<=>(const Identity&) const = default;
    };
    static Identity IdentityOf(const Stamp& s) { return {s.device, s.inode, s.size, s.mtime}; }
    static Stamp StampOf(const struct stat& s);
    // The bytes of a file as the watch took it.
    struct Content {
        bool known = false;  // false: not read (there before the watch, or too large to read twice)
        std::uint64_t hash = 0;
    };
    struct Entry {
        State state = State::Waiting;
        Stamp stamp;
        int unreachable = 0;            // errno: a link to a file out of reach, or gone
        Clock::time_point arrived{};    // when it was first seen (again)
        Clock::time_point sameSince{};  // since when the stamp has not changed
        Clock::time_point nextLook{};   // a waiting file is examined again then (or when it changes)
        std::uint64_t arrival = 0;      // order of arrival
        bool writing = false;           // seen written and not yet seen closed
        bool written = false;           // seen written since it was taken (or since the watch began)
        bool said = false;              // its incomplete or unreadable note was given
        bool refusedBefore = false;     // waiting again after the reader refused it
        // A file taken (or there before the watch) that changed: whether it was written anew is
        // known once it is whole again, against what it was.
        bool recheck = false;
        bool anew = false;              // found written anew since it was taken (or since the watch began)
        State settled = State::Before;  // what it was: Taken or Before
        Stamp settledStamp;
        Content content;
    };
    struct GoneFile {
        State state;
        Content content;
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
    // A name with the prefix gone: a file moved away is remembered by what it is.
    void Gone(const std::string& name, bool moved);
    // Whether a changed file, whole again, holds what it held when it was taken or when the watch
    // began.
    bool Unchanged(const std::string& name, const Entry& e) const;
    void PassedOver(const std::string& name);
    // Whether a waiting file is whole now; notes the one that waits too long.
    bool Whole(const std::string& name, Entry& e, Clock::time_point now);
    std::string PathOf(const std::string& name) const;

    std::string folder_;
    std::string current_;
    std::string lastTaken_;
    bool lastTakenNoted_ = false;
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
    std::vector<Fate> dropped_;
    Standing standing_;
    // The files moved out of the folder after they were taken or stood there, by what they are;
    // the oldest are forgotten past kRememberedGone.
    std::map<Identity, GoneFile> gone_;
    std::vector<Identity> goneOrder_;
    std::size_t goneFirst_ = 0;
};

// What the first bytes of a file say of its length: an FCS header whose TEXT, DATA or ANALYSIS
// segment ends beyond the bytes there are says it is incomplete, and how long it will be. Other
// files, and an FCS header that gives no offset, say nothing (`known` false).
struct DeclaredLength {
    bool readable = true;        // false: the file cannot be opened for reading (yet)
    int error = 0;               // why not (errno)
    bool known = false;          // the type states its length
    std::uintmax_t expected = 0; // the bytes it says it has, when known (a writer that counts its
                                 // last offset one past says one more)
};
DeclaredLength DeclaredLengthOf(const std::string& path, std::uintmax_t size);
