/*
 * Turns the polygon in cRegionPolygons into one bit of the 128 by 128 cells of RegionMask2D, one
 * scan line at a time. CFILL_REGION2PMAP clears the bit, collects where the outline meets a line,
 * sorts those crossings by x and sets the bit between them. The steps share the crossing list and
 * ScanY, so they must run in this order, with the list emptied before the next line. The kind kept
 * with a crossing tells the fill whether the outline passes through the line, touches it or runs
 * along it there.
 */
#include "engine/raster2p.h"

#include <algorithm>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"

namespace {

constexpr int kMaxCross = 150;

RegionPolygons& P() { return cRegionPolygons; }

int16_t RegionMaskValue() {
    // A bit number outside 0..15 is pulled to the nearer end. Bit 15 gives 0x8000, the sign bit of
    // the short.
    const int k = std::clamp<int>(RegionMask2D.RegionBit, 0, 15);
    return static_cast<int16_t>(static_cast<uint16_t>(1u << k));
}

bool AddCrossing(int16_t x, int16_t kind) {
    auto& p = P();
    // The lists count from 1, so NumCross is also the index of the last entry. A full list refuses
    // before anything changes.
    if (p.NumCross >= kMaxCross) return false;
    ++p.NumCross;
    p.XCross(p.NumCross) = x;
    p.CrossKind(p.NumCross) = kind;
    return true;
}

int16_t ToShort(double x) {
    // Crossing positions of far-away vertices are kept inside the short range; the span setter
    // clamps them to the map anyway.
    return static_cast<int16_t>(std::clamp(x, -32768.0, 32767.0));
}

}  // namespace

void CCLEAR_REGION_BIT() {
    const int16_t keep = static_cast<int16_t>(~RegionMaskValue());
    for (auto& cell : RegionMask2D.Mask) cell = static_cast<int16_t>(cell & keep);
}

// Takes the outline as closed, vertex n repeating vertex 1, so the vertex before 1 is n - 1.
// Crossings are appended to whatever the list holds.
bool CEDGE_CROSSINGS(int16_t row) {
    auto& p = P();
    auto& v = p.cVTXSTR;
    const int n = v.K_Vtxs;
    const int y = row + 1;
    p.ScanY = static_cast<int16_t>(y);
    for (int i = 1; i <= n - 1; ++i) {
        const int a = v.Y(i) - y;
        const int b = v.Y(i + 1) - y;
        // A negative product means the ends lie on opposite sides of the line. It is taken in
        // float, where large differences cannot overflow as an int product could.
        const float ab = static_cast<float>(a) * static_cast<float>(b);
        if (ab > 0) continue;
        if (ab < 0) {
            const double x = static_cast<double>(v.X(i + 1) - v.X(i)) / (v.Y(i + 1) - v.Y(i)) * (y - v.Y(i)) +
                             v.X(i) + 0.5;
            if (!AddCrossing(ToShort(static_cast<double>(static_cast<long>(x))), 5)) return false;
            continue;
        }
        // An end vertex on the line is handled when it becomes vertex i; taking it here too would
        // count it twice.
        if (b == 0) continue;
        // a == 0: vertex i lies on the scan line, vertex i + 1 off it.
        const int prev = (i == 1) ? n - 1 : i - 1;
        const float side = static_cast<float>(v.Y(prev) - y) * static_cast<float>(b);
        // Neighbours on the same side mean the outline only touches the line (kind 1); on opposite
        // sides it passes through (kind 4).
        if (side > 0) {
            if (!AddCrossing(v.X(i), 1)) return false;
        } else if (side < 0) {
            if (!AddCrossing(v.X(i), 4)) return false;
        } else {
            // The edge from prev to i lies on the scan line.
            const int before = (i == 1) ? n - 2 : (i == 2 ? n - 1 : i - 2);
            if (before < 1) continue;  // degenerate polygon: nothing to close the edge with
            const int16_t lo = std::min(v.X(prev), v.X(i));
            const int16_t hi = std::max(v.X(prev), v.X(i));
            const float outer = static_cast<float>(v.Y(before) - y) * static_cast<float>(b);
            // A flat edge gives two entries, left end first: 2 and 6 when the outline goes on to
            // the opposite side, 3 and 7 when it does not.
            const bool ok = outer < 0 ? (AddCrossing(lo, 2) && AddCrossing(hi, 6))
                                      : (AddCrossing(lo, 3) && AddCrossing(hi, 7));
            if (!ok) return false;
        }
    }
    return true;
}

// Shell sort by x. The kind moves with its position, since the fill reads both at one index.
void CSORT_CROSSINGS() {
    auto& p = P();
    const int n = p.NumCross;
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap + 1; i <= n; ++i) {
            for (int j = i - gap; j > 0; j -= gap) {
                if (!(p.XCross(j) > p.XCross(j + gap))) break;
                std::swap(p.XCross(j), p.XCross(j + gap));
                std::swap(p.CrossKind(j), p.CrossKind(j + gap));
            }
        }
    }
}

void CSET_REGION_SPAN(int16_t start, int16_t end, int16_t scanLine) {
    const int row = scanLine - 1;
    if (row < 0 || row > 127) return;
    const int16_t bit = RegionMaskValue();
    // The start is counted from 1 and the end is used as a column from 0: 13 to 20 sets columns 12
    // to 20.
    const int first = std::max(start - 1, 0);
    const int last = std::min<int>(end, 127);
    for (int c = first; c <= last; ++c) {
        auto& cell = RegionMask2D.Mask[row * 128 + c];
        cell = static_cast<int16_t>(cell | bit);
    }
}

void CFILL_CROSSINGS() {
    auto& p = P();
    const int n = p.NumCross;
    if (n <= 0) return;
    // A crossing past the list (a closing kind 1 or a kind 3 at the end) reads the last one
    // instead of stale scratch.
    auto xAt = [&](int i) { return p.XCross(std::min(i, n)); };
    // Negative while the walk from left to right is outside the polygon, positive inside. Kinds 2,
    // 4 and 5 flip it; touches leave it.
    int s = -1;
    // The last crossing only closes a span, unless it is a lone touch (kind 1), which still has
    // its own place to mark.
    const int last = (p.CrossKind(n) == 1) ? n : n - 1;
    bool skip = false;
    for (int i = 1; i <= last; ++i) {
        if (skip) {
            skip = false;
            continue;
        }
        const int kind = p.CrossKind(i);
        p.SpanStart = std::max<int16_t>(p.XCross(i), 1);
        int e = xAt(i + 1);
        // The span runs past the flat edge when the inside lies beyond it: from outside, kind 2 at
        // 10, 6 at 20 and 5 at 30 fill 10 to 29.
        if ((s > 0 && kind == 3) || (s < 0 && kind == 2)) e = xAt(i + 2) - 1;
        p.SpanEnd = static_cast<int16_t>(std::max(e, 1));
        switch (kind) {
        case 1:
        case 6:
        case 7:
            // Outside, a touch marks only its own place; inside, it carries the fill on to the
            // next crossing.
            if (s <= 0) p.SpanEnd = p.SpanStart;
            CSET_REGION_SPAN(p.SpanStart, p.SpanEnd, p.ScanY);
            break;
        case 2:
            CSET_REGION_SPAN(p.SpanStart, p.SpanEnd, p.ScanY);
            skip = true;
            s = -s;
            break;
        case 3:
            CSET_REGION_SPAN(p.SpanStart, p.SpanEnd, p.ScanY);
            skip = true;
            break;
        default:  // 4, 5
            // Only entering draws; on leaving, the span up to here is already set.
            if (s <= 0) CSET_REGION_SPAN(p.SpanStart, p.SpanEnd, p.ScanY);
            s = -s;
            break;
        }
    }
}

void CFILL_REGION2PMAP() {
    auto& p = P();
    p.NumCross = 0;
    // Cleared before the vertex test, so a refused polygon does not keep the region drawn before.
    CCLEAR_REGION_BIT();
    if (p.cVTXSTR.K_Vtxs > 150) {
        // More vertices than the polygon record holds: the record cannot be trusted.
        TextCopy(MessageText, "Region polygon has too many vertices; the region is left empty.");
        EngineTrace(MessageText);
        return;
    }
    for (int row = 0; row <= 127; ++row) {
        if (!CEDGE_CROSSINGS(static_cast<int16_t>(row))) {
            // More crossings on one scan line than the fill can hold: refuse the polygon rather
            // than fill a wrong region.
            p.NumCross = 0;
            // Earlier rows may already be filled, so the bit is cleared again to leave no partial
            // region.
            CCLEAR_REGION_BIT();
            TextCopy(MessageText, "Region polygon is too complex to fill; the region is left empty.");
            EngineTrace(MessageText);
            return;
        }
        if (p.NumCross > 0) {
            CSORT_CROSSINGS();
            CFILL_CROSSINGS();
            p.NumCross = 0;
        }
    }
}
