// One analysis: its histogram, fit, regions, labels and model dialogs, shown in one child window.
//
// The engines compute only on global work blocks and the rest of the program reads the saved
// blocks, so only one analysis can live in the globals at a time. Every document therefore keeps
// a heap copy of each saved block and brackets every engine run made for it: its copies go into
// the saved blocks, the saved blocks into the work blocks, the engine runs, and the results go
// back the same way.
#pragma once

#include <QPointer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "platform/docview.h"
#include "platform/geometry.h"
#include "platform/logfont.h"

namespace platform {
class CArchive;
class CTableDialog;
}
struct FitVerdict;
class CDrawObj;
class CTarlonView;
class C1CycleDialog;
class C2CycleDialog;
class C3CycleDialog;
class ApopAddDialog;
class CAneuAddDialog;
class CDnaAddDialog;
class CDipAddDialog;
class SynSDialog;
class CSearchLoDialog;
class CEXCLUDE9;
class CBkgDialog;

// Document modes.
enum DocMode : int {
    kModeDnaHistogram = 1,
    kMode1PGate = -1,
    kMode2PGate = -2,
    kMode2PRegion = -3,
    kMode1PRegion = -4,
    kModeReset = 0,
    kModeLoading = -999,
};

// One-parameter gate and region windows draw range markers; two-parameter ones polygons.
inline bool IsOneParameterWindow(int mode) { return mode == kMode1PGate || mode == kMode1PRegion; }
inline bool IsTwoParameterWindow(int mode) { return mode == kMode2PGate || mode == kMode2PRegion; }

constexpr int kRegionSlots = 16;
constexpr int kLabels = 32;
constexpr int kVertexCopyPoints = 150;

// Fields of the blocks that the document and view code name but the engine keeps under other
// names (the engine's definitions give the storage; these give the meaning).
inline int16_t& LogYScale(FitWeights& w) { return w.WeightFlags[0]; }        // 1 logarithmic Y axis
inline double& YScaleFactor(PeakParams& p) { return p.dblFirstPeakUnused; }  // 0 is taken as 1
inline int16_t& NoiseLeftLow(HistStats& h) { return h.iBkgLowFirst; }
inline int16_t& NoiseLeftHigh(HistStats& h) { return h.iBkgLowLast; }
inline int16_t& NoiseRightLow(HistStats& h) { return h.iBkgHighFirst; }
inline int16_t& NoiseRightHigh(HistStats& h) { return h.iBkgHighLast; }
// 1 after a refit of the histogram; the model dialogs clear it when they start a background fit.
inline int16_t& RefitFlag(PeakParams& p) { return p.unused16; }
// 'Y' while the background dialog's settings are in force.
inline char& BackgroundApplied(FitOptions& o) { return o.unusedC1[0]; }
// The background settings kept beside the ones in force, which a document file carries; the
// background dialog starts from them after such a file was loaded.
inline char& KeptRefitBackground(FitOptions& o) { return o.unusedC1[1]; }
inline char& KeptClumping(FitOptions& o) { return o.unusedC1[2]; }
inline char& KeptPeakInNoiseOn(FitOptions& o) { return o.unusedC1[3]; }
inline int16_t& KeptPeakInNoise(FitOptions& o) { return o.FitOptShorts[2]; }
inline int16_t& KeptPeakInNoiseType(FitOptions& o) { return o.FitOptShorts[3]; }
inline char& KeptSlicedNuclei(FitArrays& a) { return a.unusedC[0]; }
inline float& KeptDiameterCorrection(CurveArrays& c) { return c.unusedF[1]; }
// The fit's copy of the G2/G1 ratio: the first double of the tail the model dialogs keep.
inline double& G2G1RatioCopy(FitArrays& a) { return a.unusedD; }
// The model type of the last fit, kept across a refit.
inline int16_t& FitModel(FitArrays& a) { return a.iModelType; }

// The active model dialog of a document (element 1 of m_pCurrentModel).
enum ModelCode : int {
    MODEL_NONE = 0,
    MODEL_ONE_CYCLE = 1100,
    MODEL_TWO_CYCLES = 1200,
    MODEL_THREE_CYCLES = 1300,
    MODEL_STANDARD_DNA = 1410,
    MODEL_APOPTOTIC = 1420,
    MODEL_ANEUPLOID = 1430,
    MODEL_DIPLOID = 1440,
    MODEL_SYNCHRONOUS_S = 1500,
    MODEL_BACKGROUND = 2100,
    MODEL_G1_SEARCH = 3100,
    MODEL_EXCLUDE = 4100,
};

// Whether a ModelCode is one of the eight model dialogs that set up a fit (not the background,
// G1 search or exclusion dialogs).
bool IsPeakSettingCode(int code);

// The value being set on the histogram (m_nEditedParam; negated while it is applied).
enum EditedParamCode : int {
    PARAM_NONE = 0,
    PARAM_G1_MEAN = 1,
    PARAM_G2_MEAN = 2,
    PARAM_A1_MEAN = 3,
    PARAM_A2_MEAN = 4,
    PARAM_B1_MEAN = 5,
    PARAM_B2_MEAN = 6,
    PARAM_PEAK_MEAN = 7,
    PARAM_PEAK_IN_NOISE = 8,
    PARAM_NOISE_LEFT_LOW = 11,
    PARAM_NOISE_LEFT_HIGH = 12,
    PARAM_NOISE_RIGHT_LOW = 13,
    PARAM_NOISE_RIGHT_HIGH = 14,
    PARAM_G1_SEARCH = 21,
};

// A fit step loop stops after this many steps even when the engine asks for more, so a fit
// that never settles cannot hang the program.
constexpr int kMaxFitSteps = 500;
// Says that a fit (`what`) was stopped at the step cap: into the engine trace always, and once to
// the user outside a batch (which must not wait for a click).
void ReportStepCap(const char* what);

// The shared start values and last values of the model dialogs: 15 four-byte slots, floats or
// ints as the slot says. The document file stores the record whole.
struct LastPeakSettings {
    union Slot {
        float f;
        int32_t i;
    };
    Slot slot[15];
    float& F(int k) { return slot[k].f; }
    int32_t& I(int k) { return slot[k].i; }
};
static_assert(sizeof(LastPeakSettings) == 60);
extern LastPeakSettings g_LastPeakSettings;

// The result blocks the host receives: 0 the AutoFit or model-dialog result, 1..6 the confidence
// models. Shared by all documents.
constexpr int kModelResultBlocks = 7;
extern ResultBlock ModelResultBlocks[kModelResultBlocks];
static_assert(sizeof(ResultBlock) == 45440);
static_assert(sizeof(ModelResultBlocks) == 318080);
// The two fit records inside a result block.
static_assert(offsetof(ResultBlock, FitRecord) == 45124);
static_assert(offsetof(ResultBlock, FitRecord) + sizeof(float) * 32 == 45252);

// New results for the host: the main frame advises the host of them and clears the flag.
extern int16_t g_bTextAdvisePending;

class CTarlonDoc : public platform::CDocument {
public:
    CTarlonDoc();
    ~CTarlonDoc() override;

    // ---- Engine-call bracket --------------------------------------------------------------
    // Runs `run` on the engine with this document's blocks: they are copied in before and back
    // out after.
    void InEngineBracket(const std::function<void()>& run);
    void RunFitCore(int16_t iMenu, int16_t iChoice);
    // Steps the fit (menu 7, choice 1) while the engine stands at `state`, at most `maxSteps`
    // times, inside one engine-call bracket; returns the steps taken.
    int StepFitWhile(int16_t state, int maxSteps);
    // Steps a started fit while the engine asks for more, then completes it. An automatic fit
    // whose aneuploid cycles proved implausible starts again with fewer cycles on that last call,
    // and is stepped the same way. `what` names the fit when the step cap stops it.
    void StepFitToEnd(const char* what);
    void RunInputCore(int16_t iMenu, int16_t iChoice);
    void StoreCoreState();    // saved blocks -> this document's copies
    void RestoreCoreState();  // this document's copies -> saved blocks, then the data kind
    // All the document's block copies as bytes, and back: lets a caller undo an engine run made
    // for this document (a refused peak pick).
    std::vector<unsigned char> SnapshotCopies() const;
    void RestoreCopies(const std::vector<unsigned char>& snapshot);

    // ---- Scales, permissions, picked values --------------------------------------------------
    virtual void UpdateScales(bool bRecompute);
    bool IsCommandPermitted(int code) const;
    void ApplyPeakParameter();
    void InitModelTables();

    // ---- Analysis commands -------------------------------------------------------------------
    // Model commands: start values for the model, then its dialog.
    void On1Cycle();
    void On2Cycle();
    void On3Cycle();
    void OnStandardDna();
    void OnApoptotic();
    void OnAneuploid();
    void OnDiploid();
    void OnSynchronousSPhase();
    void OnAutoFit();
    void OnAlwaysAutoFit();
    void OnAutoDetectCycles();
    void OnSearchG1();
    void OnExcludeRegion();
    void OnDataRange32() { SetDataRange(32); }
    void OnDataRange64() { SetDataRange(64); }
    void OnDataRange128() { SetDataRange(128); }
    void OnDataRange256() { SetDataRange(256); }
    void OnDataRange512() { SetDataRange(512); }
    void OnRefitHistogram();
    void OnRefitWithDefaultModels();
    // The default G2/G1 ratio (G2/G1 =) becomes the ratio this analysis fits with from its next fit.
    void TakeDefaultG2G1Ratio();
    // The G2/G1 ratio the user set is this page's from its next fit, which starts as a file opened
    // at that ratio would.
    void TakeG2G1RatioSet();
    // A refit keeps what the document held before it until the refit's dialog fits; Cancel
    // puts that back (true when there was a refit to undo).
    bool CancelRefit();
    void KeepRefit() { m_refitUndo.copies.clear(); }
    void OnConfidenceSlS0() { RunConfidenceCommand(1); }
    void OnConfidenceSlicedBkgd() { RunConfidenceCommand(2); }
    void OnConfidenceG2G1Fixed() { RunConfidenceCommand(3); }
    void OnConfidenceAggregates() { RunConfidenceCommand(4); }
    void OnConfidenceSOrder1() { RunConfidenceCommand(5); }
    void OnConfidenceCVsFixed() { RunConfidenceCommand(6); }
    void OnSmooth();
    void OnRescaleXY();
    // Shifting 2P: the modal dialog that stretches and shifts this two-parameter map
    // (gating/shift2pdialog.cpp).
    void OnShifting2P();
    // Asks for a name and writes the document file; true when it was written.
    bool OnFileSave();
    // The same with the name dialog proposing a free document name made from `name`: the path
    // written, empty when the dialog was cancelled or the file could not be written.
    std::string SaveAsNamed(const std::string& name);

    // Public entries of the application's batch and host paths (they test no permission).
    void Fit1Cycle() { On1Cycle(); }
    void Fit2Cycle() { On2Cycle(); }
    void Fit3Cycle() { On3Cycle(); }
    void FitStandardDna() { OnStandardDna(); }
    void FitApoptotic() { OnApoptotic(); }
    void FitAneuploid() { OnAneuploid(); }
    void FitDiploid() { OnDiploid(); }
    void FitSynchronousS() { OnSynchronousSPhase(); }
    void AutoDetectCycles();
    void Refit() { OnRefitHistogram(); }
    void AutoFit() { OnAutoFit(); }
    void AutoFit2() { OnAutoFit(); }
    void SaveDocument() { OnFileSave(); }
    bool SaveToFile(const std::string& path);
    void SetConfidenceModel(int k);
    void FitAndKeepConfidenceModel(int k);
    void FitConfidenceModels();
    void StoreLastPeakSettings();
    void StoreFitRecord();
    // The background fit record (second record of the result block), when all confidence
    // models are fitted; the model dialogs' records call it.
    void StoreBackgroundFitRecord();

    // The document's current ModelCode (element 1 of m_pCurrentModel).
    int CurrentModelCode() const { return m_pCurrentModel ? m_pCurrentModel[1] : 0; }
    void SetCurrentModelCode(int code) {
        if (m_pCurrentModel) m_pCurrentModel[1] = static_cast<int16_t>(code);
    }

    // ---- Document file -----------------------------------------------------------------------
    // Writes the document file into a storing archive or reads one from a loading archive
    // (document/docfile.cpp). Loading changes nothing unless the whole file could be read.
    void Serialize(platform::CArchive& ar);
    // The file the user chose while it is being opened from its temporary copy (messages name it).
    std::string m_strOpeningPath;
    // The folder of the document file this document was opened from, whole (the data-file
    // block's folder field is fixed in size).
    std::string m_strFileFolder;
    // The copy of the document file this document was read from, in the private temporary
    // folder; removed when the document closes.
    std::string m_strTemporaryCopy;
    void RemoveTemporaryCopy();

    // ---- Region files (document/regionfiles.cpp) -------------------------------------------
    // The regions of a gate window kept beside a protocol: kind 1 one-parameter windows
    // (base + "R" + n), kind 2 two-parameter windows (base + "P" + n); saving also writes the
    // "last." copy. A base that is not a full path lies in the protocol folder.
    void SaveRegionFile(const std::string& base, int n, int kind);
    // Appends the regions of the file of the current protocol name to the window and puts each
    // region object of the list into its slot.
    void LoadRegionFile(int n, int kind);

    // ---- Framework overrides ----------------------------------------------------------------
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool SaveModified() override;

    // ---- Region objects ----------------------------------------------------------------------
    // Puts a region object of the window's kind into the list and (with bAssignSlot) a free
    // region slot; false for an object of the wrong kind (the caller keeps it).
    bool Add(CDrawObj* obj, bool bAssignSlot);
    // Takes an object out of the list, every view's selection and its slot (not deleted).
    void Remove(CDrawObj* obj);
    CDrawObj* ObjectAt(const QPoint& point) const;
    // Paints every object for a view; the selected ones of an active view get their handles.
    // (document/regionstats.cpp)
    void Draw(platform::DeviceContext& dc, CTarlonView* view);
    // The statistics of one-parameter region i over the raw histogram, and of two-parameter
    // region r over the cells of the map inside the region mask's bit m_nRegionMaskBit, into
    // this document's region statistics copy. A region number outside 0..15 changes nothing.
    void Get_P1Region_Stats(int i);
    void Get_P2Region_Stats(int r);
    // Whether the object is in the list.
    bool Contains(const CDrawObj* obj) const;

    // ---- Block copies (in exchange order) ------------------------------------------------------
    ResultBlock* m_pResultBlock = nullptr;
    RegionPolygons* m_pRegionPolygons = nullptr;
    HistData* m_pHistData = nullptr;
    int16_t* m_pDataFileValid = nullptr;
    BatchInfo* m_pBatchInfo = nullptr;
    DataFileInfo* m_pDataFileInfo = nullptr;
    DataFileNameBlock* m_pDataFileName = nullptr;
    StateWord* m_pStates = nullptr;
    ModelSelect* m_pModelSelect = nullptr;
    Arr1<int16_t, 6>* m_pFitPassFlags = nullptr;
    PeakParams* m_pPeakParams = nullptr;
    SampleTextsBlock* m_pSampleTexts = nullptr;
    int16_t* m_pRunControl = nullptr;  // eight shorts
    FitOptions* m_pFitOptions = nullptr;
    AnalysisVars* m_pAnalysisVars = nullptr;
    FlagChars* m_pFlagChars = nullptr;
    FitWeights* m_pFitWeights = nullptr;
    DataVars* m_pDataVars = nullptr;
    FitArrays* m_pFitArrays = nullptr;
    AnalysisRange* m_pAnalysisRange = nullptr;
    CurveSelect* m_pCurveSelect = nullptr;
    MenuPermission* m_pMenuPermission = nullptr;
    ScaleFlags* m_pScaleFlags = nullptr;
    CurveArrays* m_pCurveArrays = nullptr;
    ModelSets* m_pModelSets = nullptr;
    ExcludeRegions* m_pExcludeRegions = nullptr;
    TicFlags* m_pTicFlags = nullptr;
    BkgParams* m_pBkgParams = nullptr;
    RegionStats* m_pRegionStats = nullptr;
    ShowFlags* m_pShowFlags = nullptr;
    CycleStats* m_pCycleStats = nullptr;
    ModelStats* m_pModelStats = nullptr;
    ModelExtras* m_pModelExtras = nullptr;
    // [0] a flag, [1] the current ModelCode; never exchanged.
    int16_t* m_pCurrentModel = nullptr;
    HistStats* m_pHistStats = nullptr;
    PanelColors* m_pPanelColors = nullptr;
    PeakMarks* m_pPeakMarks = nullptr;
    // The verdict kept with this analysis's fit: whether the automatic rules judged it (AutoFit)
    // or the plausibility tests alone (a fit asked for by hand), and what the run did. Another
    // window's AutoFit never changes how this window's fit is judged.
    FitVerdict* m_pFitVerdict = nullptr;

    // ---- Model dialogs ------------------------------------------------------------------------
    // One dialog of every registered kind (document/modeldialogkinds.h), by ModelCode; null for a
    // code with no registered kind.
    platform::CTableDialog* ModelDialog(int code) const;
    bool ModelDialogHasWindow(int code) const;
    // Opens the dialog of a code; false when the code has no registered kind.
    bool OpenModelDialog(int code);
    // Sends WM_CLOSE_MODEL_DIALOG to the dialog of a code when it has a window (which cancels it).
    void CloseModelDialog(int code);
    // The typed members below point at the dialogs the registry made (owned by m_modelDialogs).
    C1CycleDialog* m_pDlg1Cycle = nullptr;
    C2CycleDialog* m_pDlg2Cycle = nullptr;
    C3CycleDialog* m_pDlg3Cycle = nullptr;
    ApopAddDialog* m_pDlgApopAdd = nullptr;
    CAneuAddDialog* m_pDlgAneuAdd = nullptr;
    CDnaAddDialog* m_pDlgDnaAdd = nullptr;
    CDipAddDialog* m_pDlgDipAdd = nullptr;
    SynSDialog* m_pDlgSynS = nullptr;
    CSearchLoDialog* m_pDlgSearchLo = nullptr;
    CEXCLUDE9* m_pDlgExclude = nullptr;
    CBkgDialog* m_pDlgBkg = nullptr;
    std::map<int, std::unique_ptr<platform::CTableDialog>> m_modelDialogs;

    // ---- Analysis state ----------------------------------------------------------------------
    int m_bShowInterpretation = 0;
    int m_nConfidenceModel = 0;
    int m_bAutoFitDone = 0;
    int m_nYFullScale = 0;
    float m_fYMax = 0.0f;
    int m_nXFullScale = 0, m_nXStart = 0, m_nXEnd = 0, m_nXStep = 0;
    float m_fYStep = 0.0f;
    int m_bConfidenceFitted = 0;
    int m_nEditedParam = 0;
    float m_fEditedValue = 0.0f;
    float m_fPickOldValue = 0.0f;
    float m_fPickMarkValue = 0.0f;
    int m_bPickMarkOnCurve = 0, m_bEditMarkOnCurve = 0;
    int m_nDisplayNumber = 0;
    int m_bFitted = 0;
    // What a refit changed, to put back when its dialog is cancelled: the block copies and the
    // document's own state of the fit.
    struct RefitUndo {
        std::vector<unsigned char> copies;
        int fitted = 0, newData = 0;
        int16_t currentModel[2] = {};
        int16_t refitModelCode = 0;
    } m_refitUndo;
    int m_nExcludeMask[1024] = {};
    int m_nExcludeFrom[10] = {}, m_nExcludeTo[10] = {};
    int m_nExcludeCount = 0;
    int16_t m_nDataKind = 0;

    // ---- Windows and links -------------------------------------------------------------------
    QPointer<platform::CChildFrame> m_pChildFrame;
    // A projection pair: both documents carry the frame of the projection (a cell-cycle
    // document) and of the two-parameter window it comes from, the link state (0 linked, -1
    // none) and the direction (a along X, b along Y; (128, 0) projects onto X).
    QPointer<platform::CChildFrame> m_pProjectionFrame;
    QPointer<platform::CChildFrame> m_pSource2PFrame;
    int m_nProjectionState = -1;
    int m_nProjectionA = -1, m_nProjectionB = -1;
    int m_nDocNumber = 0;
    int m_nMode = 0;
    int m_n2PGateIndex = -1;
    int m_n1PGateIndex = -1;
    int m_nGateParam = -1;
    // A gate or DNA window of the Parameter Selection window: its links ([0..16] one-parameter
    // gate s gates it, [17..33] that gate passes every event, [34..38] two-parameter gate g
    // passes every event, [39..43] it gates this window), slot, parameters and frame.
    int m_nGateLinks[44] = {};
    int m_nDnaSlot = -1;
    int m_n1PParam = -1, m_n2PXParam = -1, m_n2PYParam = -1;
    int16_t m_nReadParam = 0, m_nReadSlot = 0;  // parameter and slot of the last input run
    QPointer<platform::CChildFrame> m_pGateFrame;
    int m_nTotalEvents = 0;
    float m_f2PPeakX = 0.0f, m_f2PPeakY = 0.0f;
    char m_szShortName[14] = {};  // the data file's short name
    std::string m_strAnalysisFile;
    // The name the analysis was proposed under, before a number made its document name free: its
    // pictures and curves files are named from it (empty: from the document's own name).
    std::string m_strOutputStem;

    // ---- Regions -------------------------------------------------------------------------------
    int m_nRegionTool = 0;
    int m_bRegionChanged = 0;
    int m_bAddingExcludeRegion = 0;
    char m_szXAxisTitle[260] = {};
    char m_szYAxisTitle[260] = {};
    char m_szGateString[260] = {};
    // The character that separates the gates in m_szGateString (the application's at creation).
    char m_szGateDelimiter[4] = "/";
    int m_n1PRegionEdit = 0, m_n2PRegionEdit = 0;
    std::string m_strDocFileName;
    int m_nCurrentP1Region = 0;
    int Current_P2Region = 0;
    std::array<CDrawObj*, kRegionSlots> m_pP1Regions{};
    std::array<CDrawObj*, kRegionSlots> m_pP2Regions{};
    std::array<platform::CRect, kRegionSlots> m_rcP1Regions{};
    std::array<CDrawObj*, 4> m_pQuadRegions{};
    std::array<platform::CRect, 4> m_rcQuadRegions{};
    int m_bQuadMode = 0, m_nQuadIndex = 0;
    // Per two-parameter slot a copy of its polygon's points (kVertexCopyPoints or more), owned.
    std::array<QPoint*, kRegionSlots> m_pP2Vertices{};
    std::array<int, kRegionSlots> m_nP2VertexCapacity{};
    std::array<VtxStr, kRegionSlots> m_vtxP2Regions{};
    int m_bFillRegions = 1;
    int m_nGatedEvents = 0;
    int PolyObject_Vertex_Count[kRegionSlots] = {};
    uint16_t m_RegionMask[128 * 128] = {};
    int16_t m_nRegionMaskBit = 0;
    int m_bOpenedFromFile = 0;
    int m_bFitAllConfidenceModels = 0;
    // The automatic analysis at the levels 1..6 fits the confidence models once per document.
    int m_bAutoAutoFit = 1;
    float m_fDrawScale = 1.0f;

    // ---- Labels ----------------------------------------------------------------------------------
    char m_szLabelText[kLabels][260] = {};
    QPoint m_ptLabel[kLabels];
    float m_fLabelChannel[kLabels] = {};
    float m_fLabelHeight[kLabels] = {};
    platform::LogFont m_lfLabel[kLabels];
    platform::ColorRef m_crLabel[kLabels] = {};
    int m_nLabelAttr[5][kLabels] = {};
    int m_nCurrentLabel = 0;
    int m_nLastLabel = -1;

    // ---- Two-parameter working values and spares ---------------------------------------------
    // 1 while the document is a side of the two-parameter subtraction.
    int m_bSubtractSelected = 0;
    // The G0 peak of a two-parameter document: the starting point (replaced by the marginal
    // maxima), the fitted means and widths in channels, and the marginal sums near the peak.
    float m_fG0XPeak = 0.0f, m_fG0YPeak = 0.0f;
    float m_fG0XMean = 0.0f, m_fG0YMean = 0.0f;
    float m_fG0XSD = 0.0f, m_fG0YSD = 0.0f;
    double m_dMarginalX[128] = {};
    double m_dMarginalY[128] = {};
    float m_fMarginalXMax = 0.0f, m_fMarginalYMax = 0.0f;
    // Defined one-parameter regions of the last drawing of a one-parameter window, and each
    // region's vertical extent as fractions of the Y full scale (from its object on the screen),
    // where pictures and prints draw its bracket.
    int m_nRegionCount = 0;
    float m_fP1BracketLow[16] = {};
    float m_fP1BracketHigh[16] = {};
    int m_nReservedFlag = 1;
    int m_nSpare1 = 0, m_nSpare2 = 0;
    int m_bNewData = 0;
    // Set by the host import for a document that came from the host application; the host's
    // process is resumed once for such a document when its last view goes.
    int m_bHostDocument = 0;
    int m_bHostResumed = 0;
    std::list<CDrawObj*> m_objects;
    platform::ColorRef m_paperColor = 0xFFFFFF;

    // A vertex copy of at least `points` points for a two-parameter slot (kept when large
    // enough); null for a slot outside 0..15.
    QPoint* EnsureVertexCopy(int slot, int points);

private:
    void RegisterAnalysisCommands();
    void StartModel(int16_t state, int16_t choice, int ownCode, int addPeakType);
    void SetDataRange(int16_t n);
    // The histogram can be prepared again at another range now.
    bool CanPrepareDataRange() const;
    void RunConfidenceCommand(int k);
    void OpenDialogOfFittedModel();
    void KeepStateBeforeRefit();
    void SetFitOptionsFromSlot(int slot);
    void SetModifiedUnlessSuppressed();
    bool ExchangeTest(double& mP1, double& mP2, double& cvP, double& mQ1, double& mQ2, double& cvQ, double v);
};

// What the document asks of the windows above it (the main frame, its file dialogs, the
// Parameter Selection window and the recent-file list). Start-up sets every entry but
// runScaleDialog, a stand-in for tests (MissingStartupHooks lists them and a test checks it); a
// document made without the application (a test's) skips the step of an empty entry.
struct DocumentShellHooks {
    // The close-previous-windows question (modal); its answer goes to g_bCloseAllPrevWindows.
    std::function<void()> askCloseAllPrevWindows;
    // Closes every window but `keep` (the window of the document that is opening), as Close All
    // Windows does.
    std::function<void(platform::CChildFrame* keep)> closePreviousWindows;
    // A document-file name not used yet in the document folder (CTarlonApp::SaveAnalysisFile).
    std::function<std::string(const std::string& name)> saveAnalysisFile;
    // Loads a data file into a new document (CTarlonApp::OpenDataFile).
    std::function<void(const char* folder, const char* name, const char* shortName)> openDataFile;
    // Reads a document file's archive bytes into the document (false: the load failed).
    std::function<bool(CTarlonDoc&, const std::string& path)> loadDocumentFile;
    std::function<void(const std::string& path)> addRecentFile;
    std::function<void()> restoreGatingWindow;
    // Maximises the active child window; the data-kind test of opening needs to know one exists.
    std::function<bool()> hasActiveChild;
    std::function<void()> maximizeActiveChild;
    // Resets the projection of a DNA document's source, or clears a region document's projection.
    std::function<void(platform::CChildFrame*)> resetProjection;
    std::function<void(platform::CChildFrame*)> clearProjection;
    // A document is being destroyed: whatever keeps a pointer to it lets go.
    std::function<void(CTarlonDoc*)> documentClosing;
    // The view that was active when an object was added (the main window's active child's view).
    std::function<CTarlonView*()> activeView;
    // The document-file name dialog: the path chosen, or empty when cancelled. Starts in
    // `folder` and proposes `proposed`.
    std::function<std::string(CTarlonDoc&, const std::string& folder, const std::string& proposed)> chooseDocumentFile;
    // Refreshes the batch progress dialog.
    std::function<void()> updateBatchProgress;
    // Stands in for the document's own Axis Scale dialog when set (modal); true when it ended
    // with OK.
    std::function<bool(CTarlonDoc&)> runScaleDialog;
};
DocumentShellHooks& DocumentShell();

// Document-wide globals.
extern CTarlonDoc* g_pActiveDoc;          // the newest document until a view changes it
extern int g_nNewDocMode;                 // mode of the next document
extern int g_nLastPeakSettingsFlag;
extern int g_bOpenedByName;
extern int g_bCloseAllPrevAsked;
extern int g_bPlaceholderPending;
extern int g_bGateResetPending;
extern int g_bDrawingGate;

// The first one-parameter slot whose rectangle equals the given one, else -1 (with a message).
int FindOutWhichRectRegion(int left, int top, int right, int bottom, CTarlonDoc* doc);
// The first two-parameter slot whose vertex copy starts at the first point, else -1 (with a
// message); usedRegions gets the number of two-parameter slots in use.
int FindOutWhichPolyRegion(const QPoint* points, int count, CTarlonDoc* doc, int& usedRegions);
// The first free one-parameter region slot 1..15 (count -1), else -1.
int FindFreeP1RegionSlot(const CTarlonDoc* doc);
// Slot 0 while a gate is drawn, else the first free two-parameter slot 1..15, else -1; the slot
// found is recorded in CTarlonApp::m_nFree2PRegionSlot.
int FindFreeP2RegionSlot(const CTarlonDoc* doc);

// Wires the shell's document access (active document, block copies) to the documents.
void ConnectDocumentAccess();
