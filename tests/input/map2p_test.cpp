// The two-parameter map arithmetic over plain 128 x 128 arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "input/map2p.h"

using namespace map2p;

namespace {

using Map = std::vector<uint16_t>;

Map Empty() { return Map(kMapCells, 0); }

int64_t Sum(const Map& m) { return std::accumulate(m.begin(), m.end(), int64_t{0}); }

// A 2D Gaussian blob of about `height` counts at its centre.
Map Blob(double cx, double cy, double sd, double height) {
    Map m = Empty();
    for (int y = 0; y < kMapSize; ++y)
        for (int x = 0; x < kMapSize; ++x) {
            const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sd * sd);
            m[Cell(x, y)] = static_cast<uint16_t>(std::lround(height * std::exp(-d2)));
        }
    return m;
}

}  // namespace

TEST(StretchAndShift, TableOfScalesAndShifts) {
    struct Case {
        const char* what;
        float a, b;
        int x, y;                      // the one cell that holds `count`
        uint16_t count;
        std::vector<std::array<int, 3>> want;  // x, y, count
    };
    const std::vector<Case> cases = {
        {"identity", 1.0f, 0.0f, 40, 50, 100, {{40, 50, 100}}},
        {"a = b = 0 changes nothing", 0.0f, 0.0f, 40, 50, 100, {{40, 50, 100}}},
        {"pure Y shift by whole channels", 1.0f, 5.0f, 40, 50, 100, {{40, 55, 100}}},
        {"pure Y shift without an X step", 0.0f, 5.0f, 40, 50, 100, {{40, 55, 100}}},
        {"Y shift by 0.5 splits, the rounded half moving up", 1.0f, 0.5f, 40, 50, 101, {{40, 50, 50}, {40, 51, 51}}},
        {"Y shift below row 1 piles into row 0", 1.0f, -60.0f, 40, 50, 100, {{40, 0, 100}}},
        {"Y shift to row 127 piles there", 1.0f, 90.0f, 40, 50, 100, {{40, 127, 100}}},
        {"scale down: even column lands whole", 0.5f, 0.0f, 40, 50, 100, {{20, 50, 100}}},
        {"scale down: odd column splits", 0.5f, 0.0f, 41, 50, 101, {{20, 50, 51}, {21, 50, 50}}},
        {"scale up by 2: the larger half goes to the second column", 2.0f, 0.0f, 30, 50, 101, {{60, 50, 50}, {61, 50, 51}}},
        {"scale up past the edge piles into column 127", 3.0f, 0.0f, 100, 50, 90, {{127, 50, 90}}},
        {"scale that would go below 0 lands in column 0", -0.4f, 0.0f, 40, 50, 100, {{0, 50, 100}}},
        {"scale of a hair above 0", 1e-7f, 0.0f, 127, 50, 100, {{0, 50, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map m = Empty();
        m[Cell(c.x, c.y)] = c.count;
        const MapSummary s = StretchAndShift(m.data(), c.a, c.b);
        Map want = Empty();
        for (const auto& w : c.want) want[Cell(w[0], w[1])] = static_cast<uint16_t>(w[2]);
        EXPECT_EQ(m, want);
        EXPECT_EQ(s.total, c.count);
    }
}

TEST(StretchAndShift, NoCountIsLostAndThePeakAndTotalAreRecomputed) {
    Map m = Blob(50, 60, 4, 900);
    const int64_t before = Sum(m);
    const MapSummary s = StretchAndShift(m.data(), 1.2f, -3.5f);
    EXPECT_EQ(Sum(m), before);
    EXPECT_EQ(s.total, before);
    EXPECT_NEAR(s.peakX, 60, 1);
    EXPECT_NEAR(s.peakY, 56.5, 1);

    // Cells at x or y <= 3 never make the peak; an empty interior gives (3, 3).
    Map edge = Empty();
    edge[Cell(2, 50)] = 1000;
    edge[Cell(50, 3)] = 1000;
    const MapSummary e = SummarizeMap(edge.data());
    EXPECT_EQ(e.peakX, 3);
    EXPECT_EQ(e.peakY, 3);
    EXPECT_EQ(e.total, 2000);

    // A cell that would pass 65535 stays at 65535.
    Map full = Empty();
    full[Cell(40, 2)] = 60000;
    full[Cell(40, 3)] = 60000;
    StretchAndShift(full.data(), 1.0f, -5.0f);
    EXPECT_EQ(full[Cell(40, 0)], 65535);
}

TEST(ProjectMap, AxisAndDirectionProjections) {
    Map m = Empty();
    m[Cell(10, 20)] = 7;
    m[Cell(10, 90)] = 5;
    m[Cell(100, 20)] = 3;
    std::vector<float> h(kHistChannels, 99.0f);  // every channel is cleared first

    EXPECT_EQ(ProjectMap(m.data(), 128, 0, h.data()), 0);
    EXPECT_EQ(h[10], 12.0f);
    EXPECT_EQ(h[100], 3.0f);
    EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0.0f), 15.0f);
    EXPECT_EQ(h[300], 0.0f);

    EXPECT_EQ(ProjectMap(m.data(), 0, 128, h.data()), 0);
    EXPECT_EQ(h[20], 10.0f);
    EXPECT_EQ(h[90], 5.0f);
    EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0.0f), 15.0f);

    // 45 degrees: 181 channels; a cell at (x, x) sits at distance x * sqrt 2.
    Map d = Empty();
    d[Cell(50, 50)] = 100;
    EXPECT_EQ(ProjectMap(d.data(), 128, 128, h.data()), 181);
    const double r = 50 * std::sqrt(2.0);
    const int i = static_cast<int>(r);
    EXPECT_EQ(h[i] + h[i + 1], 100.0f);
    EXPECT_NEAR(h[i], std::trunc(100 * (1 - r + i)), 1.0);
    // A direction nearly along X is the X projection.
    Map x = Empty();
    x[Cell(60, 0)] = 40;
    ProjectMap(x.data(), 128, 1, h.data());
    EXPECT_EQ(h[59] + h[60] + h[61], 40.0f);
    EXPECT_GE(h[60], 39.0f);
}

TEST(Subtraction, OfItselfIsEmptyOfAnEmptyMapIsTheMap) {
    const Map m = Blob(40, 50, 5, 3000);
    Map out(kMapCells, 1234);  // the result map is cleared before it is written
    SubtractMaps(m.data(), 128, m.data(), 128, out.data());
    EXPECT_EQ(Sum(out), 0);

    const Map none = Empty();
    SubtractMaps(m.data(), 128, none.data(), 128, out.data());
    EXPECT_EQ(out, m);

    // A column equal to the negative column up to a factor yields an empty column; the deficit
    // of a cell is taken from the lowest cells of its column.
    Map p = Empty(), n = Empty();
    for (int y = 10; y < 20; ++y) {
        p[Cell(5, y)] = static_cast<uint16_t>(3 * y);
        n[Cell(5, y)] = static_cast<uint16_t>(y);
    }
    p[Cell(6, 10)] = 50;  // positive 50, 0 | negative 0, 40: the second row owes 50
    p[Cell(6, 11)] = 0;
    n[Cell(6, 11)] = 40;
    p[Cell(6, 12)] = 50;
    SubtractMaps(p.data(), 128, n.data(), 128, out.data());
    for (int y = 0; y < kMapSize; ++y) EXPECT_EQ(out[Cell(5, y)], 0) << y;
    // Column 6: SP = 100, SN = 40, ratio 2.5; row 11 becomes -100, taken from row 10 (50 gone)
    // and nothing else below; row 12 keeps 50.
    EXPECT_EQ(out[Cell(6, 10)], 0);
    EXPECT_EQ(out[Cell(6, 11)], 0);
    EXPECT_EQ(out[Cell(6, 12)], 50);
}

TEST(ProjectionChiSquares, ShiftsSplitsAndZeroTotals) {
    float ref[kMapSize] = {}, values[kMapSize] = {};
    values[10] = 100.0f;
    ref[10] = 75.0f;
    ref[11] = 25.0f;
    // A shift of 0.25 puts 75 into channel 10 and 25 into channel 11.
    EXPECT_EQ(ShiftedProjectionChiSquare(0.25f, ref, values), 0.0f);
    EXPECT_GT(ShiftedProjectionChiSquare(0.0f, ref, values), 0.0f);
    float none[kMapSize] = {};
    EXPECT_EQ(ShiftedProjectionChiSquare(3.0f, none, none), 0.0f);

    // The best shift of a profile moved by 7.3 channels, found within a tenth; totals scaled.
    float a[kMapSize] = {}, b[kMapSize] = {};
    for (int i = 0; i < kMapSize; ++i) {
        a[i] = static_cast<float>(5000.0 * std::exp(-(i - 60.0) * (i - 60.0) / 50.0));
        b[i] = static_cast<float>(2500.0 * std::exp(-(i - 52.7) * (i - 52.7) / 50.0));
    }
    const float shift = ScaleProjectionToTotal(a, b);
    EXPECT_NEAR(shift, 7.3f, 0.11f);
    // Counts so large that every chi-square passes the old start value still find the shift.
    for (float& v : a) v *= 1000.0f;
    for (int i = 0; i < kMapSize; ++i) b[i] = static_cast<float>(2500.0 * std::exp(-(i - 52.7) * (i - 52.7) / 50.0));
    EXPECT_NEAR(ScaleProjectionToTotal(a, b), 7.3f, 0.11f);
    // An empty projection has nothing to align with: no shift, no NaN.
    float zero[kMapSize] = {};
    EXPECT_EQ(ScaleProjectionToTotal(a, zero), 0.0f);
    EXPECT_EQ(ScaleProjectionToTotal(zero, b), 0.0f);

    double h1[kMapSize] = {}, h2[kMapSize] = {};
    for (int i = 0; i < kMapSize; ++i) {
        h1[i] = 2.0 * i;
        h2[i] = i;  // h1 scaled to h2's total is h2
    }
    EXPECT_NEAR(HistChiSquare(1, 127, h1, h2), 0.0, 1e-9);
    double empty[kMapSize] = {};
    const double chi = HistChiSquare(1, 127, empty, h2);
    EXPECT_TRUE(std::isfinite(chi));
    EXPECT_GT(chi, 0.0);
    // Compared unscaled: the mean of i^2 over 1..127 = 128 x 255 / 6.
    EXPECT_DOUBLE_EQ(chi, 5440.0);
    EXPECT_EQ(HistChiSquare(5, 4, h1, h2), 0.0);
}

TEST(LocatePeak, FindsASymmetricPeakAndFallsBackOnAnEmptyMap) {
    // The view starts from the densest cell near the click.
    const Map m = Blob(60, 40, 4, 2000);
    PeakLocation pk;
    pk.xPeak = 60;
    pk.yPeak = 40;
    LocatePeak(m.data(), 128, pk);
    // The fit pairs position x with channel x - 1.
    EXPECT_NEAR(pk.xMean, 61.0f, 0.3f);
    EXPECT_NEAR(pk.xSD, 6.0f, 0.5f);
    // The final Y fit runs from row 3 up to 10 above the peak, too wide a range for a parabola
    // on a narrow peak: it keeps the marginal maximum with width 15.
    EXPECT_EQ(pk.yMean, 40.0f);
    EXPECT_EQ(pk.ySD, 15.0f);
    EXPECT_EQ(pk.xPeak, 60.0f);
    EXPECT_EQ(pk.yPeak, 40.0f);
    EXPECT_GT(pk.marginalXMax, 0.0f);

    const Map none = Empty();
    PeakLocation e;
    e.xPeak = 30;
    e.yPeak = 20;
    LocatePeak(none.data(), 128, e);
    EXPECT_EQ(e.xPeak, 30.0f);
    EXPECT_EQ(e.yPeak, 20.0f);
    EXPECT_EQ(e.xSD, 15.0f);
    EXPECT_EQ(e.ySD, 15.0f);

    // A start at the map's edge sums only cells inside the map (the sanitizers watch the reads).
    PeakLocation edge;
    edge.xPeak = 2;
    edge.yPeak = 126;
    LocatePeak(m.data(), 128, edge);
    EXPECT_TRUE(std::isfinite(edge.xMean));
    // The blob is far from that corner: every fit is refused and the start stands, width 15.
    EXPECT_EQ(edge.xMean, 2.0f);
    EXPECT_EQ(edge.yMean, 126.0f);
    EXPECT_EQ(edge.xSD, 15.0f);
    EXPECT_EQ(edge.ySD, 15.0f);
}

TEST(FitParabola, RejectsFitsFarFromTheGuess) {
    double v[kMapSize] = {};
    for (int i = 0; i < kMapSize; ++i) v[i] = 1000.0 * std::exp(-(i - 40.0) * (i - 40.0) / 8.0);
    float peak = 0, width = 0;
    FitParabola(v, peak, width, 44, 38, 41.0f);
    EXPECT_NEAR(peak, 41.0f, 0.2f);
    EXPECT_LT(width, 15.0f);
    // The same fit 5 widths away from its guess is replaced by the guess.
    FitParabola(v, peak, width, 44, 38, 41.0f + 5 * 2.0f * 4);
    EXPECT_EQ(peak, 81.0f);
    EXPECT_EQ(width, 15.0f);
}
