// The two-parameter peak: the parabola fit on exact parabolas and its rejections, and the peak
// of generated two-dimensional blobs found from a starting point near it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "input/map2p.h"
#include "view/peak2p.h"

namespace {

// values[x - 1] = 100 - (x - 50)^2 around 50: vertex at position 50, width 5.99.
TEST(FitParabola, VertexAndWidthOrTheGuess) {
    double values[128] = {};
    for (int x = 1; x <= 128; ++x) values[x - 1] = std::max(0.0, 100.0 - (x - 50.0) * (x - 50.0));
    struct Case {
        double upper, lower;
        float guess, peak, width;
    };
    const Case cases[] = {
        {55, 45, 49.0f, 50.0f, 5.993f},   // sqrt(800)/2 / (50 x 0.0236) % of 50
        {55.4, 44.6, 52.0f, 50.0f, 5.993f},  // bounds rounded to whole positions
        {55, 45, 20.0f, 20.0f, 15.0f},    // 30 from the guess is more than four widths
        {45, 45, 50.0f, 50.0f, 15.0f},    // one point: no parabola
        {30, 20, 25.0f, 25.0f, 15.0f},    // flat zeros: not opening downwards
        {127, 100, 110.0f, 110.0f, 15.0f},
    };
    for (const Case& c : cases) {
        float peak = -1, width = -1;
        map2p::FitParabola(values, peak, width, c.upper, c.lower, c.guess);
        EXPECT_NEAR(peak, c.peak, 1e-3) << c.lower << ".." << c.upper;
        EXPECT_NEAR(width, c.width, 1e-3) << c.lower << ".." << c.upper;
    }
}

class Peak2PTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        HistData& hd = *doc->m_pHistData;
        std::fill(std::begin(hd.Histogram2D), std::end(hd.Histogram2D), uint16_t{0});
        hd.Hist2DSize = 128;
    }
    // A round Gaussian blob of the given peak height.
    void Blob(double cx, double cy, double sd, double height) {
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sd * sd);
                const double c = height * std::exp(-r2);
                doc->m_pHistData->Histogram2D[y * 128 + x] =
                    static_cast<uint16_t>(std::min(65535.0, doc->m_pHistData->Histogram2D[y * 128 + x] + std::round(c)));
            }
    }
    std::unique_ptr<CTarlonDoc> doc;
};

TEST_F(Peak2PTest, BlobCentreIsFoundFromANearbyStart) {
    // A G0 population at (60, 45), started from its densest cell as the view's double-click
    // does. X: the fitted position reads one more than the channel (the fit's 1-based
    // positions), the width from the parabola over the narrowed window. Y: the last fit runs
    // over rows 3 up to 10 above the peak, takes in the empty rows and is refused: the densest
    // row with width 15.
    Blob(60, 45, 3.0, 2000);
    doc->m_fG0XPeak = 60;
    doc->m_fG0YPeak = 45;
    Locate2PPeak(doc.get());
    EXPECT_FLOAT_EQ(doc->m_fG0XPeak, 60.0f);   // the marginal maxima
    EXPECT_FLOAT_EQ(doc->m_fG0YPeak, 45.0f);
    EXPECT_NEAR(doc->m_fG0XMean, 61.0, 0.01);
    EXPECT_NEAR(doc->m_fG0XSD, 4.785, 0.01);
    EXPECT_FLOAT_EQ(doc->m_fG0YMean, 45.0f);
    EXPECT_FLOAT_EQ(doc->m_fG0YSD, 15.0f);
    EXPECT_GT(doc->m_fMarginalXMax, 0.0f);
    EXPECT_DOUBLE_EQ(doc->m_dMarginalX[60], doc->m_fMarginalXMax);
}

TEST_F(Peak2PTest, StartOffThePeakFallsBackToTheMarginalMaximum) {
    // Three channels off, the first X fit sees only the rising flank and is refused: the
    // narrowed window is then wide, its parabola refused too, and the peak is the densest
    // column with width 15.
    Blob(60, 45, 3.0, 2000);
    doc->m_fG0XPeak = 57;
    doc->m_fG0YPeak = 45;
    Locate2PPeak(doc.get());
    EXPECT_FLOAT_EQ(doc->m_fG0XMean, 60.0f);
    EXPECT_FLOAT_EQ(doc->m_fG0XSD, 15.0f);
}

TEST_F(Peak2PTest, AG2BlobAtTwiceTheChannelStaysOutOfTheWindow) {
    Blob(40, 50, 2.5, 3000);
    Blob(80, 52, 3.5, 800);
    doc->m_fG0XPeak = 40;
    doc->m_fG0YPeak = 50;
    Locate2PPeak(doc.get());
    EXPECT_FLOAT_EQ(doc->m_fG0XPeak, 40.0f);
    EXPECT_NEAR(doc->m_fG0XMean, 41.0, 0.01);
    EXPECT_LT(doc->m_fG0XSD, 15.0f);
}

TEST_F(Peak2PTest, EmptyMapKeepsTheStartWithWidthFifteen) {
    doc->m_fG0XPeak = 30;
    doc->m_fG0YPeak = 3;  // within 10 channels of the edge: only cells inside are summed
    Locate2PPeak(doc.get());
    EXPECT_FLOAT_EQ(doc->m_fG0XPeak, 30.0f);
    EXPECT_FLOAT_EQ(doc->m_fG0YPeak, 3.0f);
    EXPECT_FLOAT_EQ(doc->m_fG0XMean, 30.0f);
    EXPECT_FLOAT_EQ(doc->m_fG0YMean, 3.0f);
    EXPECT_FLOAT_EQ(doc->m_fG0XSD, 15.0f);
    EXPECT_FLOAT_EQ(doc->m_fG0YSD, 15.0f);
    EXPECT_FLOAT_EQ(doc->m_fMarginalXMax, 0.0f);
}

}  // namespace
