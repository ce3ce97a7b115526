// A fixture for the region tests of the view: the headless application, a document of a window
// kind with one active 800 x 600 view on a 14400 x 10800 logical page (18 logical units per
// pixel both ways, y upwards), and scripted message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "view/tarlonview.h"

class RegionViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_view";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        // Making the application sets the program's start-up values: it comes before the tests' own.
        TarlonApp().m_bRestoringRegions = 0;
        g_bSuppressSavePrompt = 0;
        g_bDrawingGate = 0;
        CTarlonView::SetScreenPage(14400, 10800);
    }
    void TearDown() override {
        view.reset();
        doc.reset();
        TarlonApp().m_bRegionDrawing = 0;
        CTarlonView::SetScreenPage(0, 0);
    }

    // A document of a window kind with one active view (other client sizes and pages for the
    // tests that need them).
    void Make(int mode, QSize client = QSize(800, 600), QSizeF page = QSizeF(14400, 10800)) {
        view.reset();
        CTarlonView::SetScreenPage(static_cast<float>(page.width()), static_cast<float>(page.height()));
        g_nNewDocMode = mode;
        doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        view = std::make_unique<CTarlonView>();
        view->resize(client);
        view->AttachDocument(doc.get());
        view->OnActivateView(true, view.get(), nullptr);
        QPoint probe(0, 0);
        view->ClientToLogical(probe);  // prepares the logical page
    }
    // The client pixel (x, y) in logical units.
    static QPoint Logical(int x, int y) { return {x * 18, (600 - y) * 18}; }

    platform::ScriptedMessageBoxes boxes;
    std::unique_ptr<CTarlonDoc> doc;
    std::unique_ptr<CTarlonView> view;
};
