/*
 * Wraps a message in a Qt event for later delivery and recognises it again on arrival by its type.
 */
#include "platform/postedmessage.h"

#include <QCoreApplication>
#include <QObject>

namespace platform {

QEvent::Type PostedMessageEvent::EventType() {
    // Registered once, on first use; later calls return the same number.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject* receiver, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (!receiver) return false;
    // The event must come from new: Qt's queue owns and deletes it.
    QCoreApplication::postEvent(receiver, new PostedMessageEvent(message, wParam, lParam));
    return true;
}

const PostedMessageEvent* AsPostedMessage(const QEvent* event) {
    if (!event || event->type() != PostedMessageEvent::EventType()) return nullptr;
    return static_cast<const PostedMessageEvent*>(event);
}

}  // namespace platform
