// The automatic analysis of a new analysis document: which model is fitted without the user
// (batch options, watch mode, Always AutoFit, automatic cycle detection), the batch progress
// window, and the outputs that follow each file in their fixed order. Also the AutoFit of the
// confidence models for the automatic levels 1 to 6.
#include "app/tarlonapp.h"

#include <QMainWindow>

#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/batchdialogs.h"
#include "app/batchlist.h"
#include "app/mainframe.h"
#include "app/openfilepanel.h"
#include "document/tarlondoc.h"
#include "engine/statfiles.h"
#include "document/modeldialogkinds.h"
#include "platform/folders.h"
#include "platform/waitcursor.h"
#include "view/tarlonview.h"

namespace {

// The analysis types of the batch options: the document's model command and the dialog it opens.
struct BatchModel {
    int type;
    void (CTarlonDoc::*command)();
    int code;
};
constexpr BatchModel kBatchModels[] = {
    {1, &CTarlonDoc::Fit1Cycle, MODEL_ONE_CYCLE},           {2, &CTarlonDoc::Fit2Cycle, MODEL_TWO_CYCLES},
    {3, &CTarlonDoc::Fit3Cycle, MODEL_THREE_CYCLES},        {5, &CTarlonDoc::FitSynchronousS, MODEL_SYNCHRONOUS_S},
    {41, &CTarlonDoc::FitStandardDna, MODEL_STANDARD_DNA},  {42, &CTarlonDoc::FitApoptotic, MODEL_APOPTOTIC},
    {43, &CTarlonDoc::FitAneuploid, MODEL_ANEUPLOID},       {44, &CTarlonDoc::FitDiploid, MODEL_DIPLOID},
};

// Fits the model of a batch analysis type as a user would through its dialog: the command opens
// the dialog, then its background fit, the background dialog's apply and its OK. Other types
// fit nothing.
void FitBatchModel(CTarlonDoc& doc, int type) {
    for (const BatchModel& m : kBatchModels) {
        if (m.type != type) continue;
        (doc.*m.command)();
        const ModelDialogKind* kind = FindModelDialogKind(m.code);
        platform::CTableDialog* dialog = doc.ModelDialog(m.code);
        if (kind != nullptr && kind->unattendedFit && dialog != nullptr) kind->unattendedFit(*dialog);
        return;
    }
}

bool IsFitModelCode(int code) {
    for (const BatchModel& m : kBatchModels)
        if (m.code == code) return true;
    return false;
}

CTarlonView* ActiveViewOf(CTarlonApp& app) {
    if (app.m_pMainWnd == nullptr) return nullptr;
    platform::CChildFrame* child = app.m_pMainWnd->MDIGetActive();
    return child ? dynamic_cast<CTarlonView*>(child->GetActiveView()) : nullptr;
}

// Runs an output with the histogram at the chosen magnification; the document keeps its own
// afterwards.
template <typename Output>
void WithMagnification(CTarlonDoc& doc, double factor, Output output) {
    double& magnification = YScaleFactor(*doc.m_pPeakParams);
    const double kept = magnification;
    magnification = factor;
    doc.RunFitCore(3, 1);
    doc.UpdateScales(true);
    output();
    YScaleFactor(*doc.m_pPeakParams) = kept;
    doc.RunFitCore(3, 1);
    doc.UpdateScales(true);
}

}  // namespace

void CTarlonApp::RunAutoAnalysis() {
    // Only an analysis document is analysed.
    if (m_nAnalysisDocs < 1) return;
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr) return;
    doc->m_pRegionStats->PanelLineCount = 0;
    int16_t& level = cModelSelect_Saved.iDrawnSlot;

    // Always AutoFit outside a batch.
    if (m_nBatchMode < 1 && m_bAlwaysAutoFit) {
        level = 0;
        cScaleFlags_Saved.lgAutoConfidence = 1;
        ToggleAutoLevel();
        return;
    }
    // A batch without Always AutoFit draws its automatic choice and asks no save question.
    if (m_nBatchMode == 1 && !m_bAlwaysAutoFit) {
        level = 7;
        g_bSuppressSavePrompt = 1;
    }
    // The model of the batch options.
    if (g_bWatchMode || g_nAutofitMode == 7 || level == 7) {
        // An automatic analysis outside a batch or watch mode (a level 7 kept in the settings,
        // for a pasted or host histogram) is a run of its own: it writes what the switches say.
        if (!m_Run.active) BeginRun();
        level = 7;
        FitBatchModel(*doc, g_nBatchAnalysisType);
    } else if (m_nBatchMode < 1 && !m_bAutoDetectPending) {
        return;
    }
    // Automatic cycle detection outside a batch.
    if (m_nBatchMode < 1 && m_bAutoDetectPending) {
        doc->AutoDetectCycles();
        m_bAutoDetectPending = 0;
        return;
    }
    // AutoFit.
    if (g_nBatchAnalysisType == 0) {
        if (level >= 1 && level <= 6 && doc->m_bAutoAutoFit) {
            FitAllConfidenceModels(level);
            doc->m_bAutoAutoFit = 0;
        } else if (level == 7) {
            level = 0;
            cScaleFlags_Saved.lgAutoConfidence = 1;
            ToggleAutoLevel();
        }
    }

    // Windows and progress.
    const bool lastFile = g_BatchIndex >= g_BatchLast;
    // The main window comes back when the last file's outputs are made: they are drawn at the
    // size the batch's other files are drawn at, not at the size of the last window's tile once
    // the kept windows are laid out side by side.
    struct ShowAfterOutputs {
        CMainFrame* frame = nullptr;
        ~ShowAfterOutputs() {
            if (frame != nullptr) frame->ShowAfterBatch();
        }
    } showAfterOutputs;
    if (g_bWatchMode && g_BatchIndex > 0) {
        m_Run.print = g_bRTQuickPrintEnable;
    } else if (m_nBatchMode >= 1) {
        g_bAutoAnalysisRunning = 1;
        // Hidden while files remain, back after the last one's outputs.
        if (m_pMainWnd) {
            if (lastFile) showAfterOutputs.frame = m_pMainWnd;
            else m_pMainWnd->setVisible(false);
        }
        if (level == 7) {
            if (lastFile) {
                DestroyBatchProgress();
            } else if (CBatchProgressDialog* progress = BatchProgress()) {
                if (!progress->HasWindow()) progress->CreateModeless();
                UpdateBatchProgress();
            }
        }
    } else {
        g_bAutoAnalysisRunning = 0;
    }

    // The run's outputs, in their fixed order. A print fills the next slot of the page in
    // progress; the batch end finishes a page left partly filled.
    doc = ActiveDocument();
    if (doc == nullptr) return;
    const BatchRun& run = m_Run;
    if (run.print) {
        m_bFilePrint = 0;
        if (CTarlonView* view = ActiveViewOf(*this)) view->PrintCurrentWindow();
        // The printed window comes up maximised; outside a batch the tiling then lays all the
        // windows out side by side again (in a batch the tiling waits for the batch's end).
        if (!g_bWatchMode && m_pMainWnd != nullptr) {
            if (platform::CChildFrame* child = m_pMainWnd->MDIGetActive()) child->showMaximized();
            OnWindowTileVert();
        }
    }
    if (run.outputs[kAutoPrintNx] && m_fPrintNx > 0.0f) {
        if (CTarlonView* view = ActiveViewOf(*this)) {
            WithMagnification(*doc, m_fPrintNx, [&] {
                m_bFilePrint = 0;
                view->PrintCurrentWindow();
            });
        }
    }
    if (run.outputs[kAutoExportData]) WriteBatchStatisticsRow();
    // The current model's row and its curves, in the file the all-files folder names for it.
    if (run.outputs[kAutoExportAll]) {
        if (CTarlonView* view = ActiveViewOf(*this)) view->OnExportCurrentModelStats();
    }
    if (run.outputs[kAutoExportPicture]) {
        if (CTarlonView* view = ActiveViewOf(*this)) WriteRunPicture([view] { view->OnExportPictureOfCurrentFile(); });
    }
    if (run.outputs[kAutoPictureNx] && m_fPictureNx > 0.0f) {
        if (CTarlonView* view = ActiveViewOf(*this)) {
            WithMagnification(*doc, m_fPictureNx, [&] {
                const int noDialog = g_bExportPictureNoDialog;
                g_bExportPictureNoDialog = 1;
                WriteRunPicture([view] { view->OnExportPictureOfCurrentFile(); });
                g_bExportPictureNoDialog = noDialog;
            });
        }
    }
    // The document is saved without a dialog; a save that fails is said at the run's end and
    // in its log, as the statistics writers' failures are, and the run goes on.
    if (run.outputs[kAutoExportTrln]) {
        m_bSavingRunDocument = 1;
        RunStatisticsWriter([doc] { doc->SaveDocument(); });
        m_bSavingRunDocument = 0;
    }
}

void CTarlonApp::WriteRunPicture(const std::function<void()>& write) {
    m_bWritingRunPicture = 1;
    RunStatisticsWriter(write);
    m_bWritingRunPicture = 0;
}

std::string CTarlonApp::StatisticsFilePath() const {
    return !m_strExportExcelPath.empty() ? m_strExportExcelPath : platform::JoinPath(g_ExportDataDir, m_szExportFileName);
}

std::string CTarlonApp::RegionStatisticsFilePath(bool twoParameter) const {
    const std::string& chosen = twoParameter ? m_strExport2PPath : m_strExport1PPath;
    if (!chosen.empty()) return chosen;
    return platform::JoinPath(RegionStatisticsFolder(twoParameter), twoParameter ? m_szExport2PFileName : m_szExport1PFileName);
}

std::string CTarlonApp::RegionStatisticsFolder(bool twoParameter) {
    const std::string folder(TextView(twoParameter ? g_Export2PDataDir : g_Export1PDataDir));
    return folder.empty() ? std::string(TextView(g_ExportDataDir)) : folder;
}

void CTarlonApp::WriteBatchStatisticsRow() {
    CTarlonView* view = ActiveViewOf(*this);
    if (view == nullptr) return;
    // Options that named no file write to the statistics file of the settings.
    m_strExportExcelPath = StatisticsFilePath();
    // F3's own road: the window's gate and file texts and the host record go into the row, and
    // "All 6 Models" writes its six rows and puts the window back on the model it showed.
    view->OnExportCellCycleStatOfCurrentFile();
}

void CTarlonApp::WriteSkippedStatisticsRow(const std::string& reason, const RefusedFile* refused) {
    if (!m_Run.outputs[kAutoExportData]) return;
    m_strExportExcelPath = StatisticsFilePath();
    // A path that does not fit the block's field is refused by name, as the analysed rows are:
    // cut, it would name another file.
    if (!platform::PathFitsOrSay(m_strExportExcelPath, sizeof cStatFileNames_Saved.CycleStatFile)) return;
    TextClear(cStatFileNames_Saved.GateText);
    TextCopy(cStatFileNames_Saved.CycleStatFile, m_strExportExcelPath);
    LoadWorkBlocks();
    if (refused == nullptr) {
        RunStatisticsWriter([&reason] { CSTORE_SKIPPED_CYCLE_ROW(reason.c_str()); });
        StoreWorkBlocks();
        return;
    }
    // Nothing of a refused file was read: the row names it and carries no text of the file
    // before it. Only the work blocks, the row's scratch, are changed for it.
    TextCopy(cDataFileInfo.DataFileTitle, refused->name);
    TextCopy(cDataFileInfo.DataFileShortName, refused->shortName.substr(0, 13));
    TextClear(cSampleTexts.SampleDescription);
    TextClear(cResultBlock.SampleTitle);
    RunStatisticsWriter([&reason] { CSTORE_SKIPPED_CYCLE_ROW(reason.c_str()); });
}

void CTarlonApp::FitAllConfidenceModels(int autoModel) {
    // Only an analysis document is fitted.
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr || m_nAnalysisDocs < 1) return;
    // An open model dialog gives way.
    const int code = doc->CurrentModelCode();
    if (IsFitModelCode(code) && doc->ModelDialogHasWindow(code)) doc->CloseModelDialog(code);
    // The automatic choice of the given model, applied to the document.
    cModelSelect_Saved.lgAutomatic = 1;
    cModelSelect_Saved.iAutoSlot = static_cast<int16_t>(autoModel);
    ApplyModel1ToActiveDoc();
    // Only a document whose engine waits for a model is fitted.
    const int16_t state = doc->m_pStates->states;
    if (state != 639 && state != 4950) return;
    // The fit, capped as every fit loop is.
    {
        platform::WaitCursor wait;
        doc->RunFitCore(99, 8);
        doc->StepFitToEnd("confidence-model fit");
    }
    // The document shows its finished fit.
    doc->m_bAutoFitDone = 1;
    doc->UpdateScales(false);
}
