// The event store holds exactly the values of the first, plain decoder: every stored event and
// every 128-channel copy of every file parameter, bit for bit, on every list-mode file of the
// shared collection and on generated files of every width, byte order, range rule and float
// data. The plain decoder is kept here as the reference: one value at a time from the file's
// bytes, floats through ldexp, the 128-channel copy by integer division.
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "input/eventstore.h"
#include "input/fcsreader.h"
#include "input/fileutil.h"
#include "inputtest.h"
#include "support/shareddata.h"

namespace {

using testsupport::FcsLayout;

namespace reference {

// Takes the four bytes most significant first and splits them into sign, exponent and fraction. A
// NaN of either sign comes back as positive infinity and minus zero as plain zero, so the result
// is never NaN. For 3f 80 00 00 the exponent is 127 and the fraction 0, which gives 0x800000 times
// 2 to the power -23, or 1.0.
float BigEndianFloat(const uint8_t* b) {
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
        // Denormals have no implied leading bit, so the fraction alone is scaled by the smallest
        // float step.
        v = std::ldexp(static_cast<float>(fraction), -149);
    } else {
        // Normal numbers get their implied leading bit back. 150 is the exponent bias 127 plus the
        // 23 fraction bits, and the sum stays below 2 to the power 24, so the cast to float is
        // exact.
        v = std::ldexp(static_cast<float>(fraction + 0x800000u), exponent - 150);
    }
    return negative ? -v : v;
}

// Truncates toward zero, so -3.5 gives -3. The limits are tested before the cast because
// converting an out-of-range float to an integer is undefined in C++. 2147483520 is the largest
// float below 2 to the power 31, and it already maps to INT32_MAX.
int32_t FloatToValue(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483520.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

enum class Kind { None, Byte0, Byte1, LE16Mask, BE16Mask, LE16, BE16, LEFloat, BEFloat, InfluxTime, InfluxShift };

// Picks how Value reads one parameter. The order of the tests matters: float data is settled
// before the width and the range are looked at, and 8-bit parameters before the range table. The
// mask is an output that only the two Mask kinds use. It reads DataType, FcsSignature and CytText,
// which describe the file loaded last.
Kind Choose(int bits, int width, int32_t range, bool bigEndian, bool isTime, int& mask) {
    mask = 0xff;
    if (DataType == 'F') {
        if (width < 4) return Kind::None;
        return bigEndian ? Kind::BEFloat : Kind::LEFloat;
    }
    if (bits == 8) return width >= 1 ? Kind::Byte0 : Kind::None;
    if (bits < 16 || width < 2) return Kind::None;
    switch (range) {
    case 128:
    // The value is the low byte alone, which comes second in big-endian order. For 0x1234 that is
    // 0x34.
    case 256: return bigEndian ? Kind::Byte1 : Kind::Byte0;
    case 512: mask = 1; break;
    // The mask is applied to the high byte. With range 1024 two high bits join the eight low ones,
    // so 0x07ff becomes 0x03ff, or 1023.
    case 1024: mask = 3; break;
    case 2048: mask = 7; break;
    case 4096:
        mask = 15;
        if (!bigEndian && FcsSignature == 0 && std::strstr(CytText, "Influx"))
            return isTime ? Kind::InfluxTime : Kind::InfluxShift;
        break;
    case 65536: return bigEndian ? Kind::BE16 : Kind::LE16;
    default:
        // Ranges outside the table end here. A parameter of 32 bits or more is read as a float
        // even when the data type is not F, while a narrower one keeps its whole 16-bit value
        // until the clamp.
        if (bits >= 32 && width >= 4) return bigEndian ? Kind::BEFloat : Kind::LEFloat;
        return bigEndian ? Kind::BE16 : Kind::LE16;
    }
    return bigEndian ? Kind::BE16Mask : Kind::LE16Mask;
}

// Integer kinds are limited to 0 through hi, which Decode passes as range - 1. Floats keep
// negative and over-range values, and InfluxTime keeps all 16 bits so that UnwrapTime sees the raw
// clock. InfluxShift drops the low four bits: 0xabcd becomes 0xabc, or 2748.
int32_t Value(Kind kind, int mask, const uint8_t* b, int32_t hi) {
    auto clamp = [hi](int32_t v) { return v < 0 ? 0 : (v > hi ? hi : v); };
    switch (kind) {
    case Kind::None: return 0;
    case Kind::Byte0: return clamp(b[0]);
    case Kind::Byte1: return clamp(b[1]);
    case Kind::LE16Mask: return clamp(((b[1] & mask) << 8) | b[0]);
    case Kind::BE16Mask: return clamp(((b[0] & mask) << 8) | b[1]);
    case Kind::LE16: return clamp((b[1] << 8) | b[0]);
    case Kind::BE16: return clamp((b[0] << 8) | b[1]);
    case Kind::LEFloat: {
        // Reversing the bytes lets one float routine serve both byte orders.
        const uint8_t be[4] = {b[3], b[2], b[1], b[0]};
        return FloatToValue(BigEndianFloat(be));
    }
    case Kind::BEFloat: return FloatToValue(BigEndianFloat(b));
    case Kind::InfluxTime: return (b[1] << 8) | b[0];
    case Kind::InfluxShift: return clamp(((b[1] << 8) | b[0]) >> 4);
    }
    return 0;
}

// Rounds value / 128 to the nearest whole number and keeps it from 1 to 1000000000, so Scaled
// never divides by zero. Range 1024 gives 8, range 700 gives 5 (5.47 rounded) and range 100 gives
// 1.
int32_t Divisor(double value) {
    const double d = std::floor(value / 128.0 + 0.5);
    if (!(d >= 1.0)) return 1;
    return d > 1e9 ? 1000000000 : static_cast<int32_t>(d);
}

// The sum is made in 64 bits because adding 1 to INT32_MAX would overflow. With divisor 8, value 6
// gives 0, 7 gives 1, and 1023 gives 128, which is cut to 127. Negative float values can reach
// this point and end at 0 or above.
int32_t Scaled(int32_t v, int32_t d) {
    const int64_t q = (static_cast<int64_t>(v) + 1) / d;
    return static_cast<int32_t>(q < 0 ? 0 : (q > 127 ? 127 : q));
}

// Makes a clock that starts over run on, then shifts it to start at zero. Raw 100, 200, 50, 60
// becomes 100, 200, 251, 261 and finally 0, 100, 151, 161. Equal neighbours do not count as a
// restart.
void UnwrapTime(std::vector<int32_t>& v) {
    if (v.empty()) return;
    int64_t offset = 0;
    int64_t prevStored = v[0];
    for (std::size_t e = 1; e < v.size(); ++e) {
        const int64_t raw = v[e];
        // Short of the 32-bit clamp, prevStored - offset is the previous raw value. A smaller raw
        // value means the clock restarted, and the new offset places a raw 0 one step after the
        // last stored time.
        if (raw < prevStored - offset) offset = prevStored + 1;
        const int64_t stored = std::clamp<int64_t>(raw + offset, INT32_MIN, INT32_MAX);
        v[e] = static_cast<int32_t>(stored);
        prevStored = stored;
    }
    // The first value is copied before the loop, which sets v[0] itself to zero.
    const int64_t first = v[0];
    for (auto& x : v) x = static_cast<int32_t>(std::clamp<int64_t>(x - first, INT32_MIN, INT32_MAX));
}

// The values and 128-channel copy of one file parameter, from the file's bytes and the parse.
struct Slot {
    // Stays false for a parameter without a usable range or a whole byte of width. The test then
    // expects the store to hold no slot for it.
    bool decoded = false;
    std::vector<int32_t> values, scaled;
};

// Works from the descriptor and EventBytes that the reader left behind, so the same file must have
// been loaded just before. The values themselves are taken only from the bytes passed in.
std::vector<Slot> Decode(const std::string& bytes, int parameters) {
    const InputDescriptor& d = cInputDescriptor;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + DataFilePosition(d.DataBegin);
    std::vector<Slot> slots(static_cast<std::size_t>(parameters));
    int byteOffset = 0;
    for (int p = 0; p < parameters; ++p) {
        const int bits = d.N_Bits[p];
        const int width = std::max(bits, 0) / 8;
        const int offset = byteOffset;
        // The offset moves on before the skip below, because a parameter that is not decoded still
        // takes up its bytes in each event.
        byteOffset += width;
        const int32_t range = d.ParameterRange[p];
        if (range <= 0 || width < 1) continue;
        const bool isTime = IsTimeParameterName(d.ParameterName[p]);
        int mask = 0xff;
        Kind kind = Choose(bits, width, range, d.BigEndian != 0, isTime, mask);
        // A parameter reaching past the end of the event reads nothing, yet it still counts as
        // decoded and holds a zero for each event.
        if (offset + width > EventBytes) kind = Kind::None;
        const bool integerBE = d.BigEndian && kind != Kind::BEFloat && kind != Kind::Byte0;
        // A big-endian integer wider than two bytes has its low 16 bits at the end. For 00 00 03
        // ff the read starts two bytes in, at 03 ff. Floats need all their bytes and start at the
        // first.
        const int lowBytes = (integerBE && width > 2) ? width - 2 : 0;
        Slot& s = slots[static_cast<std::size_t>(p)];
        s.decoded = true;
        for (int32_t e = 0; e < d.EventCount; ++e)
            s.values.push_back(Value(kind, mask, data + static_cast<std::size_t>(e) * EventBytes + offset + lowBytes, range - 1));
        if (isTime) UnwrapTime(s.values);
        // Time has no useful fixed range once it is unwrapped, so its last value sets the scale.
        // This must therefore come after UnwrapTime.
        const int32_t divisor = Divisor(isTime ? (s.values.empty() ? 0 : s.values.back()) : range);
        for (int32_t v : s.values) s.scaled.push_back(Scaled(v, divisor));
    }
    return slots;
}

}  // namespace reference

std::string FileBytes(const std::string& path) {
    // Binary mode keeps line-end translation from changing the data on platforms that do it.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DecodeExactness : public inputtest::InputTest {
protected:
    // Reads the file and compares every decoded slot with the reference, value by value.
    void ExpectSameAsReference(const std::string& path) {
        // Slots left by the previous file would otherwise still be there when a slot is expected
        // to be null.
        cFreeDynamic_Ydat();
        Load(path);
        ASSERT_STREQ(ReadStatus, "NoError");
        // FlowRate, when the file has a time parameter, follows the file's own parameters.
        int parameters = cInputFlags.NumParameters;
        if (parameters > 0 && std::strcmp(cInputDescriptor.ParameterName[parameters - 1], "FlowRate") == 0) --parameters;
        const auto expected = reference::Decode(FileBytes(path), parameters);
        const int32_t events = cInputDescriptor.EventCount;
        // Without events the comparison loops would pass without checking a value.
        ASSERT_GT(events, 0);
        int slotsCompared = 0;
        for (int p = 0; p < parameters; ++p) {
            const auto& want = expected[static_cast<std::size_t>(p)];
            if (!want.decoded) {
                EXPECT_EQ(Dynamic_Ydat[p], nullptr) << "slot " << p;
                continue;
            }
            // Both arrays must hold all events before they are indexed below. A failed ASSERT
            // leaves only this helper, so the calling test goes on with its next file.
            ASSERT_TRUE(EventSlotHolds(p, events) && EventSlot128Holds(p, events)) << "slot " << p;
            ++slotsCompared;
            for (int32_t e = 0; e < events; ++e) {
                ASSERT_EQ(Dynamic_Ydat[p][e], want.values[static_cast<std::size_t>(e)]) << "slot " << p << " event " << e;
                ASSERT_EQ(Dynamic_Ydat_128[p][e], want.scaled[static_cast<std::size_t>(e)]) << "slot " << p << " event " << e;
            }
        }
        EXPECT_GT(slotsCompared, 0);
    }
};

TEST_F(DecodeExactness, EveryListModeFileOfTheCollection) {
    for (const char* name :
         {"dna/08.328", "dna/188-15.LMD", "dna/222.LMD", "dna/350.LMD", "dna/734.LMD", "dna/A01-A01",
          "dna/A01-A02", "dna/brdu-Data.001", "dna/vac", "robust/0877408774.B08", "robust/3FITC_4PE_004.fcs",
          "robust/Data001.fcs", "robust/Data002.fcs", "robust/MACSQuant_FCS2.0_float.fcs", "robust/Partec.fcs",
          "robust/Sample_Well_A02.fcs", "robust/coulter.lmd", "robust/data1.fcs", "robust/fcs1_cleaned.lmd"}) {
        SCOPED_TRACE(name);
        ExpectSameAsReference(testsupport::SharedDataFile(std::string("fcs/") + name));
    }
}

// Raw values over the whole width (above every range, every masked bit set somewhere), and
// float values with the awkward ones among them.
std::vector<std::vector<double>> RandomEvents(const std::vector<testsupport::FcsParameter>& params, char dataType,
                                              int events, unsigned seed) {
    // The seed comes from the caller, so a failing file can be generated again with the same
    // standard library.
    std::mt19937 rng(seed);
    const double specials[] = {NAN, INFINITY, -INFINITY, -0.0, 1e-45, -1e-40, 2147483520.0, 2147483647.0,
                               -2147483648.0, -2147483904.0, 3e38, 0.999999, -0.5, 127.5, 1023.99};
    std::vector<std::vector<double>> rows;
    for (int e = 0; e < events; ++e) {
        std::vector<double> row;
        for (const auto& p : params) {
            if (dataType == 'F') {
                const double wide = std::uniform_real_distribution<double>(-1e6, 1e7)(rng);
                // The first 15 rows of every 97 take the special values in turn, so the 15 must
                // match the length of that array. Of the other rows, every third holds a small
                // whole number from -100 to 999 and the rest hold wide fractional ones.
                row.push_back(e % 97 < 15 ? specials[e % 97] : (e % 3 ? wide : std::floor(wide / 1e4)));
            } else if (p.bits == 32) {
                // The full unsigned range needs a 64-bit distribution, since the shift used for
                // narrower widths would overflow an int at 32 bits.
                row.push_back(static_cast<double>(std::uniform_int_distribution<int64_t>(0, UINT32_MAX)(rng)));
            } else if (p.bits == 16 && events >= 65536) {
                // Every 16-bit pattern once per parameter: each range's 128-channel divisor
                // meets every value the decode can give. Each parameter starts elsewhere, so a
                // value taken from the wrong parameter differs.
                row.push_back((static_cast<int64_t>(e) * 40503 + seed * 977 + row.size() * 7919) % 65536);
            } else {
                row.push_back(std::uniform_int_distribution<int>(0, (1 << p.bits) - 1)(rng));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST_F(DecodeExactness, GeneratedFilesOfEveryWidthByteOrderRangeAndFloat) {
    struct Shape {
        const char* what;
        char dataType;
        std::vector<testsupport::FcsParameter> params;
        std::vector<std::pair<std::string, std::string>> keywords;
        int events;
    };
    // The shape with 70000 events passes the 65536 at which RandomEvents steps through the 16-bit
    // patterns. Its step 40503 is odd, so 65536 events in a row meet each pattern once.
    const std::vector<Shape> shapes = {
        {"16-bit ranges of the table and outside it", 'I',
         {{"A", 16, 128}, {"B", 16, 256}, {"C", 16, 512}, {"D", 16, 1024}, {"E", 16, 2048}, {"F", 16, 4096},
          {"G", 16, 1000}, {"H", 16, 1080}, {"I", 16, 65536}, {"J", 16, 300000}}, {}, 9000},
        {"8 bits", 'I', {{"A", 8, 256}, {"B", 8, 100}, {"C", 8, 64}}, {}, 5000},
        {"32-bit integers", 'I', {{"A", 32, 1024}, {"B", 32, 4096}, {"C", 32, 300000}, {"D", 32, 65536}}, {}, 5000},
        {"mixed widths", 'I', {{"A", 8, 256}, {"B", 16, 1024}, {"C", 32, 1024}, {"D", 16, 700}, {"E", 8, 128}}, {}, 5000},
        {"floats", 'F', {{"A", 32, 1024}, {"B", 32, 262144}, {"C", 32, 100}, {"D", 32, 1 << 30}}, {}, 6000},
        {"floats across chunks", 'F', {{"A", 32, 1024}, {"B", 32, 4096}}, {}, 140000},
        {"every 16-bit value across chunks", 'I',
         {{"A", 16, 1024}, {"B", 16, 4096}, {"C", 16, 2048}, {"D", 16, 700}, {"E", 16, 3000}, {"F", 16, 40000},
          {"G", 16, 65535}, {"H", 16, 100000}, {"I", 16, 1000000}, {"J", 16, 1 << 30}, {"Time", 16, 4096}},
         {}, 70000},
        {"a time parameter", 'I', {{"FSC", 16, 1024}, {"Time", 16, 4096}, {"TIME2", 16, 1024}}, {}, 9000},
        {"a CyView file keeps 65536", 'I', {{"A", 16, 65536}, {"B", 16, 1024}}, {{"$CYT", "CyView"}}, 5000},
    };
    for (const Shape& shape : shapes)
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << shape.what << (bigEndian ? ", big-endian" : ", little-endian"));
            FcsLayout s;
            s.dataType = shape.dataType;
            s.bigEndian = bigEndian;
            s.params = shape.params;
            s.keywords = shape.keywords;
            // The fixed seed gives both byte orders the same values, so only the byte layout
            // differs between the two runs.
            s.events = RandomEvents(shape.params, shape.dataType, shape.events, 11);
            ExpectSameAsReference(Write("g.fcs", s));
        }
}

// Values taken out by blocks of events: parameter counts that fill no whole block, odd event
// sizes, values in the last bytes of an event, event counts that fill no whole block, and
// enough events to cross the read chunks (whose sizes are no multiple of a block either).
TEST_F(DecodeExactness, LayoutsTakenOutByBlocksOfEvents) {
    // Neighbouring parameters get different ranges, so a value taken from the wrong column usually
    // meets another mask, clamp or divisor.
    const long ranges[] = {1024, 256, 65536, 1000, 128, 4096, 512, 2048, 300000};
    auto sixteenBit = [&](int count) {
        std::vector<testsupport::FcsParameter> params;
        for (int p = 0; p < count; ++p) params.push_back({"P" + std::to_string(p + 1), 16, ranges[p % 9]});
        return params;
    };
    struct Layout {
        std::vector<testsupport::FcsParameter> params;
        int events;
    };
    // The mixed layouts give events of 3, 11 and 10 bytes, and the event counts are odd or
    // otherwise uneven.
    const std::vector<Layout> layouts = {
        {sixteenBit(1), 140005},
        {sixteenBit(3), 50003},
        {sixteenBit(7), 50003},
        {sixteenBit(8), 50003},
        {sixteenBit(9), 50003},
        {sixteenBit(17), 20011},
        {{{"A", 16, 1024}, {"B", 8, 256}}, 90001},
        {{{"A", 8, 256}, {"B", 16, 1024}, {"C", 8, 128}, {"D", 16, 2048}, {"E", 32, 4096}, {"F", 8, 256}}, 30007},
        {{{"A", 32, 1024}, {"B", 16, 65536}, {"C", 32, 300000}}, 30007},
    };
    for (const Layout& layout : layouts)
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << layout.params.size() << " parameters, " << layout.events << " events"
                                            << (bigEndian ? ", big-endian" : ", little-endian"));
            FcsLayout s;
            s.bigEndian = bigEndian;
            s.params = layout.params;
            s.events = RandomEvents(layout.params, 'I', layout.events, 13);
            ExpectSameAsReference(Write("blocks.fcs", s));
        }
}

TEST_F(DecodeExactness, ManyParametersAndAnInfluxFileWithoutSignature) {
    std::vector<testsupport::FcsParameter> wide;
    // The 13 narrow and 25 wide parameters make events of 63 bytes, an odd stride in which many
    // 16-bit values start at odd offsets.
    for (int p = 0; p < 38; ++p) wide.push_back({"P" + std::to_string(p + 1), p % 3 == 0 ? 8 : 16, p % 2 ? 1024 : 256});
    FcsLayout s;
    s.params = wide;
    s.events = RandomEvents(wide, 'I', 3000, 5);
    ExpectSameAsReference(Write("wide.fcs", s));

    // Influx files without any FCS signature shift their 4096-channel values, and keep time whole.
    FcsLayout influx;
    influx.params = {{"FSC", 16, 4096}, {"Time", 16, 4096}};
    influx.keywords = {{"$CYT", "Influx"}};
    influx.events = RandomEvents(influx.params, 'I', 5000, 9);
    std::string bytes = testsupport::BuildFcs(influx);
    // Six characters replace six, so every position written in the header still holds.
    bytes.replace(0, 6, "FCS2.1");
    const std::string path = dir.file("influx.fcs");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ExpectSameAsReference(path);
    // Shows that the file really took the road without a signature. Otherwise the store and the
    // reference could agree on plain masking and the shift would go untested.
    EXPECT_EQ(FcsSignature, 0);
}

}  // namespace
