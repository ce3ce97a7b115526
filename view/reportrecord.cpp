// The report record: the fixed 3720-byte file written beside every picture of a cell-cycle
// document, read by the report program together with the picture. Packed, little-endian; texts
// padded with spaces and without terminators; reals as 32-bit floats.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/wholefile.h"
#include "view/tarlonview.h"

namespace {

class RecordWriter {
public:
    explicit RecordWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Spaces(std::size_t n) { out_.insert(out_.end(), n, ' '); }
    void Text(const char* text, std::size_t textSize, std::size_t field) {
        const std::size_t n = std::min(field, static_cast<std::size_t>(std::find(text, text + textSize, '\0') - text));
        out_.insert(out_.end(), text, text + n);
        Spaces(field - n);
    }
    void Float(double v) {
        const float f = static_cast<float>(v);
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        Int32(static_cast<int32_t>(bits));
    }
    void Int32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void Int16(int16_t v) {
        const auto u = static_cast<uint16_t>(v);
        out_.push_back(static_cast<uint8_t>(u & 0xFF));
        out_.push_back(static_cast<uint8_t>(u >> 8));
    }

private:
    std::vector<uint8_t>& out_;
};

// Value n (from 1) of the cell-cycle statistics block: the 31 rows, then the seven values after.
double CycleValue(int n) {
    auto& cs = cCycleStats_Saved;
    if (n >= 1 && n <= 31) return cs.Row(n);
    switch (n) {
    case 32: return cs.dblExtraCV;
    case 33: return cs.dblExtraDI;
    case 34: return cs.dblTotalPctS;
    case 35: return cs.dblRowPctAggregates;
    case 36: return cs.dblRowChiSquare;
    case 37: return cs.dblAvgAneuploidS;
    case 38: return cs.dblRowPctDebris;
    default: return 0.0;
    }
}

int ShownSlot() {
    const int k = cModelSets_Saved.iStatsSlot;
    return (k >= 1 && k <= 6) ? k : 1;
}

}  // namespace

std::vector<uint8_t> BuildReportRecord(int16_t aneuploidFirst, int16_t left, int16_t top, int16_t right,
                                       int16_t bottom) {
    std::vector<uint8_t> out;
    out.reserve(kReportRecordSize);
    RecordWriter w(out);
    const int slot = ShownSlot();
    w.Spaces(3084);
    w.Text(cDataFileInfo_Saved.DataFileShortName, sizeof cDataFileInfo_Saved.DataFileShortName, 12);
    w.Text(cResultBlock_Saved.SampleTitle, sizeof cResultBlock_Saved.SampleTitle, 25);
    w.Text(cModelSets_Saved.SlotCodeText(slot), 16, 16);
    for (int n = 1; n <= 8; ++n) w.Float(CycleValue(n));
    w.Float(0.0);
    for (int n = 9; n <= 16; ++n) w.Float(CycleValue(n));
    w.Float(0.0);
    for (int n : {17, 18, 20, 21, 22, 23, 24}) w.Float(CycleValue(n));
    w.Float(0.0);
    for (int n = 25; n <= 31; ++n) w.Float(CycleValue(n));
    w.Float(0.0);
    for (int n : {32, 33, 37, 34, 35, 38}) w.Float(CycleValue(n));
    w.Int32(cCycleStats_Saved.TotalCells);
    w.Float(cAnalysisVars_Saved.dblRefG1Mean);

    // Error blocks: low and high of a value and its error (low not below L, high not above 100),
    // then a pair of the closing limits. The flag puts the aneuploid populations first.
    struct Block { int c, e, pair; };
    constexpr Block kNone{-1, -1, -1};
    const Block diploidFirst[8] = {{1, 7, 3}, {0, 6, 0}, {3, 9, 4}, {2, 8, 1}, {5, 11, 5}, {4, 10, 2}, kNone, kNone};
    const Block aneuploidFirstBlocks[8] = {kNone, kNone, {1, 7, 3}, {0, 6, 0}, {3, 9, 4}, {2, 8, 1}, {5, 11, 5}, {4, 10, 2}};
    const Block* blocks = aneuploidFirst ? aneuploidFirstBlocks : diploidFirst;
    auto& ms = cModelStats_Saved;
    for (int b = 0; b < 8; ++b) {
        const Block& k = blocks[b];
        if (k.c < 0) {
            for (int i = 0; i < 4; ++i) w.Float(-1.0);
            continue;
        }
        const double floor = (b == 2 || b == 3) ? -1.0 : 0.0;
        const double v = ms.col(k.c, slot), e = ms.col(k.e, slot);
        w.Float(std::max(v - e, floor));
        w.Float(std::min(v + e, 100.0));
        w.Float(ms.SlotMinMax[2 * k.pair]);
        w.Float(ms.SlotMinMax[2 * k.pair + 1]);
    }
    w.Float(0.0);
    w.Float(CycleValue(36));
    w.Int16(left);
    w.Int16(top);
    w.Int16(right);
    w.Int16(bottom);
    w.Spaces(271);
    return out;
}

int16_t WriteReportRecord(const std::string& path, int16_t aneuploidFirst, int16_t left, int16_t top,
                          int16_t right, int16_t bottom) {
    const std::vector<uint8_t> bytes = BuildReportRecord(aneuploidFirst, left, top, right, bottom);
    return WriteWholeFile(path, std::string(bytes.begin(), bytes.end())) ? 1 : 0;
}
