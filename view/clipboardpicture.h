// What Copy puts on the clipboard: the window's picture for any program that pastes pictures
// (PNG, and the device-independent bitmap as a BMP file), the result panel's text, and the
// selected regions in the program's own format.
//
// Every format offered carries its data. The picture is offered as encoded image types only, never
// as the window system's pixmap or bitmap handles, which cannot be given here and would reach
// the pasting program empty. The PNG is made when a program asks for it.
#pragma once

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
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QImage picture_;
    QByteArray bmp_;
    mutable QByteArray png_;
    QString text_;
    bool hasText_ = false;
    QString privateFormat_;
    QByteArray privateBytes_;
};
