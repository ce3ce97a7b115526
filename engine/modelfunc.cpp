// The cell-cycle model at one fit point: diploid G1/G2 peaks with a broadened polynomial S phase,
// an added or synchronous S-phase peak, one or two aneuploid cycles, and the background terms
// (exponential debris, sliced nuclei, a peak in the noise, aggregates).
//
// Every Gaussian and the exponential come from the quantised `ExpTable`, so that a fit gives
// the same figures it always has. A look-up whose argument is not finite or whose index falls
// outside the table evaluates as 0, the value the model takes beyond every cut-off; this is how
// an SD of zero or a runaway parameter is kept from reading past the table.
#include "engine/modelfunc.h"

#include <cmath>
#include <cstring>

#include "engine/blocks.h"
#include "engine/enginestate.h"

ModelFactors gModelFactors;

namespace {

void ResetModelFactors() { gModelFactors = ModelFactors{}; }
EngineResetRegistration gResetFactors(&ResetModelFactors);

// Table value at a computed index argument (already including the +1.5): 0 when the argument
// is not finite or the index lies outside 1..2001.
inline double TableAt(double arg) {
    if (!(arg >= 1.0 && arg < 2002.0)) return 0.0;
    return ExpTable(static_cast<int>(arg));
}

// exp(-q/2) for q = z^2.
inline double Gauss(double q) { return TableAt(q * 111.11111 + 1.5); }
// The strip kernel of the S-phase broadening: the same with the seven-digit factor.
inline double StripKernel(double q) { return TableAt(q * 111.1111 + 1.5); }
// exp(-t).
inline double ExpDecay(double t) { return TableAt(t * 222.22222 + 1.5); }

// fmax(v, floor) for a floor that is a number other than zero, to the bit (a NaN gives the floor),
// without the library call the compiler makes of fmax: it is taken several times at every point.
inline double AtLeast(double v, double floor) { return v >= floor ? v : floor; }

inline int ValidIndex(int k) { return (k >= 1 && k <= kFitParams) ? k : 0; }

// Integer part of a channel-like value, bounded so that no non-finite or huge value is
// converted to an integer.
inline int TruncBounded(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;  // also NaN
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

// The 25 strips of one broadened S phase: each strip's centre, the reciprocal of the SD
// interpolated at it, and the density there. They depend on the vector alone, not on the point,
// and the step evaluates every point of a pass with one vector: so they are worked out when the
// vector's means, SDs or density terms change and read at every other point. The expressions
// and their order are those of a strip worked out at the point itself, so every figure is the
// same to the bit.
struct StripTable {
    static constexpr int kKeys = 7;
    double key[kKeys];
    bool valid = false;
    double c[25], kappa[25], density[25];

    // True when the table was made for these inputs (compared bit for bit: -0 and NaN too).
    bool Holds(const double (&k)[kKeys]) const { return valid && std::memcmp(key, k, sizeof key) == 0; }
    void Keep(const double (&k)[kKeys]) {
        std::memcpy(key, k, sizeof key);
        valid = true;
    }
};

// The table for one set of inputs: strips from mean `from` to mean `to`, each strip's SD
// reciprocal and density given by `kappa(c, d)` and `density(c)` (d = to - from).
template <class Kappa, class Density>
const StripTable& Strips(StripTable& t, const double (&key)[StripTable::kKeys], double from, double to, Kappa kappa,
                         Density density) {
    if (t.Holds(key)) return t;
    const double d = to - from;
    const double h = d / 25.0;
    double c = from + h / 2.0;
    for (int k = 0; k < 25; ++k, c += h) {
        t.c[k] = c;
        t.kappa[k] = kappa(c, d);
        t.density[k] = density(c);
    }
    t.Keep(key);
    return t;
}

// The diploid S phase: strips from the G1 to the G2 mean, the quadratic density S0 + S1 c + S2 c^2.
// An SD interpolated to 0 (a reciprocal of 0) is read as 29.
const StripTable& DiploidStrips(double m1, double m2, double s1, double s2, double S0, double S1, double S2) {
    static StripTable t;
    const double key[StripTable::kKeys] = {m1, m2, s1, s2, S0, S1, S2};
    return Strips(
        t, key, m1, m2,
        [&](double c, double d) {
            const double kappa = d / ((c - m1) * s2 + (m2 - c) * s1);
            return kappa == 0.0 ? 29.0 : kappa;
        },
        [&](double c) { return S1 * c + S0 + S2 * c * c; });
}

// An aneuploid S phase: the linear density a0 + a1 c; eps is added to the SD interpolation's
// divisor. Each cycle keeps its own table, so that the cycles do not displace each other's.
const StripTable& LinearStrips(StripTable& t, double mg1, double sg1, double mg2, double sg2, double a0, double a1,
                               double eps) {
    const double key[StripTable::kKeys] = {mg1, sg1, mg2, sg2, a0, a1, eps};
    return Strips(
        t, key, mg1, mg2, [&](double c, double d) { return d / ((c - mg1) * sg2 + (mg2 - c) * sg1 + eps); },
        [&](double c) { return a1 * c + a0; });
}

// Sums of one broadened S-phase evaluation.
struct StripSums {
    double SG = 0, SGc = 0, SGc2 = 0, SGS = 0;
    double SGe = 0, ST = 0, STz = 0;
};

}  // namespace

void CFIT_MODEL(int16_t* point, double* params, int16_t updateFlag) {
    auto& fa = cFitArrays;
    auto& ca = cCurveArrays;
    const ModelFactors& f = gModelFactors;

    int i = *point < 1 ? 1 : *point;
    if (i > kChannels) i = kChannels;

    // Working copy, 1-based; element 0 stands in for an index that is not allocated.
    double P[kFitParams + 1];
    P[0] = 0.0;
    for (int k = 1; k <= kFitParams; ++k) P[k] = params[k - 1];

    double sink = 0.0;
    auto D = [&](int k) -> double& {
        if (k >= 1 && k <= kFitParams) return fa.FitDeriv(k, i);
        sink = 0.0;
        return sink;
    };
    auto isFree = [&](int k) { return k >= 1 && k <= fa.iNumFree; };

    const int ixG2Mean = ValidIndex(fa.ixG2Mean), ixG2SD = ValidIndex(fa.ixG2SD);
    const int ixSLin = ValidIndex(fa.ixSLin), ixSQuad = ValidIndex(fa.ixSQuad);
    const int ixOvlH = ValidIndex(fa.ixOvlHeight), ixOvlM = ValidIndex(fa.ixOvlMean),
              ixOvlSD = ValidIndex(fa.ixOvlSD);
    const char letter = fa.cModelLetter;

    double Y = 0.0;
    const double x = XDATA(i);  // the point's channel value, its DNA content
    double frac = 0.0;

    if (fa.iModelType != 2 && fa.iModelType != 4) {
        // ---- Diploid peaks ----
        const double m1 = P[2];
        const double s1 = AtLeast(P[3], 0.1);
        double m2 = P[ixG2Mean];
        const double s2 = AtLeast(P[ixG2SD], 0.1);
        const double S0 = P[5], S1 = P[ixSLin], S2 = P[ixSQuad];
        if (m1 >= m2) {
            m2 = m1 * cDataVars.dblG2G1Ratio;
            P[ixG2Mean] = m2;
        }

        double z = (x - m1) / s1;
        double q = z * z;
        if (q < 18.0) {
            const double e = Gauss(q);
            Y += P[1] * e;
            D(1) = e;
            D(2) = f.kG1 * e * z;
            D(3) = D(2) * z;
        } else {
            D(1) = D(2) = D(3) = 0.0;
        }

        z = (x - m2) / s2;
        q = z * z;
        if (q < 18.0) {
            const double e = Gauss(q);
            Y += P[4] * e;
            D(4) = e;
            D(ixG2Mean) = f.kG2 * e * z;
            if (isFree(ixG2SD))
                D(ixG2SD) = D(ixG2Mean) * z;
            else
                D(3) += D(ixG2Mean) * z * f.rG2;  // G2 SD tied to the G1 CV
        } else {
            D(4) = 0.0;
            D(ixG2Mean) = 0.0;
            if (isFree(ixG2SD)) D(ixG2SD) = 0.0;
        }

        // ---- Added peak ----
        if (letter == 'O') {
            D(ixOvlH) = D(ixOvlM) = D(ixOvlSD) = 0.0;
            const double so = AtLeast(P[ixOvlSD], 0.1);
            z = (x - P[ixOvlM]) / so;
            q = z * z;
            if (q <= 18.0) {
                const double e = Gauss(q);
                Y += P[ixOvlH] * e;
                D(ixOvlH) = e;
                D(ixOvlM) = f.kOvl * e * z;
                D(ixOvlSD) = D(ixOvlM) * z;
                if (!isFree(ixOvlSD)) D(3) += D(ixOvlSD) * f.rOvl;
            }
        }

        // ---- Diploid S phase ----
        const double w1 = 4.0 * s1, w2 = 4.0 * s2;
        auto zeroZone = [&]() {
            D(5) = 0.0;
            if (isFree(ixSLin)) D(ixSLin) = 0.0;
            if (isFree(ixSQuad)) D(ixSQuad) = 0.0;
            if (letter == 'S') D(ixOvlH) = D(ixOvlM) = D(ixOvlSD) = 0.0;
        };
        if (x < m1 - w1 || x > m2 + w2) {
            zeroZone();
        } else if (x <= m1 + w1 || x >= m2 - w2) {
            const double d = m2 - m1;
            if (!(d > 0.0)) {
                TextCopy(cResultBlock.FitMessageTitle, " ");
                TextCopy(cResultBlock.FitMessageText, "Distance from G1 to G2 <=0?!");
                cFitMisc.FitCurveWork(i) = Y;
                return;  // neither the point nor the vector is written back
            }
            const double h = d / 25.0;
            const double norm = 0.3989422 * h;
            const StripTable& strips = DiploidStrips(m1, m2, s1, s2, S0, S1, S2);
            StripSums s;
            const double sso = AtLeast(P[ixOvlSD], 0.1);
            for (int k = 0; k < 25; ++k) {
                const double c = strips.c[k];
                const double dx = x - c;
                if (!(std::fabs(dx) <= w2)) continue;
                const double kappa = strips.kappa[k];
                const double qs = (dx * kappa) * (dx * kappa);
                if (!(qs <= 16.0)) continue;
                const double g = StripKernel(qs) * kappa;
                double Sc = strips.density[k];
                if (letter == 'S') {
                    const double zp = (c - P[ixOvlM]) / sso;
                    if (zp * zp <= 16.0) {
                        const double ep = Gauss(zp * zp);
                        Sc += P[ixOvlH] * ep;
                        const double t = g * f.kOvl * ep * zp;
                        s.SGe += g * ep;
                        s.ST += t;
                        s.STz += t * zp;
                    }
                }
                s.SG += g;
                s.SGc += g * c;
                s.SGc2 += g * c * c;
                if (Sc > 0.0) s.SGS += g * Sc;
            }
            if (!(s.SGS > 0.0)) {
                zeroZone();
            } else {
                Y += norm * s.SGS;
                D(5) = norm * s.SG;
                if (isFree(ixSLin)) D(ixSLin) = norm * s.SGc;
                if (isFree(ixSQuad)) D(ixSQuad) = norm * s.SGc2;
                if (letter == 'S') {
                    D(ixOvlH) = norm * s.SGe;
                    D(ixOvlM) = norm * s.ST;
                    D(ixOvlSD) = norm * s.STz;
                }
            }
        } else {
            double Sx = S1 * x + S0 + x * x * S2;
            double e = 0.0, zs = 0.0;
            if (letter == 'S') {
                zs = (x - P[ixOvlM]) / AtLeast(P[ixOvlSD], 0.1);
                e = (zs * zs <= 18.0) ? Gauss(zs * zs) : 0.0;
                Sx += P[ixOvlH] * e;
            }
            if (!(Sx >= 0.0)) {
                zeroZone();
            } else {
                Y += Sx;
                D(5) = 1.0;
                if (isFree(ixSLin)) D(ixSLin) = x;
                if (isFree(ixSQuad)) D(ixSQuad) = x * x;
                if (letter == 'S') {
                    D(ixOvlH) = e;
                    D(ixOvlM) = f.kOvl * e * zs;
                    D(ixOvlSD) = D(ixOvlM) * zs;
                }
            }
        }

        // ---- Aneuploid cycles ----
        if (letter == 'T') {
            const double Yb = Y;
            const int ixA1H = ValidIndex(fa.ixA1Height), ixA1M = ValidIndex(fa.ixA1Mean),
                      ixA1SD = ValidIndex(fa.ixA1SD), ixA2H = ValidIndex(fa.ixA2Height),
                      ixA2M = ValidIndex(fa.ixA2Mean), ixAS0 = ValidIndex(fa.ixAS0),
                      ixAS1 = ValidIndex(fa.ixAS1);

            // A linear S phase broadened between two peaks (cycle A or B). gate is the strip
            // width (4 x the G1 SD); eps is added to the SD interpolation's divisor.
            static StripTable stripsA, stripsB;
            auto linearS = [&](StripTable& table, double mg1, double sg1, double mg2, double sg2, double a0,
                               double a1, int ix0, int ix1, double eps) {
                const double v1 = 4.0 * sg1, v2 = 4.0 * sg2;
                auto zero = [&]() {
                    D(ix0) = 0.0;
                    if (isFree(ix1)) D(ix1) = 0.0;
                };
                if (x < mg1 - v1 || x > mg2 + v2) {
                    zero();
                } else if (x <= mg1 + v1 || x >= mg2 - v2) {
                    const double h = (mg2 - mg1) / 25.0;
                    const double norm = 0.3989422 * h;
                    const StripTable& strips = LinearStrips(table, mg1, sg1, mg2, sg2, a0, a1, eps);
                    double SG = 0, SGc = 0, SGS = 0;
                    for (int k = 0; k < 25; ++k) {
                        const double c = strips.c[k];
                        const double dx = x - c;
                        if (!(std::fabs(dx) <= v1)) continue;
                        const double kappa = strips.kappa[k];
                        const double qs = (dx * kappa) * (dx * kappa);
                        if (!(qs <= 16.0)) continue;
                        const double g = Gauss(qs) * kappa;
                        const double Sc = strips.density[k];
                        SG += g;
                        SGc += g * c;
                        if (Sc > 0.0) SGS += g * Sc;
                    }
                    if (!(SGS > 0.0)) {
                        zero();
                    } else {
                        Y += norm * SGS;
                        D(ix0) = norm * SG;
                        if (isFree(ix1)) D(ix1) = norm * SGc;
                    }
                } else {
                    const double Sx = a1 * x + a0;
                    if (!(Sx >= 0.0)) {
                        zero();
                    } else {
                        Y += Sx;
                        D(ix0) = 1.0;
                        if (isFree(ix1)) D(ix1) = x;
                    }
                }
            };

            const double mA1 = P[ixA1M], sA1 = P[ixA1SD], mA2 = P[ixA2M], sA2 = fa.dblA2SD;

            double z = (x - mA1) / AtLeast(sA1, 0.1);
            if (z * z <= 16.0) {
                const double e = Gauss(z * z);
                Y += P[ixA1H] * e;
                D(ixA1H) = e;
                D(ixA1M) = f.kA1 * e * z;
                D(ixA1SD) = D(ixA1M) * z;
            } else {
                D(ixA1H) = D(ixA1M) = D(ixA1SD) = 0.0;
            }

            z = (x - mA2) / AtLeast(sA2, 0.1);
            if (z * z <= 16.0) {
                const double e = Gauss(z * z);
                Y += P[ixA2H] * e;
                D(ixA2H) = e;
                D(ixA2M) = f.kA2 * e * z;
                D(ixA1SD) += D(ixA2M) * z * f.rA2;  // the A2 SD follows the A1 SD
            } else {
                D(ixA2H) = D(ixA2M) = 0.0;
            }

            linearS(stripsA, mA1, sA1, mA2, sA2, P[ixAS0], P[ixAS1], ixAS0, ixAS1, 1e-9);

            if (fa.lgThirdCycle) {
                const int ixB1H = ValidIndex(fa.ixB1Height), ixB1M = ValidIndex(fa.ixB1Mean),
                          ixB2H = ValidIndex(fa.ixB2Height), ixB2M = ValidIndex(fa.ixB2Mean),
                          ixBS0 = ValidIndex(fa.ixBS0), ixBS1 = ValidIndex(fa.ixBS1);
                const double mB1 = P[ixB1M], sB1 = fa.dblB1SD, mB2 = P[ixB2M], sB2 = fa.dblB2SD;

                z = (x - mB1) / AtLeast(sB1, 0.1);
                if (z * z <= 16.0) {
                    const double e = Gauss(z * z);
                    Y += P[ixB1H] * e;
                    D(ixB1H) = e;
                    D(ixB1M) = f.kB1 * e * z;
                    D(ixA1SD) += D(ixB1M) * z * f.rB1;
                } else {
                    D(ixB1H) = D(ixB1M) = 0.0;
                }

                z = (x - mB2) / AtLeast(sB2, 0.1);
                if (z * z <= 16.0) {
                    const double e = Gauss(z * z);
                    Y += P[ixB2H] * e;
                    D(ixB2H) = e;
                    D(ixB2M) = f.kB2 * e * z;
                    D(ixA1SD) += D(ixB2M) * z * f.rB2;
                } else {
                    D(ixB2H) = D(ixB2M) = 0.0;
                }

                linearS(stripsB, mB1, sB1, mB2, sB2, P[ixBS0], P[ixBS1], ixBS0, ixBS1, 0.0);
            }
            if (!isFree(ixA1SD)) D(3) += D(ixA1SD) * f.rA1;  // A1 SD tied to the G1 CV
            frac = (Y - Yb) / (Y + 1e-7);
        }
    }

    if (fa.iModelType >= 2) {
        // ---- Background terms ----
        // The element holding the point's channel (element j holds channel j - 1).
        const int j = TruncBounded(AtLeast(x + 1.5, 1.0), 1, kChannels);
        const int ixDebA = ValidIndex(fa.ixDebrisAmp), ixDebS = ValidIndex(fa.ixDebrisSlope);
        double b = 0.0;

        const double t = P[ixDebS] * x / ca.DebrisMeanCh(j);
        if (t <= 9.0) {
            const double v = ca.DebrisSum(j) * ExpDecay(t);
            b = P[ixDebA] * v;
            D(ixDebA) = v;
            D(ixDebS) = -b * x / ca.DebrisMeanCh(j);
        } else {
            b = 0.0;
            D(ixDebA) = D(ixDebS) = 0.0;
        }

        if (fa.cSlicedNuclei == 'Y') {
            const int ixSl = ValidIndex(fa.ixSlicedAmp);
            double u;
            if (ca.SlicedFactor == 1.0f) {
                u = SlicedShape(i);
            } else {
                if (updateFlag) {
                    const double shape = SlicedShape(i);
                    const double denom = shape + Y;
                    if ((shape == 0.0 && Y == 0.0) || denom == 0.0)
                        ca.SlicedFraction(i) = 0.0f;
                    else
                        ca.SlicedFraction(i) =
                            static_cast<float>((ca.SlicedFraction(i) * shape + frac * Y) / denom);
                    if (i > 1) ca.SlicedFraction(i - 1) = ca.SlicedFraction(i);
                }
                const double R = ca.SlicedFraction(i);
                u = ((1.0 - R) + R * ca.SlicedFactor) * SlicedShape(i);
            }
            b += u * P[ixSl];
            D(ixSl) = u;
        }

        if (fa.iModelType == 4) {
            const int ixNH = ValidIndex(fa.ixNoisePkHeight), ixNM = ValidIndex(fa.ixNoisePkMean),
                      ixNS = ValidIndex(fa.ixNoisePkSD);
            D(ixNH) = D(ixNM) = D(ixNS) = 0.0;
            const double z = (x - P[ixNM]) / P[ixNS];
            if (z * z <= 18.0) {
                const double e = Gauss(z * z);
                b += P[ixNH] * e;
                D(ixNH) = e;
                D(ixNM) = e * z * P[ixNH] / P[ixNS];
                D(ixNS) = D(ixNM) * z;
            }
        }

        Y += b;

        const int ixCA = ValidIndex(fa.ixClumpAmp);
        if (isFree(ixCA)) {
            const int ixCS = ValidIndex(fa.ixClumpShift);
            const double a = P[ixCA];
            const float c2 = ca.AggCoef(1), c3 = ca.AggCoef(2), c4 = ca.AggCoef(3);
            const float d2 = ca.AggDCoef(1), d3 = ca.AggDCoef(2), d4 = ca.AggDCoef(3);
            auto at = [](int k) { return k < 1 ? 1 : (k > 538 ? 538 : k); };
            if (isFree(ixCS) || cFitOptions.OptAggregates == 'S') {
                const int m = TruncBounded(P[ixCS] + 0.5, -1000, 1000);
                const int j1 = at(j + m), j2 = at(j + 2 * m), j3 = at(j + 3 * m);
                const int j4 = at(j + m + 1), j5 = at(j + 2 * m + 2), j6 = at(j + 3 * m + 3);
                ca.AggCurve(j) = static_cast<float>(ca.AggDoublet(j1) * a + ca.AggTriplet(j2) * c2 +
                                                    ca.AggQuadA(j3) * c3 + ca.AggQuadB(j3) * c4);
                D(ixCA) = ca.AggDoublet(j1) + ca.AggTriplet(j2) * d2 + ca.AggQuadA(j3) * d3 +
                          ca.AggQuadB(j3) * d4;
                D(ixCS) = static_cast<float>((ca.AggDoublet(j4) * a + ca.AggTriplet(j5) * c2 +
                                              ca.AggQuadA(j6) * c3 + ca.AggQuadB(j6) * c4 - ca.AggCurve(j)) *
                                             0.1);
            } else {
                ca.AggCurve(j) = static_cast<float>(ca.AggDoublet(j) * a + ca.AggTriplet(j) * c2 +
                                                    ca.AggQuadA(j) * c3 + ca.AggQuadB(j) * c4);
                D(ixCA) = ca.AggDoublet(j) + ca.AggTriplet(j) * d2 + ca.AggQuadA(j) * d3 + ca.AggQuadB(j) * d4;
            }
            Y = ca.AggCurve(j) + Y;
        }
    }

    cFitMisc.FitCurveWork(i) = Y;
    *point = static_cast<int16_t>(i);
    for (int k = 1; k <= kFitParams; ++k) params[k - 1] = P[k];
}
