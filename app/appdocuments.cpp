// Documents the application makes, the display switch, and the hooks the documents and views
// call in the shell.
#include "app/tarlonapp.h"

#include <QMdiArea>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/dataload.h"
#include "app/doctemplate.h"
#include "app/docaccess.h"
#include "app/enginecalls.h"
#include "app/filenamedialogs.h"
#include "app/g2g1ratiodialog.h"
#include "app/helpwindow.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "document/docfile.h"
#include "document/modeldialogkinds.h"
#include "document/tarlondoc.h"
#include "engine/choices.h"
#include "engine/panel.h"
#include "engine/wholefile.h"
#include "gating/paramseldlg.h"
#include "gating/subtract2pdialog.h"
#include "gating/regionsetup.h"
#include "platform/displaytext.h"
#include "platform/dialogtable.h"
#include "platform/messagebox.h"
#include "view/renderhooks.h"
#include "app/dataload.h"
#include "view/tarlonview.h"

CTarlonDoc* CTarlonApp::ActiveDocument() const {
    if (m_pMainWnd == nullptr) return nullptr;
    platform::CChildFrame* child = m_pMainWnd->MDIGetActive();
    return child ? dynamic_cast<CTarlonDoc*>(child->GetActiveDocument()) : nullptr;
}

void CTarlonApp::NewDocument(const char* title, int mode) {
    // The next document takes the mode; the template makes document, view and frame.
    g_nNewDocMode = mode;
    OnFileNew();
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr) return;

    // The document's number and title, also on its frame.
    ++m_nDocSerial;
    doc->m_nDocNumber = m_nDocSerial;
    doc->SetTitle(title ? title : "");
    if (platform::CChildFrame* child = m_pMainWnd->MDIGetActive()) child->setWindowTitle(platform::DisplayText(title ? title : ""));
    m_bLayoutDone = 0;
    ++m_nDocuments;

    // A fresh result panel.
    doc->m_pRegionStats->PanelLineCount = 0;
    // The axes belong to their document: the scale a user set on the last document (which the
    // shared blocks still hold) is not the new one's. The new document takes the shared blocks
    // after this, so both start from the default linear axis at scale 1.
    YScaleFactor(cPeakParams_Saved) = 1.0;
    LogYScale(cFitWeights_Saved) = 0;
    YScaleFactor(*doc->m_pPeakParams) = 1.0;
    LogYScale(*doc->m_pFitWeights) = 0;

    // Marked modified unless saving is not asked.
    doc->SetModifiedFlag(g_bSuppressSavePrompt == 0);
}

void CTarlonApp::ForgetWindow(CTarlonDoc* doc, platform::CChildFrame* frame) {
    // The model dialog's owner.
    if (m_pModelDialogDoc == doc) {
        m_pModelDialogDoc = nullptr;
        m_bModelDialogOpen = 0;
    }
    if (g_pActiveDoc == doc) g_pActiveDoc = nullptr;
    // The subtraction's partners, chosen or picked.
    OnDocumentClosing(doc);
    if (frame == nullptr) return;
    if (g_pPositive2PFrame == frame) g_pPositive2PFrame = nullptr;
    if (g_pNegative2PFrame == frame) g_pNegative2PFrame = nullptr;
    // Projection links of the other windows.
    if (m_pMainWnd == nullptr) return;
    for (platform::CChildFrame* child : m_pMainWnd->Children()) {
        auto* other = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
        if (other == nullptr || other == doc) continue;
        if (other->m_pProjectionFrame == frame) other->m_pProjectionFrame = nullptr;
        if (other->m_pSource2PFrame == frame) other->m_pSource2PFrame = nullptr;
        if (other->m_pGateFrame == frame) other->m_pGateFrame = nullptr;
    }
}

void CTarlonApp::OnFileNew() {
    if (m_pMainWnd == nullptr || m_pDocTemplate == nullptr) return;
    platform::CDocument* doc = m_pDocTemplate->createDocument();
    platform::CView* view = m_pDocTemplate->createView();
    platform::CChildFrame* frame = m_pDocTemplate->createFrame(doc, view);
    if (auto* d = dynamic_cast<CTarlonDoc*>(doc)) d->m_pChildFrame = frame;
    doc->OnNewDocument();
    m_pMainWnd->AddChild(frame);
    view->OnInitialUpdate();
}

void CTarlonApp::AfterFileLoaded() {
    // One more analysis document.
    if (m_nAnalysisDocs < 0) m_nAnalysisDocs = 0;
    ++m_nAnalysisDocs;
    // The DNA walk of a gated file has ended: its last document holds nothing.
    if (cGateCounters_Saved.DnaRunEnd != 0) {
        if (platform::CChildFrame* child = m_pMainWnd ? m_pMainWnd->MDIGetActive() : nullptr) child->close();
        return;
    }
    // A gate or region window ends here.
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr) return;
    if (doc->m_nMode < 1) return;
    doc->m_pRegionStats->PanelLineCount = 0;
    // The new window is drawn again, and marked modified unless saving is not asked, as the
    // last tile or cascade request left the windows.
    if (!g_bDeferAutoAnalysis) {
        if (auto* view = dynamic_cast<CTarlonView*>(m_pMainWnd->MDIGetActive()->GetActiveView())) {
            if (g_bViewObjectsTiled == 1) view->TileViewObjects();
            else view->CascadeViewObjects();
        }
    }
    // The automatic analysis joins with its own code. The cycle detection is asked for by
    // the last DNA window of a file only; the batch defers it for the others.
    if (cFlagChars_Saved.AutoDetectCycle == 'Y' && !g_bDeferAutoAnalysis) m_bAutoDetectPending = 1;
    if (Shell().runAutoAnalysis) Shell().runAutoAnalysis();
    // Batch mode 2 (from the settings file) closes each analysis window once it is done.
    if (m_nBatchMode == 2) {
        if (platform::CChildFrame* child = m_pMainWnd->MDIGetActive()) child->close();
    }
}

// ---------------------------------------------------------------------------------------------
// The display switch
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ApplyDisplay() { ApplyDisplayToActiveDoc(); }

void CTarlonApp::ApplyDisplayToActiveDoc() {
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr || m_nAnalysisDocs < 1) return;
    if (m_nCurrentDisplay < 1 || m_nCurrentDisplay > kDisplaySets) m_nCurrentDisplay = 1;
    if (doc->m_nDisplayNumber != m_nCurrentDisplay) {
        doc->m_nDisplayNumber = m_nCurrentDisplay;
        g_nDisplayIndex = m_nCurrentDisplay - 1;
        m_bDisplayChanged = 1;
        SwitchDisplay();
    }
    g_bHostAdvisePending = 1;
    // The host's first result block is not refreshed here from the saved result block: every fit
    // already stores it, and after an AutoFit of a host document the saved block holds the last
    // confidence model fitted, not the result the host was given. Activating a window or changing
    // the display must leave the record the host read, and the dump End writes, unchanged.
    doc->UpdateScales(false);
}

void CTarlonApp::SwitchDisplay() {
    const int d = m_nCurrentDisplay;
    if (d < 1 || d > kDisplaySets) return;
    const int set = d - 1;
    // Fonts and colours, all but the axis element.
    for (int e = 0; e < kFontElements; ++e) {
        if (e == 8) continue;
        m_pFont[e] = m_pDisplayFont[e * kDisplaySets + set];
        m_pFontColor[e] = m_pDisplayFontColor[e * kDisplaySets + set];
    }
    // Page boxes.
    float* boxes[kPageBoxes] = {g_GraphBox, g_NoterrGraphBox, g_DataBox, g_NoterrDataBox, g_InterpBox, g_SummaryBox};
    for (int b = 0; b < kPageBoxes; ++b) {
        for (int edge = 0; edge < 4; ++edge) boxes[b][edge] = m_fDisplayBox[b * 16 + edge * 4 + set];
    }
    // Curves.
    const DisplayFlagSet& flags = m_nDisplayCurveFlags[set];
    m_bDashedTotalFit = flags.DashedTotalFit;
    m_bCircleDataPoint = flags.CircleDataPoint;
    m_bRawDataLine = flags.RawDataLine;
    for (int c = 0; c < kCurves; ++c) {
        m_nCurvePattern[c] = m_nDisplayCurvePattern[set][c];
        m_crCurveColor[c] = m_crDisplayCurveColor[set][c];
    }
    // The current switches, and the display's flags in the active document's block copies
    // and in the saved blocks, so that its drawing and its result texts follow the display.
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr || m_nAnalysisDocs < 1) return;
    const char shade = flags.Shadechar[0];
    const int16_t shadeMode = shade == 'S' || shade == 'N' ? 1 : 2;
    const int16_t shadeStyle = shade == 'S' ? 2 : shade == 'N' ? 1 : 2;
    const auto tic = [](int v) { return static_cast<int16_t>(v); };
    for (int copy = 0; copy < 2; ++copy) {
        FlagChars& fc = copy == 0 ? *doc->m_pFlagChars : cFlagChars_Saved;
        AnalysisVars& av = copy == 0 ? *doc->m_pAnalysisVars : cAnalysisVars_Saved;
        CurveSelect& cs = copy == 0 ? *doc->m_pCurveSelect : cCurveSelect_Saved;
        ShowFlags& sf = copy == 0 ? *doc->m_pShowFlags : cShowFlags;
        TicFlags& tf = copy == 0 ? *doc->m_pTicFlags : cTicFlags_Saved;
        ScaleFlags& sc = copy == 0 ? *doc->m_pScaleFlags : cScaleFlags_Saved;
        fc.NFormat = flags.NFormat[0];
        av.Shadechar = shade;
        av.iShadeMode = shadeMode;
        cs.ShadeStyle = shadeStyle;
        sf.ToShowData = static_cast<int16_t>(flags.ToShowData);
        av.errchar = flags.errchar[0];
        av.interpchar = flags.interpchar[0];
        av.summaryerr = static_cast<int16_t>(flags.summaryerr);
        tf.X5_onscreen = tic(flags.X5_onscreen);
        tf.X10_onscreen = tic(flags.X10_onscreen);
        tf.Minor_tic_onscreen = tic(flags.Minor_tic_onscreen);
        sc.X5Copy = flags.X5_onscreen != 0 ? 1 : 0;
        sc.X10Copy = flags.X10_onscreen != 0 ? 1 : 0;
    }
    cFlagChars_Saved.CurrentDisplay = d;
    m_bShowData = flags.ToShowData;
    m_cInterpChar = flags.interpchar[0];
    m_bSummaryErr = flags.summaryerr;
    m_bShowModelName = flags.ShowModelName;
    m_bShowDate = flags.ShowDate;
    m_bShowGate = flags.ShowGate;
    m_bShowExclude = flags.ShowExclude;
    // Results on show are written again in the new number format. Only the result panel is
    // rebuilt from the statistics already held: running the fit engine again here would take a
    // step of the fit and change the results the host and the reports were given.
    if (states_Saved == 6004 || states_Saved == 8001) {
        const auto ended = states_Saved;
        doc->RestoreCoreState();
        LoadWorkBlocks();
        cRegionStats.lgPanelValid = 1;
        CRESULT_PANEL();
        StoreWorkBlocks();
        // The panel leaves the engine pointed at its next step; the document's fit stays ended,
        // or a window that gains the focus would show its histogram without its fit.
        states_Saved = ended;
        doc->StoreCoreState();
    }
}

// ---------------------------------------------------------------------------------------------
// The shell's hooks for the documents and views
// ---------------------------------------------------------------------------------------------

std::string DocumentNameFromTitle(const std::string& title) {
    // The data file's title comes from outside: a blank becomes "_", "*" becomes "x" and "/"
    // becomes "div" (the names saved analyses already carry), and whatever else could change the
    // folder the name lands in ('\\', NUL, control characters) becomes "_".
    std::string out;
    for (unsigned char c : title) {
        if (c == ' ') out += '_';
        else if (c == '*') out += 'x';
        else if (c == '/') out += "div";
        else if (c == '\\' || c < 0x20 || c == 0x7f) out += '_';
        else out += static_cast<char>(c);
    }
    if (out.empty() || out == "." || out == "..") out = "_";
    return out;
}

namespace {

// `proposed` in `folder` (the user folder when none is set), or, when a file has that name, the
// first of "<name>.0.Trln", "<name>.1.Trln", ... that none has.
std::string FreeDocumentPath(const std::string& folder, const std::string& proposed) {
    const std::string dir = folder.empty() ? g_UserFolder.str() : folder;
    std::string stem = proposed;
    if (const std::size_t dot = stem.rfind(".Trln"); dot != std::string::npos && dot + 5 == stem.size()) stem.resize(dot);
    return (std::filesystem::path(dir) / (FreeNameStem(dir, stem, ".Trln", true, 0) + ".Trln")).string();
}

}  // namespace

void CTarlonApp::ConnectShell() {
    // The active document is the document of the main window's active child.
    Documents().activeDocument = [this]() -> CTarlonDoc* {
        if (CTarlonDoc* doc = ActiveDocument()) return doc;
        return m_pMainWnd ? nullptr : g_pActiveDoc;
    };
    ConnectDocumentAccess();
    WireEngineCalls();

    DocumentShellHooks& doc = DocumentShell();
    doc.saveAnalysisFile = [this](const std::string& name) {
        MakeUniqueDocumentName(name.c_str());
        return m_strCurrentFile;
    };
    doc.chooseDocumentFile = [this](CTarlonDoc&, const std::string& folder, const std::string& proposed) {
        // The save a batch or watch run makes of each document has nobody to answer a dialog:
        // the document takes the name proposed for it, or the next free one, never a file that
        // is there. A save the user asks for meanwhile (Ctrl+S in watch mode) still asks.
        if (m_bSavingRunDocument) return FreeDocumentPath(folder, proposed);
        CExportTrlnDlg dlg(folder, proposed, m_pMainWnd);
        dlg.DoModal();
        return g_bTrlnDlgCancelled ? std::string() : dlg.Path();
    };
    InstallDocumentFile();
    ConnectPictureServices();
    ConnectBatch();
    ConnectRecentFiles();
    // The dialogs' Help buttons show the program's help page at their topic.
    platform::DialogHelp() = [this](int context) { ShowHelpWindow(m_pMainWnd, HelpTopicOfContext(context)); };

    doc.askCloseAllPrevWindows = [this] { AskCloseAllPrevWindows(); };
    doc.restoreGatingWindow = [] {
        if (g_pParamSelDlg != nullptr && g_pParamSelDlg->HasWindow()) {
            g_pParamSelDlg->showNormal();
            g_pParamSelDlg->raise();
        }
    };

    // The views' region and gate set-up.
    InstallRegionSetup();

    ShellHooks& shell = Shell();
    shell.paramSelExists = [] { return g_pParamSelDlg != nullptr; };
    shell.paramSelCallOnOK = [] {
        if (g_pParamSelDlg != nullptr) g_pParamSelDlg->CallOnOK();
    };
    shell.showGatingDialog = [this] {
        // The main window keeps the keys it was activated for.
        if (g_pParamSelDlg != nullptr && g_pParamSelDlg->m_bMinimized && m_nGatingDialogState >= 0)
            g_pParamSelDlg->ComeForward();
    };
    shell.freeEventArrays = [] {
        if (g_pParamSelDlg != nullptr) g_pParamSelDlg->FreeListModeData();
    };
    shell.editG2G1Ratio = [this] { return RunG2G1RatioDialog(m_pMainWnd); };
    doc.openDataFile = [this](const char* folder, const char* name, const char* shortName) {
        OpenDataFile(folder, name, shortName);
    };
    doc.hasActiveChild = [this] { return m_pMainWnd && m_pMainWnd->MDIGetActive() != nullptr; };
    doc.maximizeActiveChild = [this] {
        if (m_pMainWnd)
            if (platform::CChildFrame* child = m_pMainWnd->MDIGetActive()) child->showMaximized();
    };
    doc.closePreviousWindows = [this](platform::CChildFrame* keep) { CloseAllWindowsBut(keep); };
    doc.resetProjection = [this](platform::CChildFrame* frame) { ResetProjection(frame); };
    doc.clearProjection = [this](platform::CChildFrame* frame) { ClearProjection(frame); };
    doc.documentClosing = [this](CTarlonDoc* closing) { OnDocumentClosing(closing); };
    doc.activeView = [this]() -> CTarlonView* {
        if (m_pMainWnd == nullptr) return nullptr;
        platform::CChildFrame* child = m_pMainWnd->MDIGetActive();
        return child ? dynamic_cast<CTarlonView*>(child->GetActiveView()) : nullptr;
    };
}

// test seam: the start-up test's check that every hook the program needs is set
std::vector<std::string> MissingStartupHooks() {
    std::vector<std::string> missing;
    const auto need = [&missing](bool set, const char* name) {
        if (!set) missing.emplace_back(name);
    };
    const DocumentShellHooks& doc = DocumentShell();
    need(static_cast<bool>(doc.saveAnalysisFile), "DocumentShell.saveAnalysisFile");
    need(static_cast<bool>(doc.chooseDocumentFile), "DocumentShell.chooseDocumentFile");
    need(static_cast<bool>(doc.loadDocumentFile), "DocumentShell.loadDocumentFile");
    need(static_cast<bool>(doc.openDataFile), "DocumentShell.openDataFile");
    need(static_cast<bool>(doc.hasActiveChild), "DocumentShell.hasActiveChild");
    need(static_cast<bool>(doc.maximizeActiveChild), "DocumentShell.maximizeActiveChild");
    need(static_cast<bool>(doc.closePreviousWindows), "DocumentShell.closePreviousWindows");
    need(static_cast<bool>(doc.activeView), "DocumentShell.activeView");
    need(doc.resetProjection && doc.clearProjection, "DocumentShell: the projection links");
    need(static_cast<bool>(doc.documentClosing), "DocumentShell.documentClosing");
    need(static_cast<bool>(Documents().activeDocument), "Documents.activeDocument");
    need(static_cast<bool>(Documents().blocksOf), "Documents.blocksOf");
    need(static_cast<bool>(Shell().editG2G1Ratio), "Shell.editG2G1Ratio");
    need(static_cast<bool>(platform::DialogHelp()), "DialogHelp");
    need(HasInputRunCountersReader(), "the input engine's run counters");
    need(static_cast<bool>(TheRenderHooks().postDdeAdvise), "RenderHooks.postDdeAdvise");
    const ViewHooks& view = TheViewHooks();
    need(view.set1PGateFromRect && view.set1PRegionFromRect && view.set2PGateFromVertices &&
             view.set2PRegionFromVertices && view.updateGatingDialog && view.gatingWindowExists &&
             view.gatingWindowWantsShow && view.restoreGatingWindow && view.raiseGatingWindow && view.clearGateEverything1P &&
             view.clearGateEverything2P && view.onGate1PRegionDeleted && view.onGate2PRegionDeleted,
         "ViewHooks: the region set-up");
    need(static_cast<bool>(TheViewHooks().chooseStatsFile), "ViewHooks.chooseStatsFile");
    need(static_cast<bool>(TheViewHooks().chooseAllExportFile), "ViewHooks.chooseAllExportFile");
    need(static_cast<bool>(SettingsDialogs().reviseDefaultModel), "SettingsDialogs.reviseDefaultModel");
    need(static_cast<bool>(SettingsDialogs().reviseConfidenceLogic), "SettingsDialogs.reviseConfidenceLogic");
    need(static_cast<bool>(doc.askCloseAllPrevWindows), "DocumentShell.askCloseAllPrevWindows");
    need(static_cast<bool>(doc.updateBatchProgress), "DocumentShell.updateBatchProgress");
    need(static_cast<bool>(TheRenderHooks().modifyingAllDocs), "RenderHooks.modifyingAllDocs");
    need(static_cast<bool>(doc.restoreGatingWindow), "DocumentShell.restoreGatingWindow");
    need(static_cast<bool>(doc.addRecentFile), "DocumentShell.addRecentFile");
    need(static_cast<bool>(platform::CChildFrame::CaptionPressed()), "CChildFrame::CaptionPressed");
    need(Shell().paramSelExists && Shell().paramSelCallOnOK && Shell().showGatingDialog && Shell().freeEventArrays,
         "Shell: the Parameter Selection window");
    need(Shell().openNextFileFromMessage && Shell().startBatch && Shell().onParameterSelectionDone &&
             Shell().watchModeNextFile && Shell().runAutoAnalysis,
         "Shell: the batch");
    const EngineCalls& e = Engine();
    need(e.cInputDriver && e.SetSavedHistogramKind && e.CFILL_DDEDATA && e.CSTORE_CYCLE_STATS &&
             e.CSTORE_REGION_STATS && e.CSTORE_REGION2P_STATS && e.CFILL_REGION2PMAP,
         "Engine calls");
    for (int code : {MODEL_ONE_CYCLE, MODEL_TWO_CYCLES, MODEL_THREE_CYCLES, MODEL_STANDARD_DNA, MODEL_APOPTOTIC,
                     MODEL_ANEUPLOID, MODEL_DIPLOID, MODEL_SYNCHRONOUS_S, MODEL_BACKGROUND, MODEL_G1_SEARCH,
                     MODEL_EXCLUDE}) {
        if (!FindModelDialogKind(code)) missing.push_back("model dialog " + std::to_string(code));
    }
    return missing;
}
