#include "engine/resultcheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/blocks.h"
#include "engine/choices.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/hostrecord.h"
#include "engine/modelslots.h"
#include "engine/ownaggregates.h"
#include "engine/slotstats.h"
#include "engine/startest.h"
#include "engine/unfittedpeak.h"
#include "engine/verdict.h"

namespace {

void SetPermission(int code, bool on) {
    const int k = PermissionIndex(code);
    if (k >= 0) cMenuPermission.Enable[k] = on ? 1 : 0;
}

bool PeakModeIs(const char* mode) { return TextView(cPeakParams.PeakMode) == mode; }

double P(int index) {
    // Index shorts outside the parameter vector read as 0 rather than past it.
    return Arr1<double, 28>::has(index) ? cFitParams.FitParam(index) : 0.0;
}

int16_t AnalysisRangeEnd() { return cAnalysisRange.LastChan; }

// Share test of an aneuploid G1 peak that overlaps a G2 peak of another cycle.
bool OverlapShareTooSmall(double pctOther, double pctTotalOther, double w) {
    const double denom = 100.0 * pctTotalOther + w;
    if (denom == 0.0) return true;  // no cells on either side: nothing to tell the peaks apart by
    return (pctOther * pctTotalOther + w) / denom < 0.15;
}

// Two DNA contents whose positions differ by less than twice the SD of the diploid G1 peak (D.I.s
// less than two CVs apart) cannot be told apart in one histogram: no fit decides from the data
// which of the two peaks there holds which cells.
constexpr double kApartSDs = 2.0;
// The cells of an aneuploid G1 peak that overlaps the diploid G2 peak and of that diploid G2: when
// the diploid G2 keeps less than this share of them, the diploid cycle holds no G2 cells of its
// own where the two cannot be told apart.
constexpr double kEmptyG2Share = 0.1;
// Where they can, the diploid G2 holds no cells of its own only below this share: a low
// proliferating population beside a cycling diploid leaves the diploid G2 a few percent of the two.
constexpr double kVacantG2Share = 0.05;
// An aneuploid cycle with at least this share of its cells in G1 has no S phase or G2 of its own.
constexpr double kOnlyG1Pct = 90.0;
// A population whose G1 lies on the diploid G2 has a cycle of its own when its S phase and its G2
// (at twice its G1, where the diploid's G2 doublets and G1 quadruplets lie) each hold at least this
// share of all cells, percent. Aggregates of a clean diploid (up to 15 % of the events) leave less
// than a fifth of it there once the fit models them, and a tetraploid population of 15 % of the
// cells with 8 % of them in G2 leaves 1.2 %. A fit without aggregates counts their 8C cells as
// the population's G2: the model shown, which fits them, judges again.
constexpr double kOwnPhasePct = 0.5;
// Under heavy debris the aggregate model, built from the histogram as it stands, is mostly
// debris pairs: it leaves the cells' own doublets and triplets at 2C to 4C unmodelled, and a
// population at twice the diploid G1 takes them as an S phase and a G2 of its own. Where this
// share of the analysed counts or more lies below the diploid G1 peak (a third of the events
// debris, or more), only a G2 of its own holding this many percent of all cells tells a
// tetraploid population from those aggregates (clean diploids with half their events debris left
// up to 3 % there, tetraploid populations mostly more).
constexpr double kHeavyDebrisShare = 0.15;
// A cycle of its own also holds `kOwnCyclePct` of the population's own cells in S and in G2:
// a clean diploid's aggregates beside a large G2 leave a population at 2C holding next to none in
// one of them (its S taken from the doublets of S cells, or its G2 from those of G2 cells).
// And its G2 holds at least this share of the counts there beyond what the doublets of the
// sample's own events put at 8C: a G2/M-rich culture leaves a few percent beyond them (its 8C peak
// is its own doublets), tetraploid populations beside aggregates of up to 15 % of the events a
// seventh or more.
constexpr double kOwnG2BeyondAggregates = 0.1;
constexpr double kOwnG2PctUnderDebris = 3.0;

// The share of the analysed counts below the diploid G1 peak's lower flank (three of its SDs).
double ShareBelowDiploidG1() {
    const auto& fa = cFitArrays;
    const int points = std::clamp<int>(fa.iNumPoints, 0, kChannels);
    if (points < 1) return 0.0;
    const double flank = P(2) - 3.0 * std::fabs(P(3));
    const int first = std::clamp(static_cast<int>(XDATA(1)) + 1, 1, kChannels);
    const int last = std::clamp(static_cast<int>(XDATA(points)) + 1, first, kChannels);
    double below = 0.0, all = 0.0;
    for (int e = first; e <= last; ++e) {
        const double n = RawHistogram(e);
        all += n;
        if (e - 1 < flank) below += n;
    }
    return all > 0.0 ? below / all : 0.0;
}

// A population tried within this many SDs of the fitted G1 formed one broad peak with it: the two
// start this share of that peak's CV wide, the diploid G1 on the other side of it, this share of
// the population's distance away.
constexpr double kCloseSDs = 3.0;
constexpr double kCloseCVShare = 0.6;
constexpr double kDiploidAside = 0.5;

}  // namespace

bool AneuploidImplausible(bool positions, bool g2Counts) {
    const auto& av = cAnalysisVars;
    const auto& pp = cPeakParams;
    const auto& fa = cFitArrays;
    const double half = pp.iLastChannel / 2.0;
    const double an1Cells = (av.dblAn1PctG1 + (g2Counts ? av.dblAn1PctG2 : 0.0)) * av.dblAn1PctTotal;
    if (av.dblDipPctG1 * av.dblDipPctTotal < 300 || an1Cells < 300) return true;
    if (av.dblAn1CV > 18 || av.dblDipCV > 18) return true;
    if (positions && (pp.dblAn1G1Mean > half || pp.dblAn1G1Mean < 10)) return true;
    if (positions && (pp.dblDipG1Mean > half || pp.dblDipG1Mean < 10)) return true;
    if (std::fabs(pp.dblAn1G1Mean - pp.dblDipG2Mean) < 1.5 * P(fa.ixG2SD)) {
        const double w = pp.dblAn1G1Mean != 0.0
                             ? (av.dblAn1PctS * 3 * P(fa.ixA1SD) / pp.dblAn1G1Mean + av.dblAn1PctG1) *
                                   av.dblAn1PctTotal
                             : 0.0;
        if (OverlapShareTooSmall(av.dblDipPctS, av.dblDipPctTotal, w)) return true;
    }
    if (DiploidG2WithoutItsCells(1)) return true;
    if (!PeakModeIs("Thr")) return false;
    const double a1Mean = P(fa.ixA1Mean);
    cFitArrays.dblB1SD = a1Mean != 0.0 ? P(fa.ixA1SD) * P(fa.ixB1Mean) / a1Mean : 0.0;
    if (av.dblAn2PctG1 * av.dblAn2PctTotal < 300 || av.dblAn2CV > 18) return true;
    if (positions && (pp.dblAn2G1Mean > half || pp.dblAn2G1Mean < 10)) return true;
    const double w2 = pp.dblAn2G1Mean != 0.0
                          ? (av.dblAn2PctS * 3 * cFitArrays.dblB1SD / pp.dblAn2G1Mean + av.dblAn2PctG1) *
                                av.dblAn2PctTotal
                          : 0.0;
    if (std::fabs(pp.dblAn2G1Mean - pp.dblDipG2Mean) < 1.5 * P(fa.ixG2SD) &&
        OverlapShareTooSmall(av.dblDipPctS, av.dblDipPctTotal, w2))
        return true;
    if (DiploidG2WithoutItsCells(2)) return true;
    const double a2Spread = a1Mean != 0.0 ? 1.5 * P(fa.ixA1SD) * P(fa.ixA2Mean) / a1Mean : 0.0;
    if (std::fabs(pp.dblAn2G1Mean - pp.dblAn1G2Mean) < a2Spread &&
        OverlapShareTooSmall(av.dblAn1PctG2, av.dblAn1PctTotal, w2))
        return true;
    return false;
}

namespace {

// A G1 moved down to the peak at half its place is fitted over its lower flank too: this many of
// its SDs below it lie inside the fitted channels.
constexpr double kMovedG1FlankSDs = 2.0;

// Fewer cycles: "Reg" from "Two", "Two" from "Thr", as the series runs reduce.
void ReduceCycles() { TextCopy(cPeakParams.PeakMode, PeakModeIs("Two") ? "Reg" : "Two"); }

// A refit starts from the peaks the fit left, held to what a detection hands on: G1 means inside
// the analysis range, CVs of 1 to 15 %, each G2 at its G1 times the G2/G1 ratio. A fit that ran
// away leaves means and widths no fit can start from. A sharp G1 (CV 1 %) starts at the width it
// was fitted with: started at twice that width, the fit collapses it into a one-channel spike.
void RestartPeaks() {
    auto& pp = cPeakParams;
    auto& av = cAnalysisVars;
    const double ratio = cDataVars.dblG2G1Ratio > 0.0 ? cDataVars.dblG2G1Ratio : 2.0;
    const double lo = std::fmax(1.0, static_cast<double>(pp.iFirstChannel));
    const double hi = std::fmax(lo, static_cast<double>(pp.iLastChannel));
    const auto mean = [&](double m) { return std::isfinite(m) ? std::clamp(m, lo, hi) : lo; };
    const auto cv = [](double c) { return std::isfinite(c) ? std::clamp(c, 1.0, 15.0) : 15.0; };
    pp.dblDipG1Mean = mean(pp.dblDipG1Mean);
    pp.dblDipG2Mean = pp.dblDipG1Mean * ratio;
    av.dblDipCV = cv(av.dblDipCV);
    pp.dblAn1G1Mean = mean(pp.dblAn1G1Mean);
    pp.dblAn1G2Mean = pp.dblAn1G1Mean * ratio;
    av.dblAn1CV = cv(av.dblAn1CV);
    pp.dblAn2G1Mean = mean(pp.dblAn2G1Mean);
    pp.dblAn2G2Mean = pp.dblAn2G1Mean * ratio;
    av.dblAn2CV = cv(av.dblAn2CV);
}

}  // namespace

double DefaultG2G1Ratio() { return cModelSets.dblDefaultG21 > 0.0 ? cModelSets.dblDefaultG21 : 2.0; }

bool DiploidG2WithoutItsCells(int population) {
    const auto& fa = cFitArrays;
    const auto& av = cAnalysisVars;
    const auto& pp = cPeakParams;
    if (fa.cModelLetter != 'T' || cHistStats.lgDipAsPeak || (population == 2 && !fa.lgThirdCycle)) return false;
    if (population != 1 && population != 2) return false;
    const double g1 = population == 1 ? pp.dblAn1G1Mean : pp.dblAn2G1Mean;
    const double anG1 = population == 1 ? av.dblAn1PctG1 * av.dblAn1PctTotal : av.dblAn2PctG1 * av.dblAn2PctTotal;
    const double dipG2 = av.dblDipPctG2 * av.dblDipPctTotal;
    if (!(dipG2 >= 0.0) || !(anG1 > 0.0)) return false;
    // The diploid G2 lies where its G1 and the default G2/G1 ratio put it, or where the fit put it.
    const double sd1 = std::fabs(P(3));
    const double cv = sd1 / std::fmax(P(2), 1.0);
    const double ratio = DefaultG2G1Ratio();
    const double expected = pp.dblDipG1Mean * ratio;
    const double pctG1 = population == 1 ? av.dblAn1PctG1 : av.dblAn2PctG1;
    const double dipShare = dipG2 / (dipG2 + anG1);

    // Too close to the diploid G2 to be told from it: the population is that G2 unless it has a
    // cycle of its own, an S phase and a G2 at twice its G1 holding more than aggregates leave
    // there (a near-tetraploid population). Where the diploid cycle keeps (next to) no G2 cells the
    // population's G1 holds them too, so its share of G1 says nothing: its S and G2 cells do.
    const bool near = std::fabs(g1 - expected) < kApartSDs * sd1 || std::fabs(g1 - pp.dblDipG2Mean) < kApartSDs * sd1;
    const double total = population == 1 ? av.dblAn1PctTotal : av.dblAn2PctTotal;
    const double pctS = population == 1 ? av.dblAn1PctS : av.dblAn2PctS;
    const double pctG2 = population == 1 ? av.dblAn1PctG2 : av.dblAn2PctG2;
    const double ownG2 = pctG2 * total / 100.0;
    const double g2 = population == 1 ? pp.dblAn1G2Mean : pp.dblAn2G2Mean;
    const double anCV = population == 1 ? av.dblAn1CV : av.dblAn2CV;
    // Its G2 is its own only where it holds more than the doublets of the sample's own cells put
    // there: a G2/M-rich culture's 4C peak has its own doublets at 8C (and those of G2/M with S
    // between). The cells are the events from three diploid G1 SDs below that peak up. Where the
    // population's G1 is the tallest peak, the doublets of that G1 land on its G2 and may take all
    // of it: its cycle beyond the doublets, its S phase with its G2 (`CycleBeyondOwnDoublets`),
    // shows it is its own.
    // (AutoFit's fits only: a fit asked for by hand is judged by the plausibility tests alone.)
    const auto beyondAggregates = [&] {
        if (!AutomaticallyJudged()) return true;
        const BeyondOwnAggregates beyond = PopulationBeyondOwnDoublets(g1, g2, anCV);
        return beyond.onG2 >= kOwnG2BeyondAggregates || CycleBeyondOwnDoublets(g1, g2, anCV, pctS, pctG2, beyond) ||
               !VerdictRuleOn(VerdictRule::G2BeyondAggregates);
    };
    // (A population that outnumbers the diploid G0/G1 that far shows its cycle beyond the doublets,
    // however thin its S phase: AutoFit's fits only.)
    const auto thinSOwnCycle = [&] {
        return AutomaticallyJudged() && DominantWithCycleOfItsOwn(g1, g2, anCV, pctS, pctG2, anG1);
    };
    // (Under heavy debris a G2 holding fewer cells than that is still its own where the criterion
    // shows it as a peak beyond the sample's own doublets there, inside the fitted channels: a
    // tetraploid population of 15 % of the cells keeps about 2 % of them in G2. AutoFit's fits
    // only.)
    const auto g2PeakOwn = [&] {
        return AutomaticallyJudged() && G2PeakBeyondOwnAggregates(g2, anCV) && VerdictRuleOn(VerdictRule::DebrisG2Peak);
    };
    const bool ownPhases = pctS * total / 100.0 >= kOwnPhasePct && ownG2 >= kOwnPhasePct && (pctS >= kOwnCyclePct || thinSOwnCycle()) &&
                           pctG2 >= kOwnCyclePct &&
                           (ownG2 >= kOwnG2PctUnderDebris || ShareBelowDiploidG1() < kHeavyDebrisShare || !VerdictRuleOn(VerdictRule::HeavyDebris) || g2PeakOwn()) &&
                           beyondAggregates();
    if (near) return !(ownPhases && (dipShare < kEmptyG2Share || pctG1 < kOnlyG1Pct));

    // Further away, on the diploid G2 peak (within 1.5 of its SDs; a G2 peak holding no cells has
    // no place or width the data tell, and is at least as wide as its G1): a diploid cycle whose
    // G2 holds no cells gave them to it, as a diploid whose G2/G1 ratio is not the default one
    // does, unless the population has a cycle of its own. Where the diploid G2 holds cells of its
    // own, the two peaks are two populations.
    const double sd = std::fmax(std::fabs(P(fa.ixG2SD)), pp.dblDipG2Mean * cv);
    const bool onG2 = std::fabs(g1 - pp.dblDipG2Mean) < 1.5 * sd || std::fabs(g1 - expected) < 1.5 * expected * cv;
    return onG2 && dipShare < kVacantG2Share && !ownPhases;
}

void CSTEP_8151() {
    SetPermission(201, false);
    SetPermission(301, cFlagChars.NFormat == 'D');
    SetPermission(101, true);
    const DnaWalkPosition walk = gReadDnaWalk ? gReadDnaWalk() : DnaWalkPosition{0, 0};
    const int16_t fileNo = cHistStats.FileNumber;
    const bool moreData = (iNumFiles > 0 && fileNo < iNumFiles) || (fileNo == iNumFiles && walk.index < walk.count);
    SetPermission(102, moreData);
    SetPermission(501, true);
    SetPermission(502, true);
    SetPermission(503, true);
    states = 2919;
    lgContinue = 1;
}

void CRESET_RESULTS() {
    auto& av = cAnalysisVars;
    av.lgResultsReset = 1;
    av.lgPeaksOverlap = av.lgAn1Overlap = av.lgAn2Overlap = 0;
    // Rows 0 and 1: 8 values; row 2: all but its G2 CV (element 3 of the row, which is never
    // written); row 3: 7 values.
    auto& row = cCycleStats.Row;
    for (int i = 1; i <= 16; ++i) row(i) = -1.0;
    for (int i = 17; i <= 24; ++i)
        if (i != 19) row(i) = -1.0;
    for (int i = 25; i <= 31; ++i) row(i) = -1.0;
    for (double& b : dblBadRow) b = -1.0;
    auto& cs = cCycleStats;
    cs.dblExtraCV = cs.dblExtraDI = cs.dblTotalPctS = cs.dblRowPctAggregates = -1.0;
    cs.dblRowChiSquare = cs.dblAvgAneuploidS = cs.dblRowPctDebris = -1.0;
    cHistStats.NoisePeakLastCh = static_cast<float>(AnalysisRangeEnd());
    av.lgRangeChanged = 0;
    states = 2920;
    lgContinue = 1;
}

void CANEUPLOID_PLAUSIBLE(int16_t* implausible) {
    *implausible = 0;
    if (PeakModeIs("Reg")) return;
    if (AneuploidImplausible(true)) {
        ReduceCycles();
        *implausible = 1;
    }
}

void CCHECK_ANEUPLOID() {
    bool reduced = false;
    auto& run = cFitVerdict;
    const AutomaticVerdict v = run.last;
    run.last = AutomaticVerdict{};
    if (lgSeriesActive && (cFlagChars.AutoDetectCycle == 'Y' || cModelSelect.lgAutomatic)) {
        int16_t implausible = 0;
        CANEUPLOID_PLAUSIBLE(&implausible);
        if (implausible) {
            cHistStats.iCycleRequest = 0;
            reduced = true;
        }
    } else if (cModelSelect.lgAutomatic && v.next != AutomaticNext::Keep) {
        // No one chose these cycles: the fit starts again, from the peaks it found, and the
        // caller steps it as it stepped this one. After the confidence models they are fitted
        // again as well.
        ++run.refits;
        if (v.afterModels) {
            // The confidence models left the options of the model shown: the fit starts again
            // with those of the first fit (model 1), as a refit does, and its models follow it.
            for (int k = 1; k <= 6; ++k) FitPassFlags(k) = 0;
            CLOAD_SLOT_OPTIONS(1);
            cDataVars.dblG2G1Ratio = cModelSets.dblDefaultG21;
        }
        auto& pp = cPeakParams;
        auto& av = cAnalysisVars;
        if (v.next == AutomaticNext::ApoptoticPeak) {
            // One cycle from the next population's G1 on, the hump as an apoptotic added peak
            // where the fit found it (its width the fit's own start for an added peak).
            run.populationTried = true;
            if (pp.dblDipG1Mean <= pp.dblAn1G1Mean) {
                pp.dblDipG1Mean = pp.dblAn1G1Mean;
                av.dblDipCV = av.dblAn1CV;
            }
            pp.dblAddedPeakMean = v.addAt;
            cFitOptions.iAddPeakType = 2;
            TextCopy(pp.PeakMode, "Add");
            RestartPeaks();
            states = 858;
            lgContinue = 1;
            return;
        }
        if (v.next == AutomaticNext::G1Below && v.moved == 1) {
            run.aneuploidG1Moved = true;
            pp.dblAn1G1Mean = v.addAt;
        } else if (v.next == AutomaticNext::G1Below) {
            run.g1Moved = true;
            pp.dblDipG1Mean = v.addAt;
            // The background windows kept from the first fit start above a G1 moved this far
            // down (one below the first peak search), and its background took that G1 for
            // debris: the refit would leave its own G1 outside the fitted channels. The windows
            // are set again from the moved G1 and the background fitted again.
            if (v.addAt * (1.0 - kMovedG1FlankSDs * av.dblDipCV / 100.0) < cHistStats.iBkgLowFirst - 1.0 &&
                VerdictRuleOn(VerdictRule::G1BelowWindow))
                FitBackgroundAgain();
        } else if (v.next == AutomaticNext::ExchangeG2) {
            // The population's G1 starts where the diploid G2 stood (the restart below puts the
            // G2 back at its G1 times the ratio).
            run.g2Exchanged = true;
            pp.dblAn1G1Mean = v.addAt;
        } else if (v.next == AutomaticNext::SwapPopulations) {
            run.populationsSwapped = true;
            std::swap(pp.dblDipG1Mean, pp.dblAn1G1Mean);
            std::swap(av.dblDipCV, av.dblAn1CV);
        } else if (v.next == AutomaticNext::AddPopulation) {
            if (run.populationTried) run.triedAfterShape = true;
            run.populationTried = true;
            run.triedAt = v.addAt;
            run.triedBesidePassingFit = v.why == AutomaticWhy::G1OfTwoPopulations || v.why == AutomaticWhy::FourCPeakMissed ||
                                        v.why == AutomaticWhy::G2OffItsRatio;
            if (v.why == AutomaticWhy::FourCPeakMissed) run.fourCTried = true;
            // A population within three SDs of the G1 made one broad peak with it: each of the two
            // peaks is narrower than that one, and the diploid G1 lies on its other side. Started
            // at the broad peak's place and width, the two fits collapse into one peak.
            const double g1 = pp.dblDipG1Mean;
            pp.dblAn1G1Mean = v.addAt;
            av.dblAn1CV = av.dblDipCV;
            if (std::fabs(v.addAt - g1) < kCloseSDs * av.dblDipCV * g1 / 100.0 && VerdictRuleOn(VerdictRule::CloseStart)) {
                pp.dblDipG1Mean = g1 - kDiploidAside * (v.addAt - g1);
                av.dblDipCV *= kCloseCVShare;
                av.dblAn1CV = av.dblDipCV;
            }
            TextCopy(pp.PeakMode, "Two");
        } else {
            // A population that was only the G1 peak's shape is not tried again.
            if (v.why == AutomaticWhy::PopulationIsPeakShape) run.populationTried = true;
            NoteFoldedPopulation(v);
            // The first aneuploid is the diploid G2: the second one stays.
            if (v.folded == 1 && PeakModeIs("Thr")) {
                pp.dblAn1G1Mean = pp.dblAn2G1Mean;
                av.dblAn1CV = av.dblAn2CV;
            }
            ReduceCycles();
        }
        RestartPeaks();
        states = PeakModeIs("Reg") ? 700 : 951;
        lgContinue = 1;
        return;
    }
    if (!reduced && cModelSelect.lgAutomatic) {
        if (cModelSets.lgConfidenceDue)
            iChoice = 8;
        else
            cModelSelect.lgAutomatic = 0;
    }
    states = 8001;
    cScaleFlags.lgAutoConfidence = cModelSelect.lgAutomatic ? 1 : 0;
    lgContinue = 0;
}

void CSELECT_MODEL_SLOT() {
    int16_t slot;
    if (cModelSelect.iAutoSlot > 0)
        slot = cModelSets.lgConfidenceDue ? 1 : cModelSelect.iAutoSlot;
    else
        slot = (cModelSelect.iDrawnSlot == 1) ? cModelSets.iAutoModelSlot : 1;
    if (FitShownOverFailedModel(slot)) slot = 1;
    // Slots come from settings and stored documents: anything outside 1..6 shows slot 1.
    if (slot < 1 || slot > 6) slot = 1;
    cModelSets.iStatsSlot = slot;
    CRESTORE_MODEL_SLOT(slot);
    CLOAD_SLOT_OPTIONS(slot);
    CFILL_DDEDATA();
}

void CCONFIDENCE_STEP() {
    const auto& ms = cModelSets;
    const bool run = states == 8002 ||
                     (cScaleFlags.lgAutoConfidence &&
                      (cModelSelect.lgAutomatic ||
                       (ms.lgConfidenceDue && (ms.iConfidenceCommand != -1 || cAnalysisVars.errchar == 'Y' ||
                                               cAnalysisVars.interpchar == 'Y' || cAnalysisVars.summaryerr != 0))));
    if (run) {
        CMODEL_SLOTS_FIT();
        if (states == 8002 || states == 8003) return;
        cScaleFlags.lgAutoConfidence = 0;
        cModelSets.lgConfidenceDue = 0;
    }
    CSELECT_MODEL_SLOT();
}

void CMODEL_SLOT_STEP() {
    int16_t choice = iChoice;
    if (choice != 9 && choice != 10) {
        const int16_t kept = cModelSets.iStatsSlot;
        CCONFIDENCE_STEP();
        if (choice == 13) cModelSets.iStatsSlot = kept;
        if (cAnalysisVars.lgResultsReset) {
            if (cAnalysisVars.lgRangeChanged || cModelSets.iStatsSlot != kept) {
                cHistStats.NoisePeakLastCh = static_cast<float>(AnalysisRangeEnd());
                cAnalysisVars.lgRangeChanged = 0;
                lgSlotChanged = 1;
            } else {
                lgSameSlot = 1;
            }
            states = 2920;
            lgContinue = 1;
            return;
        }
        choice = 4;
    }
    if (choice == 9) cRegionStats.lgPanelValid = 0;

    // Peak-in-noise overlay on the B.A.D. curve.
    const auto& fp = cFitParams;
    if (cFitArrays.cSlicedNuclei == 'Y' && cHistStats.lgNoisePeak && cFitOptions.OptBkgRefit == 'Y' &&
        fp.NoisePkSD != 0.0) {
        const int last = static_cast<int>(std::fmin(cHistStats.NoisePeakLastCh, static_cast<float>(kChannels)));
        for (int i = std::max<int>(cHistStats.iBkgLowFirst, 1); i <= last; ++i) {
            const double z = (cPeakParams.ChannelPos(i) - fp.NoisePkMean) / fp.NoisePkSD;
            const double e = -0.5 * z * z;
            if (e <= -15.0) continue;
            const double term = fp.NoisePkHeight * std::exp(e);
            BadCurve(i) = static_cast<float>(BadCurve(i) + term);
            cFitMisc.BadCurveWork(i) += term;
        }
    }

    if (choice == 9 || choice == 10) {
        states = 8249;
        lgContinue = 1;
    } else {
        // Any other choice has nothing to do here: wait for the next one instead of running
        // this label again and again.
        lgContinue = 0;
    }
}

void CSTEP_8249() {
    CLOAD_SLOT_OPTIONS(1);
    cDataVars.dblG2G1Ratio = cModelSets.dblDefaultG21;
    cHistStats.lgNoThirdCycle = 0;
    switch (iChoice) {
    case 0:
        cPeakMarks.lgNewAnalysis = 1;
        cHistStats.lgNoThirdCycle = 1;
        states = 111;
        break;
    case 9:
        TextCopy(cPeakParams.PrevPeakMode, TextView(cPeakParams.PeakMode));
        if (lgSeriesActive) {
            states = 200;
        } else if (lgSeriesNext) {
            iSeriesStep = static_cast<int16_t>(iSeriesStep - 2);
            states = 111;
        } else {
            states = 200;
        }
        break;
    case 10:
        if (lgSeriesActive) {
            cPeakParams.lgBkgWindowsSet = 0;
            cPeakParams.lgBkgFitRan = 0;
        }
        states = 9999;
        break;
    default:
        // Only a restored block can bring another choice here; wait for a real one.
        lgContinue = 0;
        return;
    }
    lgContinue = 1;
}

void CSTEP_9999_RESET() {
    // The hand-over to the next data keeps every block as it is: the input engine resets what it
    // needs when it reads the next file.
}
