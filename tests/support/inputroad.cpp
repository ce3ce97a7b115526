/*
 * Sends single pairs to the input engine, setting its shared blocks first when a histogram is
 * rebuilt.
 */
#include "support/inputroad.h"

#include "input/inputblocks.h"
#include "input/inputdriver.h"

namespace testsupport {

void InputPair(int16_t mode, int16_t event) {
    int16_t done = 0;
    cInputDriver(&mode, &event, &done);
}

void RegateHistogram(int slot) {
    cGateCounters.Regate = 1;
    // The blocks must be set before the pair is sent; slot 3 gives HistParameter 3,
    // CurrentParameter 4.
    cGateCounters.DnaRun = cGateCounters.DnaRunEnd = 0;
    cInputDescriptor.HistKind = 1;
    cInputDescriptor.HistParameter = static_cast<int16_t>(slot);
    cInputDescriptor.CurrentParameter = static_cast<int16_t>(slot + 1);
    InputPair(1, 6);
}

}  // namespace testsupport
