// The two-parameter G0 peak: marginal sums of the density map around a starting point, a
// parabola fitted near each marginal maximum, the X window narrowed to the fitted peak and both
// axes fitted again.
//
// FitParabola reads its values 1-based while the marginal arrays are indexed by channel from 0,
// so every fit pairs position x with the sum of channel x - 1: a peak centred on channel c reads
// about c + 1. Callers and stored documents rely on that scale; it is kept.
#include "view/peak2p.h"

#include <algorithm>
#include <cmath>

#include "document/tarlondoc.h"
#include "engine/blocks.h"

namespace {

constexpr int kMap = 128;

// A loop bound: toward zero, kept well inside the int range (not-a-number stops every loop).
int Bound(double v) {
    if (!std::isfinite(v)) return v > 0 ? 100000 : -100000;
    return static_cast<int>(std::clamp(v, -100000.0, 100000.0));
}

// The marginal sums of the cells x0 <= x < xEnd, y0 <= y < yEnd; cells outside the map skipped.
void SumMarginals(const uint16_t* map, int x0, double xEnd, int y0, double yEnd, double* mx, double* my) {
    for (int x = x0; x < xEnd; ++x) {
        for (int y = y0; y < yEnd; ++y) {
            if (x < 0 || x >= kMap || y < 0 || y >= kMap) continue;
            const double c = map[y * kMap + x];
            mx[x] += c;
            my[y] += c;
        }
    }
}

// The first channel 1..size-2 whose sum (in single precision) beats the running maximum.
void MarginalMax(const double* sums, int size, float& best, float& channel) {
    best = 0.0f;
    for (int c = 1; c <= size - 2; ++c) {
        const float v = static_cast<float>(sums[c]);
        if (v > best) {
            best = v;
            channel = static_cast<float>(c);
        }
    }
}

}  // namespace

void FitParabola(const double* values, float& peak, float& width, double upper, double lower, float guess) {
    peak = guess;
    width = 15.0f;
    const int hi = static_cast<int16_t>(Bound(upper + 0.5));
    const int lo = static_cast<int16_t>(Bound(lower + 0.5));
    const double n = std::max(hi - lo + 1, 1);
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, sy = 0, sxy = 0, sx2y = 0;
    for (int x = lo; x <= hi; ++x) {
        if (x < 1 || x > kMap) continue;  // positions outside the array add nothing
        const double y = values[x - 1];
        const double xx = x;
        s1 += xx;
        s2 += xx * xx;
        s3 += xx * xx * xx;
        s4 += xx * xx * xx * xx;
        sy += y;
        sxy += xx * y;
        sx2y += xx * xx * y;
    }
    const double d = 2 * s1 * s2 * s3 + n * s2 * s4 - n * s3 * s3 - s1 * s1 * s4 - s2 * s2 * s2;
    if (d == 0.0) return;
    const double a1 = (sx2y * s1 * s3 + sxy * s2 * s3 + sy * s2 * s4 - sy * s3 * s3 - sxy * s1 * s4 - sx2y * s2 * s2) / d;
    const double b1 = (sx2y * s1 * s2 + sy * s2 * s3 + n * sxy * s4 - n * sx2y * s3 - sy * s1 * s4 - sxy * s2 * s2) / d;
    const double c1 = (sxy * s1 * s2 + sy * s1 * s3 + n * sx2y * s2 - n * sxy * s3 - sx2y * s1 * s1 - sy * s2 * s2) / d;
    const double q = 2 * b1 * b1 - 8 * a1 * c1;
    if (!(b1 > 0 && c1 < 0 && q > 0)) return;
    const float p = static_cast<float>(-b1 / (2 * c1));
    const double r = -std::sqrt(q) / (2 * c1);
    const float cv = static_cast<float>(r / (p * 0.0236));
    const float w = static_cast<float>(p * cv / 100.0);
    if (!std::isfinite(p) || !std::isfinite(w)) return;
    if (4 * w < std::fabs(p - guess) || w > 15) return;
    peak = p;
    width = w;
}

void Locate2PPeak(CTarlonDoc* doc) {
    if (!doc || !doc->m_pHistData) return;
    const uint16_t* map = doc->m_pHistData->Histogram2D;
    const int size = doc->m_pHistData->Hist2DSize > 0 ? std::min<int>(doc->m_pHistData->Hist2DSize, kMap) : kMap;
    double* mx = doc->m_dMarginalX;
    double* my = doc->m_dMarginalY;
    const double xc = doc->m_fG0XPeak, yc = doc->m_fG0YPeak;

    // 1.-2. Marginals of the 20 by 20 cells around the starting point.
    std::fill(mx, mx + kMap, 0.0);
    std::fill(my, my + kMap, 0.0);
    SumMarginals(map, Bound(xc - 10), xc + 10, Bound(yc - 10), yc + 10, mx, my);

    // 3.-4. First fits near the starting point.
    float xMean = 0, xSd = 0, yMean = 0, ySd = 0;
    FitParabola(mx, xMean, xSd, std::min(xc + 3, size - 1.0), std::max(xc - 3, 3.0), static_cast<float>(xc));
    FitParabola(my, yMean, ySd, std::min(yc + 3, size - 1.0), std::max(yc - 3, 3.0), static_cast<float>(yc));

    // 5.-6. The X window narrowed to the fitted peak, every row from 3 up to the start's.
    std::fill(mx, mx + kMap, 0.0);
    std::fill(my, my + kMap, 0.0);
    const double m = xMean, s = xSd;
    SumMarginals(map, Bound(std::max(m - 3 * s, 0.55 * m)), std::min(m + 3 * s, 1.8 * m), 3, yc + 10, mx, my);

    // 7. The marginal maxima become the new starting point.
    MarginalMax(mx, size, doc->m_fMarginalXMax, doc->m_fG0XPeak);
    MarginalMax(my, size, doc->m_fMarginalYMax, doc->m_fG0YPeak);

    // 8.-9. Final fits.
    FitParabola(mx, doc->m_fG0XMean, doc->m_fG0XSD, std::min(m + 3 * s, size - 1.0), std::max(m - 3 * s, 3.0),
                doc->m_fG0XPeak);
    FitParabola(my, doc->m_fG0YMean, doc->m_fG0YSD, std::min(doc->m_fG0YPeak + 10.0, size - 1.0), 3.0,
                doc->m_fG0YPeak);
}
