// The window the commands act on is the window the user sees: with two real samples open (the
// first minimised when the second opened), Next Window (Ctrl+F2) brings the next window onto the
// screen, and Copy (Ctrl+C) puts that sample's picture and panel on the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <memory>
#include <string>

#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "res/commands.h"
#include "startedprogram.h"
#include "support/shareddata.h"
#include "view/clipboardpicture.h"
#include "view/tarlonview.h"

namespace {

using testsupport::SharedDataFile;

class CurrentWindow : public testsupport::StartedProgram {
protected:
    // A count file opened with File, Open (type ASCII), the earlier windows kept, and AutoFitted
    // with F7.
    CTarlonDoc* OpenAndFit(CMainFrame& frame, const char* name) {
        {
            const KeepEarlierWindows keep;
            OpenWithDialog(frame, SharedDataFile(std::string("hist/") + name), "ASCII (*)");
        }
        CTarlonDoc* doc = TarlonApp().ActiveDocument();
        EXPECT_NE(doc, nullptr) << boxes.last();
        if (doc != nullptr) {
            EXPECT_TRUE(PressKey(frame, Qt::Key_F7, cmd::ID_AUTOFIT));
            EXPECT_EQ(doc->m_pStates->states, 8001) << name;
        }
        return doc;
    }

    static std::string Panel(const CTarlonDoc& doc) {
        std::string text;
        for (int i = 1; i <= doc.m_pRegionStats->PanelLineCount; ++i) {
            std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
            while (!line.empty() && line.back() == ' ') line.pop_back();
            text += line + "\n";
        }
        return text;
    }

    static CTarlonView* ViewOf(platform::CChildFrame* child) {
        return child ? dynamic_cast<CTarlonView*>(child->GetActiveView()) : nullptr;
    }
};

// rpe-6h, then rpe-13h (opening it minimises rpe-6h); Ctrl+F2, Ctrl+C. Before, Ctrl+F2 made the
// minimised rpe-6h the active window while rpe-13h's page still filled the screen: Copy gave
// rpe-6h's picture with rpe-13h's panel text, neither matching what the user saw as current.
TEST_F(CurrentWindow, NextWindowShowsTheWindowItActivatesAndCopyCopiesThatSample) {
    CMainFrame& frame = Start();
    CTarlonDoc* first = OpenAndFit(frame, "rpe-6h.256.txt");
    CTarlonDoc* second = OpenAndFit(frame, "rpe-13h.256.txt");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(Panel(*first), Panel(*second));

    for (CTarlonDoc* expected : {first, second}) {
        SCOPED_TRACE(expected == first ? "Ctrl+F2 once" : "Ctrl+F2 twice");
        ASSERT_TRUE(PressKey(frame, Qt::Key_F2, cmd::ID_NEXT_WINDOW, Qt::ControlModifier));
        platform::CChildFrame* active = frame.MDIGetActive();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->GetActiveDocument(), expected);
        // The window the commands act on is on the screen, not an icon under another's page.
        EXPECT_TRUE(active->isVisible());
        EXPECT_FALSE(active->isMinimized());

        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(PressKey(frame, Qt::Key_C, cmd::ID_EDIT_COPY, Qt::ControlModifier));
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        // The panel text is the shown sample's, as is the picture.
        EXPECT_EQ(copied->text().toStdString(), Panel(*expected) + " ");
        const QImage picture = qvariant_cast<QImage>(copied->imageData());
        CTarlonView* view = ViewOf(active);
        ASSERT_NE(view, nullptr);
        const std::unique_ptr<ClipboardPicture> own = view->RenderClipboardPicture();
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(picture == qvariant_cast<QImage>(own->imageData()));
    }
}

}  // namespace
