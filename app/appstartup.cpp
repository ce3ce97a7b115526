// Start-up and shut-down of the application object.
#include "app/tarlonapp.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/appglobals.h"
#include "app/batchdialogs.h"
#include "app/dataobject.h"
#include "app/doctemplate.h"
#include "app/enginecalls.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "c-common/printjob.h"
#include "engine/driver.h"
#include "engine/modelslots.h"
#include "engine/privatefiles.h"
#include "gating/paramseldlg.h"
#include "gating/subtract2pdialog.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "platform/endsignals.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/terminate.h"
#include "document/tarlondoc.h"
#include "platform/postedmessage.h"
#include "view/renderhooks.h"
#include "view/tarlonview.h"

ShellHooks& Shell() {
    static ShellHooks hooks;
    return hooks;
}

SettingsDialogHooks& SettingsDialogs() {
    static SettingsDialogHooks hooks;
    return hooks;
}

namespace {

bool CanOpen(const char* path, const char* mode) {
    std::FILE* f = std::fopen(path, mode);
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// The idle timer of the main window: one pass of the idle work every tick.
constexpr int kIdleIntervalMs = 100;
// How often the protocol folder is looked at for the host's data file.
constexpr int kHostFileIntervalMs = 500;

}  // namespace

bool CTarlonApp::InitInstance(const std::string& commandLine) {
    // Started by the user unless the whole command line is the embedding flag.
    m_lpCmdLine = commandLine;
    m_bUserStarted = (commandLine == "-Embedding" || commandLine == "/Embedding") ? 0 : 1;

    // No object linking exists here. The one document template makes the analysis
    // documents, their views and child frames.
    static DocTemplate docTemplate;
    docTemplate.resourceId = 129;
    docTemplate.createDocument = [] { return new CTarlonDoc; };
    docTemplate.createView = [] { return new CTarlonView; };
    docTemplate.createFrame = [](platform::CDocument* d, platform::CView* v) { return new platform::CChildFrame(d, v); };
    m_pDocTemplate = &docTemplate;
    platform::SetApplicationCommandTarget(this);
    MapAppCommands();
    ConnectShell();

    // The main frame object.
    auto frame = std::make_unique<CMainFrame>(*this);

    // The site settings file must exist.
    const std::string common = platform::KnownFolderPath(platform::KnownFolder::Common);
    TextCopy(g_SupervisorFile, platform::JoinPath(common, "Supervisor.ini"));
    if (!CanOpen(g_SupervisorFile, "rb")) {
        char text[400];
        std::snprintf(text, sizeof text, "Halt! \n\n%s is missing.  \nContact Quillon for assistance", g_SupervisorFile.c_str());
        platform::ShowMessage(text, "Warning!", kMsgOk | kMsgIconExclamation);
        platform::TerminateProgram(1);
    }

    // The desktop folder.
    TextCopy(g_DesktopFolder, platform::KnownFolderPath(platform::KnownFolder::Desktop));

    // The per-user folder, made when missing.
    TextCopy(g_UserFolder, platform::EnsureKnownFolder(platform::KnownFolder::User));
    TextCopy(g_SettingsFile, platform::JoinPath(g_UserFolder, "Tarlon.ini"));
    TextCopy(g_ProgramFolder, platform::KnownFolderPath(platform::KnownFolder::Program));
    // The recent-file list, kept beside the settings file but never in it; a list that cannot be
    // read from there is said once, and the program starts without it. It is said once the host
    // link listens: a host that started the program with nobody at the screen is served while the
    // message waits for a click.
    const std::string recentListProblem = m_RecentFiles.Load(platform::JoinPath(g_UserFolder, "Tarlon.conf"));

    // The main window's placement; a corner beyond the window's own size starts at 0.
    const char* section = "DWindows_WinDrvn_coordinate";
    m_rcMainWnd[0] = platform::GetPrivateProfileInt(section, "Left_WinDrvn_coordinate", 0, g_SettingsFile);
    m_rcMainWnd[1] = platform::GetPrivateProfileInt(section, "Top_WinDrvn_coordinate", 0, g_SettingsFile);
    m_rcMainWnd[2] = platform::GetPrivateProfileInt(section, "Width_WinDrvn_coordinate", 640, g_SettingsFile);
    m_rcMainWnd[3] = platform::GetPrivateProfileInt(section, "Height_WinDrvn_coordinate", 480, g_SettingsFile);
    HoldMainWindowPlacement(m_rcMainWnd);

    // The main window with its bars and menus; it takes dropped files.
    if (!frame->LoadFrame()) return false;
    m_pMainWnd = frame.release();
    // Every repaint of fitted results tells the host's advise loop.
    TheRenderHooks().postDdeAdvise = [this] {
        if (m_pMainWnd) platform::PostMessage(m_pMainWnd, WM_DDE_POST_ADVISE);
    };

    // The command line opens nothing.
    // The data object's class factory.
    // A program the host started closes when the host has released everything it took.
    if (!RegisterDataObjectFactory([this] {
            if (m_pMainWnd) m_pMainWnd->PostClose();
        })) {
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
        return false;
    }

    // The program's data, and its private temporary folder.
    InitApplicationData();
    CreateTempFolder();

    // The linearization file lives in the site folder.
    TextCopy(g_LinearizationFile, platform::JoinPath(common, "dvlinear.ini"));
    TextCopy(g_CnfDir, common);

    // The main window, maximized when it was left so.
    if (m_bMaximize) m_pMainWnd->showMaximized();
    else m_pMainWnd->showNormal();

    // One idle pass now, then one every tick of the idle timer.
    OnIdle(0);
    auto* idle = new QTimer(m_pMainWnd);
    QObject::connect(idle, &QTimer::timeout, m_pMainWnd, [this] {
        OnIdle(1);
        if (m_pMainWnd) m_pMainWnd->UpdateCommandUI();
    });
    idle->start(kIdleIntervalMs);
    // The host data file is looked for on a timer of its own, not on every idle pass.
    auto* hostFile = new QTimer(m_pMainWnd);
    QObject::connect(hostFile, &QTimer::timeout, m_pMainWnd, [this] { PollHostDataFile(); });
    hostFile->start(kHostFileIntervalMs);

    // The DDE server and the caption handler.
    m_pMainWnd->UpdateCommandUI();
    m_pMainWnd->InitDdeServer();
    m_pMainWnd->InstallCaptionSubclass();
    if (!recentListProblem.empty()) platform::ShowMessage(recentListProblem, "Tarlon", kMsgOk | kMsgIconExclamation);
    return true;
}

void CTarlonApp::InitApplicationData() {
    // No region map, and no regions being restored.
    std::memset(&RegionMask2D_Saved, 0, sizeof RegionMask2D_Saved);
    m_bRestoringRegions = 0;

    // The engine's one-time start; its initial curves, background and texts.
    CINIT_COMPUTE();
    cCurveArrays_Saved = cCurveArrays;
    cBkgParams_Saved = cBkgParams;
    cSampleTexts_Saved = cSampleTexts;

    // Layout, counters and batch state start empty.
    m_fGraphColumns = 1.0f;
    m_nRenderTarget = 0;
    m_bLayoutDone = 0;
    m_nGatingDialogState = -1;
    m_nAnalysisDocs = 0;
    m_nDocuments = 0;
    g_BatchLast = -1;
    m_szGateDelimiter[0] = m_szGateDelimiter[1] = '\0';
    g_bBatchGatingPending = 1;

    g_bWindowsNT = 1;

    // The font and colour tables are members (made with the object).
    // The five derived-parameter slots.
    for (int k = 0; k < 5; ++k) {
        cSoftParams_Saved.Term1Const[k] = 10.0f;
        cSoftParams_Saved.Term1Func[k] = -1;
        cSoftParams_Saved.Term1Param[k] = -1;
        cSoftParams_Saved.Operator[k] = -1;
        cSoftParams_Saved.Term2Const[k] = 10.0f;
        cSoftParams_Saved.Term2Func[k] = -1;
        cSoftParams_Saved.Term2Param[k] = -1;
        cSoftParams_Saved.Defined[k] = 0;
    }

    // The progress windows join with the batch.
    // The user's settings, or the site's when the user has none yet.
    std::string startNotes;  // what start-up could not write, said in one box
    if (!CanOpen(g_SettingsFile, "r+b")) {
        const int err = errno;
        if (CanOpen(g_SettingsFile, "rb")) {
            // There and readable, but on a read-only disk or without permission to write: the
            // user's settings are read, and why they cannot be kept is said as the system says it.
            m_bSettingsUnwritable = true;
            std::string why = CannotWriteReason(err, g_SettingsFile.str());
            if (why.empty()) why = std::strerror(err);
            startNotes = "Warning! \n" + g_SettingsFile.str() + " cannot be written: " + why +
                         ".  \nThe changes of this run are not kept.";
            ReadSettingsFile(g_SettingsFile);
        } else {
            char text[640];
            std::snprintf(text, sizeof text, "Warning! \n%s is missing.  \nGet it from %s", g_SettingsFile.c_str(),
                          g_SupervisorFile.c_str());
            platform::ShowMessage(text, "Warning!", kMsgOk | kMsgIconExclamation);
            ReadSettingsFile(g_SupervisorFile);
        }
    } else {
        ReadSettingsFile(g_SettingsFile);
    }
    // The host hands its histograms over in the protocol folder: a folder that could not be made
    // is said, or the host's histograms would go unanswered without a word.
    if (const std::string pro = g_ProtocolDir.str(); !pro.empty() && !std::filesystem::is_directory(pro)) {
        std::error_code ec;
        std::filesystem::create_directories(pro, ec);
        if (ec) {
            std::string why = CannotWriteReason(ec.value(), pro);
            if (why.empty()) why = ec.message();
            if (!startNotes.empty()) startNotes += "\n\n";
            startNotes += "The protocol folder " + pro + " could not be made: " + why +
                          ".\nHistograms the host sends through it cannot be received.";
        }
    }
    if (!startNotes.empty()) platform::ShowMessage(startNotes, "Warning!", kMsgOk | kMsgIconExclamation);

    // The defaults that follow from the settings just read, and the screen.
    InitSystemDefaults();

    // Print state starts clean whatever the settings held.
    m_bPrinting = 0;
    m_bRenderToBitmap = 0;
    m_bFinePrint = 0;
    m_bAltPrintMethod = 0;
    m_bShowData = 1;
    m_bModelDialogOpen = 0;
    m_nGraphsOnPage = 0;
    m_bGateWindowOpened = 0;
    for (int& f : m_bPeakMarkerPending) f = 0;
    cDataFileInfo_Saved.DataMode = 'U';
    cModelSelect_Saved.shell2 = 0;
    cModelSelect_Saved.shell3 = 0;

    // The window is shown by start-up once the data is ready.
    // The display flags and the input engine's start.
    if (m_pMainWnd) m_pMainWnd->SyncDisplayFlags();
    RunInputCore(-1, 1);
    if (m_pMainWnd) m_pMainWnd->SyncDisplayFlags();
}

void CTarlonApp::InitSystemDefaults() {
    // The linearization files beside the program (start-up points them to the site folder).
    TextCopy(g_LinearizationFile, platform::JoinPath(g_ProgramFolder, "dvlinear.ini"));
    // The engine's field is of fixed size: a program folder too deep for it is named, and no cut
    // path (another file's) is read.
    const std::string linearCnf = platform::JoinPath(g_ProgramFolder, "dvlinear.cnf");
    if (platform::PathFitsOrSay(linearCnf, sizeof cFitMisc_Saved.LinearFileName))
        TextCopy(cFitMisc_Saved.LinearFileName, linearCnf);
    else
        TextClear(cFitMisc_Saved.LinearFileName);

    // The data and printing sections of the settings file.
    ReadDataVars();
    ReadPrintingSettings();

    // Automatic printing starts off.
    m_bAutoPrint = 0;

    // The screen.
    int width = 0, height = 0;
    if (QGuiApplication::instance() != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            width = screen->geometry().width();
            height = screen->geometry().height();
        }
    }
    g_rcScreen[0] = 0;
    g_rcScreen[1] = 0;
    g_rcScreen[2] = width;
    g_rcScreen[3] = height;
    g_bNonStandardScreen = ((width == 1600 && height == 1200) || (width == 1024 && height == 768) ||
                            (width == 800 && height == 600) || (width == 640 && height == 480))
                               ? 0
                               : 1;

    // The kept sliced-nuclei factor starts neutral.
    cBkgParams_Saved.KeptSlicedFactor = 1.0f;

    // The engine computes from the defaults the settings placed in the saved blocks.
    cConfidenceLogic = cConfidenceLogic_Saved;
    cModelSelect = cModelSelect_Saved;
    cBkgParams = cBkgParams_Saved;
    cFlagChars = cFlagChars_Saved;
    cMenuPermission = cMenuPermission_Saved;
    cRegionStats = cRegionStats_Saved;
    cCycleStats = cCycleStats_Saved;
    cFitMisc = cFitMisc_Saved;
    cModelSets = cModelSets_Saved;
    cFitArrays = cFitArrays_Saved;
    cFitOptions = cFitOptions_Saved;
    cAnalysisVars = cAnalysisVars_Saved;
    cScaleFlags = cScaleFlags_Saved;
    cTicFlags = cTicFlags_Saved;
    cModelStats = cModelStats_Saved;
    cPeakMarks = cPeakMarks_Saved;
    cAnalysisRange = cAnalysisRange_Saved;
    cExcludeRegions = cExcludeRegions_Saved;
    cModelExtras = cModelExtras_Saved;

    // The default model follows the fit options.
    SetDefaultModelCode();
}

void CTarlonApp::SetDefaultModelCode() {
    FitOptions& o = cFitOptions_Saved;
    if (cFitArrays_Saved.cSlicedNuclei == 'Y') o.OptDebris = 'Y';
    char name[16] = {};
    CMODEL_CODE(o.OptDebris, cFitArrays_Saved.cSlicedNuclei, o.OptAggregates, o.OptAnCV, o.OptG2CV, o.OptAddedCV,
                o.OptG2G1, cFitArrays_Saved.iSOrder, name, sizeof name);
    std::memcpy(g_ModelCharacteristics.Name[0], name, 16);
    std::memcpy(cModelSets_Saved.SlotCodeText(1), name, 16);
}

int CTarlonApp::ExitInstance(int exitCode) {
    // The main window's placement goes into the settings with everything else.
    if (m_pMainWnd) m_pMainWnd->OnDestroy();

    // The settings are written for the next start, and the recent files a batch left in memory.
    // A file start-up found it could not write (and said so) is left as it is while that holds.
    if (g_SettingsFile[0] != '\0' && (!m_bSettingsUnwritable || CanOpen(g_SettingsFile, "r+b")))
        WriteSettingsFile(g_SettingsFile);
    m_RecentFiles.Flush();

    // The host waits for this program: resume it once, and once per host document.
    if (FindHostProcess()) {
        ResumeHostProcess(g_szHostPid);
        for (int i = 0; i < g_nHostDocsOpened; ++i) ResumeHostProcess(g_szHostPid);
    }

    // The list-mode events.
    if (Shell().freeEventArrays) Shell().freeEventArrays();
    cFreeDynamic_Ydat();
    // A Parameter Selection still open goes with the program (its windows go with the frame).
    delete g_pParamSelDlg;
    // So does a subtraction dialog (the documents it changed keep what they show).
    delete m_pSubtract2P;
    m_pSubtract2P = nullptr;
    // And the batch progress window, a window of this program's run.
    delete m_pBatchProgress;
    m_pBatchProgress = nullptr;

    // The host's objects go back before their factory does.
    if (m_pMainWnd) m_pMainWnd->CloseLink();
    RevokeDataObjectFactory();

    // The private temporary folder and what is in it.
    DeleteTempFolder();

    // The printer goes; a page still being filled is printed rather than lost (a page bitmap
    // only when a printer was chosen already: no print dialog at the end).
    if (m_nGraphsOnPage > 0 && (m_pPrintJob || !m_bAltPrintMethod)) EndPrintJob();
    m_pPrintJob.reset();
    m_hPageBitmap.reset();

    // The windows go last: the active child first, then the main window.
    if (m_pMainWnd) {
        if (platform::CChildFrame* child = m_pMainWnd->MDIGetActive()) child->close();
        CMainFrame* frame = m_pMainWnd;
        m_pMainWnd = nullptr;
        delete frame;
    }
    if (platform::ApplicationCommandTarget() == this) platform::SetApplicationCommandTarget(nullptr);
    return exitCode;
}

namespace {
bool g_endRequested = false;
}  // namespace

bool EndProgramOnSignals() {
    return platform::EndOnSignals([] {
        g_endRequested = true;
        TarlonApp().EndBySignal();
    });
}

bool ProgramEndRequested() { return g_endRequested; }

void CTarlonApp::EndBySignal() {
    m_bEndingBySignal = 1;
    // The batch's loop hears this between files, the list-mode batch before it posts the next.
    if (m_nBatchMode >= 1) {
        m_bBatchCancelRequested = 1;
        LogBatchLine("Ended by the system (SIGTERM or SIGINT) after " + std::string(TextView(cDataFileInfo_Saved.DataFileTitle)) +
                     ", file " + std::to_string(g_BatchIndex + 1) + " of " + std::to_string(g_BatchLast + 1));
    }
    QCoreApplication::exit(0);
}

bool CTarlonApp::OnIdle(long) {
    // Placeholder windows left by opening a data file as a document.
    ClosePlaceholderWindow();
    // Watch mode goes on with its list while no host is there to hand over data.
    if (g_bWatchMode && Shell().watchModeNextFile && !FindHostProcess()) Shell().watchModeNextFile();
    return false;
}

// ---------------------------------------------------------------------------------------------
// The temporary document folder
// ---------------------------------------------------------------------------------------------

namespace {
// The folder above tmp_trln_dir: private to this user and this run, and held (locked) while the
// program runs, so that another copy's start-up can tell it from one a killed copy left.
std::string& TempParent() {
    static std::string parent;
    return parent;
}
int& TempParentLock() {
    static int lock = -1;
    return lock;
}
}  // namespace

void CTarlonApp::CreateTempFolder() {
    g_TempFolder.clear();
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    const std::string prefix = "tarlon-" + std::to_string(::getuid()) + "-";
    // The document copies of copies that were killed (or crashed) go now.
    platform::RemoveUnheldFolders(base.string(), prefix, "tmp_trln_dir", ".trln");
    std::string pattern;
    const int lock = platform::MakeHeldFolder(base.string(), prefix, pattern);
    if (lock < 0) return;
    const std::filesystem::path folder = std::filesystem::path(pattern) / "tmp_trln_dir";
    std::filesystem::create_directory(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::remove(pattern, ec);
        platform::ReleaseHeldFolder(lock);
        return;
    }
    TempParentLock() = lock;
    TempParent() = pattern;
    TextCopy(g_TempFolder, folder.string());
    platform::SetPrivateTempFolder(g_TempFolder);
}

void CTarlonApp::DeleteTempFolder() {
    if (g_TempFolder[0] == '\0') return;
    std::error_code ec;
    const std::filesystem::path folder(g_TempFolder.str());
    if (!std::filesystem::is_directory(folder, ec)) return;
    // Only the document copies go; a folder that still holds something else stays.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::error_code rmEc;
        if (ext == ".trln" && entry.is_regular_file(rmEc)) std::filesystem::remove(entry.path(), rmEc);
    }
    std::filesystem::remove(folder, ec);
    if (!TempParent().empty()) std::filesystem::remove(TempParent(), ec);
    TempParent().clear();
    platform::ReleaseHeldFolder(TempParentLock());
    TempParentLock() = -1;
    g_TempFolder.clear();
    platform::SetPrivateTempFolder({});
}
