#include "modeldialogs/searchlodialog.h"

#include <cmath>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"

namespace {

using platform::Ctl;

// Template 999.
const platform::ControlSpec kTemplate[] = {
    {CSearchLoDialog::IDC_SEARCH_FOR_G1, Ctl::Button, "Search for G1", 10, 12, 66, 14},
    {CSearchLoDialog::IDC_CHANNEL, Ctl::Edit, "", 86, 13, 52, 12},
    {platform::IDOK, Ctl::Button, "OK", 24, 56, 46, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 82, 56, 46, 14},
};

void Message(const char* text) { platform::ShowMessage(text, "Tarlon", kMsgOk | kMsgIconExclamation); }

float LimitInChannels(const CTarlonDoc& doc) {
    const double channels = doc.m_pPeakParams->iLastChannel * doc.m_pDataVars->SearchLo;
    return std::isfinite(channels) ? static_cast<float>(channels) : 0.0f;
}

const platform::RegisterDialogTemplate kRegisteredTemplate{{"G1 Search", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 151, 81}};

}  // namespace

CSearchLoDialog::CSearchLoDialog(CTarlonDoc* doc) : CTableDialog(nullptr), m_pDoc(doc) {}

bool CSearchLoDialog::CreateModeless() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return false;
    m_dSearchLoAtOpen = doc->m_pDataVars->SearchLo;
    m_dSearchLoBeforePick = m_dSearchLoAtOpen;
    doc->m_fPickMarkValue = LimitInChannels(*doc);
    doc->SetCurrentModelCode(ModelCode());
    CTarlonApp& app = TarlonApp();
    app.m_pModelDialogDoc = doc;
    app.m_bModelDialogOpen = 1;
    if (!CreateWindowFromTable(kTemplate, "G1 Search", 151, 81)) return false;
    DoDataExchange(false);
    return true;
}

void CSearchLoDialog::ShowMembers() {
    if (m_pDoc) m_pDoc->m_fPickMarkValue = m_fG1SearchChannel;
    DoDataExchange(false);
}

bool CSearchLoDialog::DoDataExchange(bool save) {
    // The edit follows the document's pick value: the limit on opening, a picked channel after.
    if (m_pDoc) m_fG1SearchChannel = m_pDoc->m_fPickMarkValue;
    return DDX_Float(save, IDC_CHANNEL, m_fG1SearchChannel, 0.0f, 1024.0f);
}

void CSearchLoDialog::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    if (id == IDC_SEARCH_FOR_G1) OnSearchForG1();
    else if (id == platform::IDOK) OnOK();
    else if (id == platform::IDCANCEL) OnCancel();
}

long CSearchLoDialog::WindowProc(unsigned message, platform::WPARAM, platform::LPARAM) {
    if (message == platform::WM_VALIDATE_PICK) OnValidatePick();
    return 0;
}

void CSearchLoDialog::OnSearchForG1() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    m_dSearchLoBeforePick = doc->m_pDataVars->SearchLo;
    doc->m_nEditedParam = PARAM_G1_SEARCH;
    doc->m_fPickOldValue = LimitInChannels(*doc);
    doc->m_fPickMarkValue = doc->m_fPickOldValue;
    doc->m_bPickMarkOnCurve = 1;
    doc->UpdateScales(false);
}

void CSearchLoDialog::OnValidatePick() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    if (doc->m_nEditedParam != -PARAM_G1_SEARCH) {
        DoDataExchange(false);
        return;
    }
    const PeakParams& p = *doc->m_pPeakParams;
    const float picked = doc->m_fPickMarkValue;
    doc->m_nEditedParam = 0;
    if (picked < static_cast<float>(p.iFirstChannel) || picked > static_cast<float>(p.iLastChannel)) {
        Message("G1 Mean Can Not be Out of Data range!");
        doc->m_fEditedValue = doc->m_fPickOldValue;
        // The refused channel does not stay in the document: the limit is what it was, and the
        // edit keeps showing it.
        doc->m_pDataVars->SearchLo = m_dSearchLoBeforePick;
        doc->m_fPickMarkValue = doc->m_fPickOldValue;
        doc->UpdateScales(false);
        return;
    }
    DoDataExchange(false);
}

void CSearchLoDialog::OnOK() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    // A value outside 0..1024 has had the range prompt; the dialog stays open.
    if (!DoDataExchange(true)) return;
    const int16_t last = doc->m_pPeakParams->iLastChannel;
    const int16_t first = doc->m_pPeakParams->iFirstChannel;
    // Without an analysis range the limit has no fraction to be (and the peak search nothing to
    // search): nothing is stored and the dialog stays open.
    if (last <= 0 || last < first) {
        Message("The G1 search limit cannot be set: this document has no analysis range.");
        return;
    }
    doc->m_pDataVars->SearchLo = m_fG1SearchChannel / static_cast<double>(last);
    doc->m_fPickMarkValue = m_fG1SearchChannel;
    doc->RunFitCore(2, 3);
    Close();
}

void CSearchLoDialog::OnCancel() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    // A pick may have left a channel in the field: the stored fraction comes back as it was.
    doc->m_pDataVars->SearchLo = m_dSearchLoAtOpen;
    Close();
}

void CSearchLoDialog::Close() {
    CTarlonDoc* doc = m_pDoc;
    // A pick still waiting for its click ends with the dialog.
    if (doc->m_nEditedParam == PARAM_G1_SEARCH || doc->m_nEditedParam == -PARAM_G1_SEARCH) {
        doc->m_nEditedParam = 0;
        doc->m_bPickMarkOnCurve = 0;
    }
    doc->SetCurrentModelCode(MODEL_NONE);
    DestroyWindow();
    doc->m_bFitted = 0;
    doc->UpdateScales(false);
}
