// Private window messages.
//
// A message posted to a window arrives later, on the UI thread's event loop, as a
// PostedMessageEvent carrying (message, wParam, lParam); a window that takes such messages
// handles them in its event() or customEvent(). A message sent to a window is a direct call of
// the receiver's handler and needs nothing from here.
#pragma once

#include <QEvent>

#include <cstdint>

class QObject;

namespace platform {

// The program's private messages start here.
constexpr unsigned WM_USER = 0x400;

// Messages of the model dialogs.
constexpr unsigned WM_VALIDATE_PICK = 0x406;
constexpr unsigned WM_CLOSE_MODEL_DIALOG = 0x407;
constexpr unsigned WM_PLOT_CHISQUARE = 0x408;
constexpr unsigned WM_BACKGROUND_OFF = 0x409;
constexpr unsigned WM_BACKGROUND_ON = 0x40a;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

class PostedMessageEvent : public QEvent {
public:
    PostedMessageEvent(unsigned message, WPARAM wParam, LPARAM lParam)
        : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam) {}

    // The event type all posted messages share.
    static QEvent::Type EventType();

    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
};

// Posts a message to a receiver; it is delivered by the event loop. False without a receiver.
bool PostMessage(QObject* receiver, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

// The posted message an event carries, or null when it is some other event.
const PostedMessageEvent* AsPostedMessage(const QEvent* event);

}  // namespace platform
