#include "modeldialogs/modeldialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "modeldialogs/chisplotdialog.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "platform/waitcursor.h"

namespace {

constexpr int kOkButton = 850;
constexpr int kBackgroundCheck = 505;
constexpr int kRatioEdit = 504;
constexpr int kCVEdit = 500;
constexpr int kAneuploidCVEdit = 510;
constexpr int kG2G1FixedCheck = 518;
constexpr int kG2CVCheck = 854;
constexpr int kGCVEqACVCheck = 852;
constexpr int kPeakCVCheck = 754;
constexpr int kOrderOfSList = 506;

using platform::WaitCursor;

void Message(const std::string& text) { platform::ShowMessage(text, "Tarlon", kMsgOk | kMsgIconExclamation); }

// Hands the fit over to the background fit dialog: the engine waits at 1090 and the dialog opens
// unless it is open already (switched on at once when switchOn).
void HandOverToBackgroundFit(CTarlonDoc& doc, bool switchOn) {
    doc.m_pStates->states = 1090;
    doc.m_bFitted = 1;
    RefitFlag(*doc.m_pPeakParams) = 0;
    if (platform::CTableDialog* bkg = ModelDialogOf(doc, MODEL_BACKGROUND); bkg && !bkg->HasWindow()) {
        doc.UpdateScales(false);
        doc.OpenModelDialog(MODEL_BACKGROUND);
        if (switchOn) bkg->SendMessage(platform::WM_BACKGROUND_ON);
    }
}

}  // namespace

double& DocumentMean(CTarlonDoc& doc, int code) {
    PeakParams& p = *doc.m_pPeakParams;
    switch (code) {
        case PARAM_G1_MEAN: return p.dblDipG1Mean;
        case PARAM_G2_MEAN: return p.dblDipG2Mean;
        case PARAM_A1_MEAN: return p.dblAn1G1Mean;
        case PARAM_A2_MEAN: return p.dblAn1G2Mean;
        case PARAM_B1_MEAN: return p.dblAn2G1Mean;
        case PARAM_B2_MEAN: return p.dblAn2G2Mean;
        default: return p.dblAddedPeakMean;
    }
}

float TruncateDecimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // A value that does not fit an integer (or is not a number) is shown as 0.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 2.0e9) return 0.0f;
    return static_cast<float>(static_cast<double>(static_cast<long long>(scaled)) / scale);
}

float ProposedCV(double cv) {
    if (!(cv >= kMinStartCV)) return kMinStartCV;
    if (cv > kMaxStartCV) return kMaxStartCV;
    return static_cast<float>(cv);
}

CModelDialog::CModelDialog(CTarlonDoc* doc) : CTableDialog(nullptr), m_pDoc(doc) {}

CModelDialog::~CModelDialog() {
    delete m_pChisPlot;
    m_pChisPlot = nullptr;
}

bool CModelDialog::CreateModeless() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return false;
    CTarlonApp& app = TarlonApp();
    doc->SetCurrentModelCode(ModelCode());
    app.m_pModelDialogDoc = doc;
    app.m_bModelDialogOpen = 1;
    return CreateWindowFromTable(Template(), Caption(), TemplateWidth(), TemplateHeight(),
                                 {{kOrderOfSList, OrderOfSItems()}});
}

bool CModelDialog::OnInitDialog() {
    CTarlonDoc* doc = m_pDoc;
    // The fit starts from nothing: the shared fit parameters and the document's fit work
    // arrays (not their tail) are cleared.
    std::memset(&cFitParams_Saved, 0, sizeof cFitParams_Saved);
    std::memset(doc->m_pFitArrays, 0, offsetof(FitArrays, unusedD));
    // No CV typed in yet; the G2/G1 ratio comes from the document only for new data.
    CVTyped() = 0;
    if (int* a = AneuploidCVTyped()) *a = 0;
    RatioFromDoc() = doc->m_bNewData != 0 ? 1 : 0;
    // Start values. The engine's estimate of a CV can lie outside what a fit accepts (a
    // population it hardly finds); the dialog proposes the nearest value it takes.
    LoadDefaultFitSummary();
    m_fCVEstimate = ProposedCV(m_fCVEstimate);
    if (float* cv = AneuploidCV()) *cv = ProposedCV(*cv);
    DoDataExchange(false);
    // Help shows the program's help page; without one the button is greyed.
    EnableDlgItem(HelpButtonId(), static_cast<bool>(ModelDialogHelp()));
    // A background fit asked for by the start values opens the background dialog at once.
    if (m_bBackgroundFit) HandOverToBackgroundFit(*doc, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Notifications and messages
// ---------------------------------------------------------------------------------------------

const CModelDialog::Mean* CModelDialog::MeanByEdit(int id) const {
    for (const Mean& m : Means())
        if (m.editId == id) return &m;
    return nullptr;
}

const CModelDialog::Mean* CModelDialog::MeanByPick(int id) const {
    for (const Mean& m : Means())
        if (m.pickId == id) return &m;
    return nullptr;
}

const CModelDialog::Mean* CModelDialog::MeanByCode(int code) const {
    for (const Mean& m : Means())
        if (m.code == code) return &m;
    return nullptr;
}

void CModelDialog::OnCommand(int id, int code) {
    if (code == platform::EN_UPDATE) {
        m_nLastEditedControl = id;
        return;
    }
    if (code == platform::EN_KILLFOCUS) {
        if (MeanByEdit(id)) {
            m_nLastEditedControl = id;
            OnOK();
        }
        return;
    }
    if (code != platform::BN_CLICKED) return;
    if (id == kOkButton) OnFit();
    else if (id == platform::IDCANCEL) OnCancel();
    else if (id == HelpButtonId()) {
        if (ModelDialogHelp()) ModelDialogHelp()(HelpContext());
    } else if (id == kBackgroundCheck) OnBackgroundFit();
    else if (id == kG2G1FixedCheck || id == kG2CVCheck || id == kGCVEqACVCheck || id == kPeakCVCheck) {
        m_nLastEditedControl = id;
        OnOK();
    } else if (const Mean* m = MeanByPick(id)) Pick(*m);
}

long CModelDialog::WindowProc(unsigned message, platform::WPARAM, platform::LPARAM) {
    switch (message) {
        case platform::WM_VALIDATE_PICK: OnValidatePick(); break;
        case platform::WM_CLOSE_MODEL_DIALOG: OnCancel(); break;
        case platform::WM_BACKGROUND_OFF:
            CheckDlgButton(kBackgroundCheck, false);
            show();
            break;
        case platform::WM_BACKGROUND_ON:
            CheckDlgButton(kBackgroundCheck, true);
            show();
            break;
        default: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Picked and typed means
// ---------------------------------------------------------------------------------------------

void CModelDialog::Pick(const Mean& m) {
    CTarlonDoc* doc = m_pDoc;
    if (m.readFirst) DoDataExchange(true);
    m_pickSnapshot = doc->SnapshotCopies();
    m_nPickSnapshotCode = m.code;
    doc->m_nEditedParam = m.code;
    const float current = static_cast<float>(DocumentMean(*doc, m.code));
    doc->m_fPickOldValue = current;
    doc->m_fPickMarkValue = current;
    doc->m_bPickMarkOnCurve = 1;
    doc->UpdateScales(false);
}

bool CModelDialog::CheckMean(const Mean& m, float value) const {
    const PeakParams& p = *m_pDoc->m_pPeakParams;
    if (value > static_cast<float>(p.iLastChannel) || value < static_cast<float>(p.iFirstChannel)) {
        Message(std::string(m.name) + " Mean Can Not be Out of Data range!");
        return false;
    }
    if (m.first && *m.first->member >= value) {
        Message(m.orderMessage ? std::string(m.orderMessage)
                               : std::string(m.name) + " Mean cannot be less than " + m.first->name + " Mean!");
        return false;
    }
    return true;
}

void CModelDialog::ApplyTypedMean(const Mean& m) {
    CTarlonDoc* doc = m_pDoc;
    const double current = DocumentMean(*doc, m.code);
    const float typed = *m.member;
    doc->m_fPickOldValue = static_cast<float>(current);
    doc->m_fPickMarkValue = typed;
    // A typed mean is checked before it reaches the document: a refused value changes nothing
    // there, and the box shows the document's mean again.
    if (!CheckMean(m, typed)) {
        doc->m_fEditedValue = doc->m_fPickOldValue;
        doc->m_nEditedParam = 0;
        *m.member = TruncateDecimals(current, 2);
        DoDataExchange(false);
        return;
    }
    doc->m_nEditedParam = -m.code;
    doc->m_fEditedValue = typed;
    doc->ApplyPeakParameter();
    SendMessage(platform::WM_VALIDATE_PICK);
}

void CModelDialog::OnOK() {
    DoDataExchange(true);
    if (!m_pDoc) return;
    switch (m_nLastEditedControl) {
        case kCVEdit: CVTyped() = 1; return;
        case kAneuploidCVEdit:
            if (int* a = AneuploidCVTyped()) *a = 1;
            return;
        case kRatioEdit: RatioFromDoc() = 1; return;
        default: break;
    }
    if (const Mean* m = MeanByEdit(m_nLastEditedControl)) ApplyTypedMean(*m);
}

void CModelDialog::RecomputeSecondPeaks(CTarlonDoc& doc) const {
    PeakParams& p = *doc.m_pPeakParams;
    const double ratio = doc.m_pDataVars->dblG2G1Ratio;
    p.dblDipG2Mean = p.dblDipG1Mean * ratio;
    p.dblAn1G2Mean = p.dblAn1G1Mean * ratio;
    if (ThreeCycles()) p.dblAn2G2Mean = p.dblAn2G1Mean * ratio;
}

void CModelDialog::OnValidatePick() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    const Mean* m = MeanByCode(-doc->m_nEditedParam);
    if (!m || doc->m_nEditedParam >= 0) return;  // other codes are not this dialog's
    if (!CheckMean(*m, doc->m_fPickMarkValue)) {
        doc->m_fEditedValue = doc->m_fPickOldValue;
        // The refused value was already applied to the document: the document goes back to
        // what it was when the pick began (the engine's peak step included), or, without that
        // record, gets its old mean back.
        if (m_nPickSnapshotCode == m->code && !m_pickSnapshot.empty()) {
            const float edited = doc->m_fEditedValue;
            doc->RestoreCopies(m_pickSnapshot);
            doc->m_fEditedValue = edited;
        } else if (m->first == nullptr) {
            doc->ApplyPeakParameter();
        } else {
            DocumentMean(*doc, m->code) = doc->m_fPickOldValue;
        }
        m_pickSnapshot.clear();
        m_nPickSnapshotCode = 0;
        doc->m_nEditedParam = 0;
        doc->UpdateScales(false);
        return;
    }
    // A new first peak moves the second peaks with it; an added or S peak moves nothing else.
    if (m->first == nullptr && m->code != PARAM_PEAK_MEAN) RecomputeSecondPeaks(*doc);
    m_pickSnapshot.clear();
    m_nPickSnapshotCode = 0;
    doc->m_nEditedParam = 0;
    FillFromDoc();
    DoDataExchange(false);
}

void CModelDialog::StoreDefaultFitSummary() {
    LastPeakSettings& s = g_LastPeakSettings;
    s.F(0) = m_fCVEstimate;
    s.F(3) = m_fG1Mean;
    s.F(6) = m_fG2Mean;
    s.I(9) = m_bG2G1Fixed;
    s.F(10) = m_fG2G1Ratio;
    s.I(11) = m_nOrderOfS;
    s.I(14) = m_bBackgroundFit;
}

void CModelDialog::LoadDefaultFitSummary() {
    LastPeakSettings& s = g_LastPeakSettings;
    m_fCVEstimate = s.F(0);
    m_fG1Mean = s.F(3);
    m_fG2Mean = s.F(6);
    m_bG2G1Fixed = s.I(9);
    m_fG2G1Ratio = s.F(10);
    m_nOrderOfS = s.I(11);
    m_bBackgroundFit = s.I(14);
}

void CModelDialog::FillFromDoc() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    for (const Mean& m : Means()) *m.member = TruncateDecimals(DocumentMean(*doc, m.code), 2);
    if (!CVTyped()) m_fCVEstimate = ProposedCV(TruncateDecimals(doc->m_pAnalysisVars->dblDipCV, 2));
    if (float* cv = AneuploidCV(); cv && !*AneuploidCVTyped()) {
        *cv = ProposedCV(TruncateDecimals(doc->m_pAnalysisVars->dblAn1CV, 2));
    }
    m_fG2G1Ratio = RatioFromDoc() ? TruncateDecimals(doc->m_pDataVars->dblG2G1Ratio, 2)
                                  : TruncateDecimals(cModelSets_Saved.dblDefaultG21, 3);
}

// ---------------------------------------------------------------------------------------------
// The fit
// ---------------------------------------------------------------------------------------------

bool CModelDialog::CheckPeaks() { return TarlonApp().CheckDiploidPeaks(); }

void CModelDialog::OnFit() {
    CTarlonDoc* doc = m_pDoc;
    // A value the dialog refuses (its message is shown) stops the fit with the dialog open: a
    // fit never runs from values other than those the user sees.
    if (!DoDataExchange(true)) return;
    if (!doc) return;
    CTarlonApp& app = TarlonApp();

    // The dialog's values into the shared settings and the document.
    StoreDefaultFitSummary();
    {
        AnalysisVars& a = *doc->m_pAnalysisVars;
        PeakParams& p = *doc->m_pPeakParams;
        FitOptions& o = *doc->m_pFitOptions;
        a.dblDipCV = m_fCVEstimate;
        p.dblDipG1Mean = m_fG1Mean;
        p.dblDipG2Mean = m_fG2Mean;
        o.OptG2G1 = FlagChar(m_bG2G1Fixed);
        doc->m_pDataVars->dblG2G1Ratio = m_fG2G1Ratio;
        cModelSets_Saved.dblDefaultG21 = m_fG2G1Ratio;
        doc->m_pModelSets->dblDefaultG21 = m_fG2G1Ratio;
        // A list without a selection keeps the lowest order rather than an order of -1.
        doc->m_pFitArrays->iSOrder = static_cast<int16_t>(std::max(m_nOrderOfS, 0));
        o.OptDebris = FlagChar(IsDlgButtonChecked(kBackgroundCheck));
        WriteOwnValues(*doc);
        G2G1RatioCopy(*doc->m_pFitArrays) = doc->m_pDataVars->dblG2G1Ratio;
        doc->m_pStates->states = 4950;
    }

    // The peak checks; a failed one leaves the dialog open.
    if (!CheckPeaks()) return;

    // The fit, one step per engine call, each step's chi-square plotted.
    const bool batch = app.m_nBatchMode >= 1;
    int steps = 0;
    bool capped = false;
    {
        WaitCursor wait;
        doc->RunFitCore(7, 1);
        if (!batch) {
            m_pChisPlot = new CChisPlotDialog(this);
            m_pChisPlot->CreateModeless();
        }
        while (states_Saved == 1583 && steps < kMaxFitSteps) {
            doc->RunFitCore(7, 1);
            ++steps;
            if (m_pChisPlot) m_pChisPlot->SendMessage(platform::WM_PLOT_CHISQUARE);
        }
        capped = states_Saved == 1583;
        if (!capped) doc->RunFitCore(7, 1);
        delete m_pChisPlot;
        m_pChisPlot = nullptr;
    }
    m_nLastRunSteps = steps;
    if (capped) {
        // The fit never finished: no statistics exist to show or keep. The dialog stays open so
        // the user can change the start values or cancel.
        const std::string text = "The fit did not settle within " + std::to_string(kMaxFitSteps) +
                                 " steps and was stopped. Change the start values or cancel.";
        EngineTrace(text.c_str());
        if (!batch) Message(text);
        return;
    }

    // Results, records and the confidence models.
    app.SetDocG2G1Ratios();
    doc->SetCurrentModelCode(MODEL_NONE);
    DestroyWindow();
    doc->KeepRefit();
    StoreFitRecord();
    doc->m_bFitted = 0;
    doc->SetConfidenceModel(cModelSelect_Saved.iAutoSlot);
    const int16_t shown = doc->m_pModelSets->iStatsSlot;
    std::memcpy(&ModelResultBlocks[0], doc->m_pResultBlock, sizeof(ResultBlock));
    if (doc->m_bFitAllConfidenceModels) {
        for (int k = 1; k <= 6; ++k) doc->FitAndKeepConfidenceModel(k);
    }
    doc->m_pModelSets->iStatsSlot = shown;
    doc->UpdateScales(false);
}

void CModelDialog::OnCancel() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    // The engine's step counter starts again at 1 for the (6, 1) below.
    iIteration = 1;
    DestroyWindow();
    // Cancel after a refit changes nothing: the document gets back the fit it had.
    if (doc->CancelRefit()) return;
    doc->m_pStates->states = 4950;
    doc->RunFitCore(6, 1);
    doc->SetCurrentModelCode(MODEL_NONE);
    BackgroundApplied(*doc->m_pFitOptions) = 'N';
    doc->m_bFitted = 0;
    doc->UpdateScales(false);
}

void CModelDialog::OnBackgroundFit() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    HandOverToBackgroundFit(*doc, false);
}
