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

}  // namespace

FolderWatch::~FolderWatch() { StopNotifications(); }

std::string FolderWatch::PathOf(const std::string& name) const { return folder_ + "/" + name; }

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
        struct stat s {};
        if (::stat(PathOf(name).c_str(), &s) != 0 || !S_ISREG(s.st_mode)) continue;
        Entry e;
        e.stamp = {static_cast<std::uintmax_t>(s.st_size), Nanoseconds(s.st_mtim), Nanoseconds(s.st_ctim), s.st_ino};
        e.arrived = e.sameSince = e.nextLook = now;
        const bool later = e.stamp.mtime > currentTime || (e.stamp.mtime == currentTime && name > current);
        e.state = name == current ? State::Taken : later ? State::Waiting : State::Before;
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
}

void FolderWatch::End() {
    StopNotifications();
    active_ = false;
    folder_.clear();
    current_.clear();
    prefix_.clear();
    entries_.clear();
    waiting_.clear();
    otherNames_.clear();
    passedOverNow_.clear();
    passedOverGrew_ = false;
    notes_.clear();
}

bool FolderWatch::Follows(const std::string& folder, const std::string& current) const {
    if (!active_ || folder != folder_) return false;
    // The file in hand is the one the watch began with, or one it has taken since.
    if (current == current_) return true;
    const auto it = entries_.find(current);
    return it != entries_.end() && it->second.state != State::Before && it->second.state != State::Waiting;
}

void FolderWatch::PassedOver(const std::string& name) {
    if (!otherNames_.insert(name).second) return;
    passedOverNow_.push_back(name);
    passedOverGrew_ = true;
}

void FolderWatch::Seen(const std::string& name, std::vector<Arrived>& arrived, Clock::time_point now) {
    struct stat s {};
    if (::stat(PathOf(name).c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return;
    const Stamp stamp{static_cast<std::uintmax_t>(s.st_size), Nanoseconds(s.st_mtim), Nanoseconds(s.st_ctim), s.st_ino};
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        Entry e;
        e.stamp = stamp;
        e.arrived = e.sameSince = e.nextLook = now;
        entries_.emplace(name, e);
        waiting_.insert(name);
        arrived.push_back({stamp.mtime, name});
        return;
    }
    Entry& e = it->second;
    if (e.stamp == stamp) return;
    const bool rewritten = stamp.inode != e.stamp.inode || stamp.size < e.stamp.size;
    e.stamp = stamp;
    e.sameSince = e.nextLook = now;
    // A refused file that changed in any way is read again; a file taken (or there before the
    // watch) that is written anew under its name arrives again.
    if (e.state == State::Refused) {
        e.state = State::Waiting;
        waiting_.insert(name);
        e.arrived = now;
        e.said = false;
    } else if ((e.state == State::Taken || e.state == State::Before) && rewritten) {
        e.state = State::Waiting;
        waiting_.insert(name);
        e.arrived = now;
        e.said = false;
        arrived.push_back({stamp.mtime, name});
    }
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
                // Gone: written again under its name, it is a new arrival. The file in hand keeps
                // its entry for Follows.
                if (name != current_) {
                    entries_.erase(name);
                    waiting_.erase(name);
                }
                else if (auto it = entries_.find(name); it != entries_.end()) it->second.stamp = Stamp{};
                changed.erase(name);
                continue;
            }
            auto it = entries_.find(name);
            if (it == entries_.end()) Seen(name, arrived, now);
            it = entries_.find(name);
            if (it != entries_.end()) {
                if (ev->mask & IN_MODIFY) it->second.writing = true;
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
    // Names gone since the last look: written again, they arrive again.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!there.count(it->first) && it->first != current_) {
            waiting_.erase(it->first);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& name : there)
        if (!entries_.count(name)) Seen(name, arrived, now);
}

bool FolderWatch::Whole(const std::string& name, Entry& e, Clock::time_point now) {
    if (e.stamp.size == 0) return false;
    const DeclaredLength length = DeclaredLengthOf(PathOf(name), e.stamp.size);
    bool whole = false;
    if (!length.readable) {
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
    if (!length.readable || length.known) e.nextLook = now + kLookAgain;
    // Said once, a while after it arrived: what is there and what is missing.
    if (!e.said && now - e.arrived >= incompleteNoteAfter_) {
        e.said = true;
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(incompleteNoteAfter_).count();
        const std::string after = seconds == 60 ? "a minute" : std::to_string(seconds) + " s";
        if (!length.readable)
            notes_.push_back(name + ": cannot be read (" + std::strerror(EACCES) + ") " + after +
                             " after it arrived: watch mode reads it once it can");
        else if (length.known)
            notes_.push_back(name + ": incomplete " + after + " after it arrived: " + std::to_string(e.stamp.size) + " of " +
                             std::to_string(length.expected) + " bytes there: watch mode takes it if it completes");
    }
    return false;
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
    const std::string* best = nullptr;
    std::uint64_t bestArrival = 0;
    for (const std::string& name : waiting_) {
        Entry& e = entries_[name];
        if (best != nullptr && e.arrival >= bestArrival) continue;
        if (now < e.nextLook) continue;
        // Not heard of: its stamp is read again in case a change was not told.
        if (!changed.count(name)) {
            std::vector<Arrived> none;
            Seen(name, none, now);
        }
        if (!Whole(name, e, now)) continue;
        best = &name;
        bestArrival = e.arrival;
    }
    if (best == nullptr) return {};
    const std::string name = *best;
    entries_[name].state = State::Taken;
    waiting_.erase(name);
    return name;
}

void FolderWatch::Refused(const std::string& name) {
    const auto it = entries_.find(name);
    if (!active_ || it == entries_.end()) return;
    it->second.state = State::Refused;
    waiting_.erase(name);
    // The file as the reader found it: any change from here on brings it back.
    struct stat s {};
    if (::stat(PathOf(name).c_str(), &s) == 0)
        it->second.stamp = {static_cast<std::uintmax_t>(s.st_size), Nanoseconds(s.st_mtim), Nanoseconds(s.st_ctim), s.st_ino};
}

std::vector<std::string> FolderWatch::TakeNotes() {
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
}

DeclaredLength DeclaredLengthOf(const std::string& path, std::uintmax_t size) {
    constexpr std::size_t kHeader = 58;
    DeclaredLength out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        out.readable = errno != EACCES && errno != EPERM;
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
