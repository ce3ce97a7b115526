/*
 * Collects the settings for a background fit, stores them in the document's blocks and runs the
 * engine's fit on OK. CreateModeless hides the current model dialog, puts the document under this
 * dialog's code and brings the engine to its waiting state; OnOK or OnCancel later closes the
 * window, and HandBack returns the document to that model dialog. The document is the shared
 * state: DoDataExchange reloads the members from it before touching a control, so a value that
 * must outlast the next exchange has to be written there first. Picks start in PickNoiseLimit or
 * OnSelendokPeakInNoise and come back through OnValidatePick.
 */
#include "modeldialogs/bkgdialog.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cmath>
#include <cstring>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "modeldialogs/modeldialogs.h"
#include "modeldialogs/movemouse.h"
#include "platform/messagebox.h"
#include "platform/waitcursor.h"

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 29000.
const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Static, "Clumping:", 10, 10, 60, 10},
    {CBkgDialog::IDC_CLUMPING, Ctl::DropList, "", 94, 8, 62, 50},
    {CBkgDialog::IDC_SLICED_NUCLEI, Ctl::Check, "Sliced Nuclei", 10, 26, 100, 10},
    {CBkgDialog::IDC_REFIT_WITH_CYCLE, Ctl::Check, "Refit with Cycle", 10, 40, 100, 10},
    {CBkgDialog::IDC_PICK_LEFT_LOW, Ctl::Button, "Left Region Low:", 8, 56, 80, 14},
    {CBkgDialog::IDC_LEFT_LOW, Ctl::Edit, "", 94, 57, 55, 12},
    {CBkgDialog::IDC_PICK_LEFT_HIGH, Ctl::Button, "Left Region High:", 8, 74, 80, 14},
    {CBkgDialog::IDC_LEFT_HIGH, Ctl::Edit, "", 94, 75, 55, 12},
    {CBkgDialog::IDC_PICK_RIGHT_LOW, Ctl::Button, "Right Region Low:", 8, 92, 80, 14},
    {CBkgDialog::IDC_RIGHT_LOW, Ctl::Edit, "", 94, 93, 55, 12},
    {CBkgDialog::IDC_PICK_RIGHT_HIGH, Ctl::Button, "Right Region High:", 8, 110, 80, 14},
    {CBkgDialog::IDC_RIGHT_HIGH, Ctl::Edit, "", 94, 111, 55, 12},
    {IDC_STATIC, Ctl::Static, "Diameter Correction", 10, 128, 100, 10},
    {CBkgDialog::IDC_DIAMETER_CORRECTION, Ctl::DropList, "", 10, 139, 90, 80},
    {IDC_STATIC, Ctl::Group, "Peak in Noise", 6, 156, 150, 34},
    {CBkgDialog::IDC_PEAK_TYPE, Ctl::DropList, "", 12, 170, 74, 60},
    {CBkgDialog::IDC_PEAK_CHANNEL, Ctl::Edit, "", 94, 170, 55, 12},
    {platform::IDOK, Ctl::Button, "OK", 25, 200, 50, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 88, 200, 50, 14},
};

// The nuclear diameter ratio x of each list index; the document keeps the factor 1/x.
constexpr double kDiameterRatio[] = {0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4};
// A stored factor reads back as the first index whose threshold it reaches; the third threshold
// is 1.2 rather than 1.25, so factors a little below 1.25 still read as "0.8".
constexpr float kDiameterThreshold[] = {1.666f, 1.428f, 1.2f, 1.11f, 1.0f, 0.909f, 0.8333f, 0.769f};

void Message(const char* text) { platform::ShowMessage(text, "Tarlon", kMsgOk | kMsgIconExclamation); }

// The document field of a noise limit's EditedParamCode (11 to 14).
int16_t* NoiseLimit(HistStats& h, int code) {
    switch (code) {
        case PARAM_NOISE_LEFT_LOW: return &NoiseLeftLow(h);
        case PARAM_NOISE_LEFT_HIGH: return &NoiseLeftHigh(h);
        case PARAM_NOISE_RIGHT_LOW: return &NoiseRightLow(h);
        case PARAM_NOISE_RIGHT_HIGH: return &NoiseRightHigh(h);
        // Null is an expected answer: OnValidatePick uses it to tell a noise limit from any other
        // picked parameter.
        default: return nullptr;
    }
}

// N, Y and S give 0, 1 and 2, the order of the list strings in CreateModeless and of the switch in
// OnOK, so the three places must change together. An unknown letter returns the index the caller
// already had, which leaves the list where it was.
int ClumpingIndex(char letter, int unchanged) {
    switch (letter) {
        case 'N': return 0;
        case 'Y': return 1;
        case 'S': return 2;
        default: return unchanged;
    }
}

// The 162 by 222 size is given again to CreateWindowFromTable in CreateModeless; keep the two
// equal.
const platform::RegisterDialogTemplate kRegisteredTemplate{{"Background Fit", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 162, 222}};

}  // namespace

CBkgDialog::CBkgDialog(CTarlonDoc* doc) : CTableDialog(nullptr), m_pDoc(doc) {}

// Inverts the ratio of the chosen entry: index 0 gives 1/0.6, about 1.667, and index 8 gives
// 1/1.4, about 0.714. An index outside the list, such as -1 for no selection, yields 1.0, the same
// factor as "No Correction".
float CBkgDialog::DiameterFactor(int index) {
    if (index < 0 || index > 8) return 1.0f;
    if (index == 2) return 1.25f;
    return static_cast<float>(1.0 / kDiameterRatio[index]);
}

// The thresholds fall from entry to entry, so the first one reached is the right index. A factor
// of 1.0 misses 1.666, 1.428, 1.2 and 1.11 and stops at index 4, "No Correction". Each threshold
// lies at or just below the factor DiameterFactor returns for its index, so a stored choice reads
// back as itself despite float rounding.
int CBkgDialog::DiameterIndex(float factor) {
    for (int k = 0; k < 8; ++k)
        if (factor >= kDiameterThreshold[k]) return k;
    // A factor below 0.769, such as the 0.714 of ratio 1.4, reaches no threshold and belongs to
    // the last entry.
    return 8;
}

// Prepares the document before creating the window, because OnInitDialog fills the controls from
// the document. The settings are applied in layers: first the peak is reset, then kept settings
// may replace it, and for new data the default aggregate letter goes on last and wins over a kept
// one. Without a document only the window is made.
void CBkgDialog::CreateModeless() {
    if (CTarlonDoc* doc = m_pDoc) {
        // The model dialog underneath waits hidden until the answer.
        m_nParentModelCode = doc->CurrentModelCode();
        // The parent's code has to be remembered before SetCurrentModelCode replaces it with this
        // dialog's own; HandBack uses the remembered code to find the hidden dialog again.
        if (platform::CTableDialog* parent = ModelDialogOf(*doc, m_nParentModelCode); parent && parent->HasWindow())
            parent->hide();
        doc->SetCurrentModelCode(ModelCode());

        // A background fit starts without a peak in the noise region.
        FitOptions& o = *doc->m_pFitOptions;
        o.OptNoisePeak = 'N';
        o.iNoisePeakType = 0;
        doc->m_pBkgParams->NoisePeakCh = 0;
        CTarlonApp& app = TarlonApp();
        app.m_pModelDialogDoc = doc;
        app.m_bModelDialogOpen = 1;
        doc->m_pCurrentModel[0] = 0;

        // A document file that carried the page-slot mark brings its kept background settings.
        if (g_DocFileAppValues.pageSlotInt[3] != 0) {
            // These assignments must follow the reset above, which would otherwise wipe the kept
            // peak type, channel and letter.
            o.OptAggregates = KeptClumping(o);
            doc->m_pBkgParams->NoisePeakCh = KeptPeakInNoise(o);
            o.OptBkgRefit = KeptRefitBackground(o);
            doc->m_pFitArrays->cSlicedNuclei = KeptSlicedNuclei(*doc->m_pFitArrays);
            o.iNoisePeakType = KeptPeakInNoiseType(o);
            o.OptNoisePeak = KeptPeakInNoiseOn(o);
            doc->m_pCurveArrays->SlicedFactor = KeptDiameterCorrection(*doc->m_pCurveArrays);
        }

        // New data takes the aggregate letter of the first default model.
        if (doc->m_bNewData) o.OptAggregates = g_ModelCharacteristics.Aggregates[0];

        // The engine prepares the background fit and waits at its fit menu.
        doc->m_pStates->states = 1090;
        doc->RunFitCore(99, 1090);
        // Whatever state the engine stopped in, the document is left at 1910, so OnOK starts its
        // run from one known state.
        if (doc->m_pStates->states != 1910) doc->m_pStates->states = 1910;
    }
    CreateWindowFromTable(kTemplate, "Background Fit", 162, 222,
                          {{IDC_CLUMPING, {"No", "Yes", "Special"}},
                           {IDC_DIAMETER_CORRECTION,
                            {"0.6 Lymphocyte", "0.7", "0.8", "0.9", "No Correction", "1.1", "1.2", "1.3", "1.4 Fibro"}},
                           {IDC_PEAK_TYPE, {"None", "Standard", "Apoptotic", "Aneuploid", "Diploid"}}});
}

bool CBkgDialog::OnInitDialog() {
    DoDataExchange(false);
    return true;
}

// Copies every setting from the document into the members and writes nothing back. Edits still
// waiting in the controls are not looked at here; a saving exchange reads them afterwards.
void CBkgDialog::ReloadFromDocument() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    HistStats& h = *doc->m_pHistStats;
    const FitOptions& o = *doc->m_pFitOptions;
    // The edit accepts 1 to 1024, so a stored limit of 0 or less is raised to 1 to keep the shown
    // value acceptable to the next save.
    m_nLeftRegionLow = std::max<int>(NoiseLeftLow(h), 1);
    m_nLeftRegionHigh = NoiseLeftHigh(h);
    m_nRightRegionLow = NoiseRightLow(h);
    m_nRightRegionHigh = NoiseRightHigh(h);
    // The channel shows only while a peak type is chosen (the type as it was before this reload).
    m_nPeakInNoiseChannel = m_nPeakInNoiseType > 0 ? doc->m_pBkgParams->NoisePeakCh : 0;
    m_nClumping = ClumpingIndex(o.OptAggregates, m_nClumping);
    m_bSlicedNuclei = doc->m_pFitArrays->cSlicedNuclei == 'Y' ? 1 : 0;
    m_bRefitWithCycle = o.OptBkgRefit == 'Y' ? 1 : 0;
    m_nDiameterCorrection = DiameterIndex(doc->m_pCurveArrays->SlicedFactor);
    // The type is reloaded last because the channel line above depends on its previous value;
    // moving this line up would change which channel is shown.
    m_nPeakInNoiseType = o.iNoisePeakType;
}

// On a save the control values replace the freshly reloaded members, but the document itself is
// not changed; the caller stores what it wants to keep. The first refused edit ends the exchange,
// so the members after it still hold the document's values. Callers that save must therefore stop
// on false.
bool CBkgDialog::DoDataExchange(bool save) {
    ReloadFromDocument();
    DDX_CBIndex(save, IDC_CLUMPING, m_nClumping);
    DDX_Check(save, IDC_SLICED_NUCLEI, m_bSlicedNuclei);
    DDX_Check(save, IDC_REFIT_WITH_CYCLE, m_bRefitWithCycle);
    if (!DDX_Int(save, IDC_LEFT_LOW, m_nLeftRegionLow, 1, 1024)) return false;
    if (!DDX_Int(save, IDC_LEFT_HIGH, m_nLeftRegionHigh, 1, 1024)) return false;
    if (!DDX_Int(save, IDC_RIGHT_LOW, m_nRightRegionLow, 1, 1024)) return false;
    if (!DDX_Int(save, IDC_RIGHT_HIGH, m_nRightRegionHigh, 1, 1024)) return false;
    DDX_CBIndex(save, IDC_DIAMETER_CORRECTION, m_nDiameterCorrection);
    DDX_CBIndex(save, IDC_PEAK_TYPE, m_nPeakInNoiseType);
    // The peak channel is checked against the left region on OK; here it only has to fit the
    // short channel the document keeps.
    return DDX_Int(save, IDC_PEAK_CHANNEL, m_nPeakInNoiseChannel, SHRT_MIN, SHRT_MAX);
}

// Lists report through their own notification codes and buttons through BN_CLICKED. Changes typed
// into an edit start nothing here; they are read by the next saving exchange.
void CBkgDialog::OnCommand(int id, int code) {
    if (code == platform::CBN_SELCHANGE && id == IDC_CLUMPING) OnSelchangeClumping();
    if (code == platform::CBN_SELENDOK && id == IDC_PEAK_TYPE) OnSelendokPeakInNoise();
    if (code != platform::BN_CLICKED) return;
    switch (id) {
        case platform::IDOK: OnOK(); break;
        case platform::IDCANCEL: OnCancel(); break;
        case IDC_PICK_LEFT_LOW: PickNoiseLimit(PARAM_NOISE_LEFT_LOW); break;
        case IDC_PICK_LEFT_HIGH: PickNoiseLimit(PARAM_NOISE_LEFT_HIGH); break;
        case IDC_PICK_RIGHT_LOW: PickNoiseLimit(PARAM_NOISE_RIGHT_LOW); break;
        case IDC_PICK_RIGHT_HIGH: PickNoiseLimit(PARAM_NOISE_RIGHT_HIGH); break;
        default: break;
    }
}

long CBkgDialog::WindowProc(unsigned message, platform::WPARAM, platform::LPARAM) {
    switch (message) {
        case platform::WM_VALIDATE_PICK: OnValidatePick(); break;
        // The same message that HandBack sends to the model dialog counts as pressing OK when it
        // arrives here.
        case platform::WM_BACKGROUND_ON: OnOK(); break;
        // Another model is started while this dialog is open: it is cancelled like its model
        // dialog would be.
        case platform::WM_CLOSE_MODEL_DIALOG: OnCancel(); break;
        default: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// OK and Cancel
// ---------------------------------------------------------------------------------------------

void CBkgDialog::OnOK() {
    // Without a window (the batch's apply step) the settings are the document's as they stand,
    // not what controls of an earlier opening still hold.
    if (HasWindow()) {
        // A refused edit has already had its prompt, so the window stays open and nothing has been
        // stored yet.
        if (!DoDataExchange(true)) return;
    } else {
        ReloadFromDocument();
    }
    CTarlonDoc* doc = m_pDoc;
    if (!doc) {
        DestroyWindow();
        return;
    }
    // The four limits must rise strictly, with a gap between the regions: 10 to 40 and 200 to 240
    // pass, while 10 to 200 and 200 to 240 fail because the left region ends where the right one
    // begins. A refusal comes before the document is written.
    if (!(m_nLeftRegionLow < m_nLeftRegionHigh && m_nRightRegionLow < m_nRightRegionHigh &&
          m_nLeftRegionHigh < m_nRightRegionLow)) {
        Message("Invalid noise channel selection!");
        return;
    }
    HistStats& h = *doc->m_pHistStats;
    // The casts lose nothing: values from the edits lie between 1 and 1024, and without a window
    // they come from the document's own shorts.
    NoiseLeftLow(h) = static_cast<int16_t>(m_nLeftRegionLow);
    NoiseLeftHigh(h) = static_cast<int16_t>(m_nLeftRegionHigh);
    NoiseRightLow(h) = static_cast<int16_t>(m_nRightRegionLow);
    NoiseRightHigh(h) = static_cast<int16_t>(m_nRightRegionHigh);

    const bool peak = m_nPeakInNoiseType > 0;
    // A peak in noise is looked for in the left region only, both ends included. With limits 10
    // and 40, channels 10 and 40 are accepted and 41 is refused; with type 0 the channel is not
    // checked and is stored as 0.
    if (peak && (m_nPeakInNoiseChannel < m_nLeftRegionLow || m_nPeakInNoiseChannel > m_nLeftRegionHigh)) {
        Message("Invalid peak channel selection!");
        return;
    }
    doc->m_pBkgParams->NoisePeakCh = static_cast<int16_t>(peak ? m_nPeakInNoiseChannel : 0);

    FitOptions& o = *doc->m_pFitOptions;
    BackgroundApplied(o) = 'Y';
    // Only the two clumping choices update g_cAggregateType; "No" changes the document's letter
    // and leaves the global at its former value.
    switch (m_nClumping) {
        case 0: o.OptAggregates = 'N'; break;
        case 1: o.OptAggregates = g_cAggregateType = 'Y'; break;
        case 2: o.OptAggregates = g_cAggregateType = 'S'; break;
        default: break;
    }
    // Types 1 to 4 are the list entries after "None". Any other value is stored as type 0 with the
    // letter N, so the number and the letter agree.
    const bool knownType = m_nPeakInNoiseType >= 1 && m_nPeakInNoiseType <= 4;
    o.iNoisePeakType = static_cast<int16_t>(knownType ? m_nPeakInNoiseType : 0);
    o.OptNoisePeak = knownType ? 'Y' : 'N';
    doc->m_pFitArrays->cSlicedNuclei = m_bSlicedNuclei ? 'Y' : 'N';
    o.OptBkgRefit = m_bRefitWithCycle ? 'Y' : 'N';
    doc->m_pCurveArrays->SlicedFactor = DiameterFactor(m_nDiameterCorrection);

    // The background curve of an earlier fit goes; the fit includes the background from now on.
    Arr1<float, kChannels>& curve = doc->m_pResultBlock->Curve[kBadCurve];
    // Clearing has to come before the engine runs below, or points of the earlier curve could
    // remain in the result.
    std::fill(std::begin(curve.v), std::end(curve.v), 0.0f);
    o.OptDebris = 'Y';
    {
        platform::WaitCursor wait;
        // This letter is what CreateModeless gives to the next document with new data, so the
        // choice made here carries over.
        g_ModelCharacteristics.Aggregates[0] = o.OptAggregates;
        // The background fit runs on the settings stored above; every block must be filled before
        // this call.
        doc->RunFitCore(7, 1);
    }
    // From the fit-choice state the engine goes on to wait for the cycle fit.
    doc->m_pStates->states = 2850;
    // The second run depends on the state set just before it, so the order of first run, state
    // change and second run must stay.
    doc->RunFitCore(7, 2);

    // The window goes first so that it is closed when the model dialog gets its message.
    // StoreFitRecord still works then, because it reads the members and not the controls, and the
    // object outlives its window.
    DestroyWindow();
    StoreFitRecord();
    HandBack(platform::WM_BACKGROUND_ON);
    doc->UpdateScales(false);
}

// Switches background fitting off in the document and marks it as not fitted, then redraws and
// returns to the model dialog. Values typed but not confirmed are dropped, since no saving
// exchange takes place.
void CBkgDialog::OnCancel() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) {
        DestroyWindow();
        return;
    }
    // Background fitting goes off; the limits, the clumping and the peak settings stay as the
    // document holds them.
    FitOptions& o = *doc->m_pFitOptions;
    BackgroundApplied(o) = 'N';
    doc->m_bFitted = 0;
    o.OptDebris = 'N';
    doc->m_pHistStats->lgNoisePeak = 0;
    doc->UpdateScales(false);
    DestroyWindow();
    HandBack(platform::WM_BACKGROUND_OFF);
}

// Needs a document; both callers return earlier without one. The model code is restored before the
// message goes out, so the parent handles it with the document already under its own code. If the
// remembered code is not a peak-setting code, or its dialog has no window, only the code is
// restored.
void CBkgDialog::HandBack(unsigned message) {
    CTarlonDoc* doc = m_pDoc;
    doc->SetCurrentModelCode(m_nParentModelCode);
    if (!IsPeakSettingCode(m_nParentModelCode)) return;
    if (platform::CTableDialog* parent = ModelDialogOf(*doc, m_nParentModelCode); parent && parent->HasWindow())
        parent->SendMessage(message);
}

// Writes this dialog's settings into row 1 of the fit records, and only while all confidence
// models are being fitted. It takes the members as OnOK left them, so it must run before another
// exchange reloads them.
void CBkgDialog::StoreFitRecord() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc || !doc->m_bFitAllConfidenceModels) return;
    float* r = doc->m_pResultBlock->FitRecord[1];
    // The size is taken from the array row because r is only a pointer; sizeof r would clear just
    // the first few bytes. Clearing the whole row leaves no old values behind the eleven entries
    // written below.
    std::memset(r, 0, sizeof doc->m_pResultBlock->FitRecord[1]);
    r[0] = static_cast<float>(kTemplateId);
    r[1] = static_cast<float>(m_nLeftRegionLow);
    r[2] = static_cast<float>(m_nLeftRegionHigh);
    r[3] = static_cast<float>(m_nRightRegionLow);
    r[4] = static_cast<float>(m_nRightRegionHigh);
    // The record holds floats, so the choice is stored as a number: index 0 as 78, index 1 as 89
    // and any other index as 83.
    r[5] = m_nClumping == 0 ? 78.0f : (m_nClumping == 1 ? 89.0f : 83.0f);
    r[6] = static_cast<float>(m_nPeakInNoiseType);
    r[7] = static_cast<float>(m_nPeakInNoiseChannel);
    r[8] = m_bSlicedNuclei == 1 ? 89.0f : 78.0f;
    r[9] = m_bRefitWithCycle == 1 ? 89.0f : 78.0f;
    r[10] = static_cast<float>(m_nDiameterCorrection);
}

// ---------------------------------------------------------------------------------------------
// Picks and lists
// ---------------------------------------------------------------------------------------------

void CBkgDialog::PickNoiseLimit(int code) {
    // Starts a pick and returns at once; the result arrives later as WM_VALIDATE_PICK. The code
    // must be one of the four noise limits, as the buttons in OnCommand pass, because the pointer
    // from NoiseLimit is used without a null test.
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    const float current = *NoiseLimit(*doc->m_pHistStats, code);
    doc->m_nEditedParam = code;
    // The old value is kept apart from the mark because the mark moves with the pick, and
    // OnValidatePick needs the old one to undo a refused limit.
    doc->m_fPickOldValue = current;
    doc->m_fPickMarkValue = current;
    doc->m_bPickMarkOnCurve = 1;
    doc->UpdateScales(false);
}

void CBkgDialog::OnValidatePick() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    // A pick starts with the positive code and is expected back with the sign reversed, so the
    // negation recovers it: -PARAM_NOISE_LEFT_HIGH becomes PARAM_NOISE_LEFT_HIGH. Codes that are
    // not noise limits skip the range test and only refresh the controls.
    const int code = -doc->m_nEditedParam;
    if (NoiseLimit(*doc->m_pHistStats, code)) {
        // Each limit must lie in the analysis range on the side it bounds; the two inner limits
        // on both sides.
        const PeakParams& p = *doc->m_pPeakParams;
        const float value = doc->m_fPickMarkValue;
        // With an analysis range of 20 to 900, a left low of 15 is refused by the low test, a
        // right high of 950 by the high test, and either inner limit by both. The finite test is
        // needed because a NaN fails every comparison and would otherwise count as inside.
        const bool checkLow = code != PARAM_NOISE_RIGHT_HIGH;
        const bool checkHigh = code != PARAM_NOISE_LEFT_LOW;
        const bool outside = (checkLow && value < static_cast<float>(p.iFirstChannel)) ||
                             (checkHigh && value > static_cast<float>(p.iLastChannel)) || !std::isfinite(value);
        doc->m_nEditedParam = 0;
        if (outside) {
            Message("Noise Limit Can Not be Out of Data range!");
            // The pick was already stored: the document gets its old limit back, which the
            // controls still show.
            doc->m_fEditedValue = doc->m_fPickOldValue;
            // The reversed code is put back for ApplyPeakParameter, which is given the old value
            // in m_fEditedValue; the zero that follows ends the pick.
            doc->m_nEditedParam = -code;
            doc->ApplyPeakParameter();
            doc->m_nEditedParam = 0;
            doc->UpdateScales(false);
            return;
        }
    }
    // An accepted limit is already in the document, so a reload is enough to show it.
    DoDataExchange(false);
}

void CBkgDialog::OnSelendokPeakInNoise() {
    // The list choice has to be read into the member first, then written to the document, or the
    // next reload would bring the former type back.
    if (!DoDataExchange(true)) return;
    CTarlonDoc* doc = m_pDoc;
    if (doc) doc->m_pFitOptions->iNoisePeakType = static_cast<int16_t>(m_nPeakInNoiseType);
    if (m_nPeakInNoiseType > 0) {
        MoveMouse box;
        box.DoModal();
    }
    if (!doc) return;
    if (m_nPeakInNoiseType == 0) {
        // "None" clears the channel in the document and in the saved parameter block alike, so
        // neither still names a peak; no pick is started.
        doc->m_pBkgParams->NoisePeakCh = 0;
        cBkgParams_Saved.NoisePeakCh = 0;
        m_nPeakInNoiseChannel = 0;
        doc->m_bFitted = 1;
        doc->UpdateScales(false);
        DoDataExchange(false);
        return;
    }
    doc->m_nEditedParam = PARAM_PEAK_IN_NOISE;
    // The pick begins at the added peak's mean. Old value and mark start equal, as in
    // PickNoiseLimit.
    const float start = static_cast<float>(doc->m_pPeakParams->dblAddedPeakMean);
    doc->m_fPickOldValue = start;
    doc->m_fPickMarkValue = start;
    doc->m_bPickMarkOnCurve = 1;
    doc->UpdateScales(false);
}

void CBkgDialog::OnSelchangeClumping() {
    // The exchange brings the new list index into m_nClumping. The choice reaches the document
    // only on OK.
    if (!DoDataExchange(true)) return;
    if (m_nClumping == 2) {
        Message("Special aggregate modeling should be used \nonly when linearity of the data is unknown or suspect.\n"
                "Special modeling attempts to adjust the aggregate peak positions to correct for nonlinearity.");
    }
}
