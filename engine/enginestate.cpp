/*
 * Defines the storage the engine's labels share and pass results through, and returns it to zero
 * for tests. Modules with private statics add a callback at static initialization, and
 * ResetEngineGlobals() clears the blocks and globals first, then runs those callbacks. The tables
 * are left empty, so start-up has to run again before a fit.
 */
#include "engine/enginestate.h"

#include <cstring>
#include <vector>

char MessageText[260];
char SuggestionText[7][100];

int16_t lgMenuLoop;
int16_t lgDataRead;
int16_t iNumFiles;
int16_t lgSeriesActive;
int16_t iSeriesStep;
int16_t lgSeriesNext;
int16_t iSeriesPeakMode;
int16_t lgBkgRepeatPass;
double dblPeakLowFraction;
int16_t iSearchStart;

double dblChiSquare;
double dblChiChange;
double dblChiTolerance;
double dblLambda;
Arr1<double, 4> dblChiHistory;
int16_t iIteration;
int16_t iMaxIteration;
int16_t iFitRetry;
int16_t lgFirstStep;

Arr1<double, 2001> ExpTable;
Arr1<float, kChannels> XDATA;
Arr1<float, kChannels> YDATA;
Arr1<float, kChannels> SlicedShape;

int16_t lgSlotChanged;
int16_t lgSameSlot;
DnaWalkPosition (*gReadDnaWalk)() = nullptr;

double dblBadPct[4];
double dblBadRow[4];

namespace {
// A function-local static is built on first use, so registrations in other source files can run
// before this file's own globals are initialized.
std::vector<void (*)()>& ResetList() {
    static std::vector<void (*)()> list;
    return list;
}

template <class T>
void Zero(T& x) {
    // The reference keeps array types whole: Zero(MessageText) clears 260 bytes, not a pointer's
    // size. T must be plain data for which all-zero bytes are valid.
    std::memset(static_cast<void*>(&x), 0, sizeof(T));
}
}  // namespace

EngineResetRegistration::EngineResetRegistration(void (*reset)()) { ResetList().push_back(reset); }

// test seam: the engine's blocks reset between tests
void ResetEngineGlobals() {
// ZERO_PAIR(cHistData) becomes Zero(cHistData); Zero(cHistData_Saved); so the uses below need no
// semicolon.
#define ZERO_PAIR(name) \
    Zero(name);         \
    Zero(name##_Saved);
    ZERO_PAIR(cResultBlock)
    ZERO_PAIR(cHistData)
    ZERO_PAIR(cPanelColors)
    ZERO_PAIR(cCurveSelect)
    ZERO_PAIR(cDataFileInfo)
    ZERO_PAIR(DataFileNameRec)
    ZERO_PAIR(cSampleTexts)
    ZERO_PAIR(cBatchInfo)
    ZERO_PAIR(cDataVars)
    ZERO_PAIR(cStatFileNames)
    ZERO_PAIR(cTicFlags)
    ZERO_PAIR(cScaleFlags)
    ZERO_PAIR(cFlagChars)
    ZERO_PAIR(cStateWord)
    ZERO_PAIR(cMenuPermission)
    ZERO_PAIR(cRegionPolygons)
    ZERO_PAIR(RegionMask2D)
    ZERO_PAIR(cFitArrays)
    ZERO_PAIR(cFitParams)
    ZERO_PAIR(cFitMisc)
    ZERO_PAIR(cFitWeights)
    ZERO_PAIR(cCurveArrays)
    ZERO_PAIR(cFitOptions)
    ZERO_PAIR(cPeakParams)
    ZERO_PAIR(cPeakMarks)
    ZERO_PAIR(cBkgParams)
    ZERO_PAIR(cExcludeRegions)
    ZERO_PAIR(cModelSets)
    ZERO_PAIR(cModelSelect)
    ZERO_PAIR(cModelStats)
    ZERO_PAIR(cModelExtras)
    ZERO_PAIR(cCycleStats)
    ZERO_PAIR(cHistStats)
    ZERO_PAIR(cAnalysisVars)
    ZERO_PAIR(cAnalysisRange)
    ZERO_PAIR(cConfidenceLogic)
    ZERO_PAIR(cRegionStats)
#undef ZERO_PAIR
    Zero(cShowFlags);
    Zero(cRunControl);
    Zero(FitPassFlags);
    Zero(DataFileValid);

    Zero(MessageText);
    Zero(SuggestionText);
    lgMenuLoop = lgDataRead = iNumFiles = 0;
    lgSeriesActive = iSeriesStep = lgSeriesNext = 0;
    iSeriesPeakMode = lgBkgRepeatPass = 0;
    dblPeakLowFraction = 0;
    iSearchStart = 0;
    dblChiSquare = dblChiChange = dblChiTolerance = dblLambda = 0;
    Zero(dblChiHistory);
    // With iIteration at 0, CITERATE_FIT takes its first-call branch at label 1583 and sets the
    // limit, tolerance and history itself.
    iIteration = iMaxIteration = iFitRetry = lgFirstStep = 0;
    Zero(ExpTable);
    Zero(XDATA);
    Zero(YDATA);
    Zero(SlicedShape);
    Zero(dblBadPct);
    Zero(dblBadRow);
    lgSlotChanged = lgSameSlot = 0;

    // Callbacks may set values other than zero, as ResetFitCheck does; their order across source
    // files is unspecified, so none may rely on another.
    for (auto* reset : ResetList()) reset();
}
