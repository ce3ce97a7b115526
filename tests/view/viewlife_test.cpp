// The life of a view: the model dialog shown for the focused document, the tile and cascade
// redraws after a file is loaded, and what a closing view leaves behind.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "view/tarlonview.h"

namespace {

class ViewLifeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_view";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        g_nNewDocMode = kModeDnaHistogram;
        g_bSuppressSavePrompt = 0;
        doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        view = std::make_unique<CTarlonView>();
        view->AttachDocument(doc.get());
    }
    void TearDown() override {
        TarlonApp().m_nBatchMode = 0;
        view.reset();
        doc.reset();
    }
    platform::ScriptedMessageBoxes boxes;
    std::unique_ptr<CTarlonDoc> doc;
    std::unique_ptr<CTarlonView> view;
};

}  // namespace

// A document whose model code has no dialog (0, or the exclusion regions) shows none and clears
// the open flag, but its blocks are still published for the drawing code.
TEST_F(ViewLifeTest, FocusedDocumentWithoutADialogIsStillPublished) {
    for (int code : {0, int(MODEL_EXCLUDE)}) {
        SCOPED_TRACE(code);
        doc->SetCurrentModelCode(code);
        doc->m_pPeakParams->dblDipG1Mean = 61.5 + code;
        cPeakParams_Saved.dblDipG1Mean = 0.0;
        TarlonApp().m_bModelDialogOpen = 1;
        CTarlonView::ShowModelDialog(doc.get());
        EXPECT_EQ(TarlonApp().m_bModelDialogOpen, 0);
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
