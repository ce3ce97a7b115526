// The analysis commands of a document: model fits, AutoFit, refit, data ranges, smoothing,
// confidence-model fits, rescaling and saving, with their enable and check rules.
//
// Every command works on this document through the engine-call bracket (RunFitCore), sets the
// document's engine state first where the engine pair needs it, opens the model dialog that takes
// the analysis on, and ends with UpdateScales so that every view of the document is redrawn.
// Commands are refused by their update rules (disabled menu items), never inside the handlers:
// the application's batch and host paths call the same entries without a permission test.
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/fitrecord.h"
#include "document/modeldialogkinds.h"
#include "document/scaledialog.h"
#include "document/tarlondoc.h"
#include "engine/hooks.h"
#include "engine/resultcheck.h"
#include "engine/verdict.h"
#include "engine/statfiles.h"
#include "platform/messagebox.h"
#include "platform/waitcursor.h"
#include "res/commands.h"

LastPeakSettings g_LastPeakSettings{};
ResultBlock ModelResultBlocks[kModelResultBlocks]{};
int16_t g_bTextAdvisePending = 0;

namespace {

// The peak-setting dialogs, in the order AutoFit looks for an open one.
constexpr std::array<int, 8> kPeakSettingCodes = {MODEL_ONE_CYCLE,    MODEL_TWO_CYCLES, MODEL_THREE_CYCLES,
                                                  MODEL_STANDARD_DNA, MODEL_APOPTOTIC,  MODEL_ANEUPLOID,
                                                  MODEL_DIPLOID,      MODEL_SYNCHRONOUS_S};

using platform::WaitCursor;

// The first three characters of the model name, compared without regard to case.
bool ModelNameIs(const PeakParams& p, const char* kind) {
    for (int i = 0; i < 3; ++i) {
        const unsigned char a = static_cast<unsigned char>(p.PeakMode[i]);
        const unsigned char b = static_cast<unsigned char>(kind[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

float Letter(char c) { return static_cast<float>(static_cast<unsigned char>(c)); }
int32_t Flag(char c) { return c == 'Y' ? 1 : 0; }

}  // namespace

void ReportStepCap(const char* what) {
    std::string text = std::string("The ") + what + " did not settle within " + std::to_string(kMaxFitSteps) +
                       " steps and was stopped; its results are those of the last step.";
    EngineTrace(text.c_str());
    if (TarlonApp().m_nBatchMode < 1) platform::ShowMessage(text, "Tarlon", kMsgOk | kMsgIconExclamation);
}

bool IsPeakSettingCode(int code) {
    for (int c : kPeakSettingCodes)
        if (c == code) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Command table
// ---------------------------------------------------------------------------------------------

void CTarlonDoc::RegisterAnalysisCommands() {
    const auto permitted = [this](int code) { return [this, code](platform::CCmdUI& ui) { ui.Enable(IsCommandPermitted(code)); }; };
    const auto fit = permitted(201);
    const auto mode1 = [this](platform::CCmdUI& ui) { ui.Enable(m_nMode == kModeDnaHistogram); };

    // A model command exists only when its dialog kind does: the dialog takes the analysis on,
    // so without it the command would move the engine and then leave the user nowhere.
    const auto model = [this, &fit](int id, int code, void (CTarlonDoc::*handler)()) {
        if (FindModelDialogKind(code)) MapCommand(id, [this, handler] { (this->*handler)(); }, fit);
    };
    model(cmd::ID_1CYCLE, MODEL_ONE_CYCLE, &CTarlonDoc::On1Cycle);
    model(cmd::ID_2CYCLE, MODEL_TWO_CYCLES, &CTarlonDoc::On2Cycle);
    model(cmd::ID_3CYCLE, MODEL_THREE_CYCLES, &CTarlonDoc::On3Cycle);
    model(cmd::ID_STANDARD_DNA, MODEL_STANDARD_DNA, &CTarlonDoc::OnStandardDna);
    model(cmd::ID_APOPTOTIC, MODEL_APOPTOTIC, &CTarlonDoc::OnApoptotic);
    model(cmd::ID_ANEUPLOID, MODEL_ANEUPLOID, &CTarlonDoc::OnAneuploid);
    model(cmd::ID_DIPLOID, MODEL_DIPLOID, &CTarlonDoc::OnDiploid);
    model(cmd::ID_SYNCHRONOUS_S, MODEL_SYNCHRONOUS_S, &CTarlonDoc::OnSynchronousSPhase);
    model(cmd::ID_EXCLUDE_REGION, MODEL_EXCLUDE, &CTarlonDoc::OnExcludeRegion);
    // Search G1 has no update rule of its own: the main frame's rule writes the limit into the
    // item's text.
    if (FindModelDialogKind(MODEL_G1_SEARCH)) MapCommand(cmd::ID_SEARCH_G1, [this] { OnSearchG1(); });
    MapCommand(cmd::ID_AUTOFIT, [this] { OnAutoFit(); }, fit);
    // Enabled by the application's rule (a two-parameter window, no Parameter Selection running).
    MapCommand(cmd::ID_SHIFTING_2P, [this] { OnShifting2P(); });
    MapCommand(cmd::ID_ALWAYS_AUTOFIT, [this] { OnAlwaysAutoFit(); }, [this](platform::CCmdUI& ui) {
        const CTarlonApp& app = TarlonApp();
        const bool dna = m_nMode == kModeDnaHistogram;
        ui.Enable(dna && app.m_nGatingDialogState == -1 && app.m_nBatchMode < 1);
        ui.SetCheck(app.m_bAlwaysAutoFit != 0 && dna && app.m_nGatingDialogState == -1 ? 1 : 0);
    });
    MapCommand(cmd::ID_AUTO_DETECT, [this] { OnAutoDetectCycles(); }, [this](platform::CCmdUI& ui) {
        ui.Enable(IsCommandPermitted(201));
        ui.SetCheck(cFlagChars_Saved.AutoDetectCycle == 'Y' ? 1 : 0);
    });

    // A range is offered where it can be taken; the one the histogram has is checked.
    const auto range = [this](int n) {
        return [this, n](platform::CCmdUI& ui) {
            const bool dna = m_nMode == kModeDnaHistogram;
            if (n > 256) ui.Enable(dna && m_pHistData->NumChannelsUsed > 256 && CanPrepareDataRange());
            else ui.Enable(states_Saved == 639 || (states_Saved == 0 && dna) || CanPrepareDataRange());
            ui.SetCheck(dna && m_pHistData->NumChannels == n ? 1 : 0);
        };
    };
    MapCommand(cmd::ID_DATA_RANGE_32, [this] { OnDataRange32(); }, range(32));
    MapCommand(cmd::ID_DATA_RANGE_64, [this] { OnDataRange64(); }, range(64));
    MapCommand(cmd::ID_DATA_RANGE_128, [this] { OnDataRange128(); }, range(128));
    MapCommand(cmd::ID_DATA_RANGE_256, [this] { OnDataRange256(); }, range(256));
    MapCommand(cmd::ID_DATA_RANGE_512, [this] { OnDataRange512(); }, range(512));

    MapCommand(cmd::ID_REFIT, [this] { OnRefitHistogram(); }, permitted(702));
    MapCommand(cmd::ID_REFIT_DEFAULT_MODELS, [this] { OnRefitWithDefaultModels(); }, permitted(702));
    // Shift+F1 .. Shift+F6: the six confidence models.
    const auto confidence = [this](int k) {
        switch (k) {
            case 1: OnConfidenceSlS0(); break;
            case 2: OnConfidenceSlicedBkgd(); break;
            case 3: OnConfidenceG2G1Fixed(); break;
            case 4: OnConfidenceAggregates(); break;
            case 5: OnConfidenceSOrder1(); break;
            default: OnConfidenceCVsFixed(); break;
        }
    };
    for (int k = 1; k <= 6; ++k) {
        MapCommand(cmd::ID_CONFIDENCE_1 + k - 1, [confidence, k] { confidence(k); },
                   [this, k](platform::CCmdUI& ui) {
                       ui.Enable(IsCommandPermitted(702));
                       ui.SetCheck(m_pModelSets->lgConfidenceDue == 0 && m_pModelSets->iStatsSlot == k ? 1 : 0);
                   });
    }
    MapCommand(cmd::ID_SMOOTH, [this] { OnSmooth(); }, fit);
    MapCommand(cmd::ID_RESCALE_XY, [this] { OnRescaleXY(); }, mode1);
    MapCommand(cmd::ID_FILE_SAVE, [this] { OnFileSave(); }, permitted(702));

    // Commands the application, the frame or the view handles: the document gives their state,
    // which counts once a handler exists (until then they stay disabled). The Display dialog,
    // the two-parameter shift and the arrow-key scale moves have no handler yet.
    MapUpdate(cmd::ID_SAVE_ALL_DOCUMENTS, permitted(702));
    MapUpdate(cmd::ID_RELIST, [this](platform::CCmdUI& ui) { ui.Enable(IsCommandPermitted(702) && m_bOpenedFromFile == 0); });
    MapUpdate(cmd::ID_POST_CONFIDENCE_LAYOUT, mode1);
    MapUpdate(cmd::ID_FILE_PRINT, [](platform::CCmdUI& ui) { ui.Enable(TarlonApp().m_nGatingDialogState < 0); });
}

// ---------------------------------------------------------------------------------------------
// Model commands
// ---------------------------------------------------------------------------------------------

void CTarlonDoc::StartModel(int16_t state, int16_t choice, int ownCode, int addPeakType) {
    // Without the model's dialog nothing could take the analysis on: the engine is left as it is.
    if (!FindModelDialogKind(ownCode)) return;
    // An open background dialog is cancelled first (it hands back to its model dialog), then
    // another open peak-setting dialog; the model's own stays open.
    if (CurrentModelCode() == MODEL_BACKGROUND && ModelDialogHasWindow(MODEL_BACKGROUND))
        CloseModelDialog(MODEL_BACKGROUND);
    const int current = CurrentModelCode();
    if (IsPeakSettingCode(current) && current != ownCode && ModelDialogHasWindow(current)) CloseModelDialog(current);
    if (addPeakType != 0) m_pFitOptions->iAddPeakType = static_cast<int16_t>(addPeakType);
    m_pStates->states = state;
    RunFitCore(99, choice);
    if (ownCode == MODEL_APOPTOTIC || ownCode == MODEL_DIPLOID) m_pCurrentModel[0] = 1;
    m_bFitted = 1;
    UpdateScales(false);
    if (!ModelDialogHasWindow(ownCode)) {
        StoreLastPeakSettings();
        TarlonApp().m_bModelDialogRequested = 1;
        OpenModelDialog(ownCode);
    }
}

void CTarlonDoc::On1Cycle() { StartModel(639, 1, MODEL_ONE_CYCLE, 0); }
void CTarlonDoc::On2Cycle() { StartModel(639, 2, MODEL_TWO_CYCLES, 0); }
void CTarlonDoc::On3Cycle() { StartModel(639, 3, MODEL_THREE_CYCLES, 0); }
void CTarlonDoc::OnStandardDna() { StartModel(800, 1, MODEL_STANDARD_DNA, 1); }
void CTarlonDoc::OnApoptotic() { StartModel(800, 2, MODEL_APOPTOTIC, 2); }
void CTarlonDoc::OnAneuploid() { StartModel(800, 3, MODEL_ANEUPLOID, 3); }
void CTarlonDoc::OnDiploid() { StartModel(800, 4, MODEL_DIPLOID, 4); }
void CTarlonDoc::OnSynchronousSPhase() { StartModel(639, 5, MODEL_SYNCHRONOUS_S, 0); }

void CTarlonDoc::OnSearchG1() {
    if (!ModelDialogHasWindow(MODEL_G1_SEARCH)) OpenModelDialog(MODEL_G1_SEARCH);
}

void CTarlonDoc::OnExcludeRegion() {
    if (!ModelDialogHasWindow(MODEL_EXCLUDE)) OpenModelDialog(MODEL_EXCLUDE);
}

void CTarlonDoc::OnSmooth() {
    RunFitCore(3, 2);
    UpdateScales(false);
}

// ---------------------------------------------------------------------------------------------
// Data range
// ---------------------------------------------------------------------------------------------

bool CTarlonDoc::CanPrepareDataRange() const {
    // The histogram as it was read stays in the document (`InputHistogram`): it is reduced again
    // to any range up to its own channels at the model start, whenever a new analysis may begin
    // and after a finished fit (not while a fit is under way).
    if (m_nMode != kModeDnaHistogram) return false;
    if (m_pStates->states == 639) return true;
    return m_pHistData->NumChannelsUsed >= 1 && (IsCommandPermitted(201) || IsCommandPermitted(702));
}

void CTarlonDoc::SetDataRange(int16_t n) {
    m_pDataVars->DataRange = n;
    // Where no analysis may begin only the range of the next one changes.
    if (!CanPrepareDataRange()) return;
    // The histogram is prepared again from the one read, at the new range: the axis and the
    // next fit take it; a fit of the former range is no longer shown. Its model is forgotten as
    // well: the peaks it kept lie at the former range's channels, and the preparation, finding a
    // model kept, would set it up on the new range's tallest peak, which AutoFit then fitted as
    // the G1 (a G2/M-rich culture's G2/M). The new range waits for a model, as a file opened at it.
    TextClear(m_pPeakParams->PeakMode);
    m_pStates->states = 681;
    m_pHistData->NumChannels = n;
    RunFitCore(99, -1);
    m_bFitted = 0;
    m_pRegionStats->PanelLineCount = 0;
    UpdateScales(true);
}

// ---------------------------------------------------------------------------------------------
// Refit and automatic cycle detection
// ---------------------------------------------------------------------------------------------

void CTarlonDoc::OpenDialogOfFittedModel() {
    const PeakParams& p = *m_pPeakParams;
    int code = MODEL_NONE;
    if (ModelNameIs(p, "Reg")) code = MODEL_ONE_CYCLE;
    else if (ModelNameIs(p, "Two")) code = MODEL_TWO_CYCLES;
    else if (ModelNameIs(p, "Thr")) code = MODEL_THREE_CYCLES;
    else if (ModelNameIs(p, "Asy")) code = MODEL_SYNCHRONOUS_S;
    else if (ModelNameIs(p, "Add")) {
        switch (m_pFitOptions->iAddPeakType) {
            case 1: code = MODEL_STANDARD_DNA; break;
            case 2: code = MODEL_APOPTOTIC; break;
            case 3: code = MODEL_ANEUPLOID; break;
            case 4: code = MODEL_DIPLOID; break;
            default: break;
        }
    }
    if (code != MODEL_NONE && !ModelDialogHasWindow(code)) OpenModelDialog(code);
}

void CTarlonDoc::OnRefitHistogram() {
    // Refit with default models has already kept the state from before its own changes.
    if (m_refitUndo.copies.empty()) KeepStateBeforeRefit();
    m_bNewData = 0;
    for (int k = 1; k <= 6; ++k) (*m_pFitPassFlags)(k) = 0;
    RefitFlag(*m_pPeakParams) = 1;
    const int16_t kept = FitModel(*m_pFitArrays);
    RunFitCore(7, 9);
    FitModel(*m_pFitArrays) = kept;
    OpenDialogOfFittedModel();
    // Without a dialog there is no Cancel: the refit stands.
    if (CurrentModelCode() == MODEL_NONE) KeepRefit();
    cPeakMarks_Saved.iRefitModelCode = static_cast<int16_t>(CurrentModelCode());
    m_pCurrentModel[0] = 1;
    m_pRegionStats->PanelLineCount = 0;
    m_bFitted = 1;
    UpdateScales(false);
}

void CTarlonDoc::KeepStateBeforeRefit() {
    m_refitUndo.copies = SnapshotCopies();
    m_refitUndo.fitted = m_bFitted;
    m_refitUndo.newData = m_bNewData;
    m_refitUndo.currentModel[0] = m_pCurrentModel[0];
    m_refitUndo.currentModel[1] = m_pCurrentModel[1];
    m_refitUndo.refitModelCode = cPeakMarks_Saved.iRefitModelCode;
}

bool CTarlonDoc::CancelRefit() {
    if (m_refitUndo.copies.empty()) return false;
    RestoreCopies(m_refitUndo.copies);
    // The shared blocks follow, so the next engine run starts from the document as it was.
    RestoreCoreState();
    m_bFitted = m_refitUndo.fitted;
    m_bNewData = m_refitUndo.newData;
    m_pCurrentModel[0] = m_refitUndo.currentModel[0];
    m_pCurrentModel[1] = m_refitUndo.currentModel[1];
    cPeakMarks_Saved.iRefitModelCode = m_refitUndo.refitModelCode;
    KeepRefit();
    UpdateScales(false);
    return true;
}

void CTarlonDoc::TakeDefaultG2G1Ratio() {
    const double ratio = g_fDefaultG2G1Ratio;
    m_pDataVars->dblG2G1Ratio = ratio;
    m_pModelSets->dblDefaultG21 = ratio;
    G2G1RatioCopy(*m_pFitArrays) = ratio;
}

void CTarlonDoc::TakeG2G1RatioSet() {
    TakeDefaultG2G1Ratio();
    // As a file opened now would start: every population's ratio the one set.
    m_pModelSets->dblG21B = m_pDataVars->dblG2G1Ratio;
    m_pModelSets->dblG21An1 = m_pDataVars->dblG2G1Ratio;
    m_pModelSets->dblG21An2 = m_pDataVars->dblG2G1Ratio;
    // The peaks the next fit starts from were found at the ratio the page had; found again at the
    // one set, the page's next fit is the fit of a file opened at it, not one that depends on the
    // ratio the page happened to be opened with.
    if (CanPrepareDataRange()) SetDataRange(m_pDataVars->DataRange);
}

void CTarlonDoc::OnRefitWithDefaultModels() {
    KeepStateBeforeRefit();
    TakeDefaultG2G1Ratio();
    for (int slot = 1; slot <= 6; ++slot) {
        char& aggregates = m_pModelSets->SlotOption(kSlotOptAggregates, slot);
        if (aggregates != 'N') aggregates = g_cAggregateType;
        m_pModelSets->SlotOption(kSlotOptG2G1, slot) = g_ModelCharacteristics.G2G1[slot - 1];
    }
    OnRefitHistogram();
}

void CTarlonDoc::OnAutoDetectCycles() { AutoDetectCycles(); }

void CTarlonDoc::AutoDetectCycles() {
    CTarlonApp& app = TarlonApp();
    const int current = CurrentModelCode();
    if (IsPeakSettingCode(current) && ModelDialogHasWindow(current)) CloseModelDialog(current);
    char& letter = m_pFlagChars->AutoDetectCycle;
    const int16_t state = m_pStates->states;
    if (app.m_bAutoDetectPending || ((state == 639 || state == 4950) && letter == 'N')) {
        RunFitCore(99, -1);
        m_bFitted = 1;
        UpdateScales(false);
        app.m_bModelDialogRequested = 1;
        StoreLastPeakSettings();
        OpenDialogOfFittedModel();
    } else {
        letter = letter == 'N' ? 'Y' : 'N';
    }
    cFlagChars_Saved.AutoDetectCycle = m_pFlagChars->AutoDetectCycle;
}

// ---------------------------------------------------------------------------------------------
// AutoFit and the confidence models
// ---------------------------------------------------------------------------------------------

void CTarlonDoc::OnAutoFit() {
    CTarlonApp& app = TarlonApp();
    // The open peak-setting dialog, looked for from the current code on, is cancelled.
    const int current = CurrentModelCode();
    bool found = false;
    for (int code : kPeakSettingCodes) {
        if (code == current) found = true;
        if (found && ModelDialogHasWindow(code)) {
            CloseModelDialog(code);
            break;
        }
    }

    // An automatic run showing the configured model.
    m_pModelSelect->lgAutomatic = 1;
    m_pModelSelect->iAutoSlot = static_cast<int16_t>(app.m_nBatchMode == 0 ? app.m_nAutofitShowModel : app.m_nBatchShowModel);

    {
        // Detection, background and the first step, then one step per call while the
        // engine asks for more, then the step that completes the fit.
        WaitCursor wait;
        RunFitCore(7, 1);
        StoreLastPeakSettings();
        StoreFitRecord();
        StepFitToEnd("fit");
    }

    // G2/G1 ratios, then the confidence models.
    app.SetDocG2G1Ratios();
    FitConfidenceModels();
    // The model they show may take a population for the diploid G2: the engine has then started
    // the analysis again without it, and its confidence models are fitted again after it.
    for (int again = 0; again < kMaxAutomaticRefits && states_Saved == 1583; ++again) {
        {
            WaitCursor wait;
            StepFitToEnd("fit");
        }
        app.SetDocG2G1Ratios();
        FitConfidenceModels();
    }

    // The host's result blocks.
    const int16_t shown = m_pModelSets->iStatsSlot;
    std::memcpy(&ModelResultBlocks[0], &cResultBlock_Saved, sizeof(ResultBlock));
    if (m_bFitAllConfidenceModels) {
        // The six models are fitted one after the other for the host; the document then shows
        // again the result that went to the host as the current one, not the last model fitted.
        const std::vector<unsigned char> sent = SnapshotCopies();
        const int confidenceModel = m_nConfidenceModel;
        for (int k = 1; k <= 6; ++k) FitAndKeepConfidenceModel(k);
        RestoreCopies(sent);
        RestoreCoreState();
        m_nConfidenceModel = confidenceModel;
    }
    m_pModelSets->iStatsSlot = shown;

    // The document shows its finished fit.
    m_bAutoFitDone = 1;
    UpdateScales(false);
}

void CTarlonDoc::StepFitToEnd(const char* what) {
    // An automatic fit may start again on the call that completes it (other cycles), a bounded
    // number of times.
    for (int pass = 0; pass <= kMaxAutomaticRefits; ++pass) {
        StepFitWhile(1583, kMaxFitSteps);
        if (states_Saved == 1583) {
            ReportStepCap(what);
            return;
        }
        RunFitCore(7, 1);
        if (states_Saved != 1583) return;
    }
}

void CTarlonDoc::OnAlwaysAutoFit() {
    CTarlonApp& app = TarlonApp();
    app.m_bAlwaysAutoFit = ~app.m_bAlwaysAutoFit;
    if (app.m_bAlwaysAutoFit != 0 && IsCommandPermitted(201)) OnAutoFit();
}

void CTarlonDoc::SetFitOptionsFromSlot(int slot) {
    FitOptions& o = *m_pFitOptions;
    ModelSets& m = *m_pModelSets;
    o.OptG2CV = m.SlotOption(kSlotOptG2CV, slot);
    o.OptAnCV = m.SlotOption(kSlotOptAnCV, slot);
    o.OptG2G1 = m.SlotOption(kSlotOptG2G1, slot);
    o.OptAddedCV = m.SlotOption(kSlotOptAddedCV, slot);
    o.OptBkgRefit = m.SlotOption(kSlotOptBkgRefit, slot);
    o.OptAggregates = m.SlotOption(kSlotOptAggregates, slot);
}

void CTarlonDoc::FitConfidenceModels() {
    // The document's model slots become the saved ones.
    std::memcpy(cModelSets_Saved.SlotOptionsV, m_pModelSets->SlotOptionsV, sizeof m_pModelSets->SlotOptionsV);
    cModelSets_Saved.SlotSOrder = m_pModelSets->SlotSOrder;
    cModelSets_Saved.SlotCodeText = m_pModelSets->SlotCodeText;

    m_pScaleFlags->lgAutoConfidence = 1;
    m_pModelSets->iStatsSlot = 0;
    SetFitOptionsFromSlot(1);
    RunFitCore(99, 8);
    m_pStates->states = 8001;
    g_bTextAdvisePending = 1;

    // Models 2 to 6, each stepped while the engine stands at 8002.
    for (int slot = 2; slot <= 6; ++slot) {
        SetFitOptionsFromSlot(slot);
        if (DocumentShell().updateBatchProgress) DocumentShell().updateBatchProgress();
        if ((*m_pFitPassFlags)(slot) == 0) {
            m_pScaleFlags->lgAutoConfidence = 1;
            RunFitCore(99, 8);
            if (states_Saved != 8001) {
                WaitCursor wait;
                StepFitWhile(8002, kMaxFitSteps);
                if (states_Saved == 8002) {
                    ReportStepCap("confidence-model fit");
                    m_pStates->states = 8001;
                } else {
                    RunFitCore(99, 8);
                }
            }
        }
        if (states_Saved == 8003) {
            m_pStates->states = 8001;
            g_bTextAdvisePending = 1;
        }
    }

    // No model is current now; the host is told the results changed.
    SetCurrentModelCode(MODEL_NONE);
    m_bFitted = 0;
    g_bTextAdvisePending = 1;
    m_bConfidenceFitted = 1;
}

void CTarlonDoc::RunConfidenceCommand(int k) {
    m_pModelSets->iConfidenceCommand = static_cast<int16_t>(-k);
    m_pModelSelect->iAutoSlot = static_cast<int16_t>(k);
    // The model asked for by its key is shown as it is, also where it ran away from the fit.
    m_pFitVerdict->fitShownOverModel = false;
    m_nConfidenceModel = -k;
    FitConfidenceModels();
    UpdateScales(false);
}

void CTarlonDoc::SetConfidenceModel(int k) {
    if (k < 1 || k > 6) return;
    RunConfidenceCommand(k);
}

void CTarlonDoc::FitAndKeepConfidenceModel(int k) {
    // Only the six confidence models have a result block to keep.
    if (k < 1 || k > 6) return;
    SetConfidenceModel(k);
    CTarlonApp& app = TarlonApp();
    app.LoadResultBlock();
    CFORMAT_CYCLE_STATS();
    app.StoreResultBlock();
    std::memcpy(&ModelResultBlocks[k], &cResultBlock_Saved, sizeof(ResultBlock));
}

// ---------------------------------------------------------------------------------------------
// Last peak settings and fit records
// ---------------------------------------------------------------------------------------------

void CTarlonDoc::StoreLastPeakSettings() {
    LastPeakSettings& s = g_LastPeakSettings;
    const PeakParams& p = *m_pPeakParams;
    const AnalysisVars& a = *m_pAnalysisVars;
    const FitOptions& o = *m_pFitOptions;
    s.F(0) = static_cast<float>(a.dblDipCV);
    s.F(1) = static_cast<float>(a.dblAn1CV);
    s.I(2) = Flag(o.OptG2CV);
    s.F(3) = static_cast<float>(p.dblDipG1Mean);
    s.F(4) = static_cast<float>(p.dblAn1G1Mean);
    s.F(5) = static_cast<float>(p.dblAn2G1Mean);
    s.F(6) = static_cast<float>(p.dblDipG2Mean);
    s.F(7) = static_cast<float>(p.dblAn1G2Mean);
    s.F(8) = static_cast<float>(p.dblAn2G2Mean);
    s.I(9) = Flag(o.OptG2G1);
    s.F(10) = static_cast<float>(cModelSets_Saved.dblDefaultG21);
    s.I(11) = m_pFitArrays->iSOrder;
    s.I(12) = Flag(o.OptAddedCV);
    s.F(13) = static_cast<float>(p.dblAddedPeakMean);
    s.I(14) = Flag(o.OptDebris);
}

void CTarlonDoc::StoreFitRecord() {
    if (!m_bFitAllConfidenceModels) return;
    const PeakParams& p = *m_pPeakParams;
    const AnalysisVars& a = *m_pAnalysisVars;
    const FitOptions& o = *m_pFitOptions;
    const auto f = [](double v) { return static_cast<float>(v); };
    ModelFitValues v;
    v.cv = f(a.dblDipCV);
    v.cvTie = o.OptG2CV;
    v.g2g1Fixed = o.OptG2G1;
    v.g2g1Ratio = f(cModelSets_Saved.dblDefaultG21);
    v.backgroundFit = o.OptDebris;
    v.orderOfS = static_cast<float>(m_pFitArrays->iSOrder);
    bool known = true;
    if (ModelNameIs(p, "Reg")) {
        v.templateId = 21000.0f;
        v.means = {f(p.dblDipG1Mean), f(p.dblDipG2Mean)};
    } else if (ModelNameIs(p, "Two")) {
        v.templateId = 22000.0f;
        v.aneuploidCV = f(a.dblAn1CV);
        v.cvTie = o.OptAnCV;  // the two-cycle model's tie is "G CV = A CV"
        v.means = {f(p.dblDipG1Mean), f(p.dblAn1G1Mean), f(p.dblDipG2Mean), f(p.dblAn1G2Mean)};
    } else if (ModelNameIs(p, "Thr")) {
        v.templateId = 23000.0f;
        v.aneuploidCV = f(a.dblAn1CV);
        v.cvTie = o.OptAnCV;
        v.means = {f(p.dblDipG1Mean), f(p.dblAn1G1Mean), f(p.dblAn2G1Mean),
                   f(p.dblDipG2Mean), f(p.dblAn1G2Mean), f(p.dblAn2G2Mean)};
    } else if (ModelNameIs(p, "Add") && o.iAddPeakType >= 1 && o.iAddPeakType <= 4) {
        v.templateId = 23000.0f + 1000.0f * o.iAddPeakType;
        v.means = {f(p.dblDipG1Mean), f(p.dblDipG2Mean)};
        v.addedPeakMean = f(p.dblAddedPeakMean);
        v.addedPeakCvTie = o.OptAddedCV;
    } else if (ModelNameIs(p, "Asy")) {
        v.templateId = 28000.0f;
        v.means = {f(p.dblDipG1Mean), f(p.dblDipG2Mean)};
        v.addedPeakMean = f(p.dblAddedPeakMean);
    } else {
        known = false;  // no model record, only the background record
    }
    if (known) WriteModelFitRecord(*m_pResultBlock, v);
    StoreBackgroundFitRecord();
}

void CTarlonDoc::StoreBackgroundFitRecord() {
    if (!m_bFitAllConfidenceModels) return;
    float* r = m_pResultBlock->FitRecord[1];
    std::memset(r, 0, sizeof m_pResultBlock->FitRecord[1]);
    HistStats& h = *m_pHistStats;
    const FitOptions& o = *m_pFitOptions;
    r[0] = 29000.0f;
    r[1] = NoiseLeftLow(h);
    r[2] = NoiseLeftHigh(h);
    r[3] = NoiseRightLow(h);
    r[4] = NoiseRightHigh(h);
    r[5] = Letter(o.OptAggregates);
    r[6] = o.iNoisePeakType;
    r[7] = m_pBkgParams->NoisePeakCh;
    r[8] = Letter(m_pFitArrays->cSlicedNuclei);
    r[9] = Letter(o.OptBkgRefit);
    // The diameter correction is copied bit for bit.
    std::memcpy(&r[10], &m_pCurveArrays->SlicedFactor, sizeof(float));
}

// ---------------------------------------------------------------------------------------------
// Rescale and save
// ---------------------------------------------------------------------------------------------

namespace {

constexpr const char* kDocumentExtension = ".Trln";

// Whether a name ends in the document extension, in any case.
bool EndsWithExtension(const std::string& name) {
    const std::size_t n = std::strlen(kDocumentExtension);
    if (name.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) !=
            std::tolower(static_cast<unsigned char>(kDocumentExtension[i])))
            return false;
    }
    return true;
}

}  // namespace

void CTarlonDoc::OnRescaleXY() {
    // The shell may put its own Axis Scale dialog in place; otherwise the document's.
    const DocumentShellHooks& shell = DocumentShell();
    const bool ok = shell.runScaleDialog ? shell.runScaleDialog(*this) : RunScaleDialog(*this);
    // After the confidence fits the statistics follow the new range.
    if (ok && states_Saved == 8001) {
        RunFitCore(99, 2920);
        UpdateScales(false);
    }
}

bool CTarlonDoc::OnFileSave() {
    // A document-file name not used yet, made from the document's own name (the name its
    // window shows; a pasted histogram has no data file), cleaned and with the extension.
    std::string dataName = GetTitle();
    if (EndsWithExtension(dataName)) dataName.resize(dataName.size() - std::strlen(kDocumentExtension));
    if (dataName.empty()) dataName = std::string(TextView(cDataFileInfo_Saved.DataFileTitle));
    return !SaveAsNamed(dataName).empty();
}

std::string CTarlonDoc::SaveAsNamed(const std::string& dataName) {
    CTarlonApp& app = TarlonApp();
    const DocumentShellHooks& shell = DocumentShell();
    app.m_strCurrentFile = shell.saveAnalysisFile ? shell.saveAnalysisFile(dataName) : dataName + kDocumentExtension;
    // The name dialog, in the document's own folder when it came from a document file.
    const std::string folder = m_bOpenedFromFile ? m_strFileFolder : g_TrlnDir.str();
    if (!shell.chooseDocumentFile) return {};
    std::string path = shell.chooseDocumentFile(*this, folder, app.m_strCurrentFile);
    if (path.empty()) return {};
    // A name typed without the extension gets it, so the file is found again among the
    // documents; the name dialog asked about the typed name only, so a file of the extended
    // name is not replaced unasked.
    if (!EndsWithExtension(path)) {
        path += kDocumentExtension;
        std::error_code ec;
        if (std::filesystem::exists(path, ec) &&
            platform::ShowMessage(path + " already exists.\nDo you want to replace it?", "Save As",
                                  kMsgYesNo | kMsgIconExclamation) != kAnswerYes) {
            return {};
        }
    }
    // A write that fails has said why (WriteDocumentFile) and leaves the file as it was.
    if (!SaveToFile(path)) return {};
    if (shell.addRecentFile) shell.addRecentFile(path);
    return path;
}

bool CTarlonDoc::SaveToFile(const std::string& path) { return WriteDocumentFile(*this, path); }
