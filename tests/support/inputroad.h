// Driving the input engine as the program does, for the tests and the fuzz targets.
#pragma once

#include <cstdint>

namespace testsupport {

// One pair of the input engine's driver.
void InputPair(int16_t mode, int16_t event);
// Builds the one-parameter DNA histogram of a 0-based slot from the events in memory (the
// re-gate the Parameter Selection window asks for).
void RegateHistogram(int slot);

}  // namespace testsupport
