#include "view/clipboardpicture.h"

#include <QBuffer>

namespace {

const QString kPng = QStringLiteral("image/png");
const QString kBmp = QStringLiteral("image/bmp");
const QString kText = QStringLiteral("text/plain");
// How Qt names a picture held as an image; the program's own pastes read the picture this way.
const QString kQtImage = QStringLiteral("application/x-qt-image");

}  // namespace

ClipboardPicture::ClipboardPicture(QImage picture, QByteArray bmp) : picture_(std::move(picture)), bmp_(std::move(bmp)) {}

void ClipboardPicture::SetText(const QString& text) {
    text_ = text;
    hasText_ = true;
}

void ClipboardPicture::SetPrivate(const QString& format, const QByteArray& bytes) {
    privateFormat_ = format;
    privateBytes_ = bytes;
}

QStringList ClipboardPicture::formats() const {
    QStringList list;
    if (!privateFormat_.isEmpty()) list << privateFormat_;
    if (!picture_.isNull()) {
        list << kPng;
        if (!bmp_.isEmpty()) list << kBmp;
    }
    if (hasText_) list << kText;
    return list;
}

bool ClipboardPicture::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

// An override of QMimeData: Qt calls it when a program pastes, so each format is made only when asked.
QVariant ClipboardPicture::retrieveData(const QString& mimeType, QMetaType type) const {
    (void)type;
    if (!picture_.isNull()) {
        if (mimeType == kQtImage) return picture_;
        if (mimeType == kPng) {
            if (png_.isEmpty()) {
                QBuffer buffer(&png_);
                buffer.open(QIODevice::WriteOnly);
                picture_.save(&buffer, "PNG");
            }
            return png_;
        }
        if (mimeType == kBmp && !bmp_.isEmpty()) return bmp_;
    }
    if (mimeType == kText && hasText_) return text_;
    if (!privateFormat_.isEmpty() && mimeType == privateFormat_) return privateBytes_;
    return {};
}
