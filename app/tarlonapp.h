// The application object: the settings every part reads, the engine-call bracket and the
// settings files. The windows and the start-up and shut-down sequences join it later.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/batchlog.h"
#include "app/folderwatch.h"
#include "app/recentfiles.h"
#include "engine/blocks.h"
#include "engine/pathtext.h"
#include "input/inputblocks.h"
#include "platform/docview.h"
#include "platform/logfont.h"

class CTarlonDoc;
class CTarlonView;
class CMainFrame;
class CSubstract2P;
class QImage;
class QPrinter;
class QWidget;
namespace ccommon {
class PrintJob;
}
namespace platform {
class DeviceContext;
}
class SettingsLines;
struct DocTemplate;

// One display set's flags, in the key order of its [DisplayFlags] section.
struct DisplayFlagSet {
    int DashedTotalFit = 1;
    int CircleDataPoint = 1;
    int RawDataLine = 1;
    char NFormat[2] = "D";
    char Shadechar[2] = "A";
    int ToShowData = 1;
    int summaryerr = 1;
    char errchar[2] = "Y";
    char interpchar[2] = "Y";
    int ShowModelName = 1;
    int ShowDate = 1;
    int ShowGate = 1;
    int ShowExclude = 1;
    int X5_onscreen = 0;
    int X10_onscreen = 0;
    int Minor_tic_onscreen = 0;
};

// Indexes of CTarlonApp::m_bAutoExport.
enum AutoExportFlag : int {
    kAutoExportData, kAutoExportPicture, kAutoExportDReportPcx, kAutoExportAll,
    kAutoExport1PData, kAutoExport2PData, kAutoExport1PPicture, kAutoExport2PPicture,
    kAutoExportTrln, kAutoPrintNx, kAutoPictureNx, kAutoExportCount
};

// The run in hand: a batch (and watch mode, which goes on after one) analyses file after file with
// nobody at the screen. What the run writes lives here, apart from the saved settings: the batch
// options' switches (CTarlonApp::m_bAutoExport, m_bAutoPrint, g_bPrintGateWindows) keep what the
// user last chose, from one run and one start to the next; a run takes them as it starts, and its
// end clears only this, with the run's modes (its AutoFit level, the open dialog's autofit mode,
// the quick fit), so that a file opened by hand afterwards is fitted by hand and writes and
// prints nothing by itself.
struct BatchRun {
    bool active = false;                 // a run is in hand: a batch, or watch mode
    int outputs[kAutoExportCount] = {};  // by AutoExportFlag
    int print = 0;                       // each file printed
    int printGateWindows = 0;            // each file's gate windows printed
};

constexpr int kDisplaySets = 4;
constexpr int kCurves = 16;
constexpr int kFontElements = 12;
constexpr int kPageBoxes = 6;

// A document file name made from a data file's title, safe to join to a folder.
std::string DocumentNameFromTitle(const std::string& title);

class CTarlonApp : public platform::CCmdTarget {
public:
    // Writes the six default models into the per-user settings file, key by key, and into the
    // saved model sets.
    void WriteDefaultModels();
    void StoreDefaultModels();
    CTarlonApp();
    ~CTarlonApp() override;
    CTarlonApp(const CTarlonApp&) = delete;
    CTarlonApp& operator=(const CTarlonApp&) = delete;

    // ---- Start-up and shut-down ------------------------------------------------------------
    // The start-up sequence; false ends the program. `commandLine` is the program's arguments
    // joined by blanks. The windows need a QApplication.
    bool InitInstance(const std::string& commandLine);
    void InitApplicationData();
    void InitSystemDefaults();
    void SetDefaultModelCode();
    // The shut-down sequence; returns the exit code to end the program with.
    int ExitInstance(int exitCode = 0);
    // The system asks the program to end (SIGTERM, SIGINT): a batch in hand stops after the file
    // in hand, as its progress window's Cancel stops it, nobody is asked anything on the way,
    // and the event loop ends; the shut-down follows.
    void EndBySignal();
    int m_bEndingBySignal = 0;
    // One pass of the idle work; runs from a short timer on the UI thread. True asks for more.
    bool OnIdle(long count);
    // The temporary document folder, in the per-user temporary folder.
    void CreateTempFolder();
    void DeleteTempFolder();

    // ---- Documents ------------------------------------------------------------------------
    // Creates a document of a mode (1 DNA histogram, -1/-4 one-parameter gate/region window,
    // -2/-3 two-parameter gate/region window) with its frame and view, activates and titles it.
    virtual void NewDocument(const char* title, int mode);
    // Brings the active document to the current display type (when its view gains the focus).
    virtual void ApplyDisplay();
    void ApplyDisplayToActiveDoc();
    void SwitchDisplay();
    void OnFileNew();
    void AfterFileLoaded();
    // Loads a data file chosen outside the batch, and reads one data file into a new document.
    void OpenDataFile(const char* folder, const char* fileName, const char* shortName);
    // Asks once per run whether the previous windows close, and closes them while that is the
    // answer (every window but a document that is opening a file).
    void ClosePreviousWindowsOnce();
    void LoadDataFile(const char* folder, const char* fileName, const char* shortName);
    // The document name of a data file: blanks to '_', '*' to 'x', '/' to "div", ".Trln", and a
    // counter before the extension while the name is taken in the saved-analysis folder.
    int MakeUniqueDocumentName(const char* name);
    // The document of the main frame's active child window, or null.
    CTarlonDoc* ActiveDocument() const;
    // File, Open: one data file of a chosen file type.
    void OnFileOpen();
    // File, Open after its dialog: the chosen files (full paths) of the filter's type (0..8).
    void OpenChosenDataFiles(const std::vector<std::string>& files, int filter);
    // The open dialog's filter (0..8) of a file type text ("FCS" when none matches).
    static int FilterOfFileType(const char* type);
    void LeaveWatchModeToOpen();
    // ---- The recent-file list ----------------------------------------------------------------
    // The File menu's entries (newest first), their commands and the documents' hook (start-up).
    void ConnectRecentFiles();
    void OnOpenRecentFile(std::size_t index);
    RecentFileList m_RecentFiles;
    // Start-up found the user's settings file readable but not writable, and said so.
    bool m_bSettingsUnwritable = false;
    // The close-previous-windows question (modal); its answers go to g_bCloseAllPrevWindows and
    // g_bSuppressSavePrompt.
    void AskCloseAllPrevWindows();
    // Applies the save-prompt choice to every open document.
    void SetSaveFlagsAllDocs(int suppress);
    // Closes the placeholder document a data file opened as a document leaves; 1 when one closed.
    int ClosePlaceholderWindow();
    // Activates the next child window (when an active child with a document exists).
    void ActivateNextChild();
    // Next Window (Ctrl+F2): the next child window becomes the active one and the one on the
    // screen, brought back when it was minimised.
    void OnNextWindow();
    // A new DNA window for the histogram in the saved blocks, named after the data's title.
    void OpenAnalysisWindow();

    // ---- Gate and DNA windows of the Parameter Selection window -------------------------------
    // Close (unless bKeep) and forget the gate windows, respectively the DNA windows.
    void CloseGateWindows(int bKeep);
    void CloseAnalysisWindows(int bKeep);
    void ShowGatingAndTile();
    void RestoreAllWindows();
    // Re-gates the gate and DNA windows after a gate changed in `changed` (null: any).
    void UpdateGatingDialog(CTarlonDoc* changed);
    // Builds the analysis documents of the DNA windows chosen in the Parameter Selection window
    // from the events in memory; returns 1.
    int ProcessBatchFile();
    // ---- Batches, Next and watch mode ---------------------------------------------------------
    // File, Open's selection after the dialog: the files (full paths) and the filter's index
    // (0..8). Lists up to 600 found files, then starts the batch.
    void OpenSelectedFiles(const std::vector<std::string>& paths, int filter);
    void StartBatch();
    void ProcessBatch();
    // Sets the batch's hooks and commands (start-up).
    void ConnectBatch();
    // The batch has ended (its last file, or the user stopped it): batch mode off, the progress
    // window gone, the main window shown.
    void EndBatch();
    void OpenNextFile();
    // WM_OPEN_NEXT_FILE and WM_GATING_DONE through the main frame.
    void OpenNextFileFromMessage();
    void OnParameterSelectionDone();
    void SetGatingPassMode();
    // Moves the first list-mode file of an FCS or BD batch to the front.
    void MoveListModeFileFirst();
    // The gate and region windows of the file are turned into region windows and exported.
    void RunGateWindowOutputs();
    // A gate window's picture and print at a batch's file, as the batch options chose.
    void GateWindowPictureAndPrint(platform::CChildFrame& frame, int pictureFlag);
    void OnOpenExistingDocument();
    // Opens saved analysis documents (full paths); a missing one is said and passed over.
    void OpenExistingDocuments(const std::vector<std::string>& paths);
    void OnFileNext();
    bool CanOpenNextFile() const;
    // Why File, Open (and a data file of the recent-file list) cannot run now; null when it can.
    const char* WhyDataFilesCannotOpen() const;
    int FindNewestFile();
    int SearchNewestFile(const char* folder);
    // Watch mode begins (the Parameter Selection window's OK on the one file of a quick-fit
    // open): a run begins with it unless a batch began one, so that every later file writes
    // what the batch options' switches say. It ends in one place, whatever ends it.
    void BeginWatchMode();
    void EndWatchMode();
    // The folder watch mode follows, armed when the file it may follow is opened.
    FolderWatch m_Watch;
    // One step of watch mode (the idle pass, or at once after a file): the next whole file is
    // taken only when the one in hand has been analysed and nobody is answering a dialog.
    void WatchModeStep();
    int m_bWatchFileInHand = 0;  // watch mode's file is being read, gated, analysed and written
    // The batch-mode switch (Analyze, Batch) through the batch options dialog.
    void OnBatch();
    // Closes the active window and reads its data file again.
    void OnRelist();
    // The batch options dialog; true after OK.
    bool RunBatchOptions();
    // The automatic analysis of a new analysis document.
    void RunAutoAnalysis();
    void FitAllConfidenceModels(int autoModel);
    // The statistics row of the active document (autoexportdata): appended to the chosen file.
    // The statistics file of a batch's rows: the one chosen in this run, else the one the
    // settings keep.
    std::string StatisticsFilePath() const;
    // The region statistics file (one- or two-parameter): the one chosen in this run, else the
    // one of its own name in its folder.
    std::string RegionStatisticsFilePath(bool twoParameter) const;
    // The folder of a region statistics file: the statistics folder until the batch options chose
    // one of its own.
    static std::string RegionStatisticsFolder(bool twoParameter);
    void WriteBatchStatisticsRow();
    // A file the reader refused: its name as listed, and its short name.
    struct RefusedFile {
        std::string name;
        std::string shortName;
    };
    // The row (autoexportdata) of a file, or a histogram of it, that the run passes over: the
    // file and why, and no value. A refused file is named by `refused`; nothing of it was read.
    void WriteSkippedStatisticsRow(const std::string& reason, const RefusedFile* refused = nullptr);
    // The batch progress window (made on first use) and the user's wish to stop the batch.
    class CBatchProgressDialog* BatchProgress();
    void DestroyBatchProgress();
    // The batch choice as the host's data object reports it.
    void NoteBatchChoiceForHost();
    // Refreshes the batch progress window while files remain: called between the steps of long
    // work (protocol replay, confidence fits) so the window moves while its timer cannot.
    void UpdateBatchProgress();
    // A file (or a histogram of it) an unattended run passes over, and why: the batch log gets
    // its line at once, and the run goes on without a word.
    void NoteSkippedFile(const std::string& file, const std::string& reason);
    // Watch mode: a file the log said something of before (refused, waiting) was analysed.
    void NoteWatchFileAnalysed(const std::string& file);
    bool m_bWatchTakeNoted = false;  // the file the watch took last was said before
    // What the reader said about a file it read in an unattended run (a warning): the batch log
    // gets it at once, and the run goes on.
    void NoteBatchWarning(const std::string& file, const std::string& text);
    // What a statistics writer said in an unattended run (a file refused, rows a full disk did
    // not take): the batch log gets it with the file in hand, the end message says it once.
    void NoteBatchOutputFailure(const std::string& text);
    // Runs a statistics writer: in an unattended run (a batch, watch mode) what it says is kept
    // for the batch log and the end message instead of waiting for a click.
    void RunStatisticsWriter(const std::function<void()>& write);
    // The end of a batch or of watch mode: one message naming the files it passed over (and how
    // many were read with a warning), short enough for any screen.
    void ReportSkippedFiles();
    // A run starts (a batch, or watch mode): it writes what the batch options' switches say.
    void BeginRun();
    // Whether the program works with nobody at the screen: a batch run, or watch mode.
    bool Unattended() const;
    // The batch log's run heading (the batch folder, the start time, `firstFile`) and its lines.
    void BeginBatchLogRun(const std::string& firstFile);
    void LogBatchLine(const std::string& line);
    // The automatic fitting and outputs a batch (or watch mode) turned on end with it: files
    // opened afterwards are fitted by hand, as before the batch. The switches stay as set.
    void EndAutomaticModes();
    BatchRun m_Run;
    int m_bSavingRunDocument = 0;  // the run's own save of a document is in hand: no dialog
    int m_bWritingRunPicture = 0;  // the run's own picture is in hand: its proposed name, no dialog
    // The run's own picture of a window (the file's, or a gate window's): written under its
    // proposed name without a dialog; what goes wrong goes to the batch log and the end message.
    void WriteRunPicture(const std::function<void()>& write);
    int m_bBatchCancelRequested = 0;
    CBatchProgressDialog* m_pBatchProgress = nullptr;
    std::vector<std::string> m_BatchSkipped;  // "file: why", in the order they were passed over (one per file)
    std::size_t m_nSkipsNoted = 0;            // skips said in the run, counted: whether a file in hand was skipped
    // Watch mode: files said before (refused, or waiting) that were analysed after all.
    std::vector<std::string> m_WatchAnalysedAfterAll;
    // The end message's word on the files that stood in the watched folder at its start.
    std::vector<std::string> m_WatchStandingLines;
    BatchLog m_BatchLog;                      // the batch log, and the run in hand's heading
    std::vector<std::string> m_BatchOutputFailures;  // what the run's statistics writers said, once each
    int m_nBatchWarnings = 0;                 // files of the run read with a warning
    float m_fPictureNx = 0.0f;
    int m_bBatchFileHasEvents = 0;
    // ---- Two-parameter documents (app/twoparamdocs.cpp) ---------------------------------------
    // A region window restored from a region record: a one-parameter rectangle or a
    // two-parameter polygon (whose vertices the document already holds) in a slot.
    void SetDocRectRegion(int left, int top, int right, int bottom, int slot, CTarlonDoc* doc, CTarlonView* view);
    void SetupRegionDocument(int slot, CTarlonDoc* doc, CTarlonView* view);
    int FindFreeP2RegionSlot(CTarlonDoc* doc);
    int FindFreeP1RegionSlot(CTarlonDoc* doc);
    // Create X projection for cell cycle: a cell-cycle document of the active two-parameter
    // window's map summed over Y, linked to it.
    void OnCreateXProjection();
    // Rebuilds the projection document of frame `projection` from the map of the saved blocks
    // along the direction (a, b), refits it when it had been fitted, and rescales both.
    void MakeProjection(platform::CChildFrame* projection, platform::CChildFrame* source, int a, int b);
    // The partner of a closing linked document: unlinked (and rescaled), respectively unlinked
    // and returned. Nothing (null) for a frame that is no longer open.
    void ResetProjection(platform::CChildFrame* frame);
    CTarlonDoc* ClearProjection(platform::CChildFrame* frame);
    // Stretches the X axis of the saved map by `a` and shifts its Y axis by `b` channels; the
    // peak and total of the saved block follow, and the G0 values of the subtraction's positive
    // document when it is `doc`.
    void Shift2PData(float a, float b, CTarlonDoc* doc);
    // Subtract Neg: the subtraction dialog (one at a time).
    void OnSubtractNeg();
    CTarlonDoc* SetSubtractPositive();
    CTarlonDoc* SetSubtractNegative();
    // The document shown in an open child frame; null for a frame that is not open.
    CTarlonDoc* OpenFrameDocument(platform::CChildFrame* frame) const;
    // A document is going: nothing may keep pointing at it.
    void OnDocumentClosing(CTarlonDoc* doc);
    // A window is going (its view's end): the application's tables let go of it and its document.
    void ForgetWindow(CTarlonDoc* doc, platform::CChildFrame* frame);
    void MapTwoParameterCommands();
    CSubstract2P* m_pSubtract2P = nullptr;

    GateCounters m_pSlotRecord[17] = {};
    GateCounters m_CurrentSlotRecord = {};
    int m_bMultiDnaPass = 0;
    // The parameters the first file of a list-mode batch chose, by event-store slot and by name:
    // its DNA parameters, then the parameters its gates test. Later files are analysed on these.
    struct ChosenParameter {
        int slot = 0;
        std::string name;
        bool dna = false;
    };
    std::vector<ChosenParameter> m_BatchChosenParameters;

    // ---- Single-key settings reads ---------------------------------------------------------
    // Start-up's read of the G2/G1 ratio and the G1 search limit in force, then the defaults
    // applied (ApplyDataDefaults).
    void ReadDataVars();
    void ReadPrintingSettings();
    // A key of the user's settings file; nothing when the file or the key is missing.
    static std::optional<std::string> UserSetting(const char* section, const char* key);
    // The user's value of a key, else the site's, else `def`: a key the user never set follows
    // the site settings.
    static std::string UserOrSiteSetting(const char* section, const char* key, const char* def);

    // ---- What every data file opened starts from --------------------------------------------
    // The G1 search limit and the data range in force (the G2/G1 ratio in force is
    // g_fDefaultG2G1Ratio): the user's settings, else the site's, else the program's own. A
    // document's own Data Range or G1 search stays with that document; only G2/G1 = changes a
    // default during the run.
    double m_dDefaultSearchLo = 0.1;
    int16_t m_nDefaultDataRange = 256;
    // The [DataVars] keys that are the user's own: they stood in the user's settings file, or
    // the user set them in this run. The user's file keeps only these; every other one follows
    // the site file.
    bool m_bUserDataRange = false;
    bool m_bUserG2G1Ratio = false;
    bool m_bUserSearchLo = false;
    // The defaults in force into the saved blocks: the start of every data file's analysis.
    void ApplyDataDefaults();

    // ---- Settings commands and dialogs ------------------------------------------------------
    // Fills the command table's entries of the settings commands (display, labels, layouts,
    // linearization file, supervisor settings).
    void MapSettingsCommands();
    // Makes default model 1 the current model of the active analysis document.
    void ApplyModel1ToActiveDoc();
    // Switches the drawn-model selector between automatic (7) and manual (0); automatic starts
    // the active document's AutoFit when its current model slot is set.
    void ToggleAutoLevel();
    void OnLabelsFonts();
    // The Layout dialog on the page boxes of the current display type; `standard` 0 edits the
    // boxes of the alternative layout.
    void RunLayoutDialog(int summary, int interpretation, int standard);
    void OnChooseLinearizationFile();
    // The Display dialog of the active analysis document.
    void RunDisplayDialog();
    // Asks for the supervisor password and sets m_bSupervisor; false when no password is set
    // for this installation (the user has been told how one is set).
    bool AskSupervisorPassword();
    // The password asked; true when given, else the user has been told why not.
    bool SupervisorGranted();
    void OnSupervisorySettings();
    // "Revise Confidence Logic": the supervisor password, then the confidence-logic dialog.
    void OnReviseConfidenceLogic();
    // The confidence-logic dialog for a supervisor already checked; the grant ends with it.
    void ReviseConfidenceLogic();
    // The supervisor password's file: Supervisor.pwd beside the site settings file.
    static std::string SupervisorPasswordFile();

    // ---- Host process ------------------------------------------------------------------------
    // Whether the host application runs (its process id is known and alive).
    bool FindHostProcess();
    // Resumes the host process of a process id text; false when the text is not a live process
    // of this user.
    bool ResumeHostProcess(const char* pidText);

    // ---- Host data file ------------------------------------------------------------------------
    // Whether the host data file in the protocol folder holds a whole record (code and counts).
    bool HostDataFileReady(const char* fileName);
    // Reads the code and the counts of channels 0 to 512 into the host buffer and deletes the
    // file; the code, or 0 when the file could not be read whole (then nothing changes).
    int ReadHostDataFile();
    void DeleteHostDataFile(const char* fileName);
    // One pass of the host road: the file read, then a new host document (42003) or the open
    // one holding the same histogram refitted (42019); any other code only deletes the file.
    void ProcessHostData();
    bool FindMatchingHostDocument();
    // The host data file's timer: reads a ready file while the host runs.
    void PollHostDataFile();
    // The End key on a host document: results to the dump file, the program out of the way and
    // the host resumed; a host that has gone only retitles the document.
    void ReturnToHost(CTarlonDoc& doc);

    // ---- Application commands ------------------------------------------------------------------
    void OnAppAbout();
    void SetAutofitShowModel(int n);
    // Toggles the save prompt and stamps every open document's modified flag to match.
    void OnSuppressSavePrompt();
    // Fills the application's command table.
    void MapAppCommands();
    // Connects the documents, views and engines to the shell (active document, hooks).
    void ConnectShell();
    // Sets the views' picture name dialog and report-picture converter.
    void ConnectPictureServices();

    // ---- Window management -----------------------------------------------------------------
    // Each walk goes once round the child windows from the active one.
    void OnCloseAllWindows();
    // Closes every window but `keep` (none: every window), each with its save question.
    void CloseAllWindowsBut(platform::CChildFrame* keep);
    void CloseGateAndRegionWindows();
    bool HasGateOrRegionWindow() const;
    void MinimizeAllWindows();
    void OnWindowTileVert();
    // Activates the child window that shows the frame's document.
    void ActivateDocumentFrame(platform::CChildFrame* frame);

    // Stand-ins for the host process in tests; empty in the program.
    std::function<bool()> m_fnFindHostProcess;
    std::function<bool(const char* pidText)> m_fnResumeHostProcess;

    // Framework members.
    CMainFrame* m_pMainWnd = nullptr;
    std::string m_lpCmdLine;
    DocTemplate* m_pDocTemplate = nullptr;

    // ---- Engine-call bracket -------------------------------------------------------------
    static void LoadWorkBlocks();
    static void StoreWorkBlocks();
    void RunInputCore(int16_t menu, int16_t choice);
    void FillDdeData();
    void StoreCycleStats(int flag);
    void StoreRegionStats(const char* name);
    void StoreRegion2PStats(const char* name);
    void LoadResultBlock();
    void StoreResultBlock();
    void LoadExcludeRegions(CTarlonDoc* doc);
    void StoreExcludeRegions(CTarlonDoc* doc);
    void FillCurrentRegionMap();
    void cppCFILL_REGION2PMAP(CTarlonDoc* doc);
    void SetDocG2G1Ratios();
    bool CheckDiploidPeaks();
    bool CheckAneuploid1Peaks();

    // ---- Settings files --------------------------------------------------------------------
    void ReadSettingsFile(const char* path);
    // False when the file could not be replaced (the warning was shown; the old file is whole).
    bool WriteSettingsFile(const char* path);

    // The line readers: `line` is null when the file has no more lines.
    static void ReadSettingString(char* dest, std::size_t size, const std::string* line,
                                  const char* key, const char* def);
    static int ReadSettingInt(const std::string* line, const char* key, int def);
    static char ReadSettingChar(const std::string* line, const char* key, char def);
    static float ReadSettingFloat(const std::string* line, const char* key, float def);
    static int ReadSettingFlag(const std::string* line, const char* key, int def);

    // Curve styles and font texts of the display sets.
    static void ParseCurveStyle(const char* text, platform::ColorRef& color, int& patternId);
    static void ParseFontText(const char* text, platform::LogFont& font, platform::ColorRef& color);
    static void FormatFontText(char* buffer, std::size_t size, const platform::LogFont& font,
                               platform::ColorRef color);

    // Default models.
    void StoreDefaultModelText(int slot);
    void LoadModelOptions();

    // ---- Documents and windows -------------------------------------------------------------
    int m_nDocSerial = 0;
    int m_nDocuments = 0;
    int m_nAnalysisDocs = 0;
    std::string m_strCurrentFile;
    // The name m_strCurrentFile was made from, before a number made it free ("FLC" of
    // "FLC.0.Trln"): a file's other outputs are named from it, not from the numbered name.
    std::string m_strCurrentStem;
    int m_bLayoutDone = 0;
    int m_nLoadedOleItems = 0;
    CTarlonDoc* m_pModelDialogDoc = nullptr;
    int m_bModelDialogOpen = 0;
    int m_bModelDialogRequested = 0;
    int m_bUseMainWndDoc = 0;
    int m_bUserStarted = 1;

    // ---- Gating and regions ----------------------------------------------------------------
    int m_bRegionDrawing = 0;
    int m_nGatingDialogState = -1;
    int m_bGateRegionChanged = 0;
    int m_bWindowsClosed = 0;
    PathText m_szProtocolName{"Last.Pro"};
    int m_rcRegion[4] = {};
    int m_nCurrent2PRegion = 0;
    int m_nFree2PRegionSlot = 0;
    int m_bRestoringRegions = 0;
    float m_f1PGateBounds[2] = {};
    int m_bGateWindowOpened = 0;
    char m_szGateDelimiter[4] = "/";
    int m_bPeakMarkerPending[5] = {};

    // ---- Printing (app/printsetup.cpp) ------------------------------------------------------
    // The printer with its document in progress: asked for on the first print (the print dialog
    // with the orientation of the settings), kept until Print Setup replaces it. Null when the
    // dialog was cancelled.
    ccommon::PrintJob* GetPrinterDC();
    // The printer prints from now on, in its own orientation; a print over an existing file asks.
    void UsePrinter(std::unique_ptr<QPrinter> printer);
    // Maps the slot of graph m_nGraphsOnPage of a direct-printed page on the printer's context:
    // the graph is drawn as a page of the slot's size.
    void SetPrintPageLayout(platform::DeviceContext& dc);
    // Ends the page in progress (nothing when no graph is on it).
    void EndPrintJob();
    // Places the view's graph on the page bitmap and prints the page when it is full.
    void AddAlternativePrintPage(CTarlonView* view);
    void OnFilePrintSetup();
    void OnPrintOptions();
    void OnPrintAllWindows();
    // A printing run over several windows keeps its pages in one print document, which ends
    // with the run; outside a run each page is a document of its own.
    void BeginPrintRun() { ++m_nPrintRun; }
    void EndPrintRun();
    void MapPrintCommands();

    // ---- Exports of all files (app/allfiles.cpp) ---------------------------------------------
    // One export over every DNA window: picture sizes '6'..'9', 'A'..'C' and 'n' (the screen),
    // 'a' the current model and curves into each window's generated file, 'c' and 's' the
    // current model or all six models through each window's F3.
    void ExportAllFiles(char code);
    void OnExportCurrentModelAllFiles();
    void OnExportAllModelsAllFiles();
    void OnExport1PRegionStatsAllFiles();
    void OnExport2PRegionStatsAllFiles();
    void ExportRegionStatsAllFiles(bool twoParameter);
    void OnSaveAllDocuments();
    void OnPrintCurrentAndGateWindows();
    void MapAllFilesCommands();

    // The slot of graph k (1-based) on a direct-printed page, in inches: x and y from the
    // top-left corner of the page, height and width, and the text divisor.
    struct PageSlot {
        float x, y, height, width, divisor;
    };
    static PageSlot PrintPageSlot(int orientation, int graphsPerPage, int k);
    // The cell of one graph in the page bitmap of the alternative method.
    struct BitmapCell {
        int width, height;
        float divisor;
        int columns, rows;
    };
    static BitmapCell PageBitmapCell(int orientation, int graphsPerPage);

    // The printer dialog: a printer for the orientation (1 portrait, 2 landscape), or null when
    // cancelled. Unset, the program's print dialog is shown (a PDF file when no printer exists).
    std::function<std::unique_ptr<QPrinter>(int orientation)> m_fnChoosePrinter;
    std::unique_ptr<ccommon::PrintJob> m_pPrintJob;     // the printer context
    std::unique_ptr<QImage> m_hPageBitmap;              // the page bitmap of the alternative method
    int m_nPrintRun = 0;
    int m_bPrinting = 0;
    int m_bRenderToBitmap = 0;
    int m_bFilePrint = 0;
    int m_nGraphsOnPage = 0;
    float m_fGraphColumns = 1.0f;
    float m_fPageSlot[6] = {};
    int m_nGraphPerPage = 1;
    int m_nOrientation = 2;
    int m_nCopies = 1;
    int m_bBWPrint = 1;
    int m_bFinePrint = 0;
    int m_bAltPrintMethod = 0;
    int m_bInvertPrinterYFont = 0;
    float m_fPrintNx = 0.0f;

    // ---- Display ---------------------------------------------------------------------------
    // The current display's copies.
    int m_bDashedTotalFit = 1;
    int m_bCircleDataPoint = 1;
    int m_bRawDataLine = 1;
    int m_bShowData = 1;
    int m_bSummaryErr = 1;
    char m_cInterpChar = 'Y';
    int m_bShowModelName = 1;
    int m_bShowDate = 1;
    int m_bShowGate = 1;
    int m_bShowExclude = 1;
    int m_nCurvePattern[kCurves] = {};
    platform::ColorRef m_crCurveColor[kCurves] = {};
    platform::LogFont m_pFont[kFontElements] = {};              // by font element
    platform::ColorRef m_pFontColor[kFontElements] = {};
    int m_nFontFlag[kFontElements] = {};
    // Every display set.
    int m_nDisplayCurvePattern[kDisplaySets][kCurves] = {};
    platform::ColorRef m_crDisplayCurveColor[kDisplaySets][kCurves] = {};
    DisplayFlagSet m_nDisplayCurveFlags[kDisplaySets];
    platform::LogFont m_pDisplayFont[kFontElements * kDisplaySets] = {};  // element * 4 + set
    platform::ColorRef m_pDisplayFontColor[kFontElements * kDisplaySets] = {};
    float m_fDisplayBox[kPageBoxes * 16] = {};  // box * 16 + edge * 4 + set
    int m_nCurrentDisplay = 1;
    int m_bDisplayChanged = 0;
    int m_nDisplayOption = 0;
    int m_nRenderTarget = 0;

    // ---- Batch and automation --------------------------------------------------------------
    int m_nBatchMode = 0;
    int m_nAutoModel = 4;
    int m_bAlwaysAutoFit = 0;
    int m_bAutoDetectPending = 0;
    int m_bAutoPrint = 0;
    int m_bAutoExport[kAutoExportCount] = {};
    int m_nAutofitShowModel = 2;
    int m_nBatchShowModel = 4;
    int m_nInitialModel = 1;
    int m_nEditModel = 0;

    // ---- Export ----------------------------------------------------------------------------
    char m_szExportFileName[20] = "Tarlon.xls";
    int m_bLongExportNameSaid = 0;  // a statistics name too long to keep was said this run
    char m_szExport1PFileName[20] = "1PData.xls";
    char m_szExport2PFileName[20] = "2PData.xls";
    int m_nPictureType = 3;
    int m_nPictureType1P = 3;
    int m_nPictureType2P = 3;
    char m_szPictureName[260] = {};
    char m_szPictureExt[11] = "JPG";      // "DREPORTPCX" fits with its terminator
    char m_sz1PPictureExt[11] = "JPG";
    char m_sz2PPictureExt[11] = "JPG";
    // Upper-case the type text and set the type from it (any other text becomes "JPG", 3); the
    // first also knows the report picture and sets g_nCurrentExportType.
    void GetPictureTypeCode();
    void GetPictureTypeCode1P();
    void GetPictureTypeCode2P();
    int m_rcExportPicture[4] = {0, 0, 640, 480};  // left, top, right, bottom
    std::string m_strExportExcelPath;
    std::string m_strExport1PPath;
    std::string m_strExport2PPath;
    std::string m_strExportModelsPath;

    // ---- Main window and access ------------------------------------------------------------
    int m_bMaximize = 1;
    int m_rcMainWnd[4] = {0, 0, 640, 480};  // left, top, width, height
    // Holds a placement read from a settings file to what a screen can show: a corner beyond the
    // window's own size starts at 0, then every value within a screen's reach, so that no sum of
    // them overflows.
    static void HoldMainWindowPlacement(int rc[4]);
    int m_bSupervisor = 0;
    int m_bMultiuser = 0;

    // The 30-character model-text field of the [Default_Model] reader and writer.
    char m_szModelText[30] = {};

private:
    bool CheckPeakSet(double g1Mean, double g2Mean, double cv, const char* rangeMsg,
                      const char* cvMsg, const char* orderMsg, bool ratioTest);

    // Section readers (each consumes its header line and one line per key) and writers.
    void ReadPathsSection(SettingsLines& in);
    void ReadPrintingSection(SettingsLines& in);
    void ReadFileTypesSection(SettingsLines& in);
    void ReadFileNamesSection(SettingsLines& in);
    void ReadDataVarsSection(SettingsLines& in, bool userFile);
    void ReadConfidenceLogicSection(SettingsLines& in);
    void ReadGeneralFlagsSection(SettingsLines& in);
    void ReadBatchSection(SettingsLines& in);
    void ReadInterpTextSection(SettingsLines& in);
    void ReadDefaultModelSection(SettingsLines& in);
    void ReadDisplaySection(SettingsLines& in);
    void ReadRegionsSection(SettingsLines& in, int set);
    void ReadDisplayFlagsSection(SettingsLines& in, int set);
    void ReadFontsSection(SettingsLines& in, int set);
    void ReadPageBoxSection(SettingsLines& in, int box, int set);
    void ReadMainWindowSection(SettingsLines& in);
    // The two region statistics files' names, each under its own key after the positional
    // sections.
    void ReadRegionFileNames(const std::string& file);
    void WriteRegionFileNames(std::string& out) const;

    void WritePathsSection(std::string& out) const;
    void WritePrintingSection(std::string& out) const;
    void WriteFileTypesSection(std::string& out) const;
    void WriteFileNamesSection(std::string& out) const;
    void WriteDataVarsSection(std::string& out, bool userFile) const;
    void WriteConfidenceLogicSection(std::string& out) const;
    void WriteGeneralFlagsSection(std::string& out) const;
    void WriteBatchSection(std::string& out) const;
    void WriteInterpTextSection(std::string& out) const;
    void WriteDefaultModelSection(std::string& out);
    void WriteDisplaySection(std::string& out) const;
    void WriteRegionsSection(std::string& out, int set) const;
    void WriteDisplayFlagsSection(std::string& out, int set) const;
    void WriteFontsSection(std::string& out, int set) const;
    void WritePageBoxSection(std::string& out, int box, int set) const;
    void WriteMainWindowSection(std::string& out) const;
};

// From now on SIGTERM and SIGINT end the program through CTarlonApp::EndBySignal on the event
// loop. Once per process; false when the signals could not be taken over.
bool EndProgramOnSignals();
// Whether such a signal has asked the program to end.
bool ProgramEndRequested();
// The one application object.
CTarlonApp& TarlonApp();
// Replaces the application object with a newly constructed one (tests start from it).
void RecreateTarlonApp();
