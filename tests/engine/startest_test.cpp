/*
 * Drives the preparation of a fit through the global engine state and checks the start values it
 * leaves. A fixture puts the globals into a one-cycle state; each of its tests then supplies
 * counts, detected peaks or options as needed and runs CSTART_ESTIMATES, once by way of
 * CBEGIN_FIT. The results are read back from the parameter vector, whose positions are looked up
 * through the ix fields, and from the point arrays XDATA and YDATA. Options must be set before the
 * call, because the layout, the window and the counts all follow from them. Two tests without the
 * fixture cover the loading of a slot's options and the ranges over the six slots.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/peakanalysis.h"
#include "engine/modelslots.h"
#include "engine/startest.h"
#include "support/synthhist.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::MakeHistogram;
using testsupport::PlaceInEngine;
using testsupport::Population;

// Positions 1 to 5 mean the same in every layout tested here: diploid G1 height, mean and SD, G2
// height and constant S level. From 6 on the meaning depends on the options, so most tests go
// through an ix field.
double FP(int k) { return cFitParams.FitParam(k); }
// The argument is an element, not a channel: the count of channel 100 is Raw(101).
double Raw(int c) { return RawHistogram(c); }

// What peak detection leaves for a population at a channel: positions are channel values, the
// channel c is held by element c + 1.
void SetDetectedPeaks(double g1Channel, double g2Channel, double cv) {
    cPeakParams.dblDipG1Mean = g1Channel;
    cPeakParams.dblDipG2Mean = g2Channel;
    // The CV is in percent: 4.0 at channel 100 gives a start SD of 100 * 0.04 = 4 channels.
    cAnalysisVars.dblDipCV = cv;
}

// The common starting point is one regular diploid cycle with background, aggregates and sliced
// nuclei off. Tests change only what they are about, and must do so after SetUp, which would
// overwrite it.
class StartEstimates : public ::testing::Test {
protected:
    void SetUp() override {
        CINIT_COMPUTE();
        auto& o = cFitOptions;
        o.OptG2CV = 'N';
        o.OptAnCV = 'N';
        o.OptG2G1 = 'N';
        o.OptAddedCV = 'N';
        o.OptDebris = 'N';
        o.OptBkgRefit = 'N';
        o.OptAggregates = 'N';
        cFitArrays.cSlicedNuclei = 'N';
        cFitArrays.cModelLetter = 'N';
        cFitArrays.iSOrder = 0;
        TextCopy(cPeakParams.PeakMode, "Reg");
        cPeakParams.iFirstChannel = 2;
        cPeakParams.iLastChannel = 256;
        // These limits are elements and bound the window of points. The two-cycle window runs up
        // to channel 322, so that test raises the upper limit; a test that refits the background
        // gets the span between the limits as its points.
        cHistStats.iBkgLowFirst = 40;
        cHistStats.iBkgHighLast = 250;
        // A count of -1 means that there is no list of used channels, so no channel is dropped
        // from the window.
        cExcludeRegions.iUsedChannels = -1;
        cDataVars.dblG2G1Ratio = 1.95;
        lgPeakFitDone = 1;  // the raw-histogram analysis has already run in this analysis
    }
    void Place(const HistogramSpec& shape) { PlaceInEngine(MakeHistogram(shape)); }
};

// The detected G2 is at 200 while the G2/G1 ratio in force is 1.95. A start mean of 200 and not
// 195 shows that, with OptG2G1 at 'N', the detected position is used and not the product of ratio
// and G1.
TEST_F(StartEstimates, OneCycleRegularPeakLayoutValuesAndPoints) {
    HistogramSpec shape;
    shape.populations = {Population{}};  // G1 at 100, CV 4 %
    Place(shape);
    SetDetectedPeaks(100, 200, 4.0);
    CBEGIN_FIT();

    const auto& fa = cFitArrays;
    EXPECT_EQ(states, 1583);
    EXPECT_EQ(lgContinue, 1);
    EXPECT_EQ(fa.iModelType, 1);
    // Fixed terms are numbered downwards from 28: the two S terms take 28 and 27, the overlap peak
    // 26 to 24. Free ones are numbered upwards after the first five, so the G2 SD at 6 and the G2
    // mean at 7 make seven free parameters.
    EXPECT_EQ(fa.ixSLin, 28);
    EXPECT_EQ(fa.ixSQuad, 27);
    EXPECT_EQ(fa.ixG2SD, 6);
    EXPECT_EQ(fa.ixG2Mean, 7);
    EXPECT_EQ(fa.ixOvlHeight, 26);
    EXPECT_EQ(fa.ixOvlMean, 25);
    EXPECT_EQ(fa.ixOvlSD, 24);
    EXPECT_EQ(fa.iNumFree, 7);

    EXPECT_DOUBLE_EQ(FP(2), 100);
    EXPECT_DOUBLE_EQ(FP(3), 100 * 0.04);
    EXPECT_DOUBLE_EQ(FP(7), 200);
    EXPECT_DOUBLE_EQ(FP(6), 200 * 0.04);
    // G1 and G2 lie in elements 101 and 201, so the middle is 151. The level is roughly the mean
    // of three elements spaced two apart, with the factor 0.33; the two-cycle case uses adjacent
    // elements and 0.3333, and the exact comparison depends on that difference.
    const double s0 = 0.33 * (Raw(149) + Raw(151) + Raw(153));  // W = 151, midway
    EXPECT_DOUBLE_EQ(FP(5), s0);
    EXPECT_DOUBLE_EQ(FP(1), Raw(101) - 0.66 * s0);
    EXPECT_DOUBLE_EQ(FP(4), Raw(201) - 0.66 * s0);
    EXPECT_DOUBLE_EQ(FP(27), 0.0);
    EXPECT_DOUBLE_EQ(FP(28), 0.0);
    EXPECT_DOUBLE_EQ(FP(25), 0.0);  // no added peak
    EXPECT_DOUBLE_EQ(FP(26), 0.0);
    EXPECT_DOUBLE_EQ(FP(24), 1.0);

    // Window: G1 - round(2.75 SD) - 1 = channel 88 to G2 + round(2.25 SD) = channel 218 (elements
    // 89 to 219), inside the background windows 40..250.
    EXPECT_EQ(fa.iNumPoints, 219 - 89 + 1);
    EXPECT_FLOAT_EQ(XDATA(1), 88.0f);
    EXPECT_FLOAT_EQ(YDATA(1), RawHistogram(89));
    EXPECT_FLOAT_EQ(XDATA(fa.iNumPoints), 218.0f);
    for (int k = 1; k <= 28; ++k) EXPECT_EQ(cFitParams.FitParamError(k), 0.0);
}

TEST_F(StartEstimates, TwoCyclesLayoutAndHeights) {
    HistogramSpec shape;
    Population dip, an;
    an.g1Mean = 150;
    an.share = 0.8;
    shape.populations = {dip, an};
    Place(shape);
    SetDetectedPeaks(100, 195, 4.0);
    cPeakParams.dblAn1G1Mean = 150;
    cPeakParams.dblAn1G2Mean = 295;
    cAnalysisVars.dblAn1CV = 4.0;
    TextCopy(cPeakParams.PeakMode, "Two");
    cFitArrays.cModelLetter = 'T';
    cFitArrays.iSOrder = 1;
    // With this option the aneuploid SD gets the fixed position 26 instead of a free one. The G2
    // SD is fixed as well, at 28, although OptG2CV is still 'N', which made it free in the
    // one-cycle layout.
    cFitOptions.OptAnCV = 'Y';
    cHistStats.iBkgHighLast = 400;
    CSTART_ESTIMATES();

    const auto& fa = cFitArrays;
    EXPECT_EQ(fa.ixAS1, 10);
    EXPECT_EQ(fa.ixSLin, 11);
    EXPECT_EQ(fa.ixA1SD, 26);
    EXPECT_EQ(fa.ixG2Mean, 12);
    EXPECT_EQ(fa.ixA2Mean, 13);
    EXPECT_EQ(fa.ixG2SD, 28);
    EXPECT_EQ(fa.ixSQuad, 27);
    // Five diploid parameters plus the asserted positions 10 to 13 leave 6 to 9 for the aneuploid
    // G1 height and mean, G2 height and constant S level.
    EXPECT_EQ(fa.iNumFree, 13);

    EXPECT_DOUBLE_EQ(FP(fa.ixA1Mean), 150);
    EXPECT_DOUBLE_EQ(FP(fa.ixA2Mean), 295);
    EXPECT_DOUBLE_EQ(FP(fa.ixA1SD), 150 * 0.04);
    // The aneuploid G2 SD is kept in a field of its own and not in the parameter vector: 295 *
    // 0.04 = 11.8 channels.
    EXPECT_DOUBLE_EQ(fa.dblA2SD, 295 * 0.04);
    EXPECT_DOUBLE_EQ(FP(fa.ixAS1), 0.0);
    EXPECT_DOUBLE_EQ(FP(fa.ixSLin), 0.0);
    // The S level of each cycle comes from its lowest channel between G1 and G2 (elements 101
    // to 196).
    int y1 = 101;
    // The strict comparison keeps the lowest channel when several share the minimum. The level is
    // then averaged over that element and its two neighbours, so another choice among equals could
    // change the expected value.
    for (int c = 102; c <= 196; ++c)
        if (Raw(c) < Raw(y1)) y1 = c;
    EXPECT_DOUBLE_EQ(FP(5), 0.3333 * (Raw(y1 - 1) + Raw(y1) + Raw(y1 + 1)));
    EXPECT_DOUBLE_EQ(FP(1), Raw(101) - 0.66 * FP(5));
    EXPECT_DOUBLE_EQ(FP(fa.ixA1Height), Raw(151) - 0.66 * FP(fa.ixAS0));
    // Window: diploid G1 - 2.75 SD - 1 to aneuploid G2 + 2.25 SD.
    EXPECT_FLOAT_EQ(XDATA(1), static_cast<float>(std::trunc(100 - 2.75 * 4.0 - 1)));
    // The added 0.5 turns truncation into rounding: 295 + 26.55 + 0.5 = 322.05 gives channel 322.
    // The lower end is 100 - 11 - 1 = 88, the same as with one cycle.
    EXPECT_FLOAT_EQ(XDATA(fa.iNumPoints), static_cast<float>(std::trunc(295 + 2.25 * 295 * 0.04 + 0.5)));
}

TEST_F(StartEstimates, ThreeCyclesWithBackgroundRefitUseAtMost24FreeParameters) {
    HistogramSpec shape;
    Population dip, an1, an2;
    an1.g1Mean = 140;
    an1.share = 0.6;
    an2.g1Mean = 170;
    an2.share = 0.4;
    shape.populations = {dip, an1, an2};
    shape.debrisFraction = 0.1;
    Place(shape);
    SetDetectedPeaks(100, 195, 4.0);
    cPeakParams.dblAn1G1Mean = 140;
    cPeakParams.dblAn1G2Mean = 274;
    cPeakParams.dblAn2G1Mean = 170;
    cPeakParams.dblAn2G2Mean = 332;
    cAnalysisVars.dblAn1CV = 4.0;
    TextCopy(cPeakParams.PeakMode, "Thr");
    auto& fa = cFitArrays;
    fa.cModelLetter = 'T';
    fa.lgThirdCycle = 1;
    fa.iSOrder = 2;
    fa.cSlicedNuclei = 'Y';
    cFitOptions.OptDebris = 'Y';
    cFitOptions.OptBkgRefit = 'Y';
    cFitOptions.OptAggregates = 'Y';
    cHistStats.iBkgLowFirst = 10;
    cHistStats.iBkgHighLast = 380;
    cFitParams.dblBkgDebrisAmp = 3;
    cFitParams.dblBkgDebrisSlope = 1.2;
    cFitParams.dblBkgClumpAmp = 0.2;
    cFitParams.dblBkgSlicedAmp = 4;
    cFitParams.dblBkgClumpShift = 1.5;
    cCurveArrays.SlicedFactor = 3.0f;
    // The shape holds its own element number, so a value copied to a point tells which element it
    // came from. The points start at element 10, hence the fifth one must read 14.
    for (int c = 1; c <= kChannels; ++c) cCurveArrays.SlicedShapeCh(c) = static_cast<float>(c);
    CSTART_ESTIMATES();

    EXPECT_EQ(fa.iModelType, 3);
    EXPECT_EQ(fa.iNumFree, 24);
    EXPECT_EQ(fa.ixB1Height, 15);
    EXPECT_EQ(fa.ixB1Mean, 16);
    EXPECT_EQ(fa.ixB2Height, 17);
    EXPECT_EQ(fa.ixBS0, 18);
    EXPECT_EQ(fa.ixB2Mean, 19);
    EXPECT_EQ(fa.ixBS1, 20);
    EXPECT_EQ(fa.ixDebrisAmp, 21);
    EXPECT_EQ(fa.ixDebrisSlope, 22);
    EXPECT_EQ(fa.ixClumpAmp, 23);
    EXPECT_EQ(fa.ixSlicedAmp, 24);
    // With aggregates at 'Y' the clump amplitude is free at 23, but the shift lies above the 24
    // free positions and so stays at the 1.5 found by the background fit.
    EXPECT_EQ(fa.ixClumpShift, 26);
    EXPECT_DOUBLE_EQ(FP(21), 3);
    EXPECT_DOUBLE_EQ(FP(22), 1.2);
    EXPECT_DOUBLE_EQ(FP(23), 0.2);
    EXPECT_DOUBLE_EQ(FP(24), 2 * 4 / (3.0 + 1));
    // The sliced amplitude is not copied like the other background values but rescaled by the
    // sliced factor: 2 * 4 / (3 + 1) = 2.
    EXPECT_DOUBLE_EQ(FP(26), 1.5);
    EXPECT_DOUBLE_EQ(FP(fa.ixB1Mean), 170);
    EXPECT_DOUBLE_EQ(FP(fa.ixB2Mean), 332);
    EXPECT_DOUBLE_EQ(fa.dblB1SD, 170 * 0.04);
    // With the background refitted, the points are the whole background span (element 10 holds
    // channel 9).
    EXPECT_EQ(fa.iNumPoints, 380 - 10 + 1);
    EXPECT_FLOAT_EQ(XDATA(1), 9.0f);
    EXPECT_FLOAT_EQ(YDATA(5), RawHistogram(14));
    EXPECT_FLOAT_EQ(SlicedShape(5), 14.0f);
    EXPECT_EQ(cAnalysisVars.lgOverlapG2, 0);
    EXPECT_EQ(iIteration, 0);
}

// Every option combination hands out distinct positions: free ones 1..iNumFree, fixed ones above.
TEST_F(StartEstimates, AllocationNeverCollides) {
    const char yn[] = {'Y', 'N'};
    int combos = 0;
    for (char letter : {'N', 'O', 'S', 'T'})
        for (const char* mode : {"Reg", "Add", "Two", "Thr"})
            for (int order = 0; order <= 2; ++order)
                for (char g2cv : yn)
                    for (char ancv : yn)
                        for (char g2g1 : {'N', 'A'})
                            for (char added : yn)
                                for (char refit : yn)
                                    for (char agg : {'N', 'Y'})
                                        for (char sliced : yn) {
                                            // Letter 'T' goes with the modes of two and three
                                            // cycles, the other letters with \"Reg\" and \"Add\".
                                            // Mixed pairs are skipped because they describe no
                                            // consistent model.
                                            if (letter == 'T' && (std::string_view(mode) == "Reg" || std::string_view(mode) == "Add")) continue;
                                            if (letter != 'T' && (std::string_view(mode) == "Two" || std::string_view(mode) == "Thr")) continue;
                                            ResetEngineGlobals();
                                            // The order matters: the reset clears what the
                                            // previous combination left, SetUp restores the base
                                            // state, and only then are the options of this
                                            // combination written, since SetUp sets the same
                                            // fields. No histogram is placed, as only positions
                                            // are checked here.
                                            SetUp();
                                            auto& fa = cFitArrays;
                                            auto& o = cFitOptions;
                                            fa.cModelLetter = letter;
                                            TextCopy(cPeakParams.PeakMode, mode);
                                            fa.lgThirdCycle = std::string_view(mode) == "Thr";
                                            fa.iSOrder = static_cast<int16_t>(order);
                                            o.OptG2CV = g2cv;
                                            o.OptAnCV = ancv;
                                            o.OptG2G1 = g2g1;
                                            o.OptAddedCV = added;
                                            o.OptDebris = 'Y';
                                            o.OptBkgRefit = refit;
                                            o.OptAggregates = agg;
                                            fa.cSlicedNuclei = sliced;
                                            SetDetectedPeaks(100, 195, 4);
                                            cPeakParams.dblAn1G1Mean = 141;
                                            cPeakParams.dblAn1G2Mean = 275;
                                            cPeakParams.dblAn2G1Mean = 171;
                                            cPeakParams.dblAn2G2Mean = 333;
                                            CSTART_ESTIMATES();
                                            ++combos;
                                            std::vector<int16_t> ix = {fa.ixG2Mean, fa.ixG2SD, fa.ixSLin, fa.ixSQuad, fa.ixDebrisAmp,
                                                                       fa.ixDebrisSlope, fa.ixClumpAmp, fa.ixClumpShift, fa.ixSlicedAmp};
                                            if (letter == 'T') {
                                                for (int16_t k : {fa.ixA1Height, fa.ixA1Mean, fa.ixA1SD, fa.ixA2Height, fa.ixA2Mean, fa.ixAS0, fa.ixAS1})
                                                    ix.push_back(k);
                                                if (fa.lgThirdCycle)
                                                    for (int16_t k : {fa.ixB1Height, fa.ixB1Mean, fa.ixB2Height, fa.ixB2Mean, fa.ixBS0, fa.ixBS1})
                                                        ix.push_back(k);
                                            } else {
                                                for (int16_t k : {fa.ixOvlHeight, fa.ixOvlMean, fa.ixOvlSD}) ix.push_back(k);
                                            }
                                            // The first five positions have no ix field, so they
                                            // are entered beforehand and any index that lands on
                                            // them counts as a duplicate. The fullest layout,
                                            // three cycles, adds 9 + 7 + 6 indices and so takes 27
                                            // of the 28 positions.
                                            std::set<int> seen{1, 2, 3, 4, 5};
                                            for (int16_t k : ix) {
                                                ASSERT_GE(k, 6) << combos;
                                                ASSERT_LE(k, 28) << combos;
                                                ASSERT_TRUE(seen.insert(k).second) << "position " << k << " twice, combination " << combos;
                                            }
                                            ASSERT_LE(fa.iNumFree, 24);
                                            // Together with the uniqueness check this shows that
                                            // the free block has no gaps: each position the fit
                                            // will vary belongs to a known parameter.
                                            for (int k = 1; k <= fa.iNumFree; ++k) ASSERT_TRUE(seen.count(k)) << k;
                                        }
    // This guards against filters that skip nearly everything and let the test pass without
    // testing. Eight valid pairs of letter and mode, three S orders and seven two-way options give
    // 8 * 3 * 128 = 3072 combinations.
    EXPECT_GT(combos, 1000);
}

TEST_F(StartEstimates, BackgroundIsSubtractedFromTheCountsWhenItIsNotFitted) {
    Place(HistogramSpec{});
    SetDetectedPeaks(100, 200, 4.0);
    cFitOptions.OptDebris = 'Y';
    // The slope makes the background differ from element to element, so subtracting the value of a
    // neighbouring element would show up. Element 101, the G1 peak, gets 6.01.
    for (int c = 1; c <= kChannels; ++c) cFitMisc.BadCurveWork(c) = 5.0 + 0.01 * c;
    CSTART_ESTIMATES();
    const auto& fa = cFitArrays;
    EXPECT_EQ(fa.iModelType, 1);
    EXPECT_EQ(fa.ixDebrisAmp, 23);  // the next fixed position after the S terms and the overlap peak
    for (int i = 1; i <= fa.iNumPoints; i += 17) {
        const int c = static_cast<int>(XDATA(i)) + 1;  // the element of the point's channel
        EXPECT_FLOAT_EQ(YDATA(i), static_cast<float>(Raw(c) - (5.0 + 0.01 * c)));
    }
    // The start height loses the background of its own element too, and is held at 1 or more so
    // that the fit does not start from a zero or negative peak. The expected counts of the points
    // carry no such lower bound.
    EXPECT_DOUBLE_EQ(FP(1), std::max(1.0, Raw(101) - 0.66 * FP(5) - (5.0 + 0.01 * 101)));
}

TEST_F(StartEstimates, ExcludedChannelsAreDroppedFromThePoints) {
    Place(HistogramSpec{});
    SetDetectedPeaks(100, 200, 4.0);
    CSTART_ESTIMATES();
    const int all = cFitArrays.iNumPoints;  // elements 89..219 with no list
    ASSERT_EQ(all, 131);

    // The used elements 2..256 without 120..129 (channels 119..128).
    auto& ex = cExcludeRegions;
    int n = 0;
    for (int c = 2; c <= 256; ++c) {
        // The list is one-based and ascending, hence the increment before the write. All ten
        // elements left out lie within 89 to 219, so exactly ten points must go, leaving 121.
        if (c < 120 || c > 129) ex.UsedChannels(++n) = static_cast<int16_t>(c);
    }
    ex.iUsedChannels = static_cast<int16_t>(n);
    CSTART_ESTIMATES();
    EXPECT_EQ(cFitArrays.iNumPoints, all - 10);
    for (int i = 1; i <= cFitArrays.iNumPoints; ++i) {
        EXPECT_TRUE(XDATA(i) < 119 || XDATA(i) > 128) << i;
        EXPECT_FLOAT_EQ(YDATA(i), RawHistogram(static_cast<int>(XDATA(i)) + 1));
        if (i > 1) {
            EXPECT_GT(XDATA(i), XDATA(i - 1));
        }
    }

    // A list that ends inside the window drops the points above its end as well.
    n = 0;
    // Only the first 199 entries are rewritten; those beyond still hold elements of the longer
    // first list. The count set next must therefore be what ends the list, which leaves elements
    // 89 to 200, or 112 points.
    for (int c = 2; c <= 200; ++c) ex.UsedChannels(++n) = static_cast<int16_t>(c);
    ex.iUsedChannels = static_cast<int16_t>(n);
    CSTART_ESTIMATES();
    EXPECT_EQ(cFitArrays.iNumPoints, 200 - 89 + 1);
    EXPECT_FLOAT_EQ(XDATA(cFitArrays.iNumPoints), 199.0f);
}

TEST_F(StartEstimates, NoisePeakIsTakenOutOfTheCountsButNotBelowZero) {
    Place(HistogramSpec{});
    SetDetectedPeaks(100, 200, 4.0);
    cFitOptions.OptDebris = 'Y';
    // Refitting the background makes the points start at element 30 instead of near the G1 peak.
    // Without it the window would begin at channel 88 and never meet the noise peak at channel 50.
    cFitOptions.OptBkgRefit = 'Y';
    cHistStats.lgNoisePeak = 1;
    // The height is far above any count, so that the lower bound of zero is really reached: a
    // Gaussian of this height is still about 3,900 at channel 40, just outside the dropped range
    // of 41 to 59.
    cFitParams.NoisePkHeight = 1e6;
    cFitParams.NoisePkMean = 50;
    cFitParams.NoisePkSD = 3;
    cHistStats.iBkgLowFirst = 30;
    CSTART_ESTIMATES();
    // The channels within 3 SD of the noise peak leave the fit; what remains is never below 0.
    for (int i = 1; i <= cFitArrays.iNumPoints; ++i) {
        EXPECT_TRUE(XDATA(i) < 41.0f || XDATA(i) > 59.0f) << XDATA(i);
        EXPECT_GE(YDATA(i), 0.0f) << i;
    }
    // Beyond about 6.3 SD the counts stay.
    EXPECT_FLOAT_EQ(XDATA(1), 29.0f);  // element 30
    EXPECT_FLOAT_EQ(YDATA(1), RawHistogram(30));
}

TEST_F(StartEstimates, AneuploidG1OnTheDiploidG2SharesTheHeightBySquares) {
    // A hand-made histogram: flat 10 counts, low points at elements 70 and 150, peaks at elements
    // 51, 101, 102 (channels 50, 100, 101).
    for (int c = 1; c <= kChannels; ++c) RawHistogram(c) = 10.0f;
    // One low element between G1 and G2 of each cycle fixes both S levels at 0.3333 * (10 + 1 +
    // 10), about 7. The peak counts below add 0.66 of that, so the heights come out as 300 and 100
    // once it is taken off again.
    RawHistogram(70) = 1.0f;
    RawHistogram(150) = 1.0f;
    RawHistogram(51) = 1000.0f;
    const double s = 0.3333 * (10 + 1 + 10);
    RawHistogram(101) = static_cast<float>(300 + 0.66 * s);
    RawHistogram(102) = static_cast<float>(100 + 0.66 * s);
    cPeakParams.dblDipG1Mean = 50;
    cPeakParams.dblDipG2Mean = 100;
    cPeakParams.dblAn1G1Mean = 101;
    cPeakParams.dblAn1G2Mean = 202;
    cAnalysisVars.dblDipCV = 4;
    cAnalysisVars.dblAn1CV = 4;
    TextCopy(cPeakParams.PeakMode, "Two");
    cFitArrays.cModelLetter = 'T';
    CSTART_ESTIMATES();
    const auto& fa = cFitArrays;
    // The heights are recomputed from the stored counts because those were rounded to float; the
    // exact comparisons further down need the same rounded inputs as the engine had.
    const double g2 = Raw(101) - 0.66 * FP(5), a1 = Raw(102) - 0.66 * FP(fa.ixAS0);
    ASSERT_NEAR(g2, 300, 1e-3);
    ASSERT_NEAR(a1, 100, 1e-3);
    // 300 and 100 share by squares as 225 and 25; then the G2 height is capped at three times
    // the S level and the rest goes to the aneuploid G1.
    const double sum = g2 + a1, g2s = g2 * g2 / sum, a1s = a1 * a1 / sum;
    EXPECT_NEAR(g2s, 225, 0.01);
    EXPECT_NEAR(a1s, 25, 0.01);
    // The cap is about 21, so some 204 of the 225 move over and the aneuploid G1 starts at about
    // 25 + 204 = 229. The two heights still add up to the 250 that the sharing by squares left,
    // not to the original 400.
    EXPECT_DOUBLE_EQ(FP(4), 3 * FP(5));
    EXPECT_NEAR(FP(fa.ixA1Height), a1s + (g2s - 3 * FP(5)), 1e-9);
}

TEST_F(StartEstimates, SlotPassSkipsTheSLevelsWhenSlotOneHasNoSPhase) {
    Place(HistogramSpec{});
    SetDetectedPeaks(100, 200, 4.0);
    cAnalysisVars.lgSlotPass = 1;
    cModelSets.SlotSOrder(1) = 0;
    cFitOptions.OptDebris = 'Y';
    cFitArrays.cSlicedNuclei = 'Y';
    // Slot 1 was fitted without sliced nuclei, so it has no amplitude to pass on. The start value
    // must then be the default 7.5, and the 99 set below would reveal a read of the background
    // fit's value.
    cModelSets.SlotOption(kSlotOptSlicedNuclei, 1) = 'N';
    cModelSets.dblDefSlicedAmp = 7.5;
    cFitParams.dblBkgSlicedAmp = 99;  // not used in the slot pass
    // A level computed afresh from the placed histogram would replace this value, so finding 12.5
    // afterwards shows that the step was skipped.
    cFitParams.FitParam(5) = 12.5;    // as slot 1 left it
    CSAVE_MODEL_SLOT(1);
    CSTART_ESTIMATES();
    EXPECT_DOUBLE_EQ(FP(cFitArrays.ixSlicedAmp), 7.5);
    EXPECT_DOUBLE_EQ(FP(5), 12.5);
}

TEST(SlotOptions, LoadingASlotSetsOptionsAndRatio) {
    auto& ms = cModelSets;
    // The entries follow the option index: G2 CV, aneuploid CV, G2/G1, added CV, background refit,
    // aggregates, sliced nuclei. The third entry selects the ratio: 'B' takes dblG21B with one
    // cycle, 'A' the default. All candidate ratios differ, so the result tells which one was
    // taken.
    const char row[7] = {'Y', 'N', 'B', 'Y', 'N', 'Y', 'Y'};
    for (int t = 0; t < 7; ++t) ms.SlotOption(t, 3) = row[t];
    ms.SlotOption(kSlotOptAggregates, 1) = 'S';
    ms.SlotSOrder(3) = 2;
    ms.dblG21B = 1.91;
    ms.dblDefaultG21 = 1.97;
    cFitArrays.cModelLetter = 'N';
    cDataVars.dblG2G1Ratio = 2.0;
    CLOAD_SLOT_OPTIONS(3);
    const auto& o = cFitOptions;
    EXPECT_EQ(o.OptG2CV, 'Y');
    EXPECT_EQ(o.OptAnCV, 'N');
    EXPECT_EQ(o.OptG2G1, 'B');
    EXPECT_EQ(o.OptAddedCV, 'Y');
    EXPECT_EQ(o.OptBkgRefit, 'N');
    EXPECT_EQ(o.OptAggregates, 'S');  // slot 1 fits the aggregate shift
    EXPECT_EQ(cFitArrays.cSlicedNuclei, 'Y');
    EXPECT_EQ(cFitArrays.iSOrder, 2);
    EXPECT_DOUBLE_EQ(cDataVars.dblG2G1Ratio, 1.91);

    // Slot 1 never changes the ratio.
    for (int t = 0; t < 7; ++t) ms.SlotOption(t, 1) = row[t];
    cDataVars.dblG2G1Ratio = 2.0;
    CLOAD_SLOT_OPTIONS(1);
    EXPECT_DOUBLE_EQ(cDataVars.dblG2G1Ratio, 2.0);

    // Two and three cycles: the aneuploid ratio, share-weighted with a third cycle.
    ms.dblG21An1 = 1.9;
    ms.dblG21An2 = 2.1;
    cFitArrays.cModelLetter = 'T';
    CLOAD_SLOT_OPTIONS(3);
    EXPECT_DOUBLE_EQ(cDataVars.dblG2G1Ratio, 1.9);
    cFitArrays.lgThirdCycle = 1;
    cAnalysisVars.dblAn1PctTotal = 30;
    cAnalysisVars.dblAn2PctTotal = 10;
    CLOAD_SLOT_OPTIONS(3);
    // The weights are the shares of the two aneuploid cycles: (57 + 21) / 40 = 1.95, where a plain
    // mean would give 2.0.
    EXPECT_DOUBLE_EQ(cDataVars.dblG2G1Ratio, (1.9 * 30 + 2.1 * 10) / 40);
    ms.SlotOption(kSlotOptG2G1, 3) = 'A';
    CLOAD_SLOT_OPTIONS(3);
    EXPECT_DOUBLE_EQ(cDataVars.dblG2G1Ratio, 1.97);
}

TEST(SlotMinMax, LowsAndHighsOverTheSixSlots) {
    auto& st = cModelStats;
    for (int s = 1; s <= 6; ++s)
        for (int p = 0; p < 3; ++p) {
            // S rises with the slot number and G2 falls, so the low and high come from opposite
            // ends. The result holds low and high pairs per population, S in 0 to 5 and G2 in 6 to
            // 11; for p = 1 that is 11 and 16 at 2 and 3, 54 and 59 at 8 and 9.
            st.SlotPctS(p, s) = 10 * p + s;
            st.SlotPctG2(p, s) = 50 + 10 * p - s;
        }
    CSLOT_MINMAX();
    for (int p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(st.SlotMinMax[2 * p], 10 * p + 1);
        EXPECT_DOUBLE_EQ(st.SlotMinMax[2 * p + 1], 10 * p + 6);
        EXPECT_DOUBLE_EQ(st.SlotMinMax[6 + 2 * p], 50 + 10 * p - 6);
        EXPECT_DOUBLE_EQ(st.SlotMinMax[6 + 2 * p + 1], 50 + 10 * p - 1);
    }
    // A model whose fit failed (its phases -1, not computed) stays out of the ranges.
    st.SlotPctS(0, 1) = -1.0;
    st.SlotPctG2(0, 1) = -1.0;
    // Slot 6 has a valid-looking S but a failed G2, and one negative phase is enough to keep the
    // slot out of both ranges. Slots 2 to 5 remain, so the S high is 5 and not 90.
    st.SlotPctS(0, 6) = 90.0;
    st.SlotPctG2(0, 6) = -1.0;
    CSLOT_MINMAX();
    EXPECT_DOUBLE_EQ(st.SlotMinMax[0], 2.0);
    EXPECT_DOUBLE_EQ(st.SlotMinMax[1], 5.0);
    EXPECT_DOUBLE_EQ(st.SlotMinMax[6], 50 - 5);
    EXPECT_DOUBLE_EQ(st.SlotMinMax[7], 50 - 2);
    // Slots never fitted (all zero) give low 0 and high 0; the bounds start at 100 and 0.
    ResetEngineGlobals();
    CSLOT_MINMAX();
    EXPECT_DOUBLE_EQ(st.SlotMinMax[0], 0.0);
    EXPECT_DOUBLE_EQ(st.SlotMinMax[1], 0.0);
}

}  // namespace
