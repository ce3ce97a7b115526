#include "document/docfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/modeldialogkinds.h"
#include "engine/verdict.h"
#include "engine/wholefile.h"
#include "platform/atomicfile.h"
#include "platform/messagebox.h"
#include "view/drawobj.h"
#include "view/tarlonview.h"

using platform::ArchiveError;
using platform::CArchive;

int g_bSaveObjectsOnly = 0;
int g_bLoadedObjectsOnly = 0;
int g_DocViewTable[kDocViewTableSize] = {};
DocFileAppValues g_DocFileAppValues;

DocumentFileWriter& DocumentFileWriteStep() {
    static DocumentFileWriter writer = [](const std::string& path, const std::string& bytes, std::string* error) {
        return WriteWholeFile(path, bytes, error);
    };
    return writer;
}

const char* DialogValueKinds(int code) {
    switch (code) {
        case MODEL_ONE_CYCLE: return "iffiiffi";
        case MODEL_TWO_CYCLES: return "ffifffiffii";
        case MODEL_THREE_CYCLES: return "ffffifffiffii";
        case MODEL_STANDARD_DNA:
        case MODEL_APOPTOTIC:
        case MODEL_ANEUPLOID:
        case MODEL_DIPLOID: return "iffiiffifi";
        case MODEL_SYNCHRONOUS_S: return "iffiifffi";
        case MODEL_BACKGROUND: return "iiiiiiiiiii";
        case MODEL_G1_SEARCH: return "f";
        default: return "";
    }
}

namespace {

// The versions that gate the optional parts of a file.
constexpr int kVersionWithLabels = 4;         // the data kind is a short and labels follow 4.10
constexpr int kVersionWithPeakSettings = 295;  // the last peak settings follow the labels
// A text may be stored longer than its field (files whose unterminated fields ran on into the
// next ones); it is cut to the field. Longer than this it is not a text of this file.
constexpr std::size_t kMaxStoredText = 65535;

// ---------------------------------------------------------------------------------------------
// Everything a document file holds, as one staging image.
//
// Each entry names where the value lives in the program (D: the document, A: the
// application); the image keeps a copy of each. Saving captures the image and writes it;
// loading captures it (so what the file does not hold keeps its value), reads into it, checks
// it, and only then applies it.
// ---------------------------------------------------------------------------------------------

#define TARLON_DOCFILE_ENTRIES(X)                                                   \
    /* document block copies */                                                     \
    X(result, *D.m_pResultBlock)                                                    \
    X(hist, *D.m_pHistData)                                                         \
    X(dataFileValid, *D.m_pDataFileValid)                                           \
    X(batch, *D.m_pBatchInfo)                                                       \
    X(fileInfo, *D.m_pDataFileInfo)                                                 \
    X(fileName, *D.m_pDataFileName)                                                 \
    X(states, *D.m_pStates)                                                         \
    X(modelSelect, *D.m_pModelSelect)                                               \
    X(fitPass, *D.m_pFitPassFlags)                                                  \
    X(peak, *D.m_pPeakParams)                                                       \
    X(sample, *D.m_pSampleTexts)                                                    \
    X(runControl, *reinterpret_cast<int16_t(*)[8]>(D.m_pRunControl))                \
    X(fitOptions, *D.m_pFitOptions)                                                 \
    X(analysisVars, *D.m_pAnalysisVars)                                             \
    X(flagChars, *D.m_pFlagChars)                                                   \
    X(fitWeights, *D.m_pFitWeights)                                                 \
    X(dataVars, *D.m_pDataVars)                                                     \
    X(fitArrays, *D.m_pFitArrays)                                                   \
    X(analysisRange, *D.m_pAnalysisRange)                                           \
    X(curveSelect, *D.m_pCurveSelect)                                               \
    X(menuPermission, *D.m_pMenuPermission)                                         \
    X(scaleFlags, *D.m_pScaleFlags)                                                 \
    X(curveArrays, *D.m_pCurveArrays)                                               \
    X(modelSets, *D.m_pModelSets)                                                   \
    X(ticFlags, *D.m_pTicFlags)                                                     \
    X(bkgParams, *D.m_pBkgParams)                                                   \
    X(regionStats, *D.m_pRegionStats)                                               \
    X(showFlags, *D.m_pShowFlags)                                                   \
    X(cycleStats, *D.m_pCycleStats)                                                 \
    X(modelStats, *D.m_pModelStats)                                                 \
    X(modelExtras, *D.m_pModelExtras)                                               \
    X(currentModel, *reinterpret_cast<int16_t(*)[2]>(D.m_pCurrentModel))            \
    X(histStats, *D.m_pHistStats)                                                   \
    X(panelColors, *D.m_pPanelColors)                                               \
    X(verdict, *D.m_pFitVerdict)                                                    \
    /* document members */                                                          \
    X(gateIndex2P, D.m_n2PGateIndex)                                                \
    X(mode, D.m_nMode)                                                              \
    X(dataKind, D.m_nDataKind)                                                      \
    X(xAxisTitle, D.m_szXAxisTitle)                                                 \
    X(yAxisTitle, D.m_szYAxisTitle)                                                 \
    X(paperColor, D.m_paperColor)                                                   \
    X(excludeCount, D.m_nExcludeCount)                                              \
    X(excludeFrom, D.m_nExcludeFrom)                                                \
    X(excludeTo, D.m_nExcludeTo)                                                    \
    X(confidenceModel, D.m_nConfidenceModel)                                        \
    X(reservedFlag, D.m_nReservedFlag)                                              \
    X(showInterpretation, D.m_bShowInterpretation)                                  \
    X(autoFitDone, D.m_bAutoFitDone)                                                \
    X(gateString, D.m_szGateString)                                                 \
    X(yFullScale, D.m_nYFullScale)                                                  \
    X(yMax, D.m_fYMax)                                                              \
    X(xFullScale, D.m_nXFullScale)                                                  \
    X(xStart, D.m_nXStart)                                                          \
    X(xEnd, D.m_nXEnd)                                                              \
    X(xStep, D.m_nXStep)                                                            \
    X(yStep, D.m_fYStep)                                                            \
    X(editedParam, D.m_nEditedParam)                                                \
    X(pickOldValue, D.m_fPickOldValue)                                              \
    X(pickMarkValue, D.m_fPickMarkValue)                                            \
    X(editedValue, D.m_fEditedValue)                                                \
    X(fitted, D.m_bFitted)                                                          \
    X(pickMarkOnCurve, D.m_bPickMarkOnCurve)                                        \
    X(editMarkOnCurve, D.m_bEditMarkOnCurve)                                        \
    X(spare1, D.m_nSpare1)                                                          \
    X(displayNumber, D.m_nDisplayNumber)                                            \
    X(spare2, D.m_nSpare2)                                                          \
    X(labelText, D.m_szLabelText)                                                   \
    X(labelPoint, D.m_ptLabel)                                                      \
    X(labelChannel, D.m_fLabelChannel)                                              \
    X(labelHeight, D.m_fLabelHeight)                                                \
    X(labelFont, D.m_lfLabel)                                                       \
    X(labelColor, D.m_crLabel)                                                      \
    X(labelAttr, D.m_nLabelAttr)                                                    \
    X(currentLabel, D.m_nCurrentLabel)                                              \
    X(lastLabel, D.m_nLastLabel)                                                    \
    /* application settings */                                                      \
    X(gateBound1P, A.m_f1PGateBounds[1])                                            \
    X(showExclude, A.m_bShowExclude)                                                \
    X(fonts, A.m_pFont)                                                             \
    X(useMainWndDoc, A.m_bUseMainWndDoc)                                            \
    X(summaryErr, A.m_bSummaryErr)                                                  \
    X(showData, A.m_bShowData)                                                      \
    X(interpChar, A.m_cInterpChar)                                                  \
    X(bwPrint, A.m_bBWPrint)                                                        \
    X(printing, A.m_bPrinting)                                                      \
    X(finePrint, A.m_bFinePrint)                                                    \
    X(altPrintMethod, A.m_bAltPrintMethod)                                          \
    X(autoExport, A.m_bAutoExport)                                                  \
    X(graphPerPage, A.m_nGraphPerPage)                                              \
    X(graphsOnPage, A.m_nGraphsOnPage)                                              \
    X(orientation, A.m_nOrientation)                                                \
    X(copies, A.m_nCopies)                                                          \
    X(pageSlot, A.m_fPageSlot)                                                      \
    X(modelDialogOpen, A.m_bModelDialogOpen)                                        \
    X(modelDialogRequested, A.m_bModelDialogRequested)                              \
    X(gateWindowOpened, A.m_bGateWindowOpened)                                      \
    X(peakMarkerPending, A.m_bPeakMarkerPending)                                    \
    X(circleDataPoint, A.m_bCircleDataPoint)                                        \
    X(dashedTotalFit, A.m_bDashedTotalFit)                                          \
    X(rawDataLine, A.m_bRawDataLine)                                                \
    X(showModelName, A.m_bShowModelName)                                            \
    X(showDate, A.m_bShowDate)                                                      \
    X(displayChanged, A.m_bDisplayChanged)                                          \
    X(displayOption, A.m_nDisplayOption)                                            \
    X(curvePattern, A.m_nCurvePattern)                                              \
    X(editModel, A.m_nEditModel)                                                    \
    X(initialModel, A.m_nInitialModel)                                              \
    X(currentDisplay, A.m_nCurrentDisplay)                                          \
    X(autoModel, A.m_nAutoModel)                                                    \
    X(fontFlag, A.m_nFontFlag)                                                      \
    X(graphColumns, A.m_fGraphColumns)                                              \
    X(mainWnd, A.m_rcMainWnd)                                                       \
    X(exportName, A.m_szExportFileName)                                             \
    X(export1PName, A.m_szExport1PFileName)                                         \
    X(export2PName, A.m_szExport2PFileName)                                         \
    /* shared globals */                                                            \
    X(appValues, g_DocFileAppValues)                                                \
    X(pageWidth, g_fPageWidth)                                                      \
    X(pageHeight, g_fPageHeight)                                                    \
    X(docViewTable, g_DocViewTable)                                                 \
    X(dataBox, g_DataBox)                                                           \
    X(graphBox, g_GraphBox)                                                         \
    X(noterrGraphBox, g_NoterrGraphBox)                                             \
    X(lastPeakSettings, g_LastPeakSettings)                                         \
    X(lastPeakSettingsFlag, g_nLastPeakSettingsFlag)                                \
    X(loadedObjectsOnly, g_bLoadedObjectsOnly)                                      \
    X(savedAggregatesOption, cFitOptions_Saved.OptAggregates)                       \
    X(savedSlot1AggregatesLetter, cModelSets_Saved.SlotOptionsV[kSlotOptAggregates][0])

struct Image {
    // Only named inside decltype: the types of the places the entries name.
    static CTarlonDoc& D;
    static CTarlonApp& A;
#define TARLON_IMAGE_MEMBER(name, where) std::remove_reference_t<decltype((where))> name;
    TARLON_DOCFILE_ENTRIES(TARLON_IMAGE_MEMBER)
#undef TARLON_IMAGE_MEMBER

    // Values that are read but never applied, and what only the file's reading needs.
    int16_t version = kDocFileVersion;
    int32_t objectsOnly = 0;
    platform::ColorRef fontColors[kFontElements] = {};
    int32_t supervisor = 0;
    std::vector<DialogFileValue> dialogValues;
    // Objects-only form: the objects read, applied by appending them to the list.
    std::vector<std::unique_ptr<CDrawObj>> objects;
};

void Capture(Image& m, CTarlonDoc& D, CTarlonApp& A) {
#define TARLON_CAPTURE(name, where)                                         \
    static_assert(sizeof(m.name) == sizeof(where));                         \
    std::memcpy(static_cast<void*>(&m.name), static_cast<const void*>(&(where)), sizeof(m.name));
    TARLON_DOCFILE_ENTRIES(TARLON_CAPTURE)
#undef TARLON_CAPTURE
    std::copy(std::begin(A.m_pFontColor), std::end(A.m_pFontColor), m.fontColors);
    m.supervisor = A.m_bSupervisor;
}

void Apply(const Image& m, CTarlonDoc& D, CTarlonApp& A) {
#define TARLON_APPLY(name, where) \
    std::memcpy(static_cast<void*>(&(where)), static_cast<const void*>(&m.name), sizeof(m.name));
    TARLON_DOCFILE_ENTRIES(TARLON_APPLY)
#undef TARLON_APPLY
}

// ---------------------------------------------------------------------------------------------
// One value at a time, in the direction of the archive.
// ---------------------------------------------------------------------------------------------

class Io {
public:
    explicit Io(CArchive& ar) : ar_(ar), load_(ar.IsLoading()) {}
    bool Loading() const { return load_; }
    CArchive& Archive() { return ar_; }

    void I16(int16_t& v) { load_ ? void(v = ar_.ReadI16()) : ar_.WriteI16(v); }
    void I32(int32_t& v) { load_ ? void(v = ar_.ReadI32()) : ar_.WriteI32(v); }
    void U32(uint32_t& v) { load_ ? void(v = ar_.ReadU32()) : ar_.WriteU32(v); }
    void F32(float& v) { load_ ? void(v = ar_.ReadF32()) : ar_.WriteF32(v); }
    void F64(double& v) { load_ ? void(v = ar_.ReadF64()) : ar_.WriteF64(v); }
    void U8(char& v) { load_ ? void(v = static_cast<char>(ar_.ReadU8())) : ar_.WriteU8(static_cast<uint8_t>(v)); }
    void Font(platform::LogFont& f) { load_ ? void(f = ar_.ReadLogFont()) : ar_.WriteLogFont(f); }
    void Raw(void* p, std::size_t n) { load_ ? ar_.ReadBytes(p, n) : ar_.WriteBytes(p, n); }
    void Point(QPoint& p) {
        int32_t x = p.x(), y = p.y();
        I32(x);
        I32(y);
        p = QPoint(x, y);
    }

    // A text field: its characters up to the first NUL. On reading, a shorter string is
    // terminated in the field; one that fills the field exactly is kept without a terminator
    // (the field was full when it was written); a longer one is cut to the field.
    void Text(char* field, std::size_t size) {
        if (!load_) {
            ar_.WriteString(std::string(field, ::strnlen(field, size)));
            return;
        }
        const std::string s = ar_.ReadString(kMaxStoredText);
        const std::size_t n = std::min(s.size(), size);
        std::memcpy(field, s.data(), n);
        if (n < size) field[n] = '\0';
    }
    template <std::size_t N>
    void Text(char (&field)[N]) {
        Text(field, N);
    }

    // n consecutive values of type T starting `offset` bytes into a block, through their bytes
    // (the runs span several named fields of the block).
    template <class T, class Block>
    void Run(Block& block, std::size_t offset, std::size_t n) {
        static_assert(std::is_trivially_copyable_v<Block>);
        auto* base = reinterpret_cast<unsigned char*>(&block) + offset;
        for (std::size_t i = 0; i < n; ++i) {
            T v;
            std::memcpy(&v, base + i * sizeof(T), sizeof(T));
            One(v);
            std::memcpy(base + i * sizeof(T), &v, sizeof(T));
        }
    }

private:
    void One(int16_t& v) { I16(v); }
    void One(uint16_t& v) { load_ ? void(v = ar_.ReadU16()) : ar_.WriteU16(v); }
    void One(int32_t& v) { I32(v); }
    void One(float& v) { F32(v); }
    void One(double& v) { F64(v); }
    void One(char& v) { U8(v); }

    CArchive& ar_;
    bool load_;
};

// A run from a field to the end of another, checked to be contiguous.
#define TARLON_RUN(io, T, Block, block, first, count)                                             \
    do {                                                                                           \
        static_assert(offsetof(Block, first) + sizeof(T) * (count) <= sizeof(Block));              \
        (io).Run<T>(block, offsetof(Block, first), (count));                                       \
    } while (0)

// ---------------------------------------------------------------------------------------------
// The layout
// ---------------------------------------------------------------------------------------------

void Header(Io& io, Image& m) {
    io.I16(m.version);
    io.I32(m.gateIndex2P);
    io.I32(m.mode);
    io.F32(m.gateBound1P);
    if (io.Loading() && m.version < kVersionWithLabels) {
        int32_t dropped = 0;  // older files kept the data kind as an int; the document keeps its own
        io.I32(dropped);
    } else {
        io.I16(m.dataKind);
    }
    io.Raw(m.xAxisTitle, 30);
    io.Raw(m.yAxisTitle, 30);
    io.U32(m.paperColor);
    io.F32(m.pageWidth);
    io.F32(m.pageHeight);
    io.I32(m.showExclude);
    io.I32(m.excludeCount);
    for (int32_t& v : m.excludeFrom) io.I32(v);
    for (int32_t& v : m.excludeTo) io.I32(v);
}

void ResultBlockSection(Io& io, ResultBlock& r) {
    // The curves interleaved by channel.
    for (int c = 1; c <= kChannels; ++c) {
        for (auto& curve : r.Curve) io.F32(curve(c));
    }
    for (int i = 0; i < 66; ++i) {
        io.I32(r.PanelLineTag[i]);
        io.Text(r.PanelLines(i + 1));
    }
    for (int i = 1; i <= 10; ++i) io.Text(r.InterpLines(i));
    // The file keeps the interpretation lines but not their count: a document read back shows the
    // lines it holds (the fit clears every line before it writes its own), not as many as the
    // analysis last in memory had, none after a new start.
    if (io.Loading()) {
        r.InterpLineCount = 0;
        for (int i = 1; i <= 10; ++i)
            if (r.InterpLines(i)[0] != '\0') r.InterpLineCount = i;
    }
    io.Text(r.BadSummaryLine);
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 8; ++col) io.Text(r.SummaryCellsV[col][row]);
    }
    io.Text(r.ExportText);
    io.U8(r.unused1);
    for (auto& t : r.SampleTexts) io.Text(t);
    io.Text(r.unusedText);
    io.Text(r.SampleTitle);
}

void HistDataSection(Io& io, HistData& h) {
    for (int c = 1; c <= kChannels; ++c) io.F32(h.InputHistogram(c));
    io.I32(h.TotalEvents);
    io.I16(h.NumChannels);
    io.I16(h.NumChannelsUsed);
    TARLON_RUN(io, uint16_t, HistData, h, Histogram2D, 128 * 128);
    io.I32(h.HistTotal);
    io.I32(h.Interior2DTotal);
    io.I16(h.Peak2DCount);
    io.I16(h.Interior2DPeak);
    io.I16(h.Hist2DSize);
}

void RunStateSection(Io& io, Image& m) {
    io.F64(m.peak.dblDipG1Mean);
    io.I16(m.dataFileValid);
    io.I16(m.batch.BatchShort);
    io.Text(m.batch.BatchText1);
    io.Text(m.batch.BatchText2);
    io.Text(m.batch.BatchText3);
    DataFileInfo& f = m.fileInfo;
    io.I16(f.DataDims);
    io.I16(f.unused1);
    io.Text(f.ReadStatus);
    io.Text(f.DataFileShortName);
    io.Text(f.DataFileTitle);
    io.Text(f.DataFolder);
    io.Text(f.DataFileType);
    io.Text(m.gateString);
    io.I16(f.lgLinearized);
    io.U8(f.DataMode);
    io.Text(m.fileName.Path);
    io.I16(m.states.states);
    io.I16(m.states.lgContinue);
    static_assert(offsetof(ModelSelect, iAutoSlot) == 7 * sizeof(int16_t));
    TARLON_RUN(io, int16_t, ModelSelect, m.modelSelect, lgAutomatic, 7);
    for (int k = 1; k <= 6; ++k) io.I16(m.fitPass(k));
    io.I16(m.modelSelect.iAutoSlot);
}

void EngineBlocksSection(Io& io, Image& m) {
    {
        PeakParams& p = m.peak;
        static_assert(offsetof(PeakParams, dblFirstPeakUnused) == 8 * sizeof(double));
        TARLON_RUN(io, double, PeakParams, p, dblDipG1Mean, 9);
        for (int c = 1; c <= kChannels; ++c) io.F32(p.ChannelPos(c));
        static_assert(offsetof(PeakParams, PeakMode) - offsetof(PeakParams, lgLinearAxis) == 22 * sizeof(int16_t));
        TARLON_RUN(io, int16_t, PeakParams, p, lgLinearAxis, 22);
        io.Text(p.PeakMode);
        io.Text(p.PrevPeakMode);
    }
    {
        SampleTextsBlock& s = m.sample;
        io.I16(s.unused1);
        io.Text(s.DnaContentText);
        io.Text(s.DnaAxisTitle);
        io.Text(s.XAxisLabel);
        io.Text(s.SampleDescription);
        for (auto& t : s.unusedTexts) io.Text(t);
    }
    for (int16_t& v : m.runControl) io.I16(v);
    FitOptions& o = m.fitOptions;
    {
        io.F32(o.unusedF);
        for (int16_t& v : o.FitOptShorts) io.I16(v);
        static_assert(offsetof(FitOptions, iAddPeakType) - offsetof(FitOptions, OptG2CV) == 25 + 1);
        TARLON_RUN(io, char, FitOptions, o, OptG2CV, 25);
    }
    {
        AnalysisVars& a = m.analysisVars;
        static_assert(offsetof(AnalysisVars, iShadeMode) == 28 * sizeof(double));
        TARLON_RUN(io, double, AnalysisVars, a, dblDipPctG1, 28);
        static_assert(offsetof(AnalysisVars, CycleTitle) - offsetof(AnalysisVars, iShadeMode) == 11 * sizeof(int16_t));
        TARLON_RUN(io, int16_t, AnalysisVars, a, iShadeMode, 11);
        for (auto& t : a.CycleTitle) io.Text(t);
        io.U8(a.Shadechar);
        io.U8(a.errchar);
        io.U8(a.interpchar);
    }
    {
        FlagChars& f = m.flagChars;
        io.U8(f.NFormat);
        io.U8(f.AutoDetectCycle);
        io.U8(f.Flag2);
        io.U8(f.Flag3);
    }
    {
        FitWeights& w = m.fitWeights;
        for (int c = 1; c <= kChannels; ++c) io.F64(w.FitWeight(c));
        for (float& v : w.unusedF) io.F32(v);
        for (int16_t& v : w.WeightFlags) io.I16(v);
        io.Text(w.CountAxisLabel);
        io.Text(w.ScratchLine);
        for (auto& t : w.unusedTexts) io.Text(t);
    }
    {
        DataVars& d = m.dataVars;
        io.F64(d.dblG2G1Ratio);
        io.F64(d.SearchLo);
        for (int32_t& v : d.unusedInts) io.I32(v);
        static_assert(offsetof(DataVars, StatsExportFile) - offsetof(DataVars, unusedShort1) == 4 * sizeof(int16_t));
        TARLON_RUN(io, int16_t, DataVars, d, unusedShort1, 4);
        io.Text(d.StatsExportFile);
        io.Text(d.unusedText);
        io.Text(d.Region1PExportFile);
        io.Text(d.Region2PExportFile);
        io.Text(d.CurvesFile);
        io.U8(d.unusedChars[0]);
        io.U8(d.unusedChars[1]);
    }
    {
        FitArrays& a = m.fitArrays;
        static_assert(offsetof(FitArrays, iNumPoints) - offsetof(FitArrays, unusedD) == 4 * sizeof(double));
        TARLON_RUN(io, double, FitArrays, a, unusedD, 4);
        static_assert(offsetof(FitArrays, unusedC) - offsetof(FitArrays, iNumPoints) == 37 * sizeof(int16_t));
        TARLON_RUN(io, int16_t, FitArrays, a, iNumPoints, 37);
        static_assert(offsetof(FitArrays, cSlicedNuclei) - offsetof(FitArrays, unusedC) == 6);
        TARLON_RUN(io, char, FitArrays, a, unusedC, 7);
    }
    {
        AnalysisRange& r = m.analysisRange;
        io.I16(r.FirstChan);
        io.I16(r.LastChan);
        io.I16(r.unusedS);
        io.Text(r.unusedText);
    }
    io.I16(o.iAddPeakType);
    io.I16(o.iNoisePeakType);
    io.I16(o.iFirstDataChannel);
    {
        CurveSelect& c = m.curveSelect;
        io.I16(c.ShadeStyle);
        io.I16(c.NumPlotPoints);
        io.I16(c.unused[0]);
        io.I16(c.unused[1]);
    }
    {
        MenuPermission& p = m.menuPermission;
        for (int16_t& v : p.Enable) io.I16(v);
        for (int16_t& v : p.unused) io.I16(v);
        io.I16(p.FitStarted);
    }
    {
        ScaleFlags& s = m.scaleFlags;
        io.I16(s.X5Copy);
        io.I16(s.X10Copy);
        io.I16(s.lgPeakSearchRequest);
        io.I16(s.lgAutoConfidence);
    }
    {
        CurveArrays& c = m.curveArrays;
        constexpr std::size_t kFloats = 3 + 3 * 513 + 100 + 513 + 4 * 538 + 3 + 513 + 3 + 513;
        static_assert(offsetof(CurveArrays, lgChiReset) == kFloats * sizeof(float));
        TARLON_RUN(io, float, CurveArrays, c, SlicedFactor, kFloats);
        io.I16(c.lgChiReset);
    }
    {
        ModelSets& s = m.modelSets;
        // Parameter by parameter, the six slots within each.
        for (int row = 0; row <= 32; ++row) {
            for (int slot = 1; slot <= 6; ++slot) io.F64(s.SlotParams(row, slot));
        }
        static_assert(offsetof(ModelSets, lgAggregateRedo) - offsetof(ModelSets, dblDefDebrisAmp) == 9 * sizeof(double));
        TARLON_RUN(io, double, ModelSets, s, dblDefDebrisAmp, 9);
        static_assert(offsetof(ModelSets, SlotOptionsV) - offsetof(ModelSets, lgAggregateRedo) == 17 * sizeof(int16_t));
        TARLON_RUN(io, int16_t, ModelSets, s, lgAggregateRedo, 17);
        for (auto& table : s.SlotOptionsV) io.Text(table);
        for (int slot = 1; slot <= 6; ++slot) io.Text(s.SlotCodeText(slot));
        for (auto& t : s.PopulationCode) io.Text(t);
        for (char& c : s.shellChars) io.U8(c);
        if (io.Loading()) {
            // The aggregates letter of model slot 1 is the one the fit options and the shared
            // blocks take.
            const char letter = s.SlotOption(kSlotOptAggregates, 1);
            o.OptAggregates = letter;
            s.shellChars[5] = letter;
            m.savedAggregatesOption = letter;
            m.savedSlot1AggregatesLetter = letter;
        }
    }
    io.I16(m.ticFlags.X5_onscreen);
    io.I16(m.ticFlags.X10_onscreen);
    {
        BkgParams& b = m.bkgParams;
        io.F32(b.KeptSlicedFactor);
        io.I16(b.NoisePeakCh);
        io.I16(b.lgBkgPending);
        for (int16_t& v : b.BkgShorts) io.I16(v);
    }
    io.I16(m.regionStats.PanelLineCount);
    io.I16(m.regionStats.lgPanelValid);
    io.I16(m.regionStats.iFirstPlotPoint);
    for (int16_t& v : m.showFlags.Flag) io.I16(v);
    io.I16(m.showFlags.ToShowData);
    io.I16(m.showFlags.Flag10);
    {
        CycleStats& c = m.cycleStats;
        static_assert(offsetof(CycleStats, TotalCells) == 38 * sizeof(double));
        TARLON_RUN(io, double, CycleStats, c, Row, 38);
        io.F64(c.unusedD);
        io.I32(c.TotalCells);
        io.Text(c.unusedText31);
        io.Text(c.unusedTexts[0]);
        io.Text(c.unusedTexts[1]);
        io.U8(c.unusedChar);
    }
}

// What DialogValueKinds says for the code, read or written from the image's value list.
void DialogSection(Io& io, Image& m, CTarlonDoc& doc) {
    io.I16(m.currentModel[0]);
    io.I16(m.currentModel[1]);
    const std::string_view kinds = DialogValueKinds(m.currentModel[1]);
    if (!io.Loading()) {
        m.dialogValues.assign(kinds.size(), DialogFileValue{});
        std::vector<DialogFileValue> got;
        platform::CTableDialog* dlg = doc.ModelDialog(m.currentModel[1]);
        const ModelDialogKind* kind = FindModelDialogKind(m.currentModel[1]);
        if (!kinds.empty() && dlg && kind && kind->fileValues && kind->fileValues(*dlg, got) && got.size() == kinds.size()) {
            m.dialogValues = got;
        }
    } else {
        m.dialogValues.assign(kinds.size(), DialogFileValue{});
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (kinds[k] == 'f') io.F32(m.dialogValues[k].f);
        else io.I32(m.dialogValues[k].i);
    }
}

void StatsAndColorsSection(Io& io, Image& m) {
    HistStats& h = m.histStats;
    static_assert(offsetof(HistStats, FoldedPeakDI) == 6 * sizeof(double));
    TARLON_RUN(io, double, HistStats, h, dblDipG2CV, 6);
    static_assert(offsetof(HistStats, lgDipAsPeak) - offsetof(HistStats, FoldedPeakDI) == 5 * sizeof(float));
    TARLON_RUN(io, float, HistStats, h, FoldedPeakDI, 5);
    static_assert(offsetof(HistStats, SeriesOption) - offsetof(HistStats, lgDipAsPeak) == 21 * sizeof(int16_t));
    TARLON_RUN(io, int16_t, HistStats, h, lgDipAsPeak, 21);
    io.U8(h.SeriesOption);
    io.U8(h.SeriesMode);
    io.U8(h.SeriesModeSaved);

    static_assert(sizeof(PanelColors) == 87 * sizeof(int16_t));
    TARLON_RUN(io, int16_t, PanelColors, m.panelColors, iRangeLineColour, 87);
}

void ScalesSection(Io& io, Image& m) {
    io.I32(m.yFullScale);
    io.F32(m.yMax);
    io.I32(m.xFullScale);
    io.I32(m.xStart);
    io.I32(m.xEnd);
    io.I32(m.xStep);
    io.F32(m.yStep);
    io.I32(m.editedParam);
    io.F32(m.pickOldValue);
    io.F32(m.pickMarkValue);
    io.F32(m.editedValue);
    io.I32(m.fitted);
    io.I32(m.pickMarkOnCurve);
    io.I32(m.editMarkOnCurve);
    io.I32(m.spare1);
    io.I32(m.displayNumber);
    io.I32(m.spare2);
}

void AppSettingsSection(Io& io, Image& m) {
    // Every font element but the Gate font (6).
    for (int e = 0; e < kFontElements; ++e) {
        if (e != 6) io.Font(m.fonts[e]);
    }
    io.I32(m.useMainWndDoc);
    io.I32(m.summaryErr);
    io.I32(m.showData);
    io.U8(m.interpChar);
    io.I32(m.bwPrint);
    io.I32(m.printing);
    io.I32(m.finePrint);
    io.I32(m.altPrintMethod);
    for (const int flag : {kAutoExportData, kAutoExport1PData, kAutoExport2PData, kAutoExportPicture,
                           kAutoExport1PPicture, kAutoExport2PPicture, kAutoExportAll}) {
        io.I32(m.autoExport[flag]);
    }
    io.I32(m.graphPerPage);
    io.I32(m.graphsOnPage);
    io.I32(m.orientation);
    io.I32(m.copies);
    for (int32_t& v : m.appValues.pageSlotInt) io.I32(v);
    for (float& v : m.pageSlot) io.F32(v);
    io.I32(m.modelDialogOpen);
    io.I32(m.modelDialogRequested);
    io.I32(m.gateWindowOpened);
    for (int32_t& v : m.peakMarkerPending) io.I32(v);
    io.I32(m.circleDataPoint);
    io.I32(m.dashedTotalFit);
    io.I32(m.rawDataLine);
    io.I32(m.showModelName);
    io.I32(m.showDate);
    io.I32(m.displayChanged);
    io.I32(m.displayOption);
    for (int k = 0; k < kCurves; ++k) {
        io.I32(m.curvePattern[k]);
        io.I32(m.appValues.curveOption[k]);
    }
    io.I32(m.editModel);
    io.I32(m.appValues.docReserved[0]);
    io.I32(m.initialModel);
    io.I32(m.currentDisplay);
    io.I32(m.autoModel);
    // Every font flag but the Title's (3).
    for (int e = 0; e < kFontElements; ++e) {
        if (e != 3) io.I32(m.fontFlag[e]);
    }
    // The text colours are kept in the file but never change the running colours.
    for (int e = 0; e < kFontElements; ++e) {
        if (e != 6) io.U32(m.fontColors[e]);
    }
    io.F32(m.graphColumns);
    for (int32_t& v : m.mainWnd) io.I32(v);
    io.I32(m.appValues.docReserved[1]);
    io.I32(m.appValues.docReserved[2]);
    // Stored, but read into the image only: supervisor access comes from the password alone.
    io.I32(m.supervisor);
    io.Text(m.exportName);
    io.Text(m.export1PName);
    io.Text(m.export2PName);
    io.F32(m.dataBox[2]);
    io.F32(m.dataBox[3]);
    io.F32(m.dataBox[0]);
    io.F32(m.dataBox[1]);
    io.F32(m.graphBox[0]);
    io.F32(m.noterrGraphBox[0]);
}

void ModelStatsSection(Io& io, Image& m) {
    ModelStats& s = m.modelStats;
    for (int slot = 1; slot <= 6; ++slot) {
        io.F64(s.SlotChiSquare(slot));
        for (int c = 0; c < 12; ++c) io.F64(s.col(c, slot));
    }
    for (double& v : s.SlotMinMax) io.F64(v);
    ModelExtras& e = m.modelExtras;
    for (int slot = 1; slot <= 6; ++slot) {
        for (int p = 0; p < 3; ++p) io.F64(e.SlotShare(p, slot));
    }
}

void LabelsSection(Io& io, Image& m) {
    io.I32(m.lastLabel);
    io.I32(m.currentLabel);
    io.I32(m.lastLabel);
    // The count indexes the document's 32 label slots.
    if (m.lastLabel < -1 || m.lastLabel >= kLabels) throw ArchiveError("label count out of range");
    for (int i = 0; i <= m.lastLabel; ++i) {
        io.Text(m.labelText[i]);
        io.Point(m.labelPoint[i]);
        io.F32(m.labelChannel[i]);
        io.F32(m.labelHeight[i]);
        io.Font(m.labelFont[i]);
        io.U32(m.labelColor[i]);
        for (int r = 0; r < 5; ++r) io.I32(m.labelAttr[r][i]);
    }
}

void LastPeakSettingsSection(Io& io, Image& m) {
    for (auto& slot : m.lastPeakSettings.slot) io.I32(slot.i);
}

void ObjectList(Io& io, Image& m, CTarlonDoc& doc) {
    CArchive& ar = io.Archive();
    if (!io.Loading()) {
        ar.WriteCount(static_cast<uint32_t>(doc.m_objects.size()));
        for (const CDrawObj* obj : doc.m_objects) ar.WriteObject(obj);
        return;
    }
    const uint32_t count = ar.ReadCount(kMaxFileObjects);
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<platform::CSerializable> obj(ar.ReadObject());
        auto* draw = dynamic_cast<CDrawObj*>(obj.get());
        if (!draw) throw ArchiveError("not a draw object");
        obj.release();
        m.objects.emplace_back(draw);
    }
}

// The embedded items. There are none in this program: the writer stores an empty list, and a
// file that holds items cannot be read (their class is not known here).
void OleItemList(Io& io) {
    CArchive& ar = io.Archive();
    if (!io.Loading()) {
        ar.WriteU32(0);
        return;
    }
    const uint32_t count = ar.ReadU32();
    if (count > kMaxFileObjects) throw ArchiveError("item count out of range");
    // An item's record starts with the container's own data, which no reader here knows, so the
    // file cannot be read past it: the whole file is refused and nothing changes.
    if (count > 0) throw ArchiveError("the document holds embedded objects, which this program does not read");
}

// The verdict kept with the fit, after the item list: whether the automatic rules judged the fit
// (AutoFit) or the plausibility tests alone (a fit asked for by hand), and what the automatic
// run did. The part is found by its mark and says its length, so the file keeps its version and
// layout up to here: a reader that knows no verdict stops before it, and a later program may
// add values at its end (this one skips them). A file without it (written before the verdict was
// kept) holds a fit judged as a fit asked for by hand: the plausibility tests alone, which is all
// that a file of that layout can show was applied to every fit.
constexpr uint32_t kVerdictMark = 0x54445256u;  // "VRDT"
// The values this program writes: 8 shorts, 1 int and 3 doubles.
constexpr uint32_t kVerdictBytes = 8 * 2 + 4 + 3 * 8;

void VerdictSection(Io& io, Image& m) {
    CArchive& ar = io.Archive();
    FitVerdict& v = m.verdict;
    uint32_t length = kVerdictBytes;
    if (io.Loading()) {
        // The judgement in hand belongs to the step that made it; at rest there is none.
        v = FitVerdict{};
        if (ar.Remaining() < 8) return;
        if (ar.ReadU32() != kVerdictMark) return;  // not a verdict: bytes no program reads
        length = ar.ReadU32();
        if (length < kVerdictBytes || length > ar.Remaining()) throw ArchiveError("verdict part damaged");
    } else {
        ar.WriteU32(kVerdictMark);
        ar.WriteU32(kVerdictBytes);
    }
    const auto flag = [&io](bool& b) {
        int16_t s = b ? 1 : 0;
        io.I16(s);
        b = s != 0;
    };
    flag(v.automatic);
    flag(v.firstFitFailed);
    flag(v.populationTried);
    flag(v.populationsSwapped);
    flag(v.g1Moved);
    flag(v.aneuploidG1Moved);
    flag(v.fourCTried);
    flag(v.shapeFound);
    int32_t refits = v.refits;
    io.I32(refits);
    v.refits = std::clamp(refits, 0, kMaxAutomaticRefits);
    io.F64(v.triedAt);
    io.F64(v.explainedAt);
    io.F64(v.foldedAtG2);
    if (io.Loading()) {
        // Places that are not numbers are no places.
        for (double* place : {&v.triedAt, &v.explainedAt, &v.foldedAtG2})
            if (!std::isfinite(*place)) *place = 0.0;
        // Values a later program added.
        std::vector<uint8_t> later(length - kVerdictBytes);
        if (!later.empty()) ar.ReadBytes(later.data(), later.size());
    }
}

// Set while a region file is read: only the objects-only form may stand there, never a whole
// analysis that would replace the gate window's blocks and the application's settings.
bool g_bRegionFileExpected = false;

void Layout(Io& io, Image& m, CTarlonDoc& doc) {
    Header(io, m);
    if (io.Loading()) {
        if (m.version < 1) throw ArchiveError("not a document file (version)");
        // A later program's file may hold parts this one would read as something else.
        if (m.version > kDocFileVersion)
            throw ArchiveError("document version " + std::to_string(m.version) + ", newer than this program reads (" +
                               std::to_string(kDocFileVersion) + ")");
        // These index the program's tables.
        if (m.excludeCount < 0 || m.excludeCount > 10) throw ArchiveError("exclusion count out of range");
        if (m.gateIndex2P < -1 || m.gateIndex2P > 4) throw ArchiveError("gate index out of range");
    }
    io.I32(m.objectsOnly);
    if (io.Loading() && g_bRegionFileExpected && m.objectsOnly == 0)
        throw ArchiveError("a document file where a region file belongs");
    if (m.objectsOnly != 0) {
        ObjectList(io, m, doc);
    } else {
        io.Raw(&m.docViewTable[1], sizeof(int32_t) * (kDocViewTableSize - 1));
        io.I32(m.confidenceModel);
        io.I32(m.reservedFlag);
        io.I32(m.showInterpretation);
        io.I32(m.autoFitDone);
        ResultBlockSection(io, m.result);
        HistDataSection(io, m.hist);
        RunStateSection(io, m);
        EngineBlocksSection(io, m);
        DialogSection(io, m, doc);
        StatsAndColorsSection(io, m);
        ScalesSection(io, m);
        AppSettingsSection(io, m);
        ModelStatsSection(io, m);
        if (m.version >= kVersionWithLabels) {
            LabelsSection(io, m);
            if (m.version >= kVersionWithPeakSettings) {
                // A second read into the same document still consumes the settings; the file's
                // values are this document's and replace the shared ones either way.
                LastPeakSettingsSection(io, m);
                if (io.Loading()) m.lastPeakSettingsFlag = 1;
            } else if (io.Loading()) {
                m.lastPeakSettingsFlag = 0;
            }
        } else if (io.Loading()) {
            m.lastPeakSettingsFlag = 0;
        }
    }
    OleItemList(io);
    if (m.objectsOnly == 0) VerdictSection(io, m);
}

// Values the file may carry that the program uses as indexes or choices: held to their ranges
// as the settings file holds them.
// A file name the file gives for a file the program later writes in one of its folders: a
// plain name, never a path. Separators and control characters become "_"; "." and ".." leave
// the name the program has.
template <std::size_t N>
void PlainName(char (&name)[N], const char (&current)[N]) {
    for (std::size_t i = 0; i < N && name[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) name[i] = '_';
    }
    const std::string_view text(name, strnlen(name, N));
    if (text == "." || text == "..") std::memcpy(name, current, N);
}

void Settle(Image& m, const CTarlonApp& app) {
    PlainName(m.exportName, app.m_szExportFileName);
    PlainName(m.export1PName, app.m_szExport1PFileName);
    PlainName(m.export2PName, app.m_szExport2PFileName);
    // The item table held item addresses of the process that wrote the file, its item count and
    // multi-item flag; this program has no embedded items, so nothing may take them for anything.
    std::fill(std::begin(m.docViewTable), std::end(m.docViewTable), 0);
    m.currentDisplay = std::clamp(m.currentDisplay, 1, kDisplaySets);
    // 0: the document has not been shown in a display yet (its first activation applies one).
    if (m.displayNumber < 0 || m.displayNumber > kDisplaySets) m.displayNumber = 0;
    m.autoModel = std::clamp(m.autoModel, 1, 6);
    if (m.currentLabel < -1 || m.currentLabel >= kLabels) m.currentLabel = m.lastLabel;
    if (m.confidenceModel < -6 || m.confidenceModel > 0) m.confidenceModel = 0;
}

std::string Describe(const std::string& what) {
    if (what == "unexpected end of archive") return "the file ends early";
    return what;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Serialize and the byte-level entries
// ---------------------------------------------------------------------------------------------

void CTarlonDoc::Serialize(platform::CArchive& ar) {
    CTarlonApp& app = TarlonApp();
    auto m = std::make_unique<Image>();
    Capture(*m, *this, app);
    ar.m_pDocument = this;
    Io io(ar);
    if (ar.IsStoring()) {
        m->version = g_DocFileVersion > 0 ? g_DocFileVersion : kDocFileVersion;
        m->objectsOnly = g_bSaveObjectsOnly;
        // No file written here carries items, and no address of this process goes into a file.
        std::fill(std::begin(m->docViewTable), std::end(m->docViewTable), 0);
        if (cDataFileInfo_Saved.DataMode == 'S') {
            // A two-parameter source keeps its histogram and file name in the shared blocks.
            std::memcpy(static_cast<void*>(&m->hist), &cHistData_Saved, sizeof m->hist);
            std::memcpy(m->fileInfo.DataFileTitle, cDataFileInfo_Saved.DataFileTitle, sizeof m->fileInfo.DataFileTitle);
        }
        Layout(io, *m, *this);
        return;
    }

    Layout(io, *m, *this);
    m->loadedObjectsOnly = m->objectsOnly;
    Settle(*m, app);

    // Everything is read: only now does anything change. The header goes in first; then each
    // object's region, as the region set-up of the window expects; then the objects join the
    // list.
    const int code = m->currentModel[1];
    Apply(*m, *this, app);
    for (auto& obj : m->objects) {
        obj->m_pOwnerDoc = this;
        obj->ApplyLoaded();
    }
    for (auto& obj : m->objects) m_objects.push_back(obj.release());
    if (m->objectsOnly == 0 && !m->dialogValues.empty()) {
        const bool open = code != MODEL_TWO_CYCLES || !ModelDialogHasWindow(code);
        if (open) OpenModelDialog(code);
        // Opening made the dialog the document's active one; the file's flag word stands.
        SetCurrentModelCode(code);
        platform::CTableDialog* dlg = ModelDialog(code);
        const ModelDialogKind* kind = FindModelDialogKind(code);
        if (dlg && kind && kind->takeFileValues) kind->takeFileValues(*dlg, m->dialogValues);
    }
}

std::vector<uint8_t> StoreDocumentBytes(CTarlonDoc& doc) {
    CArchive ar;
    doc.Serialize(ar);
    return ar.Buffer();
}

void LoadDocumentBytes(CTarlonDoc& doc, const std::vector<uint8_t>& bytes) {
    CArchive ar(bytes, &DrawObjectClasses());
    doc.Serialize(ar);
}

void LoadRegionBytes(CTarlonDoc& doc, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    struct Expect {
        Expect() { g_bRegionFileExpected = true; }
        ~Expect() { g_bRegionFileExpected = false; }
    } expect;
    LoadDocumentBytes(doc, bytes);
}

bool WriteDocumentFile(CTarlonDoc& doc, const std::string& path) {
    std::string error;
    bool written = false;
    try {
        const std::vector<uint8_t> bytes = StoreDocumentBytes(doc);
        written = DocumentFileWriteStep()(path, std::string(bytes.begin(), bytes.end()), &error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!written) {
        platform::ShowMessage("Failed to save document.\n" + path + (error.empty() ? "" : "\n" + error) +
                                  "\nThe file on disk was not changed.",
                              "Tarlon", kMsgOk | kMsgIconExclamation);
        return false;
    }
    doc.SetModifiedFlag(false);
    return true;
}

namespace {

// Reads the file at `path` through `load`; a failure is told naming `name` and changes nothing.
bool ReadArchiveFile(CTarlonDoc& doc, const std::string& path, const std::string& name,
                     void (*load)(CTarlonDoc&, const std::vector<uint8_t>&)) {
    const auto refuse = [&](const std::string& why) {
        platform::ShowMessage(why + "\n" + name, "Tarlon", kMsgOk | kMsgIconExclamation);
        return false;
    };
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return refuse("Cannot find this file.\nVerify that the correct path and file name are given.");
    if (size > kMaxDocumentFileBytes) return refuse("Unexpected file format: too large for a document file.");
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) return refuse("Failed to open document.");
    try {
        load(doc, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } catch (const ArchiveError& e) {
        return refuse("Unexpected file format (" + Describe(e.what()) + ").");
    } catch (const std::bad_alloc&) {
        return refuse("Failed to open document.");
    }
    return true;
}

}  // namespace

bool ReadDocumentFile(CTarlonDoc& doc, const std::string& path, const std::string& shownName) {
    return ReadArchiveFile(doc, path, shownName.empty() ? path : shownName, &LoadDocumentBytes);
}

bool ReadRegionFile(CTarlonDoc& doc, const std::string& path) {
    return ReadArchiveFile(doc, path, path, &LoadRegionBytes);
}

void InstallDocumentFile() {
    DocumentShellHooks& shell = DocumentShell();
    shell.loadDocumentFile = [](CTarlonDoc& doc, const std::string& path) {
        return ReadDocumentFile(doc, path, doc.m_strOpeningPath);
    };
}

bool IsDocumentFilePath(const std::string& path) {
    if (path.size() < 5) return false;
    std::string ext = path.substr(path.size() - 5);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".trln";
}
