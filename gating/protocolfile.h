// The protocol file: a whole gating set-up in one fixed-size record of 40682 bytes, so that the
// next list-mode file (or a whole batch) is gated the same way.
//
// The record is little-endian and has no header: the gating block (3520 bytes), the
// two-parameter region mask (32770), the software-parameter table (160), the one- and
// two-parameter window link tables (3520 and 440) and the 17 slot records (16 bytes each).
//
// Encoding and decoding are plain functions of bytes: the decoder checks the size and every
// count, parameter number and code the program later uses as an index, and gives either the
// whole set-up or a reason; it never changes anything of the running program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "gating/paramseldlg.h"
#include "input/inputblocks.h"

constexpr std::size_t kGatingRecordSize = 3520;
constexpr std::size_t kMaskRecordSize = 32770;
constexpr std::size_t kSoftRecordSize = 160;
constexpr std::size_t kLinks1PRecordSize = 3520;
constexpr std::size_t kLinks2PRecordSize = 440;
constexpr std::size_t kSlotRecordsSize = 272;
constexpr std::size_t kProtocolFileSize = 40682;
static_assert(kGatingRecordSize + kMaskRecordSize + kSoftRecordSize + kLinks1PRecordSize + kLinks2PRecordSize +
                  kSlotRecordsSize ==
              kProtocolFileSize);
static_assert(sizeof(RegionMask) == kMaskRecordSize);
static_assert(sizeof(SoftParams) == kSoftRecordSize);
static_assert(sizeof(g_Gate1PLinks) == kLinks1PRecordSize);
static_assert(sizeof(g_Gate2PLinks) == kLinks2PRecordSize);
static_assert(sizeof(GateCounters) * kGate1PSlots == kSlotRecordsSize);

// The names of the parameters of the file a protocol was made on, each as batches and protocols
// compare parameters (its short name, $PnN, where the file gives one), so that a protocol is
// replayed only on files that have the same parameters at the numbers it uses. They live in the
// first unused records of the one-parameter link table (records 17..39), which protocols written
// before kept as zeros: such a protocol has no names, and its parameters are taken by number.
constexpr int kProtocolNameBytes = 56;  // a name of up to 55 bytes and its ending NUL
struct ProtocolParameterNames {
    int32_t count = -1;  // the file's parameter count; -1 when the protocol keeps no names
    char name[kMaxFileSlots][kProtocolNameBytes] = {};
};

// Everything a protocol holds.
struct ProtocolImage {
    GatingBlock gating{};
    int32_t regions2P[kGate2PSlots] = {};  // regions drawn in each two-parameter gate window
    RegionMask mask{};
    SoftParams soft{};
    GateLinkRecord links1P[40] = {};
    GateLinkRecord links2P[kGate2PSlots] = {};
    GateCounters slotRecords[kGate1PSlots] = {};
    ProtocolParameterNames names;
};

enum class ProtocolFault {
    None,
    Size,      // not the size of a protocol: cut short or not a protocol at all
    Mismatch,  // a value the program would use as an index or a choice is out of its range
};

struct ProtocolDecoded {
    ProtocolFault fault = ProtocolFault::None;
    std::string why;  // what was wrong, for the message
    ProtocolImage image;
};

std::vector<uint8_t> EncodeProtocol(const ProtocolImage& image);
ProtocolDecoded DecodeProtocol(const uint8_t* data, std::size_t size);

// The quick gate: the part of the map above the line from (3, 0) to (128, level), closed along
// the map's left, top and right edges; its level comes from the map's peak.
void SetQuickGate(VtxStr& polygon, int16_t level);
bool IsQuickGate(const VtxStr& polygon);

// A replayed quick gate follows the data of its window: the peak of the 128 x 128 map (x outer,
// y inner, both 10..127, the first cell above all before it) sets the level of its line (the y
// of the polygon's second-to-last vertex) to about 83.2 * y / x, as drawing it there would.
// False, and the polygon unchanged, for any other gate (a gate the user drew is applied as
// drawn) and when the map has no count there.
bool GateFollowsPeak(VtxStr& polygon, const uint16_t* map);

// A parameter's name as a protocol keeps it: cut to the bytes a name has in the record (a name
// longer than that is told from another by those bytes alone).
std::string ProtocolNameOf(const std::string& name);

// The set-up held by the program now (with the names of the file in memory), and putting a
// decoded one in its place.
ProtocolImage CaptureProtocol();
void ApplyProtocol(const ProtocolImage& image);
