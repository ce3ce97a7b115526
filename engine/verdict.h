// The automatic verdict: what an automatic run makes of the populations its fits find, beyond
// the plausibility tests of the cycles.
//
// One question is asked of every second population an automatic fit holds or leaves out: do the
// counts need it? Real samples give one population several ways of looking like two: its G0/G1
// peak is rarely Gaussian (a right tail, heavier flanks); its own cells stick together (doublets
// at 4C to 8C, a hump near 2.7 times the G1 beside a G2/M-rich culture); apoptotic cells make a
// broad hump below the G1; its G2 stands off the model's fixed G2/G1 ratio. A population is kept
// only where a model with it explains the counts better than each of those one-population
// explanations by a criterion that charges for every parameter it adds (the Bayesian information
// criterion on the Poisson chi-square, below), and where it holds cells of its own outside them.
// Otherwise the page is the one population the plausibility tests leave.
//
// The verdict is a value kept with the fit (`cFitVerdict`): every road that shows the fit shows
// the same page. A fit the user asked for (a model chosen by hand, a series run) is judged by the
// plausibility tests alone: this verdict never touches it.
#pragma once

#include <string>

#include "engine/fitcheck.h"
#include "engine/ownaggregates.h"

// What an automatic run does with a fit whose figures were just computed, and why.
enum class AutomaticNext { Keep, FewerCycles, AddPopulation, SwapPopulations, ApoptoticPeak, G1Below, ExchangeG2 };
enum class AutomaticWhy {
    None,
    CyclesImplausible,          // the aneuploid cycles fail the plausibility tests
    G1OnG2Peak,                 // a cycle's G1 stands on the G2/M peak of cells whose G1 peak, at
                                // half its place, it leaves out
    PeakUnfitted,               // one cycle leaves a peak of its own out
    G1OfTwoPopulations,         // one cycle's G1 peak is two peaks of two populations
    ShownModelFoldsPopulation,  // the model shown takes a population for the diploid G2
    ShownModelLeavesPeakOut,    // the one cycle shown (after a failed first fit) leaves a peak out
    LowestG1IsDiploid,          // a population tried ends below the diploid G1: the two exchange
    PopulationIsPeakShape,      // the second population is the diploid G1 peak's own shape
    BroadPeakBelowG1,           // the lowest "population" is an apoptotic hump below the G1
    PopulationWithoutCycle,     // a population at or above the diploid G2 without a cycle of its own:
                                // the diploid G2 off its ratio, or the sample's own aggregates
    PopulationWithoutPeak,      // a population between the diploid G1 and G2 the counts show no peak of
    FourCPeakMissed,            // one cycle misses its 4C peak as no peak shape explains
    G2OffItsRatio,              // one cycle's G2 stands off its G1's ratio on another population's G1
    G2OnPopulationG1,           // two cycles' diploid G2 off its ratio, the population's G1 where that G2 stands
    SPhaseHoldsPeak,            // one cycle's S phase holds a peak that rises well above both its ends
};

struct AutomaticVerdict {
    AutomaticNext next = AutomaticNext::Keep;
    AutomaticWhy why = AutomaticWhy::None;
    bool afterModels = false;  // judged on the model shown after the confidence models
    int folded = 0;            // the population folded into one population (1 or 2); 0 none
    int moved = 0;             // G1Below: the cycle whose G1 moves (0 the diploid, 1 the first
                               // aneuploid)
    double addAt = 0.0;        // channel value of the peak to fit as a population (or as the
                               // apoptotic peak)
    bool forgetUnfitted = false;  // the peak kept as left out is explained without a population
    bool fitFailed = false;       // the fit judged failed its check
};

// The verdict kept with the fit, and what the automatic run that made it has done.
struct FitVerdict {
    // The fit shown came from an automatic run (AutoFit, its batch and watch roads, the host's
    // AutoFit): the rules of this module judged it. A fit asked for by hand leaves this clear.
    bool automatic = false;
    // The last judgement: what the run did with its last fit and why.
    AutomaticVerdict last;
    // (The misfit term of the S-phase grade is no part of it: the grade works it out from the
    // histogram and the model it grades alone, `GradeMisfitOfModelShown`, so that the same model on
    // the same counts reads the same grade whichever road fitted it.)

    // The run: how often it fitted again, whether it tried a population (once a run) and where,
    // whether it exchanged the two populations (once a run), and the place of a peak the counts
    // were found to hold no population at (a population tried there was folded back).
    int refits = 0;
    bool firstFitFailed = false;  // its first fit failed (its statistics judged no peak)
    bool populationTried = false;
    bool populationsSwapped = false;
    bool g1Moved = false;  // the G1 was moved down to the peak at half its place (once a run)
    bool aneuploidG1Moved = false;  // the same for the first aneuploid G1 (once a run)
    double triedAt = 0.0;
    double explainedAt = 0.0;
    // The place explained is a population folded above the diploid G2 as no peak beyond the
    // sample's own aggregates (kept for the run only: a reopened analysis is not fitted again by it).
    bool explainedByAggregates = false;
    // The place of a population detection found that the run folded into the diploid G2.
    double foldedAtG2 = 0.0;
    // A population tried at the 4C peak the one cycle missed.
    bool fourCTried = false;
    // The population was tried beside a one-cycle fit that passed its fit check (a G1 of two
    // peaks, a 4C peak or a G2 off its ratio), not in place of a failed one.
    bool triedBesidePassingFit = false;
    // A second population beside the G1 was found to be the G1 peak's shape this run.
    bool shapeFound = false;
    // The diploid G2 and the population's G1 were exchanged (once a run).
    bool g2Exchanged = false;
    // A population was tried after the one tried first was found to be the G1 peak's shape (once
    // a run).
    bool triedAfterShape = false;
    // The run shows its own fit (slot 1) in place of the confidence model its settings show, which
    // ran away from it (`FitShownOverFailedModel`); until the user asks for a model by its key.
    // (Kept for the window only: a saved analysis holds the model it showed, and one opened again
    // is not selected again but by a key, which clears this.)
    bool fitShownOverModel = false;
};
extern FitVerdict cFitVerdict;

// A population has a cycle of its own where its S phase and its G2 each hold at least this many
// percent of its cells. Without one, a population at the diploid G2 is that G2 off the model's
// G2/G1 ratio (its G1 then holds the G2 cells, its S and G2 next to none). Tetraploid populations
// beside a diploid keep several percent in each, even at 1 % of the events.
constexpr double kOwnCyclePct = 3.0;

// A population whose G1 is the G2/M peak of the diploid G1 (a G2/M-rich culture) has the doublets
// of its 4C cells for a "cycle": at 8C, with those of G2/M with S between. A population has a
// cycle of its own beyond them where its S phase and its G2 hold beyond the doublets of the
// sample's own events as many of its cells as a cycle of its own holds in the two (`kOwnCyclePct`
// each). The G2/M-rich RPE culture, resampled, holds 4 to 5.5 % beyond them (its 8C peak is its
// doublets, a thin plateau above its 4C peak more than they explain); populations of 75 to 95 % of
// the cells with a cycle of their own beside a diploid hold 13 % or more. Where a population's G1
// is the histogram's tallest peak, the doublets of that G1 land on its G2 and may take all of it:
// its S phase then shows the cycle (a fifth of its cells), or, where its S phase is thin, its G2
// beyond the doublets does (a real culture of 3 % in S stretched to a D.I. of 2).
constexpr double kOwnCycleBeyondDoubletsPct = 2.0 * kOwnCyclePct;

// Whether the population of the current fit with its G1 at `g1`, its G2 at `g2` (channel values),
// its CV and the percentages of its cells in S and G2 has a cycle of its own beyond the doublets
// of the sample's own events (`beyond`, as `PopulationBeyondOwnDoublets` measures them). Its G2
// counts only where it stands where the G2 of that G1 stands.
bool CycleBeyondOwnDoublets(double g1, double g2, double cv, double pctS, double pctG2, const BeyondOwnAggregates& beyond);
// The same, measuring the doublets only where the G2 stands there.
bool CycleBeyondOwnDoublets(double g1, double g2, double cv, double pctS, double pctG2);
// The counts of that population's cycle beyond the doublets of the sample's own cells (the
// events from the diploid G1 peak's lower flank up).
BeyondOwnAggregates PopulationBeyondOwnDoublets(double g1, double g2, double cv);
// Whether that population, its G0/G1 peak holding `g1Cells` (the product of its two percentages),
// holds `kG2mOverG1` times the cells of the diploid G0/G1 peak or more and has a cycle of its own
// beyond the doublets: a dominant population whose S phase is thin (a real culture of 3 % in S)
// has its cycle there, however few of its cells the fit put in S.
bool DominantWithCycleOfItsOwn(double g1, double g2, double cv, double pctS, double pctG2, double g1Cells);

// An automatic run fits again at most this often after its first fit: its callers step that
// many refits at most.
constexpr int kMaxAutomaticRefits = 4;

// The one place that decides what an automatic run does with the current fit (work blocks; the
// first fit while `lgConfidenceDue` is set, else the model shown after the confidence models):
// keep it; fit again with one cycle fewer where a population is not earned; with a peak the fit
// left out as a population; with the two populations exchanged (detection puts the populations
// in G1 order, the lowest the diploid one); with one cycle and an apoptotic peak; or with a
// cycle's G1 moved to the peak at half the place of a G1 fitted on a G2/M peak. `fault` is the fit
// check's verdict on the same figures.
AutomaticVerdict JudgeAutomaticFit(FitFault fault);

// Judges the fit whose figures were just computed when an automatic run outside a series fitted
// it, and keeps the verdict for label 7900.
void NoteAutomaticPlausibility(FitFault fault);

// Label 7900 fits the current fit again with one cycle fewer (`v.folded` the population folded, 0
// where the plausibility tests dropped the last): where the run tried a population, the place
// tried is explained without one when it lies above the diploid G2 (the sample's aggregates, the
// G2's tail), when the fit found no cycle or no peak of its own there, or when it moved the
// population away (onto the diploid G2).
void NoteFoldedPopulation(const AutomaticVerdict& v);

// Whether the current one-cycle fit (work blocks: the fit points, the model at them, the fitted
// parameters) misses its G2 peak by far more than chance and by far more, for its height, than it
// misses its G1 peak. The channel to try a population at (on the side of the G2 peak that holds
// more counts above the model) in *channel.
bool FourCPeakMissed(double* channel = nullptr);

// A new model choice: the automatic run starts again, nothing is folded, tried or explained.
// `automatic`: whether the choice is an automatic run.
void StartAutomaticVerdicts(bool automatic);

// A new analysis of the histogram: the folded-peak record that documents of earlier versions
// carry is cleared, so that no saved analysis holds another fit's record.
void ForgetFoldedPeak();

// Whether the fit shown is judged by the automatic verdict (see `FitVerdict::automatic`).
bool AutomaticallyJudged();

// Whether an automatic analysis shows its own fit (slot 1) in place of the confidence model
// `slot` that its settings show: where that model ran away from two cycles that passed, and the
// population stands apart from the diploid G2. The automatic run decides it (kept in the verdict);
// the same analysis shown again later keeps the run's choice.
bool FitShownOverFailedModel(int16_t slot);

// ---- The rules, each switchable ------------------------------------------------------------------
// Every rule of this verdict beyond the plausibility tests, by the name the verdict table's
// measuring runs switch it off with (TARLON_VERDICT_OFF=name,name): what each is worth is what
// the table reads without it. All are on unless a measuring run switches one off.
enum class VerdictRule {
    ApoptoticHump,      // "hump": the lowest broad "population" refitted as an apoptotic peak
    Implausible,        // "implausible": the first fit's cycles judged by the plausibility tests
    WithoutCycle,       // "nocycle": a population at or above the diploid G2 without a cycle folded
    WithoutPeak,        // "nopeak": a population between the G1 and G2 with no peak folded
    LowestG1Diploid,    // "swap": the two populations exchanged so the lowest G1 is the diploid
    AneuploidG1OnG2,    // "g1ong2": the aneuploid G1 moved from a G2/M peak to its own G1 below
    PeakShape,          // "shape": a second population that is the G1 peak's shape folded
    PlaceExplained,     // "explained": a peak left out where a population was folded back stands
    G1Below,            // "g1below": one cycle's G1 moved from a G2/M peak to its own G1 below
    LeftOutPeak,        // "unfitted": a peak the first one-cycle fit leaves out tried as a population
    G1Split,            // "g1split": a one-cycle G1 missed as two peaks tried as two populations
    FourCPeak,          // "fourc": a 4C peak the one cycle misses tried as a population
    ShownModel,         // "shown": the model shown after the confidence models judged again
    ShownLeftOut,       // "shownpeak": a peak the one cycle shown leaves out tried as a population
    LeftOutFault,       // "leftout": a peak an automatic one-cycle fit leaves out fails the fit
    G2mOverG1,          // "g2m": a population at the diploid G2 holding 3 times its G1 is judged by its cycle beyond the doublets
    OwnAggregates,      // "aggregates": a population above the G2 the own doublets explain folded
    G2BeyondAggregates, // "g2aggregates": a G2 of its own holds more than the own doublets there
    FoldedAtG2,         // "foldedg2": a 4C peak where a population was folded is not tried again
    ExcessShape,        // "excessshape": an excess beside the G1 that is its shape is no peak
    CloseStart,         // "close": a population tried close to the G1 starts both peaks narrow
    HeavyDebris,        // "heavydebris": under heavy debris a tetraploid G2 must hold 3 % of cells
    SameG1SDs,          // "samesds": two G1s under 1.45 SDs apart are one peak without the criterion
    HumpG2,             // "humpg2": a broad peak below the G1 whose G2 the counts show is a population
    BroadBelow,         // "broadbelow": a broad peak the one cycle leaves out at D.I. 0.4 to 0.7 is tried
    G2OffRatio,         // "g2ratio": one cycle's G2 fitted far off its G1's ratio tried as a population
    ExplainedLastFit,   // "lastexplained": the place-explained question asked on the fit after the last refit
    G1BelowWindow,      // "g1window": a G1 moved below the kept background windows sets them again
    MovedG1G2Cells,     // "movedg2": a population whose G1 was moved below its G2/M peak counts that peak's cells as its own
    BroadOnG1,          // "broadong1": a population far broader than the diploid G1 standing on it folded
    FailedTrial,        // "failedtrial": a population tried beside a passing one cycle that ends on the diploid G2 and fails the check folded
    FailedFold,         // "failedfold": a population folded from two cycles that failed the check explains no peak below the diploid G2
    ExchangeG2,         // "g2exchange": two cycles' diploid G2 off its ratio beside a population at that G2's place fitted again exchanged
    DebrisG2Peak,       // "debrispeak": under heavy debris a tetraploid G2 of fewer cells is its own where the criterion shows its peak beyond the own doublets
    G2Shoulder,         // "g2shoulder": a population tried and folded on the diploid G2's flank, where that G2's shape explains the counts, explains the place left out
    OwnWidth,           // "ownwidth": a population with a cycle between the G1 and G2 is a peak of its own judged at its own width
    TrialAfterShape,    // "aftershape": a population tried beside the G1 that was its shape leaves the first fit's G2 side one trial
    BroadNearG1,        // "broadnear": a broad peak the one cycle leaves out between D.I. 0.7 and the G1 is tried
    ShapeOwnWidths,     // "shapewidths": two peaks of unlike widths are also read each at its own width against one shaped peak
    SPhasePeak,         // "sphasepeak": a peak inside the one cycle's S phase, well above both its ends, is tried as a population
    FitOverFailedModel, // "fitshown": two cycles that passed are shown where the confidence model shown ran away from them
    HighG2Peak,         // "highpeak": a peak the one cycle leaves out at D.I. 3.25 to 3.6 holding half the diploid G2's cells is tried as a population
    OffScaleG2,         // "offscaleg2": a population whose G2 lies beyond the fitted channels is moved from a G2/M peak without its G2 share asked
    G1BelowSearch,      // "g1search": a failed one cycle beside a G1 below the first peak search's start is fitted again from that G1
    Count
};
bool VerdictRuleOn(VerdictRule rule);
// Switches off the rules named (comma-separated, names above); false where a name is unknown.
// An empty text switches every rule on.
bool SwitchVerdictRulesOff(const char* names);
// The rules that decided something since the last call (comma-separated names): a rule that did
// not can change nothing when switched off, so a measuring run need not try it there.
std::string TakeFiredVerdictRules();

// ---- The comparison of explanations -----------------------------------------------------------

// Whether a peak-shaped excess of the counts at channel value `centre` beside the G1 peak of the
// current one-cycle fit is the G1 peak's own shape: an excess as close as a tail's reaches is
// compared, and two peaks fitted there three G1 SDs apart or more are two populations.
bool ExcessIsG1PeakShape(double centre);

// Whether a peak above the diploid G2 of the current fit, at channel value `m` with SD `s`, is a
// peak of its own beyond the sample's own aggregates: the doublets and triplets of its cells
// (each scale free) with a peak there explain the counts around it better than the aggregates
// alone, by the criterion. True where nothing can be told.
bool PeakBeyondOwnAggregates(double m, double s);

// Whether a population's G2 peak at channel value `g2` (the population's CV) stands inside the
// fitted channels and is a peak of its own beyond the sample's own doublets there (as
// `PeakBeyondOwnAggregates` asks, the triplets left out); false where it stands beyond them.
bool G2PeakBeyondOwnAggregates(double g2, double cv);

// Whether an excess at `centre` stands where an apoptotic hump stands: below the G1 at `g1` (SD
// `g1sd`), apart from its lower flank. Such an excess is tried as a population even where a
// tailed G1 would fit it: the two cycles then show a population, or the hump that is fitted as
// the apoptotic peak.
bool ExcessStandsBelowG1(double centre, double g1, double g1sd);
