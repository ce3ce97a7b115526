/*
 * Runs a modal dialog that edits a document's title, axis labels and gate string, the gate
 * delimiter, and the font and color of each labelled element. The constructor loads the texts into
 * members, and OnInitDialog copies them into the fields and loads the fonts of the current display
 * set. A font choice is stored and redrawn at once, while text edits stay in the fields until OK
 * has checked the delimiter. The dialog's own element order indexes its font tables, and
 * kAppElement translates it to the application's order.
 */
#include "app/labelsdialog.h"


#include <algorithm>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "platform/displaytext.h"
#include "platform/commondialogs.h"
#include "platform/messagebox.h"

namespace {

using platform::Ctl;

// Each row gives id, kind, text, then left, top, width and height. The groups end at 7 + 300 =
// 307, which leaves a margin of 7 in the dialog's width of 314.
const platform::ControlSpec kTemplate[] = {
    {platform::IDC_STATIC, Ctl::Group, "Title", 7, 4, 300, 30},
    {platform::IDC_STATIC, Ctl::Static, "Label", 14, 17, 24, 10},
    {LabelsDialog::IDC_TITLE, Ctl::Edit, "", 40, 15, 200, 12},
    {LabelsDialog::IDC_TITLE_FONT, Ctl::Button, "Font", 248, 14, 50, 14},
    {platform::IDC_STATIC, Ctl::Group, "X Axis", 7, 36, 300, 26},
    {LabelsDialog::IDC_X_LABEL, Ctl::Edit, "", 14, 46, 226, 12},
    {LabelsDialog::IDC_X_FONT, Ctl::Button, "Font", 248, 45, 50, 14},
    {platform::IDC_STATIC, Ctl::Group, "Y Axis", 7, 64, 300, 26},
    {LabelsDialog::IDC_Y_LABEL, Ctl::Edit, "", 14, 74, 226, 12},
    {LabelsDialog::IDC_Y_FONT, Ctl::Button, "Font", 248, 73, 50, 14},
    {platform::IDC_STATIC, Ctl::Group, "Gate", 7, 92, 300, 44},
    {platform::IDC_STATIC, Ctl::Static, "String:", 14, 104, 30, 10},
    {LabelsDialog::IDC_GATE_STRING, Ctl::Edit, "", 48, 102, 192, 12},
    {LabelsDialog::IDC_GATE_FONT, Ctl::Button, "Font", 248, 101, 50, 14},
    {platform::IDC_STATIC, Ctl::Static, "Delimiter:", 14, 120, 34, 10},
    {LabelsDialog::IDC_DELIMITER, Ctl::Edit, "", 48, 118, 20, 12},
    {LabelsDialog::IDC_DATA_FONT, Ctl::Button, "Data Font", 7, 142, 72, 14},
    {LabelsDialog::IDC_SUMMARY_FONT, Ctl::Button, "SummaryFont", 83, 142, 72, 14},
    {LabelsDialog::IDC_DATE_FONT, Ctl::Button, "Date Font", 159, 142, 72, 14},
    {LabelsDialog::IDC_INTERP_FONT, Ctl::Button, "Interpretation Font", 235, 142, 72, 14},
    {LabelsDialog::IDC_TIC_FONT, Ctl::Button, "Axis Font", 7, 160, 72, 14},
    {LabelsDialog::IDC_PEAK_LABEL_FONT, Ctl::Button, "Peak Label Font", 83, 160, 72, 14},
    {LabelsDialog::IDC_MODEL_FONT, Ctl::Button, "Model Font", 159, 160, 72, 14},
    {platform::IDOK, Ctl::Button, "&OK", 180, 182, 60, 14},
    {LabelsDialog::ID_LABELS_HELP, Ctl::Button, "&Help", 247, 182, 60, 14},
};

// The font button of each of the dialog's elements, in its element order.
constexpr int kFontButton[LabelsDialog::kElements] = {
    LabelsDialog::IDC_TITLE_FONT, LabelsDialog::IDC_X_FONT,       LabelsDialog::IDC_Y_FONT,
    LabelsDialog::IDC_TIC_FONT,   LabelsDialog::IDC_DATA_FONT,    LabelsDialog::IDC_DATE_FONT,
    LabelsDialog::IDC_GATE_FONT,  LabelsDialog::IDC_MODEL_FONT,   LabelsDialog::IDC_SUMMARY_FONT,
    LabelsDialog::IDC_INTERP_FONT, LabelsDialog::IDC_PEAK_LABEL_FONT};

// Bounds typing only; StoreLabels cuts each text again to the size of the array that receives it.
constexpr int kTextLimit = 260;

// Taking the array by reference keeps its size N in the type; a plain pointer would not compile
// here.
template <std::size_t N>
QString FieldText(const char (&field)[N]) {
    return platform::DisplayText(TextView(field));
}

// The title and the size 314 by 204 are repeated in DoModal, so change both together.
const platform::RegisterDialogTemplate kRegisteredTemplate{{"Labels", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 314, 204}};

}  // namespace

// The Y label comes from the fit weights and the delimiter from the application, unlike the other
// texts; StoreLabels writes each back to the same place.
LabelsDialog::LabelsDialog(CTarlonDoc& doc, QWidget* parent) : CTableDialog(parent), m_doc(doc) {
    m_strTitle = FieldText(doc.m_pSampleTexts->SampleDescription);
    m_strXLabel = FieldText(doc.m_pSampleTexts->XAxisLabel);
    m_strYLabel = FieldText(doc.m_pFitWeights->CountAxisLabel);
    m_strGate = FieldText(doc.m_szGateString);
    m_strDelimiter = FieldText(TarlonApp().m_szGateDelimiter);
}

int LabelsDialog::DoModal() { return DoModalFromTable(kTemplate, "Labels", 314, 204); }

bool LabelsDialog::OnInitDialog() {
    // The fonts of the display type in use.
    const CTarlonApp& app = TarlonApp();
    // An index outside the display sets would otherwise reach into another element's slots or past
    // the arrays.
    const int set = std::clamp(g_nDisplayIndex, 0, kDisplaySets - 1);
    for (int e = 0; e < kElements; ++e) {
        // The sets of one element lie side by side: if there were 3 sets, element 2 in set 1 would
        // be at 2 * 3 + 1 = 7.
        const int slot = kAppElement[static_cast<std::size_t>(e)] * kDisplaySets + set;
        m_Font[static_cast<std::size_t>(e)] = app.m_pDisplayFont[slot];
        m_Color[static_cast<std::size_t>(e)] = app.m_pDisplayFontColor[slot];
    }
    for (int id : {IDC_TITLE, IDC_X_LABEL, IDC_Y_LABEL, IDC_GATE_STRING}) LimitText(id, kTextLimit);
    // One character can still take several bytes when stored, so OnOK also calls DelimiterFits.
    LimitText(IDC_DELIMITER, 1);
    // Without the program's help there is nothing for Help to open.
    EnableDlgItem(ID_LABELS_HELP, static_cast<bool>(platform::DialogHelp()));
    SetDlgItemText(IDC_TITLE, m_strTitle);
    SetDlgItemText(IDC_X_LABEL, m_strXLabel);
    SetDlgItemText(IDC_Y_LABEL, m_strYLabel);
    SetDlgItemText(IDC_GATE_STRING, m_strGate);
    SetDlgItemText(IDC_DELIMITER, m_strDelimiter);
    return true;
}

void LabelsDialog::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    for (int e = 0; e < kElements; ++e) {
        // The position found is the element number: IDC_Y_FONT is at 2, so its click edits
        // m_Font[2] and m_Color[2].
        if (kFontButton[e] == id) {
            ChooseElementFont(e);
            return;
        }
    }
    switch (id) {
        case platform::IDOK: OnOK(); break;
        case ID_LABELS_HELP:
            if (platform::DialogHelp()) platform::DialogHelp()(kHelpContext);
            break;
        default: break;
    }
}

void LabelsDialog::ChooseElementFont(int element) {
    platform::LogFont& font = m_Font[static_cast<std::size_t>(element)];
    // The Y label is drawn turned by 2700 tenths of a degree: the turn survives any choice.
    const int32_t escapement = font.lfEscapement;
    // Font and color are edited in place and the result is not looked at, so the store and redraw
    // below follow however the choice ends.
    platform::ChooseFont(this, font, m_Color[static_cast<std::size_t>(element)]);
    font.lfEscapement = escapement;
    ApplyAndRedraw();
}

void LabelsDialog::StoreLabels() {
    // The texts are the ones loaded until OK takes the edits, so they do not change here.
    TextCopy(m_doc.m_pSampleTexts->XAxisLabel, platform::StoredText(m_strXLabel, sizeof m_doc.m_pSampleTexts->XAxisLabel - 1));
    // One byte less than the array leaves room for the terminator: an array of 64 would take 63
    // bytes of text.
    TextCopy(m_doc.m_pFitWeights->CountAxisLabel, platform::StoredText(m_strYLabel, sizeof m_doc.m_pFitWeights->CountAxisLabel - 1));
    TextCopy(m_doc.m_pSampleTexts->SampleDescription, platform::StoredText(m_strTitle, sizeof m_doc.m_pSampleTexts->SampleDescription - 1));
    TextCopy(m_doc.m_szGateString, platform::StoredText(m_strGate, sizeof m_doc.m_szGateString - 1));
    CTarlonApp& app = TarlonApp();
    // An empty delimiter leaves the application's present one in force.
    if (!m_strDelimiter.isEmpty()) TextCopy(app.m_szGateDelimiter, platform::StoredText(m_strDelimiter));
    const int set = std::clamp(g_nDisplayIndex, 0, kDisplaySets - 1);
    for (int e = 0; e < kElements; ++e) {
        const int element = kAppElement[static_cast<std::size_t>(e)];
        // The choice goes both to the element's current font and to its slot in this display set;
        // the other sets keep theirs.
        app.m_pFont[element] = m_Font[static_cast<std::size_t>(e)];
        app.m_pFontColor[element] = m_Color[static_cast<std::size_t>(e)];
        app.m_pDisplayFont[element * kDisplaySets + set] = m_Font[static_cast<std::size_t>(e)];
        app.m_pDisplayFontColor[element * kDisplaySets + set] = m_Color[static_cast<std::size_t>(e)];
    }
}

void LabelsDialog::ApplyAndRedraw() {
    // Storing comes first, so that the update finds the new fonts in place.
    StoreLabels();
    m_doc.UpdateScales(false);
}

void LabelsDialog::OnOK() {
    // A gate string needs a character between its gates.
    if (GetDlgItemText(IDC_DELIMITER).isEmpty()) {
        platform::ShowMessage("Please enter the gate delimiter: one character.", "Labels", kMsgOk | kMsgIconExclamation);
        if (QWidget* e = GetDlgItem(IDC_DELIMITER)) e->setFocus();
        return;
    }
    // DelimiterFits has already shown its message and set the focus; the dialog stays open with
    // nothing stored.
    if (!DelimiterFits()) return;
    // This runs before the members take the edits, so it stores the texts as loaded; the edited
    // ones are in the members when the dialog ends.
    ApplyAndRedraw();
    m_strTitle = GetDlgItemText(IDC_TITLE);
    m_strXLabel = GetDlgItemText(IDC_X_LABEL);
    m_strYLabel = GetDlgItemText(IDC_Y_LABEL);
    m_strGate = GetDlgItemText(IDC_GATE_STRING);
    m_strDelimiter = GetDlgItemText(IDC_DELIMITER);
    EndDialog(platform::IDOK);
}

// Counts stored bytes, not characters. An empty field gives 0 and would fail too, but OnOK catches
// that earlier with its own message.
bool LabelsDialog::DelimiterFits() {
    // The delimiter is one byte between the gates: a character beyond the basic set takes more.
    if (platform::StoredText(GetDlgItemText(IDC_DELIMITER)).size() == 1) return true;
    platform::ShowMessage("The gate delimiter must be one character of the basic set (a letter A-Z, a digit or a sign).",
                          "Labels", kMsgOk | kMsgIconExclamation);
    if (QWidget* e = GetDlgItem(IDC_DELIMITER)) e->setFocus();
    return false;
}

// Discards text edits only: fonts chosen before were already stored by ChooseElementFont and are
// not put back.
void LabelsDialog::OnCancel() { EndDialog(platform::IDCANCEL); }
