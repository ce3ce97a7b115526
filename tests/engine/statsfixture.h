// Puts the engine into the state a finished fit leaves: the parameter vector and index shorts of
// a model whose components are those of a known synthetic histogram, so that the statistics
// can be checked against the histogram's truth without running the fit itself.
#pragma once

#include <cmath>
#include <vector>

#include "engine/blocks.h"
#include "engine/curves.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/popstats.h"
#include "support/synthhist.h"

namespace statsfix {

constexpr double kRootTwoPi = 2.5066282746310002;

// One cycle in channel values (element i of a channel array holds channel i - 1).
struct Cycle {
    double g1Mean = 0, g1SD = 0, g2Mean = 0, g2SD = 0;
    double h1 = 0, h2 = 0, s0 = 0;
};

// The exact model parameters of population `index` of the histogram built from `shape`.
inline Cycle FromSpec(const testsupport::HistogramSpec& shape, size_t index) {
    double shareSum = 0;
    for (const auto& p : shape.populations) shareSum += p.share;
    const auto& p = shape.populations.at(index);
    const double cellFraction = 1.0 - shape.debrisFraction - shape.aggregateFraction - shape.added.fraction;
    const double cells = shape.totalEvents * cellFraction * p.share / shareSum;
    const double phaseSum = p.pctG1 + p.pctS + p.pctG2;
    Cycle c;
    const double g2File = p.g1Mean * p.g2g1;
    c.g1Mean = p.g1Mean;
    c.g2Mean = g2File;
    c.g1SD = p.g1Mean * p.cv / 100.0;
    c.g2SD = g2File * (p.g2cv > 0 ? p.g2cv : p.cv) / 100.0;
    c.h1 = cells * p.pctG1 / phaseSum / (c.g1SD * kRootTwoPi);
    c.h2 = cells * p.pctG2 / phaseSum / (c.g2SD * kRootTwoPi);
    c.s0 = cells * p.pctS / phaseSum / (c.g2Mean - c.g1Mean);
    return c;
}

// Fit parameters of a fit that did not run away, for tests that fill the results by hand: three
// cycles at channels 50, 75 and 90 with 4 % CVs, in the whole range of 256 channels.
inline void SetFittedCycles() {
    auto& fa = cFitArrays;
    auto& p = cFitParams.FitParam;
    fa.iModelType = 1;
    fa.iNumFree = 7;
    fa.ixG2Mean = 6;
    fa.ixG2SD = 7;
    fa.ixA1Mean = 8;
    fa.ixA1SD = 9;
    fa.ixA2Mean = 10;
    fa.ixB1Mean = 11;
    fa.ixB2Mean = 12;
    p(1) = 1000.0;
    p(2) = 50.0;
    p(3) = 2.0;
    p(4) = 200.0;
    p(5) = 20.0;
    p(6) = 100.0;
    p(7) = 4.0;
    p(8) = 75.0;
    p(9) = 3.0;
    p(10) = 150.0;
    p(11) = 90.0;
    p(12) = 180.0;
    // Every peak of the three cycles holds cells.
    fa.ixA1Height = 13;
    fa.ixA2Height = 14;
    fa.ixB1Height = 15;
    fa.ixB2Height = 16;
    p(13) = 500.0;
    p(14) = 100.0;
    p(15) = 400.0;
    p(16) = 80.0;
    fa.dblA2SD = 6.0;
    fa.dblB1SD = 3.6;
    fa.dblB2SD = 7.2;
    cAnalysisRange.FirstChan = 1;
    cAnalysisRange.LastChan = 256;
}

// The histogram analysed made the one the model was fitted to (the model as drawn, on the
// work blocks' fit parameters), for tests that grade a model they set by hand: none of its peaks
// is missed.
inline void CountsAsTheModelDrawn() {
    const std::vector<CycleShape> cycles = CyclesShown();
    for (int e = 1; e <= kChannels; ++e) RawHistogram(e) = static_cast<float>(ModelShownAt(e - 1.0, cycles));
}

// What label 2919 does before every statistics pass.
inline void ResetResults() {
    for (int i = 1; i <= 31; ++i) {
        if (i != 19) cCycleStats.Row(i) = -1.0;
    }
    for (double& v : dblBadRow) v = -1.0;
    auto& cs = cCycleStats;
    cs.dblExtraCV = cs.dblExtraDI = cs.dblTotalPctS = cs.dblRowPctAggregates = -1.0;
    cs.dblRowChiSquare = cs.dblAvgAneuploidS = cs.dblRowPctDebris = -1.0;
    cAnalysisVars.lgPeaksOverlap = cAnalysisVars.lgAn1Overlap = cAnalysisVars.lgAn2Overlap = 0;
}

// Tables, channel positions, ranges and options of an analysis of `channels` channels with
// B.A.D. off and slot 1 shown.
inline void PrepareEngine(int channels = 256) {
    CINIT_TABLES();
    for (int i = 1; i <= kChannels; ++i) cPeakParams.ChannelPos(i) = static_cast<float>(i - 1);
    cAnalysisRange.FirstChan = 1;
    cAnalysisRange.LastChan = static_cast<int16_t>(channels);
    cHistStats.iBkgLowFirst = 2;
    cHistStats.iBkgHighLast = static_cast<int16_t>(channels - 2);
    cFitOptions.OptDebris = 'N';
    cFitOptions.OptBkgRefit = 'N';
    cFitOptions.OptAggregates = 'N';
    cFitArrays.cSlicedNuclei = 'N';
    cModelSets.iStatsSlot = 1;
    TextCopy(cPeakParams.PeakMode, "Reg");
    ResetResults();
}

inline void PlaceHistogram(const std::vector<double>& counts) {
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    for (size_t c = 0; c < counts.size() && c < 513; ++c) RawHistogram(static_cast<int>(c) + 1) = static_cast<float>(counts[c]);
}

inline double& P(int ix) { return cFitParams.FitParam(ix); }

inline void SetDiploid(const Cycle& c) {
    P(1) = c.h1;
    P(2) = c.g1Mean;
    P(3) = c.g1SD;
    P(4) = c.h2;
    P(5) = c.s0;
    P(cFitArrays.ixG2Mean) = c.g2Mean;
    P(cFitArrays.ixG2SD) = c.g2SD;
}

// A one-cycle fit ('N' or 'O'/'S' with `letter`) with the index shorts the start estimates
// give a "Reg" model with a constant S phase and free G2 mean and SD.
inline void SetOneCycle(const Cycle& c, char letter = 'N') {
    auto& fa = cFitArrays;
    fa.cModelLetter = letter;
    fa.iModelType = 1;
    fa.lgThirdCycle = 0;
    fa.iSOrder = 0;
    fa.ixG2SD = 6;
    fa.ixG2Mean = 7;
    if (letter == 'N') {
        fa.ixSLin = 28;
        fa.ixSQuad = 27;
        fa.ixOvlHeight = 26;
        fa.ixOvlMean = 25;
        fa.ixOvlSD = 24;
        fa.iNumFree = 7;
    } else {
        fa.ixOvlHeight = 8;
        fa.ixOvlMean = 9;
        fa.ixOvlSD = 10;
        fa.ixSLin = 28;
        fa.ixSQuad = 27;
        fa.iNumFree = 10;
    }
    P(fa.ixSLin) = 0;
    P(fa.ixSQuad) = 0;
    SetDiploid(c);
}

// A two- or three-cycle fit ('T') with constant S phases and free CVs and G2 means.
inline void SetCycles(const Cycle& dip, const Cycle& an1, const Cycle* an2 = nullptr) {
    auto& fa = cFitArrays;
    fa.cModelLetter = 'T';
    fa.iModelType = 1;
    fa.iSOrder = 0;
    fa.ixG2SD = 28;
    fa.ixSQuad = 27;
    fa.ixA1Height = 6;
    fa.ixA1Mean = 7;
    fa.ixA2Height = 8;
    fa.ixAS0 = 9;
    fa.ixAS1 = 26;
    fa.ixSLin = 25;
    fa.ixA1SD = 10;
    fa.ixG2Mean = 11;
    fa.ixA2Mean = 12;
    fa.ixOvlHeight = fa.ixOvlMean = fa.ixOvlSD = 28;
    fa.iNumFree = 12;
    P(fa.ixSLin) = P(fa.ixSQuad) = P(fa.ixAS1) = 0;
    SetDiploid(dip);
    P(fa.ixA1Height) = an1.h1;
    P(fa.ixA1Mean) = an1.g1Mean;
    P(fa.ixA1SD) = an1.g1SD;
    P(fa.ixA2Height) = an1.h2;
    P(fa.ixA2Mean) = an1.g2Mean;
    P(fa.ixAS0) = an1.s0;
    fa.dblA2SD = an1.g2SD;
    fa.lgThirdCycle = an2 ? 1 : 0;
    if (an2) {
        fa.ixB1Height = 13;
        fa.ixB1Mean = 14;
        fa.ixB2Height = 15;
        fa.ixBS0 = 16;
        fa.ixB2Mean = 17;
        fa.ixBS1 = 24;
        fa.iNumFree = 17;
        P(fa.ixB1Height) = an2->h1;
        P(fa.ixB1Mean) = an2->g1Mean;
        P(fa.ixB2Height) = an2->h2;
        P(fa.ixB2Mean) = an2->g2Mean;
        P(fa.ixBS0) = an2->s0;
        P(fa.ixBS1) = 0;
        fa.dblB1SD = an2->g1SD;
        fa.dblB2SD = an2->g2SD;
    }
}

// Population-table value v (poprow constants) of row r.
inline double RowAt(int r, int v) { return cCycleStats.Row(poprow::RowIndex(r, v)); }

}  // namespace statsfix
