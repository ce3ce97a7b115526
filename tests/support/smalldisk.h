// A small file system of its own (a tmpfs of a given size) mounted at a folder while it lives, when
// this process may mount one (CI runs the tests as root): a disk that fills up for real.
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
    SmallDisk(const std::string& dir, std::size_t bytes) : dir_(dir), bytes_(bytes) {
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
        const std::string filler = dir_ + "/filler";
        std::filesystem::remove(filler);
        WriteFileBytes(filler, std::string(bytes_ > leftBytes ? bytes_ - leftBytes : 0, 'x'));
    }
    void Free() const { std::filesystem::remove(dir_ + "/filler"); }

private:
    std::string dir_;
    std::size_t bytes_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace testsupport
