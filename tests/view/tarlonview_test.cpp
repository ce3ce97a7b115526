/*
 * Drives CTarlonView together with CTarlonDoc, without a user, and checks drawing, invalidation,
 * selection, clipboard transfer, command routing and mouse presses. A test builds a document with
 * its views through the fixture, adds polygons to it, calls the view or its commands, then reads
 * back the document's region slots, the selection, the pending invalidations or the recorded
 * message boxes. Much of the state is process-wide: the new-document mode, page size, active
 * document, view hooks and the TarlonApp object. The fixture resets part of it around each test;
 * tests that change other globals set or restore those themselves. Modes must be set before a
 * document is made, because the document takes its mode on construction.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <memory>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/modeldialogkinds.h"
#include "document/tarlondoc.h"
#include "platform/dialogtable.h"
#include "platform/messagebox.h"
#include "platform/postedmessage.h"
#include "res/commands.h"
#include "view/drawobj.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"

namespace {

class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv for its whole life, so both are static
        // here. The instance is created once and shared by the tests, since Qt allows a single
        // application object per process.
        static int argc = 1;
        static char name[] = "test_view";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    }
    // Page and client size fix the scale used throughout: 14400 x 10800 logical units on an 800 x
    // 600 view give 18 units per pixel on both axes.
    void SetUp() override {
        g_nNewDocMode = kMode2PRegion;
        g_bSuppressSavePrompt = 0;
        g_bDrawingGate = 0;
        TarlonApp().m_bRestoringRegions = 0;
        g_fPageWidth = 14400;
        g_fPageHeight = 10800;
        CTarlonView::SetScreenPage(14400, 10800);
    }
    // Hooks installed by a test may capture its locals by reference, so they are replaced before
    // the next test could call them.
    void TearDown() override {
        TheViewHooks() = ViewHooks{};
        CTarlonView::SetScreenPage(0, 0);
    }

    // A document with n views (the views are owned by the test).
    std::unique_ptr<CTarlonDoc> MakeDoc(std::vector<std::unique_ptr<CTarlonView>>& views, int n) {
        auto doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        for (int i = 0; i < n; ++i) {
            views.push_back(std::make_unique<CTarlonView>());
            views.back()->resize(800, 600);
            views.back()->AttachDocument(doc.get());
        }
        return doc;
    }

    // Returns a raw pointer that the tests hand to a document with Add and do not delete
    // themselves.
    static CDrawPoly* Polygon(std::vector<QPoint> pts) {
        auto* p = new CDrawPoly(platform::CRect());
        p->SetPoints(pts);
        return p;
    }

    // googletest builds a new fixture for each test, so the recorded boxes start afresh; within
    // one test they accumulate until clear() is called.
    platform::ScriptedMessageBoxes boxes;
    static QApplication* app_;
};
QApplication* ViewTest::app_ = nullptr;

}  // namespace

TEST_F(ViewTest, BrushAndPenTableHoldsTheRegionColours) {
    CTarlonView v;
    EXPECT_EQ(v.Gdi(kColorBrush + 0).brush.color, platform::RGB(0, 0, 255));
    EXPECT_EQ(v.Gdi(kColorBrush + 15).brush.color, platform::RGB(255, 64, 255));
    EXPECT_EQ(v.Gdi(kGreyBrush).brush.color, platform::RGB(225, 225, 225));
    // The grey brushes run from light to dark: offset 0 is 225, offset 15 is black.
    EXPECT_EQ(v.Gdi(kGreyBrush + 15).brush.color, 0u);
    EXPECT_EQ(v.Gdi(kPaleBrush + 3).brush.color, platform::RGB(190, 255, 190));
    // The slot numbering has gaps, and a slot in a gap reports the kind None.
    EXPECT_EQ(v.Gdi(50).kind, GdiSlot::None);
    EXPECT_EQ(v.Gdi(kColorPen + 11).pen.color, platform::RGB(255, 0, 0));
    EXPECT_EQ(v.Gdi(kGreyPen).pen.color, platform::RGB(225, 225, 225));
    // A pen of width 0 is drawn one device pixel wide whatever the logical scale.
    EXPECT_EQ(v.Gdi(kBlackPen).pen.width, 0);
    EXPECT_EQ(v.Gdi(kBlackPen).kind, GdiSlot::PenSlot);
}

TEST_F(ViewTest, UpdateHintsReachTheRightViews) {
    std::vector<std::unique_ptr<CTarlonView>> views;
    auto doc = MakeDoc(views, 2);
    std::vector<std::unique_ptr<CTarlonView>> otherViews;
    auto other = MakeDoc(otherViews, 1);
    CDrawPoly* obj = Polygon({{1000, 1000}, {2000, 1000}, {1500, 2000}});
    ASSERT_TRUE(doc->Add(obj, true));
    views[1]->SelectDrawObject(obj);
    // Adding and selecting may already have queued rectangles; without this the counts below would
    // include them.
    for (auto* v : {views[0].get(), views[1].get(), otherViews[0].get()}) v->ClearPendingInvalidations();

    // One object: every view of its document (but the sender) redraws its area, others nothing.
    doc->UpdateAllViews(views[0].get(), UPDATE_HINT_OBJECT, obj);
    EXPECT_TRUE(views[0]->PendingInvalidations().empty());
    ASSERT_EQ(views[1]->PendingInvalidations().size(), 1u);
    EXPECT_TRUE(otherViews[0]->PendingInvalidations().empty());
    // 1000 logical units are 1000 / 18 pixels; the rectangle is widened by one pixel.
    const QRect r = views[1]->PendingInvalidations()[0];
    EXPECT_EQ(r.left(), 56 - 1);
    EXPECT_EQ(r.right(), 111 + 1);

    // Objects about to be deleted leave the selection of other views, not of the sender's list.
    CDrawObjList doomed;
    doomed.items.push_back(obj);
    // A null sender excludes no view, so views[1], where the object is selected, receives the hint
    // as well.
    doc->UpdateAllViews(nullptr, UPDATE_HINT_DESELECT, &doomed);
    EXPECT_FALSE(views[1]->IsSelected(obj));

    views[0]->ClearPendingInvalidations();
    doc->UpdateScales(false);
    EXPECT_EQ(views[0]->PendingInvalidations().size(), 1u);
    EXPECT_TRUE(otherViews[0]->PendingInvalidations().empty());
}

// Invalidates the same selected object twice, before and after its view becomes active, so that
// any difference between the two rectangles comes from activation alone. The margins are not
// symmetric: 4 pixels at the left and bottom, 5 at the top and right.
TEST_F(ViewTest, ActiveSelectedObjectIsWidenedForItsHandles) {
    std::vector<std::unique_ptr<CTarlonView>> views;
    auto doc = MakeDoc(views, 1);
    CDrawPoly* obj = Polygon({{1800, 1800}, {3600, 1800}, {3600, 3600}});
    ASSERT_TRUE(doc->Add(obj, true));
    CTarlonView& v = *views[0];
    v.SelectDrawObject(obj);
    v.ClearPendingInvalidations();
    v.InvalidateDrawObject(obj);  // inactive: no widening
    const QRect plain = v.PendingInvalidations().back();
    v.OnActivateView(true, &v, nullptr);
    // Drops whatever the activation itself queued, so that back() is the rectangle of the next
    // call.
    v.ClearPendingInvalidations();
    v.InvalidateDrawObject(obj);
    const QRect wide = v.PendingInvalidations().back();
    EXPECT_EQ(wide.left(), plain.left() - 4);
    EXPECT_EQ(wide.top(), plain.top() - 5);
    EXPECT_EQ(wide.right(), plain.right() + 5);
    EXPECT_EQ(wide.bottom(), plain.bottom() + 4);
}

TEST_F(ViewTest, ClearRemovesSelectedRegionsAndFreesTheirSlots) {
    std::vector<std::unique_ptr<CTarlonView>> views;
    auto doc = MakeDoc(views, 2);
    CDrawPoly* obj = Polygon({{10, 10}, {200, 10}, {100, 200}});
    ASSERT_TRUE(doc->Add(obj, true));
    // Add leaves the slot it used in Current_P2Region. It is saved now because the slot has to be
    // inspected after the object is gone.
    const int slot = doc->Current_P2Region;
    doc->m_pRegionStats->R2Count[slot] = 5;
    views[0]->SelectDrawObject(obj);
    // The second view selects the object too: a clear issued in one view must also empty the
    // selection of the others, or they would keep a pointer to a deleted object.
    views[1]->SelectDrawObject(obj);
    views[0]->OnEditClear();
    EXPECT_TRUE(doc->m_objects.empty());
    EXPECT_TRUE(views[0]->Selection().empty());
    EXPECT_TRUE(views[1]->Selection().empty());
    // A count of -1 marks a free slot, so the next region can take it.
    EXPECT_EQ(doc->m_pRegionStats->R2Count[slot], -1);
    EXPECT_EQ(doc->m_pP2Regions[slot], nullptr);
    EXPECT_EQ(g_bResync2PRegions, 1);
}

TEST_F(ViewTest, RegionObjectsSurviveTheClipboardRecords) {
    std::vector<std::unique_ptr<CTarlonView>> srcViews, dstViews;
    auto src = MakeDoc(srcViews, 1);
    CDrawPoly* obj = Polygon({{100, 100}, {900, 100}, {500, 900}});
    ASSERT_TRUE(src->Add(obj, true));
    // The stored block carries the region's vertices as well as the object, so the document's copy
    // needs room for three points before they are copied in.
    src->EnsureVertexCopy(src->Current_P2Region, 3);
    std::copy(obj->GetPoints(), obj->GetPoints() + 3, src->m_pP2Vertices[src->Current_P2Region]);
    const std::vector<uint8_t> block = StoreDrawObjects({obj}, src.get());
    EXPECT_EQ(boxes.count(), 0u);

    auto dst = MakeDoc(dstViews, 1);
    dst->m_pRegionStats->R2Count[1] = 7;  // slot 1 is taken: the paste goes to slot 2
    dst->m_vtxP2Regions[1].K_Vtxs = 4;
    int setCount = 0;
    // Stands in for the step that builds a region from vertices and notes how many it was given.
    // Getting 3, not the 4 set for slot 1, shows that the count came from the block.
    TheViewHooks().set2PRegionFromVertices = [&](int count, const QPoint*, CTarlonDoc*, int) { setCount = count; return 1; };
    const int taken = dstViews[0]->PasteRegionObjects(QByteArray(reinterpret_cast<const char*>(block.data()),
                                                                 static_cast<int>(block.size())));
    EXPECT_EQ(taken, 1);
    ASSERT_EQ(dst->m_objects.size(), 1u);
    EXPECT_EQ(dst->Current_P2Region, 2);
    EXPECT_EQ(dst->m_pP2Regions[2], dst->m_objects.front());
    EXPECT_EQ(setCount, 3);
    EXPECT_EQ(dst->m_vtxP2Regions[1].K_Vtxs, 4);  // the existing region is untouched
    EXPECT_EQ(dstViews[0]->Selection().size(), 1u);
    EXPECT_EQ(TarlonApp().m_bRestoringRegions, 0);
}

// Cut puts the selected regions on the clipboard before it deletes them: Paste in the same window
// brings back as many regions with the same vertices. A window of the other kind takes none, and
// Copy with nothing selected puts the window's picture on the clipboard instead.
TEST_F(ViewTest, CutThenPasteRestoresTheRegions) {
    std::vector<std::unique_ptr<CTarlonView>> views, otherViews;
    auto doc = MakeDoc(views, 1);
    doc->m_nMode = kMode2PRegion;
    CTarlonView& v = *views[0];
    const std::vector<std::vector<QPoint>> shapes = {{{10, 10}, {200, 10}, {100, 200}},
                                                     {{300, 300}, {600, 300}, {600, 600}, {300, 600}}};
    for (const auto& shape : shapes) ASSERT_TRUE(doc->Add(Polygon(shape), true));
    const auto pointsOf = [](const CTarlonDoc& d) {
        std::vector<std::vector<QPoint>> out;
        for (const CDrawObj* obj : d.m_objects) out.emplace_back(obj->GetPoints(), obj->GetPoints() + obj->GetHandleCount());
        // Sorting by number of vertices makes the comparison independent of the order of objects
        // in the document. The two shapes have 3 and 4 points, so the order is unambiguous.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
        return out;
    };
    const auto before = pointsOf(*doc);
    ASSERT_TRUE(v.OnCmdMsg(cmd::ID_EDIT_SELECT_ALL));
    ASSERT_TRUE(v.QueryCommand(cmd::ID_EDIT_CUT).enabled);
    ASSERT_TRUE(v.OnCmdMsg(cmd::ID_EDIT_CUT));
    EXPECT_TRUE(doc->m_objects.empty());
    // The copied kind decides which windows may paste: 2 stands for two-parameter regions, and it
    // drops to 0 once a picture is copied.
    EXPECT_EQ(g_nCopiedRegionKind, 2);

    auto other = MakeDoc(otherViews, 1);
    other->m_nMode = kMode1PRegion;
    EXPECT_FALSE(otherViews[0]->QueryCommand(cmd::ID_EDIT_PASTE).enabled);

    ASSERT_TRUE(v.QueryCommand(cmd::ID_EDIT_PASTE).enabled);
    ASSERT_TRUE(v.OnCmdMsg(cmd::ID_EDIT_PASTE));
    EXPECT_EQ(pointsOf(*doc), before);
    EXPECT_EQ(v.Selection().size(), shapes.size());

    // Paste left both regions selected, and with a selection Copy would store regions again rather
    // than the picture.
    v.SelectDrawObject(nullptr);
    ASSERT_TRUE(v.OnCmdMsg(cmd::ID_EDIT_COPY));
    EXPECT_EQ(g_nCopiedRegionKind, 0);
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    EXPECT_FALSE(v.QueryCommand(cmd::ID_EDIT_PASTE).enabled);  // a picture is no region
}

TEST_F(ViewTest, PasteRefusesADamagedBlockWholeWithoutLeaks) {
    std::vector<std::unique_ptr<CTarlonView>> srcViews, dstViews;
    auto src = MakeDoc(srcViews, 1);
    CDrawPoly* a = Polygon({{100, 100}, {900, 100}, {500, 900}});
    CDrawPoly* b = Polygon({{1100, 100}, {1900, 100}, {1500, 900}});
    ASSERT_TRUE(src->Add(a, true));
    ASSERT_TRUE(src->Add(b, true));
    const std::vector<uint8_t> good = StoreDrawObjects({a, b}, src.get());
    auto dst = MakeDoc(dstViews, 1);
    // Clears the boxes first so that boxes.last() belongs to this attempt, and checks on each call
    // that the restoring flag is back to 0, whether the paste worked or was refused.
    const auto paste = [&](const std::vector<uint8_t>& bytes) {
        boxes.clear();
        const int n = dstViews[0]->PasteRegionObjects(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
        EXPECT_EQ(TarlonApp().m_bRestoringRegions, 0);
        return n;
    };

    // Cut anywhere in the second object: the first object, already read, is deleted too.
    for (std::size_t cut : {good.size() - 1, good.size() - 20, good.size() / 2 + 10, std::size_t{3}}) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_EQ(paste(bytes), 0) << cut;
        EXPECT_EQ(boxes.last(), "Unexpected file format.");
    }
    // A point count above the capacity, a vertex count above 150, an unknown class.
    std::vector<uint8_t> bad = good;
    // The sum is 17, the offset at which the first object's own fields begin, so the byte changed
    // below is at 17 + 48 = 65.
    const std::size_t record = 2 + 2 + 2 + 2 + 9;  // count, new-class tag, schema, name length, name
    bad[record + 48] = 0xFF;
    EXPECT_EQ(paste(bad), 0);
    bad = good;
    // The class name starts at offset 2 + 2 + 2 + 2 = 8, so this byte lies inside it and the
    // altered name matches no class.
    bad[9] = 'X';  // "CDrawPoly" becomes "CDrawXoly"
    EXPECT_EQ(paste(bad), 0);
    // More objects than a window has region slots.
    bad = good;
    // Byte 0 is part of the object count at the head of the block.
    bad[0] = 40;
    EXPECT_EQ(paste(bad), 0);
    // The same document took all the damaged blocks, so being empty here covers every refused
    // attempt, and the good block can still be pasted afterwards.
    EXPECT_TRUE(dst->m_objects.empty());
    EXPECT_TRUE(dstViews[0]->Selection().empty());

    // The whole block pastes both.
    EXPECT_EQ(paste(good), 2);
}

TEST_F(ViewTest, RefusedObjectsAreDeletedNotLeftSelected) {
    std::vector<std::unique_ptr<CTarlonView>> srcViews, dstViews;
    auto src = MakeDoc(srcViews, 1);
    CDrawPoly* a = Polygon({{100, 100}, {900, 100}, {500, 900}});
    ASSERT_TRUE(src->Add(a, true));
    const std::vector<uint8_t> block = StoreDrawObjects({a}, src.get());
    // Affects only documents made from here on: the source keeps its two-parameter mode, and the
    // target becomes a one-parameter window.
    g_nNewDocMode = kMode1PRegion;  // a polygon does not fit a one-parameter window
    auto dst = MakeDoc(dstViews, 1);
    EXPECT_EQ(dstViews[0]->PasteRegionObjects(
                  QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<int>(block.size()))),
              0);
    EXPECT_TRUE(dst->m_objects.empty());
    EXPECT_TRUE(dstViews[0]->Selection().empty());
}

TEST_F(ViewTest, PaperCoversTheLogicalPageMappedOntoTheClientArea) {
    std::vector<std::unique_ptr<CTarlonView>> views;
    auto doc = MakeDoc(views, 1);
    platform::RecordingBackend rec(QSize(800, 600));
    views[0]->DrawOn(rec);
    const auto fills = rec.OfKind(platform::Primitive::FillRect);
    ASSERT_FALSE(fills.empty());
    // Logical y grows upwards, so the page's top edge, y = 10800, lands on device y = 0.
    EXPECT_EQ(fills[0]->logical[0], QPoint(0, 10800));
    EXPECT_EQ(fills[0]->brush.color, platform::RGB(255, 255, 255));
    EXPECT_EQ(fills[0]->device[0], QPointF(0, 0));
    EXPECT_EQ(fills[0]->device[1], QPointF(800, 600));
}

TEST_F(ViewTest, HostProcessResumedOncePerHostDocument) {
    int resumed = 0;
    CTarlonApp& app = TarlonApp();
    app.m_fnFindHostProcess = [] { return true; };
    app.m_fnResumeHostProcess = [&](const char*) { ++resumed; return true; };
    std::vector<std::unique_ptr<CTarlonView>> views;
    auto doc = MakeDoc(views, 2);
    doc->SetTitle("Lumora");  // the title alone does not make a host document
    // Destroying the views is what can trigger the resume, so the count is read right after it.
    views.clear();
    EXPECT_EQ(resumed, 0);
    auto host = MakeDoc(views, 2);
    host->m_bHostDocument = 1;
    views.clear();
    // Two views were closed, yet the count is 1: the resume belongs to the document, not to each
    // view.
    EXPECT_EQ(resumed, 1);
    // The application object outlives this test and the second callback refers to the local
    // counter, so both are removed before that counter goes out of scope.
    app.m_fnFindHostProcess = nullptr;
    app.m_fnResumeHostProcess = nullptr;
}

TEST_F(ViewTest, CommandsRouteFromViewToDocumentAndUpdateHandlersAnswer) {
    std::vector<std::unique_ptr<CTarlonView>> views;
    auto doc = MakeDoc(views, 1);
    CTarlonView& v = *views[0];
    EXPECT_FALSE(v.QueryCommand(cmd::ID_EDIT_CLEAR).enabled);
    EXPECT_FALSE(v.QueryCommand(cmd::ID_EDIT_SELECT_ALL).enabled);
    CDrawPoly* obj = Polygon({{10, 10}, {200, 10}, {100, 200}});
    ASSERT_TRUE(doc->Add(obj, true));
    EXPECT_TRUE(v.QueryCommand(cmd::ID_EDIT_SELECT_ALL).enabled);
    EXPECT_TRUE(v.OnCmdMsg(cmd::ID_EDIT_SELECT_ALL));
    EXPECT_TRUE(v.IsSelected(obj));
    EXPECT_TRUE(v.QueryCommand(cmd::ID_EDIT_CUT).enabled);
    EXPECT_TRUE(v.QueryCommand(cmd::ID_EDIT_COPY).enabled);
    // Neither the view nor the document handles this number, so the routing reports it as
    // unhandled and its query as disabled.
    EXPECT_FALSE(v.OnCmdMsg(12345));
    EXPECT_FALSE(v.QueryCommand(12345).enabled);
    // Select All does nothing in a gate window.
    v.SelectDrawObject(nullptr);
    doc->m_nMode = kMode2PGate;
    v.OnCmdMsg(cmd::ID_EDIT_SELECT_ALL);
    EXPECT_TRUE(v.Selection().empty());
}

// A left press is a pick only in a DNA histogram window with a pick armed: the channel under
// the pointer is applied to the document (the code negated) and the dialog of the document's
// ModelCode is told; the region-drawing codes keep the channel and stay armed; otherwise the
// press is not a pick.
TEST_F(ViewTest, LeftPressDeliversAnArmedPick) {
    g_nNewDocMode = kModeDnaHistogram;
    std::vector<int> told;
    // A stand-in background dialog with a window, recording the picks it is told of.
    struct StandIn : platform::CTableDialog {
        explicit StandIn(std::vector<int>& t) : told(t) { CreateWindowFromTable({}, "stand-in", 20, 20); }
        long WindowProc(unsigned message, platform::WPARAM, platform::LPARAM) override {
            if (message == platform::WM_VALIDATE_PICK) told.push_back(MODEL_BACKGROUND);
            return 1;
        }
        std::vector<int>& told;
    };
    // The factory captures the local vector by reference, which is why the registry is emptied at
    // the end of the test.
    RegisterModelDialog(MODEL_BACKGROUND, {[&told](CTarlonDoc&) { return new StandIn(told); }, {}, {}, {}, {}});
    std::vector<std::unique_ptr<CTarlonView>> views;
    auto doc = MakeDoc(views, 1);
    CTarlonView& view = *views[0];
    struct Case {
        int mode, code;
        bool pick;
        int codeAfter;
    };
    // A negative code is a pick already delivered, so it counts as not armed. Code 51 is a
    // region-drawing code: the press is a pick, but the code keeps its sign and no dialog is told.
    const Case cases[] = {
        {kModeDnaHistogram, PARAM_NOISE_LEFT_HIGH, true, -PARAM_NOISE_LEFT_HIGH},
        {kModeDnaHistogram, 51, true, 51},
        {kModeDnaHistogram, 0, false, 0},
        {kModeDnaHistogram, -PARAM_G1_MEAN, false, -PARAM_G1_MEAN},
        {kMode1PRegion, PARAM_NOISE_LEFT_HIGH, false, PARAM_NOISE_LEFT_HIGH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " code " << c.code);
        told.clear();
        doc->m_nMode = c.mode;
        doc->m_nEditedParam = c.code;
        doc->SetCurrentModelCode(MODEL_BACKGROUND);
        // A negative starting value cannot be mistaken for the channel that an applied pick writes
        // over it.
        NoiseLeftHigh(*doc->m_pHistStats) = -5;
        const float channel = view.ClientXToChannel(300, 200, doc.get());
        EXPECT_EQ(view.PickPeak(QPoint(300, 200)), c.pick);
        EXPECT_EQ(doc->m_nEditedParam, c.codeAfter);
        const bool applied = c.pick && c.code != 51;
        EXPECT_EQ(told, applied ? std::vector<int>{MODEL_BACKGROUND} : std::vector<int>{});
        if (applied) {
            EXPECT_EQ(doc->m_fPickMarkValue, channel);
            // The stored value is the channel rounded to the nearest integer: 12.6 + 0.5 = 13.1
            // would be cut to 13.
            EXPECT_EQ(NoiseLeftHigh(*doc->m_pHistStats), static_cast<int16_t>(channel + 0.5f));
        }
    }
    views.clear();
    doc.reset();
    ClearModelDialogRegistry();
}

// A press in another window abandons a region drawing left unfinished in the first (and does
// nothing else); a second press at exactly the same client point is ignored, even in another view.
TEST_F(ViewTest, PressElsewhereAbandonsAnUnfinishedRegionDrawing) {
    g_nNewDocMode = kMode1PRegion;
    std::vector<std::unique_ptr<CTarlonView>> first, second;
    auto a = MakeDoc(first, 1);
    auto b = MakeDoc(second, 1);
    for (auto* v : {first[0].get(), second[0].get()}) v->OnActivateView(true, v, nullptr);
    // No press can fall on this point, so the first one below is not taken for a repeat of a click
    // from an earlier test.
    g_ptLastClick = QPoint(-1, -1);
    TarlonApp().m_nGatingDialogState = -1;
    // The command arms the drawing, and the press that follows makes the first document active
    // with code 51 pending, which is the unfinished state the rest of the test needs.
    ASSERT_TRUE(first[0]->OnCmdMsg(cmd::ID_SET_1P_REGION));
    first[0]->OnLButtonDown(MK_LBUTTON, QPoint(300, 300));
    ASSERT_EQ(a->m_nEditedParam, 51);
    ASSERT_EQ(g_pActiveDoc, a.get());

    second[0]->OnLButtonDown(MK_LBUTTON, QPoint(300, 300));  // the same point: ignored
    EXPECT_EQ(g_pActiveDoc, a.get());
    EXPECT_EQ(a->m_nEditedParam, 51);
    // Ten pixels to the right is a new point, so this press is handled: it moves the active
    // document to the second one and resets the first one's code and the shared drawing tool.
    second[0]->OnLButtonDown(MK_LBUTTON, QPoint(310, 300));
    EXPECT_EQ(g_pActiveDoc, b.get());
    EXPECT_EQ(a->m_nEditedParam, 0);
    EXPECT_EQ(CDrawTool::c_nCurrentShape, kShapeSelect);
    EXPECT_EQ(b->m_nEditedParam, 0);  // the press did nothing else in its own window
    EXPECT_TRUE(b->m_objects.empty());
    first.clear();
    second.clear();
    // SetUp does not reset this flag, so it is cleared here to keep it from reaching later tests.
    TarlonApp().m_bRegionDrawing = 0;
}
