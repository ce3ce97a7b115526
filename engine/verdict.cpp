#include "engine/verdict.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fourcmisfit.h"
#include "engine/ownaggregates.h"
#include "engine/resultcheck.h"
#include "engine/unfittedpeak.h"

FitVerdict cFitVerdict;

namespace {
// The rules a measuring run switched off (none in the program).
std::bitset<static_cast<std::size_t>(VerdictRule::Count)> gRulesOff;
// The rules that decided something (a branch taken; a condition within one consulted).
std::bitset<static_cast<std::size_t>(VerdictRule::Count)> gRulesFired;

// Notes that a branch's rule decided: always true.
bool Fired(VerdictRule rule) {
    gRulesFired.set(static_cast<std::size_t>(rule));
    return true;
}
constexpr const char* kRuleNames[] = {"hump", "implausible", "nocycle", "nopeak", "swap", "g1ong2",
                                      "shape", "explained", "g1below", "unfitted", "g1split",
                                      "fourc", "shown", "shownpeak", "leftout", "g2m", "aggregates",
                                      "g2aggregates", "foldedg2", "excessshape", "close", "heavydebris",
                                      "samesds", "humpg2", "broadbelow",
                                      "g2ratio", "lastexplained", "g1window", "movedg2", "broadong1", "failedtrial", "failedfold", "g2exchange", "debrispeak", "g2shoulder", "ownwidth", "aftershape", "broadnear", "shapewidths", "sphasepeak", "fitshown", "highpeak", "offscaleg2", "g1search"};
static_assert(std::size(kRuleNames) == static_cast<std::size_t>(VerdictRule::Count));
}  // namespace

// A condition within a branch is asked last, where it decides: it counts as deciding there.
bool VerdictRuleOn(VerdictRule rule) {
    Fired(rule);
    return !gRulesOff.test(static_cast<std::size_t>(rule));
}

// test seam: the verdict table's measuring runs skip the rows a rule did not decide.
std::string TakeFiredVerdictRules() {
    std::string names;
    for (std::size_t k = 0; k < std::size(kRuleNames); ++k)
        if (gRulesFired.test(k)) names += (names.empty() ? "" : ",") + std::string(kRuleNames[k]);
    gRulesFired.reset();
    return names;
}

// test seam: the verdict table's measuring runs switch rules off by name.
bool SwitchVerdictRulesOff(const char* names) {
    gRulesOff.reset();
    bool known = true;
    for (const char* at = names; at != nullptr && *at != '\0';) {
        const char* end = std::strchr(at, ',');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - at) : std::strlen(at);
        std::size_t k = 0;
        while (k < std::size(kRuleNames) && !(std::strlen(kRuleNames[k]) == length && std::strncmp(kRuleNames[k], at, length) == 0)) ++k;
        if (k < std::size(kRuleNames))
            gRulesOff.set(k);
        else if (length > 0)
            known = false;
        at = end != nullptr ? end + 1 : nullptr;
    }
    return known;
}

namespace {

void ForgetVerdict() { cFitVerdict = FitVerdict{}; }
EngineResetRegistration gResetVerdict(&ForgetVerdict);

constexpr auto P = FitParamOrZero;

bool PeakModeIs(const char* mode) { return TextView(cPeakParams.PeakMode) == mode; }

// ---- The criterion ------------------------------------------------------------------------------
// Two readings of the same counts are weighed by the Bayesian information criterion on the
// chi-square of the counts (their Poisson deviance, to second order): chi-square plus ln(n) for
// each parameter. A reading with a second population must win by this much besides that charge
// (positive to strong evidence on the usual scale, where 2 to 6 is positive and 6 to 10 strong).
// The charge already counts every parameter a reading adds, at ln(n) each, and the population
// must also hold cells of its own (below); a margin of 10 on top of that lost two populations
// 1.7 G1 SDs apart of 20,000 events, whose window holds few channels, while no one-population
// histogram of the tables gained a population between 5 and 10. One value serves every
// comparison: a second population is earned or it is not.
constexpr double kMinEvidence = 5.0;
// A peak's flank: this many of its SDs from its centre.
constexpr double kFlankSDs = 2.0;
// Where the one-population reading is another curve under the peak (the S phase and debris, the
// sample's own doublets), the peak's cells of its own are at least this share of the counts on it
// (within `kFlankSDs` of its SDs): the explanation holds less than half of them.
constexpr double kOwnShare = 0.5;

// The share of the counts on a peak (centre m, SD s, within kFlankSDs SDs) that a peak of `area`
// cells holds: its cells of its own.
double OwnShare(const std::vector<double>& x, const std::vector<double>& y, double m, double s, double area) {
    double on = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i] - m) <= kFlankSDs * s) on += y[i];
    const double inside = area * (1.0 - std::erfc(kFlankSDs / std::numbers::sqrt2));
    return on > 0.0 ? inside / on : 0.0;
}

// ---- The peak's own shape ------------------------------------------------------------------------
// A second G1 within this many SDs of the diploid G1 may be that peak's shape (a tail or heavier
// flanks put a second Gaussian there); a population further away is a peak of its own whatever
// the shape of the G1, and is never cleared as one.
constexpr double kJudgedSDs = 3.0;
// The excess a tail leaves over a Gaussian G1 is centred up to this many SDs from it: an excess
// that far is compared, and cleared as the peak's shape only where two peaks fitted there stand
// less than `kJudgedSDs` apart.
constexpr double kTailReachSDs = 5.0;
// Within this many of the larger SD of the two (as the counts place them) the second G1 is no
// peak of its own. A broad, skewed yeast G1 of one population, which no shaped peak fits, is read
// as two Gaussians 1.40 to 1.44 of their SDs apart at every gain and count of the tables; real
// mixtures of two populations 1 to 2 G1 SDs apart are read 1.2 to 1.55 apart. The two overlap:
// no one histogram tells them apart there, and the bound lies just above the one-population
// readings, so that a yeast G1 is not split and mixtures read further apart keep their population.
constexpr double kSameG1SDs = 1.45;
// The counts compared reach this many SDs beyond each peak, and at least this many channels.
constexpr double kShapeWindowSDs = 4.0;
constexpr double kMinReach = 6.0;
// The local background under the peaks: a level, a slope and the step of the S phase that starts
// at the G1 peak. One shaped peak: two areas (core and heavier flanks), centre, SD, tail, width of
// the flanks, tail of the flanks; or, with a tail alone, its area, centre, SD and tail (each
// reading charged for its own parameters, the better one taken). Two peaks: two areas, two
// centres, one CV (or each its own SD: one parameter more).
constexpr int kBackgroundTerms = 3;
constexpr int kOnePeakParams = kBackgroundTerms + 7;
constexpr int kTailedPeakParams = kBackgroundTerms + 4;
constexpr int kTwoPeaksParams = kBackgroundTerms + 5;
// Fewer channels than the models have parameters, and a few to spare, tell nothing of the shape.
constexpr int kMinShapePoints = kOnePeakParams + 4;
// Populations of one sample have G1 peaks of about the same CV: a hypodiploid population with a
// cycle of its own is no broader than the diploid G1. Apoptotic humps are two to three times as
// wide as the G1 beside them; a peak this many times as wide is no G1 of a population of that
// sample. Two such peaks of unlike widths (two samples, one a yeast's or a BrdU sample's broad
// G1 beside a cell line's narrow one) are also read as two peaks each of its own width.
constexpr double kBroadCVRatio = 1.7;

// ---- The damped least-squares fit of the readings ------------------------------------------------
// The program's fitting method (Marquardt): the damping starts small, is cut tenfold after a step
// that lowers the chi-square and raised tenfold after one that does not; the fit has settled when
// a step gains less than this share of the chi-square (the verdict turns on differences of
// several units), or when no damping up to the limit finds a better point.
constexpr double kStartDamping = 1e-3;
constexpr double kDampingLimit = 1e6;
constexpr double kSettled = 1e-4;
constexpr int kMaxSteps = 40;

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

// The counts of the histogram analysed (`RawHistogram`) at the channel values lo..hi; false where
// one is not a number.
bool ReadCounts(double lo, double hi, Counts* c) {
    for (int e = std::max(1, static_cast<int>(std::ceil(lo)) + 1); e <= kChannels && e - 1 <= hi; ++e) {
        const double y = RawHistogram(e);
        if (!std::isfinite(y)) return false;
        c->x.push_back(e - 1.0);
        c->y.push_back(y);
        c->w.push_back(1.0 / std::max(y, 1.0));
    }
    return true;
}

// Least squares of the counts on basis columns (weights of the counts), the columns whose
// coefficients must not be negative dropped one by one when the solution makes them so. Returns
// the chi-square.
double LinearChiSquare(const Counts& c, std::vector<std::vector<double>>& basis, int nonNegative,
                       std::vector<double>* coefficients = nullptr, std::vector<double>* residuals = nullptr) {
    const int n = static_cast<int>(c.x.size());
    const int k = static_cast<int>(basis.size());
    std::vector<bool> used(k, true);
    for (int round = 0; round <= k; ++round) {
        std::vector<int> cols;
        for (int j = 0; j < k; ++j)
            if (used[j]) cols.push_back(j);
        const int m = static_cast<int>(cols.size());
        std::vector<double> a(m * m, 0.0), r(m, 0.0);
        // The normal equations, each entry a sum over the counts in their order: column by
        // column, the weighted column read once.
        std::vector<double> weighted(static_cast<std::size_t>(n));
        for (int p = 0; p < m; ++p) {
            const double* bp = basis[cols[p]].data();
            for (int i = 0; i < n; ++i) weighted[i] = bp[i] * c.w[i];
            double sum = 0.0;
            for (int i = 0; i < n; ++i) sum += weighted[i] * c.y[i];
            r[p] = sum;
            for (int q = 0; q < m; ++q) {
                const double* bq = basis[cols[q]].data();
                double dot = 0.0;
                for (int i = 0; i < n; ++i) dot += weighted[i] * bq[i];
                a[p * m + q] = dot;
            }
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
        if (residuals != nullptr) residuals->assign(n, 0.0);
        for (int i = 0; i < n; ++i) {
            double model = 0.0;
            for (int p = 0; p < m; ++p) model += coef[p] * basis[cols[p]][i];
            const double d = c.y[i] - model;
            chi += d * d * c.w[i];
            if (residuals != nullptr) (*residuals)[i] = d * std::sqrt(c.w[i]);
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
// tail tau2), over the background, and beside it the peak `besides` (its shares of the channels)
// where one is given: their chi-square.
double OnePeakChi(const Counts& c, double m, double s, double tau, double r, double tau2,
                  std::vector<double>* residuals = nullptr, std::vector<double> besides = {}) {
    std::vector<std::vector<double>> basis(2);
    PeakBins(c, m, s, tau, basis[0]);
    PeakBins(c, m, s * r, tau2, basis[1]);
    if (!besides.empty()) basis.push_back(std::move(besides));
    const int peaks = static_cast<int>(basis.size());
    AddBackground(c, m, s, basis);
    return LinearChiSquare(c, basis, peaks + 1, nullptr, residuals);
}

// Two Gaussian peaks over the background, the second of the first one's CV or of SD `s2` where one
// is given: their chi-square.
double TwoPeaksChi(const Counts& c, double m1, double s1, double m2, double* area1 = nullptr, double* area2 = nullptr,
                   std::vector<double>* residuals = nullptr, double s2 = 0.0) {
    if (!(s2 > 0.0)) s2 = s1 * m2 / m1;
    std::vector<std::vector<double>> basis(2);
    PeakBins(c, m1, s1, 0.0, basis[0]);
    PeakBins(c, m2, s2, 0.0, basis[1]);
    const bool firstLower = m1 <= m2;
    AddBackground(c, firstLower ? m1 : m2, firstLower ? s1 : s2, basis);
    std::vector<double> coef;
    const double chi = LinearChiSquare(c, basis, 3, &coef, residuals);
    if (area1 != nullptr) *area1 = coef[0];
    if (area2 != nullptr) *area2 = coef[1];
    return chi;
}

// The damped least-squares minimum of a chi-square over D parameters: `residuals(q, r)` gives the
// weighted residuals at q and returns their sum of squares (not finite where q is no model).
// Derivatives by forward differences of `step` / 100 (the parameters' scales).
// A fit whose chi-square falls below `enough` stops there: the caller only asks whether it does.
template <std::size_t D, class R>
double Marquardt(R residuals, std::array<double, D> q, const std::array<double, D>& step,
                 std::array<double, D>* at = nullptr, double enough = -INFINITY) {
    std::vector<double> r, rk, rt;
    double chi = residuals(q, r);
    if (!std::isfinite(chi) || chi < enough) {
        if (at != nullptr) *at = q;
        return chi;
    }
    const std::size_t n = r.size();
    std::vector<std::array<double, D>> jac(n);
    double lambda = kStartDamping;
    for (int it = 0; it < kMaxSteps; ++it) {
        for (std::size_t k = 0; k < D; ++k) {
            std::array<double, D> qk = q;
            double h = step[k] * 1e-2;
            qk[k] += h;
            if (!std::isfinite(residuals(qk, rk))) {
                h = -h;
                qk[k] = q[k] + h;
                if (!std::isfinite(residuals(qk, rk))) rk = r;
            }
            for (std::size_t i = 0; i < n; ++i) jac[i][k] = (rk[i] - r[i]) / h;
        }
        std::array<std::array<double, D>, D> a{};
        std::array<double, D> g{};
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t p = 0; p < D; ++p) {
                g[p] += jac[i][p] * r[i];
                for (std::size_t s = 0; s < D; ++s) a[p][s] += jac[i][p] * jac[i][s];
            }
        bool better = false;
        double gained = 0.0;
        while (lambda <= kDampingLimit) {
            // Solve (A + lambda diag A) d = -g by elimination with partial pivoting.
            std::array<std::array<double, D + 1>, D> m{};
            for (std::size_t p = 0; p < D; ++p) {
                for (std::size_t s = 0; s < D; ++s) m[p][s] = a[p][s];
                m[p][p] += lambda * std::max(a[p][p], 1e-12);
                m[p][D] = -g[p];
            }
            bool singular = false;
            for (std::size_t p = 0; p < D && !singular; ++p) {
                std::size_t best = p;
                for (std::size_t s = p + 1; s < D; ++s)
                    if (std::fabs(m[s][p]) > std::fabs(m[best][p])) best = s;
                if (!(std::fabs(m[best][p]) > 1e-300)) {
                    singular = true;
                    break;
                }
                std::swap(m[p], m[best]);
                for (std::size_t s = p + 1; s < D; ++s) {
                    const double f = m[s][p] / m[p][p];
                    for (std::size_t t = p; t <= D; ++t) m[s][t] -= f * m[p][t];
                }
            }
            std::array<double, D> trial = q;
            if (!singular) {
                std::array<double, D> d{};
                for (std::size_t p = D; p-- > 0;) {
                    double s = m[p][D];
                    for (std::size_t t = p + 1; t < D; ++t) s -= m[p][t] * d[t];
                    d[p] = s / m[p][p];
                }
                for (std::size_t p = 0; p < D; ++p) trial[p] += d[p];
            }
            const double chiTrial = singular ? INFINITY : residuals(trial, rt);
            if (std::isfinite(chiTrial) && chiTrial < chi) {
                gained = chi - chiTrial;
                q = trial;
                chi = chiTrial;
                r.swap(rt);
                lambda = std::max(lambda / 10.0, 1e-12);
                better = true;
                break;
            }
            lambda *= 10.0;
        }
        if (!better || gained <= kSettled * (1.0 + chi) || chi < enough) break;
    }
    if (at != nullptr) *at = q;
    return chi;
}

// The two readings of the counts around two G1 peaks near each other: two Gaussian peaks, or one
// peak carrying a tail on either side and heavier flanks (each over the same local background of
// debris and S phase). The two peaks are fitted first: where they stand too close or hold too few
// cells of their own, the shaped peak need not be fitted at all.
struct PeakShapeWindow {
    Counts c;
    double m1 = 0.0, s1 = 0.0, m2 = 0.0, s2 = 0.0;  // the peaks given, the taller first
    bool ownWidths = false;                          // two peaks are also read each at its own width
};

// The counts (`RawHistogram` over the fit points) around the peaks at channel values m1 (the
// taller) and m2 with SDs s1 and s2; false where the peaks given are no peaks.
bool ReadPeakShapeWindow(double m1, double s1, double m2, double s2, PeakShapeWindow* w) {
    if (!(m1 > 0.0) || !(m2 > 0.0) || !(s1 > 0.0) || !(s2 > 0.0)) return false;
    const int points = std::clamp<int>(cFitArrays.iNumPoints, 0, kChannels);
    if (points < 2) return false;
    // A narrow peak is looked at over a few channels more: its shape shows in them.
    const double reach1 = std::max(kShapeWindowSDs * s1, kMinReach), reach2 = std::max(kShapeWindowSDs * s2, kMinReach);
    const double lo = std::max<double>(XDATA(1), std::min(m1 - reach1, m2 - reach2));
    const double hi = std::min<double>(XDATA(points), std::max(m1 + reach1, m2 + reach2));
    w->m1 = m1, w->s1 = s1, w->m2 = m2, w->s2 = s2;
    return ReadCounts(lo, hi, &w->c);
}

// Two Gaussian peaks of one CV fitted to the window: their chi-square, and the peaks in *fitted
// (centres, SDs, cells). Where the window asks for it, also two peaks each of its own width (one
// parameter more, `ownWidths`), where that reading is the better by the criterion.
struct TwoPeaks {
    double chi = INFINITY;
    double m1 = 0.0, s1 = 0.0, m2 = 0.0, s2 = 0.0, area1 = 0.0, area2 = 0.0;
    bool ownWidths = false;
};
TwoPeaks FitTwoPeaks(const PeakShapeWindow& w) {
    const Counts& c = w.c;
    const double m1 = w.m1, s1 = w.s1, m2 = w.m2, sd = std::min(w.s1, w.s2);
    const auto two = [&](const std::array<double, 3>& q, std::vector<double>& r) -> double {
        const double s = std::exp(q[1]);
        if (!(s > 0.2) || !(q[0] > 0.0) || !(q[2] > 0.0) || !std::isfinite(s)) return INFINITY;
        return TwoPeaksChi(c, q[0], s, q[2], nullptr, nullptr, &r);
    };
    // Two peaks get as fair a trial as one shaped peak: besides the peaks given, a start with the
    // second two SDs from the taller on its side (a fit from the peaks given can lose the second
    // in the taller's flank and end with no cells in it).
    std::array<double, 3> at{};
    TwoPeaks fit;
    fit.chi = Marquardt<3>(two, {m1, std::log(s1), m2}, {0.3 * s1, 0.2, 0.3 * s1}, &at);
    {
        std::array<double, 3> at2{};
        const double side = m2 >= m1 ? 1.0 : -1.0;
        const double chi2 = Marquardt<3>(two, {m1, std::log(sd), m1 + side * 2.0 * sd}, {0.3 * sd, 0.2, 0.3 * sd}, &at2);
        if (chi2 < fit.chi) {
            fit.chi = chi2;
            at = at2;
        }
    }
    fit.m1 = at[0];
    fit.s1 = std::exp(at[1]);
    fit.m2 = at[2];
    fit.s2 = fit.s1 * at[2] / at[0];
    if (w.ownWidths) {
        const auto own = [&](const std::array<double, 4>& q, std::vector<double>& r) -> double {
            const double sa = std::exp(q[1]), sb = std::exp(q[3]);
            if (!(sa > 0.2) || !(sb > 0.2) || !std::isfinite(sa) || !std::isfinite(sb) || !(q[0] > 0.0) || !(q[2] > 0.0))
                return INFINITY;
            return TwoPeaksChi(c, q[0], sa, q[2], nullptr, nullptr, &r, sb);
        };
        std::array<double, 4> at4{};
        const double chi = Marquardt<4>(own, {m1, std::log(s1), m2, std::log(w.s2)}, {0.3 * s1, 0.2, 0.3 * w.s2, 0.2}, &at4);
        if (chi + std::log(static_cast<double>(c.x.size())) < fit.chi) {
            fit.ownWidths = true;
            fit.chi = chi;
            fit.m1 = at4[0];
            fit.s1 = std::exp(at4[1]);
            fit.m2 = at4[2];
            fit.s2 = std::exp(at4[3]);
        }
    }
    TwoPeaksChi(c, fit.m1, fit.s1, fit.m2, &fit.area1, &fit.area2, nullptr, fit.s2);
    return fit;
}

// One peak with a tail and heavier flanks, from the parameters a fit moves (its centre, the log of
// its SD, its tail in SDs, the width of its flanks through a logistic, their tail in SDs): false
// where they are no such peak no wider than `widest`.
struct ShapedPeak {
    double m = 0.0, s = 0.0, tau = 0.0, wide = 1.0, tau2 = 0.0;
};
bool ShapedPeakOf(const double* q, double widest, ShapedPeak* p) {
    p->m = q[0];
    p->s = std::exp(q[1]);
    p->tau = std::clamp(q[2], -4.0, 4.0) * p->s;
    p->wide = 1.0 + 3.0 / (1.0 + std::exp(-q[3]));
    p->tau2 = std::clamp(q[4], -4.0, 4.0) * p->s;
    return p->s > 0.2 && p->s <= widest && std::isfinite(q[0]);
}
double ShapedPeakChi(const Counts& c, const std::array<double, 5>& q, double widest, std::vector<double>& r) {
    ShapedPeak p;
    if (!ShapedPeakOf(q.data(), widest, &p)) return INFINITY;
    return OnePeakChi(c, p.m, p.s, p.tau, p.wide, p.tau2, &r);
}

// One shaped peak fitted to the window, started at the taller of the two: with a tail alone, and
// with heavier flanks (a tail toward the other, no tail, a tail on its flanks alone, and a narrow
// core tailed toward the other: a real G1 whose right tail rises out of heavy debris reaches its
// minimum only from that start, and two peaks then stood in for the shape of one). Returns its
// information criterion, the better reading's; its fits stop once it falls below `enough` (the
// caller asks whether it does), so it is then no minimum. Not finite where no reading is a model
// of the counts.
double OnePeakCriterion(const PeakShapeWindow& w, double enough) {
    const Counts& c = w.c;
    const double tall = w.m1, sd = std::min(w.s1, w.s2), widest = 4.0 * std::max(w.s1, w.s2);
    const double charge = std::log(static_cast<double>(c.x.size()));
    const auto one = [&](const std::array<double, 5>& q, std::vector<double>& r) -> double { return ShapedPeakChi(c, q, widest, r); };
    const auto tailed = [&](const std::array<double, 3>& q, std::vector<double>& r) -> double {
        const double s = std::exp(q[1]);
        const double tau = std::clamp(q[2], -4.0, 4.0) * s;
        if (!(s > 0.2) || s > widest || !std::isfinite(q[0])) return INFINITY;
        std::vector<std::vector<double>> basis(1);
        PeakBins(c, q[0], s, tau, basis[0]);
        AddBackground(c, q[0], s, basis);
        return LinearChiSquare(c, basis, 2, nullptr, &r);
    };
    const double toward = std::clamp((w.m2 - w.m1) / sd, -3.0, 3.0);
    // (A tail shorter than a twentieth of the SD is no tail: the fits start with a small one, where
    // the counts tell which way it grows.)
    const double small = toward >= 0.0 ? 0.3 : -0.3;
    double best = Marquardt<3>(tailed, {tall, std::log(sd), toward == 0.0 ? small : toward}, {0.5 * sd, 0.3, 0.5},
                               nullptr, enough - kTailedPeakParams * charge) +
                  kTailedPeakParams * charge;
    if (!std::isfinite(best)) best = INFINITY;
    for (const std::array<double, 5>& start : {std::array<double, 5>{tall, std::log(sd), toward, 0.0, toward},
                                               std::array<double, 5>{tall, std::log(sd), small, -1.0, small},
                                               std::array<double, 5>{tall, std::log(sd), small, 0.0, toward},
                                               std::array<double, 5>{tall, std::log(0.6 * sd), toward, -1.0, 0.0}}) {
        if (best < enough) break;
        best = std::min(best, Marquardt<5>(one, start, {0.5 * sd, 0.3, 0.5, 1.0, 0.5}, nullptr,
                                           enough - kOnePeakParams * charge) +
                                  kOnePeakParams * charge);
    }
    return best;
}

// Whether two peaks near each other (the taller at m1, the other at m2, each with its SD; the
// diploid G1's SD `g1sd`; the second compared only within `reachSDs` of them) are the shape of one
// peak: the counts do not show two peaks apart by more than 1.45 SDs each holding cells of their
// own outside the other's flank, or two peaks do not explain the counts better than one shaped
// peak by the criterion. Two peaks the counts place `kJudgedSDs` diploid G1 SDs or more apart are
// two populations whatever the shape.
bool WindowIsPeakShape(const PeakShapeWindow& w, double g1sd);

bool OnlyPeakShape(double m1, double s1, double m2, double s2, double g1sd, double reachSDs, bool ownWidths = false) {
    if (std::fabs(m2 - m1) >= reachSDs * g1sd) return false;
    PeakShapeWindow w;
    if (!ReadPeakShapeWindow(m1, s1, m2, s2, &w)) return false;
    w.ownWidths = ownWidths;
    if (static_cast<int>(w.c.x.size()) < kMinShapePoints) return true;
    // A refit that ends where the fit before it ended asks the same question of the same counts
    // (one-cycle fits of a run, before and after a population tried and folded back): the answer
    // is kept with everything it was worked out from.
    std::vector<double> key = {m1, s1, m2, s2, g1sd, ownWidths ? 1.0 : 0.0};
    key.insert(key.end(), w.c.x.begin(), w.c.x.end());
    key.insert(key.end(), w.c.y.begin(), w.c.y.end());
    static std::vector<double> lastKey;
    static bool lastAnswer = false;
    if (key != lastKey) {
        lastAnswer = WindowIsPeakShape(w, g1sd);
        lastKey = std::move(key);
    }
    return lastAnswer;
}

// The question of `OnlyPeakShape` asked of the counts read around the two peaks.
bool WindowIsPeakShape(const PeakShapeWindow& w, double g1sd) {
    const int n = static_cast<int>(w.c.x.size());
    const TwoPeaks two = FitTwoPeaks(w);
    // Readings that are no models of these counts judge nothing: the populations stand.
    if (!std::isfinite(two.chi) || !std::isfinite(OnePeakCriterion(w, INFINITY))) return false;
    // The G1 SD that measures how far apart they stand is the larger of the one given and the one
    // the two peaks fitted here share: a two-population fit can narrow its diploid G1 by giving
    // the peak's flanks to the other population, and a peak's own tail then stands "three SDs"
    // off (the real RPE G1 of 1.65 channels, fitted as 1.30 beside a population 1 channel away).
    if (std::fabs(two.m2 - two.m1) >= kJudgedSDs * std::max(g1sd, std::min(two.s1, two.s2))) return false;
    // (Two peaks of their own widths are one where they stand that close by the narrower's SD: a
    // narrow peak further off on a broad one's flank is a peak of its own.)
    const double sameSD = two.ownWidths ? std::min(two.s1, two.s2) : std::max(two.s1, two.s2);
    if (std::fabs(two.m2 - two.m1) < kSameG1SDs * sameSD && VerdictRuleOn(VerdictRule::SameG1SDs)) return true;
    if (!(two.area1 + two.area2 > 0.0)) return true;
    // Two peaks must beat the better shaped peak by the margin: the shaped peak's fits stop as
    // soon as they come within it.
    const double twoCriterion = two.chi + (kTwoPeaksParams + (two.ownWidths ? 1 : 0)) * std::log(static_cast<double>(n));
    return OnePeakCriterion(w, twoCriterion + kMinEvidence) < twoCriterion + kMinEvidence;
}

// Whether the second population of the current two-cycle fit (aneuploid 1 beside the diploid G1)
// is only the shape of one G1 peak, judged where the taller of the two stands.
bool SecondPopulationIsPeakShape() {
    const auto& fa = cFitArrays;
    if (fa.cModelLetter != 'T') return false;
    const double m1 = P(2), s1 = std::fabs(P(3)), m2 = P(fa.ixA1Mean), s2 = std::fabs(P(fa.ixA1SD));
    if (!(m1 > 0.0) || !(m2 > 0.0) || !(s1 > 0.0) || !(s2 > 0.0)) return false;
    const bool dipTaller = std::fabs(P(1)) * s1 >= std::fabs(P(fa.ixA1Height)) * s2;
    // Peaks of unlike widths `kJudgedSDs` of the narrower's SD apart or more: two peaks of one CV
    // cannot fit them (a yeast G1 of CV 14 % beside a cell line's of 4 %), and one narrow peak
    // with broad flanks then stood in for the two. Two peaks are then also read each at its width.
    const double cv1 = s1 / m1, cv2 = s2 / m2;
    const bool ownWidths = std::fabs(m2 - m1) >= kJudgedSDs * std::min(s1, s2) &&
                           std::max(cv1, cv2) > kBroadCVRatio * std::min(cv1, cv2) && VerdictRuleOn(VerdictRule::ShapeOwnWidths);
    const bool shape = dipTaller ? OnlyPeakShape(m1, s1, m2, s2, s1, kJudgedSDs, ownWidths)
                                 : OnlyPeakShape(m2, s2, m1, s1, s1, kJudgedSDs, ownWidths);
    if (shape) cFitVerdict.shapeFound = true;
    return shape;
}

// Whether the counts around the diploid G2 peak (at g2, SD sd) and a place on its flank (at
// `centre`) are that peak's own shape. Two readings: the G2 as one peak with a tail or heavier
// flanks; and the same peak beside a G1 peak of a population at the place, of the diploid G1's CV
// (`judged` is that CV's SD at the G2), on the place's side and `kSameG1SDs` of those SDs or more
// from the G2's top (closer, the two are one peak). The second holds the first, so it must pay its
// two parameters and the margin to show the population. (Two Gaussian peaks are no fair reading
// of a G2/M peak with heavy flanks: one Gaussian fits it badly, and two lose to one shaped peak
// however plain the population beside it.) The flank reaches as far as the shape window reads a
// peak, `kShapeWindowSDs` of those SDs: the shoulder of a culture held at G2/M stands 2.6 to 3.8
// of them below its G2 (measured in the G1 CV of the two cycles, narrowed beside the population
// tried), and the criterion, not the distance, tells it from a population there.
bool FlankIsG2PeakShape(double g2, double sd, double centre, double judged) {
    if (std::fabs(centre - g2) >= kShapeWindowSDs * judged) return false;
    PeakShapeWindow w;
    if (!ReadPeakShapeWindow(g2, sd, centre, judged * centre / g2, &w)) return false;
    const Counts& c = w.c;
    const int n = static_cast<int>(c.x.size());
    if (n < kMinShapePoints + 2) return true;
    const double widest = 4.0 * sd, cv = judged / g2, charge = std::log(static_cast<double>(n));
    const auto alone = [&](const std::array<double, 5>& q, std::vector<double>& r) -> double { return ShapedPeakChi(c, q, widest, r); };
    const auto withPopulation = [&](const std::array<double, 6>& q, std::vector<double>& r) -> double {
        ShapedPeak p;
        if (!ShapedPeakOf(q.data(), widest, &p) || !(q[5] > 0.0) || (q[5] - p.m) * (centre - g2) <= 0.0 ||
            std::fabs(q[5] - p.m) < kSameG1SDs * judged)
            return INFINITY;
        std::vector<double> population;
        PeakBins(c, q[5], cv * q[5], 0.0, population);
        return OnePeakChi(c, p.m, p.s, p.tau, p.wide, p.tau2, &r, std::move(population));
    };
    // The population's reading starts where the shaped peak alone ended: with no cells in the
    // population's peak it is that fit, so it ends no worse.
    const double toward = centre >= g2 ? 0.3 : -0.3;
    double aloneChi = INFINITY;
    std::array<double, 5> shaped{};
    for (const std::array<double, 5>& start : {std::array<double, 5>{g2, std::log(sd), 0.0, 0.0, toward},
                                               std::array<double, 5>{g2, std::log(sd), toward, -1.0, toward}}) {
        std::array<double, 5> at{};
        const double chi = Marquardt<5>(alone, start, {0.5 * sd, 0.3, 0.5, 1.0, 0.5}, &at);
        if (chi < aloneChi) aloneChi = chi, shaped = at;
    }
    if (!std::isfinite(aloneChi)) return false;
    double population = INFINITY;
    for (const double from : {centre, centre + (centre >= g2 ? 0.5 : -0.5) * judged}) {
        const std::array<double, 6> start{shaped[0], shaped[1], shaped[2], shaped[3], shaped[4], from};
        population = std::min(population, Marquardt<6>(withPopulation, start, {0.5 * sd, 0.3, 0.5, 1.0, 0.5, 0.3 * judged}));
    }
    if (!std::isfinite(population)) return true;
    // The population is shown where its reading beats every reading of the shaped peak alone (the
    // one above, and the shape question's own, a tail alone among them) by the margin; the shape
    // question's fits stop as soon as one comes within it.
    const double bar = population + (kOnePeakParams + 2) * charge + kMinEvidence;
    if (!(bar < aloneChi + kOnePeakParams * charge)) return true;
    return !(bar < OnePeakCriterion(w, bar));
}

// Whether a place left out that a population was tried at is the current fit's diploid G2 peak's
// own shoulder: on that peak's lower flank, lower than its top (a peak as tall as the G2 beside it
// is a peak of its own, whatever the shapes), and read by `FlankIsG2PeakShape` as that peak's
// shape. Its distance is measured in the SD of a G2 of the diploid G1's CV: the G2 fitted widens
// over a peak beside it.
bool PlaceIsG2Shoulder(double place) {
    const auto& fa = cFitArrays;
    const double g1 = P(2), g1sd = std::fabs(P(3)), g2 = P(fa.ixG2Mean), sd = std::fabs(P(fa.ixG2SD));
    if (!(g1 > 0.0) || !(g1sd > 0.0) || !(g2 > place) || !(sd > 0.0) || !(place > 0.0)) return false;
    Counts at, top;
    if (!ReadCounts(place - 1.0, place + 1.0, &at) || !ReadCounts(g2 - 1.0, g2 + 1.0, &top) || at.y.empty() || top.y.empty())
        return false;
    const auto mean = [](const std::vector<double>& y) {
        return std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(y.size());
    };
    if (mean(at.y) >= mean(top.y)) return false;
    return FlankIsG2PeakShape(g2, sd, place, g1sd * g2 / g1);
}

// ---- An apoptotic hump ---------------------------------------------------------------------------
// The hump lies this far below the G1 at most and at least (D.I.): closer, it is the G1's own
// lower flank; further down, debris.
constexpr double kHumpHighestDI = 0.93;
constexpr double kHumpLowestDI = 0.4;
// It stands apart from the G1 by as many of the G1's SDs as a peak shape may reach (closer, two
// populations under one broad peak are the peak-shape comparison's to judge), and holds fewer
// cells than the cycling population beside it (percent of all cells): a broad peak holding most
// cells is the sample's own G1, however wide.
constexpr double kHumpMaxPctTotal = 50.0;

// A cycle's S phase: cells from its G1 peak (centre, SD) to its G2 peak (centre, SD).
struct SPhase {
    double g1 = 0.0, sd1 = 0.0, g2 = 0.0, sd2 = 0.0;
};
bool PeakShownBeside(double m, double s, double widestCV, const std::vector<std::array<double, 2>>& known,
                     const std::vector<SPhase>& sPhases = {});

// Whether the lowest population of the current two- or three-cycle fit is such a hump; its
// channel value in *mean.
bool BroadPeakBelowG1(double* mean) {
    const auto& pp = cPeakParams;
    const auto& av = cAnalysisVars;
    if (cFitArrays.cModelLetter != 'T') return false;
    const bool diploidLower = pp.dblDipG1Mean <= pp.dblAn1G1Mean;
    const double hump = diploidLower ? pp.dblDipG1Mean : pp.dblAn1G1Mean;
    const double g1 = diploidLower ? pp.dblAn1G1Mean : pp.dblDipG1Mean;
    const double humpCV = diploidLower ? av.dblDipCV : av.dblAn1CV;
    const double cv = diploidLower ? av.dblAn1CV : av.dblDipCV;
    const double pctTotal = diploidLower ? av.dblDipPctTotal : av.dblAn1PctTotal;
    if (!(hump > 0.0) || !(g1 > hump) || !(cv > 0.0) || !std::isfinite(humpCV)) return false;
    if (!ExcessStandsBelowG1(hump, g1, cv * g1 / 100.0)) return false;
    if (humpCV < kBroadCVRatio * cv || !(pctTotal < kHumpMaxPctTotal)) return false;
    // A broad peak whose G2 (its centre times the G2/G1 ratio) stands on a population's G1 peak is
    // the G1 of cells whose G2/M that peak is (a G2/M-rich culture, whose G1 peaks of two
    // populations merge into one broad peak at half the tall ones), not an apoptotic hump: read as
    // a hump, the tall G2/M peak became the diploid G1.
    const double ratio = DefaultG2G1Ratio();
    const auto onG1Peak = [&](double m, double mcv) {
        return m > 0.0 && std::fabs(hump * ratio - m) < kFlankSDs * mcv / 100.0 * m;
    };
    if (onG1Peak(pp.dblAn1G1Mean, av.dblAn1CV) || onG1Peak(pp.dblDipG1Mean, av.dblDipCV) ||
        (cFitArrays.lgThirdCycle && onG1Peak(pp.dblAn2G1Mean, av.dblAn2CV)))
        return false;
    // An apoptotic hump has no G2. A broad peak whose fitted cycle holds `kOwnCyclePct` of its
    // cells in G2 and whose G2 the counts show as a peak of its own (where the fit placed it, as
    // wide as the broad G1 at that place), beside the broad G1 itself and the cycling population's
    // G1, S phase and G2, is the G1 of a second sample whose peaks are broad (a yeast beside a
    // mammalian culture of narrow peaks): a population, not a hump.
    const double humpG2 = diploidLower ? pp.dblDipG2Mean : pp.dblAn1G2Mean;
    const double g2 = diploidLower ? pp.dblAn1G2Mean : pp.dblDipG2Mean;
    const double humpPctG2 = diploidLower ? av.dblDipPctG2 : av.dblAn1PctG2;
    const int points = std::clamp<int>(cFitArrays.iNumPoints, 0, kChannels);
    if (humpPctG2 >= kOwnCyclePct && humpG2 > hump && points > 0 && humpG2 < XDATA(points) && VerdictRuleOn(VerdictRule::HumpG2)) {
        const double humpSd = humpCV / 100.0 * hump, g1Sd = cv / 100.0 * g1, g2Sd = cv / 100.0 * g2;
        if (PeakShownBeside(humpG2, humpCV / 100.0 * humpG2, kBroadCVRatio * humpCV / 100.0, {{hump, humpSd}, {g1, g1Sd}, {g2, g2Sd}},
                            {{g1, g1Sd, g2, g2Sd}}))
            return false;
    }
    *mean = hump;
    return true;
}

// ---- A population without a cycle of its own, and the sample's own aggregates -------------------
// A population at the diploid G2 has a cycle of its own where its S phase and its G2 each hold at
// least `kOwnCyclePct` of its cells. Without one it is the diploid G2 off the model's G2/G1
// ratio (its G1 then holds the G2 cells, its S and G2 next to none).
// A population's G2 peak lies inside the fitted channels where this many of its SDs above its mean
// do; a G2 beyond them has no cells the counts can show, and only the S phase is judged.
constexpr double kG2InsideSDs = 2.0;

// A population at the diploid G2 whose G0/G1 peak holds this many times the cells of the diploid
// G0/G1 peak at half its place may be that G1's G2/M peak: a G2/M-rich culture, whose doublets
// (G1 with G2/M cells near three times the G1, two G2/M cells near four times) give the peak a
// "cycle" beyond it. It is, unless it has a cycle of its own beyond those doublets
// (`CycleBeyondOwnDoublets`): a population of high purity beside the normal cells of a sample
// is never folded into their G2, whatever its share. Real G2/M-rich cultures, resampled at 20,000 to
// 100,000 events, read 6.6 to 6.9 times; tetraploid populations with a cycle of their own beside
// a diploid at most 1.34 times, two populations at most 1.13 times.
constexpr double kG2mOverG1 = 3.0;

// Whether a population whose G0/G1 peak holds `g1Cells` (the product of its two percentages)
// outnumbers the diploid G0/G1 peak that far.
bool OutnumbersDiploidG1(double g1Cells) {
    const double dipG1Cells = cAnalysisVars.dblDipPctG1 * cAnalysisVars.dblDipPctTotal;
    return dipG1Cells > 0.0 && g1Cells >= kG2mOverG1 * dipG1Cells;
}

// A cycle's own G2/M peak stands at its G0/G1 times the sample's G2/G1 ratio: the first one-cycle
// fits of the one-population histograms of the tables put it within 5 % of that ratio (a right
// tail moves the G1 mean a little; only a G1 a score of channels from the first strays further),
// well inside the 1.7 to 2.3 times the fit allows it. A G2 further off than this share of the
// ratio was drawn there by a peak of its own: the G0/G1 of a second population at D.I. 1.3 to
// 2.3, often a narrow peak beside a broad diploid one, whose cells a page then counted as the
// diploid's G2 with no S phase of their own.
constexpr double kG2OffRatioShare = 0.075;

// Whether a peak at `g2` stands that far off the G1 at `g1` times the ratio: no G2/M of that G1.
bool OffG2Place(double g2, double g1) {
    const double ratio = DefaultG2G1Ratio();
    return g1 > 0.0 && ratio > 1.0 && std::fabs(g2 / (g1 * ratio) - 1.0) >= kG2OffRatioShare;
}

// The same, where the rule that tries such a peak as a population is on.
bool OffTheG2Ratio(double g2, double g1) { return OffG2Place(g2, g1) && VerdictRuleOn(VerdictRule::G2OffRatio); }

// Whether the current one-cycle fit put its G2 peak that far off its G1 times the ratio, where no
// G2/M of its cells stands: on the G0/G1 peak of another population. That peak's place (the
// fitted G2 mean) in *channel.
bool G2OffItsRatio(double* channel) {
    const auto& fa = cFitArrays;
    if (fa.cModelLetter != 'N') return false;
    const double g1 = P(2), g2 = P(fa.ixG2Mean);
    if (!(g1 > 0.0) || !(g2 > g1) || !(cAnalysisVars.dblDipPctG2 > 0.0) || !OffTheG2Ratio(g2, g1)) return false;
    if (channel != nullptr) *channel = g2;
    return true;
}

// A diploid G2 this many of its SDs (its G1's CV at its expected place) off its G1 times the
// ratio was drawn there by another peak (a population's G0/G1 it stands on).
constexpr double kExchangeSDs = 2.0;
// The diploid G2 so drawn holds at least this share of the cells of it and the population's G1
// where it stands on that population's G1: a G2 that wandered off its place beside a population
// at D.I. 2 (a tetraploid, a dominant one) holds next to none, 0 to 5 %.
constexpr double kExchangeShare = 0.25;

// Whether the current two-cycle fit put the diploid G2 off its G1 times the ratio while the
// population's G0/G1 stands nearer that place than the G2 does: the two peaks took each other's
// place (the diploid G2 on a population's G1 at D.I. 1.85 at a ratio of 1.85, that population's
// G1 on the diploid G2, read "near-tetraploid" at 1.99). Both readings explain the counts near
// alike, and the fit stays in whichever it started nearer; the one with the G2 at its ratio is
// the sample's. The diploid G2's fitted place in *channel, where the population's G1 starts.
bool G2OnPopulationG1(double* channel) {
    const auto& fa = cFitArrays;
    const auto& pp = cPeakParams;
    const double g1 = P(2), g2 = P(fa.ixG2Mean), an = pp.dblAn1G1Mean;
    const double expected = g1 * DefaultG2G1Ratio();
    const double sd = std::fabs(P(3)) / std::fmax(g1, 1.0) * expected;
    if (!(g1 > 0.0) || !(g2 > g1) || !(an > g1) || !(sd > 0.0)) return false;
    if (!(std::fabs(g2 - expected) >= kExchangeSDs * sd)) return false;
    if (!(std::fabs(an - expected) < kJudgedSDs * sd)) return false;
    if (!(std::fabs(an - expected) < std::fabs(g2 - expected))) return false;
    const auto& av = cAnalysisVars;
    const double g2Cells = av.dblDipPctG2 * av.dblDipPctTotal, anCells = av.dblAn1PctG1 * av.dblAn1PctTotal;
    if (!(g2Cells >= kExchangeShare * (g2Cells + anCells))) return false;
    *channel = g2;
    return true;
}

// Whether a population's G2 at `g2` (its CV) stands inside the fitted channels with
// `kG2InsideSDs` of its SDs above it.
bool G2InsideFittedChannels(double g2, double cv) {
    const int points = std::clamp<int>(cFitArrays.iNumPoints, 0, kChannels);
    return points >= 1 && g2 > 0.0 && g2 * (1.0 + kG2InsideSDs * std::fabs(cv) / 100.0) <= XDATA(points);
}

// Whether population 1 or 2 of the current fit (its G1 at `g1`, its G2 at `g2`, its CV and its
// phases, `g1Cells` the cells of its G0/G1 peak as the product of its two percentages) is one the
// counts explain without it: at the diploid G2 without a cycle of its own, or holding
// `kG2mOverG1` times the cells of the diploid G0/G1 without a cycle of its own beyond the
// sample's doublets (that G1's G2/M peak); above it, a G1 peak
// the sample's own doublets explain (G1 with G2/M cells near 2.7 times the G1), or a G2 inside
// the channels without a cycle (the tail of the diploid G2 the fit gave a G1 to, its cells in S).
// A standard or a population above the G2 whose G2 lies beyond the last channel is kept where
// its G1 is a peak beyond the doublets.
bool ExplainedWithoutPopulation(double g1, double pctS, double pctG2, double g2, double cv, double g1Cells) {
    const auto& fa = cFitArrays;
    const auto& pp = cPeakParams;
    const int points = std::clamp<int>(fa.iNumPoints, 0, kChannels);
    if (points < 1 || !(g1 > pp.dblDipG1Mean)) return false;
    const double sdG2 = std::fabs(P(fa.ixG2SD));
    const bool g2Inside = G2InsideFittedChannels(g2, cv);
    const bool ownCycle = pctS >= kOwnCyclePct && (!g2Inside || pctG2 >= kOwnCyclePct);
    // (A population tried at the 4C peak the one cycle missed is judged there wherever the fit
    // put it, but where it moved well below the diploid G2, `kJudgedSDs` of that peak's SDs or
    // more: there it is a population between the G1 and G2, and whether its G1 is a peak of its
    // own decides, as for every population there. A population at D.I. 1.75 whose G1 peak stands
    // plainly apart from the diploid G2 drew the one cycle's G2 to it, and folded back as "at the
    // G2" its cells were read as the diploid's S phase under "No abnormal".)
    const bool wellBelowG2 = g1 < pp.dblDipG2Mean - kJudgedSDs * sdG2;
    // (A population whose G1 peak is as much narrower than the diploid's as an apoptotic hump is
    // broader, and stands further off the diploid G1 times the ratio than the cells' own G2 ever
    // does, is no G2 of theirs, however broad the diploid G2 fitted beside it.)
    const bool narrowOffRatio = std::fabs(cv) * kBroadCVRatio <= std::fabs(cAnalysisVars.dblDipCV) && OffTheG2Ratio(g1, pp.dblDipG1Mean);
    const bool dominant = OutnumbersDiploidG1(g1Cells);
    // (A dominant population stands at the diploid G2 also where it stands at the diploid G1 times
    // the ratio and the fit put the diploid G2 lower, under its flank: the doublets of the few
    // diploid cells, scaled freely, would otherwise explain its G1 above that G2.)
    const bool atRatio = dominant && g1 > pp.dblDipG2Mean && std::fabs(g1 - pp.dblDipG1Mean * DefaultG2G1Ratio()) < kJudgedSDs * sdG2;
    const bool atG2 = (std::fabs(g1 - pp.dblDipG2Mean) < kJudgedSDs * sdG2 && !narrowOffRatio) ||
                      (cFitVerdict.fourCTried && !wellBelowG2) || (atRatio && VerdictRuleOn(VerdictRule::G2mOverG1));
    if (atG2) {
        // A population holding that many times the diploid G0/G1's cells is judged by its cycle
        // beyond the sample's doublets alone: it is that G1's G2/M peak without one, and a thin
        // S phase is no sign that it is.
        if (dominant && VerdictRuleOn(VerdictRule::G2mOverG1)) return !CycleBeyondOwnDoublets(g1, g2, cv, pctS, pctG2);
        return !ownCycle;
    }
    if (!(g1 > pp.dblDipG2Mean)) return false;
    if (g2Inside && !ownCycle) return true;
    return !PeakBeyondOwnAggregates(g1, std::fabs(cv) / 100.0 * g1);
}

// The first population of the current two- or three-cycle fit the counts explain without it.
bool PopulationWithoutCycle(int* population) {
    const auto& fa = cFitArrays;
    const auto& av = cAnalysisVars;
    const auto& pp = cPeakParams;
    if (fa.cModelLetter != 'T') return false;
    if (av.dblAn1PctTotal > 0.0 &&
        ExplainedWithoutPopulation(pp.dblAn1G1Mean, av.dblAn1PctS, av.dblAn1PctG2, pp.dblAn1G2Mean, av.dblAn1CV,
                                   av.dblAn1PctG1 * av.dblAn1PctTotal)) {
        *population = 1;
        return true;
    }
    if (fa.lgThirdCycle && av.dblAn2PctTotal > 0.0 &&
        ExplainedWithoutPopulation(pp.dblAn2G1Mean, av.dblAn2PctS, av.dblAn2PctG2, pp.dblAn2G2Mean, av.dblAn2CV,
                                   av.dblAn2PctG1 * av.dblAn2PctTotal)) {
        *population = 2;
        return true;
    }
    return false;
}

// ---- A peak of its own ----------------------------------------------------------------------------
// The G1 of a population between the diploid G1 and G2 is a peak of its own in the counts: beside
// the diploid G1 and G2 peaks as the fit placed them, the diploid's S phase and debris are smooth
// (a level, a slope and a curvature over a few SDs), a population's G1 peak is not. Its counts
// are read as far as the peak-shape comparison reads them (`kShapeWindowSDs` of its SDs either side),
// and the peak is no broader than an apoptotic hump is (`kBroadCVRatio` times the diploid G1's
// CV at its place). Judged only where it lies that far inside the diploid G2's lower flank
// (`kJudgedSDs` of that peak's SDs below it): closer, it is the diploid G2's to judge.
// The smooth background: a level, a slope and a curvature.
constexpr int kSmoothTerms = 3;
constexpr int kPeakTerms = 3;
// Above the diploid G2 the one-population reading is the doublets (their scale) over a level and a
// slope, and the triplets (their own scale) where a G0/G1 peak is asked about: the G0/G1 cells'
// triplets stand at 3C on the G1 + G2/M doublets (a fifth of a clumping sample's aggregates or
// more), and the doublets alone left a peak there to be tried as a population, whose G2 beyond the
// last channel then failed the fit. A population's own G2 is judged against the doublets alone:
// scaled freely, the triplets' broad curve there stood in for the G2 peak of a near-tetraploid
// population (D.I. 1.90, under heavy debris) and folded it.
constexpr int kAggregateTerms = 3;

// Whether a peak at `m` (SD `s`) is one the counts show beside the peaks `known` (centre and SD
// of each, as the fit placed them) and the S phases `sPhases` (a level between a cycle's G1 and G2
// peaks, rising and falling with their flanks): a peak over those and a smooth background explains
// the counts around it better than they alone by the criterion. The peak may be at most `widestCV`
// of its place wide. True where too few channels lie there to tell.
bool PeakShownBeside(double m, double s, double widestCV, const std::vector<std::array<double, 2>>& known,
                     const std::vector<SPhase>& sPhases) {
    const int points = std::clamp<int>(cFitArrays.iNumPoints, 0, kChannels);
    if (!(m > 0.0) || !(s > 0.0) || !(widestCV > 0.0) || points < 2) return true;
    const double widest = widestCV * m;
    const double reach = std::max(kShapeWindowSDs * std::min(s, widest), kMinReach);
    const double lo = std::max<double>(XDATA(1), m - reach), hi = std::min<double>(XDATA(points), m + reach);
    Counts c;
    if (!ReadCounts(lo, hi, &c)) return true;
    const int n = static_cast<int>(c.x.size());
    const int peaks = static_cast<int>(known.size() + sPhases.size());
    if (n < peaks + kSmoothTerms + kPeakTerms + 2) return true;
    const auto smooth = [&](std::vector<std::vector<double>>& basis) {
        for (const auto& [mean, sd] : known) {
            std::vector<double> bins;
            PeakBins(c, mean, sd, 0.0, bins);
            basis.push_back(std::move(bins));
        }
        for (const SPhase& ph : sPhases) {
            std::vector<double> level(n);
            for (int i = 0; i < n; ++i)
                level[i] = Phi((c.x[i] - ph.g1) / std::max(ph.sd1, 0.3)) - Phi((c.x[i] - ph.g2) / std::max(ph.sd2, 0.3));
            basis.push_back(std::move(level));
        }
        std::vector<double> level(n, 1.0), slope(n), curve(n);
        for (int i = 0; i < n; ++i) {
            const double u = (c.x[i] - m) / reach;
            slope[i] = u;
            curve[i] = u * u;
        }
        basis.push_back(std::move(level));
        basis.push_back(std::move(slope));
        basis.push_back(std::move(curve));
    };
    std::vector<std::vector<double>> bg;
    smooth(bg);
    const double chiSmooth = LinearChiSquare(c, bg, peaks);
    const auto peak = [&](const std::array<double, 2>& q, std::vector<double>& r) -> double {
        const double sd = std::exp(q[1]);
        if (!(sd > 0.2) || sd > widest || !(q[0] > lo) || !(q[0] < hi)) return INFINITY;
        std::vector<std::vector<double>> basis(1);
        PeakBins(c, q[0], sd, 0.0, basis[0]);
        smooth(basis);
        return LinearChiSquare(c, basis, peaks + 1, nullptr, &r);
    };
    const double chiPeak = Marquardt<2>(peak, {m, std::log(std::clamp(s, 0.25, widest))}, {0.3 * s, 0.2});
    if (!std::isfinite(chiSmooth) || !std::isfinite(chiPeak)) return true;
    return chiSmooth - chiPeak - kPeakTerms * std::log(static_cast<double>(n)) >= kMinEvidence;
}

// Whether population 1 or 2 of the current fit, its G1 at `m` (SD `s`), is a peak the counts
// show beside the diploid G1 and G2 peaks, no broader than an apoptotic hump is
// (`kBroadCVRatio` times the diploid G1's CV at its place) or, where it is wider, than `ownCV`.
bool PeakEarned(double m, double s, double ownCV = 0.0) {
    const auto& fa = cFitArrays;
    const double g1 = P(2), sd1 = std::fabs(P(3)), g2 = P(fa.ixG2Mean), sd2 = std::fabs(P(fa.ixG2SD));
    if (!(g1 > 0.0) || !(sd1 > 0.0)) return true;
    return PeakShownBeside(m, s, std::max(kBroadCVRatio * sd1 / g1, ownCV), {{g1, sd1}, {g2, std::max(sd2, 0.3)}});
}

// Half the place may stand this close below the diploid G2 (its SDs): the criterion weighs a peak
// there beside that G2 as the fit placed it, so a G2/M-rich culture at D.I. 1.7, whose G0/G1 lies
// under the diploid G2's lower flank, is tried there too.
constexpr double kHalfBelowG2SDs = 1.5;

// Whether the aneuploid G1 of the current two-population fit stands on a G2/M peak: it lies above
// the diploid G2, its own G2 holds next to no cells, and at half its place, between the diploid G1
// and G2, the counts show a peak of their own (by the criterion, `PeakEarned`). A G2/M-rich
// culture beside a second population puts tall G2/M peaks where detection finds G1 peaks, and the
// small G1 peaks at half their place inside the diploid's S phase. Half the place is the place
// over the sample's own G2/G1 ratio, the diploid's as fitted: the cells' G2/M peaks stand at
// 1.9 times their G1 in some cultures, a G1 SD off a ratio of 2. That peak's place in *at.
// Where the fit failed because the population's G2 lies beyond the fitted channels
// (`g2Unmeasured`), that G2's share is cells put where no count was read: a G2/M peak taken for
// a G1 then gets its own G2 off the scale, and the share says nothing.
bool AneuploidG1OnG2(double* at, bool g2Unmeasured) {
    const auto& fa = cFitArrays;
    const auto& av = cAnalysisVars;
    if (fa.cModelLetter != 'T' || fa.lgThirdCycle) return false;
    const double g1 = P(2), sd1 = std::fabs(P(3)), g2 = P(fa.ixG2Mean), sd2 = std::fabs(P(fa.ixG2SD));
    const double m = cPeakParams.dblAn1G1Mean, cv = std::fabs(av.dblAn1CV) / 100.0;
    if (!(g1 > 0.0) || !(g2 > g1) || !(m > g2 + kJudgedSDs * sd2) || !(cv > 0.0)) return false;
    if (!g2Unmeasured && !(av.dblAn1PctG2 < 100.0 * kG2ShareOfG1OnG2)) return false;
    const double half = m * g1 / g2;
    if (!(half > g1 + kJudgedSDs * sd1) || !(half < g2 - kHalfBelowG2SDs * sd2)) return false;
    if (!PeakEarned(half, cv * half)) return false;
    *at = half;
    return true;
}

// The first population of the current two- or three-cycle fit whose G1 between the diploid G1 and
// G2, further from the G1 than its shape reaches, is no peak of its own. A population whose cycle
// holds cells beyond its G1 (`kOwnCyclePct` of them in S and G2) is no apoptotic hump, and its G1
// is read at the width the fit gave it, however much broader than the diploid's: the G1 of a yeast
// sample (CV 14 to 17 %) beside a cell line's (4 %) was held to 7 %, the smooth background then
// explained its counts, and its cells were read as the diploid's S phase.
bool PopulationWithoutPeak(int* population) {
    const auto& fa = cFitArrays;
    const auto& pp = cPeakParams;
    const auto& av = cAnalysisVars;
    if (fa.cModelLetter != 'T') return false;
    const double g1 = P(2), sd1 = std::fabs(P(3)), g2 = P(fa.ixG2Mean), sd2 = std::fabs(P(fa.ixG2SD));
    for (int p = 1; p <= (fa.lgThirdCycle ? 2 : 1); ++p) {
        const double m = p == 1 ? pp.dblAn1G1Mean : pp.dblAn2G1Mean;
        const double cv = std::fabs(p == 1 ? av.dblAn1CV : av.dblAn2CV) / 100.0;
        if (!(m > g1 + kJudgedSDs * sd1) || !(m < g2 - kJudgedSDs * sd2)) continue;
        // (Asked only where the fit's width is the wider: a narrower population is read at the limit.)
        const double pctG1 = p == 1 ? av.dblAn1PctG1 : av.dblAn2PctG1;
        const bool ownWidth = cv > kBroadCVRatio * sd1 / g1 && pctG1 >= 0.0 && 100.0 - pctG1 >= kOwnCyclePct &&
                              VerdictRuleOn(VerdictRule::OwnWidth);
        if (!PeakEarned(m, cv * m, ownWidth ? cv : 0.0)) {
            *population = p;
            return true;
        }
    }
    return false;
}

// ---- A peak in the one cycle's S phase -----------------------------------------------------------
// Between the G1 and G2 peaks (`kJudgedSDs` of each one's SDs inside them) the counts of a cycle's
// S phase run level or sag; the G0/G1 peak of a second sample there, broad or narrow, rises to a
// top inside the stretch. The one cycle's S phase then takes its cells: a yeast sample's G0/G1
// (50 % of the events) at D.I. 1.30 beside a cell line's read "No abnormal DNA content is
// observed. The diploid %S=54.5", and no excess was left over the model to be tried. The top,
// the counts averaged over five channels, stands this many of that average's Poisson SDs above the
// higher end of the stretch: the S phases of the one-population tables rise at most 3.6 above it
// by chance (an apoptotic hump's flank), the second samples' G0/G1 peaks 7.4 and more.
constexpr double kSPhaseRiseSDs = 5.0;
constexpr int kSPhaseAverage = 5;

// Whether the current one-cycle fit's S phase holds such a peak; its top's place in *channel.
bool SPhaseHoldsPeak(double* channel) {
    const auto& fa = cFitArrays;
    const double g1 = P(2), sd1 = std::fabs(P(3)), g2 = P(fa.ixG2Mean), sd2 = std::fabs(P(fa.ixG2SD));
    if (!(g1 > 0.0) || !(sd1 > 0.0) || !(g2 > g1) || !(sd2 > 0.0)) return false;
    const double lo = g1 + kJudgedSDs * sd1, hi = g2 - kJudgedSDs * sd2;
    // The fit points run up the channels: those of the stretch are first..first + n - 1.
    const int points = std::clamp<int>(fa.iNumPoints, 0, kChannels);
    int first = 1;
    while (first <= points && XDATA(first) < lo) ++first;
    int n = 0;
    while (first + n <= points && XDATA(first + n) <= hi) ++n;
    // (Too few channels there tell no top from either end.)
    if (n < 8) return false;
    std::vector<double> counts(static_cast<std::size_t>(n)), mean;
    for (int k = 0; k < n; ++k) counts[static_cast<std::size_t>(k)] = YDATA(first + k);
    const int top = TallestRunningMean(counts.data(), n, kSPhaseAverage, &mean);
    const int margin = std::max(2, n / 6);
    if (top < margin || top > n - 1 - margin) return false;
    const double rise = mean[top] - std::max(mean.front(), mean.back());
    if (rise < kSPhaseRiseSDs * std::sqrt(std::max(mean[top], 1.0) / kSPhaseAverage)) return false;
    *channel = XDATA(first + top);
    return true;
}

// ---- A 4C peak the one cycle misses --------------------------------------------------------------
// The counts compared reach `kMisfitWindowSDs` of each peak either side of its fitted centre.
// The model misses the G2 peak by this many SDs of the chi-square of those channels: a fit of a
// few thousand events that is off by chance stays well below.
constexpr double kFourCMinZ = 5.0;
// A misfit of a peak's shape grows with the peak's height: per unit of height, the G2 peak is
// missed this many times more than the G1 peak before a second peak is read into it (a tail or
// heavier flanks show at both peaks alike). The broad, skewed peaks of yeast samples (G1 CVs of
// 15 to 18 %) held at a G2/G1 ratio of 2 are missed 3.2 to 3.7 times more at the G2 with no
// second population there; a population 15 % strong at D.I. 1.87 beside the G2, 15 times more.
constexpr double kShapeRatio = 4.0;
// And it misses the G2 peak's counts by this much, as the square of the misfit relative to the
// counts beyond what chance gives (0.004: some 6 % of the counts): with hundreds of thousands of
// events even the small mismatch of a model of aggregates is significant, and stays below.
constexpr double kMinRelativeMisfit = 0.004;
// The population is tried `kTrialSDs` of the G2 peak off its fitted centre.

// ---- A place the counts were found to hold no population at --------------------------------------
// A population tried at an excess whose fit ends more than this many of its own G1 SDs away from
// it found no peak of its own there; a peak left out within as many diploid G1 SDs of a place
// where a tried population was folded back is the one the counts already explained.
constexpr double kMovedSDs = 2.0;

// Whether `at` lies within as many diploid G1 SDs (at that place) of `place`.
bool NearPlace(double at, double place) {
    return std::fabs(at - place) < kMovedSDs * cAnalysisVars.dblDipCV / 100.0 * place;
}

// Whether this run folded a population into the diploid G2 near `place`.
bool FoldedIntoG2There(double place) {
    return cFitVerdict.foldedAtG2 > 0.0 && NearPlace(cFitVerdict.foldedAtG2, place) && VerdictRuleOn(VerdictRule::FoldedAtG2);
}

bool AtPlaceExplained(double place) {
    double at = 0.0;
    return place > 0.0 && UnfittedPeakKept(&at) && NearPlace(at, place);
}

// Whether the one-cycle fit after the run's last refit leaves out only a peak at a place the run
// found to be the sample's own aggregates (a population tried there, above the diploid G2, folded
// back as no peak beyond them): keeping the fit needs no refit, so the question is asked however
// many refits the run has spent. (A peak left out at a place folded back for another reason, the G2
// of a population the run lost, say, still fails the fit.)
bool LastFitPlaceExplained(FitFault fault) {
    const auto& fa = cFitArrays;
    return cModelSets.lgConfidenceDue && fa.cModelLetter == 'N' && PeakModeIs("Reg") && fault == FitFault::PeakUnfitted &&
           cFitVerdict.explainedByAggregates && AtPlaceExplained(cFitVerdict.explainedAt) &&
           VerdictRuleOn(VerdictRule::ExplainedLastFit);
}

// Whether the first aneuploid of the current two-cycle fit is a peak as much broader than the
// diploid G1 as an apoptotic hump is, centred on that G1 itself (within one of its SDs): the
// debris and the G1's flanks under the G1 fitted as a "population", no G1 peak of cells.
bool BroadPopulationOnG1() {
    const auto& fa = cFitArrays;
    if (fa.cModelLetter != 'T' || !PeakModeIs("Two")) return false;
    const double g1 = P(2), sd1 = std::fabs(P(3)), m = P(fa.ixA1Mean), s = std::fabs(P(fa.ixA1SD));
    if (!(g1 > 0.0) || !(sd1 > 0.0) || !(m > 0.0) || !(s > 0.0)) return false;
    return std::fabs(m - g1) < sd1 && s / m >= kBroadCVRatio * sd1 / g1;
}

// The population of the fit that is the diploid G2.
void NoteFold(AutomaticVerdict& v) {
    for (int p = 1; p <= 2; ++p) {
        if (DiploidG2WithoutItsCells(p)) {
            v.folded = p;
            return;
        }
    }
}

}  // namespace

namespace {
// The events paired into doublets start at the diploid G1 peak's lower flank, this many of its SDs
// below it: debris stuck to cells forms no peak.
constexpr double kCellsFromG1SDs = 3.0;
// A G2 peak of a population's own cycle stands within this many of its SDs of its G1 times the
// sample's G2/G1 ratio. The doublets of a G2/M-rich culture's 4C cells stand further down (1.85
// to 1.87 times them on the RPE culture's instrument, 1.4 to 2.3 of their SDs below twice), as
// does another population's G2/M peak that a fit gave to the 4C population.
constexpr double kG2PlaceSDs = 1.0;
}  // namespace

namespace {
// Where the population's G2 stands for a cycle of its own to be asked about.
bool G2AtItsPlace(double g1, double g2, double cv, double pctG2) {
    const double sd = std::fabs(cv) / 100.0;
    if (!(g1 > 0.0) || !(g2 > g1) || !(sd > 0.0)) return false;
    // Its G2 as fitted holds that share of its cells itself: a "cycle" whose S phase is the hump of
    // the sample's triplets and G1 + G2/M doublets at 3C to 6C, its G2 next to empty, is the
    // diploid's aggregates (a sample a quarter of whose events are aggregates).
    return std::fabs(g2 - g1 * DefaultG2G1Ratio()) < kG2PlaceSDs * sd * g2 && pctG2 >= kOwnCycleBeyondDoubletsPct;
}
}  // namespace

BeyondOwnAggregates PopulationBeyondOwnDoublets(double g1, double g2, double cv) {
    const double sd = std::fabs(cv) / 100.0;
    return MeasureBeyondOwnAggregates(g1, sd * g1, g2, sd * g2, P(2) - kCellsFromG1SDs * std::fabs(P(3)));
}

bool CycleBeyondOwnDoublets(double g1, double g2, double cv, double pctS, double pctG2, const BeyondOwnAggregates& beyond) {
    return G2AtItsPlace(g1, g2, cv, pctG2) && beyond.Cycle(pctS, pctG2) >= kOwnCycleBeyondDoubletsPct;
}

bool CycleBeyondOwnDoublets(double g1, double g2, double cv, double pctS, double pctG2) {
    return G2AtItsPlace(g1, g2, cv, pctG2) && PopulationBeyondOwnDoublets(g1, g2, cv).Cycle(pctS, pctG2) >= kOwnCycleBeyondDoubletsPct;
}

bool DominantWithCycleOfItsOwn(double g1, double g2, double cv, double pctS, double pctG2, double g1Cells) {
    return OutnumbersDiploidG1(g1Cells) && CycleBeyondOwnDoublets(g1, g2, cv, pctS, pctG2) && VerdictRuleOn(VerdictRule::G2mOverG1);
}

bool FourCPeakMissed(double* channel) {
    const auto& fa = cFitArrays;
    if (fa.cModelLetter != 'N') return false;
    const double g1 = P(2), sd1 = std::fabs(P(3)), g2 = P(fa.ixG2Mean), sd2 = std::fabs(P(fa.ixG2SD));
    if (!(g1 > 0.0) || !(sd1 > 0.0) || !(g2 > g1) || !(sd2 > 0.0)) return false;
    ModelMisfit w1, w2;
    if (!MeasureModelMisfit(g1, sd1, kMisfitWindowSDs, &w1) || !MeasureModelMisfit(g2, sd2, kMisfitWindowSDs, &w2))
        return false;
    if (w2.Z() < kFourCMinZ || w2.PerHeight() < kMinRelativeMisfit) return false;
    if (w2.PerHeight() < kShapeRatio * std::fmax(w1.PerHeight(), 0.0)) return false;
    // A 4C peak that holds more cells than the G1 (its height times its width) is a G2/M-rich
    // culture, or a tetraploid without cycling cells beside it: its misfit is that peak's own
    // shape, which one histogram cannot tell from a population.
    if (w2.height * sd2 >= w1.height * sd1) return false;
    if (channel != nullptr) *channel = g2 + (w2.above > w2.below ? kTrialSDs : -kTrialSDs) * sd2;
    return true;
}

namespace {
// Whether a peak at `m` (SD `s`) above the diploid G2 is one of its own beyond the sample's own
// doublets, and with `triplets` its own triplets too.
bool PeakBeyondAggregates(double m, double s, bool triplets) {
    const auto& fa = cFitArrays;
    const auto& pp = cPeakParams;
    const double sdG2 = std::fabs(P(fa.ixG2SD));
    const int points = std::clamp<int>(fa.iNumPoints, 0, kChannels);
    if (!(m > 0.0) || !(s > 0.0) || points < 2) return true;
    const std::vector<double> doublets = OwnDoubletCurve(pp.dblDipG1Mean, pp.dblDipG2Mean, sdG2);
    if (doublets.empty()) return true;
    // The counts read: the peak's window, above the diploid G2 peak's upper flank.
    const double reach = std::max(kShapeWindowSDs * s, kMinReach);
    const double lo = std::max({static_cast<double>(XDATA(1)), m - reach, pp.dblDipG2Mean + kFlankSDs * sdG2});
    const double hi = std::min<double>(XDATA(points), m + reach);
    Counts c;
    if (!ReadCounts(lo, std::min(hi, static_cast<double>(doublets.size()) - 1.0), &c)) return true;
    std::vector<double> pairs;
    for (const double x : c.x) pairs.push_back(doublets[static_cast<std::size_t>(x)]);
    std::vector<double> threes;
    if (triplets) threes = OwnTripletsAt(doublets, pp.dblDipG1Mean, pp.dblDipG2Mean, sdG2, c.x);
    if (std::none_of(threes.begin(), threes.end(), [](double v) { return v > 0.0; })) threes.clear();
    // The aggregates' scales (one more term with the triplets) must not be negative.
    const int scales = threes.empty() ? 1 : 2;
    const int n = static_cast<int>(c.x.size());
    if (n < kAggregateTerms + (scales - 1) + kPeakTerms + 2) return true;
    // The explanation's columns, the same for every peak tried: the aggregates, a level and a
    // slope. The peak's column goes before them.
    std::vector<std::vector<double>> alone;
    alone.push_back(std::move(pairs));
    if (!threes.empty()) alone.push_back(std::move(threes));
    alone.emplace_back(n, 1.0);
    std::vector<double> slope(n);
    for (int i = 0; i < n; ++i) slope[i] = (c.x[i] - m) / reach;
    alone.push_back(std::move(slope));
    const double chiAggregates = LinearChiSquare(c, alone, scales);
    std::vector<std::vector<double>> withPeak(1);
    withPeak.insert(withPeak.end(), alone.begin(), alone.end());
    const double widest = std::max(s, 0.3) * kBroadCVRatio;
    std::vector<double> coef;
    const auto peak = [&](const std::array<double, 2>& q, std::vector<double>& r) -> double {
        const double sd = std::exp(q[1]);
        if (!(sd > 0.2) || sd > widest || !(q[0] > lo) || !(q[0] < hi)) return INFINITY;
        PeakBins(c, q[0], sd, 0.0, withPeak[0]);
        return LinearChiSquare(c, withPeak, 1 + scales, &coef, &r);
    };
    std::array<double, 2> at{};
    const double chiPeak = Marquardt<2>(peak, {m, std::log(std::max(s, 0.3))}, {0.3 * s, 0.2}, &at);
    if (!std::isfinite(chiAggregates) || !std::isfinite(chiPeak)) return true;
    std::vector<double> r;
    peak(at, r);
    return (chiAggregates - chiPeak - kPeakTerms * std::log(static_cast<double>(n)) >= kMinEvidence &&
            OwnShare(c.x, c.y, at[0], std::exp(at[1]), coef.empty() ? 0.0 : coef[0]) >= kOwnShare) ||
           !VerdictRuleOn(VerdictRule::OwnAggregates);
}
}  // namespace

bool PeakBeyondOwnAggregates(double m, double s) { return PeakBeyondAggregates(m, s, true); }

void NoteFoldedPopulation(const AutomaticVerdict& v) {
    auto& run = cFitVerdict;
    const auto& pp = cPeakParams;
    const auto& av = cAnalysisVars;
    const int folded = v.folded == 2 ? 2 : 1;
    const double g1 = folded == 1 ? pp.dblAn1G1Mean : pp.dblAn2G1Mean;
    const double sd = (folded == 1 ? av.dblAn1CV : av.dblAn2CV) / 100.0 * g1;
    // Above the diploid G2 a population tried and folded back, for whatever reason, is what one
    // population puts there (its aggregates, the G2's tail): the one cycle stands and never fails
    // on it. Elsewhere only a place the counts showed no cycle or no peak at is explained.
    const bool aboveG2 = run.triedAt > pp.dblDipG2Mean && pp.dblDipG2Mean > 0.0;
    const bool moved = std::fabs(g1 - run.triedAt) > kMovedSDs * sd;
    const bool withoutCycleOrPeak = v.why == AutomaticWhy::PopulationWithoutCycle || v.why == AutomaticWhy::PopulationWithoutPeak;
    // A population tried on the diploid G2's flank and folded back: where the G2 peak's own shape
    // explains the counts there as well as that peak beside a population's G1 does, the place left
    // out is that G2/M peak's shoulder (the cells entering G2/M of a culture held there), no
    // population. (Asked only where the answer decides: of a peak the one cycle left out, not of a
    // population tried beside a one cycle that passed; not above the G2 or where the fit moved away;
    // and, where no cycle or no peak explains the place already, only against keeping it as not
    // fitted.)
    const bool shoulder = !aboveG2 && !moved && (!withoutCycleOrPeak || v.fitFailed) && run.triedAt > 0.0 && !run.triedBesidePassingFit &&
                          VerdictRuleOn(VerdictRule::G2Shoulder) && PlaceIsG2Shoulder(run.triedAt) && Fired(VerdictRule::G2Shoulder);
    const bool noPopulation = withoutCycleOrPeak || shoulder;
    const bool explains = run.triedAt > 0.0 && (aboveG2 || noPopulation || moved);
    // Below it, a population the two cycles kept where it was tried, folded because they failed
    // their check (its G2/M beyond the last channel, say), was found there and not shown to be
    // none: the peak left out there stays on the page as a peak not fitted, never as the
    // diploid's S phase under "No abnormal".
    const bool keptAsNotFitted = explains && v.fitFailed && !aboveG2 && !moved && !shoulder && VerdictRuleOn(VerdictRule::FailedFold) &&
                                 Fired(VerdictRule::FailedFold);
    if (explains && !keptAsNotFitted) {
        run.explainedAt = run.triedAt;
        // (Above the G2, whether the population folded is a peak the sample's own aggregates
        // explain: a peak left out there after the last refit is then theirs too.)
        run.explainedByAggregates = v.why == AutomaticWhy::PopulationWithoutCycle && aboveG2 && g1 > pp.dblDipG2Mean &&
                                    !PeakBeyondOwnAggregates(g1, sd);
    }
    // A population detection found and this run folded into the diploid G2: its place is kept, so
    // that a 4C peak the one cycle then misses there is not tried as the same population again.
    if (run.triedAt <= 0.0 && g1 > 0.0 && v.folded != 0 &&
        (v.why == AutomaticWhy::ShownModelFoldsPopulation || v.why == AutomaticWhy::CyclesImplausible))
        run.foldedAtG2 = g1;
}

bool G2PeakBeyondOwnAggregates(double g2, double cv) {
    // (The criterion answers yes where it can tell nothing; this exception to the debris share
    // needs the peak shown, so too few points, no width or a G2 beyond the channels say no.)
    const double sd = std::fabs(cv) / 100.0 * g2;
    if (cFitArrays.iNumPoints < 2 || !(sd > 0.0) || !G2InsideFittedChannels(g2, cv)) return false;
    return PeakBeyondAggregates(g2, sd, false);
}

bool ExcessIsG1PeakShape(double centre) {
    const double g1 = P(2), sd = std::fabs(P(3));
    if (!(g1 > 0.0) || !(sd > 0.0) || !(centre > 0.0)) return false;
    if (cFitVerdict.shapeFound && std::fabs(centre - g1) < kTailReachSDs * sd) return true;
    return OnlyPeakShape(g1, sd, centre, sd * centre / g1, sd, kTailReachSDs);
}

bool ExcessStandsBelowG1(double centre, double g1, double g1sd) {
    if (!(centre > 0.0) || !(g1 > centre) || !(g1sd > 0.0)) return false;
    const double di = centre / g1;
    return di >= kHumpLowestDI && di <= kHumpHighestDI && g1 - centre >= kJudgedSDs * g1sd;
}

void StartAutomaticVerdicts(bool automatic) {
    cFitVerdict = FitVerdict{};
    cFitVerdict.automatic = automatic;
    ForgetFoldedPeak();
    ForgetUnfittedPeak();
}

void ForgetFoldedPeak() {
    cHistStats.FoldedPeakDI = 0.0f;
    cHistStats.FoldedPeakPct = 0.0f;
}

bool AutomaticallyJudged() { return cFitVerdict.automatic; }

bool FitShownOverFailedModel(int16_t slot) {
    // The confidence models with one G2/G1 ratio hold both cycles' G2 peaks to the population's
    // fitted ratio. Where the population's ratio stands well above the diploid's, that drags the
    // diploid G2 up onto the population's cells and the population collapses to a spike: the
    // model shown fails its check and the page reads "The fit failed" over a population the fit
    // itself found and the verdict judged. The fit is shown instead, but only where the population
    // stands apart from the diploid G2: a "population" on that G2's lower flank (the late S phase
    // of a G2/M-rich culture) is what the model's failure showed up, and the verdict judges it on
    // the model shown as before.
    auto& st = cModelStats;  // (its slot cells have no const access)
    const bool ranAway = cFitVerdict.automatic && slot > 1 && slot <= 6 && (PeakModeIs("Two") || PeakModeIs("Thr")) &&
                         st.SlotPctS(0, slot) == -1.0 && st.SlotPctS(0, 1) != -1.0;
    if (!cModelSelect.lgAutomatic) return ranAway && cFitVerdict.fitShownOverModel;
    cFitVerdict.fitShownOverModel = false;
    if (!ranAway || !VerdictRuleOn(VerdictRule::FitOverFailedModel)) return false;
    // The fit as slot 1 keeps it (the work blocks hold the last model fitted): the diploid G0/G1's
    // mean and SD (rows 1 and 2), the diploid G2 (row 5) and the population's G0/G1 (row 13).
    auto& ms = cModelSets;
    const double g1 = ms.SlotParams(1, 1), g1Sd = ms.SlotParams(2, 1), g2 = ms.SlotParams(5, 1), an1 = ms.SlotParams(13, 1);
    const double g2Sd = g1 > 0.0 ? g1Sd / g1 * g2 : 0.0;
    cFitVerdict.fitShownOverModel = an1 > 0.0 && g2Sd > 0.0 && an1 < g2 - kJudgedSDs * g2Sd && Fired(VerdictRule::FitOverFailedModel);
    return cFitVerdict.fitShownOverModel;
}

AutomaticVerdict JudgeAutomaticFit(FitFault fault) {
    const FitVerdict& run = cFitVerdict;
    const bool populationTried = run.populationTried;
    // The G2 side of the first fit's one cycle (the 4C peak it misses, a G2 drawn off its ratio)
    // is asked about where no population was tried, or where the one tried beside the G1 was that
    // peak's own shape (its tail): that trial looked at the G1, not at the G2 side, and a
    // population at D.I. 2.2 beside a tailed G1 was lost with it. Once: a population tried there
    // is the run's last. (Not the model shown after the confidence models: its G2 at the fixed
    // ratio misses that G2's own tail, the shape the run found at the G1.)
    const auto g2SideOpen = [&] {
        return !populationTried || (run.shapeFound && !run.triedAfterShape && VerdictRuleOn(VerdictRule::TrialAfterShape));
    };
    const bool cycles = cFitArrays.cModelLetter == 'T' && !PeakModeIs("Reg");
    // The fit failed on the first population's G2 beyond the fitted channels (asked where it decides).
    const auto g2Unmeasured = [&] {
        return fault == FitFault::PeakOutsideFit && !G2InsideFittedChannels(cPeakParams.dblAn1G2Mean, cAnalysisVars.dblAn1CV) &&
               VerdictRuleOn(VerdictRule::OffScaleG2);
    };
    const bool oneCycle = cFitArrays.cModelLetter == 'N' && PeakModeIs("Reg");
    AutomaticVerdict v;
    v.fitFailed = fault != FitFault::None;
    using R = VerdictRule;
    const auto on = [](VerdictRule rule) { return !gRulesOff.test(static_cast<std::size_t>(rule)); };
    // A one cycle that failed its check, fitted on the peaks above a G1 that lies below where the
    // first peak search started (a G1 in the lowest channels), the peak the search took standing
    // where that G1's G2/M stands: whatever the fit made of them, the cycle is fitted again from
    // that G1 (its place in v.addAt). Once a run. (A peak the search took off that G1's G2/M place
    // is a second sample's G0/G1, which the cycle refitted beside a broad yeast G1 counted as S
    // phase: "No abnormal DNA content is observed. The diploid %S=44.3".)
    const auto g1BelowSearch = [&] {
        return on(R::G1BelowSearch) && oneCycle && !run.g1Moved && fault != FitFault::None && G1BelowFirstPeakSearch(&v.addAt) &&
               !OffG2Place(cPeakParams.iMainPeak - 1.0, v.addAt) && Fired(R::G1BelowSearch);
    };
    if (on(R::FailedTrial) && cycles && run.triedBesidePassingFit && v.fitFailed &&
        std::fabs(cPeakParams.dblAn1G1Mean - cPeakParams.dblDipG2Mean) < std::fabs(P(cFitArrays.ixG2SD)) && Fired(R::FailedTrial)) {
        // A population tried beside a one cycle that passed its check ended on the diploid G2
        // itself (within one of its SDs), and the two cycles fail the check: its own G2 beyond the
        // last channel, the doublets at 3C for its S phase. The trial found that G2 and nothing
        // else, and the one cycle that passed stands.
        v.next = AutomaticNext::FewerCycles;
        v.why = AutomaticWhy::PopulationWithoutCycle;
        v.afterModels = !cModelSets.lgConfidenceDue;
    } else if (cModelSets.lgConfidenceDue) {
        // The first fit: the plausibility tests of the series runs but those of the G1 positions
        // alone (a standard or a population in the upper half of the range stays found), then
        // whether each second population is earned.
        if (on(R::ApoptoticHump) && cycles && BroadPeakBelowG1(&v.addAt) && Fired(R::ApoptoticHump)) {
            // The lowest "population" is a broad hump below the G1 (apoptotic cells): the cycling
            // population is the diploid one, the hump an apoptotic peak beside it.
            v.next = AutomaticNext::ApoptoticPeak;
            v.why = AutomaticWhy::BroadPeakBelowG1;
        } else if (on(R::ExchangeG2) && cycles && PeakModeIs("Two") && !run.g2Exchanged && G2OnPopulationG1(&v.addAt) && Fired(R::ExchangeG2)) {
            // The two cycles are fitted once more with the two peaks exchanged; that fit is
            // judged as every fit is.
            v.next = AutomaticNext::ExchangeG2;
            v.why = AutomaticWhy::G2OnPopulationG1;
        } else if (on(R::Implausible) && cycles &&
                   AneuploidImplausible(false, run.aneuploidG1Moved && on(R::MovedG1G2Cells) && Fired(R::MovedG1G2Cells)) &&
                   Fired(R::Implausible)) {
            // (A population whose G1 was moved to half the place of its G2/M peak holds its cells
            // there: a G2/M-rich second culture keeps a few percent in G0/G1.)
            v.next = AutomaticNext::FewerCycles;
            v.why = AutomaticWhy::CyclesImplausible;
            NoteFold(v);
        } else if (on(R::WithoutCycle) && cycles && PopulationWithoutCycle(&v.folded) && Fired(R::WithoutCycle)) {
            v.next = AutomaticNext::FewerCycles;
            v.why = AutomaticWhy::PopulationWithoutCycle;
        } else if (on(R::WithoutPeak) && cycles && PopulationWithoutPeak(&v.folded) && Fired(R::WithoutPeak)) {
            // A "population" the counts show no peak of: the diploid's S phase or debris.
            v.next = AutomaticNext::FewerCycles;
            v.why = AutomaticWhy::PopulationWithoutPeak;
        } else if (on(R::LowestG1Diploid) && cycles && PeakModeIs("Two") && populationTried && !run.populationsSwapped &&
                   cPeakParams.dblAn1G1Mean < cPeakParams.dblDipG1Mean && Fired(R::LowestG1Diploid)) {
            // A population tried beside the G1 may end below the diploid one: the populations are
            // put in G1 order as detection puts them, so that one histogram gets one D.I. whichever
            // road found its second population.
            v.next = AutomaticNext::SwapPopulations;
            v.why = AutomaticWhy::LowestG1IsDiploid;
        } else if (on(R::AneuploidG1OnG2) && cycles && PeakModeIs("Two") && !run.aneuploidG1Moved && !run.fourCTried &&
                   AneuploidG1OnG2(&v.addAt, g2Unmeasured()) && Fired(R::AneuploidG1OnG2)) {
            // The aneuploid G1 on a G2/M peak, its own G1 peak left out at half its place: the two
            // cycles are fitted again from that G1. (Not a population tried at the 4C peak the one
            // cycle missed: that one stands beside the diploid G2 as a G1, and half its place lies
            // in the diploid G1's tail, which a tailed G1 fills as a peak would.)
            v.next = AutomaticNext::G1Below;
            v.why = AutomaticWhy::G1OnG2Peak;
            v.moved = 1;
        } else if (on(R::PeakShape) && cycles && PeakModeIs("Two") && SecondPopulationIsPeakShape() && Fired(R::PeakShape)) {
            // (Judged on the fit in G1 order: a fit still to be exchanged has not settled.)
            v.next = AutomaticNext::FewerCycles;
            v.why = AutomaticWhy::PopulationIsPeakShape;
        } else if (on(R::BroadOnG1) && cycles && BroadPopulationOnG1() && Fired(R::BroadOnG1)) {
            v.next = AutomaticNext::FewerCycles;
            v.why = AutomaticWhy::PopulationIsPeakShape;
        } else if (on(R::PlaceExplained) && oneCycle && fault == FitFault::PeakUnfitted && AtPlaceExplained(run.explainedAt) && Fired(R::PlaceExplained)) {
            // The excess was tried as a population and folded back: the counts hold no population
            // of their own there, and the one cycle stands.
            v.why = AutomaticWhy::PopulationWithoutCycle;
            v.forgetUnfitted = true;
        } else if (on(R::G1Below) && oneCycle && !run.g1Moved && fault == FitFault::TallestUnfitted && TrueG1BelowFittedG1(&v.addAt) && Fired(R::G1Below)) {
            // One cycle whose G1 stands on a G2/M peak, the cells' G1 peak left out at half its
            // place (a G2/M-rich culture, a G1 outside the first peak search): the cycle is
            // fitted again from that G1.
            v.next = AutomaticNext::G1Below;
            v.why = AutomaticWhy::G1OnG2Peak;
        } else if (on(R::LeftOutPeak) && oneCycle && !populationTried && fault == FitFault::PeakUnfitted &&
                   UnfittedPeakKept(&v.addAt) && Fired(R::LeftOutPeak)) {
            v.next = AutomaticNext::AddPopulation;
            v.why = AutomaticWhy::PeakUnfitted;
        } else if (g1BelowSearch()) {
            // (After a peak the fit left out is tried: the peak the search took may be a
            // population of its own.)
            v.next = AutomaticNext::G1Below;
            v.why = AutomaticWhy::G1OnG2Peak;
        } else if (on(R::G1Split) && oneCycle && !populationTried && fault == FitFault::None && G1OfTwoPopulations(&v.addAt) && Fired(R::G1Split)) {
            v.next = AutomaticNext::AddPopulation;
            v.why = AutomaticWhy::G1OfTwoPopulations;
        } else if (on(R::SPhasePeak) && oneCycle && !populationTried && fault == FitFault::None && SPhaseHoldsPeak(&v.addAt) &&
                   Fired(R::SPhasePeak)) {
            // One cycle whose S phase holds another population's G0/G1 peak: it is tried, and kept
            // only where the two cycles earn it.
            v.next = AutomaticNext::AddPopulation;
            v.why = AutomaticWhy::SPhaseHoldsPeak;
        } else if (on(R::FourCPeak) && oneCycle && fault == FitFault::None && g2SideOpen() && FourCPeakMissed(&v.addAt) &&
                   !FoldedIntoG2There(v.addAt) && Fired(R::FourCPeak)) {
            // One cycle whose G2 peak is a population beside the diploid G2: the population is
            // tried, and kept only where it has a cycle of its own (not where this run has folded
            // one into the diploid G2 already).
            v.next = AutomaticNext::AddPopulation;
            v.why = AutomaticWhy::FourCPeakMissed;
        } else if (on(R::G2OffRatio) && oneCycle && fault == FitFault::None && g2SideOpen() && G2OffItsRatio(&v.addAt) &&
                   Fired(R::G2OffRatio)) {
            // One cycle whose G2 stands on another population's G0/G1: that peak is tried as the
            // population, and kept only where the two cycles earn it.
            v.next = AutomaticNext::AddPopulation;
            v.why = AutomaticWhy::G2OffItsRatio;
        }
    } else if (on(R::ShownModel) && cycles) {
        // The model shown after the confidence models holds a population the first fit did not
        // judge as it stands: the page describes the model it shows, so the analysis is fitted
        // again without one it does not earn.
        NoteFold(v);
        if (v.folded == 0 && on(R::BroadOnG1) && BroadPopulationOnG1() && Fired(R::BroadOnG1)) v.folded = 1;
        if ((v.folded != 0 || PopulationWithoutCycle(&v.folded)) && Fired(R::ShownModel)) {
            v.next = AutomaticNext::FewerCycles;
            v.why = v.folded != 0 && DiploidG2WithoutItsCells(v.folded) ? AutomaticWhy::ShownModelFoldsPopulation
                                                                        : AutomaticWhy::PopulationWithoutCycle;
            v.afterModels = true;
        }
    } else if (on(R::ShownLeftOut) && oneCycle && !populationTried && fault == FitFault::PeakUnfitted &&
               UnfittedPeakKept(&v.addAt) && Fired(R::ShownLeftOut)) {
        // The one cycle shown leaves a peak out that its first fit did not judge: that peak is
        // tried as a population, the confidence models following.
        v.next = AutomaticNext::AddPopulation;
        v.why = AutomaticWhy::ShownModelLeavesPeakOut;
        v.afterModels = true;
    } else if (g1BelowSearch()) {
        // The one cycle shown fails its check where the first fit passed: the same G1 below the
        // first peak search, the confidence models following.
        v.next = AutomaticNext::G1Below;
        v.why = AutomaticWhy::G1OnG2Peak;
        v.afterModels = true;
    } else if (on(R::FourCPeak) && oneCycle && !populationTried && fault == FitFault::None && FourCPeakMissed(&v.addAt) &&
               !FoldedIntoG2There(v.addAt) && Fired(R::FourCPeak)) {
        v.next = AutomaticNext::AddPopulation;
        v.why = AutomaticWhy::FourCPeakMissed;
        v.afterModels = true;
    }
    return v;
}

void NoteAutomaticPlausibility(FitFault fault) {
    // An automatic fit outside a series run. They judge the figures the fit left, also when it
    // ran away: what follows does not depend on whether the fit is reported as failed.
    cFitVerdict.last = AutomaticVerdict{};
    if (!cModelSelect.lgAutomatic || lgSeriesActive || cAnalysisVars.lgSlotPass) return;
    if (cFitVerdict.refits >= kMaxAutomaticRefits) {
        // The run may fit no more; a peak left out where it folded a population back is still
        // explained, and the fit stands as it is.
        if (LastFitPlaceExplained(fault)) ForgetUnfittedPeak();
        return;
    }
    cFitVerdict.last = JudgeAutomaticFit(fault);
    if (cFitVerdict.last.forgetUnfitted) ForgetUnfittedPeak();
}
