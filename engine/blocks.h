// The compute engine's global blocks.
//
// Every block is a plain record of fixed-width fields in storage order, present once as the work
// copy the engine computes on and once as the saved copy (name + "_Saved") that the documents,
// dialogs and views read and write. Documents copy the saved blocks byte for byte and write them
// to their files; the host receives the result block raw. The layouts therefore must not change:
// every size and offset known from the file and host formats is asserted in blocks.cpp.
//
// Fields that nothing in the engine uses keep their place under an unusedN name.
#pragma once

#include <cstdint>

#include "engine/arrays.h"

constexpr int kChannels = 513;  // channel arrays: element 1 is channel 0, element 513 channel 512
constexpr int kFitParams = 28;  // the fit's parameter slots, 1-based

// ---------------------------------------------------------------------------------------------
// Result, histogram, data and control blocks
// ---------------------------------------------------------------------------------------------

// Curve numbers of ResultBlock::Curve.
enum CurveIndex : int {
    kFitCurve = 0,      // whole fit
    kBadCurve = 1,      // B.A.D. curve ("Noise")
    kRawHistogram = 2,  // the histogram being analysed
    kDipS = 3, kDipG1 = 4, kDipG2 = 5,
    kAn1S = 6, kAn1G1 = 7, kAn1G2 = 8,
    kAn2S = 9, kAn2G1 = 10, kAn2G2 = 11,
    kAddedPeakCurve = 12,
    kNoisePeakCurve = 13,
};

struct ResultBlock {
    Arr1<float, kChannels> Curve[14];
    char Reserved444[444];               // unused area; keeps the host's offsets below
    int32_t PanelLineTag[66];
    int32_t InterpLineCount;
    Arr1<char[80], 66> PanelLines;       // result-panel lines 1..66
    Arr1<char[64], 10> InterpLines;      // interpretation lines 1..10
    char BadSummaryLine[128];
    char SummaryCellsV[8][7][16];        // column 0..7, row 1..7: use SummaryCell()
    char ExportText[4634];
    char unused1;
    char SampleTexts[4][28];
    char unusedText[3712];
    char SampleTitle[25];
    char FitMessageTitle[128];
    char FitMessageText[128];
    float FitRecord[2][32];
    float cDdeData[15];

    // Summary table cell (column 0..7, row 1..7).
    char (&SummaryCell(int col, int row))[16] {
        TARLON_INDEX_CHECK(col >= 0 && col <= 7, col, 7);
        TARLON_INDEX_CHECK(row >= 1 && row <= 7, row, 7);
        return SummaryCellsV[col][row - 1];
    }
};

struct HistData {
    Arr1<float, kChannels> InputHistogram;
    int32_t TotalEvents;
    int16_t NumChannels;
    int16_t NumChannelsUsed;
    uint16_t Histogram2D[128 * 128];     // cell (y, x) at y*128 + x
    int32_t HistTotal;
    int32_t Interior2DTotal;
    int16_t Peak2DCount;
    int16_t Interior2DPeak;
    int16_t Hist2DSize;
    int16_t Peak2DX;
    int16_t Peak2DY;
};

struct PanelColors {
    int16_t iRangeLineColour;
    Arr1<int16_t, 66> PanelLineColour;
    Arr1<int16_t, 10> InterpLineColour;
    int16_t SummaryRowColour[10];
};

struct CurveSelect {
    int16_t ShadeStyle;
    int16_t NumPlotPoints;
    int16_t unused[2];
};

struct DataFileInfo {
    int16_t DataDims;
    int16_t unused1;
    char ReadStatus[20];
    char DataFileShortName[14];
    char DataFileTitle[260];
    char DataFolder[260];
    char DataFileType[10];
    int16_t lgLinearized;
    char DataMode;
};

struct DataFileNameBlock {
    char Path[260];
};

struct SampleTextsBlock {
    int16_t unused1;
    char DnaContentText[80];
    char DnaAxisTitle[80];
    char XAxisLabel[80];
    char SampleDescription[260];
    char unusedTexts[4][13];
};

struct BatchInfo {
    int16_t BatchShort;
    char BatchText1[13];
    char BatchText2[273];
    char BatchText3[10];
};

struct DataVars {
    double dblG2G1Ratio;
    double SearchLo;
    int32_t unusedInts[7];
    int16_t unusedShort1;
    int16_t DataRange;
    int16_t unusedShorts[2];
    char StatsExportFile[260];
    char unusedText[20];
    char Region1PExportFile[260];
    char Region2PExportFile[260];
    char CurvesFile[260];
    char unusedChars[2];
};

struct StatFileNames {
    char GateText[260];
    char CycleStatFile[260];
    char Region1PStatFile[260];
    char Region2PStatFile[260];
};

struct TicFlags {
    int16_t X5_onscreen;
    int16_t X10_onscreen;
    int16_t Minor_tic_onscreen;
};

struct ScaleFlags {
    int16_t X5Copy;
    int16_t X10Copy;
    int16_t lgPeakSearchRequest;
    int16_t lgAutoConfidence;
};

struct ShowFlags {
    int16_t Flag[9];      // elements 0..8 (8 is set by the shell's display defaults)
    int16_t ToShowData;   // element 9
    int16_t Flag10;       // element 10
};

struct FlagChars {
    char NFormat;          // 'D' detailed, 'R', 'M' minimal
    char AutoDetectCycle;  // 'Y'/'N'
    char Flag2;
    char Flag3;            // 'Y' at start-up; read by the peak-label step
    int32_t CurrentDisplay;
};

// The label word: the label to run next and the continue flag, saved together.
struct StateWord {
    int16_t states;
    int16_t lgContinue;
};

struct MenuPermission {
    int16_t Enable[42];    // entry of code menu*100+choice at (choice-1)*7 + (menu-1)
    int16_t unused[42];
    int16_t FitStarted;    // set by the fit steps; read by nothing in the engine
};

struct VtxStr {
    Arr1<int16_t, 150> X;
    Arr1<int16_t, 150> Y;
    int16_t K_Vtxs;        // vertices, the last repeating the first
};

struct RegionPolygons {
    int16_t unused1;
    VtxStr cVTXSTR;
    Arr1<int16_t, 150> XCross;
    Arr1<int16_t, 150> CrossKind;
    int16_t NumCross;
    int16_t ScanY;
    int16_t SpanStart;
    int16_t SpanEnd;
};

struct RegionMask {
    int16_t Mask[128 * 128];  // cell (row, column) at row*128 + column; bit k = region k
    int16_t RegionBit;        // region 0..15 being filled
};

// ---------------------------------------------------------------------------------------------
// Fit, model and statistics blocks
// ---------------------------------------------------------------------------------------------

struct FitArrays {
    Arr1x2<double, kFitParams, kChannels> FitDeriv;  // (parameter k, point i)
    double unusedD;
    double dblB1SD;
    double dblB2SD;
    double dblA2SD;
    int16_t iNumPoints;
    int16_t iNumFree;
    int16_t ixG2Mean;
    int16_t ixG2SD;
    int16_t ixSQuad;
    int16_t ixOvlHeight;
    int16_t ixOvlMean;
    int16_t ixOvlSD;
    int16_t iRegressionCode;
    int16_t ixSLin;
    int16_t ixDebrisAmp;
    int16_t unusedS1;
    int16_t ixDebrisSlope;
    int16_t ixClumpAmp;
    int16_t ixNoisePkHeight;
    int16_t ixNoisePkMean;
    int16_t ixNoisePkSD;
    int16_t ixSlicedAmp;
    int16_t ixClumpShift;
    int16_t iModelType;      // 1 cycle, 2 background, 3 cycle with background, 4 noise peak
    int16_t ixA1Height;
    int16_t ixA1Mean;
    int16_t ixA1SD;
    int16_t ixA2Height;
    int16_t ixA2Mean;
    int16_t ixAS0;
    int16_t ixAS1;
    int16_t lgThirdCycle;
    int16_t ixB1Height;
    int16_t ixB1Mean;
    int16_t ixB2Height;
    int16_t ixB2Mean;
    int16_t ixBS0;
    int16_t ixBS1;
    int16_t iSOrder;
    int16_t unusedS2[2];
    char unusedC[4];
    char cLabel9990;         // set by label 9990; not read
    char cModelLetter;       // 'N', 'O', 'S', 'T'
    char cSlicedNuclei;      // 'Y' sliced-nuclei term on
};

struct FitParams {
    Arr1<double, kFitParams> FitParam;
    Arr1<double, kFitParams> FitParamError;
    double dblBkgDebrisAmp;
    double unused1;
    double dblBkgDebrisSlope;
    double dblBkgClumpAmp;
    double NoisePkHeight;
    double NoisePkMean;
    double NoisePkSD;
    double dblBkgSlicedAmp;
    double dblBkgClumpShift;
    double unused2;          // the shell keeps a short flag of its own here in the saved copy
    ColMajor1<double, 25> CurvArray;
    Arr1<double, kChannels> StepWeight;
    ColMajor1<double, 25> Alpha;
    Arr1<double, 25> Beta;
    Arr1<double, kFitParams> TrialParam;
};

struct FitMisc {
    char unusedText[260];
    char LinearFileName[260];
    Arr1<double, kChannels> FitCurveWork;
    Arr1<double, kChannels> BadCurveWork;
};

struct FitWeights {
    Arr1<double, kChannels> FitWeight;
    float unusedF[11];
    int16_t WeightFlags[41];
    char CountAxisLabel[20];
    char ScratchLine[100];
    char unusedTexts[40][20];
};

struct CurveArrays {
    float SlicedFactor;
    float unusedF[2];
    Arr1<float, kChannels> PowerTable;
    Arr1<float, kChannels> SlicedFraction;
    Arr1<float, kChannels> DebrisSum;
    Arr1<float, 100> FragmentTable;
    Arr1<float, kChannels> AggCurve;
    Arr1<float, 538> AggTriplet;
    Arr1<float, 538> AggDoublet;
    Arr1<float, 538> AggQuadA;
    Arr1<float, 538> AggQuadB;
    Arr1<float, 3> AggDCoef;
    Arr1<float, kChannels> SlicedShapeCh;
    Arr1<float, 3> AggCoef;
    Arr1<float, kChannels> DebrisMeanCh;
    int16_t lgChiReset;
};

struct FitOptions {
    float unusedF;
    int16_t FitOptShorts[9];
    char OptG2CV;
    char OptAnCV;
    char OptG2G1;
    char OptAddedCV;
    char OptDebris;
    char OptDebrisRepeat;
    char OptBkgRefit;
    char OptAggregates;
    char OptNoisePeak;
    char unusedC1[4];
    char cLabel2900;         // set by labels 2900 and 70; not read
    char unusedC2[2];
    char OptNoisePeakDefault;
    char unusedC3[8];
    int16_t iAddPeakType;    // 1 standard DNA, 2 apoptotic, 3 aneuploid, 4 diploid, 0 none
    int16_t iNoisePeakType;
    int16_t iFirstDataChannel;
};

struct PeakParams {
    double dblDipG1Mean;
    double dblDipG2Mean;
    double dblAn1G1Mean;
    double dblAn1G2Mean;
    double dblAn2G1Mean;
    double dblAn2G2Mean;
    double dblDipG1Height;
    double dblAddedPeakMean;
    double dblFirstPeakUnused;
    Arr1<float, kChannels> ChannelPos;
    // 22 shorts; the odd elements and elements 16 and 20 are not used by the engine
    int16_t lgLinearAxis;     // 0
    int16_t unused1;
    int16_t iLastChannel;     // 2
    int16_t unused3;
    int16_t iFirstChannel;    // 4
    int16_t unused5;
    int16_t iPlotRangeFirst;  // 6
    int16_t unused7;
    int16_t iPlotRangeLast;   // 8
    int16_t unused9;
    int16_t iMainPeak;        // 10
    int16_t unused11;
    int16_t lgBkgWindowsSet;  // 12
    int16_t unused13;
    int16_t lgBkgFitRan;      // 14
    int16_t unused15;
    int16_t unused16;
    int16_t unused17;
    int16_t lgLabelPending;   // 18
    int16_t unused19;
    int16_t unused20;
    int16_t unused21;
    char PeakMode[4];
    char PrevPeakMode[4];
};

struct PeakMarks {
    double dblValleyFraction;
    int16_t lgNewAnalysis;
    int16_t PeakMarkWord;
    int16_t iPeakMode;        // 1 Reg, 2 Add, 3 Asy, 4 Two, 5 Thr
    int16_t iRefitModelCode;
    int16_t lgRepeatFit;
};

struct BkgParams {
    float KeptSlicedFactor;
    int16_t NoisePeakCh;
    int16_t lgBkgPending;
    int16_t BkgShorts[6];
};

struct ExcludeRegions {
    Arr1<int16_t, kChannels> UsedChannels;
    int16_t iUsedChannels;    // -1 while the list has not been cut
    int16_t ExcludeLow;
    int16_t ExcludeHigh;
};

struct ModelSets {
    double SlotParamsV[6][33];  // use SlotParams(row 0..32, slot 1..6)
    double dblDefDebrisAmp;
    double dblDefDebrisSlope;
    double dblDefClumpAmp;
    double dblDefSlicedAmp;
    double unusedD;
    double dblDefaultG21;
    double dblG21B;
    double dblG21An1;
    double dblG21An2;
    int16_t lgAggregateRedo;
    int16_t unusedS1;
    int16_t lgDebrisRedo;
    int16_t unusedS2;
    int16_t lgConfidenceDue;
    int16_t unusedS3;
    Arr1<int16_t, 6> SlotSOrder;
    int16_t iStatsSlot;
    int16_t iAutoModelSlot;
    int16_t iConfidenceCommand;
    int16_t shellShort;
    int16_t unusedS4;
    char SlotOptionsV[7][6];    // use SlotOption(option 0..6, slot 1..6)
    Arr1<char[16], 6> SlotCodeText;
    char PopulationCode[3][4];
    char shellChars[9];

    double& SlotParams(int row, int slot) {
        TARLON_INDEX_CHECK(row >= 0 && row <= 32, row, 32);
        TARLON_INDEX_CHECK(slot >= 1 && slot <= 6, slot, 6);
        return SlotParamsV[slot - 1][row];
    }
    char& SlotOption(int option, int slot) {
        TARLON_INDEX_CHECK(option >= 0 && option <= 6, option, 6);
        TARLON_INDEX_CHECK(slot >= 1 && slot <= 6, slot, 6);
        return SlotOptionsV[option][slot - 1];
    }
};

// Rows of ModelSets::SlotOption.
enum SlotOptionRow : int {
    kSlotOptG2CV = 0, kSlotOptAnCV = 1, kSlotOptG2G1 = 2, kSlotOptAddedCV = 3,
    kSlotOptBkgRefit = 4, kSlotOptAggregates = 5, kSlotOptSlicedNuclei = 6,
};

struct ModelSelect {
    int16_t lgAutomatic;      // 0
    int16_t unused1;
    int16_t shell2;
    int16_t shell3;
    int16_t iDrawnSlot;       // 4
    int16_t unused5;
    int16_t unused6;
    int16_t iAutoSlot;        // 7
};

struct ModelStats {
    double Cols[12][6];       // column c, slot 1..6 (slot fastest)
    Arr1<double, 6> SlotChiSquare;
    double SlotMinMax[12];    // (min, max) pairs

    // population p 0..2, slot s 1..6
    double& SlotPctS(int p, int s) { return col(2 * p, s); }
    double& SlotPctG2(int p, int s) { return col(2 * p + 1, s); }
    double& SlotSErr(int p, int s) { return col(6 + 2 * p, s); }
    double& SlotG2Err(int p, int s) { return col(7 + 2 * p, s); }
    double& col(int c, int s) {
        TARLON_INDEX_CHECK(c >= 0 && c <= 11, c, 11);
        TARLON_INDEX_CHECK(s >= 1 && s <= 6, s, 6);
        return Cols[c][s - 1];
    }
};

struct ModelExtras {
    double SlotShareV[3][6];  // population 0..2, slot 1..6 (slot fastest)
    double& SlotShare(int p, int s) {
        TARLON_INDEX_CHECK(p >= 0 && p <= 2, p, 2);
        TARLON_INDEX_CHECK(s >= 1 && s <= 6, s, 6);
        return SlotShareV[p][s - 1];
    }
};

struct CycleStats {
    Arr1<double, 31> Row;     // the population table
    double dblExtraCV;
    double dblExtraDI;
    double dblTotalPctS;
    double dblRowPctAggregates;
    double dblRowChiSquare;
    double dblAvgAneuploidS;
    double dblRowPctDebris;
    int32_t TotalCells;
    double unusedD;
    char unusedTexts[2][20];
    char unusedChar;
    char unusedText31[31];
};

struct HistStats {
    double dblDipG2CV;
    double dblSMean;
    double dblSyncPkMean;
    double dblPctDebris;
    double dblTotalArea;
    double dblPctAggregates;
    // Kept where documents store them: earlier versions recorded here the D.I. and the share of a
    // population an automatic fit folded into the diploid G2. The texts now follow the figures of
    // the model shown; a new analysis sets both to 0.
    float FoldedPeakDI;
    float FoldedPeakPct;
    // A peak the automatic fit left out (a second population it could not fit): its D.I. and its
    // share of the cells in percent; 0 when none.
    float UnfittedPeakDI;
    float UnfittedPeakPct;
    float NoisePeakLastCh;
    int16_t lgDipAsPeak;
    int16_t lgNoisePeak;
    int16_t lgNoThirdCycle;
    int16_t sFitBegun;
    int16_t iBkgLowFirst;
    int16_t iBkgLowLast;
    int16_t iBkgHighFirst;
    int16_t iBkgHighLast;
    int16_t iStatsLast;
    int16_t iStatsFirst;
    int16_t unusedS1;
    int16_t NewHistogramFlag;
    int16_t FileNumber;
    int16_t sDefaults;
    int16_t iBlankBeforeG2;
    int16_t sMisc[4];
    int16_t iMenuChoiceMemo;
    int16_t iCycleRequest;
    char SeriesOption;
    char SeriesMode;
    char SeriesModeSaved;
};

struct AnalysisVars {
    double dblDipPctG1;
    double dblDipPctG2;
    double dblDipPctS;
    double dblDipG1CV;
    double dblNoisePkCV;
    double dblAddedPkCV;
    double dblDipCV;
    double dblDipG2G1;
    double dblDipPctTotal;
    double dblAn1PctG1;
    double dblAn1CV;
    double dblAn1PctG2;
    double dblAn1PctS;
    double dblAn1G2G1;
    double dblAn1PctTotal;
    double dblRefG1Mean;
    double dblAddedPkPct;
    double dblNoisePkPct;
    double unusedD;
    double dblAn2PctG1;
    double dblAn2CV;
    double dblAn2PctG2;
    double dblAn2PctS;
    double dblAn2G2G1;
    double dblAn2PctTotal;
    double dblDipArea;
    double dblAn1Area;
    double dblAn2Area;
    int16_t iShadeMode;
    int16_t lgResultsReset;
    int16_t summaryerr;
    int16_t lgRangeChanged;
    int16_t lgPeaksOverlap;
    int16_t lgAn1Overlap;
    int16_t lgAn2Overlap;
    int16_t lgOverlapG2;
    int16_t lgOverlapA2;
    int16_t lgOverlapB2;
    int16_t lgSlotPass;
    char CycleTitle[4][14];
    char Shadechar;
    char errchar;
    char interpchar;
};

struct AnalysisRange {
    int16_t FirstChan;
    int16_t LastChan;
    int16_t unusedS;
    char unusedText[80];
};

struct ConfidenceLogic {
    double zitra1a, zitra1b, zitra2a, zitra2b;
    double ziter1a, ziter1b, ziter2a, ziter2b;
    int16_t THRESH1, THRESH2, THRESH3;
    int16_t zbad1, zbad1p, zbad2, zbad2p;
    int16_t zitra1p, zitra2p;
    int16_t zperc1, zperc1p, zperc2, zperc2p;
    int16_t ziter1p, ziter2p;
};

struct RegionStats {
    int16_t PanelLineCount;
    int16_t lgPanelValid;
    int16_t iFirstPlotPoint;
    int32_t R1LowChan[16];
    int32_t R1HighChan[16];
    int32_t R1Count[16];
    float R1PctTot[16];
    int32_t R1Peak[16];
    float R1Mean[16];
    float R1Median[16];
    float R1SD[16];
    float R1CV[16];
    float R1CVhm[16];
    int32_t R2Count[16];
    float R2PctTot[16];
    int32_t R2PeakX[16];
    int32_t R2PeakY[16];
    float R2MeanX[16];
    float R2MeanY[16];
    float R2MedianX[16];
    float R2MedianY[16];
    float R2SDX[16];
    float R2SDY[16];
    float R2Corr[16];
};

// ---------------------------------------------------------------------------------------------
// The global instances: work copy and saved copy.
// ---------------------------------------------------------------------------------------------

#define TARLON_BLOCK_PAIR(Type, name) extern Type name, name##_Saved;

TARLON_BLOCK_PAIR(ResultBlock, cResultBlock)
TARLON_BLOCK_PAIR(HistData, cHistData)
TARLON_BLOCK_PAIR(PanelColors, cPanelColors)
TARLON_BLOCK_PAIR(CurveSelect, cCurveSelect)
TARLON_BLOCK_PAIR(DataFileInfo, cDataFileInfo)
TARLON_BLOCK_PAIR(DataFileNameBlock, DataFileNameRec)
TARLON_BLOCK_PAIR(SampleTextsBlock, cSampleTexts)
TARLON_BLOCK_PAIR(BatchInfo, cBatchInfo)
TARLON_BLOCK_PAIR(DataVars, cDataVars)
TARLON_BLOCK_PAIR(StatFileNames, cStatFileNames)
TARLON_BLOCK_PAIR(TicFlags, cTicFlags)
TARLON_BLOCK_PAIR(ScaleFlags, cScaleFlags)
TARLON_BLOCK_PAIR(FlagChars, cFlagChars)
TARLON_BLOCK_PAIR(StateWord, cStateWord)
TARLON_BLOCK_PAIR(MenuPermission, cMenuPermission)
TARLON_BLOCK_PAIR(RegionPolygons, cRegionPolygons)
TARLON_BLOCK_PAIR(RegionMask, RegionMask2D)
TARLON_BLOCK_PAIR(FitArrays, cFitArrays)
TARLON_BLOCK_PAIR(FitParams, cFitParams)
TARLON_BLOCK_PAIR(FitMisc, cFitMisc)
TARLON_BLOCK_PAIR(FitWeights, cFitWeights)
TARLON_BLOCK_PAIR(CurveArrays, cCurveArrays)
TARLON_BLOCK_PAIR(FitOptions, cFitOptions)
TARLON_BLOCK_PAIR(PeakParams, cPeakParams)
TARLON_BLOCK_PAIR(PeakMarks, cPeakMarks)
TARLON_BLOCK_PAIR(BkgParams, cBkgParams)
TARLON_BLOCK_PAIR(ExcludeRegions, cExcludeRegions)
TARLON_BLOCK_PAIR(ModelSets, cModelSets)
TARLON_BLOCK_PAIR(ModelSelect, cModelSelect)
TARLON_BLOCK_PAIR(ModelStats, cModelStats)
TARLON_BLOCK_PAIR(ModelExtras, cModelExtras)
TARLON_BLOCK_PAIR(CycleStats, cCycleStats)
TARLON_BLOCK_PAIR(HistStats, cHistStats)
TARLON_BLOCK_PAIR(AnalysisVars, cAnalysisVars)
TARLON_BLOCK_PAIR(AnalysisRange, cAnalysisRange)
TARLON_BLOCK_PAIR(ConfidenceLogic, cConfidenceLogic)
TARLON_BLOCK_PAIR(RegionStats, cRegionStats)

// A parameter of the current fit (work blocks) by its index; 0 at an index no model has.
inline double FitParamOrZero(int ix) { return Arr1<double, 28>::has(ix) ? cFitParams.FitParam(ix) : 0.0; }

#undef TARLON_BLOCK_PAIR

// Blocks that exist once and are used directly (no work copy).
extern ShowFlags cShowFlags;
extern int16_t cRunControl[8];   // element 4 is iChoice
extern Arr1<int16_t, 6> FitPassFlags;
extern int16_t DataFileValid;

// The full path of the data file the input engine reads.
inline char (&DataFileName)[260] = DataFileNameRec.Path;
inline char (&DataFileName_Saved)[260] = DataFileNameRec_Saved.Path;

// The label word as the engine names it.
inline int16_t& states = cStateWord.states;
inline int16_t& lgContinue = cStateWord.lgContinue;
inline int16_t& states_Saved = cStateWord_Saved.states;

// The choice handed to the label functions.
inline int16_t& iChoice = cRunControl[4];

// The two float curves the views draw, by their engine names.
inline Arr1<float, kChannels>& FitCurve = cResultBlock.Curve[kFitCurve];
inline Arr1<float, kChannels>& BadCurve = cResultBlock.Curve[kBadCurve];
inline Arr1<float, kChannels>& RawHistogram = cResultBlock.Curve[kRawHistogram];

// Entry of a command code (menu*100 + choice) in the permission table, or -1 when the code has
// no entry (menu outside 1..7 or choice outside 1..6).
inline int PermissionIndex(int code) {
    const int menu = code / 100;
    const int choice = code % 100;
    if (code < 0 || menu < 1 || menu > 7 || choice < 1 || choice > 6) return -1;
    return (choice - 1) * 7 + (menu - 1);
}
