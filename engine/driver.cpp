/*
 * Runs the compute engine as a state machine: `states` holds the current label, and `lgContinue`
 * tells whether it should run now. `CRUN_COMPUTE` turns a menu and choice pair into a label or a
 * direct action, then calls `FTRAN_OPS` until a handler stops asking to continue. The fit and
 * B.A.D. curves are held in double precision during a call and copied back to their float arrays
 * at the end. `CINIT_COMPUTE` fills the lookup tables and default options that the handlers rely
 * on.
 */
#include "engine/driver.h"

#include <cmath>

#include "engine/bkgfit.h"
#include "engine/blocks.h"
#include "engine/choices.h"
#include "engine/curves.h"
#include "engine/enginestate.h"
#include "engine/fititer.h"
#include "engine/histprep.h"
#include "engine/hooks.h"
#include "engine/interp.h"
#include "engine/modelslots.h"
#include "engine/panel.h"
#include "engine/peakdetect.h"
#include "engine/popstats.h"
#include "engine/resultcheck.h"
#include "engine/startest.h"

namespace {

void Continue() { lgContinue = 1; }

// Labels 8001, 8002, 9111: the confidence step with choice 8, otherwise the slot step.
void RunConfidenceOrSlotStep() {
    // The choice decides the path, not the label: all three labels come here. After a confidence
    // step, 8002 and 8003 wait for the user, while any other state is replaced by 2920 so the
    // statistics are computed again.
    if (iChoice == 8) {
        CCONFIDENCE_STEP();
        if (states == 8002 || states == 8003) {
            lgContinue = 0;
        } else {
            states = 2920;
            Continue();
        }
    } else {
        CMODEL_SLOT_STEP();
    }
}

void RunFitIteration() {
    // The flag is set after every iteration, whatever its outcome; `CINIT_DEFAULTS` clears it.
    CITERATE_FIT(&dblChiSquare);
    FitPassFlags(1) = 1;
}

void RunResultPanel() {
    cRegionStats.lgPanelValid = 1;
    CRESULT_PANEL();
}

void RunStep9990() {
    CSTEP_9990();
    // Set after the step has run, so the chain goes on even if the step cleared the flag. A
    // pending label leads to 1005 before the wait at 2000.
    lgContinue = 1;
    states = cPeakParams.lgLabelPending ? 1005 : 2000;
}

void RunStep9999() {
    CSTEP_9999_RESET();
    // `lgSeriesNext` is read after the reset. When set, it starts the series at step 1; either way
    // the engine goes on at label 10.
    if (lgSeriesNext) {
        lgSeriesActive = 1;
        iSeriesStep = 1;
    }
    states = 10;
    Continue();
}

using LabelFn = void (*)();

// Several labels may share one handler, which can then read `states` to tell them apart. Labels
// must be unique, because the search takes the first match.
struct LabelEntry {
    int16_t label;
    LabelFn fn;
};

// The complete label table of the compute engine.
constexpr LabelEntry kLabels[] = {
    {20, CSTEP_20},
    {70, CSTEP_70},
    {110, CPREP_HISTOGRAM},
    {111, CSET_DATA_RANGE},
    {200, CLOAD_WORK_ARRAYS},
    {250, RunResultPanel},
    {6004, RunResultPanel},
    {600, CSTART_ANALYSIS},
    {610, CFIND_FIRST_PEAK},
    {615, CNEXT_IN_SERIES},
    {639, CSELECT_MODEL},
    {649, CDETECT_PEAKS},
    {681, CDETECT_PEAKS},
    {700, CDETECT_PEAKS},
    {800, CDETECT_PEAKS},
    {858, CDETECT_PEAKS},
    {900, CDETECT_PEAKS},
    {950, CDETECT_PEAKS},
    {951, CDETECT_PEAKS},
    {1001, CPEAK_LABEL},
    {1005, CSTEP_1005},
    {1009, CMANUAL_PEAK},
    {1041, CMANUAL_PEAK},
    {1046, CMANUAL_PEAK},
    {1047, CMANUAL_PEAK},
    {1090, CSTEP_1090},
    {1581, CBEGIN_FIT},
    {1582, RunFitIteration},
    {1583, RunFitIteration},
    {1585, RunFitIteration},
    {1584, CFIT_FINISH},
    {1900, CWAIT_1900},
    {1910, CFIT_MENU},
    {2000, CWAIT_2000},
    {2500, CRUN_FIT},
    {2700, CCHISQ_BY_CHANNEL},
    {2799, CSTEP_2799},
    {2800, CFIT_PAUSE},
    {2850, CFIT_CHOICE},
    {2900, CSTEP_2900},
    {2919, CRESET_RESULTS},
    {2920, CCOMPUTE_STATS},
    {2930, CRESULT_TEXTS},
    {2940, CPLOT_ARRAYS},
    {2950, CDISPLAY_CURVES},
    {2960, CCOMPONENT_CURVES},
    {4950, CMENU_CHOICE},
    {7900, CCHECK_ANEUPLOID},
    {8001, RunConfidenceOrSlotStep},
    {8002, RunConfidenceOrSlotStep},
    {9111, RunConfidenceOrSlotStep},
    {8151, CSTEP_8151},
    {8249, CSTEP_8249},
    {8255, CSTEP_8249},
    {9990, RunStep9990},
    {9999, RunStep9999},
};

LabelFn FindLabel(int16_t label) {
    for (const auto& e : kLabels)
        if (e.label == label) return e.fn;
    return nullptr;
}

// Applies the pair table; choice 0 never reaches here.
void ApplyPair(int16_t menu, int16_t choice, int16_t* done) {
    // A branch that calls `Continue` without setting `states` resumes at the label where the
    // engine last stopped. Pairs not listed leave `lgContinue` at 0, so no label runs.
    switch (menu) {
    case 0:
        iChoice = choice;
        Continue();
        break;
    case 1:
        switch (choice) {
        case 1: states = 10; Continue(); break;
        // Only reports completion to the caller; no label is run.
        case 4: *done = 1; break;
        case 5: Continue(); break;
        case 6: states = 15; Continue(); break;
        case 7:
        case 8: states = 103; Continue(); break;
        // (1, 3) is sent by nobody. It is taken as doing nothing rather than as an unrequested
        // peak search, which would discard the peaks of the analysis in the blocks.
        default: break;
        }
        break;
    case 2:
        if (choice == 3) {
            // The request flag goes with label 610, so both must be set before the engine
            // continues.
            cScaleFlags.lgPeakSearchRequest = 1;
            states = 610;
            Continue();
        }
        break;
    case 3:
        switch (choice) {
        // Smoothing changes the raw histogram in place, so each further request smooths it again.
        case 2: CSMOOTH_HISTOGRAM(); break;
        case 3: CEXCLUDE_CHANNELS(cExcludeRegions.ExcludeLow, cExcludeRegions.ExcludeHigh); break;
        // (3, 91) raises the outer-loop flag with no label pending. The driver still returns:
        // its outer loop only goes round while a label asks to continue.
        case 91: lgMenuLoop = 1; break;
        default: break;  // (3, 1): curve round trip only
        }
        break;
    case 6:
        // Same form as the menu codes, menu times 100 plus choice: menu 6 with choice 1 gives 601.
        // Other choices keep the old `iChoice`.
        if (choice == 1) iChoice = 601;
        Continue();
        break;
    case 7:
        Continue();
        ApplyStepChoice(choice);
        break;
    case 99:
        iChoice = choice;
        Continue();
        break;
    default:
        break;
    }
}

}  // namespace

// test seam: whether a label is the engine's, for inspection
bool IsComputeLabel(int16_t label) { return FindLabel(label) != nullptr; }

// The order of the tests matters: at 8002 every choice becomes 8, even choice 1, which elsewhere
// gives 701. `RunConfidenceOrSlotStep` needs that 8 to take the confidence path. Anything
// unmatched becomes 9 and also turns automatic model selection off.
void ApplyStepChoice(int16_t choice) {
    if (states == 1910 && choice == -2) {
        states = 70;
        iChoice = -2;
    } else if (states == 8002) {
        iChoice = 8;
    } else if (choice == 1) {
        iChoice = 701;
    } else if (states == 2850 && choice == 2) {
        states = 2900;
        iChoice = 2;
    } else if (states == 8001 && choice == 10) {
        iChoice = 10;
    } else {
        iChoice = 9;
        cModelSelect.lgAutomatic = 0;
    }
}

void FTRAN_OPS() {
    TextFormat(MessageText, "calling FTRAN_OPS (Ccompute).  states=%i", static_cast<int>(states));
    EngineTrace(MessageText);
    // Cleared before the handler runs, so each handler must ask again to continue. An unknown
    // label therefore ends the loop instead of repeating.
    lgContinue = 0;
    if (LabelFn fn = FindLabel(states)) fn();
}

void CRUN_COMPUTE(int16_t* menu, int16_t* choice, int16_t* done) {
    // The handlers add to the double work arrays, so these are loaded from the float curves first.
    // This happens even for choice 0, when nothing else runs.
    for (int i = 1; i <= kChannels; ++i) {
        cFitMisc.FitCurveWork(i) = FitCurve(i);
        cFitMisc.BadCurveWork(i) = BadCurve(i);
    }
    lgContinue = 0;
    lgMenuLoop = 0;

    const int16_t entryDone = *done;
    // Starts from the caller's value, so `*done` changes only for the pair (1, 4).
    int16_t doneFlag = entryDone;
    if (*choice != 0) ApplyPair(*menu, *choice, &doneFlag);

    int labelsRun = 0;
    while (lgContinue) {
        // Exactly `kMaxLabelsPerCall` labels may run; the next one is refused. `states` still
        // names that label, and the curves are copied back below as after a normal stop.
        if (++labelsRun > kMaxLabelsPerCall) {
            // A chain that never waits: stop here rather than hang the program.
            TextFormat(MessageText, "compute engine stopped: label %i kept the engine running",
                       static_cast<int>(states));
            EngineTrace(MessageText);
            lgContinue = 0;
            break;
        }
        FTRAN_OPS();
    }

    for (int i = 1; i <= kChannels; ++i) {
        // Work values replace the float curves, so a handler that changes only `FitCurve` loses
        // its change here. That is why the curve code updates both.
        FitCurve(i) = static_cast<float>(cFitMisc.FitCurveWork(i));
        BadCurve(i) = static_cast<float>(cFitMisc.BadCurveWork(i));
    }
    *done = doneFlag;
}

void CRUN_MENU_CODE(int16_t code) {
    // Code 203 splits into menu 2 and choice 3, which starts the peak search at 610. A code ending
    // in 00 gives choice 0 and applies no pair.
    int16_t menu = static_cast<int16_t>(code / 100);
    iChoice = static_cast<int16_t>(code % 100);
    int16_t done = 0;
    // `iChoice` itself is passed as the choice. `ApplyPair` takes it by value, so it can overwrite
    // the global while still testing the original number.
    CRUN_COMPUTE(&menu, &iChoice, &done);
}

namespace {
constexpr float kFragmentValues[100] = {
    8.86f, 3.77f, 2.95f, 2.52f, 2.25f, 2.05f, 1.91f, 1.79f, 1.7f,  1.63f,
    1.56f, 1.5f,  1.46f, 1.41f, 1.38f, 1.34f, 1.31f, 1.29f, 1.26f, 1.23f,
    1.22f, 1.19f, 1.17f, 1.17f, 1.15f, 1.13f, 1.12f, 1.11f, 1.1f,  1.09f,
    1.075f, 1.07f, 1.06f, 1.05f, 1.05f, 1.04f, 1.04f, 1.03f, 1.03f, 1.02f,
    1.02f, 1.015f, 1.01f, 1.01f, 1.01f, 1.01f, 1.f,  1.f,  1.f,  1.f,
    1.f,  1.f,  1.f,  1.f,  1.01f, 1.01f, 1.01f, 1.01f, 1.015f, 1.02f,
    1.02f, 1.03f, 1.03f, 1.04f, 1.04f, 1.05f, 1.05f, 1.06f, 1.05f, 1.075f,
    1.09f, 1.1f,  1.11f, 1.12f, 1.13f, 1.15f, 1.17f, 1.17f, 1.19f, 1.22f,
    1.23f, 1.26f, 1.29f, 1.31f, 1.34f, 1.38f, 1.41f, 1.46f, 1.5f,  1.56f,
    1.63f, 1.7f,  1.79f, 1.91f, 2.05f, 2.25f, 2.52f, 2.95f, 3.77f, 8.86f,
};

// Entry 0 is the heading and the others are the findings. `CINIT_TABLES` copies exactly seven, so
// its loop must change with this count.
constexpr const char* kSuggestions[7] = {
    "Dorvane suggestions (a guideline only):",
    "No abnormal DNA content is observed.",
    "An aneuploid DNA content is observed.",
    "A near-diploid aneuploid DNA content is observed.",
    "A near-tetraploid aneuploid DNA content is observed.",
    "Multiple aneuploid DNA contents are observed.",
    "Near-tetraploid and near-diploid aneuploidies are observed.",
};
}  // namespace

void CINIT_TABLES() {
    // Entry i holds exp(-0.0045 (i - 1)), down to exp(-9) at 2001. Curve drawing scales q by about
    // 111.11 to get exp(-q/2): q = 4 reads entry 445, exp(-1.998). Changing the step or length
    // means changing those scales and limits as well.
    for (int i = 1; i <= 2001; ++i) ExpTable(i) = std::exp(-0.0045 * (i - 1));
    // The exponent is the double -0.6666666666 as written, not exactly -2/3.
    for (int i = 1; i <= kChannels; ++i)
        cCurveArrays.PowerTable(i) = static_cast<float>(24.0 * std::pow(static_cast<double>(i), -0.6666666666));
    // The source list counts from 0 and the table from 1.
    for (int i = 1; i <= 100; ++i) cCurveArrays.FragmentTable(i) = kFragmentValues[i - 1];
    for (int k = 0; k < 7; ++k) TextCopy(SuggestionText[k], kSuggestions[k]);
    cCurveArrays.SlicedFactor = 1.0f;
    cBkgParams.KeptSlicedFactor = 1.0f;
    TextCopy(cSampleTexts.DnaContentText, "DNA Content");
}

void CINIT_DEFAULTS() {
    for (int k = 1; k <= 6; ++k) FitPassFlags(k) = 0;
    cPeakParams.lgLinearAxis = 0;
    cFitOptions.OptDebris = 'N';
    cFitOptions.OptDebrisRepeat = 'N';
    cModelSets.lgConfidenceDue = 1;
    cPeakParams.lgBkgWindowsSet = 0;
    cPeakParams.lgBkgFitRan = 0;
    dblPeakLowFraction = 0.8;
    cFlagChars.Flag3 = 'Y';
    iSeriesPeakMode = 1;
    // Depends on `lgLinearAxis`, which was cleared above, so the start-up label is "DNA Content".
    TextCopy(cSampleTexts.XAxisLabel, cPeakParams.lgLinearAxis ? "DNA @ ^" : "DNA Content");
    lgSeriesActive = 0;
    lgSeriesNext = 0;
    cHistStats.SeriesOption = 'N';
    lgBkgRepeatPass = 0;
    // The input engine's Regate, DnaRun and DnaRunEnd live in its own blocks; it clears them at
    // its own start-up (they are zero until then).
    for (auto& e : cMenuPermission.Enable) e = 0;
    // Everything was switched off just before, so only these four menu codes are allowed at
    // start-up.
    for (int code : {101, 103, 104, 406}) cMenuPermission.Enable[PermissionIndex(code)] = 1;
    cMenuPermission.Enable[PermissionIndex(102)] = 0;
    CINIT_DONE();
}

void CINIT_DONE() {}

// Must run before the first compute call, since curve drawing reads `ExpTable`. Calling it again
// puts the options back to their defaults.
void CINIT_COMPUTE() {
    CINIT_TABLES();
    CINIT_DEFAULTS();
}
