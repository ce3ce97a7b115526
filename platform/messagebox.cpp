/*
 * Routes messages to one replaceable service and turns its result into an engine answer code.
 * ShowMessage counts the message, then calls the installed service, or prints to standard error
 * and takes the default answer when there is none. The engine's messages join the same path once
 * ConnectEngineMessages has run. The service pointer is shared by the whole process and not owned,
 * so a service must be uninstalled before it is destroyed.
 */
#include "platform/messagebox.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <cstdio>

#include "platform/displaytext.h"

namespace platform {
namespace {

MessageBoxService*& Current() {
    static MessageBoxService* service = nullptr;
    return service;
}

int Fallback(const std::string& text, const std::string& caption, unsigned flags) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return DefaultAnswer(flags);
}

}  // namespace

int DefaultAnswer(unsigned flags) {
    // The icon bits are masked off first, so kMsgYesNo | kMsgIconExclamation still compares equal
    // to kMsgYesNo and answers Yes.
    const unsigned buttons = flags & kMsgButtonMask;
    return (buttons == kMsgYesNo || buttons == kMsgYesNoCancel) ? kAnswerYes : kAnswerOk;
}

MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
    MessageBoxService* previous = Current();
    Current() = service;
    return previous;
}

MessageBoxService* CurrentMessageBoxService() { return Current(); }

namespace {
std::size_t g_messagesShown = 0;
}  // namespace

std::size_t MessagesShown() { return g_messagesShown; }

int ShowMessage(const std::string& text, const std::string& caption, unsigned flags) {
    // Counted here and not in the services, so a message that ends in Fallback counts once too.
    ++g_messagesShown;
    if (MessageBoxService* service = Current()) return service->Show(text, caption, flags);
    return Fallback(text, caption, flags);
}

void ConnectEngineMessages() {
    SetEngineMessageSink([](const char* text, const char* caption, unsigned flags) {
        return ShowMessage(text ? text : "", caption ? caption : "", flags);
    });
}

int QtMessageBoxService::Show(const std::string& text, const std::string& caption,
                              unsigned flags) {
    // The cast also gives null for a plain QCoreApplication, under which no widget may be created.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return Fallback(text, caption, flags);

    QMessageBox box;
    box.setWindowTitle(DisplayText(caption));
    box.setText(DisplayText(text));
    switch (flags & kMsgIconMask) {
    case kMsgIconStop: box.setIcon(QMessageBox::Critical); break;
    case kMsgIconQuestion: box.setIcon(QMessageBox::Question); break;
    case kMsgIconExclamation: box.setIcon(QMessageBox::Warning); break;
    case kMsgIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (flags & kMsgButtonMask) {
    case kMsgOkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case kMsgYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case kMsgYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return kAnswerOk;
    case QMessageBox::Cancel: return kAnswerCancel;
    case QMessageBox::Yes: return kAnswerYes;
    case QMessageBox::No: return kAnswerNo;
    default:
        // Closed with the window's close button: Cancel where there is one, else the default.
        return ((flags & kMsgButtonMask) == kMsgYesNo) ? kAnswerNo
               : ((flags & kMsgButtonMask) == kMsgOk) ? kAnswerOk
                                                       : kAnswerCancel;
    }
}

ScriptedMessageBoxes::ScriptedMessageBoxes() : previous_(SetMessageBoxService(this)) {}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    // Restores only while this object is still the installed one; otherwise it would throw out a
    // service installed later.
    if (CurrentMessageBoxService() == this) SetMessageBoxService(previous_);
}

int ScriptedMessageBoxes::Show(const std::string& text, const std::string& caption,
                               unsigned flags) {
    // Recorded before the wait, so code run by the loop below already finds this message in the
    // list.
    messages_.push_back({text, caption, flags});
    if (holdMs_ > 0) {
        // Open as a real box is: its own event loop runs until it is answered.
        const int hold = holdMs_;
        // Cleared before the loop starts: a message shown from within it is not held as well.
        holdMs_ = 0;
        QEventLoop open;
        QTimer::singleShot(hold, &open, &QEventLoop::quit);
        showing_ = true;
        open.exec();
        showing_ = false;
    }
    // Read after the hold, so an answer queued while the message was open still counts, and a
    // message nested in the loop takes its answer first.
    if (!script_.empty()) {
        const int answer = script_.front();
        script_.pop_front();
        return answer;
    }
    return DefaultAnswer(flags);
}

}  // namespace platform
