// The batch: File, Open's selection becomes the batch list, which is walked file by file. A
// histogram batch runs in one pass; a list-mode batch passes its first file through the
// Parameter Selection window and goes on by the main frame's messages with the same gating.
// Also Next (and watch mode's search for the file written next), Relist, Open Existing and the
// batch-mode switch.
#include "app/tarlonapp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QFileDialog>
#include <QMdiArea>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/batchdialogs.h"
#include "app/batchlist.h"
#include "app/batchlog.h"
#include "app/dataload.h"
#include "app/mainframe.h"
#include "app/openfilepanel.h"
#include "app/recentfiles.h"
#include "app/dataobject.h"
#include "app/shellhooks.h"
#include "engine/appendfile.h"
#include "document/tarlondoc.h"
#include "gating/paramseldlg.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "platform/folders.h"
#include "view/renderhooks.h"
#include "view/tarlonview.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/postedmessage.h"
#include "res/commands.h"

namespace {

// The gate text without its shares: each "(" + seven characters of a number + "%)" goes, so
// the names of the gates stay (a name's own brackets do not have that shape).
void DropGateShares(char (&text)[kGateTextSize]) {
    std::string gate(TextView(text));
    constexpr std::size_t kShareLength = 10;
    for (std::size_t at = gate.find('('); at != std::string::npos; at = gate.find('(', at)) {
        const bool share = at + kShareLength <= gate.size() && gate.compare(at + 8, 2, "%)") == 0 &&
                           std::all_of(gate.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                       gate.begin() + static_cast<std::ptrdiff_t>(at) + 8,
                                       [](char c) { return c == ' ' || c == '.' || c == '-' || (c >= '0' && c <= '9'); });
        if (share) gate.erase(at, kShareLength);
        else ++at;
    }
    TextCopy(text, gate);
}

// The batch log, in the user's folder: the files the last batch (or watch) passed over.
constexpr const char* kBatchLogName = "Batch.log";

// The file-type text of each filter of the open dialog.
constexpr const char* kFilterTypes[] = {"ASCII", "BD", "TOLVA", "2Vorn", "FCS", "PROVENA", "PARTEC", "Skatron", "Ortho"};

// A text of the end message cut to `room` characters, so that the message keeps a width and a
// height a small screen shows whatever the names: a word longer than a line (a path, a name
// without blanks) is cut in its middle first, then the text, keeping its beginning and its end.
std::string CutInTheMiddle(const std::string& t, std::size_t room) {
    if (t.size() <= room) return t;
    const auto boundary = [&t](std::size_t at) {
        // Never inside a UTF-8 character.
        while (at > 0 && at < t.size() && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) --at;
        return at;
    };
    const std::size_t head = boundary((room - 3) / 2);
    const std::size_t tail = boundary(t.size() - (room - 3 - head));
    return t.substr(0, head) + "..." + t.substr(tail);
}

std::string ShortenedForMessage(const std::string& text, std::size_t room) {
    constexpr std::size_t kLongestWord = 72;
    const std::string line = OneLineText(text);
    std::string out;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        out += CutInTheMiddle(line.substr(at, end - at), kLongestWord);
        if (end < line.size()) out += ' ';
        at = end + 1;
    }
    return CutInTheMiddle(out, room);
}

bool BeginsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Whether a chosen file is there to be opened; a missing one, or something else standing at its
// name (a FIFO, which would hold the program, a folder, a device), is said and passed over.
bool ChosenFileExists(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return true;
    const std::string what = WhatStandsInsteadOfAFile(path);
    platform::ShowMessage(path + (what.empty() ? " does not exist" : " is " + what + ", not a file,") +
                          " and will not be processed.");
    return false;
}

// Between files, as the batch options say: every window (always with `all`), or only the gate
// and region windows.
void CloseWindowsBetweenFiles(CTarlonApp& app, bool all) {
    if (all || g_bCloseAllPrevWindows) app.OnCloseAllWindows();
    else if (g_bCloseGateWindowsWhenDone) app.CloseGateAndRegionWindows();
}

// Before watch mode marks every document saved and closes the windows for its next file, each
// analysis with unsaved work is asked about as its own close would ask. False when the user
// keeps one (Cancel, or a save that did not happen): nothing is closed then.
bool AskAboutUnsavedAnalyses(CTarlonApp& app) {
    if (app.m_pMainWnd == nullptr) return true;
    const int suppress = g_bSuppressSavePrompt;
    g_bSuppressSavePrompt = 0;
    bool closeAll = true;
    for (platform::CChildFrame* child : app.m_pMainWnd->Children()) {
        auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
        if (doc == nullptr || doc->m_nMode < kModeDnaHistogram || !doc->IsModified()) continue;
        if (!doc->SaveModified()) {
            closeAll = false;
            break;
        }
        doc->SetModifiedFlag(false);
    }
    g_bSuppressSavePrompt = suppress;
    return closeAll;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The selection
// ---------------------------------------------------------------------------------------------

void CTarlonApp::OpenSelectedFiles(const std::vector<std::string>& paths, int filter) {
    if (paths.empty()) return;
    // The folder of the selection.
    const std::string folder = std::filesystem::path(paths.front()).parent_path().string();
    TextCopy(g_DataDir, folder);
    // The loader refuses a file whose path its fixed fields cannot hold; they are never cut.
    const bool folderFits = PathFitsField(folder, sizeof cDataFileInfo_Saved.DataFolder);
    if (folderFits) TextCopy(cDataFileInfo_Saved.DataFolder, folder);
    // An autofit mode asks for the batch options.
    if (g_nAutofitMode > 0) {
        if (RunBatchOptions()) {
            m_nBatchMode = 1;
        } else {
            g_nAutofitMode = 0;
            m_nBatchMode = 0;
        }
        NoteBatchChoiceForHost();
    }
    // The found files, the first 600 of them listed.
    std::memset(g_BatchFileNames, 0, sizeof g_BatchFileNames);
    std::memset(g_BatchShortNames, 0, sizeof g_BatchShortNames);
    int found = 0;
    for (const std::string& path : paths) {
        if (!ChosenFileExists(path)) continue;
        if (found < kMaxBatchFiles) {
            const std::string name = std::filesystem::path(path).filename().string();
            SetBatchEntry(found, name, name);
        }
        ++found;
    }
    g_nBatchSelectedLast = std::min(found, kMaxBatchFiles) - 1;
    // One file opened with the quick fit on may be followed by watch mode: the files that arrive
    // from now on are the ones it analyses.
    if (found == 1 && g_bRTQuickFitEnable) m_Watch.Begin(folder, g_BatchFileNames[0], FolderWatch::Clock::now());
    if (found > kMaxBatchFiles) {
        char text[200];
        std::snprintf(text, sizeof text, "Warning: %d files are selected exceeding the limit. Only %d will be processed.",
                      found, kMaxBatchFiles);
        platform::ShowMessage(text);
    }
    // The batch keeps its folder and file type; the data file info takes them too.
    TextCopy(g_BatchFolder, folder);
    TextCopy(g_BatchFileType, kFilterTypes[filter >= 0 && filter < 9 ? filter : 4]);
    TextCopy(cDataFileInfo_Saved.DataFileType, TextView(g_BatchFileType));
    if (folderFits) TextCopy(cDataFileInfo_Saved.DataFolder, folder);
    StartBatch();
}

void CTarlonApp::NoteBatchChoiceForHost() {
    // The record the host reads from the data object: the model shown (7 for the batch's automatic
    // choice) and the batch mode, as the batch was last chosen.
    SetDataObjectRecordField(kRecordDisplayedModel, cModelSelect_Saved.iDrawnSlot);
    SetDataObjectRecordField(kRecordBatchMode, m_nBatchMode);
}

bool CTarlonApp::RunBatchOptions() {
    CBATCHDLG dlg(m_pMainWnd);
    return dlg.DoModal() == platform::IDOK;
}

void CTarlonApp::StartBatch() {
    g_BatchLast = g_BatchShortNames[0][0] == '\0' ? -1 : g_nBatchSelectedLast;
    if (g_BatchLast >= 0) ProcessBatch();
}

void CTarlonApp::MoveListModeFileFirst() {
    if (!BeginsWith(g_BatchFileType, "FCS") && !BeginsWith(g_BatchFileType, "BD")) return;
    for (int i = 0; i <= g_BatchLast && i < kMaxBatchFiles; ++i) {
        if (!FileSaysListMode(platform::JoinPath(g_BatchFolder, g_BatchShortNames[i][0] ? g_BatchFileNames[i] : "")))
            continue;
        if (i > 0) {
            std::swap(g_BatchFileNames[0], g_BatchFileNames[i]);
            std::swap(g_BatchShortNames[0], g_BatchShortNames[i]);
        }
        cDataFileInfo_Saved.DataMode = 'L';
        return;
    }
}

void CTarlonApp::ProcessBatch() {
    // The walk starts before the first file of the chosen list, not cancelled.
    g_BatchIndex = -1;
    cBatchInfo = cBatchInfo_Saved;
    m_bBatchCancelRequested = 0;
    // A new run: nothing passed over yet.
    if (m_nBatchMode >= 1) {
        m_BatchSkipped.clear();
        m_WatchAnalysedAfterAll.clear();
        m_BatchOutputFailures.clear();
        m_nBatchWarnings = 0;
    }
    // The host's data object tells that a batch run started. Its files join the recent-file
    // list in memory; the list is written once, at the batch's end.
    if (m_nBatchMode >= 1) {
        SetDataObjectRecordField(kRecordBatchRunning, 1);
        m_RecentFiles.Hold();
        BeginRun();
    }
    if (m_nBatchMode >= 1) MoveListModeFileFirst();
    else ClosePreviousWindowsOnce();
    // The run's lines go to the log under its own heading, after the runs before it.
    if (m_nBatchMode >= 1) BeginBatchLogRun(g_BatchFileNames[0]);
    OpenNextFile();
    // A histogram batch runs here to its end; a list-mode one goes on by messages.
    if (m_nBatchMode < 1 || g_cLoadedDataMode == 'L') return;
    while (g_BatchIndex < g_BatchLast && m_nBatchMode >= 1) {
        // The progress window's Cancel is heard between files.
        QCoreApplication::processEvents();
        if (m_bBatchCancelRequested) break;
        OpenNextFile();
        CloseWindowsBetweenFiles(*this, m_nBatchMode == 3);
        // The windows closed between files go now: this loop runs inside one event, so their
        // deferred deletion would otherwise keep every file's window, document and drawing
        // until the batch ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EndBatch();
}

void CTarlonApp::EndBatch() {
    // A page left partly filled by the batch's prints goes out now, still as the batch's: it
    // takes a free name and what goes wrong with it is said in the batch's end message and log.
    if (!m_bAltPrintMethod || (m_nGraphsOnPage > 0 && m_nGraphsOnPage < m_nGraphPerPage)) EndPrintJob();
    m_nBatchMode = 0;
    m_RecentFiles.Release();
    m_bBatchCancelRequested = 0;
    DestroyBatchProgress();
    g_bAutoAnalysisRunning = 0;
    if (m_pMainWnd) m_pMainWnd->ShowAfterBatch();
    // Watch mode goes on after its first file with the batch's fitting; it ends by itself.
    if (!g_bWatchMode) {
        EndAutomaticModes();
        ReportSkippedFiles();
    }
}

void CTarlonApp::BeginRun() {
    m_Run = BatchRun{};
    m_Run.active = true;
    // A statistics file or log another program keeps locked costs the run one wait, not one for
    // every file and every line.
    RememberLockedFiles(true);
    std::copy(std::begin(m_bAutoExport), std::end(m_bAutoExport), std::begin(m_Run.outputs));
    m_Run.print = m_bAutoPrint;
    m_Run.printGateWindows = g_bPrintGateWindows;
}

bool CTarlonApp::Unattended() const { return m_nBatchMode >= 1 || g_bWatchMode; }

void CTarlonApp::BeginWatchMode() {
    g_bWatchMode = 1;
    // Watch mode turned on without a batch (a quick fit kept in the settings) is a run of its
    // own: nothing passed over yet, and the outputs the user chose.
    if (!m_Run.active) {
        m_BatchSkipped.clear();
        m_WatchAnalysedAfterAll.clear();
        m_BatchOutputFailures.clear();
        m_nBatchWarnings = 0;
        BeginRun();
    }
}

void CTarlonApp::EndWatchMode() {
    g_bWatchMode = 0;
    // What the watch still waited for is not analysed: each such file is said with why, in the
    // log and in the end message, as a file passed over is.
    const std::vector<FolderWatch::Fate> unfinished = m_Watch.Unfinished(FolderWatch::Clock::now());
    for (const std::string& note : m_Watch.TakeNotes()) LogBatchLine(note);
    for (const FolderWatch::Fate& f : m_Watch.TakeDropped()) NoteSkippedFile(f.file, f.text);
    for (const FolderWatch::Fate& f : unfinished) NoteSkippedFile(f.file, f.text);
    // What became of the files that stood in the folder at the start, said in the end message as
    // the log said it when the watch began.
    m_WatchStandingLines.clear();
    const FolderWatch::Standing& standing = m_Watch.StandingAtStart();
    const auto line = [&standing](const std::vector<std::string>& names, const char* when, const char* what) {
        constexpr std::size_t kNamed = 8;
        std::string text = std::to_string(names.size()) + (names.size() == 1 ? " file that" : " files that") +
                           " stood in the folder when the watch began, written " + when + " " + standing.first + ", " +
                           (names.size() == 1 ? "was " : "were ") + what + ": ";
        for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) text += (i ? ", " : "") + names[i];
        if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
        return text + ".";
    };
    if (!standing.before.empty())
        m_WatchStandingLines.push_back(line(standing.before, "before", "not analysed"));
    if (!standing.after.empty())
        m_WatchStandingLines.push_back(line(standing.after, "after", "taken with the run"));
    m_Watch.End();
    EndAutomaticModes();
    ReportSkippedFiles();
}

void CTarlonApp::EndAutomaticModes() {
    // The drawn-model selector back to manual, as start-up sets it outside batch mode: the
    // automatic fit and the outputs after it ran for the batch's files only.
    cModelSelect_Saved.iDrawnSlot = 0;
    g_nAutoLevelCopy = 0;
    // The autofit mode pressed in the open dialog chose this run; the next File, Open shows none.
    g_nAutofitMode = 0;
    g_bRTQuickFitEnable = 0;
    // The run's outputs end with it: a file opened by hand afterwards writes no row, picture or
    // document and prints nothing by itself. The switches stay as the user set them, kept in the
    // settings and shown by the next batch options.
    m_Run = BatchRun{};
    RememberLockedFiles(false);
}

void CTarlonApp::BeginBatchLogRun(const std::string& firstFile) {
    m_BatchLog.BeginRun(platform::JoinPath(g_UserFolder, kBatchLogName), g_BatchFolder.str(), firstFile);
}

void CTarlonApp::LogBatchLine(const std::string& line) {
    // Watch mode's run starts at its first line, with the file in hand.
    if (m_BatchLog.Path().empty()) BeginBatchLogRun(TextView(cDataFileInfo_Saved.DataFileTitle).data());
    m_BatchLog.Append(line);
}

void CTarlonApp::NoteSkippedFile(const std::string& file, const std::string& reason) {
    ++m_nSkipsNoted;
    // One line per file in the end message, with the last word on it (watch mode reads a file
    // again when it changes); the log keeps every line.
    const std::string line = OneLineText(file + ": " + reason);
    const std::string head = OneLineText(file + ": ");
    std::erase_if(m_BatchSkipped, [&head](const std::string& l) { return l.compare(0, head.size(), head) == 0; });
    m_BatchSkipped.push_back(line);
    LogBatchLine(line);
}

void CTarlonApp::NoteWatchFileAnalysed(const std::string& file) {
    // A file the log said something of before (refused, incomplete, unreadable) has its end: it
    // is no longer one the run passed over.
    LogBatchLine(file + ": analysed");
    const std::string head = OneLineText(file + ": ");
    std::erase_if(m_BatchSkipped, [&head](const std::string& l) { return l.compare(0, head.size(), head) == 0; });
    if (std::find(m_WatchAnalysedAfterAll.begin(), m_WatchAnalysedAfterAll.end(), file) == m_WatchAnalysedAfterAll.end())
        m_WatchAnalysedAfterAll.push_back(file);
}

void CTarlonApp::NoteBatchWarning(const std::string& file, const std::string& text) {
    ++m_nBatchWarnings;
    LogBatchLine(file + ": " + text);
}

void CTarlonApp::NoteBatchOutputFailure(const std::string& text) {
    LogBatchLine(std::string(TextView(cDataFileInfo_Saved.DataFileTitle)) + ": " + text);
    if (std::find(m_BatchOutputFailures.begin(), m_BatchOutputFailures.end(), text) == m_BatchOutputFailures.end())
        m_BatchOutputFailures.push_back(text);
}

void CTarlonApp::ReportSkippedFiles() {
    const bool anything = !m_BatchSkipped.empty() || m_nBatchWarnings > 0 || !m_BatchOutputFailures.empty() ||
                          !m_WatchAnalysedAfterAll.empty() || !m_WatchStandingLines.empty();
    if (anything) {
        // One message for the whole run, a few lines of bounded width whatever the names: it fits
        // a small screen with its OK button. The log keeps every line whole.
        constexpr std::size_t kNamed = 8;
        constexpr std::size_t kWidth = 160;
        std::string text;
        if (!m_BatchSkipped.empty()) {
            text = std::to_string(m_BatchSkipped.size()) + (m_BatchSkipped.size() == 1 ? " file was" : " files were") +
                   " skipped:\n";
            for (std::size_t i = 0; i < m_BatchSkipped.size() && i < kNamed; ++i)
                text += ShortenedForMessage(m_BatchSkipped[i], kWidth) + "\n";
            if (m_BatchSkipped.size() > kNamed)
                text += "and " + std::to_string(m_BatchSkipped.size() - kNamed) + " more.\n";
        }
        if (!m_WatchAnalysedAfterAll.empty()) {
            // Said in the log as refused or waiting, then analysed: named, so that nobody looks
            // for them among the files passed over.
            const std::size_t n = m_WatchAnalysedAfterAll.size();
            std::string names;
            for (std::size_t i = 0; i < n && i < kNamed; ++i) names += (i ? ", " : "") + m_WatchAnalysedAfterAll[i];
            if (n > kNamed) names += " and " + std::to_string(n - kNamed) + " more";
            text += ShortenedForMessage(std::to_string(n) + (n == 1 ? " file was" : " files were") +
                                            " analysed once whole or written again: " + names + ".",
                                        2 * kWidth) +
                    "\n";
        }
        for (const std::string& l : m_WatchStandingLines) text += ShortenedForMessage(l, 2 * kWidth) + "\n";
        if (m_nBatchWarnings > 0)
            text += std::to_string(m_nBatchWarnings) + (m_nBatchWarnings == 1 ? " file was" : " files were") +
                    " read with a warning.\n";
        for (std::size_t i = 0; i < m_BatchOutputFailures.size() && i < kNamed; ++i)
            text += ShortenedForMessage(m_BatchOutputFailures[i], 2 * kWidth) + "\n";
        if (m_BatchOutputFailures.size() > kNamed)
            text += "and " + std::to_string(m_BatchOutputFailures.size() - kNamed) + " more about the outputs.\n";
        text += m_BatchLog.Problem().empty()
                    ? "The batch log " + ShortenedForMessage(m_BatchLog.Path(), kWidth) + " lists them."
                    : "The batch log could not be written: " + ShortenedForMessage(m_BatchLog.Problem(), 2 * kWidth) + ".";
        // Ended by the system, nobody is there to click it away: the log holds it.
        if (!m_bEndingBySignal) platform::ShowMessage(text);
    }
    m_BatchSkipped.clear();
    m_WatchAnalysedAfterAll.clear();
    m_WatchStandingLines.clear();
    m_BatchOutputFailures.clear();
    m_nBatchWarnings = 0;
    // The next run (a watch started later) logs under its own heading.
    m_BatchLog = BatchLog{};
}

void CTarlonApp::OpenNextFile() {
    // On to the next file; past the last one the batch ends with its windows closed.
    ++g_BatchIndex;
    if (g_BatchLast != -1 && g_BatchIndex > g_BatchLast) {
        CloseWindowsBetweenFiles(*this, m_nBatchMode == 3);
        g_BatchIndex = g_BatchLast;
        return;
    }
    if (g_BatchIndex < 0 || g_BatchIndex >= kMaxBatchFiles) return;
    // The previous file's windows close.
    CloseWindowsBetweenFiles(*this, false);
    // Every file starts from the gating set-up left by the one before.
    TextCopy(m_szProtocolName, "Last.Pro");
    // The relisted file, or the list's.
    std::string folder = g_BatchFolder;
    std::string name = g_BatchFileNames[g_BatchIndex];
    std::string shortName = g_BatchShortNames[g_BatchIndex];
    if (g_bRelistPending) {
        if (cDataFileInfo_Saved.DataFolder[0] != '\0') folder = TextView(cDataFileInfo_Saved.DataFolder);
        name = g_szRelistFile.str();
        shortName = std::string(g_szRelistFile).substr(0, 13);
        TextCopy(cDataFileInfo_Saved.DataFileType, TextView(g_szRelistFileType));
        // Taken here: the loader reads the names it is given.
        g_bRelistPending = 0;
    }
    TextCopy(cDataFileInfo_Saved.DataFileTitle, name);
    TextCopy(cDataFileInfo_Saved.DataFileShortName, shortName.substr(0, 13));
    // What this file was is known only once it has been read.
    g_cLoadedDataMode = 0;
    const int documentsBefore = m_nDocSerial;
    LoadDataFile(folder.c_str(), name.c_str(), shortName.c_str());
    m_bBatchFileHasEvents = g_cLoadedDataMode == 'L' ? 1 : 0;
    // The file joins the recent-file list.
    if (DocumentShell().addRecentFile) DocumentShell().addRecentFile(platform::JoinPath(folder, name));
    // A document made from the file (not a gate window) keeps the short name; a file refused
    // made none, and the window of the file before keeps its own.
    if (CTarlonDoc* doc = ActiveDocument(); doc != nullptr && m_nDocSerial != documentsBefore && cGateCounters_Saved.Regate == 0)
        TextCopy(doc->m_szShortName, shortName.substr(0, 13));
    // Outside a batch run and watch mode the windows are tiled.
    if (!Unattended() && m_pMainWnd) m_pMainWnd->MDITileVertical();
}

void CTarlonApp::OpenNextFileFromMessage() { OpenNextFile(); }

// ---------------------------------------------------------------------------------------------
// The list-mode batch
// ---------------------------------------------------------------------------------------------

void CTarlonApp::OnParameterSelectionDone() {
    // The gating of this file has ended: no gate window, no region drawing, no dialog.
    m_bGateWindowOpened = 0;
    m_bRegionDrawing = 0;
    m_nGatingDialogState = -1;
    // Only a file whose events wait in memory is turned into DNA windows: a histogram file
    // made its document when it was read, and a file that could not be read has nothing.
    if (m_bBatchFileHasEvents) {
        // The gate text is this file's: its replayed gate windows hold its own gate shares, and
        // the text built at an earlier file's OK would carry that file's.
        // Without the window no gate of this file was counted: the text names the gates only.
        if (g_pParamSelDlg != nullptr) g_pParamSelDlg->BuildGateString();
        else DropGateShares(g_szGateString);
        ProcessBatchFile();
        m_bBatchFileHasEvents = 0;
    }
    // The later file's gating was replayed by a hidden Parameter Selection window; its work is
    // done. Left behind, it would hold the next run's File, Open off with nothing to show.
    if (g_pParamSelDlg != nullptr && !g_pParamSelDlg->isVisible()) {
        CMDIDialog* replay = g_pParamSelDlg;
        g_pParamSelDlg = nullptr;
        replay->DestroyWindow();
        replay->deleteLater();
        m_nGatingDialogState = -1;
    }
    // Waiting messages first; then the next file of a list-mode batch, or the batch's end.
    QCoreApplication::processEvents();
    if (m_nBatchMode == 1 && g_BatchIndex < g_BatchLast && !m_bBatchCancelRequested) {
        g_bBatchGatingPending = 0;
        if (m_pMainWnd) {
            platform::PostMessage(m_pMainWnd, WM_OPEN_NEXT_FILE);
            platform::PostMessage(m_pMainWnd, WM_GATING_DONE);
        }
    } else if (m_nBatchMode >= 1) {
        EndBatch();
    }
    // The set-up of this file is in "Last.Pro" now; its analysis windows close.
    g_bLastProtocolWritten = 1;
    CloseAnalysisWindows(0);
}

void CTarlonApp::SetGatingPassMode() {
    GateCounters& c = cGateCounters_Saved;
    if (c.DnaCount > 1) {
        m_bMultiDnaPass = 1;
    } else {
        c.MultiStarted = 0;
        m_bMultiDnaPass = 0;
    }
}

void CTarlonApp::RunGateWindowOutputs() {
    // Each gate window becomes a region window of its kind, writes its region statistics when
    // they are chosen, then its picture and print.
    const auto run = [this](platform::CChildFrame* frame, bool twoP) {
        auto* doc = frame ? dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
        if (doc == nullptr) return;
        doc->m_nMode = twoP ? kMode2PRegion : kMode1PRegion;
        const std::string path = RegionStatisticsFilePath(twoP);
        if (m_Run.outputs[twoP ? kAutoExport2PData : kAutoExport1PData] && !path.empty() &&
            platform::PathFitsOrSay(path, sizeof cStatFileNames_Saved.Region1PStatFile)) {
            doc->RestoreCoreState();
            TextCopy(twoP ? cStatFileNames_Saved.Region2PStatFile : cStatFileNames_Saved.Region1PStatFile, path);
            if (twoP) StoreRegion2PStats(path.c_str());
            else StoreRegionStats(path.c_str());
        }
        GateWindowPictureAndPrint(*frame, twoP ? kAutoExport2PPicture : kAutoExport1PPicture);
    };
    for (platform::CChildFrame* frame : g_Gate2PFrames) run(frame, true);
    for (platform::CChildFrame* frame : g_Gate1PFrames) run(frame, false);
}

void CTarlonApp::GateWindowPictureAndPrint(platform::CChildFrame& frame, int pictureFlag) {
    auto* view = dynamic_cast<CTarlonView*>(frame.GetActiveView());
    if (view == nullptr) return;
    // The picture takes its name from the window's document in the gate pictures' folder.
    if (m_Run.outputs[pictureFlag]) WriteRunPicture([view] { view->OnExportPictureOfCurrentFile(); });
    if (!m_Run.printGateWindows) return;
    // A one-parameter gate window whose gate range was set without its statistics (a protocol
    // replay sets the channels only) gets them first, so the printed table shows the gate. A
    // window with no range has nothing to count and prints as it stands.
    auto* doc = dynamic_cast<CTarlonDoc*>(frame.GetActiveDocument());
    if (doc != nullptr && IsOneParameterWindow(doc->m_nMode)) {
        const RegionStats& st = *doc->m_pRegionStats;
        if (st.R1Count[0] < 0 && st.R1HighChan[0] > 0) doc->Get_P1Region_Stats(0);
    }
    view->PrintGraph();
}

// ---------------------------------------------------------------------------------------------
// Next, watch mode, Relist, Open Existing, Batch
// ---------------------------------------------------------------------------------------------

bool CTarlonApp::CanOpenNextFile() const {
    return (g_BatchIndex < g_BatchLast && m_nGatingDialogState == -1) || (g_bWatchMode && !m_bWatchFileInHand);
}

void CTarlonApp::OnFileNext() {
    // In watch mode the next file is the newest one in the folder, once the one in hand is done.
    if (g_bWatchMode && m_bWatchFileInHand) return;
    if (g_bWatchMode) {
        if (!FindNewestFile()) return;
        // A kept analysis ends the watch: the folder is no longer followed and nothing closes.
        if (!AskAboutUnsavedAnalyses(*this)) {
            EndWatchMode();
            return;
        }
        g_bSuppressSavePrompt = 1;
        SetSaveFlagsAllDocs(1);
        g_bCloseAllPrevWindows = 1;
        g_bClosePromptShown = 1;
    }
    // Once per run the earlier windows may be closed; the rest are minimized.
    if (!g_bClosePromptShown) {
        AskCloseAllPrevWindows();
        g_bClosePromptShown = 1;
        MinimizeAllWindows();
    }
    g_bDirectOpen = 0;
    const std::size_t skipsBeforeOpen = m_nSkipsNoted;
    OpenNextFile();
    // In watch mode the file is analysed at once with the gating kept, once what its reading
    // posted has run. Until its outputs are written it is the file in hand: the watch takes no
    // other, since the next file read would take the place of this one's events before any row
    // of it is written.
    if (g_bWatchMode && m_pMainWnd) {
        g_bBatchGatingPending = 0;
        m_bWatchFileInHand = 1;
        // A file the log said something of before: once read and gated without a skip, the log
        // says it was analysed.
        const bool noted = m_bWatchTakeNoted;
        m_bWatchTakeNoted = false;
        const std::string file = g_BatchFileNames[g_BatchIndex];
        QTimer::singleShot(0, m_pMainWnd, [this, noted, file, skipsBefore = skipsBeforeOpen] {
            struct Done {
                CTarlonApp& app;
                bool noted;
                const std::string& file;
                std::size_t skipsBefore;
                ~Done() {
                    if (noted && g_bWatchMode && app.m_nSkipsNoted == skipsBefore) app.NoteWatchFileAnalysed(file);
                    app.m_bWatchFileInHand = 0;
                    // A file that arrived meanwhile is taken at once, not at the next idle pass.
                    if (app.m_pMainWnd) QTimer::singleShot(0, app.m_pMainWnd, [a = &app] { a->WatchModeStep(); });
                }
            } done{*this, noted, file, skipsBefore};
            m_pMainWnd->SendMessage(WM_GATING_DONE);
        });
    }
}

void CTarlonApp::WatchModeStep() {
    // The idle pass waits while a file is in hand or being analysed, while the flags of all
    // documents change (that pass dispatches messages, the idle timer's too), and while a dialog
    // is open: a file taken under a dialog would close the window the dialog works for.
    if (!g_bWatchMode || m_bWatchFileInHand || g_bAutoAnalysisRunning || g_bDrawingSuspended) return;
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) return;
    OnFileNext();
}

int CTarlonApp::FindNewestFile() { return SearchNewestFile(g_BatchFolder); }

int CTarlonApp::SearchNewestFile(const char* folder) {
    if (g_BatchIndex < 0 || g_BatchIndex >= kMaxBatchFiles) return 0;
    // A file found and not opened yet is the next one, counted once.
    if (g_BatchLast > g_BatchIndex) return 1;
    // The files that arrived since the watch began, whatever their time stamps, each once, in
    // the order they came, each when it is whole.
    const std::string dir = folder ? folder : "";
    const std::string current = g_BatchFileNames[g_BatchIndex];
    const FolderWatch::Clock::time_point now = FolderWatch::Clock::now();
    if (!m_Watch.Follows(dir, current)) m_Watch.Begin(dir, current, now);
    const std::string next = m_Watch.TakeNextWholeFile(now);
    for (const std::string& note : m_Watch.TakeNotes()) LogBatchLine(note);
    for (const FolderWatch::Fate& f : m_Watch.TakeDropped()) NoteSkippedFile(f.file, f.text);
    if (next.empty()) return 0;
    m_bWatchTakeNoted = m_Watch.TakenAfterNote();
    // The list never grows past its 600 places: a full list starts again from the file in hand.
    if (g_BatchIndex + 1 >= kMaxBatchFiles) {
        std::memcpy(g_BatchFileNames[0], g_BatchFileNames[g_BatchIndex], sizeof g_BatchFileNames[0]);
        std::memcpy(g_BatchShortNames[0], g_BatchShortNames[g_BatchIndex], sizeof g_BatchShortNames[0]);
        g_BatchIndex = 0;
    }
    SetBatchEntry(g_BatchIndex + 1, next, next);
    // The found file is the next one, counted once.
    g_BatchLast = g_nBatchSelectedLast = g_BatchIndex + 1;
    return 1;
}

void CTarlonApp::OnRelist() {
    CTarlonDoc* doc = ActiveDocument();
    platform::CChildFrame* child = m_pMainWnd ? m_pMainWnd->MDIGetActive() : nullptr;
    if (doc == nullptr || child == nullptr) return;
    g_bRelistPending = 1;
    TextCopy(g_szRelistFile, TextView(doc->m_pDataFileInfo->DataFileTitle));
    TextCopy(g_szRelistFileType, TextView(doc->m_pDataFileInfo->DataFileType));
    TextCopy(cDataFileInfo_Saved.DataFolder, TextView(doc->m_pDataFileInfo->DataFolder));
    --g_BatchIndex;
    doc->SetModifiedFlag(false);
    child->close();
    const int asked = g_bClosePromptShown;
    g_bClosePromptShown = 1;  // the window of the file is already gone: nothing to ask about
    OnFileNext();
    g_bClosePromptShown = asked;
    g_bRelistPending = 0;
}

void CTarlonApp::OnOpenExistingDocument() {
    m_bRegionDrawing = 0;
    QFileDialog dialog(m_pMainWnd, QStringLiteral("Open Existing Dorvane Document"), QString::fromLocal8Bit(g_TrlnDir.c_str()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Tarlon documents (*.trln *.Trln)"));
    dialog.setDefaultSuffix(QStringLiteral("trln"));
    // The files are taken as the dialog accepts them, a double-click's as an OK's: read after the
    // dialog has ended, the list's selection may no longer be the one accepted.
    std::vector<std::string> paths;
    QObject::connect(&dialog, &QFileDialog::filesSelected, &dialog, [&paths](const QStringList& files) {
        paths.clear();
        for (const QString& f : files) paths.push_back(f.toLocal8Bit().toStdString());
    });
    if (dialog.exec() != QDialog::Accepted) return;
    OpenExistingDocuments(paths);
}

void CTarlonApp::OpenExistingDocuments(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    TextCopy(g_TrlnDir, std::filesystem::path(paths.front()).parent_path().string());
    for (const std::string& path : paths) {
        if (!ChosenFileExists(path)) continue;
        OnFileNew();
        CTarlonDoc* doc = ActiveDocument();
        if (doc == nullptr) continue;
        if (!doc->OnOpenDocument(path)) {
            // The document said why; its empty window goes.
            doc->SetModifiedFlag(false);
            if (platform::CChildFrame* child = m_pMainWnd->MDIGetActive()) child->close();
            continue;
        }
        m_RecentFiles.Add(path, std::string());
    }
}

void CTarlonApp::OnBatch() {
    if (m_nBatchMode < 1) {
        m_nBatchMode = RunBatchOptions() ? 1 : 0;
    } else {
        m_nBatchMode = 0;
        EndAutomaticModes();
    }
    NoteBatchChoiceForHost();
    platform::WritePrivateProfileString("Batch", "Fitmode", std::to_string(static_cast<unsigned>(m_nBatchMode)).c_str(),
                                        g_SettingsFile);
}

CBatchProgressDialog* CTarlonApp::BatchProgress() {
    if (m_pBatchProgress == nullptr) m_pBatchProgress = new CBatchProgressDialog(nullptr);
    return m_pBatchProgress;
}

void CTarlonApp::UpdateBatchProgress() {
    if (g_BatchIndex >= g_BatchLast || m_pBatchProgress == nullptr || !m_pBatchProgress->HasWindow()) return;
    // The caller is in the middle of its work and the event loop waits for it, so the window is
    // painted here; a paint costs more than a fit step, hence not more often than a person reads.
    if (!m_pBatchProgress->RefreshDue()) return;
    m_pBatchProgress->UpdateProgress();
    m_pBatchProgress->repaint();
}

void CTarlonApp::DestroyBatchProgress() {
    if (m_pBatchProgress != nullptr && m_pBatchProgress->HasWindow()) m_pBatchProgress->DestroyWindow();
}

void CTarlonApp::ConnectBatch() {
    ShellHooks& shell = Shell();
    shell.openNextFileFromMessage = [this] { OpenNextFileFromMessage(); };
    shell.startBatch = [this] { StartBatch(); };
    shell.onParameterSelectionDone = [this] { OnParameterSelectionDone(); };
    shell.watchModeNextFile = [this] { WatchModeStep(); };
    DocumentShell().updateBatchProgress = [this] { UpdateBatchProgress(); };
    TheRenderHooks().modifyingAllDocs = [] { return g_bDrawingSuspended != 0; };
    shell.runAutoAnalysis = [this] { RunAutoAnalysis(); };

    using platform::CCmdUI;
    MapCommand(cmd::ID_FILE_NEXT, [this] { OnFileNext(); }, [this](CCmdUI& ui) { ui.Enable(CanOpenNextFile()); });
    MapCommand(cmd::ID_OPEN_EXISTING_DOCUMENT, [this] { OnOpenExistingDocument(); },
               [this](CCmdUI& ui) { ui.Enable(m_nGatingDialogState == -1); });
    MapCommand(cmd::ID_BATCH, [this] { OnBatch(); }, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(m_nBatchMode > 0 ? 1 : 0);
    });
    MapCommand(cmd::ID_RELIST, [this] { OnRelist(); }, [this](CCmdUI& ui) {
        const CTarlonDoc* doc = ActiveDocument();
        ui.Enable(doc != nullptr && doc->m_pDataFileInfo->DataFileTitle[0] != '\0' && m_nGatingDialogState == -1);
    });
}
