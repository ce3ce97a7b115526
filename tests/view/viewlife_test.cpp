// The life of a view: the model dialog shown for the focused document, the tile and cascade
// redraws after a file is loaded, and what a closing view leaves behind.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <utility>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "view/tarlonview.h"
#include "view/regionviewtest.h"

namespace {

class ViewLifeTest : public RegionViewTest {
protected:
    void SetUp() override {
        RegionViewTest::SetUp();
        Make(kModeDnaHistogram);
    }
    void TearDown() override {
        TarlonApp().m_nBatchMode = 0;
        RegionViewTest::TearDown();
    }
};

}  // namespace

// A document whose model code has no dialog shows none and clears the open flag; the exclusion
// regions' code has its dialog like the models. Either way the blocks are published for the
// drawing code.
TEST_F(ViewLifeTest, FocusedDocumentWithoutADialogIsStillPublished) {
    for (const auto& [code, open] : {std::pair{0, 0}, std::pair{int(MODEL_EXCLUDE), 1}}) {
        SCOPED_TRACE(code);
        doc->SetCurrentModelCode(code);
        doc->m_pPeakParams->dblDipG1Mean = 61.5 + code;
        cPeakParams_Saved.dblDipG1Mean = 0.0;
        TarlonApp().m_bModelDialogOpen = 1 - open;
        CTarlonView::ShowModelDialog(doc.get());
        EXPECT_EQ(TarlonApp().m_bModelDialogOpen, open);
        EXPECT_EQ(TarlonApp().m_pModelDialogDoc, doc.get());
        EXPECT_EQ(cPeakParams_Saved.dblDipG1Mean, 61.5 + code);
    }
    CTarlonView::ShowModelDialog(nullptr);
    EXPECT_EQ(TarlonApp().m_pModelDialogDoc, nullptr);
}

TEST_F(ViewLifeTest, TileAndCascadeRedrawAndAreSkippedMidBatch) {
    g_bViewObjectsTiled = 0;
    TarlonApp().m_nBatchMode = 1;
    cModelSelect_Saved.iDrawnSlot = 7;
    g_BatchIndex = 2;
    g_BatchLast = 5;
    doc->SetModifiedFlag(false);
    view->TileViewObjects();
    EXPECT_EQ(g_bViewObjectsTiled, 0);
    EXPECT_FALSE(doc->IsModified());

    g_BatchIndex = 5;  // the batch's last file
    view->TileViewObjects();
    EXPECT_EQ(g_bViewObjectsTiled, 1);
    EXPECT_TRUE(doc->IsModified());
    // Cascade has no batch test.
    g_BatchIndex = 2;
    view->CascadeViewObjects();
    EXPECT_EQ(g_bViewObjectsTiled, 0);
    cModelSelect_Saved.iDrawnSlot = 0;
    g_BatchIndex = -1;
    g_BatchLast = -1;
}

TEST_F(ViewLifeTest, ClosingViewLeavesNoActiveOrModifiedDocument) {
    g_pActiveDoc = doc.get();
    doc->SetModifiedFlag(true);
    TarlonApp().m_pModelDialogDoc = doc.get();
    view.reset();
    EXPECT_EQ(g_pActiveDoc, nullptr);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(TarlonApp().m_pModelDialogDoc, nullptr);
}
