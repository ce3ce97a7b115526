#include "input/eventstore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "input/fcsreader.h"
#include "input/fileutil.h"
#include "input/flowrate.h"
#include "input/instrumentreaders.h"
#include "input/softparams.h"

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

void ReleaseSlot(int slot) {
    if (Dynamic_Ydat[slot]) {
        delete[] Dynamic_Ydat[slot];
        Dynamic_Ydat[slot] = nullptr;
        --YdatCount;
    }
    YdatAllocated[slot] = 0;
    YdatLength[slot] = 0;
}

void ReleaseSlot128(int slot) {
    if (Dynamic_Ydat_128[slot]) {
        delete[] Dynamic_Ydat_128[slot];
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
    const std::size_t elements = static_cast<std::size_t>(std::max(n, 1));
    int32_t* p = zeroed ? new (std::nothrow) int32_t[elements]() : new (std::nothrow) int32_t[elements];
    if (!p) return nullptr;
    slotPtr = p;
    flag = 1;
    length = std::max(n, 0);
    ++count;
    return p;
}

// Converts a decoded float to a stored value: truncated toward zero, saturated to the int range;
// a NaN stores 0.
inline int32_t FloatToValue(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483520.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

inline float LittleEndianFloat(const uint8_t* b) {
    const uint8_t be[4] = {b[3], b[2], b[1], b[0]};
    return cBigEndianFloat(be);
}

enum class Decode {
    None, Byte0, Byte1, LE16Mask, BE16Mask, LE16, BE16, LEFloat, BEFloat, InfluxTime, InfluxShift,
};

// One pass over the events of one parameter; the decode kind is fixed before the loop.
template <class F>
void DecodeLoop(const uint8_t* base, int32_t events, int stride, int32_t* out, int32_t hi, bool clamp,
                F value) {
    if (clamp) {
        for (int32_t e = 0; e < events; ++e) {
            int32_t v = value(base + static_cast<std::size_t>(e) * stride);
            out[e] = v < 0 ? 0 : (v > hi ? hi : v);
        }
    } else {
        for (int32_t e = 0; e < events; ++e) out[e] = value(base + static_cast<std::size_t>(e) * stride);
    }
}

void DecodeParameter(Decode kind, int mask, const uint8_t* base, int32_t events, int stride,
                     int32_t* out, int32_t range) {
    const int32_t hi = range - 1;
    switch (kind) {
    case Decode::None: std::fill(out, out + events, 0); break;
    case Decode::Byte0: DecodeLoop(base, events, stride, out, hi, true, [](const uint8_t* b) { return int32_t(b[0]); }); break;
    case Decode::Byte1: DecodeLoop(base, events, stride, out, hi, true, [](const uint8_t* b) { return int32_t(b[1]); }); break;
    case Decode::LE16Mask:
        DecodeLoop(base, events, stride, out, hi, true,
                   [mask](const uint8_t* b) { return int32_t(((b[1] & mask) << 8) | b[0]); });
        break;
    case Decode::BE16Mask:
        DecodeLoop(base, events, stride, out, hi, true,
                   [mask](const uint8_t* b) { return int32_t(((b[0] & mask) << 8) | b[1]); });
        break;
    case Decode::LE16: DecodeLoop(base, events, stride, out, hi, true, [](const uint8_t* b) { return int32_t((b[1] << 8) | b[0]); }); break;
    case Decode::BE16: DecodeLoop(base, events, stride, out, hi, true, [](const uint8_t* b) { return int32_t((b[0] << 8) | b[1]); }); break;
    case Decode::LEFloat:
        DecodeLoop(base, events, stride, out, hi, false, [](const uint8_t* b) { return FloatToValue(LittleEndianFloat(b)); });
        break;
    case Decode::BEFloat:
        DecodeLoop(base, events, stride, out, hi, false, [](const uint8_t* b) { return FloatToValue(cBigEndianFloat(b)); });
        break;
    case Decode::InfluxTime:
        DecodeLoop(base, events, stride, out, hi, false, [](const uint8_t* b) { return int32_t((b[1] << 8) | b[0]); });
        break;
    case Decode::InfluxShift:
        DecodeLoop(base, events, stride, out, hi, true, [](const uint8_t* b) { return int32_t(((b[1] << 8) | b[0]) >> 4); });
        break;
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
    const int64_t d = std::max<int32_t>(divisor, 1);
    // (v + 1) / d held within 0..127. A hardware division per event would dominate the decoding
    // of a large file, so the quotient is taken by a multiply and shift: with n <= 128 d and
    // d <= 65536 the error of the scaled reciprocal stays below 1/d and the quotient is exact.
    const int64_t top = 128 * d;
    if (d <= 65536) {
        const uint64_t m = (uint64_t{1} << 40) / static_cast<uint64_t>(d) + 1;
        for (int32_t e = 0; e < count; ++e) {
            int64_t n = static_cast<int64_t>(values[e]) + 1;
            n = n < 0 ? 0 : (n > top ? top : n);
            const uint64_t q = (static_cast<uint64_t>(n) * m) >> 40;
            scaled[e] = static_cast<int32_t>(q > 127 ? 127 : q);
        }
        return;
    }
    for (int32_t e = 0; e < count; ++e) {
        const int64_t q = (static_cast<int64_t>(values[e]) + 1) / d;
        scaled[e] = static_cast<int32_t>(q < 0 ? 0 : (q > 127 ? 127 : q));
    }
}

float cBigEndianFloat(const uint8_t* b) {
    const uint32_t bits = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    const bool negative = bits >> 31;
    const int exponent = static_cast<int>((bits >> 23) & 0xff);
    const uint32_t fraction = bits & 0x7fffff;
    if (exponent == 255) {
        if (fraction != 0) return INFINITY;
        return negative ? -INFINITY : INFINITY;
    }
    float v;
    if (exponent == 0) {
        if (fraction == 0) return 0.0f;
        v = std::ldexp(static_cast<float>(fraction), -149);
    } else {
        v = std::ldexp(static_cast<float>(fraction + 0x800000u), exponent - 150);
    }
    return negative ? -v : v;
}

void cFillDynamic_Ydat() {
    InputDescriptor& d = cInputDescriptor;
    int bitsSum = 0;
    for (int p = 0; p < std::clamp<int>(cInputFlags.NumParameters, 0, kMaxParameters); ++p)
        bitsSum += std::max(d.N_Bits[p], 0);
    const int bytesPerEvent = static_cast<int16_t>(bitsSum) / 8;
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

    int handle = kClosedHandle, size = 0, status = 0;
    cOpenDataFile(handle, size, DataFileName, status);
    if (status != 0) {
        SetReadStatus("Abort");
        return;
    }
    // The events are read in large chunks into one reused buffer (the TEXT has been parsed
    // already); each chunk is decoded while it is in the cache.
    constexpr int64_t kChunkBytes = 1 << 20;
    const int32_t chunkEvents = static_cast<int32_t>(std::max<int64_t>(1, kChunkBytes / EventBytes));
    const std::size_t bufferBytes = static_cast<std::size_t>(std::min<int64_t>(needed, int64_t(chunkEvents) * EventBytes)) + 1;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferBytes]);
    if (!buffer) {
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
        int32_t divisor;
        int32_t* values;
        int32_t* scaled;
    };
    std::vector<Plan> plans;
    int byteOffset = 0;
    bool failed = false;
    for (int p = 0; p < cInputFlags.NumParameters; ++p) {
        const int bits = d.N_Bits[p];
        const int width = std::max(bits, 0) / 8;
        const int offset = byteOffset;
        byteOffset += width;
        // A parameter that occupies no byte of an event has nothing to decode: an array for it
        // would cost memory no byte of the file backs.
        if (d.ParameterRange[p] <= 0 || width < 1) continue;
        // Every value is written by the decode below, so the arrays need no clearing first.
        int32_t* values = Allocate(Dynamic_Ydat[p], YdatAllocated[p], YdatLength[p], YdatCount, events, false);
        if (!values) {
            SetReadStatus("Abort");
            TextFormat(MessageText, "Error allocating Dynamic_Ydat [%d] in cFillDynamic_Ydat of %s", p, DataFileName);
            cTraceError();
            failed = true;
            break;
        }
        int32_t* scaled = Allocate(Dynamic_Ydat_128[p], Ydat128Allocated[p], Ydat128Length[p], Ydat128Count, events, false);
        if (!scaled) {
            SetReadStatus("Abort");
            TextFormat(MessageText, "Error allocating Dynamic_Ydat_128 [%d] in cFillDynamic_Ydat of %s", p, DataFileName);
            cTraceError();
            failed = true;
            break;
        }
        TextFormat(MessageText, "Allocate Dynamic_Ydat & Dynamic_Ydat_128 [%d] in cFillDynamic_Ydat of %s", p, DataFileName);
        cTraceInfo();
        const bool isTime = IsTimeParameterName(d.ParameterName[p]);
        int mask = 0xff;
        Decode kind = ChooseDecode(bits, width, d.ParameterRange[p], d.BigEndian != 0, isTime, mask);
        if (offset + width > EventBytes) kind = Decode::None;
        // Big-endian integers wider than 16 bits keep their low bytes at the end of the value.
        const bool integerBE = d.BigEndian && kind != Decode::BEFloat && kind != Decode::Byte0;
        const int lowBytes = (integerBE && width > 2) ? width - 2 : 0;
        plans.push_back({p, offset + lowBytes, kind, mask, isTime, RoundedDivisor(d.ParameterRange[p]), values, scaled});
    }
    if (!failed) {
        // Events are decoded block by block, every parameter of a block in turn, so the file's
        // bytes are read from memory once and from the cache for the other parameters.
        for (int32_t chunk = 0; chunk < events && !failed; chunk += chunkEvents) {
            const int32_t inChunk = std::min(chunkEvents, events - chunk);
            const int bytes = inChunk * EventBytes;
            int got = 0;
            cReadAt(handle, size, buffer.get(), position + int64_t(chunk) * EventBytes, bytes, got, status);
            if (got != bytes) {
                SetReadStatus("Abort");
                InputMessageWithPath("Error Readint Data portion in ", kMsgOk | kMsgIconStop);
                failed = true;
                break;
            }
            constexpr int32_t kBlock = 4096;
            for (int32_t first = 0; first < inChunk; first += kBlock) {
                const int32_t n = std::min(kBlock, inChunk - first);
                const uint8_t* block = buffer.get() + static_cast<std::size_t>(first) * EventBytes;
                const int32_t at = chunk + first;
                for (const Plan& pl : plans) {
                    DecodeParameter(pl.kind, pl.mask, block + pl.offset, n, EventBytes, pl.values + at,
                                    d.ParameterRange[pl.slot]);
                    if (!pl.isTime) EventStoreScale128(pl.values + at, pl.scaled + at, n, pl.divisor);
                }
            }
        }
        for (const Plan& pl : plans) {
            if (failed || !pl.isTime) continue;
            UnwrapTime(pl.values, events);
            EventStoreScale128(pl.values, pl.scaled, events, RoundedDivisor(events > 0 ? pl.values[events - 1] : 0));
        }
    }
    buffer.reset();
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
