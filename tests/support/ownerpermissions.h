// Permissions as an ordinary user meets them. Tests often run as root, whom no file's mode keeps
// from reading it; while an OwnerPermissionsApply lives, the calling thread reads and searches
// only what the permission bits allow its owner (root's override of them is put aside, and put
// back at the end). A process that is not root meets them anyway.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class OwnerPermissionsApply {
public:
    OwnerPermissionsApply() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, kept_) != 0) return;
        __user_cap_data_struct lowered[2] = {kept_[0], kept_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~OwnerPermissionsApply() {
        if (lowered_) ::syscall(SYS_capset, &header_, kept_);
    }
    OwnerPermissionsApply(const OwnerPermissionsApply&) = delete;
    OwnerPermissionsApply& operator=(const OwnerPermissionsApply&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct kept_[2]{};
    bool lowered_ = false;
};

}  // namespace testsupport
