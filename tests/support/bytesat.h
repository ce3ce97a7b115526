// Little-endian values at a byte offset of a file image, read and written in place (the tests of
// fixed binary layouts).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

template <typename T>
T ValueAt(const std::vector<uint8_t>& bytes, std::size_t at) {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

template <typename T>
void PutValueAt(std::vector<uint8_t>& bytes, std::size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

}  // namespace testsupport
