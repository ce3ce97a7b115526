// Parameter ties, limits and overlap transfers of the Marquardt step.
//
// The accepted vector gets its tied entries recomputed and its overlapping peaks' areas moved
// before the curvature is accumulated; every trial vector additionally gets its limits. Both
// blocks leave the derivative factors and derived SDs that the model reads.
#include "engine/ties.h"

#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/modelfunc.h"

namespace {

// 1-based view of a 28-entry vector; an index that is not allocated reads and writes a scratch
// entry instead of memory outside the vector.
struct Vec {
    double* v;
    double scratch = 0.0;
    double& operator[](int k) {
        if (k >= 1 && k <= kFitParams) return v[k - 1];
        scratch = 0.0;
        return scratch;
    }
};

bool IsTied(int16_t ix) { return ix > cFitArrays.iNumFree; }

// Quotient with a zero divisor giving 0: a factor of a parameter whose divisor collapsed to 0
// then contributes no derivative instead of an infinity that would poison the whole step.
double Ratio(double num, double den) { return den == 0.0 ? 0.0 : num / den; }

// Half the S-phase area of a cycle with G1 mean g, G2 mean G and S coefficients s0, s1, s2.
double HalfSArea(double g, double G, double s0, double s1, double s2) {
    const double h = 0.5 * ((G - g) * s0 + (G * G - g * g) * s1 * 0.5 + (G * G * G - g * g * g) * s2 * 0.333);
    return h < 0.0 ? 0.0 : h;
}

// Moves the area of G2 peak P in excess of half its cycle's S-phase area into the overlapping
// G1 peak X, merging their means and SDs.
void AreaTransfer(double& hP, double mP, double sP, double& hX, double& mX, double& sX, double halfS) {
    const double aP = sP * hP * 2.5066;
    if (!(halfS < aP) || sX == 0.0) return;
    const double t = (1.0 - halfS / aP) * (sP / sX) * hP;
    if (hX + t == 0.0) return;
    const double newMean = (t * mP + hX * mX) / (hX + t);
    const double s = (t * sP + hX * sX) / (hX + t);
    if (s == 0.0) return;
    mX = newMean;
    hX = t * sX / s + hX;
    sX = s;
    hP = hP * halfS / aP;
}

// The same, moving only height: the G2 peak of one aneuploid cycle into the G1 peak of the other.
void HeightTransfer(double& hP, double sP, double& hX, double sX, double halfS) {
    const double aP = sP * hP * 2.5066;
    if (!(halfS < aP) || sX == 0.0) return;
    hX = (1.0 - halfS / aP) * (sP / sX) * hP + hX;
    hP = hP * halfS / aP;
}

// Diploid G2 into A1 when A1 sits on it.
void A1OnG2(Vec& V) {
    auto& fa = cFitArrays;
    if (std::fabs(V[fa.ixA1Mean] - V[fa.ixG2Mean]) < 1.5 * V[fa.ixG2SD]) {
        cAnalysisVars.lgOverlapG2 = 1;
        const double h = HalfSArea(V[2], V[fa.ixG2Mean], V[5], V[fa.ixSLin], V[fa.ixSQuad]);
        double mX = V[fa.ixA1Mean], sX = V[fa.ixA1SD], hX = V[fa.ixA1Height], hP = V[4];
        AreaTransfer(hP, V[fa.ixG2Mean], V[fa.ixG2SD], hX, mX, sX, h);
        V[4] = hP;
        V[fa.ixA1Height] = hX;
        V[fa.ixA1Mean] = mX;
        V[fa.ixA1SD] = sX;
    }
}

// The three overlap tests of the third cycle, in order: B1 on the diploid G2, B1 on A2, A1 on B2.
void ThirdCycleOverlaps(Vec& V) {
    auto& fa = cFitArrays;
    auto& av = cAnalysisVars;
    if (std::fabs(V[fa.ixB1Mean] - V[fa.ixG2Mean]) < 1.5 * V[fa.ixG2SD]) {
        av.lgOverlapG2 = 1;
        const double h = HalfSArea(V[2], V[fa.ixG2Mean], V[5], V[fa.ixSLin], V[fa.ixSQuad]);
        double mX = V[fa.ixB1Mean], hX = V[fa.ixB1Height], hP = V[4];
        AreaTransfer(hP, V[fa.ixG2Mean], V[fa.ixG2SD], hX, mX, fa.dblB1SD, h);
        V[4] = hP;
        V[fa.ixB1Height] = hX;
        V[fa.ixB1Mean] = mX;
    }
    if (std::fabs(V[fa.ixB1Mean] - V[fa.ixA2Mean]) < 1.5 * fa.dblA2SD) {
        av.lgOverlapA2 = 1;
        const double h = HalfSArea(V[fa.ixA1Mean], V[fa.ixA2Mean], V[fa.ixAS0], V[fa.ixAS1], 0.0);
        double hP = V[fa.ixA2Height], hX = V[fa.ixB1Height];
        HeightTransfer(hP, fa.dblA2SD, hX, fa.dblB1SD, h);
        V[fa.ixA2Height] = hP;
        V[fa.ixB1Height] = hX;
    } else {
        av.lgOverlapA2 = 0;
    }
    if (std::fabs(V[fa.ixA1Mean] - V[fa.ixB2Mean]) < 1.5 * fa.dblB2SD) {
        av.lgOverlapB2 = 1;
        const double h = HalfSArea(V[fa.ixB1Mean], V[fa.ixB2Mean], V[fa.ixBS0], V[fa.ixBS1], 0.0);
        double hP = V[fa.ixB2Height], hX = V[fa.ixA1Height];
        HeightTransfer(hP, fa.dblB2SD, hX, V[fa.ixA1SD], h);
        V[fa.ixB2Height] = hP;
        V[fa.ixA1Height] = hX;
    } else {
        av.lgOverlapB2 = 0;
    }
}

// Added or synchronous peak: SD tied to the G1 CV, height and SD kept positive.
void OverlapPeakRules(Vec& V) {
    auto& fa = cFitArrays;
    auto& f = gModelFactors;
    if (IsTied(fa.ixOvlSD)) V[fa.ixOvlSD] = Ratio(V[3] * V[fa.ixOvlMean], V[2]);
    if (V[fa.ixOvlHeight] < 0.0) V[fa.ixOvlHeight] = 0.0;
    if (V[fa.ixOvlSD] <= 0.0) V[fa.ixOvlSD] = 1.0;
    f.kOvl = Ratio(V[fa.ixOvlHeight], V[fa.ixOvlSD]);
    f.rOvl = Ratio(V[fa.ixOvlMean], V[2]);
}

// Highest channel in use: the channel of the last fit point.
bool LastChannel(double& last) {
    const int n = cFitArrays.iNumPoints;
    if (n < 1 || n > kChannels) return false;
    last = XDATA(n);
    return true;
}

bool OutOfRange(double mean) {
    double last = 0.0;
    if (LastChannel(last) && last < mean) return true;
    return mean < 1.0;
}

}  // namespace

void CTIE_ACCEPTED_PARAMS(double* v) {
    auto& fa = cFitArrays;
    auto& f = gModelFactors;
    const double ratio = cDataVars.dblG2G1Ratio;
    Vec V{v};

    if (fa.iModelType >= 2 && fa.iModelType <= 4) {
        if (V[fa.ixClumpAmp] <= 0.0) V[fa.ixClumpAmp] = 1e-10;
        if (V[fa.ixDebrisAmp] <= 0.0) V[fa.ixDebrisAmp] = 1e-10;
        if (fa.iModelType == 4 && V[fa.ixNoisePkHeight] < 0.0) V[fa.ixNoisePkHeight] = 0.0;
        if (fa.iModelType != 3) return;
    }

    if (IsTied(fa.ixG2Mean)) V[fa.ixG2Mean] = V[2] * ratio;
    if (IsTied(fa.ixG2SD))
        V[fa.ixG2SD] = Ratio(V[3] * V[fa.ixG2Mean], V[2]);
    else if (V[fa.ixG2SD] > 6.0 * V[3])
        V[fa.ixG2SD] = 2.0 * V[3];

    if (fa.cModelLetter == 'T') {
        if (IsTied(fa.ixA2Mean)) V[fa.ixA2Mean] = V[fa.ixA1Mean] * ratio;
        f.rA2 = Ratio(V[fa.ixA2Mean], V[fa.ixA1Mean]);
        f.rA1 = Ratio(V[fa.ixA1Mean], V[2]);
        if (IsTied(fa.ixA1SD)) V[fa.ixA1SD] = V[3] * f.rA1;
        f.kA1 = Ratio(V[fa.ixA1Height], V[fa.ixA1SD]);
        fa.dblA2SD = V[fa.ixA1SD] * f.rA2;
        f.kA2 = Ratio(V[fa.ixA2Height], fa.dblA2SD);
        A1OnG2(V);
        if (fa.lgThirdCycle) {
            if (IsTied(fa.ixB2Mean)) V[fa.ixB2Mean] = V[fa.ixB1Mean] * ratio;
            f.rB2 = Ratio(V[fa.ixB2Mean], V[fa.ixA1Mean]);
            f.rB1 = Ratio(V[fa.ixB1Mean], V[fa.ixA1Mean]);
            fa.dblB1SD = Ratio(V[fa.ixA1SD] * V[fa.ixB1Mean], V[fa.ixA1Mean]);
            fa.dblB2SD = Ratio(V[fa.ixA1SD] * V[fa.ixB2Mean], V[fa.ixA1Mean]);
            f.kB1 = Ratio(V[fa.ixB1Height], fa.dblB1SD);
            f.kB2 = Ratio(V[fa.ixB2Height], fa.dblB2SD);
            ThirdCycleOverlaps(V);
        }
    }

    f.kG1 = Ratio(V[1], V[3]);
    f.kG2 = Ratio(V[4], V[fa.ixG2SD]);

    if (fa.cModelLetter == 'O' || fa.cModelLetter == 'S') OverlapPeakRules(V);

    f.rG2 = Ratio(V[fa.ixG2Mean], V[2]);
}

void CTIE_TRIAL_PARAMS(double* v) {
    auto& fa = cFitArrays;
    auto& ca = cCurveArrays;
    auto& f = gModelFactors;
    auto& FP = cFitParams.FitParam;
    auto accepted = [&](int16_t ix) { return (ix >= 1 && ix <= kFitParams) ? FP(ix) : 0.0; };
    const double ratio = cDataVars.dblG2G1Ratio;
    Vec V{v};

    const bool background = fa.iModelType >= 2 && fa.iModelType <= 4;
    if (background) {
        if (V[fa.ixClumpAmp] <= 0.0) V[fa.ixClumpAmp] = accepted(fa.ixClumpAmp) / 10.0;
        if (V[fa.ixSlicedAmp] <= 0.0) V[fa.ixSlicedAmp] = accepted(fa.ixSlicedAmp) / 10.0;
        if (V[fa.ixClumpShift] <= -6.0)
            V[fa.ixClumpShift] = -4.0;
        else if (V[fa.ixClumpShift] > 6.0)
            V[fa.ixClumpShift] = 4.0;
        if (V[fa.ixDebrisAmp] <= 0.0) V[fa.ixDebrisAmp] = 1e-7;
        if (V[fa.ixDebrisSlope] <= 0.0) V[fa.ixDebrisSlope] = accepted(fa.ixDebrisSlope) / 5.0;
        if (fa.iModelType == 4) {
            if (V[fa.ixNoisePkHeight] < 0.0) V[fa.ixNoisePkHeight] = 1.0;
            if (V[fa.ixNoisePkSD] < 0.0) V[fa.ixNoisePkSD] = 0.5;
        }
    }

    if (!background || fa.iModelType == 3) {
        if (IsTied(fa.ixG2Mean)) V[fa.ixG2Mean] = V[2] * ratio;
        if (IsTied(fa.ixG2SD)) V[fa.ixG2SD] = Ratio(V[3] * V[fa.ixG2Mean], V[2]);
        if (OutOfRange(V[2])) {
            V[2] = cPeakParams.dblDipG1Mean;
            V[3] = V[2] * cAnalysisVars.dblDipCV / 100.0;
        }
        if (V[fa.ixG2Mean] > 2.3 * V[2] || V[fa.ixG2Mean] < 1.7 * V[2]) V[fa.ixG2Mean] = ratio * V[2];
        if (V[4] < 0.0) V[4] = 0.0;
        if (V[5] < 0.0) V[5] = 0.0;
        if (V[1] < 0.0) V[1] = 1e-7;
        if (V[fa.ixG2SD] < 0.0) V[fa.ixG2SD] = std::fabs(V[fa.ixG2SD]);
        if (V[3] < 0.0) V[3] = std::fabs(V[3]);

        if (fa.cModelLetter == 'O' || fa.cModelLetter == 'S') OverlapPeakRules(V);

        if (fa.cModelLetter == 'T') {
            if (OutOfRange(V[fa.ixA1Mean])) {
                V[fa.ixA1Mean] = cPeakParams.dblAn1G1Mean;
                V[fa.ixA1SD] = V[fa.ixA1Mean] * cAnalysisVars.dblDipCV / 100.0;
            }
            f.rA1 = Ratio(V[fa.ixA1Mean], V[2]);
            if (IsTied(fa.ixA2Mean)) V[fa.ixA2Mean] = V[fa.ixA1Mean] * ratio;
            if (IsTied(fa.ixA1SD)) V[fa.ixA1SD] = V[3] * f.rA1;
            V[fa.ixA1SD] = std::fabs(V[fa.ixA1SD]);
            f.rA2 = Ratio(V[fa.ixA2Mean], V[fa.ixA1Mean]);
            fa.dblA2SD = V[fa.ixA1SD] * f.rA2;
            // The band correction leaves rA2 and the A2 SD as computed above.
            if (V[fa.ixA2Mean] > 2.3 * V[fa.ixA1Mean] || V[fa.ixA2Mean] < 1.7 * V[fa.ixA1Mean])
                V[fa.ixA2Mean] = ratio * V[fa.ixA1Mean];
            if (V[fa.ixA2Height] < 0.0) V[fa.ixA2Height] = 0.0;
            if (V[fa.ixAS0] < 0.0) V[fa.ixAS0] = 0.0;
            if (V[fa.ixA1Height] < 0.0) V[fa.ixA1Height] = 0.0;
            f.kA1 = Ratio(V[fa.ixA1Height], V[fa.ixA1SD]);
            f.kA2 = Ratio(V[fa.ixA2Height], fa.dblA2SD);
            A1OnG2(V);

            if (fa.lgThirdCycle) {
                if (OutOfRange(V[fa.ixB1Mean])) V[fa.ixB1Mean] = cPeakParams.dblAn2G1Mean;
                f.rB1 = Ratio(V[fa.ixB1Mean], V[fa.ixA1Mean]);
                if (IsTied(fa.ixB2Mean)) V[fa.ixB2Mean] = V[fa.ixB1Mean] * ratio;
                fa.dblB1SD = Ratio(V[fa.ixA1SD] * V[fa.ixB1Mean], V[fa.ixA1Mean]);
                f.rB2 = Ratio(V[fa.ixB2Mean], V[fa.ixA1Mean]);
                fa.dblB2SD = Ratio(V[fa.ixA1SD] * V[fa.ixB2Mean], V[fa.ixA1Mean]);
                if (V[fa.ixB2Mean] > 2.3 * V[fa.ixB1Mean] || V[fa.ixB2Mean] < 1.7 * V[fa.ixB1Mean])
                    V[fa.ixB2Mean] = ratio * V[fa.ixB1Mean];
                if (V[fa.ixB2Height] < 0.0) V[fa.ixB2Height] = 0.0;
                if (V[fa.ixBS0] < 0.0) V[fa.ixBS0] = 0.0;
                if (V[fa.ixB1Height] < 0.0) V[fa.ixB1Height] = 0.0;
                f.kB1 = Ratio(V[fa.ixB1Height], fa.dblB1SD);
                f.kB2 = Ratio(V[fa.ixB2Height], fa.dblB2SD);
                ThirdCycleOverlaps(V);
            }
        }

        f.kG1 = Ratio(V[1], V[3]);
        f.kG2 = V[4] / (V[fa.ixG2SD] + 1e-8);
        f.rG2 = Ratio(V[fa.ixG2Mean], V[2]);
    }

    if (background && fa.ixClumpAmp >= 1 && fa.ixClumpAmp <= fa.iNumFree) {
        const double a = V[fa.ixClumpAmp];
        const float c2 = static_cast<float>(1.66 * a * a);
        const float c3 = static_cast<float>(2.0 * a * c2);
        const float c4 = 1.1f * c3;
        const float d2 = static_cast<float>(3.33 * a);
        const float d3 = static_cast<float>(6.0 * c2);
        const float d4 = 1.1f * d3;
        ca.AggCoef(1) = c2;
        ca.AggCoef(2) = c3;
        ca.AggCoef(3) = c4;
        ca.AggDCoef(1) = d2;
        ca.AggDCoef(2) = d3;
        ca.AggDCoef(3) = d4;
    }
}
