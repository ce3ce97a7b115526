/*
 * Scans a meminfo text line by line, turns the recognised fields into bytes and derives total and
 * available memory from them. A field that is absent or malformed stays unset, so the final step
 * can tell it from a real zero.
 */
#include "platform/memstatus.h"

#include <cctype>
#include <fstream>
#include <limits>

namespace platform {
namespace {

// Value of "Name:   1234 kB" in bytes, when the line names the field.
bool FieldBytes(const std::string& line, const char* name, std::uint64_t& out) {
    const std::string prefix = std::string(name) + ":";
    // The match is anchored at the line's start and includes the colon, so "SwapCached:" is not
    // taken for "Cached:".
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t i = prefix.size();
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::uint64_t value = 0;
    bool any = false;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max() / 1024;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        const unsigned digit = static_cast<unsigned>(line[i] - '0');
        // Tested before multiplying, so value never passes kMax and the later * 1024 cannot wrap.
        if (value > (kMax - digit) / 10) return false;
        value = value * 10 + digit;
        any = true;
        ++i;
    }
    if (!any) return false;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // At the end of the line i equals its size, which compare accepts as unequal. "1234 kB" gives
    // 1263616, a bare "1234" stays 1234.
    const bool kilo = line.compare(i, 2, "kB") == 0;
    out = kilo ? value * 1024 : value;
    return true;
}

}  // namespace

std::optional<MemoryStatus> ReadMemoryStatus(const std::string& meminfoPath) {
    std::ifstream in(meminfoPath);
    if (!in) return std::nullopt;
    std::optional<std::uint64_t> total, avail, memFree, buffers, cached;
    std::string line;
    while (std::getline(in, line)) {
        std::uint64_t v = 0;
        if (FieldBytes(line, "MemTotal", v)) total = v;
        else if (FieldBytes(line, "MemAvailable", v)) avail = v;
        else if (FieldBytes(line, "MemFree", v)) memFree = v;
        else if (FieldBytes(line, "Buffers", v)) buffers = v;
        else if (FieldBytes(line, "Cached", v)) cached = v;
    }
    if (!avail && !memFree) return std::nullopt;
    MemoryStatus status;
    status.totalPhys = total.value_or(0);
    // The check above guarantees memFree when avail is unset. Free 1000 kB, buffers 200 kB and
    // cached 300 kB give 1536000 bytes.
    status.availPhys = avail ? *avail : *memFree + buffers.value_or(0) + cached.value_or(0);
    return status;
}

std::uint64_t AvailablePhysicalMemory() {
    const auto status = ReadMemoryStatus();
    return status ? status->availPhys : 0;
}

}  // namespace platform
