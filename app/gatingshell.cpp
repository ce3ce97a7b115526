// What the application does for the Parameter Selection window and its gate and DNA windows:
// closing and arranging them, re-gating them after a gate changed, and building the analysis
// documents of the chosen DNA parameters. Also File, Open and the close-previous-windows question.
#include "app/tarlonapp.h"

#include <QApplication>
#include <QMdiArea>

#include <array>
#include <cstring>
#include <string>

#include "app/appglobals.h"
#include "app/closeallprevwindows.h"
#include "app/dataload.h"
#include "app/mainframe.h"
#include "app/openfilepanel.h"
#include "document/tarlondoc.h"
#include "engine/statfiles.h"
#include "gating/paramseldlg.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "platform/dialogtable.h"
#include "platform/displaytext.h"

namespace {

CTarlonDoc* DocOf(platform::CChildFrame* frame) {
    return frame ? dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
}

// Forgets (and unless bKeep closes) every window of a frame table.
template <std::size_t N>
void CloseFrames(QPointer<platform::CChildFrame> (&frames)[N], int bKeep) {
    for (QPointer<platform::CChildFrame>& frame : frames) {
        if (frame == nullptr) continue;
        platform::CChildFrame* f = frame;
        frame = nullptr;  // the slot is empty before the window goes
        if (CTarlonDoc* doc = DocOf(f)) doc->SetModifiedFlag(false);
        if (!bKeep) f->close();
    }
}

// The open dialog's file types: the filter's text and the type text the input engine takes.
struct FileTypeFilter {
    const char* filter;
    const char* type;
};
constexpr std::array<FileTypeFilter, 9> kFileTypes = {{
    {"ASCII (*)", "ASCII"}, {"BD (*)", "BD"}, {"Tolvane (*)", "TOLVA"}, {"2Vorn (*)", "2Vorn"}, {"FCS (*)", "FCS"},
    {"PROVENA (*)", "PROVENA"}, {"PARTEC (*)", "PARTEC"}, {"Skatron (*)", "Skatron"}, {"Ortho (*)", "Ortho"},
}};

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i) {
        if (!text[i] || std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The filter the dialog opens with: the one whose type text begins DataFileType, else "FCS".
int FilterOfType(const char* type) {
    for (std::size_t i = 0; i < kFileTypes.size(); ++i)
        if (StartsWithNoCase(type, kFileTypes[i].type)) return static_cast<int>(i);
    return 4;
}


}  // namespace

void CTarlonApp::AskCloseAllPrevWindows() {
    CCloseAllPrevWindows dlg;
    dlg.DoModal();
}

void CTarlonApp::SetSaveFlagsAllDocs(int suppress) {
    if (m_pMainWnd == nullptr) return;
    for (platform::CChildFrame* child : m_pMainWnd->Children())
        if (CTarlonDoc* doc = DocOf(child)) doc->SetModifiedFlag(suppress == 0);
}

void CTarlonApp::OnFileOpen() {
    QStringList filters;
    for (const FileTypeFilter& f : kFileTypes) filters << QString::fromLatin1(f.filter);
    const OpenFileChoice choice = ChooseDataFiles(m_pMainWnd, QString::fromLocal8Bit(g_DataDir.c_str()), filters,
                                                  FilterOfType(cDataFileInfo_Saved.DataFileType), true);
    if (choice.files.empty()) return;
    // 2. The windows there are make room for the new file's.
    MinimizeAllWindows();
    OpenSelectedFiles(choice.files, choice.filter >= 0 ? choice.filter : 4);
}

// ---------------------------------------------------------------------------------------------
// Gate and DNA windows
// ---------------------------------------------------------------------------------------------

void CTarlonApp::CloseGateWindows(int bKeep) {
    CloseFrames(g_Gate2PFrames, bKeep);
    CloseFrames(g_Gate1PFrames, bKeep);
    m_bWindowsClosed = 1;
}

void CTarlonApp::CloseAnalysisWindows(int bKeep) { CloseFrames(g_DnaFrames, bKeep); }

void CTarlonApp::ShowGatingAndTile() {
    if (m_nBatchMode >= 1 || g_bWatchMode || m_bLayoutDone) return;
    if (g_pParamSelDlg != nullptr && g_pParamSelDlg->HasWindow()) {
        g_pParamSelDlg->show();
        g_pParamSelDlg->raise();
    }
    if (m_pMainWnd) m_pMainWnd->MDITileVertical();
    m_bLayoutDone = 1;
}

void CTarlonApp::RestoreAllWindows() {
    if (g_bHideGatingInBatch || m_pMainWnd == nullptr) return;
    for (platform::CChildFrame* child : m_pMainWnd->Children()) child->showNormal();
}

void CTarlonApp::UpdateGatingDialog(CTarlonDoc* changed) {
    if (m_nGatingDialogState != 0 && m_nGatingDialogState != 1) return;
    if (g_bGatingSetupPending || g_bGatingRefreshSuppressed || ActiveDocument() == nullptr || g_pParamSelDlg == nullptr)
        return;
    g_pParamSelDlg->RefreshGate2PWindows(changed);
    g_pParamSelDlg->RefreshGate1PWindows(changed);
    g_pParamSelDlg->RefreshDnaWindows();
}

int CTarlonApp::ProcessBatchFile() {
    GateCounters& counters = cGateCounters_Saved;
    // The first gated file of a batch keeps its gating for the later ones.
    if (g_bBatchGatingPending) m_CurrentSlotRecord = counters;
    else if (m_nBatchMode >= 1 && counters.DnaCount < 1) counters = m_CurrentSlotRecord;
    // The walk over the DNA list starts at its first entry.
    counters.DnaIndex = 0;
    SetGatingPassMode();
    counters.DnaRun = 1;
    DataFileValid = 1;
    // 5. The later files' two-parameter gates follow their own peaks.
    RefitGatesForNextFile();

    // 6. One analysis document per chosen DNA parameter, built by the input engine's walk.
    const int count = std::clamp<int>(counters.DnaCount, 0, kDnaSlots);
    for (int k = 0; k < count; ++k) {
        NewDocument("", 1);
        CTarlonDoc* doc = ActiveDocument();
        if (doc == nullptr) break;
        doc->m_bOpenedFromFile = 0;
        doc->m_pStates->states = 10;
        doc->m_nDataKind = 1;
        TextCopy(doc->m_szGateString, TextView(g_szGateString));
        TextClear(doc->m_pSampleTexts->SampleDescription);
        doc->RunInputCore(1, 5);
        doc->m_pRegionStats->PanelLineCount = 0;
        if (cFlagChars_Saved.AutoDetectCycle == 'Y') m_bAutoDetectPending = 1;
        doc->SetCurrentModelCode(MODEL_NONE);
        TextCopy(doc->m_szShortName, TextView(cDataFileInfo_Saved.DataFileShortName));
        MakeUniqueDocumentName(std::string(TextView(cSampleTexts_Saved.SampleDescription)).c_str());
        doc->SetTitle(m_strCurrentFile);
        if (doc->m_pChildFrame) doc->m_pChildFrame->setWindowTitle(platform::DisplayText(m_strCurrentFile));
        doc->m_strAnalysisFile = m_strCurrentFile;
        doc->UpdateScales(true);
        g_bDeferAutoAnalysis = (k + 1 < count || g_bWatchMode) ? 1 : 0;
        AfterFileLoaded();
    }
    g_bDeferAutoAnalysis = 0;

    // 7. The events are not needed any more.
    cFreeDynamic_Ydat();

    // 8. The gate windows become region windows with their outputs; the Parameter Selection is
    // over, and so is a batch at its last file.
    if (!(g_bWatchMode && g_BatchIndex <= 0 && m_nBatchMode < 1)) {
        RunGateWindowOutputs();
        m_nGatingDialogState = -1;
        if (m_nBatchMode >= 1 && g_BatchIndex >= g_BatchLast) {
            EndBatch();
            if (!g_bCloseAllPrevWindows && g_bCloseGateWindowsWhenDone) CloseGateAndRegionWindows();
        }
    }
    m_nGatingDialogState = -1;
    return 1;
}
