#include "support/engineroad.h"

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/resultcheck.h"
#include "engine/verdict.h"

namespace testsupport {
namespace {

// The default models of the settings file: seven option letters (G2 CV, aneuploid CV, G2/G1,
// added CV, background refit, aggregates, sliced nuclei) and the S-phase order.
const char* const kDefaultModels[6] = {"NNNNYNY0", "NNNNYNY0", "NNANYNY0", "NNCNYYY0", "NNNNYNY1", "YYNYYNY1"};

}  // namespace

void StartEngineWithDefaultSettings() {
    CINIT_COMPUTE();
    cDataVars.DataRange = 256;
    cDataVars.dblG2G1Ratio = 2.0;
    cDataVars.SearchLo = 0.1;
    cModelSets.dblDefaultG21 = 2.0;
    for (int slot = 1; slot <= 6; ++slot) {
        for (int option = 0; option < 7; ++option)
            cModelSets.SlotOption(option, slot) = kDefaultModels[slot - 1][option];
        cModelSets.SlotSOrder(slot) = static_cast<int16_t>(kDefaultModels[slot - 1][7] - '0');
    }
    cFitOptions.OptG2CV = 'N';
    cFitOptions.OptAnCV = 'N';
    cFitOptions.OptG2G1 = 'N';
    cFitOptions.OptAddedCV = 'N';
    cFitOptions.OptBkgRefit = 'Y';
    cFitOptions.OptAggregates = 'N';
    cFitArrays.cSlicedNuclei = 'Y';
    cFitArrays.iSOrder = 0;
    cModelSelect.iAutoSlot = 4;
    cModelSets.iAutoModelSlot = 4;
    cModelSelect.iDrawnSlot = 1;
    cFlagChars.NFormat = 'D';
    cAnalysisVars.Shadechar = 'N';
    cAnalysisVars.errchar = 'N';
    cAnalysisVars.interpchar = 'Y';
}

int16_t HandOverHistogram(const SyntheticHistogram& h) {
    PlaceInEngine(h);
    cHistStats.NewHistogramFlag = 1;
    cHistStats.FileNumber = 1;
    cFitWeights.WeightFlags[3] = 1;
    TextClear(cFitMisc.LinearFileName);
    states = 110;
    return SendPair(1, 5);
}

int16_t SendPair(int16_t menu, int16_t choice) {
    int16_t done = 0;
    CRUN_COMPUTE(&menu, &choice, &done);
    return states;
}

FitRun FitModel(int16_t choice, bool automatic, int maxSteps) {
    FitRun run;
    if (automatic) return AutoFit(maxSteps);
    cModelSelect.lgAutomatic = 0;
    states = 639;
    SendPair(99, choice);  // peak detection, then the wait at the main choice
    for (int k = 0; k < maxSteps && (states == 4950 || states == 1583); ++k) {
        SendPair(7, 1);
        if (states == 1583) ++run.steps;
    }
    // The pair after the engine has left 1583 completes the fit (statistics, texts, curves).
    if (states == 1585 || states == 1584) SendPair(7, 1);
    run.finalState = states;
    run.converged = states == 8001;
    return run;
}

namespace {

// Steps an automatic fit to its end: while the engine stands at 1583, then the call that
// completes it, which may start it again with other cycles.
void StepAutomaticFit(int maxSteps, FitRun& run) {
    for (int pass = 0; pass <= kMaxAutomaticRefits; ++pass) {
        for (int k = 0; k < maxSteps && states == 1583; ++k) {
            SendPair(7, 1);
            ++run.steps;
        }
        SendPair(7, 1);
        if (states != 1583) break;
    }
}

// The fitted G2/G1 ratios become the ratios the confidence models keep fixed; then the confidence
// models as the document runs them: model 1 (already fitted, so the pass goes on), then models 2
// to 6, each stepped while the engine stands at 8002.
void FitConfidenceModels(int maxSteps) {
    cModelSets.dblG21B = cAnalysisVars.dblDipG2G1;
    cModelSets.dblG21An1 = cAnalysisVars.dblAn1G2G1;
    cModelSets.dblG21An2 = cAnalysisVars.dblAn2G2G1;
    cScaleFlags.lgAutoConfidence = 1;
    cModelSets.iStatsSlot = 0;
    SendPair(99, 8);
    states = 8001;
    for (int slot = 2; slot <= 6; ++slot) {
        if (FitPassFlags(slot) == 0) {
            cScaleFlags.lgAutoConfidence = 1;
            SendPair(99, 8);
            if (states != 8001) {
                for (int k = 0; k < maxSteps && states == 8002; ++k) SendPair(7, 1);
                SendPair(99, 8);
            }
        }
        if (states == 8003) states = 8001;
    }
}

}  // namespace

FitRun AutoFit(int maxSteps) {
    FitRun run;
    // As the AutoFit command: automatic mode, one (7, 1) that runs detection, the background fit
    // and the first step, more while the engine stands at 1583, then one to finish the fit.
    cModelSelect.lgAutomatic = 1;
    states = 639;
    SendPair(7, 1);
    StepAutomaticFit(maxSteps, run);
    FitConfidenceModels(maxSteps);
    // A model shown that takes a population for the diploid G2 starts the analysis again
    // without it: fitted and its confidence models fitted as before.
    for (int again = 0; again < kMaxAutomaticRefits && states == 1583; ++again) {
        StepAutomaticFit(maxSteps, run);
        FitConfidenceModels(maxSteps);
    }
    run.finalState = states;
    run.converged = states == 8001;
    return run;
}

std::string InterpretationText() {
    std::string all;
    for (int i = 1; i <= cResultBlock.InterpLineCount; ++i) all += std::string(TextView(cResultBlock.InterpLines(i))) + "|";
    return all;
}

}  // namespace testsupport
