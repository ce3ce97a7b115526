/*
 * Maps enter as plain arrays of 128 by 128 counts, and results leave through output arrays,
 * reference parameters or small structs; no state is kept between calls. Stretching works in
 * 64-bit cells, saturates back to 16 bits and then summarises the changed map. Aligning two
 * projections repeatedly calls the chi-square routine, first at whole-channel and then at
 * tenth-channel shifts. Locating the peak alternates sums over a window of the map with parabola
 * fits, each pass using the position found before it. Counts that fall between channels are shared
 * by the two neighbours, and edge channels collect what is pushed outside.
 */
#include "input/map2p.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace map2p {

namespace {

constexpr int kLast = kMapSize - 1;

// A map cell from an int sum: counts above 65535 are kept at 65535, as the histogram builder does.
uint16_t ToCell(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535)); }

int ClampChannel(int k) { return std::clamp(k, 0, kLast); }

// trunc() of a float that may be far outside an int, as a channel bound.
int TruncBound(double v) {
    // std::clamp would pass a NaN through, and converting that to int is undefined, so it becomes
    // 0. The limit of a million below also lets FitParabola form hi - lo + 1 without int overflow.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6));
}

}  // namespace

MapSummary SummarizeMap(const uint16_t* map) {
    MapSummary s;
    uint16_t best = 0;
    // Even a full map, 16384 cells of 65535, sums to 1,073,725,440, which fits int32_t, so the cap
    // on the result below is not reached.
    int64_t total = 0;
    for (int y = 0; y < kMapSize; ++y) {
        for (int x = 0; x < kMapSize; ++x) {
            const uint16_t v = map[Cell(x, y)];
            total += v;
            // Cells in the first four columns and rows count towards the total but cannot become
            // the peak. The strict comparison keeps the first of equal cells.
            if (x > 3 && y > 3 && v > best) {
                best = v;
                s.peakX = static_cast<int16_t>(x);
                s.peakY = static_cast<int16_t>(y);
            }
        }
    }
    // The exact sum: a float running sum would drop counts once it passes 2^24.
    s.total = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
    return s;
}

// The column loop is outermost, so equal maxima resolve differently from SummarizeMap: with the
// same count at (5, 9) and (9, 5) this returns (5, 9), while SummarizeMap returns (9, 5). `from`
// must not be negative, because it is used as an index unchecked; at 128 or more the loops do not
// run and the peak stays (0, 0).
MapPeak FindMapPeak(const uint16_t* map, int from) {
    MapPeak peak;
    if (map == nullptr) return peak;
    int most = 0;
    for (int x = from; x < kMapSize; ++x) {
        for (int y = from; y < kMapSize; ++y) {
            const int count = map[Cell(x, y)];
            if (count > most) {
                most = count;
                peak = {x, y};
            }
        }
    }
    return peak;
}

MapSummary StretchAndShift(uint16_t* map, float a, float b) {
    // Both factors 0 would replace the data by an empty working map: the request changes nothing.
    if ((a == 0.0f && b == 0.0f) || !std::isfinite(a) || !std::isfinite(b)) return SummarizeMap(map);
    // Beyond 128 every column but 0 lands in the last one anyway; the cap bounds the work.
    a = std::min(a, 128.0f);

    // Cells are 64-bit so that many columns can pile up in one channel before ToCell saturates
    // them.
    std::vector<int64_t> w(kMapCells, 0);
    if (a != 0.0f) {
        for (int y = 0; y < kMapSize; ++y) {
            for (int x = 0; x < kMapSize; ++x) {
                const int64_t v = map[Cell(x, y)];
                if (v <= 0) continue;
                if (a < 1.0f) {
                    // A scale below 0 has no place on the axis: its counts land in column 0.
                    const float t = std::max(a * static_cast<float>(x), 0.0f);
                    const int k = ClampChannel(static_cast<int>(t));
                    const float f = t - static_cast<float>(k);
                    // The lower channel gets the rounded share and the upper one the remainder, so
                    // the two parts add up to v exactly. With a = 0.5, x = 5 and v = 10, t is 2.5
                    // and channels 2 and 3 get 5 each.
                    const int64_t part = static_cast<int64_t>(static_cast<double>(v) * (1.0 - f) + 0.5);
                    w[Cell(k, y)] += part;
                    w[Cell(std::min(k + 1, kLast), y)] += v - part;
                } else if (a == 1.0f) {
                    w[Cell(x, y)] += v;
                } else {
                    // Stretching would leave empty channels between columns, so each cell is cut
                    // into n pieces spread evenly over the a channels it now covers. With a = 2.5,
                    // x = 10 and v = 7 there are two pieces, 3 at 25.0 and 4 at 26.25; channels
                    // 25, 26 and 27 end up with 3, 3 and 1.
                    const int n = static_cast<int>(a);
                    const float step = a / static_cast<float>(n);
                    const int64_t q = v / n;
                    // The last piece also takes the remainder of the division, so the pieces sum
                    // to v. When v is below n, q is 0 and the last piece carries everything.
                    const int64_t last = v % n + v / n;
                    for (int c = 0; c < n; ++c) {
                        // The cap at 127 makes f zero for pieces past the edge, so they land whole
                        // in the last channel. Without it f could exceed 1 and the share would
                        // turn negative.
                        const float t = std::min(a * static_cast<float>(x) + static_cast<float>(c) * step, 127.0f);
                        const int k = ClampChannel(static_cast<int>(t));
                        const int k1 = std::min(k + 1, kLast);
                        const float f = t - static_cast<float>(k);
                        const int64_t amount = c == n - 1 ? last : q;
                        const int64_t part = static_cast<int64_t>(static_cast<double>(amount) * (1.0 - f) + 0.5);
                        w[Cell(k, y)] += part;
                        w[Cell(k1, y)] += amount - part;
                    }
                }
            }
        }
        // The Y step reads from the map, so the stretched counts must be written back first. A
        // cell above 65535 is therefore already cut before it is shifted.
        for (int i = 0; i < kMapCells; ++i) map[i] = ToCell(w[i]);
    } else {
        // Without an X step the working map starts as the data (the Y step reads the map).
        for (int i = 0; i < kMapCells; ++i) w[i] = map[i];
    }

    if (b != 0.0f) {
        for (int x = 0; x < kMapSize; ++x) {
            // The column is built up apart from the map, since its counts move to other rows while
            // later rows still have to be read.
            int64_t t[kMapSize] = {};
            for (int y = 0; y < kMapSize; ++y) {
                const int64_t v = map[Cell(x, y)];
                if (v <= 0) continue;
                const float u = static_cast<float>(y) + b;
                // Anything landing below 1 goes whole into channel 0, even a position such as 0.5,
                // and anything from 127 up goes whole into the last channel. That keeps k + 1
                // inside the array in the split below.
                if (u < 1.0f) {
                    t[0] += v;
                } else if (u >= 127.0f) {
                    t[kLast] += v;
                } else {
                    const int k = static_cast<int>(u);
                    // Here the rounded share belongs to the upper channel. With y = 10, b = 1.25
                    // and v = 8, u is 11.25, so channel 12 gets 2 and channel 11 keeps 6.
                    const int64_t part = static_cast<int64_t>(static_cast<double>(u - static_cast<float>(k)) *
                                                                  static_cast<double>(v) + 0.5);
                    t[k] += v - part;
                    t[k + 1] += part;
                }
            }
            for (int y = 0; y < kMapSize; ++y) w[Cell(x, y)] = t[y];
        }
    }
    for (int i = 0; i < kMapCells; ++i) map[i] = ToCell(w[i]);
    return SummarizeMap(map);
}

int ProjectMap(const uint16_t* map, int a, int b, float* histogram) {
    std::fill(histogram, histogram + kHistChannels, 0.0f);
    // This test comes first, so when both a and b are below 1 the map is projected onto X. The
    // axis projections fill channels 0..127 and leave the others at 0.
    if (b < 1) {
        for (int x = 0; x < kMapSize; ++x) {
            float sum = 0.0f;
            for (int y = 0; y < kMapSize; ++y) sum += static_cast<float>(map[Cell(x, y)]);
            histogram[x] = sum;
        }
        return 0;
    }
    if (a < 1) {
        for (int y = 0; y < kMapSize; ++y) {
            float sum = 0.0f;
            for (int x = 0; x < kMapSize; ++x) sum += static_cast<float>(map[Cell(x, y)]);
            histogram[y] = sum;
        }
        return 0;
    }
    // The foot of the perpendicular from each cell onto the line through the origin along (a, b);
    // its distance from the origin is the cell's channel.
    const float k = static_cast<float>(a) / static_cast<float>(b);
    // Both a and b are at least 1 here, so k is positive and its reciprocal is finite.
    const float invK = 1.0f / k;
    for (int y = 0; y < kMapSize; ++y) {
        for (int x = 0; x < kMapSize; ++x) {
            const uint16_t v = map[Cell(x, y)];
            if (v == 0) continue;
            // t and u are the x and y of the foot. For a = b = 1 and cell (3, 4) both are 3.5, so
            // r is about 4.95; of 100 counts, 5 go to channel 4 and 95 to channel 5.
            const float t = (static_cast<float>(x) * k + static_cast<float>(y)) / (k + invK);
            const float u = t / k;
            const float r = std::sqrt(t * t + u * u);
            const int i = static_cast<int>(r);
            // A cell's distance cannot exceed that of (127, 127), about 179.6, so this bound
            // protects the array without dropping counts of the map.
            if (i < 0 || i + 1 >= kHistChannels) continue;
            const int part = static_cast<int>(static_cast<float>(v) * (1.0f - r + static_cast<float>(i)));
            histogram[i] += static_cast<float>(part);
            histogram[i + 1] += static_cast<float>(v - part);
        }
    }
    // The squares are formed in 64 bits because they could overflow an int. The result depends on
    // the direction alone, not on which channels received counts.
    const int64_t sq = static_cast<int64_t>(a) * a + static_cast<int64_t>(b) * b;
    return static_cast<int>(std::min<double>(std::sqrt(static_cast<double>(sq)), 512.0));
}

double HistChiSquare(int first, int last, const double* h1, const double* h2) {
    first = std::max(first, 0);
    last = std::min(last, kLast);
    if (last < first) return 0.0;
    double s1 = 0.0, s2 = 0.0;
    for (int i = first; i <= last; ++i) {
        s1 += h1[i];
        s2 += h2[i];
    }
    // With h1 = {1, 3} and h2 = {2, 6} the scale is 8 / 4 = 2 and the result is 0, so only
    // differences in shape count. The squared differences are averaged over the channels, not
    // weighted by their counts.
    const double scale = s1 != 0.0 ? s2 / s1 : 1.0;
    double chi = 0.0;
    for (int i = first; i <= last; ++i) {
        const double d = h1[i] * scale - h2[i];
        chi += d * d;
    }
    return chi / (last - first + 1);
}

float ShiftedProjectionChiSquare(float shift, const float* ref, const float* values) {
    float shifted[kMapSize] = {};
    for (int p = 0; p < kMapSize; ++p) {
        const float t = static_cast<float>(p) + shift;
        if (t < 0.0f) {
            shifted[0] += values[p];
        } else if (t >= 128.0f) {
            shifted[kLast] += values[p];
        } else {
            const int k = static_cast<int>(t);
            // w is the share of the lower channel. A value of 10 at p = 10 shifted by 0.3 puts 7
            // in channel 10 and 3 in channel 11. The two parts are rounded separately, so their
            // sum can differ from the value.
            const float w = static_cast<float>(k + 1) - t;
            shifted[k] += std::trunc(values[p] * w + 0.5f);
            if (k + 1 <= kLast) shifted[k + 1] += std::trunc((1.0f - w) * values[p] + 0.5f);
        }
    }
    // The comparison spans the first to the last channel where either side is above 0. Gaps inside
    // that span add nothing to the sum but still count in the divisor.
    int lo = -1, hi = -1;
    for (int i = 0; i < kMapSize; ++i) {
        if (ref[i] > 0.0f || shifted[i] > 0.0f) {
            if (lo < 0) lo = i;
            hi = i;
        }
    }
    if (lo < 0) return 0.0f;
    float sum = 0.0f;
    for (int i = lo; i <= hi; ++i) {
        const float d = ref[i] - shifted[i];
        sum += d * d;
    }
    return sum / static_cast<float>(hi - lo + 1);
}

float ScaleProjectionToTotal(const float* ref, float* values) {
    float b = 0.0f, c = 0.0f;
    for (int i = 0; i < kMapSize; ++i) {
        b += values[i];
        c += ref[i];
    }
    // Without counts on either side there is nothing to align: no shift.
    if (b == 0.0f || c == 0.0f) return 0.0f;
    // The scaling is done in place, so the caller's values stay scaled after the call; the early
    // return above leaves them untouched.
    const float factor = c / b;
    for (int i = 0; i < kMapSize; ++i) values[i] *= factor;
    // Whatever the counts, the first comparison is a candidate: a fixed start value would make
    // large differences lose to it and leave the shift at its start.
    float best = std::numeric_limits<float>::infinity();
    int bestShift = 0;
    for (int s = -105; s <= 105; ++s) {
        const float chi = ShiftedProjectionChiSquare(static_cast<float>(s), ref, values);
        // Strictly smaller wins, so among equal results the lowest shift is kept.
        if (chi < best) {
            best = chi;
            bestShift = s;
        }
    }
    // The 21 tenths run from one channel below the best whole shift to one above it. With a best
    // shift of 4 the start is 3, and winner 14 gives 3 + 1.3 = 4.3.
    const float start = static_cast<float>(bestShift) - 1.0f;
    // The fine search must start afresh. If it kept the coarse minimum and no tenth improved on
    // it, winner would stay at 1 and the answer would be a full channel too low.
    best = std::numeric_limits<float>::infinity();
    int winner = 1;
    for (int i = 1; i <= 21; ++i) {
        const float chi = ShiftedProjectionChiSquare(start + 0.1f * static_cast<float>(i - 1), ref, values);
        if (chi < best) {
            best = chi;
            winner = i;
        }
    }
    return start + 0.1f * static_cast<float>(winner - 1);
}

void SubtractMaps(const uint16_t* positive, int positiveSize, const uint16_t* negative, int negativeSize,
                  uint16_t* out) {
    const int ps = std::clamp(positiveSize, 0, kMapSize);
    const int ns = std::clamp(negativeSize, 0, kMapSize);
    // Both inputs are copied before `out` is cleared, so `out` may be the same array as either of
    // them. Cells outside the given sizes stay 0 in the copies.
    std::vector<float> p(kMapCells, 0.0f), n(kMapCells, 0.0f);
    for (int y = 0; y < ps; ++y)
        for (int x = 0; x < ps; ++x) p[Cell(x, y)] = positive[Cell(x, y)];
    for (int y = 0; y < ns; ++y)
        for (int x = 0; x < ns; ++x) n[Cell(x, y)] = negative[Cell(x, y)];
    std::fill(out, out + kMapCells, uint16_t{0});

    for (int x = 0; x < ns; ++x) {
        float sp = 0.0f, sn = 0.0f;
        // The totals cover all 128 rows, so positive counts in rows beyond the negative map's size
        // still raise the ratio although those rows are not written out.
        for (int y = 0; y < kMapSize; ++y) {
            sp += p[Cell(x, y)];
            sn += n[Cell(x, y)];
        }
        if (sn > 0.0f) {
            const float ratio = sp / sn;
            for (int y = 0; y < ns; ++y) {
                float& cell = p[Cell(x, y)];
                cell -= n[Cell(x, y)] * ratio;
                if (cell >= 0.0f) continue;
                // The deficit comes out of the lowest cells of the column below this one.
                float deficit = -cell;
                cell = 0.0f;
                // Rows under y have already been subtracted, so they hold what is left to give; a
                // deficit they cannot cover is dropped. For positive {10, 2, 8} and negative {1,
                // 3, 1} the ratio is 4: row 0 becomes 6, row 1 falls to -10 and empties row 0, and
                // row 2 ends at 4.
                for (int k = 0; k < y && deficit > 0.0f; ++k) {
                    float& low = p[Cell(x, k)];
                    if (low <= 0.0f) continue;
                    if (low > deficit) {
                        low -= deficit;
                        deficit = 0.0f;
                    } else {
                        deficit -= low;
                        low = 0.0f;
                    }
                }
            }
        }
        for (int y = 0; y < ns; ++y) {
            const float v = p[Cell(x, y)];
            out[Cell(x, y)] = v > 0.0f ? static_cast<uint16_t>(std::min(v, 65535.0f)) : uint16_t{0};
        }
    }
}

void FitParabola(const double* values, float& peak, float& width, double upper, double lower, float guess) {
    // Adding 0.5 before truncation rounds a positive bound to the nearest position. If hi falls
    // below lo, the sums stay 0, the determinant is 0 and the guess is returned.
    const int hi = TruncBound(upper + 0.5);
    const int lo = TruncBound(lower + 0.5);
    const int n = std::max(hi - lo + 1, 1);
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, sy = 0, sxy = 0, sx2y = 0;
    for (int x = lo; x <= hi; ++x) {
        // Positions without a value (outside 1..128) add nothing.
        const double y = (x >= 1 && x <= kMapSize) ? values[x - 1] : 0.0;
        const double xd = x;
        s1 += xd;
        s2 += xd * xd;
        s3 += xd * xd * xd;
        s4 += xd * xd * xd * xd;
        sy += y;
        sxy += xd * y;
        sx2y += xd * xd * y;
    }
    // The fallback is stored first, so each early return below leaves the guess and width 15 in
    // place.
    peak = guess;
    width = 15.0f;
    // Least squares for y = a1 + b1 * x + c1 * x^2, solved by Cramer's rule; d is the determinant
    // of the normal equations, and s1 to s4 are the sums of the powers of x.
    const double d = 2 * s1 * s2 * s3 + n * s2 * s4 - n * s3 * s3 - s1 * s1 * s4 - s2 * s2 * s2;
    if (d == 0.0) return;
    const double a1 = (sx2y * s1 * s3 + sxy * s2 * s3 + sy * s2 * s4 - sy * s3 * s3 - sxy * s1 * s4 - sx2y * s2 * s2) / d;
    const double b1 = (sx2y * s1 * s2 + sy * s2 * s3 + n * sxy * s4 - n * sx2y * s3 - sy * s1 * s4 - sxy * s2 * s2) / d;
    const double c1 = (sxy * s1 * s2 + sy * s1 * s3 + n * sx2y * s2 - n * sxy * s3 - sx2y * s1 * s1 - sy * s2 * s2) / d;
    const double q = 2 * b1 * b1 - 8 * a1 * c1;
    // A peak needs a parabola that opens downwards with its top at a positive position. Writing
    // the test as a negation also rejects NaN coefficients.
    if (!(b1 > 0.0 && c1 < 0.0 && q > 0.0)) return;
    const float top = static_cast<float>(-b1 / (2 * c1));
    // A top at or below channel 0 has no CV: it is no peak.
    if (!(top > 0.0f) || !std::isfinite(top)) return;
    // r is the parabola's full width at half its top height. In w the top cancels out, leaving r /
    // 2.36. With a1 = 0, b1 = 20 and c1 = -1 the top is 10, r is about 14.14 and w about 5.99.
    const double r = -std::sqrt(q) / (2 * c1);
    const float cv = static_cast<float>(r / (top * 0.0236));
    const float w = top * cv / 100.0f;
    // The top may lie at most four widths from the guess. With guess 30, top 40 and w = 2 the
    // limit is 8, so the guess stands.
    if (!std::isfinite(w) || 4.0f * w < std::fabs(top - guess) || w > 15.0f) return;
    peak = top;
    width = w;
}

void LocatePeak(const uint16_t* map, int size, PeakLocation& pk) {
    const int s = UsableSize(size);
    // A start that is not finite becomes 0, so the windows built from it have usable bounds.
    const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const float xc = finite(pk.xPeak);
    const float yc = finite(pk.yPeak);
    pk.xPeak = xc;
    pk.yPeak = yc;
    // Each call clears and refills both marginals, so they describe the latest window only. The
    // start is included and the end excluded; an end of 40.5 still takes in channel 40.
    const auto sums = [&](int x0, double xEnd, int y0, double yEnd) {
        std::fill(std::begin(pk.marginalX), std::end(pk.marginalX), 0.0);
        std::fill(std::begin(pk.marginalY), std::end(pk.marginalY), 0.0);
        const int x1 = std::min(TruncBound(std::ceil(xEnd)), kMapSize);
        const int y1 = std::min(TruncBound(std::ceil(yEnd)), kMapSize);
        for (int x = std::max(x0, 0); x < x1 && x < xEnd; ++x) {
            for (int y = std::max(y0, 0); y < y1 && y < yEnd; ++y) {
                const double v = map[Cell(x, y)];
                pk.marginalX[x] += v;
                pk.marginalY[y] += v;
            }
        }
    };

    // A window of 20 channels round the starting point.
    sums(TruncBound(xc - 10.0), xc + 10.0, TruncBound(yc - 10.0), yc + 10.0);
    float m = 0.0f, sd = 0.0f;
    FitParabola(pk.marginalX, m, sd, std::min<double>(xc + 3.0, s - 1), std::max<double>(xc - 3.0, 3.0), xc);
    FitParabola(pk.marginalY, pk.yMean, pk.ySD, std::min<double>(yc + 3.0, s - 1), std::max<double>(yc - 3.0, 3.0), yc);

    // The X window narrowed to the fitted peak, every row from 3 up to above the start.
    const double xLo = std::max<double>(m - 3.0 * sd, 0.55 * m);
    const double xHi = std::min<double>(m + 3.0 * sd, 1.8 * m);
    sums(TruncBound(xLo), xHi, 3, yc + 10.0);

    // The marginal maxima over channels 1..S-2; ties go to the lowest channel.
    pk.marginalXMax = 0.0f;
    // If no channel in the range has counts, the maxima stay 0 and xPeak and yPeak keep the
    // starting point.
    pk.marginalYMax = 0.0f;
    for (int c = 1; c <= s - 2; ++c) {
        const float vx = static_cast<float>(pk.marginalX[c]);
        if (vx > pk.marginalXMax) {
            pk.marginalXMax = vx;
            pk.xPeak = static_cast<float>(c);
        }
        const float vy = static_cast<float>(pk.marginalY[c]);
        if (vy > pk.marginalYMax) {
            pk.marginalYMax = vy;
            pk.yPeak = static_cast<float>(c);
        }
    }

    // A parabola through each marginal's top gives the peak and its spread.
    FitParabola(pk.marginalX, pk.xMean, pk.xSD, std::min<double>(m + 3.0 * sd, s - 1), std::max<double>(m - 3.0 * sd, 3.0),
                pk.xPeak);
    // This fit is bounded by and centred on the yPeak just found, so it has to follow the search
    // for the maxima.
    FitParabola(pk.marginalY, pk.yMean, pk.ySD, std::min<double>(pk.yPeak + 10.0, s - 1), 3.0, pk.yPeak);
}

}  // namespace map2p
