/*
 * Builds a small modeless note with an icon and text, and paints it before the caller's work
 * occupies the thread.
 */
#include "app/progressnote.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

CModifyFlagsProgressDialog::CModifyFlagsProgressDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tarlon Stamping File Modified Flag in Progress"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("Please standy while Tarlon process each files.  This message will "
                                           "disapear when process is complete."),
                            this);
    text->setObjectName(QStringLiteral("note"));
    text->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->addWidget(icon);
    row->addWidget(text, 1);
    setModal(false);
}

void CModifyFlagsProgressDialog::CreateModeless() {
    show();
    // Lets the note paint without returning to the main event loop. User input is excluded, so a
    // click or key press cannot start another command from within this call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
