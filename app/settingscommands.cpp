// The application's settings commands: the Display, Labels and Layout dialogs, the drawn-model
// selector, the linearization file and the supervisor settings behind their password.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/displaydialog.h"
#include "app/labelsdialog.h"
#include "app/layoutdialog.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/supervisordialogs.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "platform/displaytext.h"
#include "platform/folders.h"
#include "platform/commondialogs.h"
#include "platform/messagebox.h"
#include "platform/supervisorpassword.h"
#include "res/commands.h"

namespace {

constexpr const char* kNotAuthorized = "Not Authorized to Proceed this task";

// The four page boxes the Layout dialog edits, as indexes of the display tables.
constexpr int kGraphBox = 0, kNoterrGraphBox = 1, kDataBox = 2, kNoterrDataBox = 3, kInterpBox = 4, kSummaryBox = 5;

// Returns the live global array, not a copy, so a write through the pointer changes the layout in
// force. The order of the table must follow the box constants above, and `box` is not checked: it
// must lie in 0..kPageBoxes-1.
float* CurrentBox(int box) {
    float* boxes[kPageBoxes] = {g_GraphBox, g_NoterrGraphBox, g_DataBox, g_NoterrDataBox, g_InterpBox, g_SummaryBox};
    return boxes[box];
}

// A page box (Top, Bottom, Left, Right) as the dialog's rectangle (left, top, right, bottom).
LayoutRect ToRect(const float* box) { return {box[2], box[0], box[3], box[1]}; }

}  // namespace

void CTarlonApp::MapSettingsCommands() {
    using platform::CCmdUI;
    // Shared by the commands that work on the active document: they are enabled only while that
    // document is a DNA histogram and at least one analysis document is counted.
    const auto analysisDoc = [this](CCmdUI& ui) {
        const CTarlonDoc* doc = ActiveDocument();
        ui.Enable(doc != nullptr && doc->m_nMode == kModeDnaHistogram && m_nAnalysisDocs >= 1);
    };
    // The Display dialog edits what an analysis document shows.
    MapCommand(cmd::ID_DISPLAY, [this] { RunDisplayDialog(); }, analysisDoc);
    MapCommand(cmd::ID_LABELS_FONTS, [this] { OnLabelsFonts(); }, analysisDoc);
    // The two layout commands differ only in the last argument: 1 edits the standard graph and
    // data boxes, 0 the kNoterr pair. The summary and interpretation flags are read when the
    // command runs, not when it is mapped.
    MapCommand(
        cmd::ID_POST_CONFIDENCE_LAYOUT,
        [this] { RunLayoutDialog(cAnalysisVars_Saved.summaryerr != 0, cAnalysisVars_Saved.interpchar == 'Y', 1); },
        analysisDoc);
    MapCommand(
        cmd::ID_ALT_CONFIDENCE_LAYOUT,
        [this] { RunLayoutDialog(cAnalysisVars_Saved.summaryerr != 0, cAnalysisVars_Saved.interpchar == 'Y', 0); },
        analysisDoc);
    MapCommand(cmd::ID_CHOOSE_LINEARIZATION_FILE, [this] { OnChooseLinearizationFile(); });
    MapCommand(cmd::ID_SUPERVISORY_SETTINGS, [this] { OnSupervisorySettings(); });
    // The default models and the confidence logic are shared by every document: no document
    // needed, only their dialogs.
    for (int n = 1; n <= 6; ++n) {
        // `n` is captured by value, so each command keeps its own number: for n = 3 the id is
        // ID_REVISE_MODEL_1 + 2 and the hook gets 3. The six ids must therefore be consecutive.
        // The handler calls the hook directly and relies on the enabling test, which wants the
        // hook to be set.
        MapCommand(
            cmd::ID_REVISE_MODEL_1 + n - 1, [n] { SettingsDialogs().reviseDefaultModel(n); },
            [](CCmdUI& ui) { ui.Enable(static_cast<bool>(SettingsDialogs().reviseDefaultModel)); });
    }
    MapCommand(cmd::ID_CONFIDENCE_LOGIC, [this] { OnReviseConfidenceLogic(); },
               [](CCmdUI& ui) { ui.Enable(static_cast<bool>(SettingsDialogs().reviseConfidenceLogic)); });
}

// ---------------------------------------------------------------------------------------------
// The drawn-model selector
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ToggleAutoLevel() {
    if (m_nAnalysisDocs < 1) return;
    int16_t& selector = cModelSelect_Saved.iDrawnSlot;
    // Any value but 7 turns into 7, and 7 turns into 0: a selector at 3 goes to 7 and at the next
    // call to 0, so the 3 is not restored.
    selector = selector == 7 ? 0 : 7;
    // Switching off ends here; only switching on may start a fit, and then only when the
    // document's model sets have lgConfidenceDue set.
    if (selector != 7) return;
    // The document's current model slot, as the view reads it (its copy of the model sets).
    if (CTarlonDoc* doc = ActiveDocument(); doc != nullptr && doc->m_pModelSets->lgConfidenceDue != 0) doc->AutoFit2();
}

// ---------------------------------------------------------------------------------------------
// Display, labels and layout
// ---------------------------------------------------------------------------------------------

void CTarlonApp::RunDisplayDialog() {
    CDisplayDialog dlg(ActiveDocument());
    dlg.DoModal();
}

void CTarlonApp::OnLabelsFonts() {
    CTarlonDoc* doc = ActiveDocument();
    // Tested here as well as in the menu's enabling test, because the dialog takes the document by
    // reference.
    if (m_nAnalysisDocs < 1 || doc == nullptr) return;
    LabelsDialog dlg(*doc);
    if (dlg.DoModal() != platform::IDOK) return;
    // The texts, each within its field.
    TextCopy(doc->m_pSampleTexts->SampleDescription, platform::StoredText(dlg.m_strTitle, sizeof doc->m_pSampleTexts->SampleDescription - 1));
    TextCopy(doc->m_pSampleTexts->XAxisLabel, platform::StoredText(dlg.m_strXLabel, sizeof doc->m_pSampleTexts->XAxisLabel - 1));
    TextCopy(doc->m_pFitWeights->CountAxisLabel, platform::StoredText(dlg.m_strYLabel, sizeof doc->m_pFitWeights->CountAxisLabel - 1));
    // The gate text is stored before the delimiter is handled, so the replacement below works on
    // what was just typed and not on the document's earlier string.
    TextCopy(doc->m_szGateString, platform::StoredText(dlg.m_strGate, sizeof doc->m_szGateString - 1));
    // A new delimiter replaces the old one between the document's gates.
    const char oldDelimiter = doc->m_szGateDelimiter[0];
    const std::string delimiter = platform::StoredText(dlg.m_strDelimiter);
    // An empty entry keeps the delimiter in use. Otherwise only the first character counts, and it
    // goes to the document and to the application, whose copy is the one written to the settings
    // file.
    if (!delimiter.empty()) {
        TextCopy(doc->m_szGateDelimiter, delimiter.substr(0, 1));
        TextCopy(m_szGateDelimiter, delimiter.substr(0, 1));
        const char newDelimiter = delimiter[0];
        // With '/' before and ';' now, "A/B" becomes "A;B". Each occurrence of the old character
        // is replaced, wherever it stands in the string. With no old delimiter there is nothing to
        // look for.
        if (oldDelimiter != '\0' && newDelimiter != oldDelimiter)
            std::replace(std::begin(doc->m_szGateString),
                         std::begin(doc->m_szGateString) + TextView(doc->m_szGateString).size(), oldDelimiter,
                         newDelimiter);
    }
    // The dialog numbers its text elements in its own order; kAppElement translates that to the
    // application's index. Fonts and colors are stored in the application and not in the document,
    // unlike the texts above.
    for (int e = 0; e < LabelsDialog::kElements; ++e) {
        const int element = LabelsDialog::kAppElement[static_cast<std::size_t>(e)];
        m_pFont[element] = dlg.m_Font[static_cast<std::size_t>(e)];
        m_pFontColor[element] = dlg.m_Color[static_cast<std::size_t>(e)];
    }
    g_bHostAdvisePending = 1;
    doc->UpdateScales(false);
}

// Loads the current page boxes into the dialog and, on OK, stores them clamped. `standard` selects
// which graph and data boxes are edited; the interpretation and summary boxes exist once and are
// shared by both layouts.
void CTarlonApp::RunLayoutDialog(int summary, int interpretation, int standard) {
    const int graphBox = standard ? kGraphBox : kNoterrGraphBox;
    const int dataBox = standard ? kDataBox : kNoterrDataBox;
    LayoutDialog dlg;
    dlg.m_bShowData = m_bShowData ? 1 : 0;
    // The summary is shown, and its button offered, only in the standard layout; the same holds
    // for the interpretation below.
    dlg.m_bShowSummary = dlg.m_bSummaryButton = summary && standard ? 1 : 0;
    dlg.m_bShowInterp = dlg.m_bInterpButton = interpretation && standard ? 1 : 0;
    dlg.m_rcGraph = ToRect(CurrentBox(graphBox));
    dlg.m_rcData = ToRect(CurrentBox(dataBox));
    dlg.m_rcInterp = ToRect(CurrentBox(kInterpBox));
    dlg.m_rcSummary = ToRect(CurrentBox(kSummaryBox));
    if (dlg.DoModal() == platform::IDOK) {
        // The layout belongs to the display type in use and is written with it at exit.
        const int set = std::clamp(m_nCurrentDisplay, 1, kDisplaySets) - 1;
        // All four boxes are written back, including a summary or interpretation box that was not
        // shown; these were loaded above for that reason, as an unset rectangle would otherwise
        // replace the stored one.
        const std::pair<int, const LayoutRect*> results[] = {
            {graphBox, &dlg.m_rcGraph}, {dataBox, &dlg.m_rcData}, {kInterpBox, &dlg.m_rcInterp}, {kSummaryBox, &dlg.m_rcSummary}};
        for (const auto& [box, rect] : results) {
            const LayoutRect r = ClampLayoutRect(*rect);
            // The reverse of ToRect: a box of Top 1, Bottom 5, Left 2, Right 8 became the
            // rectangle (2, 1, 8, 5), and the indexes 1, 3, 0, 2 bring back 1, 5, 2, 8.
            const float edges[4] = {r[1], r[3], r[0], r[2]};  // Top, Bottom, Left, Right
            for (int edge = 0; edge < 4; ++edge) {
                CurrentBox(box)[edge] = edges[edge];
                // A flat table with 16 values a box: four edges of four display sets each. The
                // Bottom edge (1) of the data box (2) for the third display type (set 2) is at 2 *
                // 16 + 1 * 4 + 2 = 38. The strides are written out, so another number of sets or
                // edges needs new ones here.
                m_fDisplayBox[box * 16 + edge * 4 + set] = edges[edge];
            }
        }
    }
    CTarlonDoc* doc = ActiveDocument();
    // Runs after Cancel too, as it stands outside the OK branch.
    if (doc != nullptr && m_nAnalysisDocs >= 1) doc->UpdateScales(false);
}

// ---------------------------------------------------------------------------------------------
// The linearization file
// ---------------------------------------------------------------------------------------------

void CTarlonApp::OnChooseLinearizationFile() {
    platform::ShowMessage(
        "The New Linearization will be active now till you exit the program \n(or select another Linearization File).",
        "Tarlon", kMsgOk);
    platform::OpenFileRequest request;
    request.filterName = "Dvlinear File (*.txt)";
    request.pattern = "*.txt";
    request.folder = std::string(TextView(g_CnfDir));
    request.proposed = std::string(TextView(g_LinearizationFile));
    const std::optional<std::string> chosen = platform::ChooseOpenFile(m_pMainWnd, request);
    // No choice leaves the linearization in force untouched.
    if (!chosen) return;
    // The engine's field holds 259 characters: a longer path would name another file.
    if (chosen->empty() || !platform::PathFitsOrSay(*chosen, sizeof cFitMisc_Saved.LinearFileName)) return;
    // Both names change together, and only after the length check, so a refused path leaves the
    // two in agreement. g_LinearizationFile is also the name proposed the next time.
    TextCopy(g_LinearizationFile, *chosen);
    TextCopy(cFitMisc_Saved.LinearFileName, *chosen);
    ApplyDataDefaults();
    ReadPrintingSettings();
}

// ---------------------------------------------------------------------------------------------
// Supervisor settings
// ---------------------------------------------------------------------------------------------

std::string CTarlonApp::SupervisorPasswordFile() {
    // The password record lies in the folder of the site settings file: only the file name is
    // exchanged. A site path without a folder part gives a bare name, which is looked up in the
    // current folder.
    const std::filesystem::path site(std::string(TextView(g_SupervisorFile)));
    return (site.parent_path() / platform::kSupervisorPasswordFileName).string();
}

// Returns whether the password could be asked for, not whether it was right: true with
// m_bSupervisor at 0 means a refused or cancelled dialog. The flag is cleared first so that no
// early return leaves an earlier grant standing.
bool CTarlonApp::AskSupervisorPassword() {
    m_bSupervisor = 0;
    const std::string file = SupervisorPasswordFile();
    // This check serves only to learn the state of the record. Three states end here with a
    // message; any other result leads to the dialog, which alone can set the flag.
    const platform::PasswordCheck state = platform::CheckPassword(file, std::string());
    if (state == platform::PasswordCheck::NotSet) {
        platform::ShowMessage(kNoSupervisorPasswordMessage, "Supervisor", kMsgOk | kMsgIconExclamation);
        return false;
    }
    if (state == platform::PasswordCheck::TooManyRounds) {
        // Checking a typed password against it would keep the program busy for hours.
        platform::ShowMessage(file + " asks for more digest rounds than a password check may take (at most " +
                                  std::to_string(platform::kPasswordMaxIterations) +
                                  "), so supervisor tasks are not available.\n\n"
                                  "An administrator sets the password again with the command "
                                  "scripts/set-supervisor-password (see the README).",
                              "Supervisor", kMsgOk | kMsgIconExclamation);
        return false;
    }
    if (state == platform::PasswordCheck::Unreadable) {
        // A damaged record opens nothing: it counts as no password.
        platform::ShowMessage(file + " holds no valid supervisor password, so supervisor tasks are not available.\n\n"
                                     "An administrator sets the password again with the command "
                                     "scripts/set-supervisor-password (see the README).",
                              "Supervisor", kMsgOk | kMsgIconExclamation);
        return false;
    }
    PasswordDlg dlg(file, m_pMainWnd);
    // Esc or the close box grants nothing.
    m_bSupervisor = dlg.DoModal() == platform::IDOK && dlg.Granted() ? 1 : 0;
    return true;
}

// A false from AskSupervisorPassword has already shown its own message, so the refusal text
// appears only after the dialog. On true m_bSupervisor stays set, and the caller has to clear it
// when its task is done.
bool CTarlonApp::SupervisorGranted() {
    if (!AskSupervisorPassword()) return false;
    if (!m_bSupervisor) platform::ShowMessage(kNotAuthorized, "Tarlon", kMsgOk);
    return m_bSupervisor != 0;
}

void CTarlonApp::OnReviseConfidenceLogic() {
    if (SupervisorGranted()) ReviseConfidenceLogic();
}

// Does not ask for the password itself; OnReviseConfidenceLogic does so first. The flag is cleared
// even when no hook is set.
void CTarlonApp::ReviseConfidenceLogic() {
    if (SettingsDialogs().reviseConfidenceLogic) SettingsDialogs().reviseConfidenceLogic();
    m_bSupervisor = 0;
}

void CTarlonApp::OnSupervisorySettings() {
    if (!SupervisorGranted()) return;
    CSupervisorysetting dlg(m_pMainWnd);
    dlg.DoModal();
    // A grant lasts for one visit to the dialog; the next supervisor command asks again.
    m_bSupervisor = 0;
}
