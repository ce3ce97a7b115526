/*
 * Defines the state the input engine shares with the rest of the program, work copies beside saved
 * copies, with helpers that set and test the read status and identify a parameter of the loaded
 * file. Compile-time checks pin the block layouts. A reset function, handed over through a
 * registration object, returns every variable defined here to zero or empty text.
 */
#include "input/inputblocks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/enginestate.h"

InputFlags cInputFlags, cInputFlags_Saved;
GateWindowFlag cGateWindowFlag, cGateWindowFlag_Saved;
GateCounters cGateCounters, cGateCounters_Saved;
InputDescriptor cInputDescriptor, cInputDescriptor_Saved;
SoftParams cSoftParams, cSoftParams_Saved;

int32_t ReadDone;
char HistogramParameterName[260];
char ParameterShortName[kMaxParameters][260];

// Only the length of the given text is compared, so a status with a longer tail still matches and
// an empty text matches any status.
bool ReadStatusIs(const char* text) {
    return std::strncmp(ReadStatus, text, std::strlen(text)) == 0;
}

void SetReadStatus(const char* text) {
    TextClear(ReadStatus);
    TextCopy(ReadStatus, text);
}

std::optional<std::string> AcquiredParameterKey(int slot) {
    // Slots from 35 up belong to the software parameters, so even a count of 40 admits only slots
    // 0..34.
    const int acquired = std::min<int>(cInputFlags_Saved.NumParameters, kMaxFileSlots);
    if (slot < 0 || slot >= acquired) return std::nullopt;
    const std::string name(TextView(cInputDescriptor_Saved.ParameterName[slot]));
    const std::string shortName(TextView(ParameterShortName[slot]));
    // Short name "FL1" with whole name "FL1 CD4" gives "FL1"; with whole name "CD4" it is ignored
    // and "CD4" is the key.
    return !shortName.empty() && name.rfind(shortName, 0) == 0 ? shortName : name;
}

// Layouts: the saved copies are exchanged byte for byte, the software table goes to protocol files.
static_assert(sizeof(InputFlags) == 16);
static_assert(sizeof(GateCounters) == 16);
static_assert(offsetof(InputDescriptor, ModeCSwapShift) == 28);
static_assert(offsetof(InputDescriptor, FileSubtype) == 52);
static_assert(offsetof(InputDescriptor, ParameterRange) == 64);
static_assert(offsetof(InputDescriptor, N_Bits) == 224);
static_assert(offsetof(InputDescriptor, ParameterName) == 384);
static_assert(offsetof(InputDescriptor, GateOn) == 10784);
static_assert(offsetof(InputDescriptor, GateParam) == 10920);
static_assert(offsetof(InputDescriptor, RegionGateOn) == 11056);
static_assert(offsetof(InputDescriptor, GateNumber) == 11116);
static_assert(offsetof(InputDescriptor, RegionGateNumber) == 11150);  // one array of 22 with GateNumber
static_assert(offsetof(InputDescriptor, DnaParamList) == 11164);
static_assert(offsetof(InputDescriptor, CurrentParameter) == 11198);
// HistParameter ends at 11202; two padding bytes round the size up to a multiple of 4 for the
// int32_t members.
static_assert(sizeof(InputDescriptor) == 11204);
static_assert(sizeof(SoftParams) == 160);
static_assert(offsetof(SoftParams, Defined) == 140);

namespace {
void ResetInputBlocks() {
    // memset clears the padding as well, which matters for blocks that are exchanged and stored
    // byte for byte.
    std::memset(static_cast<void*>(&cInputFlags), 0, sizeof cInputFlags);
    std::memset(static_cast<void*>(&cInputFlags_Saved), 0, sizeof cInputFlags_Saved);
    cGateWindowFlag = cGateWindowFlag_Saved = GateWindowFlag{0};
    std::memset(static_cast<void*>(&cGateCounters), 0, sizeof cGateCounters);
    std::memset(static_cast<void*>(&cGateCounters_Saved), 0, sizeof cGateCounters_Saved);
    std::memset(static_cast<void*>(&cInputDescriptor), 0, sizeof cInputDescriptor);
    std::memset(static_cast<void*>(&cInputDescriptor_Saved), 0, sizeof cInputDescriptor_Saved);
    std::memset(static_cast<void*>(&cSoftParams), 0, sizeof cSoftParams);
    std::memset(static_cast<void*>(&cSoftParams_Saved), 0, sizeof cSoftParams_Saved);
    ReadDone = 0;
    TextClear(HistogramParameterName);
    for (auto& name : ParameterShortName) TextClear(name);
}
EngineResetRegistration reg(&ResetInputBlocks);
}  // namespace
