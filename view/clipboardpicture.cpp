/*
 * Holds the copied data and lists a format only when retrieveData can deliver it.
 */
#include "view/clipboardpicture.h"

ClipboardPicture::ClipboardPicture(QImage picture, QByteArray bmp) : picture_(std::move(picture)), bmp_(std::move(bmp)) {}

void ClipboardPicture::SetText(const QString& text) {
    text_ = text;
    // The flag, not the text, decides the offer, so an empty text is still listed.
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
        // Nested as in retrieveData: without a picture the BMP is not offered.
        if (!bmp_.isEmpty()) list << kBmp;
    }
    if (hasText_) list << kText;
    return list;
}

bool ClipboardPicture::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }
