// Verdicts outside the diploid G1 region and at every data range, through File, Open (type ASCII),
// Analyze, Data Range and AutoFit as a user runs them. A population above the diploid G2 (D.I. 2.5
// to 3.0, its own cycle) is found, never read as a clean diploid, while a clean diploid's own
// doublets and triplets there (G1 with G2/M cells at 3C, G2/M cells at 4C) and a G2/M-rich
// culture's doublet hump stay no population. The real RPE cultures read the same page at 256 and
// 512 channels, and after a change of range.
#include <gtest/gtest.h>

#include <QMdiArea>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "gatingtest.h"
#include "res/commands.h"
#include "support/synthhist.h"
#include "support/tempdir.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Population;

class RangeVerdicts : public gatingtest::FileOpenWithModelDialogs {
protected:
    struct Page {
        bool fitted = false;
        char model = ' ';
        std::string text;
        int channels = 0;
        double g1 = 0.0;   // the diploid G1 mean
        double di = 0.0;   // aneuploid 1's G1 over the diploid G1
        double pctG2 = 0.0;  // the diploid G2's share of its cycle
    };

    // F7 on the active window: the page it reads.
    static Page AutoFit() {
        Page page;
        CTarlonDoc* doc = Active();
        EXPECT_NE(doc, nullptr);
        if (doc == nullptr) return page;
        EXPECT_TRUE(PressAutoFit());
        page.fitted = doc->m_pStates->states == 8001;
        page.model = doc->m_pFitArrays->cModelLetter;
        page.channels = doc->m_pHistData->NumChannels;
        page.text = PageText(*doc);
        page.g1 = doc->m_pPeakParams->dblDipG1Mean;
        if (page.g1 > 0.0) page.di = doc->m_pPeakParams->dblAn1G1Mean / page.g1;
        page.pctG2 = doc->m_pAnalysisVars->dblDipPctG2;
        return page;
    }

    // File, Open of a count file (type ASCII) in a window of its own.
    void OpenCounts(const std::string& path) {
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        Open(path, "ASCII (*)");
        ASSERT_NE(Active(), nullptr) << boxes.last();
    }

    // The counts of a generated histogram as a count file, one count a line.
    std::string WriteCounts(const testsupport::SyntheticHistogram& h, const std::string& name) {
        std::string text;
        for (double v : h.counts) text += std::to_string(std::lround(v)) + "\r\n";
        const std::string path = tmp.file(name);
        gatingtest::WriteFileBytes(path, text);
        return path;
    }

    // The program ended, the data range of its settings files (site and user) set as an
    // administrator sets it, and the program started again.
    void RestartWithDataRange(int range) {
        TarlonApp().ExitInstance();
        Settle();
        for (const std::string& file : {tmp.file("common") + "/Supervisor.ini", tmp.file("user") + "/Tarlon.ini"}) {
            std::string text = testsupport::ReadFileBytes(file);
            const std::size_t at = text.find("DataRange=");
            ASSERT_NE(at, std::string::npos) << file;
            text.replace(at, text.find_first_of("\r\n", at) - at, "DataRange=" + std::to_string(range));
            testsupport::WriteFileBytes(file, text);
        }
        cFreeDynamic_Ydat();
        ResetEngineGlobals();
        StartProgram();
        g_bCloseAllPrevAsked = 1;
        g_bSuppressSavePrompt = 1;
    }
};

// The real synchronised RPE cultures (a diploid line; see the data's README) as 1024 channels,
// read at the site's 256: F7, then Analyze, Data Range 512 and F7, then back to 256 and F7, then
// the site file's DataRange=1024 (read at 512) and F7. Every page is the 256 page: one diploid
// cycle whose G1 is the culture's G1 (near channel 40 of 256, twice that at 512), no aneuploid;
// 6 h after release its G2/M holds most cells, 13 h after it reads "No abnormal DNA content is
// observed.". Before: after the first fit, a new range kept the former model and set it up on the
// new range's tallest peak, and F7 fitted that peak as the G1: at 512 the G2/M-rich culture read
// a failed fit or "An aneuploid DNA content is observed." with the real G1 at D.I. 0.515, at 256
// again a G1 at channel 77 ("No abnormal", %G2 0.6).
TEST_F(RangeVerdicts, TheRpeCulturesReadOnePageAtEveryDataRange) {
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    struct Culture {
        const char* file;
        double g1;           // the G1 at 256 channels
        const char* sentence;  // the suggestion the page reads
        bool g2mRich;
    };
    const Culture cultures[] = {
        {"rpe-6h.1024.txt", 40.0, nullptr, true},
        {"rpe-13h.1024.txt", 41.7, "No abnormal DNA content is observed.", false},
    };
    const auto expectDiploid = [](const Culture& c, const Page& page, int channels) {
        SCOPED_TRACE(testing::Message() << c.file << " at " << channels << " channels");
        ASSERT_TRUE(page.fitted) << page.text;
        EXPECT_EQ(page.channels, channels);
        EXPECT_EQ(page.model, 'N') << page.text;
        EXPECT_NEAR(page.g1, c.g1 * channels / 256, 0.03 * c.g1 * channels / 256) << page.text;
        EXPECT_EQ(page.text.find("aneuploid"), std::string::npos) << page.text;
        EXPECT_EQ(page.text.find("The fit failed"), std::string::npos) << page.text;
        EXPECT_NE(page.text.find("The diploid %S="), std::string::npos) << page.text;
        if (c.sentence != nullptr) {
            EXPECT_NE(page.text.find(c.sentence), std::string::npos) << page.text;
        }
        if (c.g2mRich) {
            EXPECT_GT(page.pctG2, 60.0) << page.text;
        }
        std::printf("[ %s, %d channels ] %c G1 %.2f | %s\n", c.file, channels, page.model, page.g1, page.text.c_str());
    };
    const auto path = [](const Culture& c) { return std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + c.file; };

    for (const Culture& c : cultures) {
        OpenCounts(path(c));
        const Page narrow = AutoFit();
        expectDiploid(c, narrow, 256);
        ASSERT_TRUE(Run(cmd::ID_DATA_RANGE_512));
        const Page wide = AutoFit();
        expectDiploid(c, wide, 512);
        ASSERT_TRUE(Run(cmd::ID_DATA_RANGE_256));
        const Page again = AutoFit();
        expectDiploid(c, again, 256);
        EXPECT_EQ(again.text, narrow.text);
    }
    RestartWithDataRange(1024);
    for (const Culture& c : cultures) {
        OpenCounts(path(c));
        expectDiploid(c, AutoFit(), 512);
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// One table, both directions. Diploids (60/25/15 % of the cells, G1 at 35 to 40 of 256) beside a
// population of 20 to 25 % at D.I. 2.5 to 3.0 with its own S phase and G2: "An aneuploid DNA
// content is observed." at that D.I.; where the population's G2 lies beyond the last channel the
// page names the population or says the fit failed, never "No abnormal". Clean diploids
// with heavy aggregates (G1 with G2/M doublets at 3C, G2/M doublets and triplets at 4C, 15 to 20 %
// of the events; the one cycle misses them by a chi-square of 15 to 50), a G2/M-rich culture with its doublets, a tetraploid population with its
// own cycle: as before (one diploid cycle, no aneuploid; the tetraploid found). Before: the
// populations at D.I. 2.7 to 3.0 read "No abnormal DNA content is observed." (chi-square 14 to
// 17): the peak left out was looked for only below the diploid G2. With a third of the events
// debris, G2/M-rich diploids (45 % G2) with 15 to 20 % aggregates read one diploid cycle and the
// tetraploid note, while near-tetraploids with their own cycle (D.I. 1.93 to 2.13) and a
// population at D.I. 2.75 over the same debris and aggregates stay found. Before: those diploids
// read "A near-tetraploid aneuploid DNA content is observed.": the doublets weighed against the
// 8C peak paired the debris too, and its pairs between 4C and 8C held the doublets to a fraction
// of the 8C peak, which then seemed a G2 of its own.
TEST_F(RangeVerdicts, APopulationAboveTheDiploidG2IsFoundAndTheSamplesOwnAggregatesAreNot) {
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 1;
    enum Expect { Found, NotClean, OneDiploid, Tetraploid };
    struct Row {
        const char* what;
        Expect expect;
        double g1, cv;
        double di = 0.0, share = 0.0;  // the second population; 0: none
        double pctG1 = 60, pctS = 25, pctG2 = 15;
        double events = 20000, debris = 0.0, aggregates = 0.0, triplets = 0.2;
        testsupport::PeakShape peaks = {};  // of every G1 and G2 peak
        unsigned seed = 0;                  // 0: the row's own
    };
    const Row rows[] = {
        {"D.I. 2.5", Found, 40, 3.0, 2.5, 0.22, 60, 25, 15, 20000, 0.1, 0.05},
        {"D.I. 2.6", Found, 35, 4.0, 2.6, 0.2, 60, 25, 15, 60000, 0.0, 0.0},
        {"D.I. 2.7", Found, 40, 4.0, 2.7, 0.25, 60, 25, 15, 20000, 0.1, 0.05},
        {"D.I. 2.8", Found, 36, 4.0, 2.8, 0.25, 60, 25, 15, 60000, 0.0, 0.04},
        {"D.I. 2.9", Found, 40, 4.0, 2.9, 0.25, 60, 25, 15, 20000, 0.0, 0.08},
        {"D.I. 3.0, over the G1+G2/M doublets", Found, 40, 4.0, 3.0, 0.25, 60, 25, 15, 60000, 0.1, 0.1},
        {"D.I. 3.0, over the G1+G2/M doublets", Found, 36, 3.0, 3.0, 0.2, 60, 25, 15, 100000, 0.2, 0.15},
        {"D.I. 2.8, its G2 beyond the channels", NotClean, 50, 3.0, 2.8, 0.22, 60, 25, 15, 20000, 0.1, 0.05},
        {"heavy aggregates", OneDiploid, 40, 3.0, 0, 0, 60, 25, 15, 100000, 0.0, 0.15},
        {"heavy aggregates, G2 30 %", OneDiploid, 40, 2.5, 0, 0, 55, 15, 30, 100000, 0.15, 0.15, 0.2},
        {"heavy aggregates, G2 45 %", OneDiploid, 50, 4.0, 0, 0, 40, 15, 45, 20000, 0.0, 0.2, 0.4},
        {"G2/M-rich culture", OneDiploid, 40, 3.0, 0, 0, 20, 15, 65, 20000, 0.1, 0.15},
        {"G2/M-rich culture", OneDiploid, 55, 2.5, 0, 0, 35, 10, 55, 100000, 0.0, 0.08},
        {"tetraploid", Tetraploid, 40, 3.0, 2.0, 0.35, 60, 25, 15, 30000, 0.0, 0.05},
        // A third of the events debris.
        {"heavy aggregates, G2 45 %, debris", OneDiploid, 50, 3.0, 0, 0, 40, 15, 45, 20000, 0.3, 0.15, 0.2, {}, 954},
        {"heavy aggregates, G2 45 %, debris", OneDiploid, 50, 3.0, 0, 0, 40, 15, 45, 20000, 0.3, 0.2, 0.2, {}, 978},
        {"heavy aggregates, G2 45 %, debris, right tails", OneDiploid, 50, 3.0, 0, 0, 40, 25, 45, 20000, 0.3, 0.2, 0.4, {.tailSDs = 1.0}, 987},
        {"heavy aggregates, G2 45 %, debris, heavy flanks", OneDiploid, 50, 4.0, 0, 0, 40, 15, 45, 20000, 0.3, 0.2, 0.2,
         {.heavyShare = 0.2, .heavyWidth = 2.0}, 994},
        {"near-tetraploid, debris and aggregates", Tetraploid, 50, 5.0, 1.93, 0.3, 60, 25, 15, 30000, 0.3, 0.1, 0.2, {}, 1307},
        {"tetraploid, debris and aggregates", Tetraploid, 50, 3.0, 2.0, 0.3, 60, 25, 15, 30000, 0.3, 0.1, 0.2, {}, 1311},
        {"near-tetraploid, debris and aggregates", Tetraploid, 50, 4.0, 2.07, 0.3, 60, 25, 15, 30000, 0.3, 0.1, 0.2, {}, 1315},
        {"near-tetraploid, debris and aggregates", Tetraploid, 50, 3.0, 2.13, 0.3, 60, 25, 15, 30000, 0.3, 0.1, 0.2, {}, 1319},
        {"D.I. 2.75, debris and aggregates", Found, 40, 5.0, 2.75, 0.3, 60, 25, 15, 30000, 0.3, 0.1, 0.2, {}, 1327},
        // Right-tailed peaks (1.5 SD) and an eighth of the events aggregates, a quarter of them
        // triplets: one diploid, while populations with their own cycle over the same shapes stay
        // found. Before: a "population" on the diploid G2's tail (D.I. 2.2) holding the tail and
        // the aggregates above it as its S phase, with no G2, was named: "An aneuploid DNA content
        // is observed." with "The aneuploid %S=62.8, %G2=0.".
        {"right tails, aggregates", OneDiploid, 42, 4.5, 0, 0, 47, 30, 23, 20000, 0.02, 0.12, 0.24, {.tailSDs = 1.5}, 5056},
        {"right tails, aggregates", OneDiploid, 42, 4.5, 0, 0, 47, 30, 23, 20000, 0.02, 0.12, 0.24, {.tailSDs = 1.5}, 5176},
        {"D.I. 2.5, right tails, aggregates", Found, 42, 4.5, 2.5, 0.2, 47, 30, 23, 20000, 0.02, 0.12, 0.24, {.tailSDs = 1.5}, 5056},
        {"tetraploid, right tails, aggregates", Tetraploid, 42, 4.5, 2.0, 0.3, 47, 30, 23, 20000, 0.02, 0.12, 0.24, {.tailSDs = 1.5}, 5056},
    };
    int k = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.what << ", G1 " << r.g1 << ", CV " << r.cv << ", D.I. " << r.di << ", share " << r.share
                                        << ", debris " << r.debris << ", aggregates " << r.aggregates);
        HistogramSpec shape;
        shape.totalEvents = r.events;
        shape.debrisFraction = r.debris;
        shape.aggregateFraction = r.aggregates;
        shape.tripletShare = r.triplets;
        shape.seed = r.seed != 0 ? r.seed : 900 + k;
        shape.populations = {Population{
            .g1Mean = r.g1, .cv = r.cv, .pctG1 = r.pctG1, .pctS = r.pctS, .pctG2 = r.pctG2, .share = 1 - r.share, .peaks = r.peaks}};
        if (r.di > 0.0)
            shape.populations.push_back(Population{.g1Mean = r.g1 * r.di, .cv = r.cv, .pctG1 = 62, .pctS = 24, .pctG2 = 14, .share = r.share, .peaks = r.peaks});
        Open(WriteCounts(testsupport::MakeHistogram(shape), "range" + std::to_string(k++) + ".txt"), "ASCII (*)");
        const Page page = AutoFit();
        ASSERT_TRUE(page.fitted) << page.text;
        switch (r.expect) {
        case Found:
            EXPECT_EQ(page.model, 'T') << page.text;
            EXPECT_NEAR(page.di, r.di, 0.05) << page.text;
            EXPECT_NE(page.text.find("An aneuploid DNA content is observed."), std::string::npos) << page.text;
            break;
        case NotClean:
            EXPECT_EQ(page.text.find("No abnormal DNA content is observed."), std::string::npos) << page.text;
            break;
        case OneDiploid:
            EXPECT_EQ(page.model, 'N') << page.text;
            EXPECT_EQ(page.text.find("aneuploid"), std::string::npos) << page.text;
            EXPECT_EQ(page.text.find("The fit failed"), std::string::npos) << page.text;
            break;
        case Tetraploid:
            EXPECT_EQ(page.model, 'T') << page.text;
            EXPECT_NEAR(page.di, r.di, 0.07) << page.text;
            EXPECT_NE(page.text.find("A near-tetraploid aneuploid DNA content is observed."), std::string::npos) << page.text;
            break;
        }
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

}  // namespace
