#include "input/eventstore.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <new>
#include <vector>

#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "input/fcsreader.h"
#include "input/fileutil.h"
#include "input/flowrate.h"
#include "input/instrumentreaders.h"
#include "input/softparams.h"
#include "input/wordcolumns.h"

int32_t* Dynamic_Ydat[kMaxParameters];
int32_t* Dynamic_Ydat_128[kMaxParameters];
int16_t YdatAllocated[kMaxParameters];
int16_t Ydat128Allocated[kMaxParameters];
int16_t YdatCount;
int16_t Ydat128Count;
int16_t EventStoreFilled;
int32_t YdatLength[kMaxParameters];
int32_t Ydat128Length[kMaxParameters];

namespace {

// What the store was decoded from: a fill for another file or layout decodes again.
struct StoreSource {
    char path[260];
    int64_t position;
    int32_t events;
    int32_t eventBytes;
    int fileParameters;  // the file's own parameters that were decoded (FlowRate not counted)
} g_source;

void TraceWithPath(const char* text) {
    TextCopy(MessageText, text);
    TextAppend(MessageText, DataFileName);
    cTraceInfo();
}

// The arrays a decode fills share one block when they are large. Fresh memory comes from the
// system a page at a time and is cleared on first touch; in 4 KiB pages that cost more than the
// whole decode of a large file, so such a store is mapped as one block, aligned to and rounded
// up to 2 MiB and offered to the kernel for huge pages (a hint: without them the block works as
// well); the rounding adds less than 2 MiB. A very small store keeps the C library's arrays. In
// neither case does the program clear the arrays first: every value is written by the decode.
// The block is returned when its last array is released.
class DecodeBlock {
public:
    static constexpr std::size_t kAlign = 64;  // each array starts on a cache line
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    static std::size_t ArrayBytes(int32_t count) {
        const std::size_t bytes = static_cast<std::size_t>(std::max(count, 1)) * sizeof(int32_t);
        return (bytes + kAlign - 1) / kAlign * kAlign;
    }
    // True when a store of this many bytes is worth a block of its own: from an eighth of a huge
    // page on, one huge page costs less than the small pages it replaces.
    static bool Worth(std::size_t bytes) { return bytes >= kHugePage / 8; }
    // Maps a block of bytes (a multiple of kAlign); false when there is no memory.
    bool Take(std::size_t bytes) {
        if (base_) return false;
        const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        // Keep the aligned part of the mapping only.
        const auto start = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start) ::munmap(p, aligned - start);
        const std::uintptr_t end = start + length + kHugePage;
        if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
        base_ = reinterpret_cast<std::byte*>(aligned);
        ::madvise(base_, length, MADV_HUGEPAGE);
        length_ = length;
        used_ = 0;
        users_ = 0;
        return true;
    }
    // The next array of count values from the block taken.
    int32_t* Carve(int32_t count) {
        auto* p = reinterpret_cast<int32_t*>(base_ + used_);
        used_ += ArrayBytes(count);
        ++users_;
        return p;
    }
    bool Holds(const int32_t* p) const {
        const auto* b = reinterpret_cast<const std::byte*>(p);
        return base_ && b >= base_ && b < base_ + used_;
    }
    // One array is released; the block goes back with the last one.
    void Release() {
        if (--users_ > 0) return;
        ::munmap(base_, length_);
        base_ = nullptr;
        used_ = length_ = 0;
        users_ = 0;
    }

private:
    std::byte* base_ = nullptr;
    std::size_t used_ = 0;
    std::size_t length_ = 0;
    int users_ = 0;
} g_block;

// The buffer the events are read into: taken with the first file and kept, so that every
// file's bytes land in memory that is already there. Its size bounds what a read adds to the
// store's memory.
constexpr int64_t kReadBufferBytes = int64_t{256} << 10;
uint8_t* ReadBuffer() {
    static std::unique_ptr<uint8_t[]> buffer;
    if (!buffer) buffer.reset(new (std::nothrow) uint8_t[kReadBufferBytes]);
    return buffer.get();
}

// The words of a run of events taken out of the read buffer, one run per word of every parameter,
// small enough to stay in the cache. Kept like the read buffer: fresh pages for it on every file
// would cost more than the decode of a small file.
constexpr int32_t kWordRun = 512;
uint16_t* WordRunBuffer() {
    static std::unique_ptr<uint16_t[]> buffer;
    if (!buffer) buffer.reset(new (std::nothrow) uint16_t[static_cast<std::size_t>(kMaxParameters) * kWordRun]);
    return buffer.get();
}

// Frees one array: into its block, or the array allocated on its own.
void FreeArray(int32_t* p) {
    if (g_block.Holds(p)) g_block.Release();
    else std::free(p);
}

void ReleaseSlot(int slot) {
    if (Dynamic_Ydat[slot]) {
        FreeArray(Dynamic_Ydat[slot]);
        Dynamic_Ydat[slot] = nullptr;
        --YdatCount;
    }
    YdatAllocated[slot] = 0;
    YdatLength[slot] = 0;
}

void ReleaseSlot128(int slot) {
    if (Dynamic_Ydat_128[slot]) {
        FreeArray(Dynamic_Ydat_128[slot]);
        Dynamic_Ydat_128[slot] = nullptr;
        --Ydat128Count;
    }
    Ydat128Allocated[slot] = 0;
    Ydat128Length[slot] = 0;
}

// Frees every array without a message (a new file, or the tests' reset).
void ReleaseAll() {
    for (int i = 0; i < kMaxParameters; ++i) {
        ReleaseSlot(i);
        ReleaseSlot128(i);
    }
    YdatCount = 0;
    Ydat128Count = 0;
    EventStoreFilled = 0;
    std::memset(&g_source, 0, sizeof g_source);
}
EngineResetRegistration reg(&ReleaseAll);

int32_t* Allocate(int32_t*& slotPtr, int16_t& flag, int32_t& length, int16_t& count, int32_t n,
                  bool zeroed = true) {
    // calloc rather than a cleared new[]: memory fresh from the system is already zero, and the
    // C library then skips clearing it a second time.
    const std::size_t elements = static_cast<std::size_t>(std::max(n, 1));
    void* block = zeroed ? std::calloc(elements, sizeof(int32_t)) : std::malloc(elements * sizeof(int32_t));
    auto* p = static_cast<int32_t*>(block);
    if (!p) return nullptr;
    slotPtr = p;
    flag = 1;
    length = std::max(n, 0);
    ++count;
    return p;
}

// Hands one array of the decode block to a slot.
int32_t* AllocateFromBlock(int32_t*& slotPtr, int16_t& flag, int32_t& length, int16_t& count, int32_t n) {
    slotPtr = g_block.Carve(n);
    flag = 1;
    length = std::max(n, 0);
    ++count;
    return slotPtr;
}

// The 128-channel copies of values, (v + 1) / d held within 0..127. A hardware division per
// event would dominate the decoding of a large file; the quotient is taken in floating point
// instead, which the compiler runs several values at a time. n = v + 1 is exact and multiplied by
// the reciprocal of d raised by a little: the product then never falls below n / d (the raise
// exceeds what the two roundings can lose) and stays below n / d + 1/d, the next whole number a
// quotient that is not whole can reach, so its integer part is exactly the integer quotient.
// - Any value, in doubles: n held within 0..128 d, raised by 2^-45 (roundings lose at most 2^-52;
//   the excess stays below 128 * 2^-44 < 1/d for every d below 2^37).
// - Values 0..65535 (every integer decode), in floats: raised by 2^-20 (roundings lose at most
//   2^-23; the excess n (2^-20 + 2^-23) / d stays below 1/d for n <= 65536). A quotient of 128
//   or more stays at least 128 and is held at 127.
struct Scale128 {
    explicit Scale128(int32_t divisor)
        : d(std::max<int32_t>(divisor, 1)), top(128.0 * d), reciprocal((1.0 + 0x1p-45) / d),
          smallReciprocal(static_cast<float>((1.0 + 0x1p-20) / d)) {}
    int32_t operator()(int32_t v) const {
        double x = static_cast<double>(v) + 1.0;
        x = x < 0.0 ? 0.0 : x;
        x = x > top ? top : x;
        x *= reciprocal;
        return static_cast<int32_t>(x > 127.0 ? 127.0 : x);
    }
    void Apply(const int32_t* values, int32_t* scaled, int32_t count) const {
        for (int32_t e = 0; e < count; ++e) scaled[e] = (*this)(values[e]);
    }
    int32_t d;
    double top;
    double reciprocal;
    float smallReciprocal;
};

// A stored float value: truncated toward zero and saturated to the int range. A NaN reads as
// +infinity (cBigEndianFloat's rule) and so stores the largest value; both zeros store 0. Written
// as selections, without branches, so that the compiler runs it on several values at a time: the
// value is first held within what converts to an int (a NaN to the lowest), then converted.
inline int32_t StoredFloat(uint32_t bits) {
    constexpr float kLow = -2147483648.0f, kHigh = 2147483520.0f;  // the largest float below 2^31
    const float f = std::bit_cast<float>(bits);
    float held = f > kLow ? f : kLow;
    held = held < kHigh ? held : kHigh;
    const int32_t v = static_cast<int32_t>(held);
    return f < kHigh ? v : INT32_MAX;
}

inline uint32_t LittleEndian32(const uint8_t* b) {
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline uint32_t BigEndian32(const uint8_t* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

enum class Decode {
    None, Byte0, Byte1, LE16Mask, BE16Mask, LE16, BE16, LEFloat, BEFloat, InfluxTime, InfluxShift,
};

// The passes over contiguous values are vector code; on processors with AVX2 they run eight
// values at a time instead of four (the program picks the version when it starts).
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define TARLON_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef TARLON_VECTOR_CLONES
#define TARLON_VECTOR_CLONES
#endif

// How an integer kind finishes a gathered value: (raw >> shift) & mask, held at most at hi.
// Every finished value lies in 0..65535.
struct IntegerFinish {
    uint32_t shift;
    uint32_t mask;
    uint32_t hi;
};

// Finishes a run of gathered integer values into o and, when q is given, their 128-channel
// copies (the float form of Scale128, exact for these values).
TARLON_VECTOR_CLONES
void FinishIntegers(const uint16_t* raw, int32_t n, IntegerFinish f, int32_t* o, int32_t* q, float reciprocal) {
    auto pass = [&](auto value) {
        if (!q) {
            for (int32_t k = 0; k < n; ++k) o[k] = static_cast<int32_t>(value(raw[k]));
            return;
        }
        for (int32_t k = 0; k < n; ++k) {
            const auto v = static_cast<int32_t>(value(raw[k]));
            o[k] = v;
            const float x = static_cast<float>(v + 1) * reciprocal;
            q[k] = static_cast<int32_t>(x > 127.0f ? 127.0f : x);
        }
    };
    // A mask within the range (every range of the table) never needs the clamp.
    if (f.hi >= f.mask) pass([f](uint16_t r) { return (uint32_t{r} >> f.shift) & f.mask; });
    else pass([f](uint16_t r) { return std::min((uint32_t{r} >> f.shift) & f.mask, f.hi); });
}

// Finishes a run of gathered float bits into o and, when q is given, their 128-channel copies.
TARLON_VECTOR_CLONES
void FinishFloats(const uint32_t* raw, int32_t n, int32_t* o, int32_t* q, const Scale128& scale) {
    for (int32_t k = 0; k < n; ++k) o[k] = StoredFloat(raw[k]);
    if (q) scale.Apply(o, q, n);
}

// Decodes the values of one parameter over a run of events, with their 128-channel copies when
// scaled is given. The strided bytes are first gathered into a small contiguous run (the only
// step that goes value by value); the finishing passes then run over contiguous values while
// the run is still in the cache.
template <class Raw, class Gather, class Finish>
void DecodeRun(const uint8_t* base, int32_t events, int stride, int32_t* out, int32_t* scaled, Gather gather,
               Finish finish) {
    constexpr int32_t kRun = 1024;
    alignas(64) Raw raw[kRun];
    for (int32_t first = 0; first < events; first += kRun) {
        const int32_t n = std::min(kRun, events - first);
        const uint8_t* b = base + static_cast<std::size_t>(first) * stride;
#pragma GCC unroll 8
        for (int32_t k = 0; k < n; ++k) raw[k] = static_cast<Raw>(gather(b + static_cast<std::size_t>(k) * stride));
        finish(raw, n, out + first, scaled ? scaled + first : nullptr);
    }
}

void DecodeParameter(Decode kind, int mask, const uint8_t* base, int32_t events, int stride, int32_t* out,
                     int32_t* scaled, int32_t range, const Scale128& scale) {
    // Integer values are clamped to the range; every integer kind yields a value of at least 0.
    const uint32_t hi = static_cast<uint32_t>(range - 1);
    auto run = [&](auto gather, IntegerFinish f) {
        DecodeRun<uint16_t>(base, events, stride, out, scaled, gather, [&](const uint16_t* raw, int32_t n, int32_t* o, int32_t* q) {
            FinishIntegers(raw, n, f, o, q, scale.smallReciprocal);
        });
    };
    auto runFloat = [&](auto gather) {
        DecodeRun<uint32_t>(base, events, stride, out, scaled, gather, [&](const uint32_t* raw, int32_t n, int32_t* o, int32_t* q) {
            FinishFloats(raw, n, o, q, scale);
        });
    };
    auto byte0 = [](const uint8_t* b) { return uint32_t{b[0]}; };
    auto byte1 = [](const uint8_t* b) { return uint32_t{b[1]}; };
    auto le16 = [](const uint8_t* b) { return uint32_t(b[0]) | (uint32_t(b[1]) << 8); };
    auto be16 = [](const uint8_t* b) { return (uint32_t(b[0]) << 8) | uint32_t(b[1]); };
    const IntegerFinish whole{0, 0xffffu, hi};
    const IntegerFinish masked{0, (static_cast<uint32_t>(mask) << 8) | 0xffu, hi};
    switch (kind) {
    case Decode::None: run([](const uint8_t*) { return uint32_t{0}; }, IntegerFinish{0, 0, 0}); break;
    case Decode::Byte0: run(byte0, whole); break;
    case Decode::Byte1: run(byte1, whole); break;
    case Decode::LE16Mask: run(le16, masked); break;
    case Decode::BE16Mask: run(be16, masked); break;
    case Decode::LE16: run(le16, whole); break;
    case Decode::BE16: run(be16, whole); break;
    case Decode::LEFloat: runFloat([](const uint8_t* b) { return LittleEndian32(b); }); break;
    case Decode::BEFloat: runFloat([](const uint8_t* b) { return BigEndian32(b); }); break;
    // Influx time keeps its whole 16-bit value, unclamped.
    case Decode::InfluxTime: run(le16, IntegerFinish{0, 0xffffu, 0xffffu}); break;
    case Decode::InfluxShift: run(le16, IntegerFinish{4, 0xffffu, hi}); break;
    }
}

// How a parameter's values are taken from its bytes. width is the bytes the parameter occupies
// in an event; no kind reads more than that.
Decode ChooseDecode(int bits, int width, int32_t range, bool bigEndian, bool isTime, int& mask) {
    mask = 0xff;
    if (DataType == 'F') {
        if (width < 4) return Decode::None;
        return bigEndian ? Decode::BEFloat : Decode::LEFloat;
    }
    if (bits == 8) return width >= 1 ? Decode::Byte0 : Decode::None;
    if (bits < 16 || width < 2) return Decode::None;
    switch (range) {
    case 128:
    case 256: return bigEndian ? Decode::Byte1 : Decode::Byte0;
    case 512: mask = 1; break;
    case 1024: mask = 3; break;
    case 2048: mask = 7; break;
    case 4096:
        mask = 15;
        if (!bigEndian && FcsSignature == 0 && std::strstr(CytText, "Influx"))
            return isTime ? Decode::InfluxTime : Decode::InfluxShift;
        break;
    case 65536: return bigEndian ? Decode::BE16 : Decode::LE16;
    default:
        if (bits >= 32 && width >= 4) return bigEndian ? Decode::BEFloat : Decode::LEFloat;
        // Other 16-bit ranges keep the whole value, clamped to the range.
        return bigEndian ? Decode::BE16 : Decode::LE16;
    }
    return bigEndian ? Decode::BE16Mask : Decode::LE16Mask;
}

// How an integer kind finishes the 16-bit word at its offset, read in the file's byte order:
// the same value its own gather and finish give. Floats and None have no word.
bool WordFinish(Decode kind, int mask, uint32_t hi, bool bigEndian, IntegerFinish& f) {
    switch (kind) {
    case Decode::Byte0: f = {bigEndian ? 8u : 0u, 0xffu, hi}; return true;
    case Decode::Byte1: f = {bigEndian ? 0u : 8u, 0xffu, hi}; return true;
    case Decode::LE16Mask:
    case Decode::BE16Mask: f = {0, (static_cast<uint32_t>(mask) << 8) | 0xffu, hi}; return true;
    case Decode::LE16:
    case Decode::BE16: f = {0, 0xffffu, hi}; return true;
    case Decode::InfluxTime: f = {0, 0xffffu, 0xffffu}; return true;
    case Decode::InfluxShift: f = {4, 0xffffu, hi}; return true;
    default: return false;
    }
}

// Time values that restart from a lower value continue from where they were, so time only
// grows; then time starts at 0.
void UnwrapTime(int32_t* v, int32_t events) {
    if (events <= 0) return;
    int64_t offset = 0;
    int64_t prevStored = v[0];
    for (int32_t e = 1; e < events; ++e) {
        const int64_t raw = v[e];
        if (raw < prevStored - offset) offset = prevStored + 1;
        int64_t stored = raw + offset;
        stored = std::clamp<int64_t>(stored, INT32_MIN, INT32_MAX);
        v[e] = static_cast<int32_t>(stored);
        prevStored = stored;
    }
    const int64_t first = v[0];
    for (int32_t e = 0; e < events; ++e)
        v[e] = static_cast<int32_t>(std::clamp<int64_t>(v[e] - first, INT32_MIN, INT32_MAX));
}

int32_t RoundedDivisor(double value) {
    const double d = std::floor(value / 128.0 + 0.5);
    if (!(d >= 1.0)) return 1;
    return d > 1e9 ? 1000000000 : static_cast<int32_t>(d);
}

// Creates the software and FlowRate parameters again after a decode. The window numbers the
// parameters of a definition with FlowRate already among the file's parameters (it is appended
// to them when there is room), so FlowRate takes its place first: a definition then refers to
// the same slot on every recompute, and a definition that uses FlowRate reads its current values.
void RecreateDerivedParameters() {
    if (g_source.fileParameters > 0)
        cInputFlags.NumParameters = static_cast<int16_t>(std::min(g_source.fileParameters, kMaxFileSlots));
    const int n = std::clamp<int>(cInputFlags.NumParameters, 0, kMaxParameters);
    int timeSlot = -1;
    for (int p = 0; p < n && timeSlot < 0; ++p)
        if (IsTimeParameterName(cInputDescriptor.ParameterName[p])) timeSlot = p;
    const bool appended = timeSlot >= 0 && cInputFlags.NumParameters < kMaxFileSlots;
    if (appended) {
        const int place = cInputFlags.NumParameters;
        cInputFlags.NumParameters += 1;
        cCreate_FlowRate_Parameter(place, timeSlot, 1);
    }
    for (int k = 0; k < 5; ++k) {
        if (!cSoftParams.Defined[k]) continue;
        if (cSoftParams.Term1Func[k] == kSoftFlowRate) {
            cSoftParams.Defined[k] = 0;
            continue;
        }
        cCreate_Software_Parameter(k, cSoftParams.Term1Const[k], cSoftParams.Term1Func[k],
                                   cSoftParams.Term1Param[k], cSoftParams.Operator[k],
                                   cSoftParams.Term2Const[k], cSoftParams.Term2Func[k],
                                   cSoftParams.Term2Param[k], 1);
    }
    if (timeSlot < 0 || appended) return;
    // A file with 35 parameters: FlowRate takes the first software entry left undefined.
    int place = -1;
    for (int k = 0; k < 5 && place < 0; ++k)
        if (!cSoftParams.Defined[k]) place = k;
    if (place < 0) {
        TextCopy(MessageText, "No available software parameter for creating FlowRate.  \nFlowRate software is not created.");
        EngineMessage(MessageText, "", kMsgOk | kMsgIconStop);
        return;
    }
    cCreate_FlowRate_Parameter(place, timeSlot, 1);
}

// Checks the event geometry against the file and the DATA segment; false (with "Abort" and a
// message naming the file) when the events the TEXT promises are not all there.
bool EventsArePresent(int64_t position, int64_t needed) {
    const int64_t declared = cInputDescriptor.DataLength;
    const int64_t inFile = FileSize - position;
    if (cInputDescriptor.DataBegin < 0 || position < 0 || position > FileSize || needed > declared ||
        needed > inFile) {
        SetReadStatus("Abort");
        InputMessageWithPath("Error Readint Data portion in ", kMsgOk | kMsgIconStop);
        return false;
    }
    return true;
}

}  // namespace

bool IsTimeParameterName(const char* name) {
    return cStrEqualN(name, "ADC11", 5) || cStrEqualN(name, "TIME", 4) || cStrEqualN(name, "Time", 4);
}

int32_t* EventStoreAllocate(int slot, int32_t count) {
    if (slot < 0 || slot >= kMaxParameters) return nullptr;
    ReleaseSlot(slot);
    return Allocate(Dynamic_Ydat[slot], YdatAllocated[slot], YdatLength[slot], YdatCount, count);
}

int32_t* EventStoreAllocate128(int slot, int32_t count) {
    if (slot < 0 || slot >= kMaxParameters) return nullptr;
    ReleaseSlot128(slot);
    return Allocate(Dynamic_Ydat_128[slot], Ydat128Allocated[slot], Ydat128Length[slot], Ydat128Count, count);
}

bool EventSlotHolds(int slot, int32_t count) {
    return slot >= 0 && slot < kMaxParameters && Dynamic_Ydat[slot] && YdatLength[slot] >= count;
}

bool EventSlot128Holds(int slot, int32_t count) {
    return slot >= 0 && slot < kMaxParameters && Dynamic_Ydat_128[slot] && Ydat128Length[slot] >= count;
}

void EventStoreScale128(const int32_t* values, int32_t* scaled, int32_t count, int32_t divisor) {
    Scale128(divisor).Apply(values, scaled, count);
}

// test seam: the single-value form of the rule the decoder's float runs follow, checked by tests
float cBigEndianFloat(const uint8_t* b) {
    const uint32_t bits = BigEndian32(b);
    // A NaN reads as +infinity and a negative zero as +0; every other pattern is the IEEE value.
    if ((bits & 0x7f800000u) == 0x7f800000u && (bits & 0x7fffffu) != 0) return INFINITY;
    if ((bits & 0x7fffffffu) == 0) return 0.0f;
    return std::bit_cast<float>(bits);
}

void cFillDynamic_Ydat() {
    InputDescriptor& d = cInputDescriptor;
    int bitsSum = 0;
    for (int p = 0; p < std::clamp<int>(cInputFlags.NumParameters, 0, kMaxParameters); ++p)
        bitsSum += std::max(d.N_Bits[p], 0);
    const int bytesPerEvent = static_cast<int16_t>(bitsSum) / 8;
    const bool countGiven = d.EventCount >= 1;
    if (d.EventCount < 1) {
        if (bytesPerEvent <= 0) {
            SetReadStatus("Abort");
            InputMessageWithPath("Error Readint Data portion in ", kMsgOk | kMsgIconStop);
            return;
        }
        d.EventCount = d.DataLength / bytesPerEvent;
    }

    const int64_t position = DataFilePosition(d.DataBegin);
    const bool sameSource = EventStoreFilled && std::strcmp(g_source.path, DataFileName) == 0 &&
                            g_source.position == position && g_source.events == d.EventCount &&
                            g_source.eventBytes == EventBytes;
    if (sameSource) {
        RecreateDerivedParameters();
        return;
    }
    // Another file's events never stay behind the new one's.
    ReleaseAll();

    const int64_t needed = static_cast<int64_t>(d.EventCount) * EventBytes;
    if (EventBytes <= 0 || !EventsArePresent(position, needed)) {
        if (EventBytes <= 0 && ReadStatusIs("NoError")) {
            SetReadStatus("Abort");
            InputMessageWithPath("Error Readint Data portion in ", kMsgOk | kMsgIconStop);
        }
        return;
    }

    // The events are read as the keywords lay them out; a DATA segment of another length means
    // the keywords do not describe the data ($PAR, $PnB or $DATATYPE wrong), and the values read
    // may be wrong: said once, as the file is decoded. One byte more is the inclusive end some
    // instruments write, and is no disagreement.
    if (countGiven && needed != static_cast<int64_t>(d.DataLength) && needed + 1 != static_cast<int64_t>(d.DataLength)) {
        const std::string text = "Warning: The keywords of " + std::string(DataFileName) + " do not describe its data: " +
                                 std::to_string(d.EventCount) + " events ($TOT) of " + std::to_string(EventBytes) +
                                 " bytes make " + std::to_string(needed) + " bytes, but its DATA segment holds " +
                                 std::to_string(static_cast<int64_t>(d.DataLength)) + " bytes. The values read may be wrong.";
        EngineMessage(text.c_str(), "", kMsgOk | kMsgIconExclamation);
    }

    int handle = kClosedHandle, size = 0, status = 0;
    cOpenDataFile(handle, size, DataFileName, status);
    if (status != 0) {
        SetReadStatus("Abort");
        return;
    }
    // The events are read in chunks into one fixed buffer (the TEXT has been parsed already),
    // small enough to stay in the cache while every parameter of the chunk is decoded from it.
    const int32_t chunkEvents = static_cast<int32_t>(std::max<int64_t>(1, kReadBufferBytes / EventBytes));
    uint8_t* const buffer = ReadBuffer();
    if (!buffer || !WordRunBuffer()) {
        SetReadStatus("Abort");
        TraceWithPath("Error allocate pbuffstring in cFillDynamic_Ydat of ");
        cCloseDataFile(handle);
        return;
    }
    TraceWithPath("Allocate pbuffstring in cFillDynamic_Ydat of ");

    if (cInputFlags.NumParameters > kMaxFileSlots) {
        TextFormat(MessageText, "Warning: File contains %d parameters.  Only %d will be processed. ",
                   static_cast<int>(cInputFlags.NumParameters), kMaxFileSlots);
        EngineMessage(MessageText, "", kMsgOk | kMsgIconExclamation);
        cInputFlags.NumParameters = kMaxFileSlots;
    }

    const int32_t events = d.EventCount;
    struct Plan {
        int slot;
        int offset;
        Decode kind;
        int mask;
        bool isTime;
        Scale128 scale;
        int32_t* values;
        int32_t* scaled;
        int word;  // the 16-bit word of the event the value is taken from, or -1
        IntegerFinish wordFinish;
    };
    std::vector<Plan> plans;
    int byteOffset = 0;
    for (int p = 0; p < cInputFlags.NumParameters; ++p) {
        const int bits = d.N_Bits[p];
        const int width = std::max(bits, 0) / 8;
        const int offset = byteOffset;
        byteOffset += width;
        // A parameter that occupies no byte of an event has nothing to decode: an array for it
        // would cost memory no byte of the file backs.
        if (d.ParameterRange[p] <= 0 || width < 1) continue;
        const bool isTime = IsTimeParameterName(d.ParameterName[p]);
        int mask = 0xff;
        Decode kind = ChooseDecode(bits, width, d.ParameterRange[p], d.BigEndian != 0, isTime, mask);
        if (offset + width > EventBytes) kind = Decode::None;
        // Big-endian integers wider than 16 bits keep their low bytes at the end of the value.
        const bool integerBE = d.BigEndian && kind != Decode::BEFloat && kind != Decode::Byte0;
        const int lowBytes = (integerBE && width > 2) ? width - 2 : 0;
        Plan plan{p, offset + lowBytes, kind, mask, isTime, Scale128(RoundedDivisor(d.ParameterRange[p])),
                  nullptr, nullptr, -1, {}};
        // An integer value within an aligned 16-bit word of its event is taken out with the other
        // such words, by blocks of events; any other value is gathered on its own.
        if (plan.offset % 2 == 0 && plan.offset + 2 <= EventBytes &&
            WordFinish(kind, mask, static_cast<uint32_t>(d.ParameterRange[p] - 1), d.BigEndian != 0, plan.wordFinish))
            plan.word = plan.offset / 2;
        plans.push_back(plan);
    }
    std::vector<int> words;
    for (const Plan& pl : plans)
        if (pl.word >= 0) words.push_back(pl.word);
    uint16_t* const wordRuns = WordRunBuffer();
    // A large store takes both arrays of every decoded parameter from one block.
    bool failed = false;
    const bool fromBlock = DecodeBlock::Worth(2 * plans.size() * DecodeBlock::ArrayBytes(events));
    if (fromBlock && !g_block.Take(2 * plans.size() * DecodeBlock::ArrayBytes(events))) {
        SetReadStatus("Abort");
        TextFormat(MessageText, "Error allocating Dynamic_Ydat [%d] in cFillDynamic_Ydat of %s", plans.front().slot, DataFileName);
        cTraceError();
        failed = true;
    }
    for (Plan& pl : plans) {
        if (failed) break;
        const int p = pl.slot;
        if (fromBlock) {
            pl.values = AllocateFromBlock(Dynamic_Ydat[p], YdatAllocated[p], YdatLength[p], YdatCount, events);
        } else if (!(pl.values = Allocate(Dynamic_Ydat[p], YdatAllocated[p], YdatLength[p], YdatCount, events, false))) {
            SetReadStatus("Abort");
            TextFormat(MessageText, "Error allocating Dynamic_Ydat [%d] in cFillDynamic_Ydat of %s", p, DataFileName);
            cTraceError();
            failed = true;
            break;
        }
        if (fromBlock) {
            pl.scaled = AllocateFromBlock(Dynamic_Ydat_128[p], Ydat128Allocated[p], Ydat128Length[p], Ydat128Count, events);
        } else if (!(pl.scaled = Allocate(Dynamic_Ydat_128[p], Ydat128Allocated[p], Ydat128Length[p], Ydat128Count, events, false))) {
            SetReadStatus("Abort");
            TextFormat(MessageText, "Error allocating Dynamic_Ydat_128 [%d] in cFillDynamic_Ydat of %s", p, DataFileName);
            cTraceError();
            failed = true;
            break;
        }
        TextFormat(MessageText, "Allocate Dynamic_Ydat & Dynamic_Ydat_128 [%d] in cFillDynamic_Ydat of %s", p, DataFileName);
        cTraceInfo();
    }
    if (!failed) {
        // Events are decoded chunk by chunk, every parameter of a chunk in turn, so the file's
        // bytes are read from memory once and from the cache for the other parameters. The
        // values held in words are taken out together, a run of events at a time, and finished
        // while the run is in the cache. Each value and its 128-channel copy are written in one
        // pass; a time parameter's copy waits for its values to be unwrapped.
        for (int32_t chunk = 0; chunk < events && !failed; chunk += chunkEvents) {
            const int32_t n = std::min(chunkEvents, events - chunk);
            const int bytes = n * EventBytes;
            int got = 0;
            cReadAt(handle, size, buffer, position + int64_t(chunk) * EventBytes, bytes, got, status);
            if (got != bytes) {
                SetReadStatus("Abort");
                InputMessageWithPath("Error Readint Data portion in ", kMsgOk | kMsgIconStop);
                failed = true;
                break;
            }
            for (int32_t first = 0; first < n && !words.empty(); first += kWordRun) {
                const int32_t run = std::min(kWordRun, n - first);
                ExtractWordColumns(buffer + static_cast<std::size_t>(first) * EventBytes, EventBytes, run, d.BigEndian != 0,
                                   words.data(), static_cast<int>(words.size()), wordRuns, kWordRun);
                const uint16_t* column = wordRuns;
                for (const Plan& pl : plans) {
                    if (pl.word < 0) continue;
                    const int32_t at = chunk + first;
                    FinishIntegers(column, run, pl.wordFinish, pl.values + at, pl.isTime ? nullptr : pl.scaled + at,
                                   pl.scale.smallReciprocal);
                    column += kWordRun;
                }
            }
            for (const Plan& pl : plans)
                if (pl.word < 0)
                    DecodeParameter(pl.kind, pl.mask, buffer + pl.offset, n, EventBytes, pl.values + chunk,
                                     pl.isTime ? nullptr : pl.scaled + chunk, d.ParameterRange[pl.slot], pl.scale);
        }
        for (const Plan& pl : plans) {
            if (failed || !pl.isTime) continue;
            UnwrapTime(pl.values, events);
            EventStoreScale128(pl.values, pl.scaled, events, RoundedDivisor(events > 0 ? pl.values[events - 1] : 0));
        }
    }
    TraceWithPath("Free pbuffstring in cFillDynamic_Ydat of ");
    if (!failed) {
        EventStoreFilled = 1;
        TextCopy(g_source.path, DataFileName);
        g_source.position = position;
        g_source.events = events;
        g_source.eventBytes = EventBytes;
        g_source.fileParameters = cInputFlags.NumParameters;
        RecreateDerivedParameters();
    }
    cCloseDataFile(handle);
}

void cFreeDynamic_Ydat() {
    for (int i = 0; i < kMaxParameters; ++i) {
        if (!YdatAllocated[i]) continue;
        ReleaseSlot(i);
        TextFormat(MessageText, "Free Dynamic_Ydat [%d] in %s", i, DataFileName);
        cTraceInfo();
    }
    for (int i = 0; i < kMaxParameters; ++i) {
        if (!Ydat128Allocated[i]) continue;
        ReleaseSlot128(i);
        TextFormat(MessageText, "Free Dynamic_Ydat_128 [%d] in %s", i, DataFileName);
        cTraceInfo();
    }
    if (YdatCount != 0) {
        TextFormat(MessageText, "Dynamic_Ydat is not freed correctly in %s. N=%d ", DataFileName, YdatCount);
        EngineMessage(MessageText, "", kMsgOk | kMsgIconStop);
        YdatCount = 0;
    }
    if (Ydat128Count != 0) {
        TextFormat(MessageText, "Dynamic_Ydat_128 is not freed correctly in %s. N=%d ", DataFileName, Ydat128Count);
        EngineMessage(MessageText, "", kMsgOk | kMsgIconStop);
        Ydat128Count = 0;
    }
    EventStoreFilled = 0;
    std::memset(&g_source, 0, sizeof g_source);
}

void Copy_from_Dynamic_Ydat_to_DdeData() {
    const int k = cInputDescriptor.CurrentParameter;
    if (k < 1 || k > kMaxParameters) return;
    if (SkatronMode[k - 1] == 'C') {
        InputMessageWithPath("Can not copy 2P data to 1D array in Copy_from_Dynamic_Ydat_to_DdeData of ",
                             kMsgOk | kMsgIconStop);
        return;
    }
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    // The total is summed wide and held at the int range: large counts must not overflow it.
    int64_t total = 0;
    const int32_t range = cInputDescriptor.ParameterRange[k - 1];
    const int32_t* v = Dynamic_Ydat[k - 1];
    const int32_t held = v ? YdatLength[k - 1] : 0;
    auto at = [&](int64_t i) -> int32_t { return (i >= 0 && i < held) ? v[i] : 0; };
    if (range < 514) {
        for (int j = 0; j < std::max(range, 0); ++j) {
            RawHistogram(j + 1) = static_cast<float>(at(j));
            total += at(j);
        }
        cHistData.NumChannels = static_cast<int16_t>(std::max(range, 0));
    } else {
        const int64_t g = range / 512;
        for (int i = 0; i < 512; ++i) {
            int64_t sum = 0;
            for (int64_t q = 0; q < g; ++q) sum += at(g * i + q);
            RawHistogram(i + 1) = static_cast<float>(sum);
            total += sum;
        }
        cHistData.NumChannels = 512;
    }
    cHistData.HistTotal = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}
