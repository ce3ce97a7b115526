// Result checks, confidence steps and the hand-over to the next data.
#pragma once

#include <cstdint>

#include "engine/fitcheck.h"

void CRESET_RESULTS();      // 2919
void CCHECK_ANEUPLOID();    // 7900
void CCONFIDENCE_STEP();    // 8001/8002/9111 with choice 8
void CMODEL_SLOT_STEP();    // 8001/8002/9111 with any other choice
void CSTEP_8151();          // 8151
void CSTEP_8249();          // 8249, 8255
void CSTEP_9999_RESET();    // 9999

// Plausibility of the aneuploid cycles of a series fit: *implausible = 1 reduces `PeakMode`.
void CANEUPLOID_PLAUSIBLE(int16_t* implausible);

// What an automatic run does with a fit whose figures were just computed, and why.
enum class AutomaticNext { Keep, FewerCycles, AddPopulation, SwapPopulations, ApoptoticPeak };
enum class AutomaticWhy {
    None,
    CyclesImplausible,          // the first fit's aneuploid cycles fail the plausibility tests
    TallestPeakUnfitted,        // one cycle counts the histogram's tallest peak as S phase
    PeakUnfitted,               // one cycle leaves a peak-shaped excess of the counts out
    G1OfTwoPopulations,         // one cycle's G1 peak is two peaks of two populations
    ShownModelFoldsPopulation,  // the model shown takes a population for the diploid G2
    ShownModelLeavesPeakOut,    // the one cycle shown (after a failed first fit) leaves a peak out
    LowestG1IsDiploid,          // a population tried ends below the diploid G1: the two exchange
    PopulationIsPeakShape,      // the second population beside the diploid G1 is only the G1 peak's shape
    BroadPeakBelowG1,           // the lowest "population" is a broad hump without a cycle: apoptotic
    TriedPeakWasDiploidG2,      // the excess a population was tried at is the diploid G2's flank
    FourCPeakMissed,            // one cycle misses its 4C peak as no peak shape explains: a population there
    PopulationWithoutCycle,     // a population with next to no G2 and most of its cells in S: one population
};
struct AutomaticVerdict {
    AutomaticNext next = AutomaticNext::Keep;
    AutomaticWhy why = AutomaticWhy::None;
    bool afterModels = false;  // judged on the model shown after the confidence models
    int folded = 0;            // the population taken as the diploid G2, or dropped as no cycle (1 or 2); 0 none
    double addAt = 0.0;        // channel value of the peak to fit as a population (or as the
                               // apoptotic peak)
    bool forgetUnfitted = false;  // the peak kept as left out is no peak of its own
};

// What the automatic run has done so far: a population tried (once a run), the two populations
// of a tried one exchanged (once a run).
struct AutomaticRun {
    bool populationTried = false;
    bool populationsSwapped = false;
    // Where a population was tried that the fit moved away onto the diploid G2 peak, which was
    // then taken as that G2: channel value of the place tried, 0 when none.
    double triedPeakMovedToG2 = 0.0;
};

// The one place that decides what an automatic run does with the current fit (work blocks; the
// first fit while `lgConfidenceDue` is set, else the model shown after the confidence models):
// keep it, fit again with one cycle fewer (implausible cycles, a population taken for the
// diploid G2, a second population that is only the shape of one G1 peak), fit again with a peak the fit left out as a population, or fit again with the two
// populations exchanged where a population tried ends with its G1 below the diploid G1 (detection
// puts the populations in G1 order, the lowest the diploid one), or with one cycle and an
// apoptotic peak where the lowest population is a broad hump below the G1. `fault` is the fit check's
// verdict on the same figures, a peak-shaped excess over one cycle included (`PeakUnfitted`).
AutomaticVerdict JudgeAutomaticFit(FitFault fault, const AutomaticRun& run);

// Judges the fit whose figures were just computed, when an automatic run outside a series fitted
// it (before a failed fit's figures are marked as not computed): label 7900 then fits again, with
// one cycle fewer when its aneuploid cycles are implausible (or, after the confidence models,
// when the model shown takes a population for the diploid G2), or with the histogram's tallest
// peak as a population when one cycle counted it as S phase. `fault` is the fit check's verdict
// on the same figures.
void NoteAutomaticPlausibility(FitFault fault);

// An automatic run fits again at most this often after its first fit: its callers step that
// many refits at most.
constexpr int kMaxAutomaticRefits = 4;

// A new model choice: the automatic run's refits start again and no population is folded.
void StartAutomaticVerdicts();

// A new analysis of the histogram: the folded-peak record that documents of earlier versions
// carry is cleared, so that no saved analysis holds another fit's record.
void ForgetFoldedPeak();

// Whether aneuploid population 1 or 2 of the current fit is the diploid G2: a G1 peak less than
// two diploid G1 SDs from the diploid G2 without a cycle of its own there (an S phase and a G2 at
// twice its G1 holding more cells than aggregates leave there; the two peaks cannot be told
// apart), or a G1 peak on the diploid G2 of a cycle whose G2 holds no cells (which the fit gave to
// the G1 overlapping it) unless it has such a cycle. A population with its own cycle there is a
// near-tetraploid population.
bool DiploidG2WithoutItsCells(int population);

// Chooses the model slot to show and restores its parameters and options.
void CSELECT_MODEL_SLOT();
