// Annotations of a histogram page: the dialog that adds, edits and deletes them, their drawing
// and hit geometry, and placing, picking up and editing them with the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/commondialogs.h"
#include "platform/devicecontext.h"
#include "platform/messagebox.h"
#include "view/annotation.h"
#include "view/drawtool.h"
#include "view/tarlonview.h"
#include "view/regionviewtest.h"

namespace {

class AnnotationTest : public RegionViewTest {
protected:
    void SetUp() override {
        RegionViewTest::SetUp();
        Make(kModeDnaHistogram);
        // The plot: channel c at x 1000 + 20 c, count n at y 2000 + 10 n, 8000 units high.
        view->m_fOriginX = 1000.0f;
        view->m_fXScale = 20.0f;
        view->m_fOriginY = 2000.0f;
        view->m_fYScale = 10.0f;
        view->m_nPlotHeight = 8000;
        doc->m_nXStart = 0;
        doc->m_nXFullScale = 256;
        doc->m_nYFullScale = 500;
        ResetViewDragStates();
        g_ptLastClick = QPoint(-1, -1);
        TarlonApp().m_nGatingDialogState = -1;
    }
    void TearDown() override {
        ResetViewDragStates();
        RegionViewTest::TearDown();
    }

    // What the user does in the next annotation dialog that opens.
    static void Then(std::function<void(CAnnotation&)> steps) {
        QTimer::singleShot(0, [steps] {
            auto* dlg = dynamic_cast<CAnnotation*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            steps(*dlg);
        });
    }
    static void Escape(CAnnotation& dlg) {
        // Escape typed in the text goes up to the dialog.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dlg.GetDlgItem(CAnnotation::IDC_TEXT), &press);
    }

    void SetLabel(int i, const char* text, int angle, float channel, float count) {
        std::strncpy(doc->m_szLabelText[i], text, 259);
        doc->m_lfLabel[i] = DefaultAnnotationFont();
        doc->m_lfLabel[i].lfEscapement = angle * 10;
        doc->m_fLabelChannel[i] = channel;
        doc->m_fLabelHeight[i] = count;
        // Dropped on its anchor.
        doc->m_ptLabel[i] = QPoint(static_cast<int>(1000 + 20 * channel), static_cast<int>(2000 + 10 * count));
        doc->m_nLastLabel = std::max(doc->m_nLastLabel, i);
    }
    // Draws the labels as the page does; their texts in drawing order.
    std::vector<const platform::Primitive*> Draw() {
        dc_ = std::make_unique<platform::DeviceContext>(rec_);
        rec_.primitives.clear();
        view->DrawAnnotations(*dc_, doc.get(), 400);
        return rec_.OfKind(platform::Primitive::Text);
    }
    int Attr(int k, int i) const { return doc->m_nLabelAttr[k][i]; }
    QPoint Client(QPoint logical) const {
        view->LogicalToClient(logical);
        return logical;
    }

    platform::ScriptedCommonDialogs commonDialogs;
    platform::RecordingBackend rec_;
    std::unique_ptr<platform::DeviceContext> dc_;
};

}  // namespace

// Add New Annotation: the text, angle and font of the dialog become the next entry, which waits
// in the plot's middle until the next press places it there.
TEST_F(AnnotationTest, AddedAnnotationIsPlacedByTheNextPress) {
    platform::ScriptedCommonDialogs::FontAnswer times;
    times.font = DefaultAnnotationFont();
    std::strcpy(times.font.lfFaceName, "Times New Roman");
    times.font.lfHeight = -40;
    times.font.lfEscapement = 450;  // the font dialog never sets the angle
    times.color = 0x0000FF;
    commonDialogs.AnswerFont(times);
    Then([](CAnnotation& dlg) {
        EXPECT_EQ(dlg.GetDlgItemText(CAnnotation::IDC_TEXT), "");
        EXPECT_EQ(dlg.GetDlgItemText(CAnnotation::IDC_ANGLE), "0");
        dlg.TypeInto(CAnnotation::IDC_TEXT, "G2/M\naggregates");
        dlg.TypeInto(CAnnotation::IDC_ANGLE, "90");
        ASSERT_TRUE(dlg.ClickButton(CAnnotation::IDC_FONT));
        ASSERT_TRUE(dlg.ClickButton(CAnnotation::IDC_OK));
    });
    view->OnAddNewAnnotation();
    ASSERT_EQ(doc->m_nLastLabel, 0);
    EXPECT_STREQ(doc->m_szLabelText[0], "G2/M\naggregates");
    EXPECT_EQ(doc->m_lfLabel[0].lfEscapement, 900);
    EXPECT_STREQ(doc->m_lfLabel[0].lfFaceName, "Times New Roman");
    EXPECT_EQ(doc->m_lfLabel[0].lfHeight, -40);
    EXPECT_EQ(doc->m_crLabel[0], 0x0000FFu);
    EXPECT_EQ(g_bAnnotationPicked, 1);
    EXPECT_EQ(g_bAnnotationGhostStart, 1);
    EXPECT_EQ(g_fAnnotationGhostX, 128.0f);
    EXPECT_EQ(g_fAnnotationGhostY, 250.0f);

    // The pointer moves (the outline follows), then the press places it.
    view->OnMouseMove(0, QPoint(300, 250));
    EXPECT_EQ(g_bAnnotationGhostMoving, 1);
    EXPECT_EQ(g_fAnnotationGhostX, view->ClientXToChannel(300, 250, doc.get()));
    const QPoint at(400, 300);
    view->OnLButtonDown(MK_LBUTTON, at);
    QPoint logical = at;
    view->ClientToLogical(logical);
    EXPECT_EQ(doc->m_ptLabel[0], logical);
    EXPECT_FLOAT_EQ(doc->m_fLabelChannel[0], (logical.x() - 1000) / 20.0f);
    EXPECT_FLOAT_EQ(doc->m_fLabelHeight[0], (logical.y() - 2000) / 10.0f);
    EXPECT_EQ(g_bAnnotationPicked + g_bAnnotationGhostStart + g_bAnnotationGhostMoving, 0);
}

// Only OK stores and only Delete deletes: Escape and the close box leave the table as it was.
// Deleting from the middle moves the last annotation into the gap.
TEST_F(AnnotationTest, EscapeAndCloseCancelOnlyDeleteDeletes) {
    SetLabel(0, "first", 0, 20, 100);
    SetLabel(1, "second", 0, 60, 100);
    SetLabel(2, "third", 0, 100, 100);
    g_sAnnotationEditMode = 1;
    doc->m_nCurrentLabel = 0;
    for (const auto& leave : {std::function<void(CAnnotation&)>(Escape),
                              std::function<void(CAnnotation&)>([](CAnnotation& d) { d.close(); })}) {
        Then([leave](CAnnotation& dlg) {
            EXPECT_EQ(dlg.GetDlgItemText(CAnnotation::IDC_TEXT), "first");
            dlg.TypeInto(CAnnotation::IDC_TEXT, "changed");
            leave(dlg);
        });
        EXPECT_FALSE(view->RunAnnotationDialog(doc.get()));
        EXPECT_STREQ(doc->m_szLabelText[0], "first");
        EXPECT_EQ(doc->m_nLastLabel, 2);
    }

    Then([](CAnnotation& dlg) { ASSERT_TRUE(dlg.ClickButton(CAnnotation::IDC_DELETE)); });
    EXPECT_FALSE(view->RunAnnotationDialog(doc.get()));
    EXPECT_EQ(doc->m_nLastLabel, 1);
    EXPECT_STREQ(doc->m_szLabelText[0], "third");
    EXPECT_FLOAT_EQ(doc->m_fLabelChannel[0], 100.0f);
    // Deleting the last one clears it; deleting the only one leaves none.
    for (int expectLast : {0, -1}) {
        doc->m_nCurrentLabel = doc->m_nLastLabel;
        Then([](CAnnotation& dlg) { ASSERT_TRUE(dlg.ClickButton(CAnnotation::IDC_DELETE)); });
        view->RunAnnotationDialog(doc.get());
        EXPECT_EQ(doc->m_nLastLabel, expectLast);
    }
    EXPECT_STREQ(doc->m_szLabelText[0], "");
    EXPECT_TRUE(boxes.messages().empty()) << boxes.last();
}

// The angle takes 0..360 (an angle outside keeps the dialog open with a message); the text
// keeps at most 259 characters; an empty text stores nothing.
TEST_F(AnnotationTest, AngleAndTextAreBounded) {
    g_sAnnotationEditMode = 0;
    doc->m_nCurrentLabel = 0;
    Then([this](CAnnotation& dlg) {
        dlg.TypeInto(CAnnotation::IDC_TEXT, QString(300, QChar('x')));
        EXPECT_EQ(dlg.GetDlgItemText(CAnnotation::IDC_TEXT).size(), kAnnotationTextLimit);
        dlg.TypeInto(CAnnotation::IDC_ANGLE, "361");
        ASSERT_TRUE(dlg.ClickButton(CAnnotation::IDC_OK));
        EXPECT_TRUE(dlg.HasWindow() || dlg.isVisible());
        EXPECT_EQ(boxes.count(), 1u);
        dlg.TypeInto(CAnnotation::IDC_ANGLE, "360");
        ASSERT_TRUE(dlg.ClickButton(CAnnotation::IDC_OK));
    });
    EXPECT_TRUE(view->RunAnnotationDialog(doc.get()));
    EXPECT_EQ(std::strlen(doc->m_szLabelText[0]), 259u);
    EXPECT_EQ(doc->m_lfLabel[0].lfEscapement, 3600);
    EXPECT_EQ(doc->m_nLastLabel, 0);

    doc->m_nCurrentLabel = 1;
    Then([](CAnnotation& dlg) { ASSERT_TRUE(dlg.ClickButton(CAnnotation::IDC_OK)); });
    EXPECT_FALSE(view->RunAnnotationDialog(doc.get()));
    EXPECT_EQ(doc->m_nLastLabel, 0);
}

// A label's text splits at line breaks and commas into lines drawn one below the other. Its hit
// geometry lets a point on the text find it: along the text for a horizontal label, to the left
// of its anchor for one turned by 180 degrees; a point beside it finds nothing.
TEST_F(AnnotationTest, LabelsAreDrawnInLinesAndFoundUnderThePointer) {
    SetLabel(0, "S phase,,rising\n", 0, 50, 100);
    SetLabel(1, "upside", 180, 150, 300);
    const auto texts = Draw();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text, "S phase");
    EXPECT_EQ(texts[1]->text, "rising");
    EXPECT_EQ(texts[0]->logical[0], QPoint(2000, 3000));
    EXPECT_LT(texts[1]->logical[0].y(), texts[0]->logical[0].y());

    const int dx = Attr(1, 0), band = Attr(0, 0);
    ASSERT_GT(dx, 0);
    EXPECT_EQ(Attr(2, 0), 0);
    ASSERT_GT(band, 0);
    const QPoint base(Attr(3, 0), Attr(4, 0));
    EXPECT_EQ(view->HitTestAnnotation(doc.get(), base.x() + dx / 2, base.y() + band / 2), 0);
    EXPECT_LT(view->HitTestAnnotation(doc.get(), base.x() + dx + 50, base.y()), 0);
    EXPECT_LT(view->HitTestAnnotation(doc.get(), base.x() + dx / 2, base.y() + 3 * band), 0);
    // The turned label runs to the left of its base.
    ASSERT_LT(Attr(1, 1), 0);
    const QPoint turned(Attr(3, 1), Attr(4, 1));
    EXPECT_EQ(view->HitTestAnnotation(doc.get(), turned.x() + Attr(1, 1) / 2, turned.y()), 1);
    EXPECT_LT(view->HitTestAnnotation(doc.get(), turned.x() - Attr(1, 1) / 2, turned.y()), 0);
    // No labels: nothing is found.
    doc->m_nLastLabel = -1;
    EXPECT_EQ(view->HitTestAnnotation(doc.get(), base.x(), base.y()), -1);
}

// A press on a label picks it up, the next press drops it; the press after a drop only ends the
// drop. A double-click edits the label, and after OK it is picked up again.
TEST_F(AnnotationTest, LabelsArePickedUpMovedAndEditedWithTheMouse) {
    SetLabel(0, "peak", 0, 50, 100);
    Draw();
    const QPoint on = Client(QPoint(Attr(3, 0) + Attr(1, 0) / 2, Attr(4, 0)));
    view->OnLButtonDown(MK_LBUTTON, on);
    EXPECT_EQ(g_bAnnotationPicked, 1);
    EXPECT_EQ(g_bAnnotationHit, 1);
    EXPECT_EQ(g_fAnnotationStartX, 50.0f);
    view->OnLButtonDown(MK_LBUTTON, QPoint(200, 200));
    EXPECT_EQ(g_bAnnotationPicked, 0);
    const float dropped = doc->m_fLabelChannel[0];
    EXPECT_FLOAT_EQ(dropped, view->ClientXToChannel(200, 200, doc.get()));
    // The next press only ends the drop, even on the label.
    Draw();
    const QPoint again = Client(QPoint(Attr(3, 0) + Attr(1, 0) / 2, Attr(4, 0)));
    view->OnLButtonDown(MK_LBUTTON, again);
    EXPECT_EQ(g_bAnnotationHit, 0);
    EXPECT_EQ(g_bAnnotationPicked, 0);

    Then([](CAnnotation& dlg) {
        EXPECT_EQ(dlg.GetDlgItemText(CAnnotation::IDC_TEXT), "peak");
        dlg.TypeInto(CAnnotation::IDC_TEXT, "G0/G1 peak");
        ASSERT_TRUE(dlg.ClickButton(CAnnotation::IDC_OK));
    });
    view->OnLButtonDblClk(MK_LBUTTON, again);
    EXPECT_STREQ(doc->m_szLabelText[0], "G0/G1 peak");
    EXPECT_EQ(g_bAnnotationPicked, 1);
    EXPECT_EQ(doc->m_nLastLabel, 0);

    // A double-click whose edit is cancelled leaves the label where it is: its first press
    // picked it up, the cancel puts it down again.
    view->OnLButtonDown(MK_LBUTTON, QPoint(250, 250));  // drops the edited label
    Draw();
    const QPoint third = Client(QPoint(Attr(3, 0) + Attr(1, 0) / 2, Attr(4, 0)));
    const float placed = doc->m_fLabelChannel[0];
    view->OnLButtonDown(MK_LBUTTON, third);
    Then([](CAnnotation& dlg) { Escape(dlg); });
    view->OnLButtonDblClk(MK_LBUTTON, third);
    EXPECT_EQ(g_bAnnotationPicked, 0);
    view->OnLButtonDown(MK_LBUTTON, QPoint(500, 100));
    EXPECT_EQ(doc->m_fLabelChannel[0], placed);
}

// A picked annotation is drawn alone at its ghost position (its count limited to the Y full
// scale), inverted while it follows the pointer; the other labels are drawn as they are.
TEST_F(AnnotationTest, PickedAnnotationIsDrawnAtItsGhostPosition) {
    SetLabel(0, "peak", 0, 50, 100);
    SetLabel(1, "other", 0, 100, 100);
    doc->m_nCurrentLabel = 0;
    PickUpAnnotation(120.0f, 900.0f);
    auto texts = Draw();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "other");

    rec_.primitives.clear();
    view->DrawAnnotationAtPosition(*dc_, platform::R2_NOT, doc.get(), g_fAnnotationGhostX, g_fAnnotationGhostY);
    texts = rec_.OfKind(platform::Primitive::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "peak");
    EXPECT_EQ(texts[0]->logical[0], QPoint(3400, 7000));
    EXPECT_EQ(texts[0]->rop2, platform::R2_NOT);
    EXPECT_EQ(dc_->SetROP2(platform::R2_COPYPEN), platform::R2_COPYPEN);  // the operation is put back
}
