// The keys of the views: the arrow keys move the selected regions (or the exclusion rectangles
// while the Exclude Region dialog is open) by 40 logical units and define them again; without a
// selection Up and Down change the Y scale. Add New Annotation belongs here too.
#include <algorithm>

#include "app/tarlonapp.h"
#include "document/modeldialogkinds.h"
#include "document/tarlondoc.h"
#include "platform/dialogtable.h"
#include "platform/postedmessage.h"
#include "res/commands.h"
#include "view/drawobj.h"
#include "view/tarlonview.h"
#include "view/viewgeometry.h"

namespace {

constexpr int kArrowStep = 40;

// Up and Down without a selected region: Up shows half the counts (the histogram grows), Down
// twice as many.
void StepYScale(CTarlonDoc& doc, bool up) {
    // The limit is tested before anything is written, so the factor, the maximum, the full scale
    // and the step change together or not at all.
    if (up ? !viewgeo::CanHalveYFullScale(doc.m_nYFullScale) : !viewgeo::CanDoubleYFullScale(doc.m_nYFullScale)) return;
    const float scale = up ? 0.5f : 2.0f;
    double& factor = YScaleFactor(*doc.m_pPeakParams);
    // A stored factor of 0 counts as 1. The factor runs against the scale: from 0, Up gives 1 /
    // 0.5 = 2 while a full scale of 1000 drops to 500; Down gives 1 / 2 = 0.5 and 2000.
    factor = (factor == 0.0 ? 1.0 : factor) / scale;
    doc.m_fYMax *= scale;
    doc.m_nYFullScale = up ? doc.m_nYFullScale / 2 : doc.m_nYFullScale * 2;
    doc.m_fYStep *= scale;
    doc.UpdateScales(false);
}

}  // namespace

// Returns the dialog only while it has a window. Callers take a non-null result as the sign that
// exclusion rectangles, not regions, are being edited.
platform::CTableDialog* OpenExcludeDialog(CTarlonDoc* doc) {
    platform::CTableDialog* dlg = doc ? doc->ModelDialog(MODEL_EXCLUDE) : nullptr;
    return dlg && dlg->HasWindow() ? dlg : nullptr;
}

// Finds the selected regions by comparing object pointers with the document's tables. The index in
// `marks` is a rectangle number (0 to 3) while the exclude dialog is open, otherwise a region
// slot, so kRegionSlots must not exceed 16. Selected objects found in no table leave no mark.
bool CTarlonView::GetSelectedRegions(bool (&marks)[16], CTarlonDoc* doc) {
    // Cleared before the early return, so the caller has defined marks even when the result is
    // false.
    std::fill(std::begin(marks), std::end(marks), false);
    if (!doc || doc->m_nMode == kModeReset) return false;
    const bool exclude = OpenExcludeDialog(doc) != nullptr;
    bool any = false;
    for (const CDrawObj* obj : m_selection.items) {
        if (exclude) {
            for (int q = 0; q < 4; ++q) {
                if (doc->m_pQuadRegions[q] == obj) marks[q] = any = true;
            }
        } else if (IsOneParameterWindow(doc->m_nMode)) {
            for (int k = 0; k < kRegionSlots; ++k) {
                if (doc->m_pP1Regions[k] == obj) marks[k] = any = true;
            }
        } else if (IsTwoParameterWindow(doc->m_nMode)) {
            for (int k = 0; k < kRegionSlots; ++k) {
                if (doc->m_pP2Regions[k] == obj) marks[k] = any = true;
            }
        }
    }
    return any;
}

// Moves each marked object, copies its new place into the document and has the hooks define the
// region again. The meaning of `marks` is worked out anew from the dialog and the mode, so neither
// may change after GetSelectedRegions filled them.
void CTarlonView::MoveSelectedRegions(const bool (&marks)[16], CTarlonDoc* doc, int dx, int dy) {
    ViewHooks& hooks = TheViewHooks();
    CTarlonApp& app = TarlonApp();
    platform::CTableDialog* exclude = OpenExcludeDialog(doc);
    // The direction is read from dx alone: a call with dx of 0 is handled as a vertical move.
    const bool horizontal = dx != 0;
    for (int i = 0; i < kRegionSlots; ++i) {
        if (!marks[i]) continue;
        if (exclude) {
            if (i >= 4 || !doc->m_pQuadRegions[i]) continue;
            CDrawObj* obj = doc->m_pQuadRegions[i];
            platform::CRect r = obj->m_rcPosition;
            r.OffsetRect(dx, dy);
            obj->MoveTo(r, this);
            doc->m_rcQuadRegions[i] = obj->m_rcPosition;
            // Set before the message goes out, so that the dialog finds the moved rectangle as the
            // current one.
            doc->m_nQuadIndex = i;
            if (horizontal) exclude->SendMessage(platform::WM_VALIDATE_PICK);
            continue;
        }
        if (IsOneParameterWindow(doc->m_nMode)) {
            CDrawObj* obj = doc->m_pP1Regions[i];
            // A negative count marks a slot that is skipped, even if an object is still there.
            if (!obj || doc->m_pRegionStats->R1Count[i] < 0) continue;
            platform::CRect r = obj->m_rcPosition;
            r.OffsetRect(dx, dy);
            obj->MoveTo(r, this);
            doc->m_rcP1Regions[i] = obj->m_rcPosition;
            doc->m_nCurrentP1Region = i;
            if (i == 0 && horizontal && hooks.set1PGateFromRect) hooks.set1PGateFromRect(obj->m_rcPosition, doc);
            // Set again so that the region hook works on slot i whatever the gate hook left here.
            doc->m_nCurrentP1Region = i;
            if (hooks.set1PRegionFromRect) hooks.set1PRegionFromRect(obj->m_rcPosition, doc);
            continue;
        }
        if (IsTwoParameterWindow(doc->m_nMode)) {
            CDrawObj* obj = doc->m_pP2Regions[i];
            if (!obj || doc->m_pRegionStats->R2Count[i] < 0) continue;
            doc->Current_P2Region = i;
            obj->OffsetPosition(dx, dy, this);
            app.m_bGateRegionChanged = 1;
            if (!doc->m_pP2Vertices[i]) continue;
            if (hooks.set2PRegionFromVertices &&
                !hooks.set2PRegionFromVertices(doc->PolyObject_Vertex_Count[i], doc->m_pP2Vertices[i], doc, 0)) {
                // The vertices were refused: OnEditClear runs and the loop ends, so later marks
                // stay unmoved, while those before i have already moved. The update after the loop
                // still takes place.
                OnEditClear();
                break;
            }
            if (i == 0) {
                // The gate moved: the gate tables take it and region 0 follows.
                if (hooks.set2PGateFromVertices)
                    hooks.set2PGateFromVertices(doc->PolyObject_Vertex_Count[0], doc->m_pP2Vertices[0], doc);
                doc->Current_P2Region = 0;
                if (hooks.set2PRegionFromVertices)
                    hooks.set2PRegionFromVertices(doc->PolyObject_Vertex_Count[0], doc->m_pP2Vertices[0], doc, 0);
            }
        }
    }
    // Vertical moves re-gate only in two-parameter windows; in a one-parameter window y is a
    // count, and Up or Down on a region just raises the gating window. Horizontal moves re-gate
    // unless exclusion rectangles were moved.
    const bool regate = horizontal ? !exclude : IsTwoParameterWindow(doc->m_nMode);
    if (regate && hooks.updateGatingDialog) hooks.updateGatingDialog(doc);
    // Regions moved without a re-gate bring Parameter Selection back in front all the same.
    else if (!exclude && hooks.raiseGatingWindow) hooks.raiseGatingWindow();
}

void CTarlonView::MoveSelectedRegionsX(const bool (&marks)[16], CTarlonDoc* doc, int dx) {
    MoveSelectedRegions(marks, doc, dx, 0);
}

void CTarlonView::MoveSelectedRegionsY(const bool (&marks)[16], CTarlonDoc* doc, int dy) {
    MoveSelectedRegions(marks, doc, 0, dy);
}

void CTarlonView::OnMoveRegionLeft() {
    bool marks[16];
    if (CTarlonDoc* doc = GetDocument(); doc && GetSelectedRegions(marks, doc)) MoveSelectedRegionsX(marks, doc, -kArrowStep);
}

void CTarlonView::OnMoveRegionRight() {
    bool marks[16];
    if (CTarlonDoc* doc = GetDocument(); doc && GetSelectedRegions(marks, doc)) MoveSelectedRegionsX(marks, doc, kArrowStep);
}

void CTarlonView::OnMoveYScaleUp() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    bool marks[16];
    // Logical y grows upwards, so Up is the positive step. With the exclude dialog open and only
    // ordinary regions selected there are no marks, and the key changes the Y scale instead.
    if (GetSelectedRegions(marks, doc)) MoveSelectedRegionsY(marks, doc, kArrowStep);
    else StepYScale(*doc, true);
}

void CTarlonView::OnMoveYScaleDown() {
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    bool marks[16];
    if (GetSelectedRegions(marks, doc)) MoveSelectedRegionsY(marks, doc, -kArrowStep);
    else StepYScale(*doc, false);
}

void CTarlonView::MapEditingCommands() {
    // Up and Down carry no enabling rule, since without a selection they still step the Y scale.
    MapCommand(cmd::ID_MOVE_YSCALE_UP, [this] { OnMoveYScaleUp(); });
    MapCommand(cmd::ID_MOVE_YSCALE_DOWN, [this] { OnMoveYScaleDown(); });
    // Left and Right only move regions: without a selected one they have nothing to do.
    const auto selection = [this](platform::CCmdUI& ui) {
        bool marks[16];
        // The same test as in the handlers, so the commands are enabled just when a key press
        // would find something marked.
        ui.Enable(GetDocument() && GetSelectedRegions(marks, GetDocument()));
    };
    MapCommand(cmd::ID_MOVE_LEFT, [this] { OnMoveRegionLeft(); }, selection);
    MapCommand(cmd::ID_MOVE_RIGHT, [this] { OnMoveRegionRight(); }, selection);
    MapCommand(cmd::ID_ADD_NEW_ANNOTATION, [this] { OnAddNewAnnotation(); },
               [this](platform::CCmdUI& ui) { ui.Enable(CanAddAnnotation()); });
}
