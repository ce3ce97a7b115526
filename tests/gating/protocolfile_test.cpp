// The protocol record: its byte layout, and damaged records refused with a reason before
// anything is used.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gating/protocolfile.h"
#include "support/bytesat.h"
#include "support/protocolsetup.h"

namespace {

int32_t I32At(const std::vector<uint8_t>& b, std::size_t at) { return testsupport::ValueAt<int32_t>(b, at); }
int16_t I16At(const std::vector<uint8_t>& b, std::size_t at) { return testsupport::ValueAt<int16_t>(b, at); }

}  // namespace

TEST(ProtocolFile, EveryRecordLiesAtItsPlaceAndReadsBackByteForByte) {
    const std::vector<uint8_t> b = EncodeProtocol(testsupport::GatedProtocolSetUp());
    ASSERT_EQ(b.size(), 40682u);
    // The gating block: one-parameter fields in arrays of 17, two-parameter ones in arrays of 5.
    EXPECT_EQ(I32At(b, 0 + 4 * 4), 1);         // gate-on of slot 4
    EXPECT_EQ(I16At(b, 136 + 2 * 4), 120);     // its low channel
    EXPECT_EQ(I16At(b, 170 + 2 * 4), 900);     // its high channel
    EXPECT_EQ(I32At(b, 204 + 4 * 4), 4);       // its parameter, as an int
    EXPECT_EQ(I32At(b, 272 + 4 * 4), 1024);    // its scale, as an int
    EXPECT_EQ(I32At(b, 340 + 4 * 7), 1);       // DNA window of slot 7
    EXPECT_EQ(I32At(b, 408 + 4 * 1), 1);       // 2P gate-on of slot 1
    EXPECT_EQ(I32At(b, 448 + 4 * 1), 2);       // its X parameter
    EXPECT_EQ(I32At(b, 468 + 4 * 1), 36);      // its Y parameter
    EXPECT_EQ(I16At(b, 488 + 602 + 2 * 2), 80);        // polygon 1: x of vertex 3
    EXPECT_EQ(I16At(b, 488 + 602 + 300 + 2 * 3), 70);  // y of vertex 4
    EXPECT_EQ(I16At(b, 488 + 602 + 600), 7);           // its vertex count
    EXPECT_EQ(I16At(b, 3498), 0);                      // padding
    EXPECT_EQ(I32At(b, 3500 + 4 * 1), 3);              // regions of 2P window 1
    // The region map, its current gate, the software table, the link tables, the slot records.
    EXPECT_EQ(I16At(b, 3520 + 2 * 37), 37);
    EXPECT_EQ(I16At(b, 3520 + 32768), 1);
    EXPECT_EQ(I32At(b, 36290 + 140 + 4 * 1), 1);   // defined flag of row 1
    EXPECT_EQ(I32At(b, 36290 + 40 + 4 * 1), 3);    // its TERM1 parameter
    EXPECT_EQ(I32At(b, 36290 + 140), 0);           // row 0 undefined ...
    EXPECT_EQ(I32At(b, 36290 + 20), -1);           // ... and reset
    EXPECT_EQ(I32At(b, 36450 + 88 * 4 + 4 * 18), 1);
    EXPECT_EQ(I32At(b, 36450 + 88 * 39 + 4 * 21), 77);
    EXPECT_EQ(I32At(b, 39970 + 88 * 1 + 4 * 4), 1);
    EXPECT_EQ(I16At(b, 40410 + 16 * 7 + 2), 8);    // DnaIndex of slot 7
    EXPECT_EQ(I16At(b, 40410 + 16 * 16 + 14), -5);

    const ProtocolDecoded d = DecodeProtocol(b.data(), b.size());
    ASSERT_EQ(d.fault, ProtocolFault::None) << d.why;
    EXPECT_EQ(EncodeProtocol(d.image), b);
    EXPECT_EQ(d.image.gating.twoP[1].polygon.Y(4), 70);
    EXPECT_EQ(d.image.soft.Term2Param[1], 5);
}

// A record cut short or grown is not a protocol; a value the program would use to index or to
// choose is refused with a reason before anything is taken.
TEST(ProtocolFile, DamagedRecordsAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = EncodeProtocol(testsupport::GatedProtocolSetUp());
    struct Case {
        const char* what;
        std::size_t at;
        int width;  // 2 or 4; 0 cuts the record at `at`; -1 appends a byte
        int32_t value;
        ProtocolFault fault;
    };
    const Case cases[] = {
        {"empty", 0, 0, 0, ProtocolFault::Size},
        {"one byte short", good.size() - 1, 0, 0, ProtocolFault::Size},
        {"cut after the gating block", 3520, 0, 0, ProtocolFault::Size},
        {"one byte more", 0, -1, 0, ProtocolFault::Size},
        {"1P parameter 40", 204 + 4 * 4, 4, 40, ProtocolFault::Mismatch},
        {"1P parameter -2", 204, 4, -2, ProtocolFault::Mismatch},
        {"1P scale beyond a short", 272, 4, 70000, ProtocolFault::Mismatch},
        {"2P X parameter 1000", 448 + 4, 4, 1000, ProtocolFault::Mismatch},
        {"2P Y parameter -7", 468, 4, -7, ProtocolFault::Mismatch},
        {"151 vertices", 488 + 602 + 600, 2, 151, ProtocolFault::Mismatch},
        {"negative vertex count", 488 + 600, 2, -1, ProtocolFault::Mismatch},
        {"17 regions in a window", 3500 + 4, 4, 17, ProtocolFault::Mismatch},
        {"region map names region 16", 3520 + 32768, 2, 16, ProtocolFault::Mismatch},
        {"defined flag 2", 36290 + 140, 4, 2, ProtocolFault::Mismatch},
        {"TERM1 function 6", 36290 + 20 + 4, 4, 6, ProtocolFault::Mismatch},
        {"operator 5", 36290 + 60 + 4, 4, 5, ProtocolFault::Mismatch},
        {"TERM2 parameter 40", 36290 + 120 + 4, 4, 40, ProtocolFault::Mismatch},
        {"DNA count 18", 40410 + 16 * 3, 2, 18, ProtocolFault::Mismatch},
        {"DNA index -1", 40410 + 2, 2, -1, ProtocolFault::Mismatch},
        // Fields nobody indexes with stay as they are.
        {"undefined row with any codes", 36290 + 20, 4, 99, ProtocolFault::None},
        {"gate channels", 136, 2, -300, ProtocolFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = good;
        if (c.width == 0) b.resize(c.at);
        else if (c.width < 0) b.push_back(0);
        else if (c.width == 2) testsupport::PutValueAt(b, c.at, static_cast<int16_t>(c.value));
        else testsupport::PutValueAt(b, c.at, c.value);
        const ProtocolDecoded d = DecodeProtocol(b.data(), b.size());
        EXPECT_EQ(d.fault, c.fault) << d.why;
        EXPECT_EQ(d.why.empty(), c.fault == ProtocolFault::None) << d.why;
    }
}

// A replayed quick gate's line follows its window's peak: with the map's peak at x = 40, y = 52
// its level (the fifth vertex) becomes 108; a peak in the border rows and columns is not sought,
// and an empty map leaves the gate alone. A gate the user drew (a hexagon, a rectangle) is never
// moved, whatever the map.
TEST(ProtocolFile, OnlyAQuickGateFollowsThePeakOfItsWindow) {
    VtxStr quick{};
    SetQuickGate(quick, 20);
    ASSERT_TRUE(IsQuickGate(quick));
    std::vector<uint16_t> map(128 * 128, 0);
    VtxStr gate = quick;
    EXPECT_FALSE(GateFollowsPeak(gate, map.data()));
    EXPECT_EQ(std::memcmp(&gate, &quick, sizeof gate), 0);

    map[52 * 128 + 40] = 300;
    map[50 * 128 + 5] = 9000;   // column 5: in the border
    map[3 * 128 + 60] = 9000;   // row 3: in the border
    map[60 * 128 + 70] = 300;   // as high, but later
    ASSERT_TRUE(GateFollowsPeak(gate, map.data()));
    EXPECT_EQ(gate.Y(5), 108);
    EXPECT_TRUE(IsQuickGate(gate));

    VtxStr hexagon{};
    hexagon.K_Vtxs = 6;
    for (int i = 1; i <= 6; ++i) hexagon.Y(i) = static_cast<int16_t>(10 * i);
    VtxStr rectangle{};
    rectangle.K_Vtxs = 5;
    const int16_t xs[] = {20, 90, 90, 20, 20}, ys[] = {30, 30, 100, 100, 30};
    for (int i = 1; i <= 5; ++i) {
        rectangle.X(i) = xs[i - 1];
        rectangle.Y(i) = ys[i - 1];
    }
    for (const VtxStr& drawn : {hexagon, rectangle}) {
        EXPECT_FALSE(IsQuickGate(drawn));
        VtxStr g = drawn;
        EXPECT_FALSE(GateFollowsPeak(g, map.data()));
        EXPECT_EQ(std::memcmp(&g, &drawn, sizeof g), 0);
    }
}

// The names of the parameters a protocol was made on lie in the link table's unused records, from
// record 17 on: a mark, the count and a 56-byte field per parameter. They read back as they were,
// the link records there read empty, and the records beyond them still travel as they stand. A
// protocol without the mark (written before names were kept) has no names; a count beyond the
// file's parameters or a name without its end is refused.
TEST(ProtocolFile, TheParameterNamesLieInTheUnusedLinkRecords) {
    ProtocolImage named = testsupport::GatedProtocolSetUp();
    named.names.count = 3;
    std::strcpy(named.names.name[0], "FSC-A");
    std::strcpy(named.names.name[1], "SSC-A");
    std::strcpy(named.names.name[2], "FITC-A");
    const std::vector<uint8_t> b = EncodeProtocol(named);
    ASSERT_EQ(b.size(), 40682u);
    const std::size_t at = 36450 + 88 * 17;
    EXPECT_EQ(std::string(b.begin() + at, b.begin() + at + 4), "PnN1");
    EXPECT_EQ(I32At(b, at + 4), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + at + 8 + 56)), "SSC-A");
    EXPECT_EQ(I32At(b, 36450 + 88 * 39 + 4 * 21), 77);

    const ProtocolDecoded d = DecodeProtocol(b.data(), b.size());
    ASSERT_EQ(d.fault, ProtocolFault::None) << d.why;
    EXPECT_EQ(d.image.names.count, 3);
    EXPECT_STREQ(d.image.names.name[2], "FITC-A");
    EXPECT_STREQ(d.image.names.name[3], "");
    EXPECT_EQ(d.image.links1P[17][0], 0);
    EXPECT_EQ(d.image.links1P[39][21], 77);
    EXPECT_EQ(EncodeProtocol(d.image), b);

    std::vector<uint8_t> old = b;
    std::fill(old.begin() + static_cast<std::ptrdiff_t>(at), old.begin() + static_cast<std::ptrdiff_t>(at + 8 + 35 * 56), 0);
    const ProtocolDecoded o = DecodeProtocol(old.data(), old.size());
    ASSERT_EQ(o.fault, ProtocolFault::None) << o.why;
    EXPECT_EQ(o.image.names.count, -1);
    EXPECT_EQ(EncodeProtocol(o.image), old);

    std::vector<uint8_t> many = b;
    testsupport::PutValueAt(many, at + 4, int32_t{36});
    EXPECT_EQ(DecodeProtocol(many.data(), many.size()).fault, ProtocolFault::Mismatch);
    std::vector<uint8_t> endless = b;
    std::fill(endless.begin() + static_cast<std::ptrdiff_t>(at + 8), endless.begin() + static_cast<std::ptrdiff_t>(at + 8 + 56), 'X');
    EXPECT_EQ(DecodeProtocol(endless.data(), endless.size()).fault, ProtocolFault::Mismatch);
}
