#include "document/tarlondoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <type_traits>

#include "app/appglobals.h"
#include "app/docaccess.h"
#include "app/enginecalls.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/modeldialogkinds.h"
#include "engine/driver.h"
#include "engine/statfiles.h"
#include "engine/verdict.h"
#include "platform/dialogtable.h"
#include "platform/displaytext.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/postedmessage.h"
#include "view/drawobj.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"

CTarlonDoc* g_pActiveDoc = nullptr;
int g_nNewDocMode = 1;
int g_nLastPeakSettingsFlag = 0;
int g_bOpenedByName = 0;
int g_bCloseAllPrevAsked = 0;
int g_bPlaceholderPending = 0;
int g_bGateResetPending = 0;
int g_bDrawingGate = 0;

DocumentShellHooks& DocumentShell() {
    static DocumentShellHooks hooks;
    return hooks;
}

namespace {

// One document copy and the global it mirrors.
struct CopyPair {
    void* copy;
    void* saved;
    std::size_t size;
};

// Plain storage of exactly the global's size, zero-filled; the blocks are trivially copyable.
template <class T, class G>
T* NewCopyOf(G& /*global*/) {
    static_assert(sizeof(G) >= sizeof(T), "a copy must hold its global");
    void* p = ::operator new(sizeof(G));
    std::memset(p, 0, sizeof(G));
    return static_cast<T*>(p);
}

template <class T>
void FreeBlock(T*& p) {
    ::operator delete(static_cast<void*>(p));
    p = nullptr;
}

}  // namespace

// The verdict travels with the blocks, byte for byte.
static_assert(std::is_trivially_copyable_v<FitVerdict>);

// The exchange list, in the order of the members.
#define TARLON_DOC_COPIES(X)                      \
    X(m_pResultBlock, cResultBlock_Saved)         \
    X(m_pRegionPolygons, cRegionPolygons_Saved)   \
    X(m_pHistData, cHistData_Saved)               \
    X(m_pDataFileValid, DataFileValid)            \
    X(m_pBatchInfo, cBatchInfo_Saved)             \
    X(m_pDataFileInfo, cDataFileInfo_Saved)       \
    X(m_pDataFileName, DataFileNameRec_Saved)     \
    X(m_pStates, cStateWord_Saved)                \
    X(m_pModelSelect, cModelSelect_Saved)         \
    X(m_pFitPassFlags, FitPassFlags)              \
    X(m_pPeakParams, cPeakParams_Saved)           \
    X(m_pSampleTexts, cSampleTexts_Saved)         \
    X(m_pRunControl, cRunControl)                 \
    X(m_pFitOptions, cFitOptions_Saved)           \
    X(m_pAnalysisVars, cAnalysisVars_Saved)       \
    X(m_pFlagChars, cFlagChars_Saved)             \
    X(m_pFitWeights, cFitWeights_Saved)           \
    X(m_pDataVars, cDataVars_Saved)               \
    X(m_pFitArrays, cFitArrays_Saved)             \
    X(m_pAnalysisRange, cAnalysisRange_Saved)     \
    X(m_pCurveSelect, cCurveSelect_Saved)         \
    X(m_pMenuPermission, cMenuPermission_Saved)   \
    X(m_pScaleFlags, cScaleFlags_Saved)           \
    X(m_pCurveArrays, cCurveArrays_Saved)         \
    X(m_pModelSets, cModelSets_Saved)             \
    X(m_pExcludeRegions, cExcludeRegions_Saved)   \
    X(m_pTicFlags, cTicFlags_Saved)               \
    X(m_pBkgParams, cBkgParams_Saved)             \
    X(m_pRegionStats, cRegionStats_Saved)         \
    X(m_pShowFlags, cShowFlags)                   \
    X(m_pCycleStats, cCycleStats_Saved)           \
    X(m_pModelStats, cModelStats_Saved)           \
    X(m_pModelExtras, cModelExtras_Saved)         \
    X(m_pHistStats, cHistStats_Saved)             \
    X(m_pPanelColors, cPanelColors_Saved)         \
    X(m_pPeakMarks, cPeakMarks_Saved)             \
    X(m_pFitVerdict, cFitVerdict)


CTarlonDoc::CTarlonDoc() {
    CTarlonApp& app = TarlonApp();
    // Drawing scale, last peak settings, confidence fits, fit parameters, active document.
    m_fDrawScale = 1.0f;
    g_nLastPeakSettingsFlag = -1;
    m_bFitAllConfidenceModels = 0;
    std::memset(&cFitParams_Saved, 0, sizeof cFitParams_Saved);
    g_pActiveDoc = this;
    m_pChildFrame = nullptr;

    // Labels and regions.
    for (int i = 0; i < kLabels; ++i) {
        m_lfLabel[i] = platform::LogFont{};
        m_lfLabel[i].lfHeight = -32;
        m_lfLabel[i].lfWeight = 400;
        m_lfLabel[i].lfOutPrecision = 3;
        m_lfLabel[i].lfClipPrecision = 2;
        m_lfLabel[i].lfQuality = 1;
        m_lfLabel[i].lfPitchAndFamily = 0x22;
        TextCopy(m_lfLabel[i].lfFaceName, "Arial");
        m_szLabelText[i][0] = '\0';
        m_crLabel[i] = 0;
    }
    m_nLastLabel = -1;
    m_nRegionMaskBit = 0;
    m_bQuadMode = 0;
    Current_P2Region = 0;

    // Defaults.
    m_paperColor = 0xFFFFFF;
    m_nRegionTool = 0;
    m_bRegionChanged = 0;
    m_nConfidenceModel = 0;
    m_bAutoFitDone = 0;
    m_nMode = g_nNewDocMode;
    m_n1PGateIndex = -1;
    m_nGateParam = -1;
    m_nDataKind = 0;
    m_nProjectionState = -1;
    m_bFillRegions = 1;
    m_bSubtractSelected = 0;
    m_nReservedFlag = 1;
    m_szGateString[0] = '\0';
    if (TarlonApp().m_szGateDelimiter[0] != '\0') TextCopy(m_szGateDelimiter, TextView(TarlonApp().m_szGateDelimiter));

    // The heap copies.
#define TARLON_ALLOC(member, global) member = NewCopyOf<std::remove_pointer_t<decltype(member)>>(global);
    TARLON_DOC_COPIES(TARLON_ALLOC)
#undef TARLON_ALLOC
    m_pCurrentModel = static_cast<int16_t*>(::operator new(2 * sizeof(int16_t)));
    m_pCurrentModel[0] = m_pCurrentModel[1] = 0;
    // Every region slot starts free, with no share of another document's regions. The exchange
    // block is cleared too: the first snapshot below copies it, and it still holds the regions of
    // the last document restored or exported (a gate's share would otherwise ride along).
    for (int r = 0; r < kRegionSlots; ++r) {
        m_pRegionStats->R1Count[r] = -1;
        m_pRegionStats->R2Count[r] = -1;
        m_pRegionStats->R1PctTot[r] = m_pRegionStats->R2PctTot[r] = 0.0f;
        cRegionStats_Saved.R1Count[r] = -1;
        cRegionStats_Saved.R2Count[r] = -1;
        cRegionStats_Saved.R1PctTot[r] = cRegionStats_Saved.R2PctTot[r] = 0.0f;
    }

    // Default model tables.
    app.LoadModelOptions();
    InitModelTables();

    // No model dialog of an earlier document; the next histogram is linearized again.
    app.m_pModelDialogDoc = nullptr;
    app.m_bModelDialogOpen = 0;
    cDataFileInfo_Saved.lgLinearized = 0;

    // First snapshot.
    StoreCoreState();
    // A new window holds no fit, so no verdict: not that of the analysis last in the globals.
    *m_pFitVerdict = FitVerdict{};

    // Not fitted yet, no parameter edited, no fit pass done.
    m_bFitted = 0;
    m_nEditedParam = 0;
    for (int k = 1; k <= 6; ++k) (*m_pFitPassFlags)(k) = 0;

    // Model dialogs.
    for (int code : RegisteredModelDialogCodes()) {
        if (const ModelDialogKind* kind = FindModelDialogKind(code); kind && kind->make) {
            m_modelDialogs[code].reset(kind->make(*this));
        }
    }
    app.m_bModelDialogOpen = 0;
    app.m_bModelDialogRequested = 0;

    // The interpretation shows only when asked for and when there is one; nothing excluded.
    m_bShowInterpretation = (m_pAnalysisVars->interpchar == 'Y' && m_pAnalysisVars->summaryerr != 0) ? 1 : 0;
    std::fill(std::begin(m_nExcludeMask), std::end(m_nExcludeMask), 0);
    m_nExcludeCount = 0;

    RegisterAnalysisCommands();
}

void CTarlonDoc::RemoveTemporaryCopy() {
    if (m_strTemporaryCopy.empty()) return;
    std::error_code ec;
    std::filesystem::remove(m_strTemporaryCopy, ec);
    m_strTemporaryCopy.clear();
}

CTarlonDoc::~CTarlonDoc() {
    CTarlonApp& app = TarlonApp();
    RemoveTemporaryCopy();
    // Vertex copies and draw objects.
    for (int r = 0; r < kRegionSlots; ++r) {
        delete[] m_pP2Vertices[r];
        m_pP2Vertices[r] = nullptr;
    }
    for (CDrawObj* obj : m_objects) {
        CPolyTool::Forget(obj);
        delete obj;
    }
    m_objects.clear();

    // Copies and dialogs.
#define TARLON_FREE(member, global) FreeBlock(member);
    TARLON_DOC_COPIES(TARLON_FREE)
#undef TARLON_FREE
    ::operator delete(static_cast<void*>(m_pCurrentModel));
    m_pCurrentModel = nullptr;
    m_modelDialogs.clear();

    // No model dialog, no engine state left for the next document.
    app.m_pModelDialogDoc = nullptr;
    app.m_bModelDialogOpen = 0;
    cStateWord_Saved.states = 0;
    cStateWord_Saved.lgContinue = 0;

    // Document counts.
    if (m_nMode == kModeDnaHistogram && std::strncmp(cDataFileInfo_Saved.ReadStatus, "NoError", 7) == 0) {
        --app.m_nAnalysisDocs;
    }
    --app.m_nDocuments;

    // Projection link.
    if (m_nProjectionState >= 0) {
        if (m_nMode == kModeDnaHistogram && DocumentShell().resetProjection) {
            DocumentShell().resetProjection(m_pSource2PFrame);
        } else if (IsTwoParameterWindow(m_nMode) && DocumentShell().clearProjection) {
            // A gate window can be a projection's source too: its partner must not keep a link
            // to a window that is gone.
            DocumentShell().clearProjection(m_pProjectionFrame);
        }
    }
    if (DocumentShell().documentClosing) DocumentShell().documentClosing(this);
    if (g_pActiveDoc == this) g_pActiveDoc = nullptr;
}

platform::CTableDialog* CTarlonDoc::ModelDialog(int code) const {
    const auto it = m_modelDialogs.find(code);
    return it == m_modelDialogs.end() ? nullptr : it->second.get();
}

bool CTarlonDoc::ModelDialogHasWindow(int code) const {
    const platform::CTableDialog* dlg = ModelDialog(code);
    return dlg && dlg->HasWindow();
}

bool CTarlonDoc::OpenModelDialog(int code) {
    platform::CTableDialog* dlg = ModelDialog(code);
    const ModelDialogKind* kind = FindModelDialogKind(code);
    if (!dlg || !kind || !kind->open) return false;
    kind->open(*dlg);
    return true;
}

void CTarlonDoc::CloseModelDialog(int code) {
    if (platform::CTableDialog* dlg = ModelDialog(code); dlg && dlg->HasWindow()) {
        dlg->SendMessage(platform::WM_CLOSE_MODEL_DIALOG);
    }
}

// ---------------------------------------------------------------------------------------------
// The bracket
// ---------------------------------------------------------------------------------------------

void CTarlonDoc::StoreCoreState() {
#define TARLON_STORE(member, global) std::memcpy(member, &(global), sizeof(global));
    TARLON_DOC_COPIES(TARLON_STORE)
#undef TARLON_STORE
}

void CTarlonDoc::RestoreCoreState() {
    // The drawn-model selector says whether the program chooses the model of the next file (a
    // batch, watch mode) or the user does: it belongs to the run, not to a window. A batch's
    // window that gains the focus would otherwise carry the batch's AutoFit into later files.
    const int16_t drawnModel = cModelSelect_Saved.iDrawnSlot;
#define TARLON_RESTORE(member, global) std::memcpy(&(global), member, sizeof(global));
    TARLON_DOC_COPIES(TARLON_RESTORE)
#undef TARLON_RESTORE
    cModelSelect_Saved.iDrawnSlot = drawnModel;
    // The input engine builds a 128 x 128 map only for a two-parameter document.
    CallSetHistogramKind(m_nDataKind);
}

std::vector<unsigned char> CTarlonDoc::SnapshotCopies() const {
    std::size_t total = 0;
#define TARLON_SIZE(member, global) total += sizeof(global);
    TARLON_DOC_COPIES(TARLON_SIZE)
#undef TARLON_SIZE
    std::vector<unsigned char> bytes(total);
    std::size_t at = 0;
#define TARLON_SNAP(member, global)                                 \
    std::memcpy(bytes.data() + at, member, sizeof(global));          \
    at += sizeof(global);
    TARLON_DOC_COPIES(TARLON_SNAP)
#undef TARLON_SNAP
    return bytes;
}

void CTarlonDoc::RestoreCopies(const std::vector<unsigned char>& snapshot) {
    std::size_t total = 0;
#define TARLON_SIZE(member, global) total += sizeof(global);
    TARLON_DOC_COPIES(TARLON_SIZE)
#undef TARLON_SIZE
    // A snapshot of another size is not this document's: nothing is restored.
    if (snapshot.size() != total) return;
    std::size_t at = 0;
#define TARLON_UNSNAP(member, global)                                 \
    std::memcpy(member, snapshot.data() + at, sizeof(global));         \
    at += sizeof(global);
    TARLON_DOC_COPIES(TARLON_UNSNAP)
#undef TARLON_UNSNAP
}

void CTarlonDoc::InEngineBracket(const std::function<void()>& run) {
    RestoreCoreState();
    CTarlonApp::LoadWorkBlocks();
    run();
    CTarlonApp::StoreWorkBlocks();
    StoreCoreState();
}

void CTarlonDoc::RunFitCore(int16_t iMenu, int16_t iChoice) {
    InEngineBracket([&] {
        int16_t done = 0;
        CRUN_COMPUTE(&iMenu, &iChoice, &done);
    });
}

int CTarlonDoc::StepFitWhile(int16_t state, int maxSteps) {
    // Nothing runs the engine between two steps of one fit, so the steps share one bracket: the
    // blocks copied in and out around every step took as long as the steps themselves.
    int steps = 0;
    InEngineBracket([&] {
        while (states == state && steps < maxSteps) {
            int16_t menu = 7, choice = 1, done = 0;
            CRUN_COMPUTE(&menu, &choice, &done);
            ++steps;
        }
    });
    return steps;
}

void CTarlonDoc::RunInputCore(int16_t iMenu, int16_t iChoice) {
    InEngineBracket([&] {
        int16_t done = 0;
        CallInputDriver(&iMenu, &iChoice, &done);
    });
}

// ---------------------------------------------------------------------------------------------
// Scales, permissions
// ---------------------------------------------------------------------------------------------

void CTarlonDoc::SetModifiedUnlessSuppressed() { SetModifiedFlag(g_bSuppressSavePrompt == 0); }

void CTarlonDoc::UpdateScales(bool bRecompute) {
    if (bRecompute) {
        // Largest raw count over the channels in use (at most the 513 of the curve).
        m_fYMax = 0.0f;
        const int n = std::clamp<int>(m_pHistData->NumChannels, 0, kChannels);
        const Arr1<float, kChannels>& raw = m_pResultBlock->Curve[kRawHistogram];
        for (int i = 0; i < n; ++i) {
            if (raw(i + 1) > m_fYMax) m_fYMax = raw(i + 1);
        }

        // Y axis.
        if (LogYScale(*m_pFitWeights) == 1) {
            m_nYFullScale = 4;
            m_fYStep = 1.0f;
        } else {
            m_fYStep = std::ceil(m_fYMax / 6.0f);
            if (m_fYStep > 10.0f) m_fYStep = std::ceil(m_fYStep / 10.0f) * 10.0f;
            double& factor = YScaleFactor(*m_pPeakParams);
            if (factor == 0.0) factor = 1.0;
            m_fYStep = m_fYStep * static_cast<float>(factor);
            const float full = m_fYStep * 6.0f;
            // A scale too large for an int (or not a number) is held at the largest int.
            m_nYFullScale = std::isfinite(full) && std::fabs(full) < 2.0e9f ? static_cast<int>(full)
                                                                          : (full < 0 ? -2000000000 : 2000000000);
        }

        // X range.
        m_nXStart = m_pAnalysisRange->FirstChan == 1 ? 0 : m_pAnalysisRange->FirstChan;
        m_nXEnd = m_pAnalysisRange->LastChan;
        if (m_nXEnd == 0) m_nXEnd = std::max<int>(32, cHistData_Saved.NumChannels);

        // X grid.
        m_nXStep = static_cast<int>(std::ceil(static_cast<float>(m_nXEnd - m_nXStart) / 8.0f));
        m_nXFullScale = m_nXStart + 8 * m_nXStep;
    }
    SetModifiedUnlessSuppressed();
    UpdateAllViews(nullptr);
}

bool CTarlonDoc::IsCommandPermitted(int code) const {
    const int16_t c16 = static_cast<int16_t>(code);
    const int index = PermissionIndex(c16);
    if (m_nMode != kModeDnaHistogram || index < 0) return false;
    if (m_pMenuPermission->Enable[index] == 0) return false;
    return TarlonApp().m_nGatingDialogState < 0;
}

void CTarlonDoc::InitModelTables() {
    const ModelCharacteristicsTable& t = g_ModelCharacteristics;
    const char* tables[7] = {t.G2CV, t.AnCV, t.G2G1, t.AddedCV, t.BkgRefit, t.Aggregates, t.Sliced};
    for (int slot = 1; slot <= 6; ++slot) {
        m_pModelSets->SlotSOrder(slot) = t.SOrder[slot - 1];
        for (int option = 0; option < 7; ++option) m_pModelSets->SlotOption(option, slot) = tables[option][slot - 1];
        std::memcpy(m_pModelSets->SlotCodeText(slot), t.Name[slot - 1], 16);
    }
}

// ---------------------------------------------------------------------------------------------
// Picked and typed peak values
// ---------------------------------------------------------------------------------------------

bool CTarlonDoc::ExchangeTest(double& mP1, double& mP2, double& cvP, double& mQ1, double& mQ2, double& cvQ,
                              double v) {
    const bool apart = std::fabs(mP1 - mQ1) > mQ1 * cvQ / 100.0 + mP1 * cvP / 100.0;
    if (!apart || !(std::fabs(v - mQ1) < 3.0)) return false;
    // Q takes over P's former peak; P's G1 mean becomes the new value.
    const float oldG1 = static_cast<float>(mP1);
    const float oldG2 = static_cast<float>(mP2);
    const float oldCv = static_cast<float>(cvP);
    mQ1 = oldG1;
    mQ2 = oldG2;
    cvQ = oldCv;
    mP1 = v;
    return true;
}

void CTarlonDoc::ApplyPeakParameter() {
    PeakParams& pp = *m_pPeakParams;
    AnalysisVars& av = *m_pAnalysisVars;
    const float v = m_fEditedValue;
    const std::string_view model(pp.PeakMode, ::strnlen(pp.PeakMode, 3));
    const bool two = model == "Two";
    const bool three = model == "Thr";
    CTarlonApp& app = TarlonApp();

    const auto truncated = [](double x) -> int16_t {
        if (!std::isfinite(x)) return 0;
        return static_cast<int16_t>(std::clamp(std::trunc(x), -32768.0, 32767.0));
    };

    // A G1 mean typed within 3 channels of another population's G1 peak (the two peaks apart)
    // exchanges the populations' start values instead: the other population takes over the edited
    // one's former peak. The second aneuploid population takes part in the three-cycle model only.
    struct PopulationStart {
        double& g1;
        double& g2;
        double& cv;
    };
    const PopulationStart dip{pp.dblDipG1Mean, pp.dblDipG2Mean, av.dblDipCV};
    const PopulationStart an1{pp.dblAn1G1Mean, pp.dblAn1G2Mean, av.dblAn1CV};
    const PopulationStart an2{pp.dblAn2G1Mean, pp.dblAn2G2Mean, av.dblAn2CV};
    const auto exchanged = [&](const PopulationStart& p, const PopulationStart& q, const PopulationStart& r) {
        if (!two && !three) return false;
        return ExchangeTest(p.g1, p.g2, p.cv, q.g1, q.g2, q.cv, v) ||
               (three && ExchangeTest(p.g1, p.g2, p.cv, r.g1, r.g2, r.cv, v));
    };

    switch (m_nEditedParam) {
        case -1: {
            const bool swapped = exchanged(dip, an1, an2);
            if (two || three) m_pStates->states = 4950;
            if (!swapped) pp.dblDipG1Mean = v;
            RunFitCore(99, 1040);
            break;
        }
        case -2: pp.dblDipG2Mean = v; break;
        case -3:
            if (!exchanged(an1, dip, an2)) pp.dblAn1G1Mean = v;
            m_pStates->states = 4950;
            RunFitCore(99, 1045);
            break;
        case -4: pp.dblAn1G2Mean = v; break;
        case -5:
            if (!exchanged(an2, dip, an1)) pp.dblAn2G1Mean = v;
            m_pStates->states = 4950;
            RunFitCore(99, 1047);
            break;
        case -6: pp.dblAn2G2Mean = v; break;
        case -7: pp.dblAddedPeakMean = v; break;
        case -8: m_pBkgParams->NoisePeakCh = truncated(v); break;
        case -11: NoiseLeftLow(*m_pHistStats) = truncated(v + 0.5); app.m_bPeakMarkerPending[3] = 1; break;
        case -12: NoiseLeftHigh(*m_pHistStats) = truncated(v + 0.5); app.m_bPeakMarkerPending[4] = 1; break;
        case -13: NoiseRightLow(*m_pHistStats) = truncated(v + 0.5); app.m_bPeakMarkerPending[1] = 1; break;
        case -14: NoiseRightHigh(*m_pHistStats) = truncated(v + 0.5); app.m_bPeakMarkerPending[2] = 1; break;
        case -21: m_pDataVars->SearchLo = v; app.m_bPeakMarkerPending[0] = 1; break;
        default: break;
    }
    m_bFitted = 1;
    UpdateScales(false);
}

// ---------------------------------------------------------------------------------------------
// Framework overrides
// ---------------------------------------------------------------------------------------------

bool CTarlonDoc::OnNewDocument() { return platform::CDocument::OnNewDocument(); }

bool CTarlonDoc::OnOpenDocument(const std::string& path) {
    CTarlonApp& app = TarlonApp();
    DocumentShellHooks& shell = DocumentShell();

    // Not while a Parameter Selection run is in progress.
    if (app.m_nGatingDialogState >= 0) {
        platform::ShowMessage("Unable to load this file while histogram selection dialog is processing current file");
        if (!g_bWatchMode) {
            if (shell.restoreGatingWindow) shell.restoreGatingWindow();
            app.m_nGatingDialogState = 1;
        }
        if (shell.addRecentFile) shell.addRecentFile(path);
        return false;
    }

    // Split the path. List-mode windows wait with their painting while the file is on its
    // way to the gating window; once this call is done it is there (or refused), and every
    // window paints again, whatever file comes next.
    g_bOpenedByName = 1;
    struct OpenedByNameEnds {
        ~OpenedByNameEnds() { g_bOpenedByName = 0; }
    } openedByNameEnds;
    char folder[260] = {};
    char name[260] = {};
    char shortName[14] = {};
    CSPLIT_PATH(path.c_str(), folder, sizeof folder, name, sizeof name, shortName);
    // A data file's path goes whole into its fixed field or the file is refused; a document
    // file's folder is held whole beside its field (which stays empty when it cannot hold it).
    const bool documentFile = IsDocumentFilePath(name);
    if (!documentFile && !platform::PathFitsOrSay(path, sizeof DataFileName_Saved)) return false;
    const std::string wholeFolder = path.substr(0, path.size() - std::strlen(name));
    if (!PathFitsField(wholeFolder, sizeof folder)) folder[0] = '\0';

    if (documentFile) {
        // Close the previous windows when asked to.
        if (!g_bCloseAllPrevAsked) {
            if (app.m_nAnalysisDocs > 0) {
                if (g_bWatchMode) g_bCloseAllPrevWindows = 1;
                else if (shell.askCloseAllPrevWindows) shell.askCloseAllPrevWindows();
                g_bCloseAllPrevAsked = 1;
                // (The window this document opens into is already there: it stays.)
                if (g_bCloseAllPrevWindows && shell.closePreviousWindows) shell.closePreviousWindows(m_pChildFrame);
            }
        }
        // One more analysis document, read from a file, not new data.
        if (app.m_nAnalysisDocs < 0) app.m_nAnalysisDocs = 0;
        ++app.m_nAnalysisDocs;
        app.m_nLoadedOleItems = 0;
        m_bOpenedFromFile = 1;
        m_bNewData = 0;
        // A document-file name not used yet.
        std::string stem(name);
        stem.resize(stem.size() - 5);
        app.m_strCurrentStem = stem;
        app.m_strCurrentFile = shell.saveAnalysisFile ? shell.saveAnalysisFile(stem) : stem + ".Trln";
        m_strDocFileName = app.m_strCurrentFile;
        m_strOutputStem = app.m_strCurrentStem;
        // The data folder is the document file's.
        TextCopy(m_pDataFileInfo->DataFolder, folder);
        m_strFileFolder = wholeFolder;
        // The file is read from a copy in the program's private temporary folder (a new
        // file of its own, removed when the document closes); the user's file is never opened
        // for writing. Reading is deterministic, so a refused file is refused once (one message
        // naming the user's file), not read a second time.
        bool loaded = false;
        m_strOpeningPath = path;
        if (shell.loadDocumentFile) {
            RemoveTemporaryCopy();
            // A file too long for a document is not copied: the reader refuses it by its size.
            m_strTemporaryCopy = platform::CopyIntoPrivateTempFolder(path, ".trln", kMaxDocumentFileBytes);
            loaded = shell.loadDocumentFile(*this, m_strTemporaryCopy.empty() ? path : m_strTemporaryCopy);
        }
        m_strOpeningPath.clear();
        if (!loaded) return false;
        // The document file's folder again, over the one the read brought.
        TextCopy(m_pDataFileInfo->DataFolder, folder);
        // A correlated map or a subtraction result holds every cell it counts (no list of events
        // stands behind it, and the document file keeps no event count): its total is its map's.
        const char mode = m_pDataFileInfo->DataMode;
        if ((mode == 'C' || mode == 'S') && m_nTotalEvents <= 0) m_nTotalEvents = m_pHistData->TotalEvents;
        // A two-parameter document gets a gate slot; any other is maximized outside watch mode.
        if (shell.hasActiveChild && shell.hasActiveChild()) {
            if (cDataFileInfo_Saved.DataMode == 'S') {
                if (m_n2PGateIndex < 0) m_n2PGateIndex = 0;
            } else if (!g_bWatchMode && shell.maximizeActiveChild) {
                shell.maximizeActiveChild();
            }
        }
        // The window is named after its document file, in the Window menu too.
        SetTitle(name);
        if (m_pChildFrame) m_pChildFrame->setWindowTitle(platform::DisplayText(name));
        // Marked modified unless saving is not asked; the views show it.
        SetModifiedUnlessSuppressed();
        UpdateAllViews(nullptr);
        return true;
    }

    // A data file: this document is a placeholder that the shell closes once the data file
    // has its own document.
    g_bPlaceholderPending = 1;
    m_nMode = kModeLoading;
    const char dataMode = cDataFileInfo_Saved.DataMode;
    TextCopy(cDataFileInfo_Saved.DataFileShortName, std::string_view(shortName).substr(0, 13));
    TextCopy(cDataFileInfo_Saved.DataFileTitle, name);
    TextCopy(cDataFileInfo_Saved.DataFolder, folder);
    std::memcpy(m_pDataFileInfo, &cDataFileInfo_Saved, sizeof cDataFileInfo_Saved);
    TextCopy(DataFileName_Saved, path);
    std::memcpy(m_pDataFileName, &DataFileNameRec_Saved, sizeof DataFileNameRec_Saved);
    TextCopy(cSampleTexts_Saved.SampleDescription, name);
    std::memcpy(m_pSampleTexts, &cSampleTexts_Saved, sizeof cSampleTexts_Saved);
    app.m_strCurrentFile = shell.saveAnalysisFile ? shell.saveAnalysisFile(name) : std::string(name) + ".Trln";
    m_strDocFileName = app.m_strCurrentFile;
    if (shell.openDataFile) shell.openDataFile(folder, name, shortName);
    if (dataMode == 'S') {
        cDataFileInfo_Saved.DataMode = 'S';
        if (m_n2PGateIndex < 0) m_n2PGateIndex = 0;
    }
    m_bOpenedFromFile = 0;
    m_bNewData = 1;
    std::memcpy(m_pDataFileInfo, &cDataFileInfo_Saved, sizeof cDataFileInfo_Saved);
    return true;
}

bool CTarlonDoc::SaveModified() {
    if (m_nMode == kMode1PGate || m_nMode == kMode2PGate || m_nMode == kMode2PRegion || m_nMode == kMode1PRegion) {
        g_bGateResetPending = 0;
        return true;
    }
    if (g_bSuppressSavePrompt) return true;
    if (!IsModified()) return true;
    const int answer = platform::ShowMessage("Save changes to " + GetTitle() + "?", "Tarlon",
                                             kMsgYesNoCancel | kMsgIconExclamation);
    if (answer == kAnswerNo) return true;
    if (answer != kAnswerYes) return false;
    // Yes saves; a save that is cancelled or fails (its message already shown) keeps the window
    // open, so the analysis is not lost.
    return OnFileSave();
}

// ---------------------------------------------------------------------------------------------
// Region objects
// ---------------------------------------------------------------------------------------------

QPoint* CTarlonDoc::EnsureVertexCopy(int slot, int points) {
    if (slot < 0 || slot >= kRegionSlots || points < 0) return nullptr;
    const int want = std::max(points, kVertexCopyPoints);
    if (!m_pP2Vertices[slot] || m_nP2VertexCapacity[slot] < want) {
        delete[] m_pP2Vertices[slot];
        m_pP2Vertices[slot] = new QPoint[static_cast<std::size_t>(want)];
        m_nP2VertexCapacity[slot] = want;
    }
    return m_pP2Vertices[slot];
}

bool CTarlonDoc::Contains(const CDrawObj* obj) const {
    return std::find(m_objects.begin(), m_objects.end(), obj) != m_objects.end();
}

bool CTarlonDoc::Add(CDrawObj* obj, bool bAssignSlot) {
    if (!obj) return false;
    const int kind = obj->GetShapeKind();
    const bool oneP = m_nMode == kMode1PGate || m_nMode == kMode1PRegion;
    const bool twoP = m_nMode == kMode2PGate || m_nMode == kMode2PRegion;
    if (!((kind == 1 && oneP) || (kind == 2 && twoP))) return false;

    const CTarlonApp& app = TarlonApp();
    if (twoP && bAssignSlot) {
        // A region window without a free slot cannot take the object.
        g_bDrawingGate = 0;
        const int slot = FindFreeP2RegionSlot(this);
        if (slot < 0) return false;
        Current_P2Region = slot;
    }
    if (oneP && bAssignSlot) {
        g_bDrawingGate = 0;
        const int slot = m_bQuadMode ? m_nQuadIndex : FindFreeP1RegionSlot(this);
        if (slot < 0 || (m_bQuadMode && slot >= 4)) return false;
        if (!m_bQuadMode) m_nCurrentP1Region = slot;
    }

    m_objects.push_back(obj);
    obj->m_pOwnerDoc = this;
    obj->m_pOwnerView = DocumentShell().activeView ? DocumentShell().activeView() : nullptr;

    if (twoP && bAssignSlot) {
        m_pP2Regions[Current_P2Region] = obj;
        if (app.m_bRestoringRegions) {
            const int count = obj->GetHandleCount();
            QPoint* copy = EnsureVertexCopy(Current_P2Region, std::max(count, obj->GetPointCapacity()));
            const QPoint* pts = obj->GetPoints();
            PolyObject_Vertex_Count[Current_P2Region] = count;
            if (copy && pts && count > 0) std::copy(pts, pts + count, copy);
        }
    } else if (oneP) {
        platform::CRect& pos = obj->m_rcPosition;
        if (pos.top == pos.bottom) pos.bottom += 1;
        if (bAssignSlot) {
            if (m_bQuadMode) {
                m_pQuadRegions[m_nQuadIndex] = obj;
                if (app.m_bRestoringRegions) m_rcQuadRegions[m_nQuadIndex] = obj->GetPositionRect();
            } else {
                m_pP1Regions[m_nCurrentP1Region] = obj;
                if (app.m_bRestoringRegions) m_rcP1Regions[m_nCurrentP1Region] = obj->GetPositionRect();
            }
        }
    }
    SetModifiedUnlessSuppressed();
    return true;
}

void CTarlonDoc::Remove(CDrawObj* obj) {
    CPolyTool::Forget(obj);
    if (const auto it = std::find(m_objects.begin(), m_objects.end(), obj); it != m_objects.end()) {
        m_objects.erase(it);
        SetModifiedUnlessSuppressed();
    }
    for (platform::CView* v : Views()) {
        if (auto* tv = dynamic_cast<CTarlonView*>(v)) tv->RemoveFromSelection(obj);
    }
    if (m_nMode == kMode2PGate || m_nMode == kMode2PRegion) {
        for (int r = 0; r < kRegionSlots; ++r) {
            if (m_pP2Regions[r] == obj) {
                m_pRegionStats->R2Count[r] = -1;
                m_pP2Regions[r] = nullptr;
                break;
            }
        }
    } else if (m_nMode == kMode1PGate || m_nMode == kMode1PRegion) {
        if (m_bQuadMode) {
            for (auto& q : m_pQuadRegions) {
                if (q == obj) {
                    q = nullptr;
                    break;
                }
            }
        } else {
            for (int r = 0; r < kRegionSlots; ++r) {
                if (m_pP1Regions[r] == obj) {
                    m_pRegionStats->R1Count[r] = -1;
                    m_pP1Regions[r] = nullptr;
                    break;
                }
            }
        }
    }
}

CDrawObj* CTarlonDoc::ObjectAt(const QPoint& point) const {
    const platform::CRect probe(point.x(), point.y(), point.x() + 1, point.y() + 1);
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        if ((*it)->Intersects(probe)) return *it;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Region slot services
// ---------------------------------------------------------------------------------------------

int FindOutWhichRectRegion(int left, int top, int right, int bottom, CTarlonDoc* doc) {
    if (doc) {
        const platform::CRect want(left, top, right, bottom);
        for (int r = 0; r < kRegionSlots; ++r) {
            if (doc->m_rcP1Regions[r] == want) return r;
        }
    }
    char text[128];
    std::snprintf(text, sizeof text, "Fail to find Rectangle number. FindOutWhichRectRegion returns %d", -1);
    platform::ShowMessage(text);
    return -1;
}

int FindOutWhichPolyRegion(const QPoint* points, int count, CTarlonDoc* doc, int& usedRegions) {
    usedRegions = 0;
    if (!doc) return -1;
    for (int r = 0; r < kRegionSlots; ++r) {
        if (doc->m_pRegionStats->R2Count[r] >= 0) ++usedRegions;
    }
    if (points && count > 0) {
        for (int r = 0; r < kRegionSlots; ++r) {
            if (doc->m_pP2Vertices[r] && doc->m_pP2Vertices[r][0] == points[0]) return r;
        }
    }
    char text[128];
    std::snprintf(text, sizeof text, "Fail to find polygon number. FindOutWhichPolyRegion returns %d", -1);
    platform::ShowMessage(text);
    return -1;
}

int FindFreeP1RegionSlot(const CTarlonDoc* doc) {
    if (!doc) return -1;
    // Slot 0 is the window's gate, taken only by the gate drawn there: a range pasted or copied
    // into the window is a region of it, and gates nothing.
    for (int r = 1; r < kRegionSlots; ++r) {
        if (doc->m_pRegionStats->R1Count[r] == -1) return r;
    }
    return -1;
}

int FindFreeP2RegionSlot(const CTarlonDoc* doc) {
    if (g_bDrawingGate) return 0;
    if (!doc) return -1;
    for (int r = 1; r < kRegionSlots; ++r) {
        if (doc->m_pRegionStats->R2Count[r] == -1) {
            TarlonApp().m_nFree2PRegionSlot = r;
            return r;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The shell's document access
// ---------------------------------------------------------------------------------------------

void ConnectDocumentAccess() {
    DocumentAccess& access = Documents();
    if (!access.activeDocument) {
        access.activeDocument = [] { return g_pActiveDoc; };
    }
    access.blocksOf = [](CTarlonDoc* doc) {
        DocBlockCopies c;
        if (!doc) return c;
        c.peakParams = doc->m_pPeakParams;
        c.analysisVars = doc->m_pAnalysisVars;
        c.dataVars = doc->m_pDataVars;
        c.excludeRegions = doc->m_pExcludeRegions;
        c.modelSets = doc->m_pModelSets;
        c.region2PPolygons = doc->m_vtxP2Regions.data();
        c.region2PCount = kRegionSlots;
        c.region2PMask = nullptr;  // the document's mask is kept as unsigned shorts of its own
        return c;
    };
}
