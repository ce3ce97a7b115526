// Host histogram text dropped into a histogram window: read by the checked histogram reader as a
// new analysis; text that is no dropped histogram imports nothing, and no drop touches the
// clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>

#include <string>

#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "mainroad/startedprogram.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "view/tarlonview.h"

namespace {

class DropIntoView : public testsupport::StartedProgram {
protected:
    static std::string Histogram(const char* name, const char* keyword) {
        std::string text = std::string(name) + "\r\n" + keyword;
        for (int c = 0; c < 64; ++c) text += "\r\n" + std::to_string(c < 20 || c > 40 ? 5 : 300 + c);
        return text;
    }
    // Drags a text onto the view and drops it there; whether the view took the drag.
    static bool Drop(CTarlonView& view, const std::string& text) {
        QMimeData data;
        data.setText(QString::fromStdString(text));
        const QPoint at(200, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        QApplication::processEvents();
        return true;
    }
};

}  // namespace

TEST_F(DropIntoView, DroppedHostTextOpensOnlyAValidHistogram) {
    CMainFrame& frame = Start();
    QGuiApplication::clipboard()->setText(QString::fromStdString(Histogram("first", "Paste")));
    ASSERT_TRUE(frame.RunCommand(cmd::ID_EDIT_PASTE));
    QApplication::processEvents();
    ASSERT_EQ(frame.Children().size(), 1u);
    auto* view = dynamic_cast<CTarlonView*>(frame.Children().front()->GetActiveView());
    ASSERT_NE(view, nullptr);

    // Text meant for Paste, and a histogram with a count that is not a number, import nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    ASSERT_TRUE(Drop(*view, Histogram("second", "Paste")));
    EXPECT_EQ(frame.Children().size(), 1u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    ASSERT_TRUE(Drop(*view, Histogram("third", "Drop") + "\r\n12x"));
    EXPECT_EQ(frame.Children().size(), 1u);
    EXPECT_NE(boxes.last().find("\"third\""), std::string::npos) << boxes.last();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    ASSERT_TRUE(Drop(*view, Histogram("dropped", "Drop")));
    ASSERT_EQ(frame.Children().size(), 2u);
    auto* doc = dynamic_cast<CTarlonDoc*>(frame.MDIGetActive()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "dropped");
    // A drop never takes what the user had on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}
