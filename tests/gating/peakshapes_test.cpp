// Histograms opened with File, Open (type ASCII) and fitted with AutoFit as a user does. Real G0/G1
// and G2/M peaks are rarely Gaussian: a one-population sample whose peaks carry a right tail or
// heavier flanks reads one diploid population, never an aneuploid one, while a second population
// that stands as a peak of its own beside the diploid G1 stays found. The real RPE histograms (one
// diploid population, its G1 peak with a right tail) read one diploid population. A model that
// visibly misses one of its own peaks is not graded good, and its note says which.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QTimer>

#include <map>

#include "app/appglobals.h"
#include "app/g2g1ratiodialog.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "gatingtest.h"
#include "modeldialogs/1cycledialog.h"
#include "modeldialogs/modeldialogs.h"
#include "res/commands.h"
#include "support/realshaped.h"
#include "support/synthhist.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::PeakShape;
using testsupport::Population;

class PeakShapes : public gatingtest::FileOpenWithModelDialogs {
protected:
    struct Page {
        bool fitted = false;
        char model = ' ';
        std::string text;
        double di = 0.0;  // aneuploid 1's G1 over the diploid G1
        double g1 = 0.0;  // the diploid G1 mean
        int channels = 0;  // the channels the page shows (the site's data range may merge a file's)
        int panelColour = 0;  // the colour of the panel's %S figure: its confidence grade
    };

    // File, Open of a count file (type ASCII), then AutoFit on its window: the page it reads.
    Page OpenAndAutoFit(const std::string& path) {
        Page page;
        Open(path, "ASCII (*)");
        CTarlonDoc* doc = Active();
        EXPECT_NE(doc, nullptr) << boxes.last();
        if (doc == nullptr) return page;
        EXPECT_TRUE(PressAutoFit());
        page.fitted = doc->m_pStates->states == 8001;
        page.model = doc->m_pFitArrays->cModelLetter;
        page.text = PageText(*doc);
        for (int i = 1; i <= doc->m_pRegionStats->PanelLineCount && page.panelColour == 0; ++i) {
            const std::string line(TextView(doc->m_pResultBlock->PanelLines(i)));
            if (line.rfind("% S  =", 0) == 0 || line.rfind("? %S ? =", 0) == 0)
                page.panelColour = doc->m_pPanelColors->PanelLineColour(i);
        }
        page.g1 = doc->m_pPeakParams->dblDipG1Mean;
        page.channels = doc->m_pHistData->NumChannels;
        if (page.g1 > 0.0) page.di = doc->m_pPeakParams->dblAn1G1Mean / page.g1;
        return page;
    }

    // A real-shaped histogram of `source` (alone, or beside a copy of itself stretched by the
    // recipe's D.I.) written as a count file, opened and fitted as OpenAndAutoFit does.
    Page OpenAndAutoFitRealShaped(const testsupport::RealSource& source, const testsupport::RealShapedRecipe& recipe) {
        const std::string path = tmp.file(source.name + "-" + std::to_string(recipe.seed) + ".txt");
        testsupport::WriteCountFile(testsupport::MakeRealShaped(source, recipe), path);
        return OpenAndAutoFit(path);
    }

    // A real source beside a copy of itself stretched by a D.I., holding that share of the events,
    // re-binned at a gain.
    struct MixedRow {
        const char* source;
        double di, share, gain;
        uint32_t seed;
    };

    // The source of that name among the shared collection's; nullptr where it is missing.
    static const testsupport::RealSource* Named(const std::vector<testsupport::RealSource>& sources,
                                                const std::string& name) {
        const auto at = std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.name == name; });
        return at == sources.end() ? nullptr : &*at;
    }

    // The counts of a generated histogram as a count file, one count a line.
    std::string WriteCounts(const testsupport::SyntheticHistogram& h, const std::string& name) {
        const std::string path = tmp.file(name);
        testsupport::WriteCountFile(h.counts, path);
        return path;
    }
};

// One table, both directions: one-population diploids (60/25/15 % of the cells, G1 at 50) whose
// G1 and G2 peaks are Gaussian, carry a right tail (a Gaussian convolved with an exponential of
// 0.5, 1 or 1.5 of its SDs) or heavier flanks (a fifth of each peak at 1.5 or 2 SDs), with debris
// and aggregates: one diploid population, "No abnormal DNA content is observed.", no failed fit.
// Beside them two populations (the second of 20 to 50 % of the cells at D.I. 0.80 to 1.20, also
// with tailed peaks) stay found at their D.I. in G1 order. Before: six of the ten one-population
// rows (right tails of 1 and 1.5 SDs, heavier flanks at 1.5 SDs) read "A near-diploid aneuploid
// DNA content is observed."
TEST_F(PeakShapes, OnePopulationWithTailedPeaksStaysOneAndSecondPopulationsStayFound) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    struct Row {
        const char* what;
        double cv;
        PeakShape peaks;
        double events, debris, aggregates;
        double di = 0.0;     // the second population's D.I.; 0: one population
        double share = 0.0;  // its share of the cells
    };
    const Row rows[] = {
        {"Gaussian", 3.0, {}, 20000, 0.2, 0.05},
        {"right tail 0.5 SD", 2.0, {.tailSDs = 0.5}, 100000, 0.0, 0.0},
        {"right tail 1 SD", 2.0, {.tailSDs = 1.0}, 20000, 0.2, 0.0},
        {"right tail 1 SD", 3.0, {.tailSDs = 1.0}, 100000, 0.0, 0.05},
        {"right tail 1 SD", 5.0, {.tailSDs = 1.0}, 20000, 0.0, 0.0},
        {"right tail 1.5 SD", 3.0, {.tailSDs = 1.5}, 20000, 0.2, 0.05},
        {"right tail 1.5 SD", 5.0, {.tailSDs = 1.5}, 100000, 0.0, 0.0},
        {"heavy flanks 1.5 SD", 3.0, {.heavyShare = 0.2, .heavyWidth = 1.5}, 100000, 0.0, 0.0},
        {"heavy flanks 2 SD", 4.0, {.heavyShare = 0.2, .heavyWidth = 2.0}, 20000, 0.2, 0.0},
        {"heavy flanks 2 SD", 2.0, {.heavyShare = 0.2, .heavyWidth = 2.0}, 100000, 0.0, 0.05},
        {"two populations", 5.0, {}, 100000, 0.0, 0.0, 1.10, 0.2},
        {"two populations", 4.0, {}, 20000, 0.0, 0.05, 0.90, 0.35},
        {"two populations", 5.0, {}, 20000, 0.2, 0.0, 1.15, 0.5},
        {"two populations", 5.0, {}, 100000, 0.0, 0.0, 0.85, 0.35},
        {"two populations", 3.0, {}, 20000, 0.2, 0.0, 1.20, 0.2},
        {"two populations", 3.0, {}, 20000, 0.0, 0.05, 0.80, 0.35},
        {"two populations, right tails 1 SD", 3.0, {.tailSDs = 1.0}, 100000, 0.0, 0.0, 1.20, 0.35},
        {"two populations, right tails 0.5 SD", 3.0, {.tailSDs = 0.5}, 20000, 0.2, 0.0, 0.85, 0.35},
    };
    int k = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.what << ", CV " << r.cv << ", " << r.events << " events, debris " << r.debris
                                        << ", aggregates " << r.aggregates << ", D.I. " << r.di);
        HistogramSpec shape;
        shape.totalEvents = r.events;
        shape.debrisFraction = r.debris;
        shape.aggregateFraction = r.aggregates;
        shape.seed = 700 + k;
        shape.populations = {Population{.g1Mean = 50, .cv = r.cv, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - r.share, .peaks = r.peaks}};
        if (r.di > 0.0)
            shape.populations.push_back(
                Population{.g1Mean = 50 * r.di, .cv = r.cv, .pctG1 = 65, .pctS = 22, .pctG2 = 13, .share = r.share, .peaks = r.peaks});
        const Page page = OpenAndAutoFit(WriteCounts(testsupport::MakeHistogram(shape), "shape" + std::to_string(k++) + ".txt"));
        ASSERT_TRUE(page.fitted) << page.text;
        if (r.di == 0.0) {
            EXPECT_EQ(page.model, 'N') << page.text;
            EXPECT_NE(page.text.find("No abnormal DNA content is observed."), std::string::npos) << page.text;
            EXPECT_EQ(page.text.find("aneuploid"), std::string::npos) << page.text;
            EXPECT_EQ(page.text.find("The fit failed"), std::string::npos) << page.text;
            // The G1 fitted as one Gaussian lies between its peak's Gaussian centre and its mean
            // (the centre plus the tail's scale).
            EXPECT_GE(page.g1, 49.0);
            EXPECT_LE(page.g1, 51.0 + r.peaks.tailSDs * 50 * r.cv / 100);
        } else {
            // In G1 order: a population below the diploid G1 shows the diploid at the inverse D.I.
            EXPECT_EQ(page.model, 'T') << page.text;
            EXPECT_NEAR(page.di, r.di > 1.0 ? r.di : 1.0 / r.di, 0.05) << page.text;
            EXPECT_NE(page.text.find("aneuploid DNA content is observed."), std::string::npos) << page.text;
        }
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// One table, both directions, at the 4C peak: a diploid (G1 at 50 of 256) beside a population at
// D.I. 1.85 to 2.00 with a cycle of its own (15 to 30 % of the cells) is found at its D.I.; the
// same diploid beside a population of low proliferation at D.I. 1.90 holding 26.5 % of the cells
// (its G1 at 95, CV 5 %) is found, or else the one cycle shown, whose G2 at twice the G1 misses
// the peak at 95, is not graded good and says why. One-population samples (G2/G1 1.90 to 2.05,
// right tails and heavier flanks, debris and aggregates, 200,000 events, G2/M-rich cultures)
// stay one population, with no such note but where the one cycle shown (its G2 at twice the G1)
// visibly misses a G2 peak at 1.90 or 1.93 times the G1 (CV 3 %, a right tail of 1.5 SDs: %S 33,
// %G2 7.79 for a true 25 and 15; heavier flanks at 512 channels: %S 33.9, %G2 2.32; graded "fair"
// for it), and so do the real RPE histograms. The tailed row at CV 5 % and G2/G1 1.90 reads "good"
// beside %G2 4.85: its broad model G2 misses the counts there by some 19 %, less than is graded. Before: the D.I. 1.87
// row read "No abnormal DNA content is observed." and the D.I. 1.90 rows "The S Phase confidence
// is good" beside a chi-square of 11; a population tried at the 4C peak of the 512-channel diploid
// (its G2 at 1.90 times the G1) was named aneuploid with no G2 of its own.
TEST_F(PeakShapes, APopulationBesideTheDiploidG2IsFoundOrTheMisfitIsGraded) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    struct Row {
        const char* what;
        std::vector<Population> populations;
        double events, debris, aggregates;
        uint32_t seed;
        double di;      // the second population's D.I.; 0: one population
        bool mayFold;   // the population may be taken as the diploid G2, with the misfit graded
        int channels = 256;
        bool g2Missed = false;  // one population whose model shown visibly misses its tailed G2 peak
    };
    const auto beside = [](double di, double cv, double share, PeakShape peaks, double g1, double s) {
        return std::vector<Population>{
            Population{.g1Mean = 50, .cv = cv, .pctG1 = 62, .pctS = 25, .pctG2 = 13, .share = 1 - share, .peaks = peaks},
            Population{.g1Mean = 50 * di, .cv = cv, .pctG1 = g1, .pctS = s, .pctG2 = 100 - g1 - s, .share = share, .peaks = peaks}};
    };
    const auto one = [](double g1Mean, double ratio, double cv, PeakShape peaks, double g1, double s, double g2) {
        return std::vector<Population>{
            Population{.g1Mean = g1Mean, .cv = cv, .g2g1 = ratio, .pctG1 = g1, .pctS = s, .pctG2 = g2, .peaks = peaks}};
    };
    const PeakShape heavy{.heavyShare = 0.2, .heavyWidth = 1.5};
    const Row rows[] = {
        {"26.5 % at D.I. 1.90, low proliferation", beside(1.90, 5, 0.265, {}, 90, 5), 20000, 0, 0, 7, 1.90, true},
        {"26.5 % at D.I. 1.90, low proliferation", beside(1.90, 5, 0.265, {}, 90, 5), 20000, 0, 0, 8, 1.90, true},
        {"26.5 % at D.I. 1.90, low proliferation", beside(1.90, 5, 0.265, {}, 90, 5), 20000, 0, 0, 9, 1.90, true},
        {"15 % at D.I. 1.85, heavier flanks", beside(1.85, 3, 0.15, heavy, 60, 25), 30000, 0, 0, 1, 1.85, false},
        {"15 % at D.I. 1.87, heavier flanks", beside(1.87, 3, 0.15, heavy, 60, 25), 30000, 0, 0, 2, 1.87, false},
        {"15 % at D.I. 1.88", beside(1.88, 3, 0.15, {}, 60, 25), 30000, 0, 0, 1, 1.88, false},
        {"30 % at D.I. 1.90", beside(1.90, 4, 0.30, {}, 60, 25), 30000, 0, 0, 1, 1.90, false},
        {"tetraploid, 20 %", beside(2.0, 4, 0.20, {}, 70, 18), 40000, 0, 0, 1, 2.0, false},
        {"diploid, G2/G1 1.93, right tails 1.5 SD", one(50, 1.93, 3, {.tailSDs = 1.5}, 60, 25, 15), 20000, 0.2, 0.06, 1, 0, false, 256, true},
        {"diploid, G2/G1 1.90, right tails 1.5 SD", one(50, 1.90, 5, {.tailSDs = 1.5}, 60, 25, 15), 20000, 0, 0, 1, 0, false},
        {"diploid, heavier flanks 2 SD", one(50, 2.0, 5, {.heavyShare = 0.2, .heavyWidth = 2.0}, 60, 25, 15), 20000, 0, 0, 1, 0, false},
        {"diploid, G2/G1 2.05, right tails 1 SD", one(50, 2.05, 5, {.tailSDs = 1.0}, 60, 25, 15), 20000, 0.2, 0.06, 1, 0, false},
        {"diploid, 200,000 events, aggregates 15 %", one(50, 2.0, 7, {}, 30, 45, 25), 200000, 0.2, 0.15, 9, 0, false},
        {"diploid, 200,000 events, aggregates 15 %", one(50, 2.0, 2, {}, 50, 25, 25), 200000, 0.2, 0.15, 9, 0, false},
        {"G2/M-rich culture, G2/G1 1.93, right tails", one(40, 1.93, 2.5, {.tailSDs = 1.0}, 12, 13, 75), 6000, 0, 0.08, 1, 0, false},
        {"G2/M-rich culture, right tails", one(40, 2.0, 4, {.tailSDs = 1.0}, 30, 15, 55), 6000, 0, 0.08, 1, 0, false},
        {"diploid, G2/G1 1.90, heavier flanks 2 SD, 512 channels", one(100, 1.90, 3, {.heavyShare = 0.2, .heavyWidth = 2.0}, 60, 25, 15),
         20000, 0.2, 0.06, 1018, 0, false, 512, true},
    };
    int k = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.what << ", seed " << r.seed);
        HistogramSpec shape;
        shape.totalEvents = r.events;
        shape.debrisFraction = r.debris;
        shape.aggregateFraction = r.aggregates;
        if (r.populations.front().pctG2 > 50) shape.tripletShare = 0.1;
        shape.channels = r.channels;
        shape.seed = r.seed;
        shape.populations = r.populations;
        const Page page = OpenAndAutoFit(WriteCounts(testsupport::MakeHistogram(shape), "fourc" + std::to_string(k++) + ".txt"));
        ASSERT_TRUE(page.fitted) << page.text;
        const bool misfitNoted = page.text.find("Note: 4C peak not fitted, ") != std::string::npos;
        EXPECT_EQ(page.text.find("The fit failed"), std::string::npos) << page.text;
        if (r.di == 0.0) {
            EXPECT_EQ(page.model, 'N') << page.text;
            EXPECT_EQ(page.text.find("aneuploid"), std::string::npos) << page.text;
            // A tailed G2 peak the one cycle shown misses visibly is graded for it, never good.
            EXPECT_EQ(misfitNoted, r.g2Missed) << page.text;
            if (r.g2Missed) {
                EXPECT_NE(page.text.find("The S Phase confidence is fair"), std::string::npos) << page.text;
            }
            continue;
        }
        const bool found = page.model == 'T' && std::fabs(page.di - r.di) <= 0.03 &&
                           page.text.find("aneuploid DNA content is observed.") != std::string::npos;
        if (!r.mayFold) {
            EXPECT_TRUE(found) << "D.I. " << page.di << ": " << page.text;
            continue;
        }
        EXPECT_TRUE(found || misfitNoted) << page.text;
        if (!found) {
            EXPECT_EQ(page.text.find("The S Phase confidence is good"), std::string::npos) << page.text;
            EXPECT_NE(page.text.find("The S Phase confidence is fair"), std::string::npos) << page.text;
        }
    }
    // The real RPE cultures (one diploid population; the model shown holds their G2 at a G2/G1
    // ratio a little above theirs): one population tried at the 4C peak takes that whole peak, so
    // the counts show one G2 there and no population is read into it.
    for (const char* file : {"rpe-6h.256.txt", "rpe-6h.1024.txt", "rpe-13h.256.txt", "rpe-13h.1024.txt"}) {
        SCOPED_TRACE(file);
        const Page page = OpenAndAutoFit(std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + file);
        ASSERT_TRUE(page.fitted) << page.text;
        EXPECT_EQ(page.model, 'N') << page.text;
        EXPECT_EQ(page.text.find("aneuploid"), std::string::npos) << page.text;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The real RPE histograms 13 h after release from a block (one diploid population; its G1 peak,
// channels 38 to 47 of 256, has a right tail), 256 and 1024 channels, through File, Open (ASCII)
// and AutoFit: one diploid cycle with its G1 near channel 41.5 of 256, "No abnormal DNA content is
// observed.", no aneuploid sentence. Before: "A near-diploid aneuploid DNA content is observed."
// with a population at D.I. 1.029 holding a third of the cells.
TEST_F(PeakShapes, TheRealRpeHistogramWithATailedG1ReadsOneDiploidPopulation) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    for (const char* file : {"rpe-13h.256.txt", "rpe-13h.1024.txt"}) {
        SCOPED_TRACE(file);
        const Page page = OpenAndAutoFit(std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + file);
        ASSERT_TRUE(page.fitted) << page.text;
        std::printf("[ %s ] %c G1 %.2f | %s\n", file, page.model, page.g1, page.text.c_str());
        EXPECT_EQ(page.model, 'N') << page.text;
        EXPECT_NE(page.text.find("No abnormal DNA content is observed."), std::string::npos) << page.text;
        EXPECT_EQ(page.text.find("aneuploid"), std::string::npos) << page.text;
        EXPECT_EQ(page.text.find("The fit failed"), std::string::npos) << page.text;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The same real RPE histograms opened after the user has set another G2/G1 ratio with the "G2/G1
// =" dialog (its edit and OK): still one diploid population. Before: at 1.85 the 256-channel page
// read "A near-diploid aneuploid DNA content is observed." with a population one channel above
// the G1: the two-population fit narrowed its diploid G1 to 1.30 channels (1.65 as one
// population), so the peak's own tail stood three of those SDs off and was kept.
TEST_F(PeakShapes, TheRealRpeHistogramReadsOneDiploidPopulationAtTheUsersG2G1Ratio) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    for (const char* ratio : {"1.85", "2.1"}) {
        QTimer::singleShot(0, [ratio] {
            auto* dialog = dynamic_cast<CG2G1Ratio*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->SetDlgItemText(CG2G1Ratio::IDC_RATIO, QString::fromLatin1(ratio));
            dialog->ClickButton(platform::IDOK);
        });
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_G2G1_RATIO));
        ASSERT_NEAR(g_fDefaultG2G1Ratio, std::atof(ratio), 1e-6);
        for (const char* file : {"rpe-13h.256.txt", "rpe-13h.1024.txt"}) {
            SCOPED_TRACE(std::string(file) + " at G2/G1 " + ratio);
            const Page page = OpenAndAutoFit(std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + file);
            ASSERT_TRUE(page.fitted) << page.text;
            EXPECT_EQ(page.model, 'N') << page.text;
            EXPECT_NE(page.text.find("No abnormal DNA content is observed."), std::string::npos) << page.text;
            EXPECT_EQ(page.text.find("aneuploid"), std::string::npos) << page.text;
        }
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A G2/M-rich culture beside a copy of itself at another D.I. (the real RPE culture 6 h after
// release, three quarters of its cells in G2/M): its two G1 peaks stand as one broad peak at half
// the two tall G2/M peaks. Through File, Open (ASCII) and AutoFit the page's G0/G1 is a G1 peak,
// never the tall G2/M peak: the broad peak is the G1 whose G2/M the tall peak is. Before, it was
// read as an apoptotic hump below the tall peak, which became the diploid G1, and the page said
// "No abnormal DNA content is observed." over a G0/G1 at twice the cells' G1.
TEST_F(PeakShapes, AG2mRichMixtureKeepsItsG0G1OnAG1Peak) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    const std::vector<testsupport::RealSource> sources = testsupport::ReadRealSources(TARLON_SHARED_DATA_DIR);
    const testsupport::RealSource* source = Named(sources, "rpe-6h.256");
    ASSERT_NE(source, nullptr);
    struct Row {
        double di, share, gain;
        uint32_t seed;
    };
    for (const Row& r : {Row{0.80, 0.20, 1.00, 9097}, Row{0.80, 0.50, 1.25, 9099}, Row{1.20, 0.35, 1.10, 9118}}) {
        SCOPED_TRACE("D.I. " + std::to_string(r.di) + ", share " + std::to_string(r.share));
        const Page page =
            OpenAndAutoFitRealShaped(*source, {.gain = r.gain, .di = r.di, .share = r.share, .events = 100000, .seed = r.seed});
        ASSERT_TRUE(page.fitted) << page.text;
        // The cells' G1 peaks lie at the source's G1 and at D.I. times it (times the gain); their
        // G2/M peaks at twice those.
        const double g1 = source->g1 * r.gain, other = g1 * r.di;
        EXPECT_LT(page.g1, 1.25 * std::max(g1, other)) << page.text;
        EXPECT_GT(page.g1, 0.8 * std::min(g1, other)) << page.text;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The real G2/M-rich culture (RPE 6 h after release) resampled at 20,000 and 100,000 events and
// re-binned at other gains: its doublets (G1 with G2/M cells near three times the G1, two G2/M
// cells near four times) give the tall G2/M peak a "cycle" of its own beyond it. Through File,
// Open (ASCII) and AutoFit the page reads one population, its G0/G1 the small G1 peak and the tall
// peak its G2/M. Before, it read "A near-tetraploid aneuploid DNA content is observed." with the
// G2/M peak as a tetraploid G0/G1.
TEST_F(PeakShapes, AResampledG2mRichCultureReadsOnePopulation) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    const std::vector<testsupport::RealSource> sources = testsupport::ReadRealSources(TARLON_SHARED_DATA_DIR);
    struct Row {
        const char* source;
        double gain;
        int events;
        uint32_t seed;
    };
    for (const Row& r : {Row{"rpe-6h.256", 0.80, 20000, 8020}, Row{"rpe-6h.256", 1.00, 100000, 8025},
                         Row{"rpe-6h.1024", 1.10, 20000, 8036}, Row{"rpe-6h.1024", 1.25, 100000, 8039}}) {
        SCOPED_TRACE(std::string(r.source) + ", gain " + std::to_string(r.gain) + ", " + std::to_string(r.events));
        const testsupport::RealSource* source = Named(sources, r.source);
        ASSERT_NE(source, nullptr);
        const Page page = OpenAndAutoFitRealShaped(*source, {.gain = r.gain, .events = r.events, .seed = r.seed});
        ASSERT_TRUE(page.fitted) << page.text;
        EXPECT_EQ(page.model, 'N') << page.text;
        EXPECT_EQ(page.text.find("aneuploid DNA content"), std::string::npos) << page.text;
        EXPECT_NE(page.text.find("A DNA-tetraploid population cannot be excluded."), std::string::npos) << page.text;
        // The G0/G1 is the small G1 peak (the analysis works on 256 channels), not the tall G2/M.
        const double g1 = source->g1 * r.gain * 256.0 / static_cast<double>(source->counts.size());
        EXPECT_NEAR(page.g1 / g1, 1.0, 0.1) << page.text;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The same culture beside a second population of the same cells, its G0/G1 far enough from both
// of the diploid's peaks to be told: detection takes the tall G2/M peaks for G0/G1 peaks, and the
// second population's small G0/G1 peak lies inside the diploid's S phase at half its G2/M. Through
// File, Open (ASCII) and AutoFit the page names the second population at its own D.I. (the lower
// G0/G1 the diploid). Before, it named the G2/M peak of one population as the other's G0/G1
// (D.I. 2.3 to 2.9 for a true 1.25 to 1.5).
TEST_F(PeakShapes, AG2mRichCultureBesideASecondPopulationIsNamedAtItsG0G1) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    const std::vector<testsupport::RealSource> sources = testsupport::ReadRealSources(TARLON_SHARED_DATA_DIR);
    for (const MixedRow& r : {MixedRow{"rpe-6h.256", 0.80, 0.50, 1.25, 9099}, MixedRow{"rpe-6h.256", 1.20, 0.50, 1.25, 9119},
                              MixedRow{"rpe-6h.256", 1.50, 0.35, 0.90, 9126}, MixedRow{"rpe-6h.256", 1.50, 0.50, 1.00, 9127},
                              MixedRow{"rpe-6h.1024", 1.50, 0.50, 0.80, 9175}}) {
        SCOPED_TRACE(std::string(r.source) + ", D.I. " + std::to_string(r.di) + ", share " + std::to_string(r.share));
        const testsupport::RealSource* source = Named(sources, r.source);
        ASSERT_NE(source, nullptr);
        const Page page =
            OpenAndAutoFitRealShaped(*source, {.gain = r.gain, .di = r.di, .share = r.share, .events = 100000, .seed = r.seed});
        ASSERT_TRUE(page.fitted) << page.text;
        EXPECT_NE(page.text.find("aneuploid DNA content is observed."), std::string::npos) << page.text;
        // The lower G0/G1 is the diploid: a D.I. below 1 reads as its inverse.
        EXPECT_NEAR(page.di / std::max(r.di, 1.0 / r.di), 1.0, 0.03) << page.text;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// High-purity samples: the normal cells of a tumour sample (a diploid, 90/6/4) beside a population
// with a cycle of its own holding 90 to 95 % of the cells at D.I. 1.70 to 2.20 (62/23/15, 10 %
// debris, 3 % aggregates), and the real RPE 13 h culture (3 % of its cells in S) beside a copy of
// itself stretched by 2.00 holding 85 % of the events. Through File, Open (ASCII) and AutoFit the
// page names the population at its D.I., the lower G0/G1 the diploid. Before, the population's G1
// was read as the diploid's G2/M ("A DNA-tetraploid population cannot be excluded. The D.I. 2.00
// peak (86.8% of cells) is taken as diploid G2. The diploid %S=0."; at D.I. 2.20, "No abnormal DNA
// content is observed."): the doublets of its own G1 land on its G2, and a population holding
// three times the diploid G1's cells was taken as that G1's G2/M whatever its cycle.
TEST_F(PeakShapes, AHighPurityPopulationWithItsOwnCycleIsNamedAtItsDI) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    struct Row {
        double di, share, cv, events;
        uint32_t seed;
    };
    for (const Row& r : {Row{2.00, 0.90, 4.0, 20000, 10170}, Row{2.15, 0.95, 6.0, 100000, 10269}, Row{2.20, 0.95, 3.0, 20000, 10294},
                         Row{1.70, 0.90, 6.0, 20000, 10112}}) {
        SCOPED_TRACE(testing::Message() << "D.I. " << r.di << ", " << r.share << " of the cells, CV " << r.cv << ", seed " << r.seed);
        HistogramSpec shape;
        shape.totalEvents = r.events;
        shape.debrisFraction = 0.10;
        shape.aggregateFraction = 0.03;
        shape.seed = r.seed;
        shape.populations = {Population{.g1Mean = 45, .cv = r.cv, .pctG1 = 90, .pctS = 6, .pctG2 = 4, .share = 1 - r.share},
                             Population{.g1Mean = 45 * r.di, .cv = r.cv, .pctG1 = 62, .pctS = 23, .pctG2 = 15, .share = r.share}};
        const Page page = OpenAndAutoFit(WriteCounts(testsupport::MakeHistogram(shape), "pure" + std::to_string(r.seed) + ".txt"));
        ASSERT_TRUE(page.fitted) << page.text;
        EXPECT_EQ(page.model, 'T') << page.text;
        EXPECT_NE(page.text.find("aneuploid DNA content is observed."), std::string::npos) << page.text;
        EXPECT_EQ(page.text.find("is taken as diploid G2."), std::string::npos) << page.text;
        EXPECT_NEAR(page.g1, 45.0, 1.0) << page.text;
        EXPECT_NEAR(page.di / r.di, 1.0, 0.03) << page.text;
    }
    const std::vector<testsupport::RealSource> sources = testsupport::ReadRealSources(TARLON_SHARED_DATA_DIR);
    const testsupport::RealSource* source = Named(sources, "rpe-13h.256");
    ASSERT_NE(source, nullptr);
    for (const auto& [gain, events, seed] : {std::tuple{0.90, 20000, 11012u}, std::tuple{1.00, 100000, 11013u}}) {
        SCOPED_TRACE(testing::Message() << "rpe-13h.256 beside its copy at D.I. 2.00, gain " << gain << ", seed " << seed);
        const Page page = OpenAndAutoFitRealShaped(*source, {.gain = gain, .di = 2.00, .share = 0.85, .events = events, .seed = seed});
        ASSERT_TRUE(page.fitted) << page.text;
        EXPECT_EQ(page.model, 'T') << page.text;
        EXPECT_NE(page.text.find("A near-tetraploid aneuploid DNA content is observed."), std::string::npos) << page.text;
        EXPECT_NEAR(page.g1 / (source->g1 * gain), 1.0, 0.05) << page.text;
        EXPECT_NEAR(page.di / 2.00, 1.0, 0.03) << page.text;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A real culture of 3 % in S (RPE 13 h) beside its copy stretched to D.I. 2.00 to 2.15, holding 85 to
// 90 % of the cells: the population's S phase is thin, its cycle shows beyond the doublets of the
// sample's own cells (its G2 at twice its G1). Before, the population was folded as the diploid
// G2/M for its S under 3 % ("A DNA-tetraploid population cannot be excluded. The D.I. 2.00 peak
// (86.2% of cells) is taken as diploid G2. The diploid %S=0."), and on the 1024-channel file,
// whose fit put the diploid G2 under the population's lower flank, the doublets of the few diploid
// cells were taken to explain the population's G1.
TEST_F(PeakShapes, ADominantRealPopulationWithAThinSPhaseIsNamedAtItsDI) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    const std::vector<testsupport::RealSource> sources = testsupport::ReadRealSources(TARLON_SHARED_DATA_DIR);
    for (const MixedRow& r : {MixedRow{"rpe-13h.256", 2.05, 0.90, 1.00, 11022}, MixedRow{"rpe-13h.256", 2.10, 0.90, 0.90, 11030},
                              MixedRow{"rpe-13h.1024", 2.00, 0.85, 1.00, 11052}, MixedRow{"rpe-13h.1024", 2.15, 0.90, 0.90, 11078}}) {
        SCOPED_TRACE(testing::Message() << r.source << " beside its copy at D.I. " << r.di << ", " << r.share << " of the events, gain " << r.gain
                                        << ", seed " << r.seed);
        const testsupport::RealSource* source = Named(sources, r.source);
        ASSERT_NE(source, nullptr);
        const Page page = OpenAndAutoFitRealShaped(*source, {.gain = r.gain, .di = r.di, .share = r.share, .events = 20000, .seed = r.seed});
        ASSERT_TRUE(page.fitted) << page.text;
        EXPECT_EQ(page.model, 'T') << page.text;
        EXPECT_NE(page.text.find("aneuploid DNA content is observed."), std::string::npos) << page.text;
        EXPECT_EQ(page.text.find("is taken as diploid G2."), std::string::npos) << page.text;
        // (The 1024-channel file is shown on the data range's channels, merged.)
        const double shownG1 = source->g1 * r.gain * page.channels / static_cast<double>(source->counts.size());
        EXPECT_NEAR(page.g1 / shownG1, 1.0, 0.05) << page.text;
        EXPECT_NEAR(page.di / r.di, 1.0, 0.03) << page.text;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Both directions in one table, judged on the model the page shows. Not good: the real G2/M-rich
// RPE culture 6 h after release (the one cycle shown, its G2/G1 fixed at 2, misses the top of the
// G2/M peak: about 262 against 424 counts; its G1 it fits), the same cells 13 h after release
// (the shown G2 at twice the G1 stands two channels beside the data's G2 peak), and a Gaussian
// diploid at CV 3 % whose G2 lies at 1.95 times its G1 (the shown G2 at twice the G1 stands 2.5
// channels, almost a G2 SD, above the data's and reads %G2 7.35 for a true 15). Good: Gaussian
// diploids from CV 2 to 8 %, G2/G1 1.95 to 2.05, with and without debris and aggregates, 20,000
// and 100,000 events; and diploids whose peaks carry right tails of 0.5 to 1.5 SDs: the Gaussian
// model misses their tailed peaks by about a tenth of the counts there, less than is graded. Before:
// the RPE 6 h pages named the G1 peak, and the CV 3 % diploid at G2/G1 1.95 read "good" (its grade
// came from file statics of whatever fit was judged last, not from the model shown).
TEST_F(PeakShapes, AModelThatMissesAPeakIsNotGradedGoodAndCleanFitsStayGood) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    struct Row {
        const char* what;
        std::string file;  // a real histogram; empty: generated from the fields below
        double cv = 0, ratio = 2.0, tail = 0, debris = 0, aggregates = 0, events = 20000;
        const char* note = nullptr;  // the missed peak named; none: graded good
        unsigned seed = 1;
    };
    const std::string hist = std::string(TARLON_SHARED_DATA_DIR) + "/hist/";
    const Row rows[] = {
        {"RPE 6 h, 256 channels", hist + "rpe-6h.256.txt", 0, 0, 0, 0, 0, 0, "4C peak not fitted, "},
        {"RPE 6 h, 1024 channels", hist + "rpe-6h.1024.txt", 0, 0, 0, 0, 0, 0, "4C peak not fitted, "},
        {"RPE 13 h, 256 channels", hist + "rpe-13h.256.txt", 0, 0, 0, 0, 0, 0, "4C peak not fitted, "},
        {"Gaussian CV 3, G2/G1 1.95, debris 30 %", "", 3, 1.95, 0, 0.3, 0, 20000, "4C peak not fitted, "},
        {"right tails 1.5 SD, CV 4", "", 4, 2.0, 1.5, 0, 0, 20000, nullptr, 524},
        {"right tails 1.5 SD, CV 5", "", 5, 2.0, 1.5, 0, 0, 20000, nullptr, 534},
        {"Gaussian CV 2", "", 2, 2.0, 0, 0, 0, 100000},
        {"Gaussian CV 4, G2/G1 2.05, aggregates 15 %", "", 4, 2.05, 0, 0, 0.15, 100000},
        {"Gaussian CV 5, debris and aggregates", "", 5, 2.0, 0, 0.15, 0.05, 20000},
        {"Gaussian CV 8, G2/G1 1.95", "", 8, 1.95, 0, 0.15, 0.05, 100000},
        {"right tails 0.5 SD, CV 3", "", 3, 2.0, 0.5, 0, 0, 20000},
    };
    int k = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string path = r.file;
        if (path.empty()) {
            HistogramSpec shape;
            shape.totalEvents = r.events;
            shape.debrisFraction = r.debris;
            shape.aggregateFraction = r.aggregates;
            shape.seed = r.seed;
            shape.populations = {Population{.g1Mean = 50, .cv = r.cv, .g2g1 = r.ratio, .pctG1 = 60, .pctS = 25, .pctG2 = 15,
                                            .peaks = {.tailSDs = r.tail}}};
            path = WriteCounts(testsupport::MakeHistogram(shape), "missed" + std::to_string(k) + ".txt");
        }
        ++k;
        const Page page = OpenAndAutoFit(path);
        ASSERT_TRUE(page.fitted) << page.text;
        EXPECT_EQ(page.text.find("aneuploid"), std::string::npos) << page.text;
        if (r.note == nullptr) {
            EXPECT_NE(page.text.find("The S Phase confidence is good"), std::string::npos) << page.text;
            EXPECT_EQ(page.text.find("not fitted"), std::string::npos) << page.text;
            EXPECT_EQ(page.panelColour, 1);
        } else {
            EXPECT_NE(page.text.find("The S Phase confidence is fair"), std::string::npos) << page.text;
            EXPECT_NE(page.text.find(std::string("Note: ") + r.note), std::string::npos) << page.text;
            EXPECT_EQ(page.panelColour, 2);  // the panel's %S in the colour of "fair"
        }
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}


// The grade and its note are the model's: the real RPE cultures through the roads a user takes to
// a model (File, Open (ASCII) and F7; the confidence models Shift+F1 and Shift+F4; 1 Cycle (F9)
// with its dialog's OK; Save, then File, Open of the saved document and Shift+F4 there). Every
// page that shows the same figures reads the same grade and note, in the text and in the panel's
// colour, and AutoFit's page on rpe-6h names the G2/M peak its model misses (the model's top
// about 262 against 424 counts), not the G1, which it fits (chi-square per point 1.4 there).
// Before: after F7 "fair" with "Note: G1 peak not fitted, "; the same figures after Shift+F4,
// after a reopen and Shift+F4, or from a fit by hand read "good".
TEST_F(PeakShapes, TheSameModelReadsTheSameGradeAndNoteOnEveryRoad) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    // A page: its figures line and what the grade says of them.
    struct Graded {
        std::string figures, grade, road;
        int panelColour = 0;
    };
    const auto graded = [](const CTarlonDoc& doc, const std::string& road) {
        Graded g;
        g.road = road;
        for (int i = 1; i <= doc.m_pResultBlock->InterpLineCount && i <= 10; ++i) {
            const std::string line(TextView(doc.m_pResultBlock->InterpLines(i)));
            if (line.find("%S=") != std::string::npos) {
                g.figures += line + "|";
            } else if (line.rfind("The S Phase confidence", 0) == 0 || line.rfind("Note: ", 0) == 0) {
                g.grade += line + "|";
            }
        }
        for (int i = 1; i <= doc.m_pRegionStats->PanelLineCount && g.panelColour == 0; ++i) {
            const std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
            if (line.rfind("% S  =", 0) == 0 || line.rfind("? %S ? =", 0) == 0) g.panelColour = doc.m_pPanelColors->PanelLineColour(i);
        }
        return g;
    };
    const auto press = [](int command) {
        TarlonApp().OnIdle(1);
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        return frame.RunCommand(command);
    };
    for (const char* name : {"rpe-6h.256.txt", "rpe-6h.1024.txt"}) {
        SCOPED_TRACE(name);
        std::vector<Graded> pages;
        const Page autofit = OpenAndAutoFit(std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + name);
        ASSERT_TRUE(autofit.fitted) << autofit.text;
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr);
        pages.push_back(graded(*doc, "F7"));
        EXPECT_NE(autofit.text.find("The S Phase confidence is fair|Note: 4C peak not fitted, |"), std::string::npos)
            << autofit.text;
        EXPECT_EQ(autofit.text.find("G1 peak not fitted"), std::string::npos) << autofit.text;

        ASSERT_TRUE(press(cmd::ID_CONFIDENCE_1));
        pages.push_back(graded(*doc, "Shift+F1"));
        ASSERT_TRUE(press(cmd::ID_CONFIDENCE_1 + 3));
        pages.push_back(graded(*doc, "Shift+F4"));

        // Saved with the save dialog's proposed name, and opened again (File, Open Existing Document).
        CTarlonDoc* reopened = Reopen(SaveAs(name, std::string(name) + ".Trln"));
        ASSERT_NE(reopened, nullptr) << boxes.last();
        pages.push_back(graded(*reopened, "reopened"));
        ASSERT_TRUE(press(cmd::ID_CONFIDENCE_1 + 3));
        pages.push_back(graded(*reopened, "reopened, Shift+F4"));

        // The same counts fitted by hand: 1 Cycle and its dialog's OK, then Shift+F4.
        Open(std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + name, "ASCII (*)");
        CTarlonDoc* byHand = Active();
        ASSERT_NE(byHand, nullptr);
        ASSERT_TRUE(press(cmd::ID_1CYCLE));
        ASSERT_NE(byHand->m_pDlg1Cycle, nullptr);
        ASSERT_TRUE(byHand->m_pDlg1Cycle->ClickButton(850));
        Settle();
        ASSERT_EQ(byHand->m_pStates->states, 8001);
        pages.push_back(graded(*byHand, "1 Cycle"));
        ASSERT_TRUE(press(cmd::ID_CONFIDENCE_1 + 3));
        pages.push_back(graded(*byHand, "1 Cycle, Shift+F4"));

        std::map<std::string, const Graded*> first;
        for (const Graded& g : pages) {
            SCOPED_TRACE(g.road);
            ASSERT_FALSE(g.figures.empty());
            // The panel's %S in the colour of the grade the text gives.
            const int colour = g.grade.find("is good|") != std::string::npos   ? 1
                               : g.grade.find("is fair|") != std::string::npos ? 2
                               : g.grade.find("is poor|") != std::string::npos ? 3
                                                                               : 4;
            EXPECT_EQ(g.panelColour, colour) << g.grade;
            const auto [it, added] = first.emplace(g.figures, &g);
            if (!added) {
                EXPECT_EQ(g.grade, it->second->grade) << g.figures << " on " << it->second->road;
            }
        }
        // AutoFit's model is the one Shift+F4 shows, on every road to it.
        EXPECT_EQ(pages[2].figures, pages[0].figures);
        EXPECT_EQ(pages[4].figures, pages[0].figures);
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}
}  // namespace
