#include "engine/peakshape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"

namespace {

// Within this many of the larger SD of the two peaks (as the counts place them) the second G1 is
// no peak of its own: a peak's tail or a flank heavier than a Gaussian's puts a second Gaussian
// there.
constexpr double kSameG1SDs = 1.5;
// Each of two populations holds cells of its own outside the other one's G1 flank (this many of
// the other's SDs from its centre): at least this share of the two G1 peaks' cells.
constexpr double kFlankSDs = 2.0;
constexpr double kOwnCellsShare = 0.02;
// Populations further apart than this many SDs stand as peaks of their own whatever the shape of
// the diploid G1: they are not judged here.
constexpr double kJudgedSDs = 5.0;
// The counts compared reach this many SDs beyond each peak.
constexpr double kWindowSDs = 4.0;
constexpr double kMinReach = 6.0;
// Two peaks must beat one shaped peak by this much of the criterion besides the charge for their
// parameters: very strong evidence, not a toss-up (on the usual scale 6 to 10 is strong, more
// is very strong).
constexpr double kMinEvidence = 10.0;
// The local background under the peaks: a level, a slope and the step of the S phase that starts
// at the G1 peak. One shaped peak: two areas (core and heavier flanks), centre, SD, tail, width of
// the flanks. Two peaks: two areas, two centres, one CV.
constexpr int kBackgroundTerms = 3;
constexpr int kOnePeakParams = kBackgroundTerms + 7;
constexpr int kTwoPeaksParams = kBackgroundTerms + 5;
// Fewer channels than the models have parameters, and a few to spare, tell nothing of the shape.
constexpr int kMinPoints = kOnePeakParams + 4;
// The simplex searches stop here at the latest (they settle in a few hundred steps).
constexpr int kOnePeakEvaluations = 600;
constexpr int kTwoPeaksEvaluations = 300;
// A simplex whose chi-squares differ by less than this share has settled: the verdict turns on
// differences of several units.
constexpr double kSettled = 1e-4;

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// log Phi(u), also where Phi underflows (its asymptote there).
double LogPhi(double u) {
    if (u > -30.0) return std::log(std::max(Phi(u), 1e-300));
    return -0.5 * u * u - std::log(-u * std::sqrt(2.0 * std::numbers::pi));
}

// The distribution function of a Gaussian (mean, sd) convolved with an exponential of scale tau
// (a right tail), at x.
double TailedCdf(double x, double mean, double sd, double tau) {
    const double z = (x - mean) / sd;
    const double e = -(x - mean) / tau + 0.5 * (sd / tau) * (sd / tau);
    // Far below the peak exp(e) overflows where Phi is tiny: their product through logs there.
    if (e < 600.0) return Phi(z) - std::exp(e) * Phi(z - sd / tau);
    return Phi(z) - std::exp(e + LogPhi(z - sd / tau));
}

struct Counts {
    std::vector<double> x, y, w;  // channel value, count, weight of the chi-square
};

// Least squares of the counts on basis columns (weights of the counts), the columns whose
// coefficients must not be negative dropped one by one when the solution makes them so. Returns
// the chi-square.
double LinearChiSquare(const Counts& c, std::vector<std::vector<double>>& basis, int nonNegative,
                       std::vector<double>* coefficients = nullptr) {
    const int n = static_cast<int>(c.x.size());
    const int k = static_cast<int>(basis.size());
    std::vector<bool> used(k, true);
    for (int round = 0; round <= k; ++round) {
        std::vector<int> cols;
        for (int j = 0; j < k; ++j)
            if (used[j]) cols.push_back(j);
        const int m = static_cast<int>(cols.size());
        std::vector<double> a(m * m, 0.0), r(m, 0.0);
        for (int i = 0; i < n; ++i)
            for (int p = 0; p < m; ++p) {
                const double bp = basis[cols[p]][i] * c.w[i];
                r[p] += bp * c.y[i];
                for (int q = 0; q < m; ++q) a[p * m + q] += bp * basis[cols[q]][i];
            }
        // Gaussian elimination with partial pivoting; a column the others make (next to) redundant
        // gets no weight.
        std::vector<double> coef(m, 0.0);
        std::vector<int> order(m);
        for (int p = 0; p < m; ++p) order[p] = p;
        for (int p = 0; p < m; ++p) {
            int best = p;
            for (int q = p + 1; q < m; ++q)
                if (std::fabs(a[q * m + p]) > std::fabs(a[best * m + p])) best = q;
            if (!(std::fabs(a[best * m + p]) > 1e-12)) continue;
            if (best != p) {
                for (int q = 0; q < m; ++q) std::swap(a[p * m + q], a[best * m + q]);
                std::swap(r[p], r[best]);
            }
            for (int q = p + 1; q < m; ++q) {
                const double f = a[q * m + p] / a[p * m + p];
                for (int t = p; t < m; ++t) a[q * m + t] -= f * a[p * m + t];
                r[q] -= f * r[p];
            }
        }
        for (int p = m - 1; p >= 0; --p) {
            if (!(std::fabs(a[p * m + p]) > 1e-12)) continue;
            double s = r[p];
            for (int q = p + 1; q < m; ++q) s -= a[p * m + q] * coef[q];
            coef[p] = s / a[p * m + p];
        }
        int worst = -1;
        for (int p = 0; p < m; ++p)
            if (cols[p] < nonNegative && coef[p] < 0.0 && (worst < 0 || coef[p] < coef[worst])) worst = p;
        if (worst >= 0) {
            used[cols[worst]] = false;
            continue;
        }
        if (coefficients != nullptr) {
            coefficients->assign(k, 0.0);
            for (int p = 0; p < m; ++p) (*coefficients)[cols[p]] = coef[p];
        }
        double chi = 0.0;
        for (int i = 0; i < n; ++i) {
            double model = 0.0;
            for (int p = 0; p < m; ++p) model += coef[p] * basis[cols[p]][i];
            const double d = c.y[i] - model;
            chi += d * d * c.w[i];
        }
        return chi;
    }
    if (coefficients != nullptr) coefficients->assign(k, 0.0);
    return INFINITY;
}

// The background columns: level, slope, and the S phase's step at the G1 peak (centre, SD).
void AddBackground(const Counts& c, double centre, double sd, std::vector<std::vector<double>>& basis) {
    const int n = static_cast<int>(c.x.size());
    std::vector<double> level(n, 1.0), slope(n), step(n);
    for (int i = 0; i < n; ++i) {
        slope[i] = (c.x[i] - centre) / std::max(sd, 0.5);
        step[i] = Phi((c.x[i] - centre) / std::max(sd, 0.3));
    }
    basis.push_back(std::move(step));  // the S phase lies above the G1: not negative
    basis.push_back(std::move(level));
    basis.push_back(std::move(slope));
}

// The shares of that peak in each channel of the counts (consecutive channels: each edge's
// distribution function worked out once).
void PeakBins(const Counts& c, double mean, double sd, double tau, std::vector<double>& bins) {
    const int n = static_cast<int>(c.x.size());
    bins.assign(n, 0.0);
    if (!(sd > 0.0) || n == 0) return;
    const auto cdf = [&](double x) {
        if (std::fabs(tau) < 0.05 * sd) return Phi((x - mean) / sd);
        if (tau > 0.0) return TailedCdf(x, mean, sd, tau);
        return 1.0 - TailedCdf(-x, -mean, sd, -tau);
    };
    double below = cdf(c.x[0] - 0.5);
    for (int i = 0; i < n; ++i) {
        const double above = cdf(c.x[i] + 0.5);
        bins[i] = above - below;
        below = above;
    }
}

// One peak (centre m, SD s, tail tau) with heavier flanks (the same peak r times as wide, its own
// tail tau2), over the background: its chi-square.
double OnePeakChi(const Counts& c, double m, double s, double tau, double r, double tau2) {
    std::vector<std::vector<double>> basis(2);
    PeakBins(c, m, s, tau, basis[0]);
    PeakBins(c, m, s * r, tau2, basis[1]);
    AddBackground(c, m, s, basis);
    return LinearChiSquare(c, basis, 3);
}

// Two Gaussian peaks of one CV over the background: their chi-square.
double TwoPeaksChi(const Counts& c, double m1, double s1, double m2, double* area1 = nullptr, double* area2 = nullptr) {
    const double s2 = s1 * m2 / m1;
    std::vector<std::vector<double>> basis(2);
    PeakBins(c, m1, s1, 0.0, basis[0]);
    PeakBins(c, m2, s2, 0.0, basis[1]);
    const bool firstLower = m1 <= m2;
    AddBackground(c, firstLower ? m1 : m2, firstLower ? s1 : s2, basis);
    std::vector<double> coef;
    const double chi = LinearChiSquare(c, basis, 3, &coef);
    if (area1 != nullptr) *area1 = coef[0];
    if (area2 != nullptr) *area2 = coef[1];
    return chi;
}

// Nelder-Mead simplex minimum of f over d dimensions from `start` with steps `step`.
template <std::size_t D, class F>
double Minimise(F f, std::array<double, D> start, const std::array<double, D>& step, int evaluations,
                std::array<double, D>* at = nullptr) {
    std::array<std::array<double, D>, D + 1> p{};
    std::array<double, D + 1> v{};
    for (std::size_t i = 0; i <= D; ++i) {
        p[i] = start;
        if (i > 0) p[i][i - 1] += step[i - 1];
        v[i] = f(p[i]);
    }
    int used = static_cast<int>(D) + 1;
    while (used < evaluations) {
        std::array<std::size_t, D + 1> o{};
        for (std::size_t i = 0; i <= D; ++i) o[i] = i;
        std::sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
        const std::size_t best = o[0], worst = o[D], second = o[D - 1];
        if (std::fabs(v[worst] - v[best]) <= kSettled * (1.0 + std::fabs(v[best]))) break;
        std::array<double, D> mid{};
        for (std::size_t i = 0; i <= D; ++i)
            if (i != worst)
                for (std::size_t k = 0; k < D; ++k) mid[k] += p[i][k] / D;
        const auto along = [&](double t) {
            std::array<double, D> q{};
            for (std::size_t k = 0; k < D; ++k) q[k] = mid[k] + t * (p[worst][k] - mid[k]);
            return q;
        };
        const std::array<double, D> refl = along(-1.0);
        const double fr = f(refl);
        ++used;
        if (fr < v[best]) {
            const std::array<double, D> exp = along(-2.0);
            const double fe = f(exp);
            ++used;
            if (fe < fr) {
                p[worst] = exp;
                v[worst] = fe;
            } else {
                p[worst] = refl;
                v[worst] = fr;
            }
        } else if (fr < v[second]) {
            p[worst] = refl;
            v[worst] = fr;
        } else {
            const std::array<double, D> con = along(fr < v[worst] ? -0.5 : 0.5);
            const double fc = f(con);
            ++used;
            if (fc < std::min(fr, v[worst])) {
                p[worst] = con;
                v[worst] = fc;
            } else {
                for (std::size_t i = 0; i <= D; ++i) {
                    if (i == best) continue;
                    for (std::size_t k = 0; k < D; ++k) p[i][k] = p[best][k] + 0.5 * (p[i][k] - p[best][k]);
                    v[i] = f(p[i]);
                    ++used;
                }
            }
        }
    }
    const std::size_t best = static_cast<std::size_t>(std::min_element(v.begin(), v.end()) - v.begin());
    if (at != nullptr) *at = p[best];
    return v[best];
}

double P(int ix) { return (ix >= 1 && ix <= 28) ? cFitParams.FitParam(ix) : 0.0; }

// This automatic run found a second population beside the diploid G1 to be only the G1 peak's
// shape: the one cycle fitted after it leaves the same counts over its G1 peak, and they are not
// named as a peak it left out (its window and start differ a little, and so could its verdict).
bool gShapeFound = false;
EngineResetRegistration gResetShapeFound(&ForgetPeakShapeVerdict);

}  // namespace

bool ComparePeakShapes(double m1, double s1, double m2, double s2, PeakShapeComparison* out) {
    *out = PeakShapeComparison{};
    if (!(m1 > 0.0) || !(m2 > 0.0) || !(s1 > 0.0) || !(s2 > 0.0)) return false;
    const int points = std::clamp<int>(cFitArrays.iNumPoints, 0, kChannels);
    if (points < 2) return false;
    // A narrow peak is looked at over a few channels more: its shape shows in them.
    const double reach1 = std::max(kWindowSDs * s1, kMinReach), reach2 = std::max(kWindowSDs * s2, kMinReach);
    const double lo = std::max<double>(XDATA(1), std::min(m1 - reach1, m2 - reach2));
    const double hi = std::min<double>(XDATA(points), std::max(m1 + reach1, m2 + reach2));
    Counts c;
    for (int e = std::max(1, static_cast<int>(std::ceil(lo)) + 1); e <= kChannels && e - 1 <= hi; ++e) {
        const double y = RawHistogram(e);
        if (!std::isfinite(y)) return false;
        c.x.push_back(e - 1.0);
        c.y.push_back(y);
        c.w.push_back(1.0 / std::max(y, 1.0));
    }
    const int n = static_cast<int>(c.x.size());
    out->points = n;
    // Fewer channels than the models have parameters, and a few to spare, show no second peak.
    if (n < kMinPoints) return true;

    // One shaped peak, started at the taller of the two (the first): with a tail toward the
    // other, without a tail but with heavier flanks, and with a tail on its flanks alone.
    const double tall = m1, sd = std::min(s1, s2);
    const auto one = [&](const std::array<double, 5>& q) -> double {
        const double s = std::exp(q[1]);
        const double tau = std::clamp(q[2], -4.0, 4.0) * s;
        const double r = 1.0 + 3.0 / (1.0 + std::exp(-q[3]));
        const double tau2 = std::clamp(q[4], -4.0, 4.0) * s;
        if (!(s > 0.2) || s > 4.0 * std::max(s1, s2)) return INFINITY;
        return OnePeakChi(c, q[0], s, tau, r, tau2);
    };
    const double toward = std::clamp((m2 - m1) / sd, -3.0, 3.0);
    double chiOne = INFINITY;
    for (const std::array<double, 5>& start : {std::array<double, 5>{tall, std::log(sd), toward, 0.0, toward},
                                               std::array<double, 5>{tall, std::log(sd), 0.0, -1.0, 0.0},
                                               std::array<double, 5>{tall, std::log(sd), 0.0, 0.0, toward}})
        chiOne = std::min(chiOne, Minimise<5>(one, start, {0.5 * sd, 0.3, 0.5, 1.0, 0.5}, kOnePeakEvaluations));

    const auto two = [&](const std::array<double, 3>& q) -> double {
        const double s = std::exp(q[1]);
        if (!(s > 0.2) || !(q[0] > 0.0) || !(q[2] > 0.0)) return INFINITY;
        return TwoPeaksChi(c, q[0], s, q[2]);
    };
    std::array<double, 3> at{};
    const double chiTwo = Minimise<3>(two, {m1, std::log(s1), m2}, {0.3 * s1, 0.2, 0.3 * s1}, kTwoPeaksEvaluations, &at);
    out->m1 = at[0];
    out->s1 = std::exp(at[1]);
    out->m2 = at[2];
    out->s2 = out->s1 * at[2] / at[0];
    TwoPeaksChi(c, out->m1, out->s1, out->m2, &out->area1, &out->area2);

    out->chiOnePeak = chiOne;
    out->chiTwoPeaks = chiTwo;
    const double charge = std::log(static_cast<double>(n));
    out->evidence = (chiOne + kOnePeakParams * charge) - (chiTwo + kTwoPeaksParams * charge);
    return std::isfinite(chiOne) && std::isfinite(chiTwo);
}

namespace {

// The verdict on two peaks near each other (the diploid G1 at m1 and another at m2, each with its
// SD): only the shape of one peak unless the counts show two peaks apart by more than 1.5 SDs,
// the second holding cells of its own outside the first one's flank, and two peaks fit the counts
// clearly better than one shaped peak, its charge for every parameter paid.
bool OnlyPeakShape(double m1, double s1, double m2, double s2) {
    if (std::fabs(m2 - m1) > kJudgedSDs * std::max(s1, s2)) return false;
    PeakShapeComparison cmp;
    if (!ComparePeakShapes(m1, s1, m2, s2, &cmp)) return false;
    if (cmp.points < kMinPoints) return true;
    if (std::fabs(cmp.m2 - cmp.m1) < kSameG1SDs * std::max(cmp.s1, cmp.s2)) return true;
    // The cells of each peak outside the other one's flank (kFlankSDs of its SDs from its centre).
    const bool secondAbove = cmp.m2 > cmp.m1;
    const auto outside = [&](double mean, double sd, double from, double fromSd, bool above) {
        const double z = ((above ? from + kFlankSDs * fromSd : from - kFlankSDs * fromSd) - mean) / sd;
        return above ? 1.0 - Phi(z) : Phi(z);
    };
    const double both = cmp.area1 + cmp.area2;
    const double own1 = cmp.area1 * outside(cmp.m1, cmp.s1, cmp.m2, cmp.s2, !secondAbove);
    const double own2 = cmp.area2 * outside(cmp.m2, cmp.s2, cmp.m1, cmp.s1, secondAbove);
    if (!(both > 0.0) || std::min(own1, own2) < kOwnCellsShare * both) return true;
    return cmp.evidence < kMinEvidence;
}

}  // namespace

bool SecondPopulationIsPeakShape() {
    const auto& fa = cFitArrays;
    if (fa.cModelLetter != 'T') return false;
    const double m1 = P(2), s1 = std::fabs(P(3)), m2 = P(fa.ixA1Mean), s2 = std::fabs(P(fa.ixA1SD));
    if (!(m1 > 0.0) || !(m2 > 0.0) || !(s1 > 0.0) || !(s2 > 0.0)) return false;
    // The one shaped peak is looked for where the taller of the two G1 peaks stands.
    const bool dipTaller = std::fabs(P(1)) * s1 >= std::fabs(P(fa.ixA1Height)) * s2;
    const bool shape = dipTaller ? OnlyPeakShape(m1, s1, m2, s2) : OnlyPeakShape(m2, s2, m1, s1);
    if (shape) gShapeFound = true;
    return shape;
}

bool ExcessIsG1PeakShape(double centre) {
    const double g1 = P(2), sd = std::fabs(P(3));
    if (!(g1 > 0.0) || !(sd > 0.0) || !(centre > 0.0)) return false;
    if (gShapeFound && std::fabs(centre - g1) <= kJudgedSDs * sd) return true;
    return OnlyPeakShape(g1, sd, centre, sd * centre / g1);
}

void ForgetPeakShapeVerdict() { gShapeFound = false; }
