// Physical memory status, from /proc/meminfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct MemoryStatus {
    std::uint64_t totalPhys = 0;  // bytes (MemTotal)
    std::uint64_t availPhys = 0;  // bytes (MemAvailable; on old kernels MemFree + Buffers + Cached)
};

// Reads the status from a meminfo text file; nothing when the file cannot be read or holds
// neither MemAvailable nor MemFree.
std::optional<MemoryStatus> ReadMemoryStatus(const std::string& meminfoPath = "/proc/meminfo");

// Available physical memory in bytes; 0 when it cannot be read.
std::uint64_t AvailablePhysicalMemory();

}  // namespace platform
