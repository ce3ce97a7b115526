// What Copy puts on the clipboard: the window's picture for any program that pastes pictures
// (PNG, and the device-independent bitmap as a BMP file), the result panel's text, and the
// selected regions in the program's own format.
//
// Every format offered carries its data. The picture is offered as encoded image types only, never
// as the window system's pixmap or bitmap handles, which cannot be given here and would reach
// the pasting program empty. The PNG is made when a program asks for it.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QString>

class ClipboardPicture : public QMimeData {
public:
    // `bmp` is the picture's BMP file; a null picture offers no picture.
    ClipboardPicture(QImage picture, QByteArray bmp);

    void SetText(const QString& text);
    // The program's own records under its registered format name.
    void SetPrivate(const QString& format, const QByteArray& bytes);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    // Qt asks for a format's data when a program pastes: each format is made only when asked.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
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

private:
    static inline const QString kPng = QStringLiteral("image/png");
    static inline const QString kBmp = QStringLiteral("image/bmp");
    static inline const QString kText = QStringLiteral("text/plain");
    // How Qt names a picture held as an image; the program's own pastes read the picture this way.
    static inline const QString kQtImage = QStringLiteral("application/x-qt-image");

    QImage picture_;
    QByteArray bmp_;
    mutable QByteArray png_;
    QString text_;
    bool hasText_ = false;
    QString privateFormat_;
    QByteArray privateBytes_;
};
