// Real places a file cannot be written as usual, mounted for a test while they live (the tests
// run as root; where no mount is allowed, mounted() is false and why() says why): a small disk of
// its own (a tmpfs) that can be filled, and a folder made read-only (a read-only bind mount of
// itself; root ignores permission bits, a read-only mount it cannot).
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/tempdir.h"

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(const std::string& dir, std::size_t bytes = 64 * 1024) : dir_(dir), bytes_(bytes) {
        std::filesystem::create_directories(dir);
        const std::string size = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) == 0;
        why_ = mounted_ ? "" : std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Fills the disk up to `leftBytes` free.
    void Fill(std::size_t leftBytes) const {
        Free();
        WriteFileBytes(dir_ + "/filler", std::string(bytes_ > leftBytes ? bytes_ - leftBytes : 0, 'x'));
    }
    void Free() const { std::filesystem::remove(dir_ + "/filler"); }

private:
    std::string dir_;
    std::size_t bytes_;
    bool mounted_ = false;
    std::string why_;
};

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& dir) : dir_(dir) {
        std::filesystem::create_directories(dir);
        mounted_ = ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_ && ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            why_ = std::strerror(errno);
            ::umount2(dir.c_str(), MNT_DETACH);
            mounted_ = false;
        } else if (!mounted_) {
            why_ = std::strerror(errno);
        }
    }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace testsupport
