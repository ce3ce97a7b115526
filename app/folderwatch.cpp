#include "app/folderwatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <tuple>

namespace {

// Where the system cannot tell what changed, the folder's names are read again this often.
constexpr std::chrono::milliseconds kFullReadInterval{1000};
// A file that is not whole yet is examined again this often even when nothing is heard of it.
constexpr std::chrono::milliseconds kLookAgain{1000};

// What changes a file in the folder: its arrival, a write, its writer closing it, a change of
// its permissions or times, its going.
constexpr std::uint32_t kWatchedChanges = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM |
                                          IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

bool BeginsWith(const std::string& name, const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; }

// Hidden names are a transfer's temporary files (rsync's ".name.XXXXXX"): the file arrives when
// it gets its own name.
bool Hidden(const std::string& name) { return name.empty() || name[0] == '.'; }

std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

// Files moved out of the folder are remembered by what they are, the latest this many: a lab's
// archive of a long watch costs a few megabytes at most.
constexpr std::size_t kRememberedGone = 100000;
// A taken file larger than this is not read a second time for its token: a change of its size,
// time or inode, or a write heard, then says it was written anew.
constexpr std::uintmax_t kLargestReadAgain = 256u << 20;

// What stands under a name: a regular file (through a link), a link to what cannot be reached (a
// file of another user, a dangling link: `unreachable` holds why), or nothing to watch.
struct Look {
    bool there = false;
    int unreachable = 0;
    struct stat st {};
};

Look LookAt(const std::string& path) {
    Look look;
    if (::stat(path.c_str(), &look.st) == 0) {
        look.there = S_ISREG(look.st.st_mode);
        return look;
    }
    const int error = errno;
    // A link whose file cannot be reached is a file that waits, as an unreadable one does.
    if (::lstat(path.c_str(), &look.st) == 0 && S_ISLNK(look.st.st_mode)) {
        look.there = true;
        look.unreachable = error;
    }
    return look;
}

// A token of a file's bytes: two reads of the same bytes give the same token.
bool HashOfBytes(const std::string& path, std::uint64_t& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    std::uint64_t h = 1469598103934665603ULL;
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        h = (h ^ std::hash<std::string_view>{}(std::string_view(buffer, static_cast<std::size_t>(got)))) * 1099511628211ULL;
        h ^= static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    out = h;
    return ok;
}

}  // namespace

FolderWatch::~FolderWatch() { StopNotifications(); }

std::string FolderWatch::PathOf(const std::string& name) const { return folder_ + "/" + name; }

FolderWatch::Stamp FolderWatch::StampOf(const struct stat& s) {
    return {static_cast<std::uintmax_t>(s.st_size), Nanoseconds(s.st_mtim), Nanoseconds(s.st_ctim),
            static_cast<std::uint64_t>(s.st_ino), static_cast<std::uint64_t>(s.st_dev)};
}

void FolderWatch::StartNotifications() {
    notifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notifyFd_ < 0) return;
    if (::inotify_add_watch(notifyFd_, folder_.c_str(), kWatchedChanges) < 0) StopNotifications();
}

void FolderWatch::StopNotifications() {
    if (notifyFd_ >= 0) ::close(notifyFd_);
    notifyFd_ = -1;
}

void FolderWatch::Begin(const std::string& folder, const std::string& current, Clock::time_point now) {
    End();
    folder_ = folder;
    current_ = current;
    lastTaken_ = current;
    prefix_ = current.substr(0, 6);
    active_ = true;
    // Notifications first: a file written while the folder is read is heard of all the same.
    StartNotifications();
    struct stat st {};
    const std::int64_t currentTime = ::stat(PathOf(current).c_str(), &st) == 0 ? Nanoseconds(st.st_mtim) : 0;
    // What stands in the folder now: the names with the prefix are examined, the others were
    // there before the watch and are passed over without a word.
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) return;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (Hidden(name)) continue;
        if (!BeginsWith(name, prefix_)) {
            otherNames_.insert(name);
            continue;
        }
        const Look look = LookAt(PathOf(name));
        if (!look.there) continue;
        const struct stat& s = look.st;
        Entry e;
        e.stamp = StampOf(s);
        e.unreachable = look.unreachable;
        e.arrived = e.sameSince = e.nextLook = now;
        const bool later = e.stamp.mtime > currentTime || (e.stamp.mtime == currentTime && name > current);
        e.state = name == current ? State::Taken : later ? State::Waiting : State::Before;
        e.settled = e.state;
        e.settledStamp = e.stamp;
        if (e.state == State::Waiting) {
            e.arrival = ++arrivals_;
            waiting_.insert(name);
        }
        entries_.emplace(name, e);
    }
    ::closedir(dir);
    // Of the files written after the one in hand, the earlier written arrived first.
    std::vector<Arrived> later;
    for (const auto& [name, e] : entries_)
        if (e.state == State::Waiting) later.push_back({e.stamp.mtime, name});
    std::sort(later.begin(), later.end(),
              [](const Arrived& a, const Arrived& b) { return std::tie(a.mtime, a.name) < std::tie(b.mtime, b.name); });
    std::uint64_t order = arrivals_ - later.size();
    for (const Arrived& a : later) entries_[a.name].arrival = ++order;
    nextFullRead_ = now + kFullReadInterval;

    // The log says what becomes of the files standing there: a lab that picked the first file of
    // today's run finds the day before's files passed over and today's later ones analysed.
    standing_.first = current_;
    for (const auto& [name, e] : entries_)
        if (e.state == State::Before && name != current_) standing_.before.push_back(name);
    for (const Arrived& a : later) standing_.after.push_back(a.name);
    const auto named = [](const std::vector<std::string>& names) {
        return names.size() == 1 ? names.front() + " stood"
                                 : names.front() + " and " + std::to_string(names.size() - 1) +
                                       (names.size() == 2 ? " other file stood" : " other files stood");
    };
    if (!standing_.before.empty())
        notes_.push_back(named(standing_.before) + " in the folder when the watch began, written before " + current_ +
                         ": not analysed by watch mode (unless written again).");
    if (!standing_.after.empty())
        notes_.push_back(named(standing_.after) + " in the folder when the watch began, written after " + current_ +
                         ": analysed with the run, in the order written.");
}

void FolderWatch::End() {
    StopNotifications();
    active_ = false;
    folder_.clear();
    current_.clear();
    lastTaken_.clear();
    lastTakenNoted_ = false;
    prefix_.clear();
    entries_.clear();
    dropped_.clear();
    gone_.clear();
    goneOrder_.clear();
    goneFirst_ = 0;
    waiting_.clear();
    otherNames_.clear();
    passedOverNow_.clear();
    passedOverGrew_ = false;
    notes_.clear();
    standing_ = {};
}

bool FolderWatch::Follows(const std::string& folder, const std::string& current) const {
    if (!active_ || folder != folder_) return false;
    // The file in hand is the one the watch began with, or the one it took last: moved or
    // deleted since, it is still the one the watch goes on from (begun again, the watch would take
    // the folder's files for new ones).
    return current == current_ || current == lastTaken_;
}

void FolderWatch::PassedOver(const std::string& name) {
    if (!otherNames_.insert(name).second) return;
    passedOverNow_.push_back(name);
    passedOverGrew_ = true;
}

void FolderWatch::Seen(const std::string& name, std::vector<Arrived>& arrived, Clock::time_point now) {
    const Look look = LookAt(PathOf(name));
    if (!look.there) return;
    const Stamp stamp = StampOf(look.st);
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        Entry e;
        e.stamp = stamp;
        e.unreachable = look.unreachable;
        e.arrived = e.sameSince = e.nextLook = now;
        // A file moved out and back, or renamed within the folder, is what it was.
        if (const auto g = gone_.find(IdentityOf(stamp)); g != gone_.end() && look.unreachable == 0) {
            e.state = e.settled = g->second.state;
            e.settledStamp = stamp;
            e.content = g->second.content;
            gone_.erase(g);
            entries_.emplace(name, e);
            return;
        }
        entries_.emplace(name, e);
        waiting_.insert(name);
        arrived.push_back({stamp.mtime, name});
        return;
    }
    Entry& e = it->second;
    const bool reachChanged = e.unreachable != look.unreachable;
    e.unreachable = look.unreachable;
    if (e.stamp == stamp && !reachChanged) return;
    e.stamp = stamp;
    e.sameSince = e.nextLook = now;
    if (e.state == State::Refused) {
        // A refused file that changed in any way is read again.
        e.state = State::Waiting;
        waiting_.insert(name);
        e.arrived = now;
        e.said = false;
        e.refusedBefore = true;
    } else if (e.state == State::Taken || e.state == State::Before) {
        // A file taken (or there before the watch) that changed is looked at again once whole:
        // written anew, it arrives again; the same bytes (a move, chmod, touch, the same file
        // copied over it) take nothing.
        e.settled = e.state;
        e.state = State::Waiting;
        e.recheck = true;
        waiting_.insert(name);
        e.arrived = now;
        e.said = false;
        arrived.push_back({stamp.mtime, name});
    }
}

void FolderWatch::Gone(const std::string& name, bool moved) {
    const auto it = entries_.find(name);
    if (it == entries_.end()) return;
    const Entry& e = it->second;
    const bool wasWaiting = e.state == State::Waiting && !e.recheck;
    if (moved && !wasWaiting && e.unreachable == 0) {
        // Remembered as it was when taken: a file changed and moved before it was looked at again
        // is the same file if its token still matches.
        const State state = e.state == State::Waiting ? e.settled : e.state;
        const Identity id = IdentityOf(e.state == State::Waiting ? e.settledStamp : e.stamp);
        if (gone_.insert_or_assign(id, GoneFile{state, e.content}).second) goneOrder_.push_back(id);
        // The oldest forgotten; the order list is compacted as it is read.
        while (gone_.size() > kRememberedGone && goneFirst_ < goneOrder_.size()) gone_.erase(goneOrder_[goneFirst_++]);
        if (goneFirst_ > kRememberedGone) {
            goneOrder_.erase(goneOrder_.begin(), goneOrder_.begin() + static_cast<std::ptrdiff_t>(goneFirst_));
            goneFirst_ = 0;
        }
    }
    // A file said waiting that goes is said gone: it is not analysed.
    if (e.state == State::Waiting && e.said)
        dropped_.push_back({name, std::string(moved ? "moved" : "deleted") + " before it was whole: not analysed"});
    waiting_.erase(name);
    entries_.erase(it);
}

bool FolderWatch::ReadChanges(std::set<std::string>& changed, std::vector<Arrived>& arrived, Clock::time_point now) {
    if (notifyFd_ < 0) return false;
    alignas(inotify_event) char buffer[64 * 1024];
    bool lost = false;
    for (;;) {
        const ssize_t got = ::read(notifyFd_, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            // The queue ran over, or the folder itself went or moved: what changed is read whole.
            if (ev->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                lost = true;
                continue;
            }
            if (ev->len == 0) continue;
            const std::string name(ev->name);
            if (Hidden(name)) continue;
            if (!BeginsWith(name, prefix_)) {
                if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) otherNames_.erase(name);
                else PassedOver(name);
                continue;
            }
            if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) {
                // Gone: nothing changes for the other files. A file written under its name later
                // is a new arrival; the same file moved back is what it was.
                Gone(name, (ev->mask & IN_MOVED_FROM) != 0);
                changed.erase(name);
                continue;
            }
            auto it = entries_.find(name);
            if (it == entries_.end()) Seen(name, arrived, now);
            it = entries_.find(name);
            if (it != entries_.end()) {
                if (ev->mask & IN_MODIFY) it->second.writing = it->second.written = true;
                if (ev->mask & IN_CLOSE_WRITE) it->second.writing = false;
                it->second.nextLook = now;
            }
            changed.insert(name);
        }
    }
    if (lost) {
        // Listening again from here; what happened meanwhile is found by reading the folder.
        StopNotifications();
        StartNotifications();
        nextFullRead_ = now;
        return false;
    }
    return true;
}

void FolderWatch::ReadWholeFolder(std::set<std::string>& changed, std::vector<Arrived>& arrived, Clock::time_point now) {
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) return;
    std::set<std::string> there;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (Hidden(name)) continue;
        if (!BeginsWith(name, prefix_)) {
            PassedOver(name);
            continue;
        }
        there.insert(name);
        changed.insert(name);
    }
    ::closedir(dir);
    // Names gone since the last look: moved or deleted, it cannot be told; remembered as moved.
    std::vector<std::string> goneNames;
    for (const auto& [name, e] : entries_)
        if (!there.count(name)) goneNames.push_back(name);
    for (const std::string& name : goneNames) Gone(name, true);
    for (const std::string& name : there)
        if (!entries_.count(name)) Seen(name, arrived, now);
}

bool FolderWatch::Whole(const std::string& name, Entry& e, Clock::time_point now) {
    DeclaredLength length;
    if (e.unreachable != 0) {
        length.readable = false;
        length.error = e.unreachable;
    } else if (e.stamp.size > 0) {
        length = DeclaredLengthOf(PathOf(name), e.stamp.size);
    }
    bool whole = false;
    if (!length.readable || e.stamp.size == 0) {
        whole = false;
    } else if (length.known) {
        // The type says how long the file is: whole once all of it is there (a writer that
        // counts the end one past is whole a byte short of what it says).
        whole = e.stamp.size + 1 >= length.expected;
    } else {
        whole = now - e.sameSince >= (e.writing ? std::chrono::milliseconds(kOpenWriterSettle) : kSettle);
        e.nextLook = e.sameSince + (e.writing ? kOpenWriterSettle : kSettle);
    }
    if (whole) return true;
    if (!length.readable || length.known || e.stamp.size == 0) e.nextLook = now + kLookAgain;
    // Said once, a while after it arrived: what is there and what is missing.
    if (!e.said && now - e.arrived >= incompleteNoteAfter_) {
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(incompleteNoteAfter_).count();
        const std::string after = seconds == 60 ? "a minute" : std::to_string(seconds) + " s";
        if (!length.readable) {
            e.said = true;
            notes_.push_back(name + ": cannot be read (" + std::strerror(length.error) + ") " + after +
                             " after it arrived: watch mode reads it once it can");
        } else if (e.stamp.size == 0) {
            e.said = true;
            notes_.push_back(name + ": empty " + after + " after it arrived: watch mode takes it once it is written");
        } else if (length.known) {
            e.said = true;
            notes_.push_back(name + ": incomplete " + after + " after it arrived: " + std::to_string(e.stamp.size) + " of " +
                             std::to_string(length.expected) + " bytes there: watch mode takes it if it completes");
        }
    }
    return false;
}

bool FolderWatch::Unchanged(const std::string& name, const Entry& e) const {
    if (e.content.known) {
        std::uint64_t hash = 0;
        return HashOfBytes(PathOf(name), hash) && hash == e.content.hash;
    }
    // Not read when it was taken (there before the watch, or very large): a write heard, or
    // another size, time or inode, says it was written anew.
    const Stamp& was = e.settledStamp;
    return !e.written && e.stamp.size == was.size && e.stamp.mtime == was.mtime && e.stamp.inode == was.inode &&
           e.stamp.device == was.device;
}

std::string FolderWatch::TakeNextWholeFile(Clock::time_point now) {
    if (!active_) return {};
    std::set<std::string> changed;
    std::vector<Arrived> arrived;
    passedOverGrew_ = false;
    if (!ReadChanges(changed, arrived, now) && now >= nextFullRead_) {
        ReadWholeFolder(changed, arrived, now);
        nextFullRead_ = now + kFullReadInterval;
    }
    for (const std::string& name : changed) Seen(name, arrived, now);
    // Of the files seen together, the earlier written arrived first.
    std::sort(arrived.begin(), arrived.end(),
              [](const Arrived& a, const Arrived& b) { return std::tie(a.mtime, a.name) < std::tie(b.mtime, b.name); });
    for (const Arrived& a : arrived)
        if (auto it = entries_.find(a.name); it != entries_.end()) it->second.arrival = ++arrivals_;
    // A burst of names passed over is said in one line once it has ended.
    if (!passedOverNow_.empty() && !passedOverGrew_) {
        const std::string quoted = "\"" + prefix_ + "\"";
        if (passedOverNow_.size() == 1)
            notes_.push_back(passedOverNow_.front() + ": not analysed by watch mode: its name does not begin with " + quoted +
                             " as the watched file's does");
        else
            notes_.push_back(passedOverNow_.front() + " and " + std::to_string(passedOverNow_.size() - 1) +
                             " other files: not analysed by watch mode: their names do not begin with " + quoted +
                             " as the watched file's does");
        passedOverNow_.clear();
    }
    // The waiting files, earliest arrival first; only those that changed or are due are examined.
    // A file taken or refused keeps its state until it changes.
    std::vector<std::string> settledAgain;
    const std::string* best = nullptr;
    std::uint64_t bestArrival = 0;
    for (const std::string& name : waiting_) {
        Entry& e = entries_[name];
        if (best != nullptr && e.arrival >= bestArrival && !e.recheck) continue;
        if (now < e.nextLook) continue;
        // Not heard of: its stamp is read again in case a change was not told.
        if (!changed.count(name)) {
            std::vector<Arrived> none;
            Seen(name, none, now);
        }
        if (!Whole(name, e, now)) continue;
        // A file taken before that changed, whole again with the bytes it had: nothing new.
        if (e.recheck) {
            e.recheck = false;
            if (Unchanged(name, e)) {
                settledAgain.push_back(name);
                continue;
            }
            e.anew = true;
        }
        if (best != nullptr && e.arrival >= bestArrival) continue;
        best = &name;
        bestArrival = e.arrival;
    }
    std::string taken = best != nullptr ? *best : std::string();
    for (const std::string& name : settledAgain) {
        Entry& e = entries_[name];
        e.state = e.settled;
        e.settledStamp = e.stamp;
        e.written = false;
        waiting_.erase(name);
    }
    if (taken.empty()) return {};
    Entry& e = entries_[taken];
    // What it was before: said in the notes, so that the log tells what became of it.
    // A file taken again has a second row: the log says why.
    lastTakenNoted_ = e.said || e.refusedBefore || e.anew;
    if (e.refusedBefore)
        notes_.push_back(taken + ": changed since it was refused: watch mode reads it again");
    else if (e.said)
        notes_.push_back(taken + ": whole now (" + std::to_string(e.stamp.size) + " bytes): watch mode reads it");
    else if (e.anew)
        notes_.push_back(taken + (e.settled == State::Taken ? ": written anew since watch mode analysed it: read again"
                                                            : ": written anew since the watch began: watch mode reads it"));
    e.state = e.settled = State::Taken;
    e.settledStamp = e.stamp;
    e.written = e.recheck = e.refusedBefore = e.said = e.anew = false;
    // Its bytes as taken: a later change that leaves them the same takes nothing.
    e.content = {};
    if (e.stamp.size <= kLargestReadAgain) e.content.known = HashOfBytes(PathOf(taken), e.content.hash);
    waiting_.erase(taken);
    lastTaken_ = taken;
    return taken;
}

void FolderWatch::Refused(const std::string& name) {
    const auto it = entries_.find(name);
    if (!active_ || it == entries_.end()) return;
    it->second.state = State::Refused;
    waiting_.erase(name);
    // The file as the reader found it: any change from here on brings it back.
    const Look look = LookAt(PathOf(name));
    if (look.there) it->second.stamp = StampOf(look.st);
}

std::vector<std::string> FolderWatch::TakeNotes() {
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
}

std::vector<FolderWatch::Fate> FolderWatch::TakeDropped() {
    std::vector<Fate> out;
    out.swap(dropped_);
    return out;
}

std::vector<FolderWatch::Fate> FolderWatch::Unfinished(Clock::time_point now) {
    std::vector<Fate> out;
    if (!active_) return out;
    // What changed up to now is known first.
    std::set<std::string> changed;
    std::vector<Arrived> arrived;
    if (!ReadChanges(changed, arrived, now)) ReadWholeFolder(changed, arrived, now);
    for (const std::string& name : changed) Seen(name, arrived, now);
    for (const Arrived& a : arrived)
        if (auto it = entries_.find(a.name); it != entries_.end()) it->second.arrival = ++arrivals_;
    std::vector<std::pair<std::uint64_t, std::string>> order;
    for (const std::string& name : waiting_) order.emplace_back(entries_[name].arrival, name);
    std::sort(order.begin(), order.end());
    for (const auto& [arrival, name] : order) {
        Entry& e = entries_[name];
        std::vector<Arrived> none;
        Seen(name, none, now);
        if (e.recheck && Unchanged(name, e)) continue;
        const std::string ended = " when watch mode ended: not analysed";
        std::string text;
        if (e.unreachable != 0) {
            text = std::string("cannot be read (") + std::strerror(e.unreachable) + ")" + ended;
        } else if (e.stamp.size == 0) {
            text = "empty" + ended;
        } else {
            const DeclaredLength length = DeclaredLengthOf(PathOf(name), e.stamp.size);
            if (!length.readable)
                text = std::string("cannot be read (") + std::strerror(length.error) + ")" + ended;
            else if (length.known && e.stamp.size + 1 < length.expected)
                text = "incomplete (" + std::to_string(e.stamp.size) + " of " + std::to_string(length.expected) +
                       " bytes there)" + ended;
            else
                text = "still being written" + ended;
        }
        out.push_back({name, text});
    }
    return out;
}

DeclaredLength DeclaredLengthOf(const std::string& path, std::uintmax_t size) {
    constexpr std::size_t kHeader = 58;
    DeclaredLength out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        out.readable = false;
        out.error = errno;
        return out;
    }
    char head[kHeader] = {};
    const ssize_t read = ::pread(fd, head, kHeader, 0);
    ::close(fd);
    const std::size_t got = read > 0 ? static_cast<std::size_t>(read) : 0;
    if (got < 3 || std::string(head, 3) != "FCS") return out;
    out.known = true;
    // The offsets of TEXT and DATA are there to be read only with the header's first 42 bytes.
    out.expected = std::max<std::uintmax_t>(size + 2, 42);
    if (got < 42) return out;
    // The TEXT end (bytes 18..25), the DATA end (34..41) and the ANALYSIS end (50..57), ASCII
    // numbers, blank-padded; 0 where the header leaves the offset to the TEXT segment.
    const auto offset = [&head, got](std::size_t at) {
        if (at + 8 > got) return 0LL;
        const std::string field(head + at, 8);
        char* end = nullptr;
        const long long v = std::strtoll(field.c_str(), &end, 10);
        return end == field.c_str() || v < 0 ? 0LL : v;
    };
    // The offset names the segment's last byte: the file holds one byte more.
    std::uintmax_t last = 0;
    for (std::size_t at : {std::size_t{18}, std::size_t{34}, std::size_t{50}})
        last = std::max<std::uintmax_t>(last, static_cast<std::uintmax_t>(offset(at)));
    if (last == 0) {
        // A header that leaves every offset to its TEXT says nothing of the length.
        out.known = false;
        out.expected = 0;
        return out;
    }
    out.expected = last + 1;
    return out;
}
