// The verdict table: histograms whose truth is known, each opened with File, Open (type ASCII)
// and fitted with AutoFit (F7) as a user does, the page scored against the truth. Classes:
// generated one-population diploids (Gaussian, right-tailed and heavy-flanked peaks, with 0 to
// 15 % aggregates and 0 to 40 % debris), G2/M-rich cultures, apoptotic humps, two-population
// mixtures (D.I. 0.80 to 2.2, 10 to 50 % of the cells), small near-diploid populations (10 to
// 15 % of the cells at D.I. 1.10 to 1.25), tetraploids with their own cycle, the
// real histograms of the shared collection (one population, or plant nuclei with a standard),
// and real-shaped rows: the real one-population histograms re-binned at gains 0.8 to 1.25,
// alone or mixed with a copy of themselves stretched by a D.I., sampled at 20,000 or 100,000
// events; high-purity samples whose second population holds 50 to 95 % of the cells (generated,
// and the RPE 13 h culture beside its stretched copy); mixtures of two different real samples;
// and the rows of every class whose second population the counts plainly show, scored by that
// rule alone.
//
// Scoring. One population: correct is a page that names no aneuploid population, whose fit did
// not fail and whose G0/G1 is the population's (within 15 % of its channel: a tail moves the
// fitted mean by less, the G2/M or a hump lie much farther); the note "A DNA-tetraploid
// population cannot be excluded." is acceptable, since one histogram cannot tell a tetraploid
// without a cycle of its own from the G2/M. Wrong kinds: "aneuploid" (a population named),
// "failed" (no fit, or "The fit failed"), "wrongG1" (the G0/G1 taken on another peak).
// Two populations: correct is a page that names the second population with its D.I. within 3 %
// (relative) of the truth, the lower G0/G1 taken as the diploid (a D.I. below 1 reads as its
// inverse): 3 % is about one SD of a G1 peak at the CVs here, far outside what a fit of 20,000
// events errs by (well under 1 %) and close enough that a population read elsewhere (the G2/M,
// the aggregates) never counts. Wrong kinds: "clean" (no aneuploid sentence), "wrongDI" (named,
// at another D.I. or with the upper peak as the diploid), "failed".
//
// Each class prints one line of counts. TARLON_VERDICT_TABLE=/path/file.tsv appends every row's
// outcome to that file (a header first when it is new), so two builds can be compared row by
// row; TARLON_VERDICT_TABLE_ALL=1 runs each class's whole grid instead of its default rows (for
// measuring; the minimums below then are not checked); TARLON_VERDICT_TABLE_ROW=text runs the
// rows whose id holds the text; TARLON_VERDICT_TABLE_FILES=/folder keeps
// every row's count file there (named in the table's file column), to open it in the program;
// TARLON_VERDICT_OFF=name,name switches the verdict's rules of those names off (engine/verdict.h),
// to measure what each is worth (the minimums then are not checked).
// TARLON_VERDICT_TABLE_NOISE=k draws the rows' events afresh (`Noise`), their truth and names the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/appglobals.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/verdict.h"
#include "gatingtest.h"
#include "support/dnahistfiles.h"
#include "support/realshaped.h"
#include "support/synthhist.h"

namespace {

// The fewest correct rows each class's default rows must read. Set from what the program reads
// today; raise them as the verdict improves, never lower them to pass.
struct MinimumCorrect {
    const char* cls;
    int correct;
};
constexpr MinimumCorrect kMinimumCorrect[] = {
    {"one-population Gaussian", 36},
    {"one-population tailed", 47},
    {"one-population heavy flanks", 48},
    {"one-population whole range", 36},
    {"G2/M-rich culture", 32},
    {"apoptotic hump", 24},
    {"two populations", 53},
    {"tetraploid", 29},
    {"real files", 11},
    {"real-shaped one population", 56},
    {"real-shaped two populations", 34},
    {"dominant second population", 46},
    {"real-shaped dominant second population", 24},
    {"two real samples", 8},
    {"plainly shown second population", 47},
    {"one-population heavy aggregates", 24},
    {"real-shaped with debris", 21},
    {"small near-diploid populations", 35},
};

using testsupport::HistogramSpec;
using testsupport::PeakShape;
using testsupport::Population;

// A histogram with its truth.
struct Row {
    std::string id;              // names the row the same on every build
    std::vector<double> counts;  // channel 0 first
    bool two = false;            // two populations
    double g1 = 0.0;             // the (lower) G0/G1 channel: the diploid the page must show
    double otherG1 = 0.0;        // two populations: the other G0/G1 channel
    double sds = 0.0;            // two populations: how many G1 SDs apart the two G0/G1 peaks stand
    // Two populations: how many SDs of the broader of the two G0/G1 peaks apart they stand, and the
    // second population's share of the cells (0: not known, as for the plant standards).
    double sdsBroad = 0.0;
    double share = 0.0;
};

// What the page read.
struct Outcome {
    std::string kind;  // correct, aneuploid, failed, wrongG1, clean, wrongDI
    char model = ' ';
    double g1 = 0.0, di = 0.0;
    std::string text;
};

bool NamesAPopulation(const std::string& text) {
    return text.find("aneuploid DNA content") != std::string::npos || text.find("aneuploidies are observed") != std::string::npos;
}

std::string Score(const Row& r, bool fitted, const Outcome& o) {
    if (!fitted || o.text.find("The fit failed") != std::string::npos) return "failed";
    const bool named = NamesAPopulation(o.text);
    if (!r.two) {
        if (named) return "aneuploid";
        return std::fabs(o.g1 / r.g1 - 1.0) <= 0.15 ? "correct" : "wrongG1";
    }
    if (!named) return "clean";
    const double expected = r.otherG1 / r.g1;
    const bool lowerIsDiploid = std::fabs(o.g1 - r.g1) < std::fabs(o.g1 - r.otherG1);
    return lowerIsDiploid && std::fabs(o.di / expected - 1.0) <= 0.03 ? "correct" : "wrongDI";
}

// A second population the counts plainly show: its G0/G1 stands 3 or more SDs of the broader of
// the two G0/G1 peaks from the other and it holds a fifth of the cells or more. Such a population is
// on the page at its D.I. (within the table's 3 %) with the lower G0/G1 as the diploid; the page
// never reads "No abnormal DNA content is observed." and never counts it as S phase (a page that
// names it at its place has fitted it as a G0/G1 peak). Kinds beyond correct: "noAbnormal" (the
// sentence stands), "clean" (no population named, no such sentence), "lowerLost" (a population
// named with the upper G0/G1 as the diploid), "wrongDI", "failed".
bool PlainlyShown(const Row& r) {
    return r.two && r.sdsBroad >= 3.0 && r.share >= 0.20;
}

std::string ScorePlain(const Row& r, const Outcome& o) {
    if (o.kind == "failed" || o.kind == "correct") return o.kind;
    if (o.text.find("No abnormal DNA content is observed.") != std::string::npos) return "noAbnormal";
    if (o.kind == "clean") return "clean";
    return std::fabs(o.g1 - r.g1) < std::fabs(o.g1 - r.otherG1) ? "wrongDI" : "lowerLost";
}

constexpr const char* kPlainClass = "plainly shown second population";

std::string CountsLine(const std::string& cls, int rows, std::map<std::string, int> kinds) {
    std::string summary = "[ verdict table ] " + cls + ": rows " + std::to_string(rows) + ", correct " + std::to_string(kinds["correct"]);
    for (const char* kind : {"aneuploid", "failed", "wrongG1", "clean", "noAbnormal", "wrongDI", "lowerLost"})
        if (kinds.count(kind)) summary += std::string(", ") + kind + " " + std::to_string(kinds[kind]);
    return summary;
}

// The verdict's rules switched off for a measuring run (TARLON_VERDICT_OFF), or "".
const char* RulesOff() {
    const char* off = std::getenv("TARLON_VERDICT_OFF");
    return off != nullptr ? off : "";
}

// TARLON_VERDICT_TABLE_ROWS=/path/file runs only the rows listed there (lines "class<TAB>row"),
// as the fired rules of a measuring run name them.
bool RowListed(const std::string& cls, const std::string& id) {
    static const std::vector<std::string> listed = [] {
        std::vector<std::string> rows;
        const char* path = std::getenv("TARLON_VERDICT_TABLE_ROWS");
        if (path == nullptr || *path == '\0') return rows;
        FILE* f = std::fopen(path, "r");
        if (f == nullptr) return rows;
        char line[1024];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            std::string l = line;
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            rows.push_back(l);
        }
        std::fclose(f);
        return rows;
    }();
    const char* path = std::getenv("TARLON_VERDICT_TABLE_ROWS");
    if (path == nullptr || *path == '\0') return true;
    return std::find(listed.begin(), listed.end(), cls + "\t" + id) != listed.end();
}

// TARLON_VERDICT_TABLE_NOISE=k draws every generated row's events with other random numbers (its
// seed moved by k times a million), the row and its name otherwise the same: a measuring run on
// fresh noise tells a rule that reads the histograms' shapes from one that fits this table's draws.
uint32_t Noise(uint32_t seed) {
    const char* k = std::getenv("TARLON_VERDICT_TABLE_NOISE");
    return k != nullptr ? seed + 1000000u * static_cast<uint32_t>(std::strtoul(k, nullptr, 10)) : seed;
}

bool WholeGrids() {
    const char* all = std::getenv("TARLON_VERDICT_TABLE_ALL");
    return all != nullptr && *all != '\0' && *all != '0';
}

// TARLON_VERDICT_TABLE_ROW=text runs only the rows whose id holds that text (for looking into
// one row; the minimums then are not checked).
const char* RowsWanted() {
    const char* wanted = std::getenv("TARLON_VERDICT_TABLE_ROW");
    return wanted != nullptr && *wanted != '\0' ? wanted : nullptr;
}

// `count` of the grid's `size` rows, spread over the grid by a fixed shuffle (a stride would
// keep to one level of an inner dimension), in grid order; the whole grid when measuring.
std::vector<int> Chosen(int size, int count) {
    std::vector<int> order(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) order[static_cast<std::size_t>(i)] = i;
    if (WholeGrids() || count >= size) return order;
    std::mt19937 rng(20261216u);
    for (int i = size - 1; i > 0; --i) std::swap(order[static_cast<std::size_t>(i)], order[rng() % static_cast<unsigned>(i + 1)]);
    order.resize(static_cast<std::size_t>(count));
    std::sort(order.begin(), order.end());
    return order;
}

// A class's grid: each row made only when it is chosen.
using Grid = std::vector<std::function<Row()>>;

std::vector<Row> Pick(const Grid& grid, int count) {
    std::vector<Row> rows;
    for (int c : Chosen(static_cast<int>(grid.size()), count)) rows.push_back(grid[static_cast<std::size_t>(c)]());
    return rows;
}

std::string Fixed(double v, int decimals = 2) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

void ExpectOneCyclePage(const Outcome& o);
Row RowOf(const Grid& grid, const std::string& id);

class VerdictTable : public gatingtest::FileOpenWithModelDialogs {
protected:
    // Each file opened closes the windows before it without asking, and every rule is on (a
    // class's rows switch off those a measuring run names).
    void SetUp() override {
        FileOpenWithModelDialogs::SetUp();
        g_bCloseAllPrevAsked = 1;
        g_bCloseAllPrevWindows = 1;
        ASSERT_TRUE(SwitchVerdictRulesOff(""));
    }

    // File, Open of a count file (type ASCII), then F7 on its window: the page scored.
    Outcome OpenAndAutoFit(const Row& r, const std::string& path) {
        Outcome o;
        testsupport::WriteCountFile(r.counts, path);
        Open(path, "ASCII (*)");
        CTarlonDoc* doc = Active();
        EXPECT_NE(doc, nullptr) << boxes.last();
        if (doc == nullptr) {
            o.kind = "failed";
            return o;
        }
        EXPECT_TRUE(PressAutoFit());
        const bool fitted = doc->m_pStates->states == 8001;
        o.model = doc->m_pFitArrays->cModelLetter;
        o.text = PageText(*doc);
        // A page of fewer channels than the file (the site's data range) shows its channels merged:
        // the G0/G1 is compared on the file's channels.
        const int shown = std::max<int>(doc->m_pHistData->NumChannels, 1);
        o.g1 = doc->m_pPeakParams->dblDipG1Mean * static_cast<double>(r.counts.size()) / shown;
        if (o.g1 > 0.0) o.di = doc->m_pPeakParams->dblAn1G1Mean / doc->m_pPeakParams->dblDipG1Mean;
        o.kind = Score(r, fitted, o);
        return o;
    }

    // File, Open and F7 of the row of `grid` named `id` (file `path`); a row the grid does not hold
    // fails the test and scores "failed".
    Outcome OpenAndAutoFitRow(const Grid& grid, const char* id, const std::string& path) {
        const Row r = RowOf(grid, id);
        EXPECT_EQ(r.id, id);
        if (r.id != id) {
            Outcome o;
            o.kind = "failed";
            return o;
        }
        return OpenAndAutoFit(r, path);
    }

    // Opens and AutoFits the rows of `grid` named `ids` (files named `name`-k.txt): each page must
    // read its one cycle.
    void ExpectOneCyclePages(const Grid& grid, std::initializer_list<const char*> ids, const std::string& name) {
        int k = 0;
        for (const char* id : ids) {
            SCOPED_TRACE(id);
            ExpectOneCyclePage(OpenAndAutoFitRow(grid, id, tmp.file(name + "-" + std::to_string(k++) + ".txt")));
        }
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    }

    // Opens and AutoFits the row of `grid` whose id starts with `id` (file `name`): the page names
    // the second population at its D.I. (within `tolerance`, relative) with the lower G0/G1 as the
    // diploid, never "No abnormal DNA content is observed."; with `noG2Peak`, no peak taken as
    // diploid G2 either (where the diploid's own G2/M is small).
    void ExpectPopulationAtItsDI(const Grid& grid, const char* id, double tolerance, const std::string& name, bool noG2Peak = false) {
        SCOPED_TRACE(id);
        const Row r = RowOf(grid, id);
        ASSERT_EQ(r.id.rfind(id, 0), 0u);
        const Outcome o = OpenAndAutoFit(r, tmp.file(name));
        EXPECT_EQ(o.text.find("No abnormal DNA content is observed."), std::string::npos) << o.text;
        if (noG2Peak) {
            EXPECT_EQ(o.text.find("is taken as diploid G2"), std::string::npos) << o.text;
        }
        EXPECT_TRUE(NamesAPopulation(o.text)) << o.text;
        EXPECT_LT(std::fabs(o.g1 - r.g1), std::fabs(o.g1 - r.otherG1)) << "the lower G0/G1 is the diploid: " << o.text;
        EXPECT_NEAR(o.di, r.otherG1 / r.g1, tolerance * r.otherG1 / r.g1) << o.text;
    }

    // The rows of two real samples named, each with its D.I.'s tolerance, through the check above;
    // no message box shown on the way.
    void ExpectRealMixturesNamed(std::initializer_list<std::pair<const char*, double>> rows, const std::string& prefix);

    // Runs a class's rows: its line of counts printed, its rows written to the table file when
    // one is named, and its correct rows held to the class's minimum.
    void RunClass(const char* cls, const std::vector<Row>& rows) {
        g_bCloseAllPrevAsked = 1;
        g_bCloseAllPrevWindows = 1;
        ASSERT_TRUE(SwitchVerdictRulesOff(RulesOff())) << "unknown rule in TARLON_VERDICT_OFF=" << RulesOff();
        std::map<std::string, int> kinds, plain;
        int far = 0, farCorrect = 0, plainRows = 0;
        std::string lines, plainLines;
        int k = 0;
        for (const Row& r : rows) {
            if (RowsWanted() != nullptr && r.id.find(RowsWanted()) == std::string::npos) continue;
            if (!RowListed(cls, r.id)) continue;
            // The class's name and the row's place in this run name the file.
            std::string name = std::string(cls) + "-" + std::to_string(k++) + ".txt";
            std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '/'; }, '_');
            const char* keep = std::getenv("TARLON_VERDICT_TABLE_FILES");
            const std::string path = keep != nullptr && *keep != '\0' ? std::string(keep) + "/" + name : tmp.file(name);
            TakeFiredVerdictRules();
            Outcome o = OpenAndAutoFit(r, path);
            // TARLON_VERDICT_FIRED=1 prints the rules that decided something on the row: a measuring
            // run need switch a rule off only in the classes where it did.
            if (const char* fired = std::getenv("TARLON_VERDICT_FIRED"); fired != nullptr && *fired == '1')
                std::printf("[ fired ] %s\t%s\t%s\n", cls, r.id.c_str(), TakeFiredVerdictRules().c_str());
            if (std::string(cls) == kPlainClass) o.kind = ScorePlain(r, o);
            ++kinds[o.kind];
            if (r.two && r.sds >= 3.0) {
                ++far;
                farCorrect += o.kind == "correct";
            }
            std::string text = o.text;
            std::replace(text.begin(), text.end(), '\t', ' ');
            const auto line = [&](const std::string& c, const std::string& id, const std::string& kind) {
                return c + "\t" + id + "\t" + (r.two ? "two" : "one") + "\t" + kind + "\t" + std::string(1, o.model) + "\t" + Fixed(o.g1) + "\t" +
                       Fixed(r.g1) + "\t" + Fixed(o.di, 3) + "\t" + Fixed(r.two ? r.otherG1 / r.g1 : 0.0, 3) + "\t" + Fixed(r.sds, 1) + "\t" +
                       (text.find("A DNA-tetraploid population cannot be excluded.") != std::string::npos ? "yes" : "no") + "\t" + name + "\t" +
                       text + "\n";
            };
            lines += line(cls, r.id, o.kind);
            if (PlainlyShown(r) && std::string(cls) != kPlainClass) {
                const std::string kind = ScorePlain(r, o);
                ++plainRows;
                ++plain[kind];
                plainLines += line(kPlainClass, std::string(cls) + ": " + r.id, kind);
            }
        }
        std::string summary = CountsLine(cls, static_cast<int>(rows.size()), kinds);
        if (far > 0) summary += " (3 SDs or more apart: " + std::to_string(farCorrect) + " of " + std::to_string(far) + " correct)";
        std::printf("%s\n", summary.c_str());
        if (plainRows > 0) std::printf("%s\n", CountsLine(std::string("plainly shown second population, of ") + cls, plainRows, plain).c_str());
        std::fflush(stdout);
        WriteRows(lines + plainLines);
        if (!WholeGrids() && RowsWanted() == nullptr && *RulesOff() == '\0') {
            int minimum = -1;
            for (const MinimumCorrect& m : kMinimumCorrect)
                if (std::string(m.cls) == cls) minimum = m.correct;
            ASSERT_GE(minimum, 0) << "no minimum for " << cls;
            EXPECT_GE(kinds["correct"], minimum) << summary;
        }
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    }

    // Appends the rows to the file TARLON_VERDICT_TABLE names; a new file gets the header first.
    static void WriteRows(const std::string& lines) {
        const char* path = std::getenv("TARLON_VERDICT_TABLE");
        if (path == nullptr || *path == '\0') return;
        // "x": only the run that creates the file writes the header, when classes run side by side.
        if (FILE* fresh = std::fopen(path, "wx")) {
            std::fputs("class\trow\ttruth\toutcome\tmodel\tg1\tg1Expected\tdi\tdiExpected\tsds\ttetraploidNote\tfile\tpage\n", fresh);
            std::fclose(fresh);
        }
        FILE* f = std::fopen(path, "a");
        ASSERT_NE(f, nullptr) << path;
        std::fputs(lines.c_str(), f);
        std::fclose(f);
    }

    // The real one-population histograms, read once per class.
    std::vector<testsupport::RealSource> Sources() {
        std::vector<testsupport::RealSource> sources = testsupport::ReadRealSources(TARLON_SHARED_DATA_DIR);
        for (const auto& s : sources) {
            EXPECT_FALSE(s.counts.empty()) << s.name;
            std::printf("[ source ] %s: %zu channels, G0/G1 at %.1f, SD %.1f\n", s.name.c_str(), s.counts.size(), s.g1, s.g1Sd);
        }
        sources.erase(std::remove_if(sources.begin(), sources.end(), [](const auto& s) { return s.counts.empty(); }), sources.end());
        return sources;
    }
};

// A generated one-population diploid.
struct OneSpec {
    double g1 = 50, cv = 3;
    PeakShape peaks{};
    double pctG1 = 60, pctS = 25, pctG2 = 15;
    double aggregates = 0, debris = 0, events = 20000, triplets = 0.2;
    testsupport::AddedPeak hump{};
};

Row OnePopulationRow(const std::string& id, const OneSpec& s, uint32_t seed) {
    HistogramSpec shape;
    shape.totalEvents = s.events;
    shape.debrisFraction = s.debris;
    shape.aggregateFraction = s.aggregates;
    shape.tripletShare = s.triplets;
    shape.added = s.hump;
    shape.seed = Noise(seed);
    shape.populations = {Population{.g1Mean = s.g1, .cv = s.cv, .pctG1 = s.pctG1, .pctS = s.pctS, .pctG2 = s.pctG2, .peaks = s.peaks}};
    Row r;
    r.id = id + ", seed " + std::to_string(seed);
    r.counts = testsupport::MakeHistogram(shape).counts;
    r.g1 = s.g1;
    return r;
}

// A diploid beside a second population with a cycle of its own at `di`, holding `share` of the cells.
Row TwoPopulationRow(const std::string& id, double g1, double cv, PeakShape peaks, double di, double share, double debris,
                     double aggregates, double events, uint32_t seed) {
    HistogramSpec shape;
    shape.totalEvents = events;
    shape.debrisFraction = debris;
    shape.aggregateFraction = aggregates;
    shape.seed = Noise(seed);
    shape.populations = {Population{.g1Mean = g1, .cv = cv, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .share = 1 - share, .peaks = peaks},
                         Population{.g1Mean = g1 * di, .cv = cv, .pctG1 = 62, .pctS = 24, .pctG2 = 14, .share = share, .peaks = peaks}};
    Row r;
    r.id = id + ", seed " + std::to_string(seed);
    r.counts = testsupport::MakeHistogram(shape).counts;
    r.two = true;
    r.g1 = g1 * std::min(di, 1.0);
    r.otherG1 = g1 * std::max(di, 1.0);
    r.sds = std::fabs(di - 1.0) / (cv / 100.0 * std::min(di, 1.0));
    r.sdsBroad = std::fabs(di - 1.0) / (cv / 100.0 * std::max(di, 1.0));
    r.share = share;
    return r;
}

std::string ShapeName(const PeakShape& p) {
    if (p.tailSDs > 0) return "right tail " + Fixed(p.tailSDs, 1) + " SD";
    if (p.heavyShare > 0) return "heavy flanks " + Fixed(p.heavyShare, 2) + " at " + Fixed(p.heavyWidth, 1) + " SD";
    return "Gaussian";
}

// One-population diploids of one peak shape over CV, aggregates, debris and events; the phases
// turn between an ordinary, a G2-richer and a G2-rich diploid (whose G1+G2/M doublets stand
// near 3C), and the G0/G1's channel with the row.
std::vector<Row> OnePopulationRows(const std::vector<PeakShape>& shapes, int count, uint32_t seedBase) {
    struct Phases {
        double g1, s, g2;
    };
    const Phases phases[] = {{60, 25, 15}, {50, 30, 20}, {45, 25, 30}};
    Grid grid;
    int i = 0;
    for (const PeakShape& p : shapes)
        for (double cv : {3.0, 5.0, 7.0})
            for (double agg : {0.0, 0.05, 0.10, 0.15})
                for (double debris : {0.0, 0.2, 0.4})
                    for (double events : {20000.0, 100000.0}) {
                        const Phases ph = phases[i % 3];
                        // The G0/G1 from channel 40 to 79 of 256: the higher, the nearer the last
                        // channel stand the aggregates of its G2/M cells (4C).
                        const double g1 = 40.0 + 13.0 * ((i / 2 + i / 7) % 4);
                        // A tenth to three tenths of the aggregates triplets.
                        const double triplets = 0.1 + 0.1 * ((i / 5) % 3);
                        const OneSpec s{.g1 = g1, .cv = cv, .peaks = p, .pctG1 = ph.g1, .pctS = ph.s, .pctG2 = ph.g2,
                                        .aggregates = agg, .debris = debris, .events = events, .triplets = triplets};
                        const std::string id = ShapeName(p) + ", G1 at " + Fixed(g1, 0) + ", CV " + Fixed(cv, 1) + ", G1/S/G2 " + Fixed(ph.g1, 0) + "/" + Fixed(ph.s, 0) +
                                               "/" + Fixed(ph.g2, 0) + ", aggregates " + Fixed(agg) + " (triplets " + Fixed(triplets, 1) + "), debris " +
                                               Fixed(debris) + ", " + Fixed(events, 0) + " events";
                        const uint32_t seed = seedBase + static_cast<uint32_t>(i++);
                        grid.push_back([=] { return OnePopulationRow(id, s, seed); });
                    }
    return Pick(grid, count);
}

TEST_F(VerdictTable, OnePopulationGaussian) {
    RunClass("one-population Gaussian", OnePopulationRows({PeakShape{}}, 36, 1000));
}

TEST_F(VerdictTable, OnePopulationTailed) {
    RunClass("one-population tailed", OnePopulationRows({{.tailSDs = 0.5}, {.tailSDs = 1.0}, {.tailSDs = 1.5}}, 48, 2000));
}

TEST_F(VerdictTable, OnePopulationHeavyFlanks) {
    RunClass("one-population heavy flanks",
             OnePopulationRows({{.heavyShare = 0.2, .heavyWidth = 1.5}, {.heavyShare = 0.2, .heavyWidth = 2.0}, {.heavyShare = 0.35, .heavyWidth = 2.0}},
                               48, 3000));
}

// One-population diploids with a third of their cells in S phase, over the whole channel range of
// 256- and 512-channel files: the G0/G1 from near the first peak search to where the G2/M stands
// near the last channel, S phases falling, flat and rising towards the G2, few events. A large,
// sloped S phase with its G2 at the range's end is what tempts a fit to read a second population
// in it. The first fifteen rows are the histograms the model's exactness test fits on every road.
Grid OnePopulationWholeRangeGrid() {
    const double means[] = {38, 55, 72, 96, 118};
    const double cvs[] = {2.6, 4.0, 6.5};
    Grid grid;
    for (uint32_t k = 0; k < 360; ++k) {
        const uint32_t seed = 3 + k;
        HistogramSpec shape;
        shape.channels = (seed % 2) ? 256 : 512;
        shape.totalEvents = 8000 + 2500 * (seed % 5);
        shape.populations = {Population{.g1Mean = means[(k / 3) % 5], .cv = cvs[k % 3], .pctG1 = 55, .pctS = 30, .pctG2 = 15,
                                        .sSlope = (seed % 3) * 0.3 - 0.3}};
        shape.debrisFraction = 0.04 * (seed % 4);
        shape.aggregateFraction = 0.02 * (seed % 3);
        shape.seed = Noise(seed);
        const Population& p = shape.populations[0];
        const std::string id = "G1 at " + Fixed(p.g1Mean, 0) + " of " + std::to_string(shape.channels) + ", CV " + Fixed(p.cv, 1) +
                               ", S slope " + Fixed(p.sSlope, 1) + ", debris " + Fixed(shape.debrisFraction) + ", aggregates " +
                               Fixed(shape.aggregateFraction) + ", " + Fixed(shape.totalEvents, 0) + " events, seed " + std::to_string(seed);
        grid.push_back([=] {
            Row r;
            r.id = id;
            r.counts = testsupport::MakeHistogram(shape).counts;
            r.g1 = shape.populations[0].g1Mean;
            return r;
        });
    }
    return grid;
}

TEST_F(VerdictTable, OnePopulationWholeRange) { RunClass("one-population whole range", Pick(OnePopulationWholeRangeGrid(), 40)); }

// One-population diploids with many aggregates (15 to 25 % of the events, a fifth of them triplets)
// over debris, their G0/G1 from channel 40 to 100 of 256: the triplets and the G1 + G2/M doublets
// make a peak at 3C, and the G2/M doublets one at 4C, which for a G0/G1 at 80 or more stands near
// the last channel. Neither is a population: the page is one diploid, never a failed fit.
Grid OnePopulationHeavyAggregatesGrid() {
    struct Phases {
        double g1, s, g2;
    };
    const Phases phases[] = {{65, 22, 13}, {60, 25, 15}, {50, 30, 20}};
    Grid grid;
    int i = 0;
    for (double g1 : {40.0, 55.0, 70.0, 85.0, 100.0})
        for (double cv : {3.0, 4.0, 6.0, 8.0})
            for (double agg : {0.15, 0.20, 0.25})
                for (double debris : {0.15, 0.35})
                    for (double events : {20000.0, 100000.0}) {
                        const Phases ph = phases[i % 3];
                        const OneSpec s{.g1 = g1, .cv = cv, .pctG1 = ph.g1, .pctS = ph.s, .pctG2 = ph.g2, .aggregates = agg,
                                        .debris = debris, .events = events, .triplets = 0.2};
                        const std::string id = "G1 at " + Fixed(g1, 0) + ", CV " + Fixed(cv, 1) + ", G1/S/G2 " + Fixed(ph.g1, 0) + "/" +
                                               Fixed(ph.s, 0) + "/" + Fixed(ph.g2, 0) + ", aggregates " + Fixed(agg) + " (triplets 0.2), debris " +
                                               Fixed(debris) + ", " + Fixed(events, 0) + " events";
                        const uint32_t seed = 15000 + static_cast<uint32_t>(i++);
                        grid.push_back([=] { return OnePopulationRow(id, s, seed); });
                    }
    return grid;
}

TEST_F(VerdictTable, OnePopulationHeavyAggregates) {
    RunClass("one-population heavy aggregates", Pick(OnePopulationHeavyAggregatesGrid(), 24));
}

// Synchronised cultures with most cells in G2/M and a small G0/G1 at half its position, with
// the G2/M cells' own doublets at 4C.
TEST_F(VerdictTable, G2mRichCultures) {
    struct Phases {
        double g1, s, g2;
    };
    Grid grid;
    int i = 0;
    for (const Phases ph : {Phases{30, 15, 55}, Phases{20, 12, 68}, Phases{12, 8, 80}, Phases{8, 5, 87}})
        for (double cv : {2.5, 4.0})
            for (double tail : {0.0, 1.0})
                for (double agg : {0.0, 0.05, 0.10})
                    for (double events : {20000.0, 100000.0}) {
                        const OneSpec s{.g1 = 40, .cv = cv, .peaks = {.tailSDs = tail}, .pctG1 = ph.g1, .pctS = ph.s, .pctG2 = ph.g2,
                                        .aggregates = agg, .events = events, .triplets = 0.1};
                        const std::string id = "G1/S/G2 " + Fixed(ph.g1, 0) + "/" + Fixed(ph.s, 0) + "/" + Fixed(ph.g2, 0) + ", CV " +
                                               Fixed(cv, 1) + ", " + ShapeName(s.peaks) + ", aggregates " + Fixed(agg) + ", " +
                                               Fixed(events, 0) + " events";
                        const uint32_t seed = 4000 + static_cast<uint32_t>(i++);
                        grid.push_back([=] { return OnePopulationRow(id, s, seed); });
                    }
    RunClass("G2/M-rich culture", Pick(grid, 32));
}

// A diploid (G1 at 60) with a hump of apoptotic cells below its G0/G1.
TEST_F(VerdictTable, ApoptoticHumps) {
    Grid grid;
    int i = 0;
    for (double at : {0.65, 0.75, 0.85})
        for (double share : {0.05, 0.10, 0.20})
            for (double tail : {0.0, -1.0})
                for (double cv : {3.0, 4.5})
                    for (double events : {20000.0, 100000.0}) {
                        const double humpCv = i % 2 ? 9.0 : 12.0;
                        const OneSpec s{.g1 = 60, .cv = cv, .events = events, .hump = {.mean = 60 * at, .cv = humpCv, .fraction = share, .tail = tail}};
                        const std::string id = "hump at " + Fixed(at) + " G1, CV " + Fixed(humpCv, 0) + ", " + Fixed(share) + " of the events" +
                                               (tail < 0 ? ", tailed down" : "") + ", G1 CV " + Fixed(cv, 1) + ", " + Fixed(events, 0) + " events";
                        const uint32_t seed = 5000 + static_cast<uint32_t>(i++);
                        grid.push_back([=] { return OnePopulationRow(id, s, seed); });
                    }
    RunClass("apoptotic hump", Pick(grid, 24));
}

// A diploid beside a population with its own cycle at D.I. 0.80 to 2.2 (2.0 is the tetraploids'
// own class), 10 to 50 % of the cells; debris and aggregates turn with the row.
Grid TwoPopulationsGrid() {
    Grid grid;
    int i = 0;
    for (double di : {0.80, 0.85, 0.90, 0.95, 1.05, 1.10, 1.15, 1.20, 1.30, 1.45, 1.60, 1.75, 1.85, 2.20})
        for (double share : {0.10, 0.20, 0.35, 0.50})
            for (double cv : {3.0, 5.0})
                for (double tail : {0.0, 1.0}) {
                    const double debris = (i % 3) * 0.15, agg = (i % 4) * 0.04, events = i % 2 ? 100000.0 : 20000.0;
                    const std::string id = "D.I. " + Fixed(di) + ", " + Fixed(share) + " of the cells, CV " + Fixed(cv, 1) + ", " +
                                           ShapeName({.tailSDs = tail}) + ", debris " + Fixed(debris) + ", aggregates " + Fixed(agg) + ", " +
                                           Fixed(events, 0) + " events";
                    const uint32_t seed = 6000 + static_cast<uint32_t>(i++);
                    grid.push_back([=] { return TwoPopulationRow(id, 50, cv, {.tailSDs = tail}, di, share, debris, agg, events, seed); });
                }
    return grid;
}

TEST_F(VerdictTable, TwoPopulations) {
    RunClass("two populations", Pick(TwoPopulationsGrid(), 64));
}

// Small near-diploid populations (a tenth to 15 % of the cells at D.I. 1.10 to 1.25, CV 4 to 6 %,
// 2 to 6 SDs up) beside a diploid with a tenth or a quarter of its events debris and 3 %
// aggregates: where a second G0/G1 peak stands on the diploid G1's upper flank, as the cells of a
// diploid that have just entered S do, and a rule that reads the one as the other loses the other.
Grid SmallNearDiploidGrid() {
    Grid grid;
    int i = 0;
    for (double di : {1.10, 1.15, 1.20, 1.25})
        for (double share : {0.10, 0.15})
            for (double cv : {4.0, 5.0, 6.0})
                for (double debris : {0.10, 0.25})
                    for (double events : {20000.0, 100000.0})
                        for (int draw = 0; draw < 3; ++draw) {
                            const std::string id = "D.I. " + Fixed(di) + ", " + Fixed(share) + " of the cells, CV " + Fixed(cv, 1) + ", debris " +
                                                   Fixed(debris) + ", " + Fixed(events, 0) + " events";
                            const uint32_t seed = 14000 + static_cast<uint32_t>(i++);
                            grid.push_back([=] { return TwoPopulationRow(id, 45, cv, {}, di, share, debris, 0.03, events, seed); });
                        }
    return grid;
}

TEST_F(VerdictTable, SmallNearDiploidPopulations) {
    RunClass("small near-diploid populations", Pick(SmallNearDiploidGrid(), 48));
}

// A diploid beside a (near-)tetraploid population with its own cycle.
Grid TetraploidsGrid() {
    Grid grid;
    int i = 0;
    for (double di : {1.90, 1.95, 2.00, 2.05, 2.10})
        for (double share : {0.15, 0.25, 0.35, 0.50})
            for (double cv : {3.0, 4.5})
                for (double events : {20000.0, 100000.0}) {
                    const double debris = (i % 3) * 0.15, agg = (i % 4) * 0.03;
                    const std::string id = "D.I. " + Fixed(di) + ", " + Fixed(share) + " of the cells, CV " + Fixed(cv, 1) + ", debris " +
                                           Fixed(debris) + ", aggregates " + Fixed(agg) + ", " + Fixed(events, 0) + " events";
                    const uint32_t seed = 7000 + static_cast<uint32_t>(i++);
                    grid.push_back([=] { return TwoPopulationRow(id, 45, cv, {}, di, share, debris, agg, events, seed); });
                }
    return grid;
}

TEST_F(VerdictTable, Tetraploids) {
    RunClass("tetraploid", Pick(TetraploidsGrid(), 32));
}

// A high-purity sample: a diploid (90/6/4, the normal cells of a tumour sample) beside a population
// with its own cycle (62/23/15) holding 50 to 95 % of the cells, at D.I. 1.15 to 2.2, CV 3 to 6 %,
// 10 % debris and 3 % aggregates.
Grid DominantGrid() {
    Grid grid;
    int i = 0;
    for (double di : {1.15, 1.30, 1.45, 1.70, 1.95, 2.00, 2.05, 2.10, 2.15, 2.20})
        for (double share : {0.50, 0.65, 0.80, 0.90, 0.95})
            for (double cv : {3.0, 4.0, 6.0})
                for (double events : {20000.0, 100000.0}) {
                    const std::string id = "D.I. " + Fixed(di) + ", " + Fixed(share) + " of the cells, CV " + Fixed(cv, 1) + ", " +
                                           Fixed(events, 0) + " events";
                    const uint32_t seed = 10000 + static_cast<uint32_t>(i++);
                    grid.push_back([=] {
                        HistogramSpec shape;
                        shape.totalEvents = events;
                        shape.debrisFraction = 0.10;
                        shape.aggregateFraction = 0.03;
                        shape.seed = Noise(seed);
                        shape.populations = {Population{.g1Mean = 45, .cv = cv, .pctG1 = 90, .pctS = 6, .pctG2 = 4, .share = 1 - share},
                                             Population{.g1Mean = 45 * di, .cv = cv, .pctG1 = 62, .pctS = 23, .pctG2 = 15, .share = share}};
                        Row r;
                        r.id = id + ", seed " + std::to_string(seed);
                        r.counts = testsupport::MakeHistogram(shape).counts;
                        r.two = true;
                        r.g1 = 45;
                        r.otherG1 = 45 * di;
                        r.sds = (di - 1.0) / (cv / 100.0);
                        r.sdsBroad = (di - 1.0) / (cv / 100.0 * di);
                        r.share = share;
                        return r;
                    });
                }
    return grid;
}

TEST_F(VerdictTable, DominantSecondPopulations) {
    RunClass("dominant second population", Pick(DominantGrid(), 48));
}

// The real histograms themselves: the one-population ones the real-shaped rows are made from,
// and the plant nuclei with a co-chopped standard (two populations; where a person and an
// independent fitter put their G0/G1 peaks, in channels of 256).
TEST_F(VerdictTable, RealFiles) {
    std::vector<Row> rows;
    for (const auto& s : Sources()) {
        Row r;
        r.id = s.name;
        r.counts = s.counts;
        r.g1 = s.g1;
        rows.push_back(r);
    }
    struct TwoPopulationFile {
        const char* file;
        double g1, standard;  // G0/G1 peaks, channels of 256
    };
    const TwoPopulationFile files[] = {{"188-15.LMD", 98.5, 135.5}, {"222.LMD", 120.7, 165.6}, {"350.LMD", 123.5, 167.5}, {"734.LMD", 50.1, 138.2}};
    for (const TwoPopulationFile& f : files) {
        Row r;
        r.id = f.file;
        for (uint32_t v : testsupport::DnaHistogramCounts(gatingtest::kData + "dna/" + f.file, "FL3 INT LIN")) r.counts.push_back(v);
        EXPECT_FALSE(r.counts.empty()) << f.file;
        const double scale = static_cast<double>(r.counts.size()) / 256.0;
        r.two = true;
        r.g1 = f.g1 * scale;
        r.otherG1 = f.standard * scale;
        r.sds = (r.otherG1 - r.g1) / testsupport::PeakSd(r.counts, static_cast<int>(r.g1));
        rows.push_back(r);
    }
    RunClass("real files", rows);
}

// The real one-population histograms at gains 0.8 to 1.25, 20,000 and 100,000 events.
Grid RealShapedOneGrid(const std::vector<testsupport::RealSource>& sources) {
    Grid grid;
    int i = 0;
    for (const auto& s : sources)
        for (double gain : {0.80, 0.90, 1.00, 1.10, 1.25})
            for (int events : {20000, 100000}) {
                const uint32_t seed = 8000 + static_cast<uint32_t>(i++);
                grid.push_back([&s, gain, events, seed] {
                    Row r;
                    r.id = s.name + ", gain " + Fixed(gain) + ", " + std::to_string(events) + " events, seed " + std::to_string(seed);
                    r.counts = testsupport::MakeRealShaped(s, {.gain = gain, .events = events, .seed = Noise(seed)});
                    r.g1 = s.g1 * gain;
                    return r;
                });
            }
    return grid;
}

TEST_F(VerdictTable, RealShapedOnePopulation) {
    const std::vector<testsupport::RealSource> sources = Sources();
    RunClass("real-shaped one population", Pick(RealShapedOneGrid(sources), 70));
}

// A real one-population histogram plus a copy of itself stretched by a D.I. of 0.80 to 2.2
// holding 10 to 50 % of the events; the gain and the events turn with the row.
Grid RealShapedTwoGrid(const std::vector<testsupport::RealSource>& sources) {
    Grid grid;
    int i = 0;
    const double gains[] = {0.80, 0.90, 1.00, 1.10, 1.25};
    for (const auto& s : sources)
        for (double di : {0.80, 0.85, 0.90, 1.10, 1.15, 1.20, 1.35, 1.50, 1.70, 1.85, 2.00, 2.20})
            for (double share : {0.10, 0.20, 0.35, 0.50}) {
                const double gain = gains[i % 5];
                const int events = (i / 5) % 2 ? 100000 : 20000;
                const uint32_t seed = 9000 + static_cast<uint32_t>(i++);
                grid.push_back([&s, gain, events, seed, di, share] {
                    Row r;
                    r.id = s.name + ", D.I. " + Fixed(di) + ", " + Fixed(share) + " of the events, gain " + Fixed(gain) + ", " +
                           std::to_string(events) + " events, seed " + std::to_string(seed);
                    r.counts = testsupport::MakeRealShaped(s, {.gain = gain, .di = di, .share = share, .events = events, .seed = Noise(seed)});
                    r.two = true;
                    r.g1 = s.g1 * gain * std::min(di, 1.0);
                    r.otherG1 = s.g1 * gain * std::max(di, 1.0);
                    r.sds = std::fabs(di - 1.0) * s.g1 / (s.g1Sd * std::min(di, 1.0));
                    r.sdsBroad = std::fabs(di - 1.0) * s.g1 / (s.g1Sd * std::max(di, 1.0));
                    r.share = share;
                    return r;
                });
            }
    return grid;
}

TEST_F(VerdictTable, RealShapedTwoPopulations) {
    const std::vector<testsupport::RealSource> sources = Sources();
    RunClass("real-shaped two populations", Pick(RealShapedTwoGrid(sources), 112));
}

// The RPE 13 h culture beside a copy of itself stretched by 1.95 to 2.15 holding 75 to 90 % of the
// events: a high-purity near-tetraploid sample of real shape.
Grid RealShapedDominantGrid(const std::vector<testsupport::RealSource>& sources) {
    Grid grid;
    int i = 0;
    const double gains[] = {0.90, 1.00, 1.10};
    for (const auto& s : sources) {
        if (s.name.rfind("rpe-13h", 0) != 0) continue;
        for (double di : {1.95, 2.00, 2.05, 2.10, 2.15})
            for (double share : {0.75, 0.80, 0.85, 0.90})
                for (int events : {20000, 100000}) {
                    const double gain = gains[i % 3];
                    const uint32_t seed = 11000 + static_cast<uint32_t>(i++);
                    grid.push_back([&s, gain, events, seed, di, share] {
                        Row r;
                        r.id = s.name + ", D.I. " + Fixed(di) + ", " + Fixed(share) + " of the events, gain " + Fixed(gain) + ", " +
                               std::to_string(events) + " events, seed " + std::to_string(seed);
                        r.counts = testsupport::MakeRealShaped(s, {.gain = gain, .di = di, .share = share, .events = events, .seed = Noise(seed)});
                        r.two = true;
                        r.g1 = s.g1 * gain;
                        r.otherG1 = s.g1 * gain * di;
                        r.sds = (di - 1.0) * s.g1 / s.g1Sd;
                        r.sdsBroad = (di - 1.0) * s.g1 / (s.g1Sd * di);
                        r.share = share;
                        return r;
                    });
                }
    }
    return grid;
}

TEST_F(VerdictTable, RealShapedDominantSecondPopulations) {
    const std::vector<testsupport::RealSource> sources = Sources();
    RunClass("real-shaped dominant second population", Pick(RealShapedDominantGrid(sources), 24));
}

// Where a real G0/G1 peak stands for a fit: the mean of the counts within one SD of its highest
// channel (a Gaussian fitted to a skewed peak lands near there, not on the highest channel).
double PeakCentre(const testsupport::RealSource& s) {
    const int top = static_cast<int>(s.g1), n = static_cast<int>(s.counts.size());
    const int half = std::max(1, static_cast<int>(std::lround(s.g1Sd)));
    double sum = 0.0, weighted = 0.0;
    for (int c = std::max(0, top - half); c <= std::min(n - 1, top + half); ++c) {
        sum += s.counts[static_cast<std::size_t>(c)];
        weighted += s.counts[static_cast<std::size_t>(c)] * (c + 0.5);
    }
    return sum > 0.0 ? weighted / sum : s.g1;
}

// Two different real samples mixed: the RPE 13 h and 6 h cultures, the two yeast samples and the
// DNA/BrdU sample, each as the diploid and as the second population of each other one. The second
// is re-binned onto the diploid's channels so that its G0/G1 stands at D.I. 0.75 to 2.3 of the
// diploid's, holding 10 to 50 % of the events, with its own CV, shape, debris and doublets (what
// falls past the last channel is lost, as past an instrument's range).
Grid TwoRealSamplesGrid(const std::vector<testsupport::RealSource>& sources) {
    std::vector<const testsupport::RealSource*> samples;
    for (const auto& s : sources)
        if (s.name.find(".1024") == std::string::npos || s.name.rfind("rpe", 0) != 0) samples.push_back(&s);
    Grid grid;
    int i = 0;
    for (const testsupport::RealSource* d : samples)
        for (const testsupport::RealSource* t : samples) {
            if (d == t) continue;
            for (double di : {0.75, 0.85, 1.15, 1.30, 1.45, 1.70, 1.95, 2.30})
                for (double share : {0.10, 0.20, 0.35, 0.50}) {
                    const int events = i % 2 ? 100000 : 20000;
                    const uint32_t seed = 12000 + static_cast<uint32_t>(i++);
                    grid.push_back([d, t, events, seed, di, share] {
                        const double dipCentre = PeakCentre(*d), secondCentre = PeakCentre(*t);
                        const int channels = static_cast<int>(d->counts.size());
                        const double gain = di * dipCentre / secondCentre;
                        const std::vector<double> second = testsupport::Rebin(t->counts, gain, channels);
                        double dipSum = 0.0, secondSum = 0.0;
                        for (double v : d->counts) dipSum += v;
                        for (double v : t->counts) secondSum += v;  // the events lost past the last channel stay in the share
                        std::vector<double> expected(static_cast<std::size_t>(channels));
                        for (std::size_t c = 0; c < expected.size(); ++c)
                            expected[c] = (1.0 - share) * d->counts[c] / dipSum + share * second[c] / secondSum;
                        Row r;
                        r.id = d->name + " beside " + t->name + " at D.I. " + Fixed(di) + ", " + Fixed(share) + " of the events, " +
                               std::to_string(events) + " events, seed " + std::to_string(seed);
                        r.counts = testsupport::DrawEvents(expected, events, Noise(seed));
                        r.two = true;
                        const double upper = dipCentre * di, sdDip = d->g1Sd, sdSecond = t->g1Sd * gain;
                        r.g1 = std::min(dipCentre, upper);
                        r.otherG1 = std::max(dipCentre, upper);
                        r.sds = std::fabs(upper - dipCentre) / (di < 1.0 ? sdSecond : sdDip);
                        r.sdsBroad = std::fabs(upper - dipCentre) / std::max(sdDip, sdSecond);
                        r.share = share;
                        return r;
                    });
                }
        }
    return grid;
}

TEST_F(VerdictTable, TwoRealSamples) {
    const std::vector<testsupport::RealSource> sources = Sources();
    RunClass("two real samples", Pick(TwoRealSamplesGrid(sources), 64));
}

// The first row of a grid whose id begins with `id` (the last row where none does).
Row RowOf(const Grid& grid, const std::string& id) {
    Row r;
    for (const auto& make : grid) {
        r = make();
        if (r.id.rfind(id, 0) == 0) break;
    }
    return r;
}

// Second populations the one cycle stood above, or took for apoptotic cells: a broad G0/G1 (a
// yeast sample, CV 12 to 18 %) below a culture of narrow peaks, the broad G0/G1 of a DNA/BrdU
// sample below an RPE culture, and the few diploid cells below a population holding 95 % of the
// cells. Each page read "No abnormal DNA content is observed." (the G0/G1 on the upper population,
// the lower one left to the debris or fitted as an apoptotic peak) or named no population. Each
// page names the second population at its D.I. with the lower G0/G1 as the diploid: within the
// table's 3 %, and within 5 % beside the skewed yeast G0/G1 of A01-A01, whose fitted mean stands
// 4.6 % above the peak's top (its right flank is the heavier), so that its D.I. reads 1.63 for 1.70.
TEST_F(VerdictTable, ABroadOrSmallLowerPopulationIsOnThePageAsTheDiploid) {
    const std::vector<testsupport::RealSource> sources = Sources();
    const Grid real = TwoRealSamplesGrid(sources), dominant = DominantGrid();
    struct Case {
        const Grid* grid;
        const char* id;
        double tolerance;
    };
    const Case cases[] = {
        {&real, "A01-A02.512 beside rpe-13h.256 at D.I. 1.95, 0.35 of the events", 0.03},
        {&real, "A01-A02.512 beside rpe-13h.256 at D.I. 1.95, 0.50 of the events", 0.03},
        {&real, "A01-A02.512 beside rpe-13h.256 at D.I. 2.30, 0.35 of the events", 0.03},
        {&real, "rpe-13h.256 beside brdu-Data.001.512 at D.I. 0.75, 0.50 of the events", 0.03},
        {&real, "A01-A01.512 beside rpe-13h.256 at D.I. 1.70, 0.50 of the events", 0.05},
        {&dominant, "D.I. 1.45, 0.95 of the cells, CV 3.0, 100000 events", 0.03},
    };
    int k = 0;
    for (const Case& c : cases) ExpectPopulationAtItsDI(*c.grid, c.id, c.tolerance, "lower-" + std::to_string(k++) + ".txt");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Second cultures most of whose cells are in G2/M (the RPE culture 6 h after release), beside a
// copy of themselves or beside the RPE culture 13 h after release: their G2/M peak was read as the
// population (D.I. 2.6 to 3.3 for 1.35 to 1.70), their G0/G1 at half its place then judged to
// hold too few cells for a population or not looked for under the diploid G2's flank, and one page
// read "No abnormal DNA content is observed.". The G0/G1 moved below that G2/M peak counts the
// peak's cells as the population's own: each page names the population at its G0/G1.
TEST_F(VerdictTable, AG2mRichSecondCultureIsNamedAtItsG1) {
    const std::vector<testsupport::RealSource> sources = Sources();
    const Grid shaped = RealShapedTwoGrid(sources), real = TwoRealSamplesGrid(sources);
    ExpectPopulationAtItsDI(shaped, "rpe-6h.256, D.I. 1.35, 0.35 of the events, gain 1.00, 20000 events", 0.03, "g2m-0.txt");
    ExpectPopulationAtItsDI(shaped, "rpe-6h.1024, D.I. 1.35, 0.50 of the events, gain 0.90, 20000 events", 0.03, "g2m-1.txt");
    ExpectPopulationAtItsDI(real, "rpe-13h.256 beside rpe-6h.256 at D.I. 1.45, 0.20 of the events, 100000 events", 0.03, "g2m-2.txt");
    // At D.I. 1.7 the G0/G1 stands under the diploid G2's lower flank.
    ExpectPopulationAtItsDI(shaped, "rpe-6h.256, D.I. 1.70, 0.35 of the events, gain 0.80, 20000 events", 0.03, "g2m-3.txt");
    ExpectPopulationAtItsDI(shaped, "rpe-6h.1024, D.I. 1.70, 0.20 of the events, gain 1.00, 100000 events", 0.03, "g2m-4.txt");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A real BrdU culture beside a G2/M-rich RPE culture at D.I. 1.45, half of the events: the peak the
// one cycle leaves out is tried as a population and found where it was tried, but its G2/M lies
// beyond the last channel and the two cycles fail their check. The page read "No abnormal DNA
// content is observed. The diploid %S=45.6", the population counted as S phase; it says the fit
// failed and names the peak at its D.I. now.
TEST_F(VerdictTable, APopulationFoundWhereTriedThatFailsTheCheckStaysOnThePage) {
    const char* id = "brdu-Data.001.512 beside rpe-6h.256 at D.I. 1.45, 0.50 of the events, 100000 events";
    const Row r = RowOf(TwoRealSamplesGrid(Sources()), id);
    ASSERT_EQ(r.id.rfind(id, 0), 0u);
    const Outcome o = OpenAndAutoFit(r, tmp.file("failedfold.txt"));
    EXPECT_EQ(o.text.find("No abnormal DNA content is observed."), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("The fit failed"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("The D.I. 1.45 peak"), std::string::npos) << o.text;
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A population at D.I. 1.85 (CV 3 %, a fifth of the cells) whose G0/G1 peak the first two cycles
// took for the diploid G2 (at a ratio of 1.85), the diploid G2 for the population's G0/G1: the
// page read "A near-tetraploid aneuploid DNA content is observed." at D.I. 1.99. So did a real
// RPE population at D.I. 2.20 read as the tetraploid note. Fitted again with the two exchanged,
// each reads its population at its D.I. Beside them, pages the exchange is asked about and that
// must keep their reading: populations at D.I. 2.00 and 2.05 (tetraploid, dominant, real-shaped
// dominant), whose diploid G2 wandered off its place holding next to no cells.
TEST_F(VerdictTable, ADiploidG2OnAPopulationsG1IsFittedAgainWithTheTwoExchanged) {
    const std::vector<testsupport::RealSource> sources = Sources();
    ExpectPopulationAtItsDI(TwoPopulationsGrid(), "D.I. 1.85, 0.20 of the cells, CV 3.0, Gaussian, debris 0.15, aggregates 0.00, 20000 events", 0.03,
                            "exchanged-0.txt");
    ExpectPopulationAtItsDI(RealShapedTwoGrid(sources), "rpe-13h.1024, D.I. 2.20, 0.10 of the events, gain 1.00, 20000 events", 0.03,
                            "exchanged-1.txt");
    ExpectPopulationAtItsDI(TetraploidsGrid(), "D.I. 2.00, 0.50 of the cells, CV 3.0, debris 0.30, aggregates 0.00, 20000 events", 0.03,
                            "exchanged-2.txt");
    ExpectPopulationAtItsDI(DominantGrid(), "D.I. 2.05, 0.90 of the cells, CV 4.0, 20000 events", 0.03, "exchanged-3.txt");
    ExpectPopulationAtItsDI(RealShapedDominantGrid(sources), "rpe-13h.256, D.I. 2.00, 0.75 of the events, gain 0.90, 100000 events", 0.03,
                            "exchanged-4.txt");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A tetraploid population of 15 % of the cells (D.I. 1.90, CV 4.5 %) under 30 % debris keeps about
// 2 % of the cells in its G2, under the 3 % that heavy debris asks of a G2 the doublets could
// fill: the page read "A DNA-tetraploid population cannot be excluded." with "The D.I. 2.00 peak
// (21.7% of cells) is taken as diploid G2.". Its G2 is a peak of its own beyond the sample's own
// doublets by the criterion, and the page reads the population. Beside it, one-population pages
// under 40 % debris whose aggregates the same question is asked of read one population.
TEST_F(VerdictTable, ATetraploidG2UnderHeavyDebrisThatIsAPeakOfItsOwnKeepsThePopulation) {
    ExpectPopulationAtItsDI(TetraploidsGrid(), "D.I. 1.90, 0.15 of the cells, CV 4.5, debris 0.30, aggregates 0.06, 20000 events", 0.03,
                            "debrispeak.txt");
    const Row diploids[] = {
        OnePopulationRow("heavy flanks 0.20 at 2.0 SD, debris 0.40",
                         {.g1 = 40, .cv = 3, .peaks = {.heavyShare = 0.20, .heavyWidth = 2.0}, .pctG1 = 45, .pctS = 25, .pctG2 = 30,
                          .aggregates = 0.10, .debris = 0.40, .events = 100000, .triplets = 0.3},
                         3089),
        OnePopulationRow("right tail 1.0 SD, debris 0.40",
                         {.g1 = 40, .cv = 5, .peaks = {.tailSDs = 1.0}, .pctG1 = 50, .pctS = 30, .pctG2 = 20, .debris = 0.40, .triplets = 0.3}, 2100),
    };
    int k = 0;
    for (const Row& d : diploids) {
        SCOPED_TRACE(d.id);
        ExpectOneCyclePage(OpenAndAutoFit(d, tmp.file("debrisdiploid-" + std::to_string(k++) + ".txt")));
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// One G0/G1 peak with heavier flanks (a fifth to a third of its cells at twice its SD), which
// AutoFit's one cycle misses as two peaks: the population tried beside it ended on the diploid G1
// itself, one narrow cycle and one broad on one place, and the page read "A near-diploid aneuploid
// DNA content is observed." (the two peaks read there were the G1 and a bump three SDs off on a
// flank's edge, which stood as two populations whatever the shape). Each page reads one
// population now. Beside them, populations the same question keeps: a 35 % yeast population at
// D.I. 1.15 beside an RPE culture and a generated one at D.I. 1.15, CV 5 %, both found at their D.I.
TEST_F(VerdictTable, TwoCyclesOnOneFlankedG1PeakReadOnePopulation) {
    const OneSpec flanked[] = {
        {.g1 = 66, .cv = 3, .peaks = {.heavyShare = 0.20, .heavyWidth = 2.0}, .pctG1 = 60, .pctS = 25, .pctG2 = 15, .triplets = 0.3},
        {.g1 = 53, .cv = 3, .peaks = {.heavyShare = 0.35, .heavyWidth = 2.0}, .pctG1 = 45, .pctS = 25, .pctG2 = 30, .debris = 0.2, .triplets = 0.3},
    };
    const uint32_t seeds[] = {3072, 3146};
    int k = 0;
    for (int i = 0; i < 2; ++i) {
        const Row r = OnePopulationRow("heavy flanks", flanked[i], seeds[i]);
        SCOPED_TRACE(r.id);
        const Outcome o = OpenAndAutoFit(r, tmp.file("flanked-" + std::to_string(k++) + ".txt"));
        EXPECT_EQ(o.kind, "correct") << o.text;
        EXPECT_FALSE(NamesAPopulation(o.text)) << o.text;
    }
    const std::vector<testsupport::RealSource> sources = Sources();
    const Grid real = TwoRealSamplesGrid(sources), generated = TwoPopulationsGrid();
    const std::pair<const Grid*, const char*> kept[] = {
        {&real, "rpe-13h.256 beside A01-A02.512 at D.I. 1.15, 0.35 of the events, 20000 events"},
        {&generated, "D.I. 1.15, 0.50 of the cells, CV 5.0, right tail 1.0 SD, debris 0.00, aggregates 0.12, 100000 events"},
    };
    for (const auto& [grid, id] : kept) {
        SCOPED_TRACE(id);
        const Row r = RowOf(*grid, id);
        ASSERT_EQ(r.id.rfind(id, 0), 0u);
        const Outcome o = OpenAndAutoFit(r, tmp.file("kept-" + std::to_string(k++) + ".txt"));
        EXPECT_EQ(o.kind, "correct") << o.text;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A yeast G1 beside a second sample whose narrow G0/G1 stands at D.I. 1.3 to 2.2: the one cycle
// put its G2 on that peak, far off twice its G1 where the yeast's own G2/M stands, or a population
// found there was folded into the yeast's broad G2, and the page counted the population as the
// diploid's G2 or failed. Opened with File, Open (ASCII) and fitted with AutoFit, the population
// is on the page at its D.I. with the yeast's G1 as the diploid.
TEST_F(VerdictTable, ANarrowPeakTheOneCycleTookForItsG2IsOnThePage) {
    const std::vector<testsupport::RealSource> sources = Sources();
    const Grid real = TwoRealSamplesGrid(sources), shaped = RealShapedTwoGrid(sources);
    const std::pair<const Grid*, const char*> cases[] = {
        {&real, "A01-A02.512 beside rpe-13h.256 at D.I. 1.45, 0.50 of the events"},
        {&real, "A01-A01.512 beside rpe-6h.256 at D.I. 1.30, 0.20 of the events"},
        {&shaped, "A01-A02.512, D.I. 2.20, 0.35 of the events, gain 0.90"},
    };
    int k = 0;
    for (const auto& [grid, id] : cases) ExpectPopulationAtItsDI(*grid, id, 0.03, "offratio-" + std::to_string(k++) + ".txt", true);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The RPE cultures (13 h and 6 h after release) re-binned at gains 0.8 to 1.25 over a fifth to a
// half of their events in debris, falling from the first channel (a fifth of the channels per
// e-fold): one population each. Under the debris the one cycle leaves the 13 h culture's G0/G1
// shoulder (its cells entering S) out as a peak, and a population tried there can stand as a
// near-diploid one at D.I. 1.04 to 1.16: the split of a real RPE G0/G1 that pages read.
Grid RealShapedDebrisGrid(const std::vector<testsupport::RealSource>& sources) {
    Grid grid;
    int i = 0;
    for (const auto& s : sources) {
        if (s.name.rfind("rpe", 0) != 0) continue;
        for (double gain : {0.80, 0.90, 1.00, 1.10, 1.25})
            for (double debris : {0.20, 0.35, 0.50})
                for (int events : {20000, 100000}) {
                    const uint32_t seed = 13000 + static_cast<uint32_t>(i++);
                    grid.push_back([&s, gain, debris, events, seed] {
                        std::vector<double> expected = testsupport::RealShapedExpected(s, {.gain = gain, .events = events, .seed = Noise(seed)});
                        double sum = 0.0, norm = 0.0;
                        for (double v : expected) sum += v;
                        const double decay = 0.2 * static_cast<double>(expected.size());
                        for (std::size_t c = 0; c < expected.size(); ++c) norm += std::exp(-static_cast<double>(c) / decay);
                        for (std::size_t c = 0; c < expected.size(); ++c)
                            expected[c] += debris / (1.0 - debris) * sum * std::exp(-static_cast<double>(c) / decay) / norm;
                        Row r;
                        r.id = s.name + ", gain " + Fixed(gain) + ", debris " + Fixed(debris) + ", " + std::to_string(events) + " events, seed " +
                               std::to_string(seed);
                        r.counts = testsupport::DrawEvents(expected, events, Noise(seed));
                        r.g1 = s.g1 * gain;
                        return r;
                    });
                }
    }
    return grid;
}

TEST_F(VerdictTable, RealShapedWithDebris) {
    const std::vector<testsupport::RealSource> sources = Sources();
    RunClass("real-shaped with debris", Pick(RealShapedDebrisGrid(sources), 24));
}

// The rows of every class above whose second population the counts plainly show, scored by that
// rule alone (each class also prints and writes its own such rows: under TARLON_VERDICT_TABLE_ALL
// the whole count comes from those, and this class does not run its rows again).
TEST_F(VerdictTable, PlainlyShownSecondPopulations) {
    if (WholeGrids()) GTEST_SKIP() << "counted from each class's own rows";
    const std::vector<testsupport::RealSource> sources = Sources();
    Grid plain;
    for (const Grid& grid : {TwoPopulationsGrid(), TetraploidsGrid(), DominantGrid(), RealShapedTwoGrid(sources),
                             RealShapedDominantGrid(sources), TwoRealSamplesGrid(sources)})
        for (const auto& make : grid)
            if (PlainlyShown(make())) plain.push_back(make);
    std::vector<Row> rows = Pick(plain, 64);
    RunClass(kPlainClass, rows);
}

// The S phase a page reads ("The diploid %S=29.8"), or -1 where it reads none.
double PagePctS(const std::string& text) {
    const std::size_t at = text.find("%S=");
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + 3);
}

// A one-population page read as its one cycle: no population named, no failed fit, no peak named
// as left out, cells in S phase.
void ExpectOneCyclePage(const Outcome& o) {
    EXPECT_EQ(o.kind, "correct") << o.text;
    EXPECT_EQ(o.model, 'N') << o.text;
    EXPECT_EQ(o.text.find("is not fitted."), std::string::npos) << o.text;
    EXPECT_GT(PagePctS(o.text), 0.0) << o.text;
}

// One-population diploids whose AutoFit tried a second population above the G2 and folded it back
// as the sample's own aggregates, while the one cycle before the try was sound: the page is that
// one cycle, never "The fit failed". The sample's own triplets at 3C, left out again by the one
// cycle after the run's last refit ("a second peak not fitted. The D.I. 2.99 peak"); a yeast
// G0/G1 whose aggregates the last refit left out.
TEST_F(VerdictTable, AOnePopulationPageStaysTheOneCycleWhereItsAggregatesWereTriedAsAPopulation) {
    const Grid aggregates = OnePopulationHeavyAggregatesGrid();
    std::vector<Row> rows;
    for (const char* id : {"G1 at 40, CV 4.0, G1/S/G2 60/25/15, aggregates 0.20 (triplets 0.2), debris 0.35, 100000 events, seed 15019",
                           "G1 at 40, CV 6.0, G1/S/G2 50/30/20, aggregates 0.25 (triplets 0.2), debris 0.35, 100000 events, seed 15035"}) {
        rows.push_back(RowOf(aggregates, id));
        ASSERT_EQ(rows.back().id, id);
    }
    for (const auto& s : Sources())
        if (s.name == "A01-A01.512") {
            Row r;
            r.id = "A01-A01.512, gain 0.80";
            r.counts = testsupport::MakeRealShaped(s, {.gain = 0.80, .events = 20000, .seed = 8040});
            r.g1 = s.g1 * 0.80;
            rows.push_back(std::move(r));
        }
    ASSERT_EQ(rows.size(), 3u);
    int k = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        ExpectOneCyclePage(OpenAndAutoFit(r, tmp.file("tried-" + std::to_string(k++) + ".txt")));
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A clumping diploid (a quarter of its events aggregates, a fifth of those three cells stuck
// together, over a third in debris): its G0/G1 cells' triplets and G1 + G2/M doublets make a peak at
// 3C, which was tried as a population whose G2 lay beyond the last channel, and the page read "The
// fit failed: peak outside the fitted channels." The page is the one cycle. Populations of their
// own at D.I. 2.6 to 3.0, beside a diploid whose aggregates are a tenth or a fifth of the events
// (a fifth of those triplets), stay on the page at their D.I.
TEST_F(VerdictTable, TheSamplesOwnTripletsAreNoPopulationAndAPopulationThereIs) {
    const char* id = "G1 at 55, CV 4.0, G1/S/G2 60/25/15, aggregates 0.25 (triplets 0.2), debris 0.35, 20000 events, seed 15070";
    const Row clumping = RowOf(OnePopulationHeavyAggregatesGrid(), id);
    ASSERT_EQ(clumping.id, id);
    ExpectOneCyclePage(OpenAndAutoFit(clumping, tmp.file("triplets.txt")));
    uint32_t seed = 15300;
    for (const double di : {2.6, 2.8, 3.0})
        for (const double agg : {0.10, 0.20}) {
            const std::string name = "D.I. " + Fixed(di) + ", 0.30 of the cells, CV 3.0, aggregates " + Fixed(agg);
            const Grid one = {[=] { return TwoPopulationRow(name, 40, 3.0, {}, di, 0.30, 0.15, agg, 100000, seed); }};
            ExpectPopulationAtItsDI(one, name.c_str(), 0.03, "beyond-" + std::to_string(seed++) + ".txt");
        }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The real RPE 13 h culture (a right-tailed G0/G1) under a third of its events in debris: the
// one cycle leaves the tail out, the tail is tried as a population, and the model shown after
// the confidence models puts that "population" on the diploid G1 itself, five times as broad
// (D.I. 1.01 to 1.04, CV 20 %): the debris and the G1's flanks, no cells' G1 peak. The page is
// the one population, where it read "A near-diploid aneuploid DNA content is observed."
TEST_F(VerdictTable, ABroadPopulationOnTheDiploidG1IsNoPopulation) {
    const std::vector<testsupport::RealSource> sources = Sources();
    ExpectOneCyclePages(RealShapedDebrisGrid(sources),
                        {"rpe-13h.256, gain 0.80, debris 0.35, 100000 events, seed 13003", "rpe-13h.256, gain 1.00, debris 0.35, 100000 events, seed 13015"},
                        "broad");
}

// The real RPE 6 h culture (held at G2/M) under a fifth to half of its events in debris: the one
// cycle leaves out the shoulder on its G2/M peak's lower flank at D.I. 1.7 (cells entering G2/M),
// the shoulder is tried as a population, and the two cycles fold it back (its G1 without cells, or
// a cycle of almost nothing but S and G2). The page is the one population, where it read "The fit
// failed: a second peak not fitted." (Its S phase may read 0: under that much debris the B.A.D.
// curve takes the culture's few S cells.) Populations whose G1 stands on that flank, at D.I. 1.70
// beside the same culture, stay on the page at their D.I.
TEST_F(VerdictTable, TheG2mPeaksOwnShoulderIsNoPopulationAndAPopulationThereIs) {
    const std::vector<testsupport::RealSource> sources = Sources();
    const Grid debris = RealShapedDebrisGrid(sources);
    int k = 0;
    for (const char* id : {"rpe-6h.256, gain 0.80, debris 0.50, 100000 events, seed 13065",
                           "rpe-6h.1024, gain 0.80, debris 0.50, 100000 events, seed 13095",
                           "rpe-6h.1024, gain 0.90, debris 0.50, 100000 events, seed 13101",
                           "rpe-6h.1024, gain 0.80, debris 0.20, 20000 events, seed 13090"}) {
        SCOPED_TRACE(id);
        const Outcome o = OpenAndAutoFitRow(debris, id, tmp.file("shoulder-" + std::to_string(k++) + ".txt"));
        EXPECT_EQ(o.kind, "correct") << o.text;
        EXPECT_EQ(o.model, 'N') << o.text;
        EXPECT_EQ(o.text.find("The fit failed"), std::string::npos) << o.text;
        EXPECT_EQ(o.text.find("is not fitted."), std::string::npos) << o.text;
    }
    // The same culture without debris: its shoulder stands 3.0 SDs below the G2 (SDs of a G2 of
    // the G1 CV of the two cycles tried, narrowed beside the population).
    ExpectOneCyclePages(RealShapedOneGrid(sources), {"rpe-6h.1024, gain 0.80, 20000 events, seed 8030"}, "shoulder-far");
    const Grid shaped = RealShapedTwoGrid(sources);
    ExpectPopulationAtItsDI(shaped, "rpe-6h.256, D.I. 1.70, 0.20 of the events, gain 1.25, 100000 events", 0.03, "onflank-0.txt");
    ExpectPopulationAtItsDI(shaped, "rpe-6h.1024, D.I. 1.70, 0.35 of the events, gain 1.10, 100000 events", 0.03, "onflank-1.txt");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A real RPE 13 h culture with half its events in debris: its G1's right tail rises out of the
// debris as a narrow core with heavier flanks, which the peak-shape question reached from none of
// its starts, so two peaks stood in for one and the page read "A near-diploid aneuploid DNA
// content is observed." And a population at D.I. 1.75 (10 %, CV 3 %) whose G0/G1 peak stands
// plainly apart below the diploid G2: tried at the 4C peak the one cycle missed and fitted at its
// place, it was folded back as a population "at the G2" without a cycle, and the page read "No
// abnormal DNA content is observed." with its cells in the diploid's S phase. (The model shown
// after the confidence models puts it at D.I. 1.88.)
TEST_F(VerdictTable, AG1TailUnderDebrisIsItsShapeAndAPeakBelowTheG2IsAPopulation) {
    ExpectOneCyclePages(RealShapedDebrisGrid(Sources()), {"rpe-13h.256, gain 1.00, debris 0.50, 20000 events, seed 13016"}, "g1tail");
    ExpectPopulationAtItsDI(TwoPopulationsGrid(),
                            "D.I. 1.75, 0.10 of the cells, CV 3.0, right tail 1.0 SD, debris 0.00, aggregates 0.04, 100000 events",
                            0.08, "below-g2.txt");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// One-population diploids at CV 8 % with 15 to 20 % aggregates on a 256-channel page: the one
// cycle passes its check, and the 4C peak it misses (the G2/M doublets beside the G1 triplets) is
// tried as a population. That population ends on the diploid G2 itself, with its own G2 beyond the
// last channel, and the two cycles fail the check: the page is the one cycle that passed, where it
// read "The fit failed: peak outside the fitted channels."
TEST_F(VerdictTable, APopulationTriedOnTheDiploidG2ThatFailsTheFitLeavesTheOneCycle) {
    ExpectOneCyclePages(OnePopulationHeavyAggregatesGrid(),
                        {"G1 at 100, CV 8.0, G1/S/G2 60/25/15, aggregates 0.15 (triplets 0.2), debris 0.15, 100000 events, seed 15229",
                         "G1 at 100, CV 8.0, G1/S/G2 50/30/20, aggregates 0.20 (triplets 0.2), debris 0.15, 100000 events, seed 15233",
                         "G1 at 100, CV 8.0, G1/S/G2 65/22/13, aggregates 0.20 (triplets 0.2), debris 0.35, 20000 events, seed 15234"},
                        "ong2");
}

// A one-population diploid whose G0/G1 stands at channel 38 of a 512-channel file: on the site's
// 256-channel page it is at 19, below the first peak search, and the first fit stands on its G2/M
// peak. The refit from the G0/G1 at half that place is fitted over that G0/G1's own channels: the
// page reads it with its third of the cells in S phase, where it read "The fit failed: peak
// outside the fitted channels."
TEST_F(VerdictTable, AG1BelowTheFirstPeakSearchIsFittedOverItsOwnChannels) {
    struct Case {
        double cv, sSlope, events;
        uint32_t seed;
    };
    int k = 0;
    for (const Case& c : {Case{4.0, 0.0, 18000, 4}, Case{2.6, -0.3, 15500, 48}, Case{6.5, 0.3, 8000, 80}}) {
        HistogramSpec shape;
        shape.channels = 512;
        shape.totalEvents = c.events;
        shape.populations = {Population{.g1Mean = 38, .cv = c.cv, .pctG1 = 55, .pctS = 30, .pctG2 = 15, .sSlope = c.sSlope}};
        shape.aggregateFraction = 0.02 * (c.seed % 3);
        shape.debrisFraction = 0.04 * (c.seed % 4);
        shape.seed = c.seed;
        Row r;
        r.id = "G1 at 38 of 512, CV " + Fixed(c.cv, 1) + ", seed " + std::to_string(c.seed);
        r.counts = testsupport::MakeHistogram(shape).counts;
        r.g1 = 38;
        SCOPED_TRACE(r.id);
        const Outcome o = OpenAndAutoFit(r, tmp.file("low-g1-" + std::to_string(k++) + ".txt"));
        EXPECT_EQ(o.kind, "correct") << o.text;
        EXPECT_NEAR(o.g1, 38.0, 1.5) << o.text;
        EXPECT_NEAR(PagePctS(o.text), 30.0, 6.0) << o.text;
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// The same G0/G1 at 19 of the page's 256 channels, where the first fit did not stand on the G2/M
// peak but ran away from it (its G1 one channel wide, or a peak 25 % wide), or passed and the one
// cycle shown after the confidence models failed: the pages read "The fit failed: peak narrower
// than a channel.", "peak wider than 25% CV" or "tallest peak not fitted". Whatever the fits made
// of the peaks above it, the cycle is fitted again from that G0/G1.
TEST_F(VerdictTable, AG1BelowTheFirstPeakSearchIsFittedFromItWhateverTheFirstFitMadeOfThePeaksAbove) {
    const Grid grid = OnePopulationWholeRangeGrid();
    int k = 0;
    for (const char* id : {"G1 at 38 of 512, CV 6.5, S slope 0.3, debris 0.00, aggregates 0.04, 8000 events, seed 20",
                           "G1 at 38 of 512, CV 6.5, S slope 0.3, debris 0.08, aggregates 0.04, 8000 events, seed 50",
                           "G1 at 38 of 512, CV 2.6, S slope -0.3, debris 0.08, aggregates 0.00, 15500 events, seed 78",
                           "G1 at 38 of 512, CV 4.0, S slope 0.0, debris 0.08, aggregates 0.02, 18000 events, seed 94"}) {
        SCOPED_TRACE(id);
        const Outcome o = OpenAndAutoFitRow(grid, id, tmp.file("low-g1-ran-" + std::to_string(k++) + ".txt"));
        ExpectOneCyclePage(o);
        EXPECT_NEAR(o.g1, 38.0, 1.5) << o.text;
        EXPECT_NEAR(PagePctS(o.text), 30.0, 6.0) << o.text;
    }
    // G0/G1 peaks the first search sees are fitted where they stand, as before.
    ExpectOneCyclePages(grid, {"G1 at 55 of 256, CV 2.6, S slope -0.3, debris 0.04, aggregates 0.00, 10500 events, seed 201",
                               "G1 at 72 of 512, CV 6.5, S slope 0.3, debris 0.08, aggregates 0.04, 10500 events, seed 206"},
                        "low-g1-seen");
}

void VerdictTable::ExpectRealMixturesNamed(std::initializer_list<std::pair<const char*, double>> rows, const std::string& prefix) {
    // (The grid's rows read the sources they were made from: these live as long as it does.)
    const auto sources = Sources();
    const Grid real = TwoRealSamplesGrid(sources);
    int k = 0;
    for (const auto& [id, tolerance] : rows) ExpectPopulationAtItsDI(real, id, tolerance, prefix + std::to_string(k++) + ".txt");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Two different real samples whose G0/G1 peaks differ far in width: a yeast sample's (CV 14 to
// 17 %) beside an RPE culture's (4 %). The two cycles placed the yeast G1 where it stands, with
// cells in its own G2, but it was judged as a peak no broader than 1.7 times the RPE G1: a smooth
// background then explained its counts, and it was folded back. With the RPE culture the lower
// population the page read "No abnormal DNA content is observed. The diploid %S=40.8" or "The fit
// failed: a second peak not fitted."; with the yeast sample above the RPE culture, "No abnormal
// DNA content is observed. The diploid %S=51.", its cells read as S phase. (That page now names
// the yeast population at D.I. 1.55: its G1 peak, skewed toward its S phase, is fitted by a
// Gaussian whose centre stands beyond the peak's top at 1.45.)
TEST_F(VerdictTable, APopulationFarBroaderThanTheDiploidIsAPeakAtItsOwnWidth) {
    ExpectRealMixturesNamed({{"A01-A01.512 beside rpe-13h.256 at D.I. 0.85, 0.50 of the events", 0.03},
                             {"A01-A02.512 beside rpe-13h.256 at D.I. 0.75, 0.20 of the events", 0.03},
                             {"rpe-13h.256 beside A01-A01.512 at D.I. 1.45, 0.50 of the events", 0.08}},
                            "broad-");
}

// A population at D.I. 2.2 (10 %, CV 3 %) beside a diploid G1 with a right tail, under 30 %
// debris: the one cycle's G1 was missed as two peaks, a population was tried beside it and found
// to be the G1's own tail, and that trial was the run's one, so the 4C peak the one cycle misses,
// the population's G0/G1 beside the diploid G2, was never tried. The page read "No abnormal DNA
// content is observed. The diploid %S=19.6".
TEST_F(VerdictTable, APopulationTriedAtTheG1sTailLeavesTheG2SideItsTrial) {
    ExpectPopulationAtItsDI(TwoPopulationsGrid(),
                            "D.I. 2.20, 0.10 of the cells, CV 3.0, right tail 1.0 SD, debris 0.30, aggregates 0.04, 100000 events",
                            0.03, "after-shape.txt");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Two real samples whose G0/G1 peaks are of unlike widths. A yeast sample (CV 12 to 17 %) with a
// cell line's culture (4 %) at D.I. 1.30: two peaks of one CV fit no such pair, so one narrow peak
// with broad flanks stood in for them, the population was folded as the G1's shape, and the page
// read "A DNA-tetraploid population cannot be excluded." with the G1 between the two. A BrdU
// sample's G0/G1 (CV 10 %) at D.I. 0.75 below the culture's was too wide for a peak of the
// culture's CV, was never tried, and the page read "No abnormal DNA content is observed."; a yeast
// sample's there read "An aneuploid DNA content is observed." at D.I. 1.56 with the G1 on the
// culture's.
TEST_F(VerdictTable, PeaksOfUnlikeWidthsAreTwoPopulations) {
    ExpectRealMixturesNamed({{"A01-A01.512 beside rpe-13h.256 at D.I. 1.30, 0.50 of the events", 0.03},
                             {"A01-A02.512 beside rpe-13h.256 at D.I. 1.30, 0.35 of the events", 0.03},
                             {"rpe-13h.256 beside brdu-Data.001.512 at D.I. 0.75, 0.20 of the events", 0.03},
                             {"rpe-13h.256 beside A01-A02.512 at D.I. 0.75, 0.50 of the events", 0.03}},
                            "unlike-");
}

// A second sample's G0/G1 peak between a cell line's G1 and G2 peaks, which the one cycle's S phase
// took whole: a yeast sample at D.I. 1.30 (half the events) read "No abnormal DNA content is
// observed. The diploid %S=54.5", the BrdU sample there (35 %) "… The diploid %S=27.3".
TEST_F(VerdictTable, ASecondSamplesG1InTheSPhaseIsAPopulation) {
    ExpectRealMixturesNamed({{"rpe-13h.256 beside A01-A01.512 at D.I. 1.30, 0.50 of the events", 0.03},
                             {"rpe-13h.256 beside brdu-Data.001.512 at D.I. 1.30, 0.35 of the events", 0.03}},
                            "in-s-phase-");
}

// Two cycles found a small near-diploid population (D.I. 1.20, a tenth of the cells, CV 6 %, 3.3
// SDs up). The +Aggregates model shown after them holds both G2 peaks to the population's fitted
// G2/G1 ratio (2.17): the diploid G2 was dragged onto the population's cells, the population ended
// as a spike, and the page read "The fit failed: peak narrower than a channel." The page shows the
// fit that found the population now, and so does its saved analysis opened again; Shift+F4 still
// shows that model as the user asks for it. So for a real RPE 13 h sample beside an RPE 6 h
// culture at D.I. 1.30. Beside them, a G2/M-rich RPE culture under debris whose late S phase the
// first fit took for a population on its G2's lower flank, where the same model ran away, keeps
// reading its one cycle.
TEST_F(VerdictTable, APopulationTheFitFoundStaysOnThePageWhereTheConfidenceModelRanAway) {
    ExpectPopulationAtItsDI(SmallNearDiploidGrid(), "D.I. 1.20, 0.10 of the cells, CV 6.0, debris 0.10, 20000 events, seed 14168", 0.03,
                            "ranaway.txt");
    CTarlonDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    const std::string page = PageText(*doc);
    EXPECT_EQ(page.find("The fit failed"), std::string::npos) << page;
    const std::string saved = SaveAs("ranaway.txt", "ranaway.Trln");
    ASSERT_TRUE(Press(cmd::ID_CONFIDENCE_1 + 3));
    EXPECT_NE(PageText(*doc).find("The fit failed"), std::string::npos) << PageText(*doc);
    CTarlonDoc* reopened = Reopen(saved);
    ASSERT_NE(reopened, nullptr) << boxes.last();
    EXPECT_EQ(PageText(*reopened), page);

    const std::vector<testsupport::RealSource> sources = Sources();
    ExpectPopulationAtItsDI(TwoRealSamplesGrid(sources), "rpe-6h.256 beside rpe-13h.256 at D.I. 1.30, 0.10 of the events, 20000 events, seed 12140",
                            0.03, "ranaway-real.txt");
    const Row flank = RowOf(RealShapedDebrisGrid(sources), "rpe-6h.1024, gain 0.80, debris 0.35, 100000 events, seed 13093");
    const Outcome o = OpenAndAutoFit(flank, tmp.file("ranaway-flank.txt"));
    EXPECT_EQ(o.model, 'N') << o.text;
    EXPECT_FALSE(NamesAPopulation(o.text)) << o.text;
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

TEST_F(VerdictTable, AG2mRichPopulationIsNamedAtItsG0G1WhereItsG2mPeakStandsAboveTheDoublets) {
    // A G2/M-rich culture at D.I. 1.70 beside a cell line: its small G0/G1 lies on the diploid G2's
    // flank, and its G2/M peak (a fifth of the cells, more than the diploid G2 holds) stands at D.I.
    // 3.3, where a G2/M-rich culture's own doublets stand. The page read "A DNA-tetraploid
    // population cannot be excluded." with that peak left off it.
    const std::vector<testsupport::RealSource> sources = Sources();
    const char* id = "rpe-13h.256 beside rpe-6h.256 at D.I. 1.70, 0.35 of the events, 20000 events, seed 12022";
    ExpectPopulationAtItsDI(TwoRealSamplesGrid(sources), id, 0.03, "g2mrich.txt", true);
    CTarlonDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    const std::string page = PageText(*doc);
    EXPECT_NE(page.find("An aneuploid DNA content is observed."), std::string::npos) << page;
    // Its cells are where a G2/M-rich culture has them, not in an S phase.
    EXPECT_GT(doc->m_pAnalysisVars->dblAn1PctG2, 50.0) << page;
    const std::string saved = SaveAs("g2mrich.txt", "g2mrich.Trln");
    CTarlonDoc* reopened = Reopen(saved);
    ASSERT_NE(reopened, nullptr) << boxes.last();
    EXPECT_EQ(PageText(*reopened), page);
    // A G2/M-rich culture alone keeps its one cycle: its own doublets there hold far fewer cells
    // than its G2.
    ExpectOneCyclePages(RealShapedOneGrid(sources), {"rpe-6h.256, gain 1.10, 20000 events, seed 8026", "rpe-6h.1024, gain 1.00, 100000 events, seed 8035"},
                        "g2mrich-alone");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

}  // namespace
