// Storage of the engine's global blocks, and the layout every file and the host rely on.
#include "engine/blocks.h"

#include <cstddef>
#include <type_traits>

// Gives the engine's global blocks their one definition and stops the build when an asserted size
// or offset shifts. Each listed block yields two objects of the same type, the work copy and its
// _Saved twin, so a raw copy between them keeps the fields in place; four other globals stand
// alone. The checks run at compile time only and count on default alignment, since several
// expected sizes include padding bytes.
#define TARLON_DEFINE_PAIR(Type, name) Type name, name##_Saved;

// The macro body ends in its own semicolon, so the entries carry none. Type and name must match
// the extern list in blocks.h: a block declared there but absent here still compiles, then fails
// to link once it is used.
TARLON_DEFINE_PAIR(ResultBlock, cResultBlock)
TARLON_DEFINE_PAIR(HistData, cHistData)
TARLON_DEFINE_PAIR(PanelColors, cPanelColors)
TARLON_DEFINE_PAIR(CurveSelect, cCurveSelect)
TARLON_DEFINE_PAIR(DataFileInfo, cDataFileInfo)
TARLON_DEFINE_PAIR(DataFileNameBlock, DataFileNameRec)
TARLON_DEFINE_PAIR(SampleTextsBlock, cSampleTexts)
TARLON_DEFINE_PAIR(BatchInfo, cBatchInfo)
TARLON_DEFINE_PAIR(DataVars, cDataVars)
TARLON_DEFINE_PAIR(StatFileNames, cStatFileNames)
TARLON_DEFINE_PAIR(TicFlags, cTicFlags)
TARLON_DEFINE_PAIR(ScaleFlags, cScaleFlags)
TARLON_DEFINE_PAIR(FlagChars, cFlagChars)
TARLON_DEFINE_PAIR(StateWord, cStateWord)
TARLON_DEFINE_PAIR(MenuPermission, cMenuPermission)
TARLON_DEFINE_PAIR(RegionPolygons, cRegionPolygons)
TARLON_DEFINE_PAIR(RegionMask, RegionMask2D)
TARLON_DEFINE_PAIR(FitArrays, cFitArrays)
TARLON_DEFINE_PAIR(FitParams, cFitParams)
TARLON_DEFINE_PAIR(FitMisc, cFitMisc)
TARLON_DEFINE_PAIR(FitWeights, cFitWeights)
TARLON_DEFINE_PAIR(CurveArrays, cCurveArrays)
TARLON_DEFINE_PAIR(FitOptions, cFitOptions)
TARLON_DEFINE_PAIR(PeakParams, cPeakParams)
TARLON_DEFINE_PAIR(PeakMarks, cPeakMarks)
TARLON_DEFINE_PAIR(BkgParams, cBkgParams)
TARLON_DEFINE_PAIR(ExcludeRegions, cExcludeRegions)
TARLON_DEFINE_PAIR(ModelSets, cModelSets)
TARLON_DEFINE_PAIR(ModelSelect, cModelSelect)
TARLON_DEFINE_PAIR(ModelStats, cModelStats)
TARLON_DEFINE_PAIR(ModelExtras, cModelExtras)
TARLON_DEFINE_PAIR(CycleStats, cCycleStats)
TARLON_DEFINE_PAIR(HistStats, cHistStats)
TARLON_DEFINE_PAIR(AnalysisVars, cAnalysisVars)
TARLON_DEFINE_PAIR(AnalysisRange, cAnalysisRange)
TARLON_DEFINE_PAIR(ConfidenceLogic, cConfidenceLogic)
TARLON_DEFINE_PAIR(RegionStats, cRegionStats)

#undef TARLON_DEFINE_PAIR

ShowFlags cShowFlags;
// Static storage starts these eight elements at zero. The reference iChoice in blocks.h is bound
// to element 4, so a write through either name is seen through the other.
int16_t cRunControl[8];
Arr1<int16_t, 6> FitPassFlags;
int16_t DataFileValid;

// ---- Layout: these blocks are copied raw into documents, document files and the host. ----

#define ASSERT_PLAIN(T)                                                                            \
    static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>, #T " must stay plain")

// Trivially copyable makes a byte-for-byte copy valid, and standard layout makes offsetof well
// defined. Plain accessors such as SummaryCell keep both properties; a virtual function or a
// std::string member would break them.
ASSERT_PLAIN(ResultBlock);
ASSERT_PLAIN(HistData);
ASSERT_PLAIN(FitArrays);
ASSERT_PLAIN(FitParams);
ASSERT_PLAIN(ModelSets);
ASSERT_PLAIN(ModelStats);
ASSERT_PLAIN(RegionPolygons);

// Result block: the host reads these offsets.
static_assert(sizeof(ResultBlock) == 45440);
static_assert(offsetof(ResultBlock, Curve) == 0);
static_assert(offsetof(ResultBlock, Reserved444) == 14 * 513 * 4);
// 14 curves of 513 four-byte floats end at 28728, and the 444 reserved bytes lead to 29172. An
// extra curve would push the later fields along.
static_assert(offsetof(ResultBlock, PanelLineTag) == 29172);
static_assert(offsetof(ResultBlock, PanelLines) == 29440);
static_assert(offsetof(ResultBlock, InterpLines) == 34720);
static_assert(offsetof(ResultBlock, BadSummaryLine) == 35360);
static_assert(offsetof(ResultBlock, SummaryCellsV) == 35488);
static_assert(offsetof(ResultBlock, ExportText) == 36384);
// 36384 + 4634 text bytes + 1 unused byte = 41019. An odd offset is fine for char fields; the
// floats of FitRecord start at 45124, which divides by 4, so no padding is inserted.
static_assert(offsetof(ResultBlock, SampleTexts) == 41019);
static_assert(offsetof(ResultBlock, SampleTitle) == 44843);
static_assert(offsetof(ResultBlock, FitMessageTitle) == 44868);
static_assert(offsetof(ResultBlock, FitMessageText) == 44996);
static_assert(offsetof(ResultBlock, FitRecord) == 45124);
// Start of the second FitRecord row: 32 floats take 128 bytes, and 45124 + 128 = 45252.
static_assert(offsetof(ResultBlock, FitRecord) + sizeof(float) * 32 == 45252);
static_assert(offsetof(ResultBlock, cDdeData) == 45380);
static_assert(sizeof(ResultBlock::cDdeData) == 15 * 4);

// Histogram block.
static_assert(sizeof(HistData) == 34848);
static_assert(offsetof(HistData, TotalEvents) == 2052);
static_assert(offsetof(HistData, NumChannels) == 2056);
static_assert(offsetof(HistData, NumChannelsUsed) == 2058);
static_assert(offsetof(HistData, Histogram2D) == 2060);
// Two int32_t and five int16_t from here end at 34846; int32_t alignment rounds the record up to
// 34848.
static_assert(offsetof(HistData, HistTotal) == 34828);

// Sizes that follow from the field tables.
static_assert(sizeof(PanelColors) == 174);
static_assert(sizeof(CurveSelect) == 8);
static_assert(sizeof(DataFileInfo) == 572);
static_assert(offsetof(DataFileInfo, ReadStatus) == 4);
static_assert(offsetof(DataFileInfo, DataFileType) == 558);
static_assert(offsetof(DataFileInfo, DataMode) == 570);
static_assert(sizeof(DataFileNameBlock) == 260);
static_assert(sizeof(SampleTextsBlock) == 554);
static_assert(sizeof(BatchInfo) == 298);
// The fields end at 1114, and the doubles at the front round the size up to the next multiple of
// 8.
static_assert(sizeof(DataVars) == 1120);
static_assert(offsetof(DataVars, DataRange) == 46);
static_assert(offsetof(DataVars, StatsExportFile) == 52);
static_assert(offsetof(DataVars, CurvesFile) == 852);
static_assert(sizeof(StatFileNames) == 1040);
static_assert(sizeof(TicFlags) == 6);
static_assert(sizeof(ScaleFlags) == 8);
static_assert(sizeof(ShowFlags) == 22);
static_assert(offsetof(ShowFlags, ToShowData) == 18);
static_assert(sizeof(FlagChars) == 8);
static_assert(sizeof(StateWord) == 4);
static_assert(sizeof(MenuPermission) == 170);
static_assert(sizeof(VtxStr) == 602);
static_assert(sizeof(RegionPolygons) == 2 + 602 + 600 + 8);
static_assert(sizeof(RegionMask) == 128 * 128 * 2 + 2);

static_assert(sizeof(FitArrays::FitDeriv) == 28 * 513 * 8);
static_assert(offsetof(FitArrays, dblB1SD) == 28 * 513 * 8 + 8);
static_assert(offsetof(FitArrays, iNumPoints) == 28 * 513 * 8 + 32);
// 37 shorts run from iNumPoints through the two-element unusedS2, then 5 chars precede the model
// letter.
static_assert(offsetof(FitArrays, cModelLetter) == offsetof(FitArrays, iNumPoints) + 37 * 2 + 5);
static_assert(offsetof(FitParams, CurvArray) == 2 * 28 * 8 + 10 * 8);
static_assert(sizeof(FitParams) == (28 + 28 + 10 + 625 + 513 + 625 + 25 + 28) * 8);
static_assert(sizeof(FitMisc) == 520 + 2 * 513 * 8);
static_assert(offsetof(FitWeights, WeightFlags) == 513 * 8 + 44);
// The final 2 is tail padding: the fields end at 5150, and 5152 is the next multiple of 8.
static_assert(sizeof(FitWeights) == 513 * 8 + 44 + 82 + 20 + 100 + 800 + 2);
static_assert(offsetof(CurveArrays, PowerTable) == 12);
static_assert(offsetof(CurveArrays, FragmentTable) == 12 + 3 * 513 * 4);
static_assert(offsetof(CurveArrays, lgChiReset) == 12 + (3 * 513 + 100 + 513 + 4 * 538 + 3 + 513 + 3 + 513) * 4);
static_assert(offsetof(FitOptions, OptG2CV) == 22);
static_assert(offsetof(FitOptions, OptNoisePeakDefault) == 38);
// unusedC3 ends at 47, so one padding byte puts this short on an even offset.
static_assert(offsetof(FitOptions, iAddPeakType) == 48);
static_assert(sizeof(FitOptions) == 56);
static_assert(offsetof(PeakParams, ChannelPos) == 72);
static_assert(offsetof(PeakParams, lgLinearAxis) == 72 + 513 * 4);
static_assert(offsetof(PeakParams, PeakMode) == 72 + 513 * 4 + 44);
static_assert(sizeof(PeakMarks) == 24);
static_assert(sizeof(BkgParams) == 20);
static_assert(sizeof(ExcludeRegions) == 513 * 2 + 6);
static_assert(offsetof(ModelSets, dblDefDebrisAmp) == 33 * 6 * 8);
static_assert(offsetof(ModelSets, lgAggregateRedo) == 33 * 6 * 8 + 9 * 8);
static_assert(offsetof(ModelSets, SlotOptionsV) == 33 * 6 * 8 + 9 * 8 + 6 * 2 + 6 * 2 + 5 * 2);
static_assert(sizeof(ModelSelect) == 16);
// 12 columns of 6 slots, 6 chi-square values and 12 min/max values make 90 doubles, or 720 bytes.
static_assert(sizeof(ModelStats) == (72 + 6 + 12) * 8);
static_assert(sizeof(ModelExtras) == 18 * 8);
static_assert(offsetof(CycleStats, TotalCells) == 38 * 8);
static_assert(offsetof(HistStats, lgDipAsPeak) == 6 * 8 + 5 * 4);
static_assert(offsetof(AnalysisVars, iShadeMode) == 28 * 8);
static_assert(offsetof(AnalysisVars, CycleTitle) == 28 * 8 + 11 * 2);
static_assert(sizeof(AnalysisRange) == 86);
// 8 doubles and 15 shorts end at 94; the last 2 bytes are padding up to 96.
static_assert(sizeof(ConfidenceLogic) == 8 * 8 + 15 * 2 + 2);
// Three shorts fill 6 bytes, and 2 padding bytes align the first int32_t array.
static_assert(offsetof(RegionStats, R1LowChan) == 8);
