// Peak analysis and polynomial regression.
//
// The peak analysis measures one peak of the histogram: the vertex of a parabola fitted to the
// peak top gives the position, the parabola's width at half height gives the CV, and on request
// the S-phase level between the peak and its G2 gives the G1/S/G2 shares and a refined G2.
// Peak detection calls it for every candidate, the start estimates once on the raw histogram,
// the check of edited peak values once more.
//
// Every read of the histogram stays inside the caller's channel range 1..last channel (and the
// 513 stored channels). A peak whose mirrored flank would have to be read beyond the last
// channel cannot be measured: it gets the same answer as a top that is no downward parabola
// (CV 33, position = the G1 reference), which every caller treats as "no peak".
#include "engine/peakanalysis.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"

double dblPolyA0, dblPolyA1, dblPolyA2;
int16_t lgPeakFitDone;
double dblPeakPos, dblPeakG2Pos, dblPeakRatio, dblPeakSD, dblPeakSum, dblPeakG1Integral;
double dblPeakG1Fraction, dblPeakSFraction, dblPeakG2Fraction;

namespace {

void ResetPeakAnalysisStatics() {
    dblPolyA0 = dblPolyA1 = dblPolyA2 = 0.0;
    lgPeakFitDone = 0;
    dblPeakPos = dblPeakG2Pos = dblPeakRatio = dblPeakSD = dblPeakSum = dblPeakG1Integral = 0.0;
    dblPeakG1Fraction = dblPeakSFraction = dblPeakG2Fraction = 0.0;
}
EngineResetRegistration gResetPeakAnalysis(&ResetPeakAnalysisStatics);

// Truncation toward zero that never converts a NaN or an out-of-range value: such values give
// the nearest end of the int range (NaN gives `nanValue`).
int TruncI(double x, int nanValue = 0) {
    if (std::isnan(x)) return nanValue;
    if (x >= 1.0e9) return 1000000000;
    if (x <= -1.0e9) return -1000000000;
    return static_cast<int>(x);
}

// The engine's rounding: truncation of x + 0.5.
int RoundI(double x) { return TruncI(x + 0.5); }

// Value of the working array (0: smoothed histogram, else the raw histogram) at a 1-based
// channel that the caller has checked to lie inside 1..513.
double At(int16_t arrayType, int c) {
    return arrayType == 0 ? cFitWeights.FitWeight(c) : static_cast<double>(RawHistogram(c));
}

// The working array limited to the channels lo..hi; reads outside give no counts.
struct Channels {
    int16_t type;
    int lo;
    int hi;
    bool inside(int c) const { return c >= lo && c <= hi; }
    double operator()(int c) const { return inside(c) ? At(type, c) : 0.0; }
    // Sum over a..b, limited to the range.
    double sum(int a, int b) const {
        double s = 0.0;
        for (int c = std::max(a, lo); c <= std::min(b, hi); ++c) s += At(type, c);
        return s;
    }
};

double Poly(double c) { return dblPolyA0 + dblPolyA1 * c + dblPolyA2 * c * c; }

// Integral of the last regression polynomial from x0 to x1.
double PolyIntegral(double x0, double x1) {
    auto prim = [](double x) { return dblPolyA0 * x + dblPolyA1 * x * x / 2.0 + dblPolyA2 * x * x * x / 3.0; };
    return prim(x1) - prim(x0);
}

// A value held within lo..hi; NaN gives lo.
double Hold(double x, double lo, double hi) {
    if (std::isnan(x)) return lo;
    return std::min(std::max(x, lo), hi);
}

}  // namespace

void CPOLY_REGRESSION(int16_t arrayType, double high, double low, int16_t code) {
    lgPeakFitDone = 1;
    const int e = RoundI(high);
    const int f = RoundI(low);
    // The point count counts from f even when the sums start at channel 1.
    const double n = (e < f) ? 1.0 : static_cast<double>(e) - f + 1.0;

    // Sums over the stored channels only: a range reaching past channel 512 is cut there.
    double Sx = 0, Sx2 = 0, Sx3 = 0, Sx4 = 0, Sy = 0, Sxy = 0, Sx2y = 0;
    for (int c = std::max(f, 1); c <= std::min(e, kChannels); ++c) {
        const double x = c;
        const double y = At(arrayType, c);
        Sx += x;
        Sx2 += x * x;
        Sx3 += x * x * x;
        Sx4 += x * x * x * x;
        Sy += y;
        Sxy += x * y;
        Sx2y += x * x * y;
    }

    if (code == 4) {
        dblPolyA0 = Sy / n;
        dblPolyA1 = 0.0;
        dblPolyA2 = 0.0;
        return;
    }
    if (code == 3) {
        const double d = n * Sx2 - Sx * Sx;
        if (d != 0.0) {
            const double a0 = (Sx2 * Sy - Sx * Sxy) / d;
            const double a1 = (n * Sxy - Sx * Sy) / d;
            if (std::isfinite(a0) && std::isfinite(a1)) {
                dblPolyA0 = a0;
                dblPolyA1 = a1;
                dblPolyA2 = 0.0;
            }
        }
        return;
    }
    // Parabola: the 3x3 normal equations by Cramer's rule.
    //   | n   Sx  Sx2 |   | a0 |   | Sy   |
    //   | Sx  Sx2 Sx3 | x | a1 | = | Sxy  |
    //   | Sx2 Sx3 Sx4 |   | a2 |   | Sx2y |
    const double d = n * Sx2 * Sx4 + 2.0 * Sx * Sx2 * Sx3 - Sx2 * Sx2 * Sx2 - n * Sx3 * Sx3 - Sx * Sx * Sx4;
    if (d == 0.0) return;
    const double d0 = Sy * (Sx2 * Sx4 - Sx3 * Sx3) - Sx * (Sxy * Sx4 - Sx3 * Sx2y) + Sx2 * (Sxy * Sx3 - Sx2 * Sx2y);
    const double d1 = n * (Sxy * Sx4 - Sx3 * Sx2y) - Sy * (Sx * Sx4 - Sx3 * Sx2) + Sx2 * (Sx * Sx2y - Sxy * Sx2);
    const double d2 = n * (Sx2 * Sx2y - Sx3 * Sxy) - Sx * (Sx * Sx2y - Sxy * Sx2) + Sy * (Sx * Sx3 - Sx2 * Sx2);
    const double a0 = d0 / d, a1 = d1 / d, a2 = d2 / d;
    // A determinant that is zero but for rounding gives no usable coefficients either.
    if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(a2)) return;
    dblPolyA0 = a0;
    dblPolyA1 = a1;
    dblPolyA2 = a2;
}

void CPEAK_ANALYSIS(int16_t* arrayType, double* g1Ref, double* g2Ref, double* cv, int16_t* peakChannel,
                    int16_t* firstChannel, int16_t* lastChannel, double* width) {
    const int16_t type = *arrayType;
    const int L = std::min<int>(*lastChannel, kChannels);
    const int F0 = *firstChannel;
    const double k = *width;
    const Channels D{type, 1, L};
    const double G21 = cDataVars.dblG2G1Ratio;

    // References and peak channel as they go back to the caller. References and results are
    // channel values (element i holds channel i - 1); the search and the regression below work
    // on elements, and every ratio and CV is taken on channel values.
    const double lastPos = std::max(L, 1) - 1.0;
    const double G1c = Hold(*g1Ref, 0.0, lastPos);
    const double G2c = Hold(*g2Ref, 0.0, lastPos);
    dblPeakRatio = (G1c > 0.0) ? G2c / G1c : G21;
    const int W = std::min<int>(*peakChannel, L);
    auto writeBack = [&]() {
        *g1Ref = G1c;
        *g2Ref = G2c;
        *peakChannel = static_cast<int16_t>(std::max(W, -32768));
    };
    // No downward parabola fits the top, or the peak cannot be measured inside the range.
    auto noPeak = [&]() {
        *cv = kNoPeakCV;
        dblPeakPos = G1c;
        dblPeakG2Pos = G1c * G21;
        lgPeakFitDone = 1;
        writeBack();
    };
    if (!D.inside(W)) {
        noPeak();
        return;
    }

    const double h = D(W);
    int B = TruncI(dblPeakLowFraction * W);

    // Half-width search at the 30% level, reading each channel and its mirror.
    const double t = 0.3 * h;
    double base = h;
    bool found = false;
    for (int A = W; A >= std::max(1, std::min(B, W - 1)); --A) {
        const int mirror = 2 * W - A;
        bool below = D(A) < t;
        if (!below) {
            if (!D.inside(mirror)) {
                noPeak();
                return;
            }
            below = D(mirror) < t;
        }
        if (below) {
            if (!D.inside(mirror)) {
                noPeak();
                return;
            }
            B = A;
            double m = h;
            for (int c = std::max(1, F0 + 3); c <= std::min(L, mirror); ++c) m = std::min(m, D(c));
            base = std::min(h, m);
            found = true;
            break;
        }
    }
    // No channel fell below 30%: the running minimum over the window gives base and edge.
    if (!found) {
        const int hiA = std::max(1, std::min(L, 2 * W - B));
        for (int A = std::max(B, 1); A <= hiA; ++A) {
            const double v = D(A);
            if (v < base) {
                base = v;
                if (v < 0.65 * h) B = A;
            }
        }
        B = std::min(W - std::abs(W - B), TruncI(0.9 * W));
        base = std::min(base, h / 2.0);
    }

    // Moment window around the peak.
    B = std::min({std::max({F0, RoundI(0.9 * W), B}), RoundI(0.965 * W), W - 3});
    double S0 = 0.1, S1 = 0.1;
    for (int A = std::max(B, 1); A <= std::min(L, 2 * W - B); ++A) {
        const double d = std::max(D(A) - base, 0.0);
        S0 += d;
        S1 += d * static_cast<double>(W - A) * static_cast<double>(W - A);
    }
    if (S0 == 0.1) {
        // Nothing above the base: CV and positions stay as they were.
        lgPeakFitDone = 1;
        writeBack();
        return;
    }

    // Parabola window from the second moment.
    const double s = std::max(std::sqrt(S1 / S0), 0.03 * W);
    const int r = std::max(1, RoundI(1.65 * s));
    const int U = std::min(L, W + RoundI(1.2 * r));
    int R = std::max(W - r, 2);
    while (R < W - 1 && D(R) < 3.0) ++R;
    R = std::min(R, W - 1);

    CPOLY_REGRESSION(type, U, R, 2);
    const double a0 = dblPolyA0, a1 = dblPolyA1, a2 = dblPolyA2;
    const double q = 2.0 * a1 * a1 - 8.0 * a0 * a2;
    if (!(a1 > 0.0) || !(a2 < 0.0) || !(q > 0.0)) {
        *cv = kNoPeakCV;
        dblPeakPos = G1c;
        dblPeakG2Pos = G1c * G21;
        writeBack();
        return;
    }

    const double w = std::sqrt(q) / (-2.0 * a2);  // full width at half height
    const double vertex = -a1 / (2.0 * a2);
    const double p = std::max(std::min(vertex, static_cast<double>(L)), 1.0);  // element
    const double pc = p - 1.0;                                                 // channel
    double newCV = pc > 0.0 ? w / (pc * 0.0236) : kNoPeakCV;
    dblPeakPos = pc;
    dblPeakSD = w / 2.36;
    bool valid = true;
    if (!(pc > 0.0) || R > p || U < p || D(TruncI(p)) - base < 0.03 * cPeakParams.dblDipG1Height) {
        newCV = kNoPeakCV;
        valid = false;
    }
    *cv = newCV;
    dblPeakG2Pos = std::min(lastPos, pc * dblPeakRatio);

    if (cFitArrays.iRegressionCode != 0 && valid) {
        const double SD = dblPeakSD;
        double G2 = dblPeakG2Pos + 1.0;  // element
        const int Rs = std::max(TruncI(p - 4.0 * SD), B);
        const int Us = std::min(L, TruncI(pc * dblPeakRatio + 1.0 + 8.0 * SD));
        const double lo = p + k * SD;                                // end of the G1 region
        const double hi = (pc - 0.7 * k * SD) * dblPeakRatio + 1.0;  // start of the G2 region
        if (hi < lo) {
            lgPeakFitDone = 1;
            writeBack();
            return;
        }
        CPOLY_REGRESSION(type, std::min(hi, static_cast<double>(L)), lo, cFitArrays.iRegressionCode);

        dblPeakSum = 0.99 + D.sum(std::max(Rs, 1), Us);
        if (dblPeakSum < 1.0) {
            TextCopy(cResultBlock.FitMessageTitle, " ");
            TextCopy(cResultBlock.FitMessageText, "Insufficient data to perform fit");
        }
        const double m = std::min(static_cast<double>(L), p + (G2 - p) / 2.0);
        const double I1 = PolyIntegral(p, m);
        const double I2 = PolyIntegral(m, G2);
        dblPeakG1Integral = I1;
        if (dblPeakSum != 0.0) {
            dblPeakG1Fraction = (D.sum(std::max(Rs, 1), TruncI(m)) - I1) / dblPeakSum;
            dblPeakG2Fraction = (D.sum(std::max(1, RoundI(m + 1.0)), Us) - I2) / dblPeakSum;
            dblPeakSFraction = (I1 + I2) / dblPeakSum;
        }

        // G2 centroid above the S-phase level.
        double C1 = 0.1, C0 = 0.1;
        for (int A = std::max(1, TruncI(G2 - 4.0 * SD)); A <= std::min(L, TruncI(G2 + 4.0 * SD)); ++A) {
            double v = D(A);
            if (A <= G2) v -= Poly(A);
            C1 += A * v;
            C0 += v;
        }
        if (C0 > 0.0) G2 = C1 / C0;

        // The G2 stays near twice the G1.
        G2 -= 1.0;
        if (G2 < 1.85 * pc) G2 = 1.9 * pc;
        else if (G2 > 2.15 * pc) G2 = 2.05 * pc;
        dblPeakG2Pos = std::min(G2, kChannels - 1.0);
    }
    writeBack();
}
