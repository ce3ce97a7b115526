// What the application does for the Parameter Selection window and its gate and DNA windows:
// closing and arranging them, re-gating them after a gate changed, and building the analysis
// documents of the chosen DNA parameters. Also File, Open and the close-previous-windows question.
#include "app/tarlonapp.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/closeallprevwindows.h"
#include "app/dataload.h"
#include "app/mainframe.h"
#include "app/openfilepanel.h"
#include "app/progressnote.h"
#include "document/tarlondoc.h"
#include "engine/statfiles.h"
#include "gating/paramseldlg.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "input/instrumentreaders.h"
#include "platform/dialogtable.h"
#include "platform/displaytext.h"
#include "platform/folders.h"
#include "platform/messagebox.h"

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


constexpr const char* kNoChosenHistogram = "The preselected histogram in the batch processing dos not exit!";

// The name of an event-store slot of the file in hand: the short name ($PnN) of an acquired
// parameter, or a software parameter's name; none when the file has no such parameter. The long
// name a parameter's full name also carries is free text typed per tube: it never decides.
std::optional<std::string> ParameterNameOf(int slot) {
    const bool soft = slot >= kSoftSlotBase && slot < kSoftSlotBase + 5 && cSoftParams_Saved.Defined[slot - kSoftSlotBase] != 0;
    if (soft) return std::string(TextView(cInputDescriptor_Saved.ParameterName[slot]));
    return AcquiredParameterKey(slot);
}

// The DNA parameters (an entry below 1 reads parameter 1, as the input engine reads it) and the
// parameters of the gates in use, as the first file of a batch chose them.
void KeepChosenParameters(std::vector<CTarlonApp::ChosenParameter>& chosen) {
    const InputDescriptor& d = cInputDescriptor_Saved;
    chosen.clear();
    const auto keep = [&chosen](int slot, bool dna) {
        chosen.push_back({slot, ParameterNameOf(slot).value_or(std::string()), dna});
    };
    const int count = std::clamp<int>(cGateCounters_Saved.DnaCount, 0, kDnaSlots);
    for (int i = 1; i <= count; ++i) keep(std::max<int>(d.DnaParamList(i), 1) - 1, true);
    for (int s = 0; s < kGate1PSlots; ++s)
        if (d.GateOn[s]) keep(d.GateParam[s], false);
    for (int g = 0; g < kGate2PSlots; ++g) {
        if (!d.RegionGateOn[g]) continue;
        keep(d.RegionGateX[g], false);
        keep(d.RegionGateY[g], false);
    }
}

// A later file of the batch: the DNA list becomes the first file's choice less the parameters
// this file lacks: a parameter past its parameter count, or one of another name at that number.
// A file lacking a parameter that a gate tests gets no DNA window at all. Each skipped histogram
// goes to the batch log once, naming the file, and gets its row in the statistics file.
void TakeChosenParameters(CTarlonApp& app) {
    const auto present = [](const CTarlonApp::ChosenParameter& p) {
        const std::optional<std::string> here = ParameterNameOf(p.slot);
        return here.has_value() && *here == p.name;
    };
    const auto describe = [](const CTarlonApp::ChosenParameter& p) {
        return (p.name.empty() ? std::string("an unnamed parameter") : p.name) + " (parameter " +
               std::to_string(p.slot + 1) + ")";
    };
    std::string missingGate;
    for (const CTarlonApp::ChosenParameter& p : app.m_BatchChosenParameters)
        if (!p.dna && !present(p) && missingGate.empty()) missingGate = describe(p);
    InputDescriptor& d = cInputDescriptor_Saved;
    for (int i = 1; i <= kDnaSlots; ++i) d.DnaParamList(i) = 0;
    int16_t count = 0;
    std::string skipped;
    for (const CTarlonApp::ChosenParameter& p : app.m_BatchChosenParameters) {
        if (!p.dna) continue;
        if (missingGate.empty() && present(p)) {
            d.DnaParamList(++count) = static_cast<int16_t>(p.slot + 1);
            continue;
        }
        const std::string lacking = missingGate.empty() ? describe(p) : missingGate;
        if (skipped.find(lacking) == std::string::npos) skipped += (skipped.empty() ? "" : ", ") + lacking;
        app.WriteSkippedStatisticsRow("Skipped: no " + lacking.substr(0, lacking.find(" (parameter")));
    }
    cGateCounters_Saved.DnaCount = count;
    if (skipped.empty()) return;
    // An unattended run goes on: the skip goes to the batch log, and the run's end names it.
    app.NoteSkippedFile(std::string(TextView(cDataFileInfo_Saved.DataFileTitle)),
                        std::string(kNoChosenHistogram) + " No " + skipped +
                            (count > 0 ? ": that histogram is skipped." : ": the file is skipped."));
}

}  // namespace

void CTarlonApp::AskCloseAllPrevWindows() {
    CCloseAllPrevWindows dlg;
    dlg.DoModal();
}

void CTarlonApp::SetSaveFlagsAllDocs(int suppress) {
    // Nothing to mark without windows.
    if (m_pMainWnd == nullptr) return;
    const std::vector<platform::CChildFrame*> children = m_pMainWnd->Children();
    if (children.empty()) return;
    // No view draws meanwhile; outside watch mode a note says what is going on.
    g_bDrawingSuspended = 1;
    std::unique_ptr<CModifyFlagsProgressDialog> note;
    if (!g_bWatchMode) {
        note = std::make_unique<CModifyFlagsProgressDialog>(m_pMainWnd);
        note->CreateModeless();
    }
    // Every window's document, with the messages waiting dispatched after each (twice), so
    // that the program answers during a long walk. A window closed meanwhile is passed over.
    const std::vector<QPointer<platform::CChildFrame>> walk(children.begin(), children.end());
    for (const QPointer<platform::CChildFrame>& child : walk) {
        if (child.isNull()) continue;
        if (CTarlonDoc* doc = DocOf(child.data())) doc->SetModifiedFlag(suppress == 0);
        for (int pass = 0; pass < 2; ++pass) QCoreApplication::processEvents();
    }
    // The note goes and the views draw again.
    note.reset();
    g_bDrawingSuspended = 0;
}

int CTarlonApp::FilterOfFileType(const char* type) { return FilterOfType(type); }

void CTarlonApp::OnFileOpen() {
    LeaveWatchModeToOpen();
    QStringList filters;
    for (const FileTypeFilter& f : kFileTypes) filters << QString::fromLatin1(f.filter);
    const OpenFileChoice choice = ChooseDataFiles(m_pMainWnd, QString::fromLocal8Bit(g_DataDir.c_str()), filters,
                                                  FilterOfType(cDataFileInfo_Saved.DataFileType), true);
    if (choice.files.empty()) return;
    OpenChosenDataFiles(choice.files, choice.filter);
}

void CTarlonApp::LeaveWatchModeToOpen() {
    // Opening a file by hand leaves watch mode: the folder is no longer followed, and the open
    // dialog starts without an autofit mode, so the next files are opened as the user now chooses.
    if (g_bWatchMode) {
        // Watch mode closed every previous window; the next open asks again.
        g_bCloseAllPrevWindows = 0;
        g_bCloseAllPrevAsked = 0;
        EndWatchMode();
    }
}

void CTarlonApp::OpenChosenDataFiles(const std::vector<std::string>& files, int chosenFilter) {
    // One file that is no text of the chosen text type is refused before any window is closed or
    // minimised for it.
    const int filter = chosenFilter >= 0 && chosenFilter < static_cast<int>(kFileTypes.size()) ? chosenFilter : 4;
    if (files.size() == 1) {
        const std::string refused = TextTypeRefusalMessage(files.front(), kFileTypes[filter].type);
        if (!refused.empty()) {
            platform::ShowMessage(refused);
            return;
        }
    }
    // The windows open now make room for the new file's; when nothing opens (the file was
    // refused), they are put back as they were.
    struct Shown {
        QPointer<platform::CChildFrame> window;
        bool maximized;
    };
    std::vector<Shown> shown;
    const std::vector<platform::CChildFrame*> before = m_pMainWnd ? m_pMainWnd->Children() : std::vector<platform::CChildFrame*>{};
    for (platform::CChildFrame* child : before)
        if (!child->isMinimized()) shown.push_back({child, child->isMaximized()});
    MinimizeAllWindows();
    g_bChosenInOpenDialog = 1;
    OpenSelectedFiles(files, filter);
    g_bChosenInOpenDialog = 0;
    const bool opened = m_nBatchMode >= 1 || (g_pParamSelDlg != nullptr && g_pParamSelDlg->HasWindow()) ||
                        (m_pMainWnd && m_pMainWnd->Children().size() > before.size());
    if (opened || m_pMainWnd == nullptr) return;
    for (const std::vector<platform::CChildFrame*> now = m_pMainWnd->Children(); const Shown& s : shown) {
        if (s.window.isNull() || std::find(now.begin(), now.end(), s.window.data()) == now.end()) continue;
        if (s.maximized) s.window->showMaximized();
        else s.window->showNormal();
    }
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
    if (Unattended() || m_bLayoutDone) return;
    if (g_pParamSelDlg != nullptr && g_pParamSelDlg->HasWindow()) {
        g_pParamSelDlg->show();
        g_pParamSelDlg->raise();
    }
    if (m_pMainWnd) m_pMainWnd->MDITileVertical();
    m_bLayoutDone = 1;
}

void CTarlonApp::RestoreAllWindows() {
    // An automatic analysis or a gating run arranges its windows itself.
    if (g_bAutoAnalysisRunning || m_pMainWnd == nullptr) return;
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
    // The walk over the DNA list starts at its first entry.
    counters.DnaIndex = 0;
    // The first gated file of a batch keeps its gating and its parameters for the later ones;
    // a later file is analysed on those parameters only, and those it lacks are said and skipped.
    if (g_bBatchGatingPending) {
        m_CurrentSlotRecord = counters;
        KeepChosenParameters(m_BatchChosenParameters);
    } else if (Unattended()) {
        if (m_nBatchMode >= 1) {
            counters = m_CurrentSlotRecord;
            counters.DnaIndex = 0;
        }
        TakeChosenParameters(*this);
    }
    // One DNA parameter or several.
    SetGatingPassMode();
    // The DNA walk starts, on data known to be good.
    counters.DnaRun = 1;
    DataFileValid = 1;
    // Every file is gated by the gates its windows draw and count: a later file's gates are the
    // ones its replayed set-up gave it (where a quick gate's line follows that file's peak), and
    // none is moved here behind the windows' back.

    // One analysis document per chosen DNA parameter, built by the input engine's walk.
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
        doc->m_strOutputStem = m_strCurrentStem;
        doc->UpdateScales(true);
        g_bDeferAutoAnalysis = (k + 1 < count || g_bWatchMode) ? 1 : 0;
        AfterFileLoaded();
    }
    g_bDeferAutoAnalysis = 0;

    // The events are not needed any more.
    cFreeDynamic_Ydat();

    // The gate windows become region windows with their outputs; the Parameter Selection is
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
