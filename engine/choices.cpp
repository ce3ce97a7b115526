// The labels where an analysis starts, waits for the caller's (or the automatic run's) choice
// and acts on it, the background-fit road, and the command-permission table through which the
// engine tells the document and the view which commands make sense now.
//
// A label that finds a choice it has no rule for leaves `states` where it is and stops: the
// engine then waits for the next pair instead of running the same label again and again.
#include "engine/choices.h"

#include <algorithm>

#include "engine/blocks.h"
#include "engine/curves.h"
#include "engine/enginestate.h"
#include "engine/peakanalysis.h"
#include "engine/peakdetect.h"
#include "engine/resultcheck.h"
#include "engine/verdict.h"

namespace {

MenuRequestFlags gRequests;
InputRunCountersReader gCountersReader = nullptr;

// Extra background passes taken since the road started at 1090. A pass whose fit could not set
// its windows would otherwise send the road back to 1910 for ever.
int16_t gBkgExtraPasses = 0;

// The background road has run for the current model choice. An automatic run whose background
// fit cannot set its windows (too little data) then goes on to the cycle fit instead of asking
// for the background fit again and again.
int16_t gBkgRoadTried = 0;

void ResetChoiceStatics() {
    gRequests = MenuRequestFlags{};
    gBkgExtraPasses = 0;
    gBkgRoadTried = 0;
}
EngineResetRegistration gResetChoices(&ResetChoiceStatics);

void Continue() { lgContinue = 1; }

// Ends the call at a label that waits for the next pair's choice.
void WaitAt(int16_t label) {
    states = label;
    lgContinue = 0;
    cRunControl[6] = 1;
    cRunControl[7] = 1;
}

void SetPermission(int code, int16_t value) {
    const int ix = PermissionIndex(code);
    if (ix >= 0) cMenuPermission.Enable[ix] = value;
}

// Code 102 (more data after this histogram): A = files remain in the run, B = the last file has
// DNA windows left. The start of an analysis enables it when only B holds.
void EnableMoreDataByRule() {
    const InputRunCounters c = CurrentInputRunCounters();
    const int16_t fileNo = cHistStats.FileNumber;
    const bool a = iNumFiles > 0 && fileNo < iNumFiles;
    const bool b = fileNo == iNumFiles && c.DnaIndex < c.DnaCount;
    if (!a && b) SetPermission(102, 1);
}

bool IsAutomatic() { return cModelSelect.lgAutomatic != 0; }

// The main choice starts the fit (or restarts the analysis for 601).
void StartFit(int16_t choice) {
    states = 1581;
    if (choice == -2) cPeakMarks.lgNewAnalysis = 1;
    if (choice == 601) {
        states = 600;
        cPeakMarks.lgNewAnalysis = 1;
    }
    Continue();
    for (int code : {203, 303, 304, 601}) SetPermission(code, 0);
}

}  // namespace

void FitBackgroundAgain() {
    cPeakParams.lgBkgWindowsSet = 0;
    gBkgRoadTried = 0;
}

void SetInputRunCountersReader(InputRunCountersReader reader) { gCountersReader = reader; }

bool HasInputRunCountersReader() { return gCountersReader != nullptr; }

InputRunCounters CurrentInputRunCounters() { return gCountersReader ? gCountersReader() : InputRunCounters{}; }

// test seam: the engine's menu requests, for inspection
const MenuRequestFlags& CurrentMenuRequests() { return gRequests; }

// test seam: the engine's own permission of a code, for inspection
int16_t CMENU_PERMISSION(int16_t code) {
    const int ix = PermissionIndex(code);
    return ix >= 0 ? cMenuPermission.Enable[ix] : 0;
}

void CSET_FIT_OPTION(char* option) {
    *option = 'Y';
    cBkgParams.lgBkgPending = 1;
}

void CTOGGLE_FIT_OPTION(char* option) {
    if (*option == 'Y') {
        *option = 'N';
    } else {
        CSET_FIT_OPTION(option);
    }
}

// 600: start of an analysis (also run by the input engine after a read).
void CSTART_ANALYSIS() {
    gBkgRoadTried = 0;
    for (auto& e : cMenuPermission.Enable) e = 0;
    SetPermission(101, 1);
    EnableMoreDataByRule();
    for (int code : {103, 104, 406}) SetPermission(code, 1);

    cFitArrays.lgThirdCycle = 0;
    cModelSets.lgConfidenceDue = 1;

    const bool keepModel = cPeakMarks.lgNewAnalysis == 0;
    int16_t detectLabel = 0;
    if (keepModel && cPeakParams.PeakMode[0] != '\0') {
        switch (cPeakMarks.iPeakMode) {
        case 1: detectLabel = 700; break;
        case 2: detectLabel = 858; break;
        case 3: detectLabel = 900; break;
        case 4: detectLabel = 951; break;
        case 5: detectLabel = 950; break;
        default: break;  // a mode text without a valid number keeps no model
        }
    }
    if (detectLabel == 0 && keepModel && cFlagChars.AutoDetectCycle == 'Y') detectLabel = 950;

    if (detectLabel != 0) {
        states = detectLabel;
    } else {
        SetPermission(101, 1);
        SetPermission(203, 1);
        EnableMoreDataByRule();
        SetPermission(202, cHistStats.FileNumber == 1 ? 1 : 0);
        states = 615;
    }
    SetPermission(201, 1);
    Continue();
}

// 615: the input engine's next gate, or the wait for the model choice.
void CNEXT_IN_SERIES() {
    const InputRunCounters c = CurrentInputRunCounters();
    if (c.Regate != 0 && c.DnaRun == 0) {
        states = 11;
        lgContinue = 0;
        return;
    }
    SetPermission(101, 1);
    EnableMoreDataByRule();
    SetPermission(203, 1);
    SetPermission(202, cHistStats.FileNumber == 1 ? 1 : 0);
    WaitAt(639);
}

// 639: the model choice.
void CSELECT_MODEL() {
    gBkgRoadTried = 0;
    StartAutomaticVerdicts(IsAutomatic() && !lgSeriesActive);
    int16_t next = 0;
    switch (iChoice) {
    case 1: next = 700; break;  // one cycle
    case 2: next = 951; break;  // two cycles
    case 3: next = 950; break;  // three cycles
    case 4: next = 800; break;  // added peak
    case 5: next = 900; break;  // synchronous S phase
    default:
        if (iChoice == -1 || IsAutomatic()) next = 649;  // automatic detection
        break;
    }
    if (next == 0) {
        // No rule for this choice: wait here for another one.
        WaitAt(639);
        return;
    }
    states = next;
    const int16_t req = cHistStats.iCycleRequest;
    if (req == -1 || req == -2 || req == -3) {
        lgContinue = 0;
    } else {
        Continue();
    }
}

// 1005: the peak-label step is to run again before the wait at 2000.
void CSTEP_1005() {
    cPeakParams.lgLabelPending = 1;
    states = 2000;
    Continue();
}

// 2000: after peak detection; waits at 4950 unless the run is automatic.
void CWAIT_2000() {
    for (int code : {301, 302, 303, 304, 601, 701}) SetPermission(code, 1);
    cPeakParams.lgLabelPending = 0;
    if (IsAutomatic()) {
        states = 4950;
        iChoice = (cPeakParams.lgBkgWindowsSet || gBkgRoadTried) ? 701 : 1090;
        Continue();
    } else {
        WaitAt(4950);
    }
}

// 4950: the main choice.
void CMENU_CHOICE() {
    gRequests = MenuRequestFlags{};
    const int16_t choice = iChoice;
    cHistStats.iCycleRequest = choice;

    switch (choice) {
    case 1090:
        states = 1090;
        Continue();
        return;
    case 701:
        StartFit(choice);
        return;
    case 601:
        cModelSelect.lgAutomatic = 0;
        StartFit(choice);
        return;
    default:
        break;
    }

    int16_t* request = nullptr;
    switch (choice) {
    case 1040: request = &gRequests.ReqDipPeak; break;
    case 1045: request = &gRequests.ReqAn1Peak; break;
    case 1047: request = &gRequests.ReqAn2Peak; break;
    case 1050: request = &gRequests.ReqPeakFit; break;
    case 1055: request = &gRequests.ReqAn1Fit; break;
    case 1057: request = &gRequests.ReqAn2Fit; break;
    case 1070: request = &gRequests.ReqPeak1070; break;
    case 1100: request = &gRequests.ReqPeak1100; break;
    case 1110: request = &gRequests.ReqPeak1110; break;
    default: break;
    }
    if (request) {
        *request = 1;
        states = 1009;
        Continue();
        return;
    }

    if (choice < 0) {
        StartFit(choice);
        return;
    }

    if (IsAutomatic()) {
        states = 1090;
        Continue();
        return;
    }
    // In a series run with automatic cycle detection no choice that reaches here has an effect.
    const bool seriesAuto = lgSeriesActive != 0 && cFlagChars.AutoDetectCycle == 'Y';
    if (choice == 4000 && !seriesAuto) iSeriesStep = static_cast<int16_t>(iSeriesStep + 2);
    WaitAt(4950);
}

// 1009, 1041, 1046, 1047: a peak was edited in the view or a dialog; check it and wait again.
void CMANUAL_PEAK() {
    PeakParams& p = cPeakParams;
    AnalysisVars& v = cAnalysisVars;
    int16_t* rangeEnd = &cAnalysisRange.LastChan;
    int16_t* rangeStart = &cAnalysisRange.FirstChan;

    auto checkDiploid = [&] {
        gRequests.ReqDipPeak = 0;
        int16_t mode = std::min<int16_t>(cPeakMarks.iPeakMode, 4);
        CCHECK_G1_RANGE(&p.dblDipG1Mean, &p.dblDipG2Mean, &v.dblDipCV, &p.dblAn1G1Mean, &p.dblAn1G2Mean,
                        &v.dblAn1CV, &mode, rangeEnd, rangeStart);
    };
    MenuRequestFlags& r = gRequests;
    if (r.ReqDipPeak) {
        checkDiploid();
    } else if (r.ReqAn1Peak) {
        r.ReqAn1Peak = 0;
        int16_t mode = 4;
        CCHECK_G1_RANGE(&p.dblAn1G1Mean, &p.dblAn1G2Mean, &v.dblAn1CV, &p.dblDipG1Mean, &p.dblDipG2Mean,
                        &v.dblDipCV, &mode, rangeEnd, rangeStart);
    } else if (r.ReqAn2Peak) {
        r.ReqAn2Peak = 0;
        int16_t mode = cPeakMarks.iPeakMode;
        CCHECK_G1_RANGE(&p.dblAn2G1Mean, &p.dblAn2G2Mean, &v.dblAn2CV, &p.dblDipG1Mean, &p.dblDipG2Mean,
                        &v.dblDipCV, &mode, rangeEnd, rangeStart);
    } else if (r.ReqPeakFit) {
        r.ReqPeakFit = 0;
        lgPeakFitDone = 1;
    } else if (r.ReqAn1Fit) {
        r.ReqAn1Fit = 0;
    } else if (r.ReqAn2Fit) {
        r.ReqAn2Fit = 0;
    } else if (r.ReqPeak1070) {
        r.ReqPeak1070 = 0;
    } else if (r.ReqPeak1110) {
        r.ReqPeak1110 = 0;
    } else if (r.ReqPeak1100) {
        // nothing further; this flag stays set until the next main choice
    } else {
        checkDiploid();  // no request at all: check the diploid peak
    }
    WaitAt(4950);
}

// 1090: start of the background-fit road.
void CSTEP_1090() {
    gBkgExtraPasses = 0;
    gBkgRoadTried = 1;
    if (cPeakParams.lgBkgWindowsSet == 0 && lgSeriesActive == 0 && lgSeriesNext == 0) {
        iSeriesStep = 1;
        lgBkgRepeatPass = 1;
    }
    states = 70;
    Continue();
}

// 70: the display range, then the background fit (automatic, series or B.A.D. off) or the
// interactive road through 9990.
void CSTEP_70() {
    cModelSets.lgDebrisRedo = 1;
    if (IsAutomatic() || lgSeriesActive != 0 || cFitOptions.OptDebris != 'Y') {
        const HistStats& h = cHistStats;
        const bool keptWindowsInside = cPeakParams.lgBkgWindowsSet != 0 &&
                                       h.iBkgLowFirst >= cAnalysisRange.FirstChan &&
                                       h.iBkgHighLast <= cAnalysisRange.LastChan;
        if (!keptWindowsInside) CDISPLAY_RANGE();
        states = 20;
    } else {
        states = 9990;
    }
    Continue();
}

// 20: a background fit is pending.
void CSTEP_20() {
    cBkgParams.lgBkgPending = 1;
    cPeakParams.lgLabelPending = 1;
    states = 1900;
    Continue();
}

// 1900: waits at 1910 unless the run is automatic or a repeat is pending.
void CWAIT_1900() {
    if (cPeakMarks.lgRepeatFit != 0 || IsAutomatic()) {
        states = 1910;
        Continue();
    } else {
        WaitAt(1910);
    }
}

// 1910: the background-fit menu.
void CFIT_MENU() {
    const int16_t choice = iChoice;
    cHistStats.iCycleRequest = choice;
    if (choice == 701 || IsAutomatic() || cPeakMarks.lgRepeatFit != 0) {
        states = 2500;
        if (cFitOptions.OptNoisePeakDefault == 'Y') cFitOptions.OptNoisePeak = 'Y';
        Continue();
        return;
    }

    auto redoBoth = [] {
        cModelSets.lgAggregateRedo = 1;
        cModelSets.lgDebrisRedo = 1;
    };
    switch (choice) {
    case 3:
        cModelSets.lgAggregateRedo = 1;
        break;
    case 4:
        // Sent by no caller. Element 1 of the background switches makes it act as choice 1;
        // element 0 makes it wait; otherwise the pending background fit is dropped and the
        // engine waits here (it never tests the same choice again in a loop).
        if (cBkgParams.BkgShorts[1] != 0) {
            redoBoth();
        } else if (cBkgParams.BkgShorts[0] == 0) {
            cBkgParams.lgBkgPending = 0;
        }
        break;
    case 5:
        CTOGGLE_FIT_OPTION(&cFitOptions.OptNoisePeak);
        cModelSets.lgAggregateRedo = 1;
        // Marks that the noise-peak option changed while a background fit was pending.
        if (cBkgParams.lgBkgPending != 0) cBkgParams.BkgShorts[0] = 1;
        break;
    case 6:
    case 7:
    case 8:
        break;
    default:  // 1, 2 and every choice outside 1..8
        redoBoth();
        break;
    }
    WaitAt(1910);
}

// 2900: after an accepted background fit: keep its result, or go round for another pass.
void CSTEP_2900() {
    if (cPeakParams.lgBkgWindowsSet != 0 || lgBkgRepeatPass == 0 || lgSeriesActive != 0 ||
        gBkgExtraPasses >= 1) {
        const char keep = cPeakParams.lgBkgWindowsSet != 0 ? 'Y' : 'N';
        cFitOptions.OptDebris = keep;
        cFitOptions.OptDebrisRepeat = keep;
        cBkgParams.KeptSlicedFactor = cCurveArrays.SlicedFactor;
        states = 9990;
    } else {
        ++gBkgExtraPasses;
        iSeriesStep = static_cast<int16_t>(iSeriesStep - 2);
        states = 1910;
    }
    Continue();
}

// 9990: end of the background road; the dispatcher goes on to 1005 or 2000.
void CSTEP_9990() {
    if (lgBkgRepeatPass != 0) lgSeriesActive = 0;
    cHistStats.lgNoisePeak = (cFitOptions.OptDebris == 'Y' && cFitOptions.OptNoisePeak == 'Y') ? 1 : 0;
}
