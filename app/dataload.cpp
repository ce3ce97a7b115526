// Loading a data file: the histogram road makes an analysis document straight away, the
// list-mode road opens the Parameter Selection window. Also the document names of data files,
// the placeholder window the framework leaves and stepping through the child windows.
#include "app/tarlonapp.h"

#include <QMdiArea>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/appglobals.h"
#include "app/dataload.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "document/tarlondoc.h"
#include "engine/wholefile.h"
#include "gating/paramseldlg.h"
#include "input/inputblocks.h"
#include "platform/folders.h"
#include "platform/memstatus.h"
#include "platform/messagebox.h"

int g_bDeferAutoAnalysis = 0;
int g_bGatingReset = 0;
int g_bResetProtocol = 0;
int g_bChosenInOpenDialog = 0;
char g_cLoadedDataMode = 0;
int g_bRelistPending = 0;
PathText g_szRelistFile;
char g_szRelistFileType[14] = {};

// test seam: the loader's globals reset between tests
void ResetLoaderGlobals() {
    g_bDeferAutoAnalysis = g_bGatingReset = g_bResetProtocol = g_bChosenInOpenDialog = 0;
    g_cLoadedDataMode = 0;
    g_bRelistPending = 0;
    g_szRelistFile.clear();
    g_szRelistFileType[0] = '\0';
}

bool MemoryTooLowForMoreFiles(std::uint64_t initialAvail, std::uint64_t availNow, int batchIndex) {
    if (availNow == 0 || availNow >= initialAvail) return false;
    // The batch position is -1 before the first file of a batch: one file at least was read.
    const std::uint64_t files = static_cast<std::uint64_t>(std::max(batchIndex + 1, 1));
    const std::uint64_t perFile = (initialAvail - availNow) / files;
    return availNow < 5 * perFile;
}

namespace {

bool ReadOk() { return std::strncmp(cDataFileInfo_Saved.ReadStatus, "NoError", 7) == 0; }

// The reader's status with the file it concerns.
void ShowReadFailure() {
    platform::ShowMessage(std::string(TextView(cDataFileInfo_Saved.ReadStatus)) + "\n" + DataFileName_Saved, "Tarlon",
                          kMsgOk | kMsgIconExclamation);
}

}  // namespace

void CTarlonApp::ClosePreviousWindowsOnce() {
    // The close-previous-windows question, once per run.
    if (!g_bCloseAllPrevAsked && m_nDocSerial > 0) {
        if (g_bWatchMode) g_bCloseAllPrevWindows = 1;
        else AskCloseAllPrevWindows();
        g_bCloseAllPrevAsked = 1;
    }
    // Every file then closes the windows of the files before it (not the document that is
    // opening this file, which the idle pass closes when it is a placeholder).
    if (g_bCloseAllPrevWindows && m_pMainWnd) {
        for (platform::CChildFrame* child : m_pMainWnd->Children()) {
            auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
            if (doc == nullptr || doc->m_nMode != kModeLoading) child->close();
        }
    }
}

void CTarlonApp::OpenDataFile(const char* folder, const char* fileName, const char* shortName) {
    // The earlier windows may be closed (asked once per run).
    ClosePreviousWindowsOnce();
    // A file opened by hand starts from the last gating set-up, and is read.
    TextCopy(m_szProtocolName, "Last.Pro");
    g_bDirectOpen = 1;
    LoadDataFile(folder, fileName, shortName);
    // A document made from the file (not a gate window) keeps the short name.
    if (CTarlonDoc* doc = ActiveDocument(); doc != nullptr && cGateCounters_Saved.Regate == 0) {
        TextCopy(doc->m_szShortName, std::string(shortName ? shortName : "").substr(0, 13));
        doc->m_bOpenedFromFile = 0;
        doc->m_bNewData = 1;
    }
    // Outside a batch run the windows are tiled.
    if (m_nBatchMode < 1 && m_pMainWnd) m_pMainWnd->MDITileVertical();
}

int CTarlonApp::MakeUniqueDocumentName(const char* name) {
    std::string text = DocumentNameFromTitle(name ? name : "");
    if (const std::size_t dot = text.rfind(".Trln"); dot != std::string::npos && dot + 5 == text.size()) text.resize(dot);
    // The name proposed for the analysis, or the next free one in the saved-analysis folder.
    m_strCurrentStem = text;
    m_strCurrentFile = (g_TrlnDir[0] == '\0' ? text : FreeNameStem(g_TrlnDir.str(), text, ".Trln", true, 0)) + ".Trln";
    return 1;
}

void CTarlonApp::LoadDataFile(const char* folder, const char* fileName, const char* shortName) {
    // Memory: warn when what is left suffices for fewer than about five more files.
    if (MemoryTooLowForMoreFiles(g_nInitialAvailPhys, platform::AvailablePhysicalMemory(), g_BatchIndex)) {
        platform::ShowMessage(
            "You have only enough memory to process approximate 5 more files.\nPlease make room by closing some "
            "windows and/or applications");
    }

    // The file's names. The readers open the file by the path in its fixed field, which
    // documents store: a path that does not fit whole is refused before anything changes.
    std::string name = fileName ? fileName : "";
    std::string shortText = shortName ? shortName : "";
    if (g_bRelistPending) {
        name = g_szRelistFile.str();
        shortText = g_szRelistFileType;
        g_bRelistPending = 0;
    }
    const std::string path = platform::JoinPath(folder ? folder : "", name);
    // An unattended run (a batch, watch mode) has nobody to click a message away: what the
    // reader says about this file is kept, and goes to the batch log and the file's row.
    const bool unattended = Unattended();
    std::optional<platform::MessageCollector> said;
    if (unattended) said.emplace();
    // A file refused: outside such a run the reader's status is said unless the reader said why
    // itself; in it the file is passed over with the reader's own words, and the run goes on.
    const std::size_t messagesBefore = platform::MessagesShown();
    // The reader starts by clearing the description of the file before (its parameter count and
    // names), which the gating of the next file is checked against; a refused file changes
    // nothing, so it is put back.
    const auto keptFlags = std::make_unique<InputFlags>(cInputFlags_Saved);
    const auto keptDescriptor = std::make_unique<InputDescriptor>(cInputDescriptor_Saved);
    const auto keptShortNames = std::make_unique<char[]>(sizeof ParameterShortName);
    std::memcpy(keptShortNames.get(), ParameterShortName, sizeof ParameterShortName);
    const auto refused = [&] {
        cInputFlags_Saved = *keptFlags;
        cInputDescriptor_Saved = *keptDescriptor;
        std::memcpy(ParameterShortName, keptShortNames.get(), sizeof ParameterShortName);
        // Nothing of this file waits to be gated.
        g_cLoadedDataMode = 0;
        if (!unattended) {
            if (platform::MessagesShown() == messagesBefore) ShowReadFailure();
            return;
        }
        std::string reason = said->Text();
        if (reason.empty()) reason = std::string(TextView(cDataFileInfo_Saved.ReadStatus)) + " " + path;
        said.reset();
        NoteSkippedFile(name, reason);
        // A file the instrument is still writing is read again when it changes.
        if (g_bWatchMode) {
            m_Watch.Refused(name);
            LogBatchLine(name + ": watch mode reads it again when it changes");
        }
        const RefusedFile file{name, shortText};
        WriteSkippedStatisticsRow("Skipped: " + reason, &file);
    };
    // A file read: what the reader said about it (a warning) goes to the batch log, and what
    // follows (its analysis, its outputs) speaks as usual.
    const auto accepted = [&] {
        if (!said) return;
        if (!said->empty()) NoteBatchWarning(name, said->Text());
        said.reset();
    };
    if (!platform::PathFitsOrSay(path, sizeof DataFileName_Saved)) {
        refused();
        return;
    }
    const char autoDetect = cFlagChars_Saved.AutoDetectCycle;
    std::memset(&cHistData_Saved, 0, sizeof cHistData_Saved);
    TextCopy(cDataFileInfo_Saved.DataFileShortName, shortText.substr(0, 13));
    TextCopy(cDataFileInfo_Saved.DataFileTitle, name);
    TextCopy(cDataFileInfo_Saved.DataFolder, std::string(folder ? folder : ""));
    TextCopy(DataFileName_Saved, path);

    ApplyDataDefaults();
    const int16_t previousParameters = cInputFlags_Saved.NumParameters;
    // A file opened is not linearized yet, whatever the analysis before it was: the chosen
    // linearization file applies to it as to every file of the run.
    cDataFileInfo_Saved.lgLinearized = 0;
    RunInputCore(1, 1);
    g_bGatingReset = (cInputFlags_Saved.NumParameters != previousParameters || g_bResetProtocol) ? 1 : 0;
    if (states_Saved == 8001) {
        RunInputCore(7, 10);
    } else if (!ReadOk()) {
        refused();
        return;
    } else {
        RunInputCore(1, 2);
    }
    // The cycle-detection choice as it was before the read, which may change it.
    cFlagChars_Saved.AutoDetectCycle = autoDetect;
    g_cLoadedDataMode = cDataFileInfo_Saved.DataMode;
    if (!ReadOk()) {
        refused();
        return;
    }
    accepted();

    // List-mode data goes to the Parameter Selection window.
    if (cDataFileInfo_Saved.DataMode == 'L' || cGateCounters_Saved.MultiStarted != 0) {
        if (m_nBatchMode > 0 && g_bCloseGateWindowsWhenDone && !g_bBatchGatingPending) return;
        g_bListModeTypeChanged = g_bGatingReset;
        // The gating of a run's first file is the user's to choose: its window shows, whatever
        // an earlier batch's hidden replay left behind.
        if (m_nBatchMode < 1 || g_bBatchGatingPending) g_bHideGatingInBatch = 0;
        g_strParamSelCaption = "Parameter Selection on " + name;
        delete g_pParamSelDlg;
        g_pParamSelDlg = new CMDIDialog;
        g_pParamSelDlg->ShowModeless();
        return;
    }

    // The histogram road.
    DataFileValid = 1;
    OpenAnalysisWindow();
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr) return;
    m_bRegionDrawing = 0;
    if (cDataFileInfo_Saved.DataMode == 'C') {
        // A correlated two-parameter histogram: its axes are the file's first two parameters.
        TextCopy(doc->m_szXAxisTitle, TextView(cInputDescriptor_Saved.ParameterName[0]));
        TextCopy(doc->m_szYAxisTitle, TextView(cInputDescriptor_Saved.ParameterName[1]));
        doc->m_nMode = kMode2PGate;
        doc->m_nTotalEvents = cInputDescriptor_Saved.EventCount;
    }
    doc->m_strAnalysisFile = m_strCurrentFile;
    doc->m_strOutputStem = m_strCurrentStem;
    doc->StoreCoreState();
    doc->UpdateScales(true);
    AfterFileLoaded();
}

// ---------------------------------------------------------------------------------------------
// Child windows
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ActivateNextChild() {
    if (m_pMainWnd == nullptr || ActiveDocument() == nullptr) return;
    m_pMainWnd->MdiArea()->activateNextSubWindow();
}

void CTarlonApp::OnNextWindow() {
    ActivateNextChild();
    // A minimised window made active stays an icon while the page of another window fills the
    // screen: the commands would act on a sample the user does not see. It comes back, as a
    // window chosen from the Window menu does.
    if (m_pMainWnd != nullptr) m_pMainWnd->ShowChild(m_pMainWnd->MDIGetActive());
}

void CTarlonApp::OpenAnalysisWindow() {
    MakeUniqueDocumentName(std::string(TextView(cDataFileInfo_Saved.DataFileTitle)).c_str());
    NewDocument(m_strCurrentFile.c_str(), kModeDnaHistogram);
}

int CTarlonApp::ClosePlaceholderWindow() {
    if (!g_bPlaceholderPending || m_pMainWnd == nullptr) return 0;
    g_bPlaceholderPending = 0;
    const auto isPlaceholder = [this] {
        CTarlonDoc* doc = ActiveDocument();
        return doc != nullptr && doc->m_nMode == kModeLoading;
    };
    const auto close = [this] {
        platform::CChildFrame* child = m_pMainWnd->MDIGetActive();
        if (auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument())) doc->SetModifiedFlag(false);
        ++m_nDocuments;  // the destructor counts it down; it was never counted up
        child->close();
        return 1;
    };
    if (isPlaceholder()) return close();
    platform::CChildFrame* first = m_pMainWnd->MDIGetActive();
    if (first == nullptr) return 0;
    for (std::size_t i = 0; i < m_pMainWnd->Children().size(); ++i) {
        ActivateNextChild();
        if (m_pMainWnd->MDIGetActive() == first) return 0;
        if (isPlaceholder()) return close();
    }
    return 0;
}
