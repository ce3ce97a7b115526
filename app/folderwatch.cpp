#include "app/folderwatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>

namespace {

struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t mtime = 0;  // nanoseconds
};

// A regular file's size and modification time at full precision; nothing for anything else.
std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uintmax_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

bool BeginsWith(const std::string& name, const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

void FolderWatch::Begin(const std::string& folder, const std::string& current, Clock::time_point now) {
    End();
    folder_ = folder;
    current_ = current;
    prefix_ = current.substr(0, 6);
    active_ = true;
    const std::optional<FileStamp> stamp = StampOf(std::filesystem::path(folder) / current);
    Look(now, true, stamp ? stamp->mtime : 0, current);
}

void FolderWatch::End() {
    active_ = false;
    folder_.clear();
    current_.clear();
    prefix_.clear();
    entries_.clear();
    otherNames_.clear();
    notes_.clear();
}

bool FolderWatch::Follows(const std::string& folder, const std::string& current) const {
    if (!active_ || folder != folder_) return false;
    // The file in hand is the one the watch began with, or one it has taken since.
    if (current == current_) return true;
    const auto it = entries_.find(current);
    return it != entries_.end() && it->second.state != State::Before && it->second.state != State::Waiting;
}

void FolderWatch::Look(Clock::time_point now, bool beginning, std::int64_t currentTime, const std::string& current) {
    struct Arrived {
        std::int64_t mtime;
        std::string name;
    };
    std::vector<Arrived> arrived;
    std::map<std::string, bool> seen;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
        const std::string name = item.path().filename().string();
        // Hidden names are a transfer's temporary files (rsync's ".name.XXXXXX"): the file
        // arrives when it gets its own name.
        if (name.empty() || name[0] == '.') continue;
        const std::optional<FileStamp> stamp = StampOf(item.path());
        if (!stamp) continue;
        if (!BeginsWith(name, prefix_)) {
            // Said once, for a file that came while the watch ran.
            if (otherNames_.emplace(name, beginning).second && !beginning)
                notes_.push_back(name + ": not analysed by watch mode: its name does not begin with \"" + prefix_ +
                                 "\" as the watched file's does");
            continue;
        }
        seen[name] = true;
        auto it = entries_.find(name);
        if (it == entries_.end()) {
            Entry e;
            e.size = stamp->size;
            e.mtime = stamp->mtime;
            e.sameSince = now;
            if (beginning) {
                const bool later = stamp->mtime > currentTime || (stamp->mtime == currentTime && name > current);
                e.state = name == current ? State::Taken : later ? State::Waiting : State::Before;
            }
            entries_.emplace(name, e);
            if (e.state == State::Waiting) arrived.push_back({stamp->mtime, name});
            continue;
        }
        Entry& e = it->second;
        if (e.size != stamp->size || e.mtime != stamp->mtime) {
            e.size = stamp->size;
            e.mtime = stamp->mtime;
            e.sameSince = now;
            // A refused file that changed is read again.
            if (e.state == State::Refused) e.state = State::Waiting;
        }
    }
    // A file that went before it was taken (a transfer's renamed temporary) never arrived.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.state == State::Waiting && !seen.count(it->first)) it = entries_.erase(it);
        else ++it;
    }
    // Of the files seen together, the earlier written arrived first.
    std::sort(arrived.begin(), arrived.end(),
              [](const Arrived& a, const Arrived& b) { return std::tie(a.mtime, a.name) < std::tie(b.mtime, b.name); });
    for (const Arrived& a : arrived) entries_[a.name].arrival = ++arrivals_;
}

std::string FolderWatch::TakeNextWholeFile(Clock::time_point now) {
    if (!active_) return {};
    Look(now, false, 0, current_);
    const std::string* best = nullptr;
    std::uint64_t bestArrival = 0;
    for (const auto& [name, e] : entries_) {
        if (e.state != State::Waiting || e.size == 0 || now - e.sameSince < kSettle) continue;
        if (best != nullptr && e.arrival >= bestArrival) continue;
        if (FcsHeaderSaysIncomplete((std::filesystem::path(folder_) / name).string(), e.size)) continue;
        best = &name;
        bestArrival = e.arrival;
    }
    if (best == nullptr) return {};
    const std::string name = *best;
    entries_[name].state = State::Taken;
    return name;
}

void FolderWatch::Refused(const std::string& name) {
    const auto it = entries_.find(name);
    if (!active_ || it == entries_.end()) return;
    it->second.state = State::Refused;
    // The file as the reader found it: a change from here on brings it back.
    if (const std::optional<FileStamp> stamp = StampOf(std::filesystem::path(folder_) / name)) {
        it->second.size = stamp->size;
        it->second.mtime = stamp->mtime;
    }
}

std::vector<std::string> FolderWatch::TakeNotes() {
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
}

bool FcsHeaderSaysIncomplete(const std::string& path, std::uintmax_t size) {
    constexpr std::size_t kHeader = 42;
    std::ifstream in(path, std::ios::binary);
    char head[kHeader] = {};
    in.read(head, kHeader);
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got < 3 || std::string(head, 3) != "FCS") return false;
    if (got < kHeader) return true;
    // The TEXT end (bytes 18..25) and the DATA end (34..41), ASCII numbers, blank-padded; 0
    // where the header leaves the offset to the TEXT segment.
    const auto offset = [&head](std::size_t at) {
        const std::string field(head + at, 8);
        char* end = nullptr;
        const long long v = std::strtoll(field.c_str(), &end, 10);
        return end == field.c_str() ? 0LL : v;
    };
    for (std::size_t at : {std::size_t{18}, std::size_t{34}}) {
        const long long last = offset(at);
        // The offset names the segment's last byte; some writers give the byte after it.
        if (last > 0 && static_cast<std::uintmax_t>(last) > size) return true;
    }
    return false;
}
