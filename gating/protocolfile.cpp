/*
 * Moves a gating set-up between three forms: the program's globals, a ProtocolImage in memory and
 * the bytes of a protocol file. Saving goes through CaptureProtocol and then EncodeProtocol;
 * loading goes through DecodeProtocol and, once its fault is None, ApplyProtocol, which checks
 * nothing itself. Encoder and decoder share the offset constants, so a change to a field has to be
 * made in both. The quick-gate functions work on one polygon and share a corner table, by which a
 * gate is recognised before its level is set from a map's peak.
 */
#include "gating/protocolfile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/batchlist.h"
#include "app/tarlonapp.h"
#include "input/inputblocks.h"
#include "input/map2p.h"
#include "input/softparams.h"

namespace {

// Offsets inside the gating block (one-parameter slots s = 0..16, two-parameter slots g = 0..4).
constexpr std::size_t kGateOn1P = 0;
constexpr std::size_t kEverything1P = 68;
// The limits are shorts, so 17 of them take 34 bytes (136 to 170), where the other one-parameter
// arrays take 68.
constexpr std::size_t kLow1P = 136;
constexpr std::size_t kHigh1P = 170;
constexpr std::size_t kParam1P = 204;
constexpr std::size_t kScale1P = 272;
constexpr std::size_t kDna1P = 340;
constexpr std::size_t kGateOn2P = 408;
constexpr std::size_t kEverything2P = 428;
constexpr std::size_t kX2P = 448;
constexpr std::size_t kY2P = 468;
constexpr std::size_t kPolygons2P = 488;
constexpr std::size_t kPolygonSize = 602;
constexpr std::size_t kRegions2P = 3500;
// The polygons end at 488 + 5 * 602 = 3498. The 2 bytes up to 3500 belong to no field: the encoder
// leaves them zero and the decoder does not read them.
static_assert(kPolygons2P + kGate2PSlots * kPolygonSize + 2 == kRegions2P);
static_assert(kRegions2P + 4 * kGate2PSlots == kGatingRecordSize);
static_assert(sizeof(VtxStr) == kPolygonSize);

constexpr std::size_t kMaskAt = kGatingRecordSize;
constexpr std::size_t kSoftAt = kMaskAt + kMaskRecordSize;
constexpr std::size_t kLinks1PAt = kSoftAt + kSoftRecordSize;
constexpr std::size_t kLinks2PAt = kLinks1PAt + kLinks1PRecordSize;
constexpr std::size_t kSlotsAt = kLinks2PAt + kLinks2PRecordSize;
static_assert(kMaskAt == 3520 && kSoftAt == 36290 && kLinks1PAt == 36450 && kLinks2PAt == 39970 && kSlotsAt == 40410);

// The parameter names: a mark, the count and the names, from record 17 of the link table on.
constexpr std::size_t kNamesAt = kLinks1PAt + kGate1PSlots * sizeof(GateLinkRecord);
constexpr char kNamesMark[4] = {'P', 'n', 'N', '1'};
// Records 17 to 39 leave 23 * 88 = 2024 bytes before the two-parameter links: room for the mark,
// the count and at most 36 names of 56 bytes.
constexpr std::size_t kNamesSize = sizeof kNamesMark + 4 + kMaxFileSlots * kProtocolNameBytes;
static_assert(kNamesAt == 37946);
static_assert(kNamesAt + kNamesSize <= kLinks2PAt, "the names fit the unused link records");

// Little-endian values of 2 or 4 bytes, so the file is the same on any host.
template <typename T>
void PutLE(uint8_t* p, T v) {
    // Going through the unsigned type makes the shifts plain bit moves for negative values too:
    // int16_t -2 becomes 0xFFFE and is stored as FE FF.
    const auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
template <typename T>
T GetLE(const uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Each byte is widened to U before the shift, so the top byte of a 4-byte value is shifted as
    // unsigned. FE FF gives 0xFFFE, which comes back as int16_t -2.
    for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (static_cast<U>(p[i]) << (8 * i)));
    return static_cast<T>(u);
}
void Put16(uint8_t* p, int16_t v) { PutLE(p, v); }
void Put32(uint8_t* p, int32_t v) { PutLE(p, v); }
int16_t Get16(const uint8_t* p) { return GetLE<int16_t>(p); }
int32_t Get32(const uint8_t* p) { return GetLE<int32_t>(p); }

// The records that are memory images of blocks of shorts (Value int16_t) or ints (int32_t):
// copied value by value in file order.
template <typename Value, typename Block>
void PutBlock(uint8_t* p, const Block& block) {
    // This checks the size only. The fields of Block must really be as wide as Value, or their
    // bytes would be stored in the wrong order on a big-endian host.
    static_assert(sizeof(Block) % sizeof(Value) == 0);
    const auto* src = reinterpret_cast<const uint8_t*>(&block);
    for (std::size_t i = 0; i < sizeof(Block); i += sizeof(Value)) {
        Value v;
        std::memcpy(&v, src + i, sizeof v);
        PutLE(p + i, v);
    }
}
template <typename Value, typename Block>
void GetBlock(const uint8_t* p, Block& block) {
    static_assert(sizeof(Block) % sizeof(Value) == 0);
    auto* dst = reinterpret_cast<uint8_t*>(&block);
    for (std::size_t i = 0; i < sizeof(Block); i += sizeof(Value)) {
        const Value v = GetLE<Value>(p + i);
        std::memcpy(dst + i, &v, sizeof v);
    }
}

constexpr int kRegionCount = 16;  // region slots of a window: the gate and regions 1..15

// Both limits belong to the range, so a region index is checked up to kRegionCount - 1 but a
// number of regions up to kRegionCount.
bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// A parameter number as the gating block keeps it: a file parameter 0..34, a software
// parameter 35..39, or -1 for none.
bool ValidParameter(int32_t p) { return InRange(p, -1, kMaxParameters - 1); }

}  // namespace

// Values are written as they stand; ranges are enforced on reading, by DecodeProtocol. The buffer
// starts as zeros, so bytes that no field covers are the same in every file.
std::vector<uint8_t> EncodeProtocol(const ProtocolImage& m) {
    std::vector<uint8_t> out(kProtocolFileSize, 0);
    uint8_t* g = out.data();
    for (int s = 0; s < kGate1PSlots; ++s) {
        const GatingBlock::OneP& one = m.gating.oneP[s];
        Put32(g + kGateOn1P + 4 * s, one.gateOn);
        Put32(g + kEverything1P + 4 * s, one.everything);
        Put16(g + kLow1P + 2 * s, one.low);
        Put16(g + kHigh1P + 2 * s, one.high);
        Put32(g + kParam1P + 4 * s, one.param);
        Put32(g + kScale1P + 4 * s, one.scale);
        Put32(g + kDna1P + 4 * s, one.dnaWindow);
    }
    for (int k = 0; k < kGate2PSlots; ++k) {
        const GatingBlock::TwoP& two = m.gating.twoP[k];
        Put32(g + kGateOn2P + 4 * k, two.gateOn);
        Put32(g + kEverything2P + 4 * k, two.everything);
        Put32(g + kX2P + 4 * k, two.x);
        Put32(g + kY2P + 4 * k, two.y);
        PutBlock<int16_t>(g + kPolygons2P + kPolygonSize * k, two.polygon);
        Put32(g + kRegions2P + 4 * k, m.regions2P[k]);
    }
    PutBlock<int16_t>(g + kMaskAt, m.mask);
    PutBlock<int32_t>(g + kSoftAt, m.soft);
    PutBlock<int32_t>(g + kLinks1PAt, m.links1P);
    PutBlock<int32_t>(g + kLinks2PAt, m.links2P);
    PutBlock<int16_t>(g + kSlotsAt, m.slotRecords);
    // The names overwrite link records that the PutBlock of links1P has just written, so this step
    // must come after it. With a count of -1 those records go out as plain links.
    if (m.names.count >= 0) {
        uint8_t* n = g + kNamesAt;
        std::memset(n, 0, kNamesSize);
        std::memcpy(n, kNamesMark, sizeof kNamesMark);
        Put32(n + sizeof kNamesMark, m.names.count);
        for (int i = 0; i < m.names.count && i < kMaxFileSlots; ++i) {
            const char* text = m.names.name[i];
            // The search stops after 55 bytes, so a longer text is cut there and the 56th byte
            // keeps the zero from the memset, which the decoder demands as the end of the name.
            const std::string_view name(text, static_cast<std::size_t>(std::find(text, text + kProtocolNameBytes - 1, '\0') - text));
            std::memcpy(n + sizeof kNamesMark + 4 + i * kProtocolNameBytes, name.data(), name.size());
        }
    }
    return out;
}

// Checks run in file order and the first failure ends the decoding, leaving the image filled only
// up to that point, so a caller must look at fault before using it. The size is compared before
// any byte is read, which is why the fixed offsets below need no bounds checks.
ProtocolDecoded DecodeProtocol(const uint8_t* data, std::size_t size) {
    ProtocolDecoded r;
    if (size != kProtocolFileSize) {
        r.fault = ProtocolFault::Size;
        r.why = size < kProtocolFileSize ? "the file is shorter than a protocol" : "the file is longer than a protocol";
        return r;
    }
    // Holds r by reference and returns a copy of it, so one return statement both records the
    // fault and leaves the decoder.
    const auto refuse = [&r](const std::string& why) {
        r.fault = ProtocolFault::Mismatch;
        r.why = why;
        return r;
    };
    ProtocolImage& m = r.image;
    const uint8_t* g = data;
    for (int s = 0; s < kGate1PSlots; ++s) {
        GatingBlock::OneP& one = m.gating.oneP[s];
        const int32_t param = Get32(g + kParam1P + 4 * s);
        const int32_t scale = Get32(g + kScale1P + 4 * s);
        // Tested as the full 4-byte value, before the cast to int16_t below: 65539 would otherwise
        // narrow to 3 and pass as a real parameter.
        if (!ValidParameter(param)) return refuse("one-parameter slot " + std::to_string(s) + " names parameter " + std::to_string(param));
        if (!InRange(scale, INT16_MIN, INT16_MAX)) return refuse("one-parameter slot " + std::to_string(s) + " has scale " + std::to_string(scale));
        one.gateOn = Get32(g + kGateOn1P + 4 * s);
        one.everything = Get32(g + kEverything1P + 4 * s);
        one.low = Get16(g + kLow1P + 2 * s);
        one.high = Get16(g + kHigh1P + 2 * s);
        one.param = static_cast<int16_t>(param);
        one.scale = static_cast<int16_t>(scale);
        one.dnaWindow = Get32(g + kDna1P + 4 * s);
    }
    for (int k = 0; k < kGate2PSlots; ++k) {
        GatingBlock::TwoP& two = m.gating.twoP[k];
        const int32_t x = Get32(g + kX2P + 4 * k);
        const int32_t y = Get32(g + kY2P + 4 * k);
        if (!ValidParameter(x) || !ValidParameter(y))
            return refuse("two-parameter slot " + std::to_string(k) + " names parameters " + std::to_string(x) + " and " + std::to_string(y));
        two.gateOn = Get32(g + kGateOn2P + 4 * k);
        two.everything = Get32(g + kEverything2P + 4 * k);
        two.x = static_cast<int16_t>(x);
        two.y = static_cast<int16_t>(y);
        GetBlock<int16_t>(g + kPolygons2P + kPolygonSize * k, two.polygon);
        // A 602-byte polygon has room for the count and 150 pairs of shorts (2 + 150 * 4), so a
        // larger count would lead readers past its end.
        if (!InRange(two.polygon.K_Vtxs, 0, 150))
            return refuse("gate polygon " + std::to_string(k) + " has " + std::to_string(two.polygon.K_Vtxs) + " vertices");
        m.regions2P[k] = Get32(g + kRegions2P + 4 * k);
        if (!InRange(m.regions2P[k], -1, kRegionCount))
            return refuse("two-parameter window " + std::to_string(k) + " has " + std::to_string(m.regions2P[k]) + " regions");
    }
    GetBlock<int16_t>(g + kMaskAt, m.mask);
    // Only the region number is checked; the cells of the map are taken as read.
    if (!InRange(m.mask.RegionBit, -1, kRegionCount - 1)) return refuse("the region map names region " + std::to_string(m.mask.RegionBit));
    GetBlock<int32_t>(g + kSoftAt, m.soft);
    for (int k = 0; k < kSoftRows; ++k) {
        const SoftParams& sp = m.soft;
        if (!InRange(sp.Defined[k], 0, 1)) return refuse("software parameter " + std::to_string(k + 1) + " has a damaged definition flag");
        // An undefined row of a reset table reads -1 everywhere; a defined row names real codes.
        if (!sp.Defined[k]) continue;
        // A value of -1 passes for each code and parameter here, even in a defined row.
        const bool ok = InRange(sp.Term1Func[k], -1, kSoftFlowRate) && InRange(sp.Term2Func[k], -1, kSoftLinear) &&
                        InRange(sp.Operator[k], -1, kSoftAlone) && ValidParameter(sp.Term1Param[k]) &&
                        ValidParameter(sp.Term2Param[k]);
        if (!ok) return refuse("software parameter " + std::to_string(k + 1) + " has codes outside their range");
    }
    GetBlock<int32_t>(g + kLinks1PAt, m.links1P);
    GetBlock<int32_t>(g + kLinks2PAt, m.links2P);
    GetBlock<int16_t>(g + kSlotsAt, m.slotRecords);
    for (int s = 0; s < kGate1PSlots; ++s) {
        const GateCounters& c = m.slotRecords[s];
        if (!InRange(c.DnaCount, 0, kDnaSlots) || !InRange(c.DnaIndex, 0, kDnaSlots))
            return refuse("slot record " + std::to_string(s) + " has counts outside the DNA list");
    }
    // The names, where the protocol keeps them: without the mark the records are taken as they
    // stand (a protocol written before names were kept).
    const uint8_t* n = g + kNamesAt;
    // Compared on the file's bytes and not on m.links1P, whose values GetBlock has already put in
    // host order. Without the mark, names.count keeps its initial -1.
    if (std::memcmp(n, kNamesMark, sizeof kNamesMark) == 0) {
        const int32_t count = Get32(n + sizeof kNamesMark);
        if (!InRange(count, 0, kMaxFileSlots)) return refuse("the parameter names count " + std::to_string(count) + " parameters");
        m.names.count = count;
        // Runs over all the slots and not just the first count: the encoder zeroes the whole area,
        // so an unused slot must end in zero as well.
        for (int i = 0; i < kMaxFileSlots; ++i) {
            const uint8_t* at = n + sizeof kNamesMark + 4 + i * kProtocolNameBytes;
            if (at[kProtocolNameBytes - 1] != 0) return refuse("the name of parameter " + std::to_string(i + 1) + " has no end");
            std::memcpy(m.names.name[i], at, kProtocolNameBytes);
        }
        // The records hold names, not links: the link table in memory gets them empty.
        auto* linkBytes = reinterpret_cast<uint8_t*>(&m.links1P[kGate1PSlots]);
        // links1P[kGate1PSlots] is the place in memory that kNamesAt is in the file, so this
        // clears just what the names took. Otherwise ApplyProtocol would copy name text into
        // g_Gate1PLinks as link values.
        std::memset(linkBytes, 0, kNamesSize);
    }
    return r;
}

// A 60-byte name gives its first 55 bytes and a shorter one comes back whole. A name to be
// compared with a stored one has to be cut the same way first, or a long name would not match
// itself.
std::string ProtocolNameOf(const std::string& name) { return name.substr(0, kProtocolNameBytes - 1); }

namespace {

// The quick gate's corners; the fifth one's y is its level.
constexpr int16_t kQuickGateCorners[6][2] = {{3, 0}, {0, 0}, {0, 128}, {128, 128}, {128, 0}, {3, 0}};
// Counted from 1, as VtxStr numbers its vertices, while the table above is indexed from 0. The 0
// that the table holds for this y is not used: one function writes the level instead and the other
// skips the comparison.
constexpr int kQuickGateLevelVertex = 5;

}  // namespace

// Replaces the whole outline: for level 83 it becomes (3, 0), (0, 0), (0, 128), (128, 128), (128,
// 83), (3, 0). The sixth vertex repeats the first to close it.
void SetQuickGate(VtxStr& polygon, int16_t level) {
    for (int i = 1; i <= 6; ++i) {
        polygon.X(i) = kQuickGateCorners[i - 1][0];
        polygon.Y(i) = i == kQuickGateLevelVertex ? level : kQuickGateCorners[i - 1][1];
    }
    polygon.K_Vtxs = 6;
}

// Recognises the gate by its shape alone, whatever its level, so a polygon with exactly these
// corners counts as a quick gate however it was made.
bool IsQuickGate(const VtxStr& polygon) {
    if (polygon.K_Vtxs != 6) return false;
    for (int i = 1; i <= 6; ++i) {
        if (polygon.X(i) != kQuickGateCorners[i - 1][0]) return false;
        if (i != kQuickGateLevelVertex && polygon.Y(i) != kQuickGateCorners[i - 1][1]) return false;
    }
    return true;
}

bool GateFollowsPeak(VtxStr& polygon, const uint16_t* map) {
    // Only the quick gate is made from the peak; moving a vertex of a gate the user drew would
    // reshape it (a rectangle into a trapezoid) behind the user's back.
    if (!IsQuickGate(polygon)) return false;
    // From channel 10 on, x is 0 only when no cell counts.
    const map2p::MapPeak peak = map2p::FindMapPeak(map, 10);
    // Leaving here also protects the division below: a peak that was found has y of at least 10.
    if (peak.x == 0) return false;
    // In single precision, as the gate always was.
    const float v = (83.2f / (static_cast<float>(peak.x) * 128.0f / static_cast<float>(peak.y))) * 128.0f;
    // The cast drops the fraction: a peak at x = 100, y = 50 gives 83.2 / 256 * 128 = 41.6 and so
    // level 41. The extreme peak, x = 10 and y = 127, gives about 1056, which still fits an
    // int16_t. K_Vtxs is 6 after the IsQuickGate test, so the index is 5, the level's vertex.
    polygon.Y(polygon.K_Vtxs - 1) = static_cast<int16_t>(v);
    return true;
}

ProtocolImage CaptureProtocol() {
    // The region counts are those of the windows as they stand now.
    RecountGate2PRegions();
    ProtocolImage m;
    m.gating = g_GatingBlock;
    for (int k = 0; k < kGate2PSlots; ++k) m.regions2P[k] = g_n2PGateRegions[k];
    m.mask = RegionMask2D_Saved;
    m.soft = cSoftParams_Saved;
    std::memcpy(m.links1P, g_Gate1PLinks, sizeof m.links1P);
    std::memcpy(m.links2P, g_Gate2PLinks, sizeof m.links2P);
    for (int s = 0; s < kGate1PSlots; ++s) m.slotRecords[s] = TarlonApp().m_pSlotRecord[s];
    // The names of the parameters of the file the set-up was made on.
    m.names.count = std::clamp<int32_t>(cInputFlags_Saved.NumParameters, 0, kMaxFileSlots);
    // A parameter without a key is kept as an empty name, so the names stay at the index of their
    // parameter. As count is 0 or more here, a captured set-up is encoded with the names mark.
    for (int i = 0; i < m.names.count; ++i)
        TextCopy(m.names.name[i], ProtocolNameOf(AcquiredParameterKey(i).value_or(std::string())));
    return m;
}

// Expects an image that DecodeProtocol accepted, since the values go into the globals untested.
// The names are not stored anywhere; comparing them with the current file is up to the caller, as
// is any refresh of windows.
void ApplyProtocol(const ProtocolImage& m) {
    g_GatingBlock = m.gating;
    for (int k = 0; k < kGate2PSlots; ++k) g_n2PGateRegions[k] = m.regions2P[k];
    RegionMask2D_Saved = m.mask;
    cSoftParams_Saved = m.soft;
    // Copies the whole table, including the records after the 17 gate slots, which DecodeProtocol
    // has emptied where they held names.
    std::memcpy(g_Gate1PLinks, m.links1P, sizeof m.links1P);
    std::memcpy(g_Gate2PLinks, m.links2P, sizeof m.links2P);
    for (int s = 0; s < kGate1PSlots; ++s) TarlonApp().m_pSlotRecord[s] = m.slotRecords[s];
}
