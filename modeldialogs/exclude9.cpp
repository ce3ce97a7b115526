#include "modeldialogs/exclude9.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/driver.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 30746.
const platform::ControlSpec kTemplate[] = {
    {IDC_STATIC, Ctl::Group, "Instructions:", 7, 5, 209, 42},
    {IDC_STATIC, Ctl::Static,
     "Clcik Add Region, then use the mouse to define region. \nReselect regions with the mouse to move, resize or "
     "delete (delete key).",
     14, 15, 196, 28},
    {IDC_STATIC, Ctl::Group, "Status:", 7, 52, 209, 118},
    {CEXCLUDE9::IDC_AVAILABLE, Ctl::Static, "Number of regions available =4. ", 14, 63, 196, 10},
    {CEXCLUDE9::IDC_NO_MORE_REGIONS, Ctl::Static,
     "No more regions is available for exclusion.  \nModify the existing regions or delete some to make room.", 14,
     76, 196, 20},
    {CEXCLUDE9::IDC_REGION_1, Ctl::Static, "Region #1:", 14, 100, 196, 10},
    {CEXCLUDE9::IDC_REGION_1 + 1, Ctl::Static, "Region #2:", 14, 115, 196, 10},
    {CEXCLUDE9::IDC_REGION_1 + 2, Ctl::Static, "Region #3:", 14, 130, 196, 10},
    {CEXCLUDE9::IDC_REGION_1 + 3, Ctl::Static, "Region #4:", 14, 145, 196, 10},
    {IDC_STATIC, Ctl::Group, "Actions:", 7, 175, 209, 46},
    {CEXCLUDE9::IDC_ADD_REGION, Ctl::Button, "Add Region", 30, 193, 70, 14},
    {platform::IDOK, Ctl::Button, "Done", 122, 193, 70, 14},
};

void ShowControl(platform::CTableDialog& dlg, int id, bool visible) {
    if (QWidget* w = dlg.GetDlgItem(id)) w->setVisible(visible);
}

void EnableControl(platform::CTableDialog& dlg, int id, bool enabled) {
    if (QWidget* w = dlg.GetDlgItem(id)) w->setEnabled(enabled);
}

// A channel as a mask index and a short: out-of-range and non-finite values are cut to the
// nearest one that exists.
int ChannelIndex(double channel) {
    if (!std::isfinite(channel)) return 0;
    return static_cast<int>(std::clamp(std::trunc(channel), -32768.0, 32767.0));
}

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Exclude Region", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 223, 230}};

}  // namespace

CEXCLUDE9::CEXCLUDE9(CTarlonDoc* doc) : CTableDialog(nullptr), m_pDoc(doc) {}

bool CEXCLUDE9::CreateModeless() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return false;
    m_nParentModelCode = doc->CurrentModelCode();
    if (platform::CTableDialog* parent = ModelDialogOf(*doc, m_nParentModelCode); parent && parent->HasWindow())
        parent->hide();
    doc->SetCurrentModelCode(ModelCode());
    CTarlonApp& app = TarlonApp();
    app.m_pModelDialogDoc = doc;
    app.m_bModelDialogOpen = 1;
    return CreateWindowFromTable(kTemplate, "Exclude Region", 223, 230);
}

int CEXCLUDE9::FindFreeRegionSlot(const CTarlonDoc& doc) {
    for (int i = 0; i < kRectangles; ++i)
        if (doc.m_pQuadRegions[i] == nullptr) return i;
    return -1;
}

bool CEXCLUDE9::RectangleChannels(int slot) {
    auto* view = dynamic_cast<CTarlonView*>(m_pDoc->GetFirstView());
    if (!view) return false;
    platform::CRect r = m_pDoc->m_rcQuadRegions[slot];
    view->LogicalToClientRect(r);
    m_fExcludeLow = view->ClientXToChannel(r.left, r.top, m_pDoc);
    m_fExcludeHigh = view->ClientXToChannel(r.right, r.top, m_pDoc);
    return true;
}

void CEXCLUDE9::ShowRegionText(int slot) {
    char text[80];
    std::snprintf(text, sizeof text, "Region #%d=%12.2f,%12.2f", slot + 1, static_cast<double>(m_fExcludeLow),
                  static_cast<double>(m_fExcludeHigh));
    SetDlgItemText(IDC_REGION_1 + slot, text);
    ShowControl(*this, IDC_REGION_1 + slot, true);
}

void CEXCLUDE9::ShowAvailable() {
    char text[64];
    std::snprintf(text, sizeof text, "Number of regions available=%d", m_nFreeRegions);
    SetDlgItemText(IDC_AVAILABLE, text);
    ShowControl(*this, IDC_AVAILABLE, true);
}

void CEXCLUDE9::RefreshStatus() {
    m_nFreeRegions = 0;
    for (int i = 0; i < kRectangles; ++i) {
        if (m_pDoc->m_rcQuadRegions[i].IsRectNull()) {
            ++m_nFreeRegions;
            ShowControl(*this, IDC_REGION_1 + i, false);
        } else if (RectangleChannels(i)) {
            ShowRegionText(i);
        }
    }
    ShowAvailable();
}

bool CEXCLUDE9::OnInitDialog() {
    ShowControl(*this, IDC_AVAILABLE, false);
    ShowControl(*this, IDC_NO_MORE_REGIONS, false);
    for (int i = 0; i < kRectangles; ++i) ShowControl(*this, IDC_REGION_1 + i, false);
    if (!m_pDoc) return true;
    RefreshStatus();
    m_pDoc->m_nMode = kMode1PRegion;
    m_pDoc->m_bQuadMode = 1;
    m_pDoc->UpdateScales(false);
    return true;
}

void CEXCLUDE9::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    if (id == IDC_ADD_REGION) OnAddRegion();
    else if (id == platform::IDOK) OnOK();
}

long CEXCLUDE9::WindowProc(unsigned message, platform::WPARAM, platform::LPARAM) {
    if (message == platform::WM_VALIDATE_PICK) OnValidatePick();
    return 0;
}

void CEXCLUDE9::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Delete && plain && m_pDoc) {
        // The view that holds the selected rectangle deletes it, as the key does there.
        for (platform::CView* view : m_pDoc->Views()) {
            if (view->QueryCommand(cmd::ID_EDIT_CLEAR).enabled) {
                view->OnCmdMsg(cmd::ID_EDIT_CLEAR);
                break;
            }
        }
        return;
    }
    CTableDialog::keyPressEvent(event);
}

void CEXCLUDE9::OnAddRegion() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    doc->m_nQuadIndex = FindFreeRegionSlot(*doc);
    if (doc->m_nQuadIndex == -1) {
        platform::ShowMessage("No More exclude region available.  Can't add new exclude region as request!", "Tarlon",
                              kMsgOk);
        EnableControl(*this, IDC_ADD_REGION, false);
        return;
    }
    // The view draws the next rectangle into slot m_nQuadIndex and reports it.
    TarlonApp().m_bRegionDrawing = 1;
    CDrawTool::c_nCurrentShape = kShapeRect;
    doc->m_nMode = kMode1PRegion;
    doc->m_bQuadMode = 1;
    doc->m_bAddingExcludeRegion = 1;
}

void CEXCLUDE9::OnValidatePick() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    CTarlonApp& app = TarlonApp();
    // Nothing excluded: every channel of the analysis range is fitted again.
    m_nFreeRegions = 0;
    std::fill(std::begin(doc->m_nExcludeMask), std::end(doc->m_nExcludeMask), 0);
    ExcludeRegions& saved = cExcludeRegions_Saved;
    saved.iUsedChannels = -1;
    const int first = std::max<int>(doc->m_pPeakParams->iFirstChannel, 1);
    const int last = std::min<int>(doc->m_pPeakParams->iLastChannel, kChannels);
    for (int c = first; c <= last; ++c) saved.UsedChannels(c) = static_cast<int16_t>(c);
    // The full channel list goes to the engine and the document; nothing is excluded yet.
    app.LoadExcludeRegions(doc);
    app.StoreExcludeRegions(doc);
    doc->m_nExcludeCount = 0;
    // Each rectangle present is excluded again.
    for (int i = 0; i < kRectangles; ++i) {
        if (doc->m_rcQuadRegions[i].IsRectNull()) {
            ShowControl(*this, IDC_REGION_1 + i, false);
            ++m_nFreeRegions;
            continue;
        }
        if (!RectangleChannels(i)) continue;
        ShowRegionText(i);
        app.m_bShowExclude = 1;
        ApplyExcludeRange();
    }
    // Back to the histogram; the region buttons show which slots are free.
    doc->m_nMode = kModeDnaHistogram;
    doc->m_bAddingExcludeRegion = 0;
    ShowAvailable();
    const bool full = FindFreeRegionSlot(*doc) == -1;
    EnableControl(*this, IDC_ADD_REGION, !full);
    ShowControl(*this, IDC_NO_MORE_REGIONS, full);
}

void CEXCLUDE9::ApplyExcludeRange() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    // A rectangle reaching outside the histogram excludes only the channels that exist and that
    // the fit uses: the mask has channels 0..1023, the engine's list the analysis range.
    const PeakParams& p = *doc->m_pPeakParams;
    const int low = std::max({ChannelIndex(m_fExcludeLow), 0, static_cast<int>(p.iFirstChannel)});
    const int high = std::min({ChannelIndex(m_fExcludeHigh), kMaskChannels - 1, static_cast<int>(p.iLastChannel)});
    m_fExcludeHigh = 0.0f;
    m_fExcludeLow = 0.0f;
    if (low > high) {
        doc->UpdateScales(false);
        return;
    }

    // The mask.
    for (int c = low; c <= high; ++c) doc->m_nExcludeMask[c] = 1;
    // The runs, from the whole mask (overlapping or touching rectangles make one run).
    const int maxRuns = static_cast<int>(std::size(doc->m_nExcludeFrom));
    doc->m_nExcludeCount = 0;
    for (int c = 0; c < kMaskChannels && doc->m_nExcludeCount < maxRuns;) {
        if (!doc->m_nExcludeMask[c]) {
            ++c;
            continue;
        }
        doc->m_nExcludeFrom[doc->m_nExcludeCount] = c;
        while (c < kMaskChannels && doc->m_nExcludeMask[c]) ++c;
        doc->m_nExcludeTo[doc->m_nExcludeCount] = c - 1;
        ++doc->m_nExcludeCount;
    }
    // The engine removes the range from the channels the fit uses.
    doc->m_pExcludeRegions->ExcludeLow = static_cast<int16_t>(low);
    doc->m_pExcludeRegions->ExcludeHigh = static_cast<int16_t>(high);
    cExcludeRegions_Saved.ExcludeLow = doc->m_pExcludeRegions->ExcludeLow;
    cExcludeRegions_Saved.ExcludeHigh = doc->m_pExcludeRegions->ExcludeHigh;
    CTarlonApp& app = TarlonApp();
    app.LoadExcludeRegions(doc);
    // The engine runs here without the document's bracket: a list it must first rebuild is
    // rebuilt from this document's analysis range, not from whichever analysis ran last.
    cPeakParams.iFirstChannel = p.iFirstChannel;
    cPeakParams.iLastChannel = p.iLastChannel;
    CRUN_MENU_CODE(303);
    app.StoreExcludeRegions(doc);
    // The windows show the new fit range.
    doc->UpdateScales(false);
}

void CEXCLUDE9::OnOK() {
    CTarlonDoc* doc = m_pDoc;
    if (!doc) return;
    doc->m_bQuadMode = 0;
    doc->SetCurrentModelCode(m_nParentModelCode);
    DestroyWindow();
    if (IsPeakSettingCode(m_nParentModelCode)) {
        if (platform::CTableDialog* parent = ModelDialogOf(*doc, m_nParentModelCode); parent && parent->HasWindow())
            parent->show();
    }
    doc->m_nMode = kModeDnaHistogram;
    // The rectangles are done: a double-click in the window edits annotations again (a press in
    // a region window starts region drawing anew).
    TarlonApp().m_bRegionDrawing = 0;
    CDrawTool::c_nCurrentShape = kShapeSelect;
    doc->UpdateScales(false);
}

// Escape and the close box end the dialog as "Done" does: the model dialog underneath comes back
// and the document leaves its rectangle mode.
void CEXCLUDE9::OnCancel() { OnOK(); }
