/*
 * Checks that message boxes go to the current service and that a scripted service records them and
 * supplies the answers. A ScriptedMessageBoxes object becomes the current service when constructed
 * and gives way to the previous one when destroyed, so scopes decide who receives a message.
 */
#include "platform/messagebox.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(MessageBox, ScriptedRecordsAndAnswers) {
    ScriptedMessageBoxes boxes;
    boxes.Answer(kAnswerNo);
    EXPECT_EQ(ShowMessage("Save?", "Tarlon", kMsgYesNo | kMsgIconQuestion), kAnswerNo);
    // Script used up: the default answer.
    EXPECT_EQ(ShowMessage("Again?", "Tarlon", kMsgYesNoCancel), kAnswerYes);
    // Unscripted answers depend on the buttons: Yes where there is a Yes button, OK for OK and
    // Cancel.
    EXPECT_EQ(ShowMessage("Note", "Cap", kMsgOkCancel), kAnswerOk);
    ASSERT_EQ(boxes.count(), 3u);
    EXPECT_EQ(boxes.messages()[0].text, "Save?");
    EXPECT_EQ(boxes.messages()[0].flags, unsigned(kMsgYesNo | kMsgIconQuestion));
    EXPECT_EQ(boxes.messages()[2].caption, "Cap");
    EXPECT_EQ(boxes.last(), "Note");
}

TEST(MessageBox, ScriptedServicesNestAndRestore) {
    MessageBoxService* before = CurrentMessageBoxService();
    {
        ScriptedMessageBoxes outer;
        {
            ScriptedMessageBoxes inner;
            ShowMessage("x");
            EXPECT_EQ(inner.count(), 1u);
            EXPECT_EQ(outer.count(), 0u);
        }
        ShowMessage("y");
        EXPECT_EQ(outer.count(), 1u);
    }
    EXPECT_EQ(CurrentMessageBoxService(), before);
}

TEST(MessageBox, EngineMessagesReachTheService) {
    ScriptedMessageBoxes boxes;
    ConnectEngineMessages();
    boxes.Answer(kAnswerCancel);
    EXPECT_EQ(EngineMessage("engine says", "Title", kMsgOkCancel), kAnswerCancel);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.messages()[0].caption, "Title");
    // The engine's sink is global and outlives this test, so it is emptied here to keep later
    // tests from inheriting it.
    SetEngineMessageSink({});
}

TEST(MessageBox, QtServiceWithoutApplicationNeverBlocks) {
    QtMessageBoxService qt;
    EXPECT_EQ(qt.Show("no application", "Tarlon", kMsgYesNo), kAnswerYes);
    EXPECT_EQ(qt.Show("no application", "Tarlon", kMsgOk), kAnswerOk);
}
