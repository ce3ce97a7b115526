#include "platform/commondialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/devicecontext.h"
#include "platform/messagebox.h"

namespace platform {

namespace {

QColor ToQColor(ColorRef c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

ColorRef FromQColor(const QColor& c) {
    return static_cast<ColorRef>(c.red()) | (static_cast<ColorRef>(c.green()) << 8) |
           (static_cast<ColorRef>(c.blue()) << 16);
}

// Qt's dialogs: the font dialog is followed by the colour of the text (the font record keeps
// only the face and its effects).
class QtCommonDialogs : public CommonDialogService {
public:
    bool ChooseColor(QWidget* owner, ColorRef& color) override {
        const QColor chosen = QColorDialog::getColor(ToQColor(color), owner);
        if (!chosen.isValid()) return false;
        color = FromQColor(chosen);
        return true;
    }

    bool ChooseFont(QWidget* owner, LogFont& font, ColorRef& color) override {
        bool ok = false;
        QFont start = FontFromLogFont(font, std::max(1.0, std::fabs(static_cast<double>(font.lfHeight))));
        // The dialog lists the families installed; a face drawn through a substitute ("Arial" is
        // drawn in a metric-compatible family) would not be found there and the dialog would
        // propose some other family. It proposes the family the text is drawn in instead.
        const QString drawn = QFontInfo(start).family();
        if (!drawn.isEmpty()) start.setFamily(drawn);
        const QFont chosen = QFontDialog::getFont(&ok, start, owner, QString(), QFontDialog::ScalableFonts);
        if (!ok) return false;
        // The face is held as UTF-8 (as the font is made from it) in a field of fixed size. The
        // substitute the dialog proposed, kept as it was, keeps the face's own name, so files
        // written here still name the face other systems know.
        const QByteArray face = !drawn.isEmpty() && chosen.family() == drawn ? QByteArray::fromStdString(FaceOf(font))
                                                                               : chosen.family().toUtf8();
        if (static_cast<std::size_t>(face.size()) >= sizeof font.lfFaceName) {
            ShowMessage("The name of the font \"" + chosen.family().toStdString() + "\" is too long to be kept (" +
                            std::to_string(face.size()) + " bytes, at most " + std::to_string(sizeof font.lfFaceName - 1) +
                            "); the font is not changed.",
                        "Tarlon", kMsgOk | kMsgIconExclamation);
            return false;
        }
        int px = chosen.pixelSize();
        if (px <= 0) px = static_cast<int>(std::lround(chosen.pointSizeF() * 96.0 / 72.0));
        font.lfHeight = -std::max(1, px);
        font.lfWidth = 0;
        font.lfWeight = std::clamp(static_cast<int>(chosen.weight()), 1, 1000);
        font.lfItalic = chosen.italic() ? (font.lfItalic != 0 ? font.lfItalic : 1) : 0;
        font.lfUnderline = chosen.underline() ? 1 : 0;
        font.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
        std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
        std::memcpy(font.lfFaceName, face.constData(), static_cast<std::size_t>(face.size()));
        ChooseColor(owner, color);
        return true;
    }

    std::optional<std::string> ChooseOpenFile(QWidget* owner, const OpenFileRequest& request) override {
        QString start = QString::fromStdString(request.folder);
        // A proposed name without a folder ("*.pro") is proposed in the request's folder, never
        // in whatever folder the process happens to be in.
        if (!request.proposed.empty()) {
            const QString proposed = QString::fromStdString(request.proposed);
            start = proposed.contains(QLatin1Char('/')) || start.isEmpty() ? proposed : start + QLatin1Char('/') + proposed;
        }
        const QString path = QFileDialog::getOpenFileName(owner, QString(), start,
                                                          QString::fromStdString(request.filterName));
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    }
};

CommonDialogService*& Installed() {
    static CommonDialogService* service = nullptr;
    return service;
}

CommonDialogService& Service() {
    static QtCommonDialogs qt;
    return Installed() ? *Installed() : qt;
}

}  // namespace

bool ChooseColor(QWidget* owner, ColorRef& color) { return Service().ChooseColor(owner, color); }
bool ChooseFont(QWidget* owner, LogFont& font, ColorRef& color) { return Service().ChooseFont(owner, font, color); }
std::optional<std::string> ChooseOpenFile(QWidget* owner, const OpenFileRequest& request) {
    return Service().ChooseOpenFile(owner, request);
}

ScriptedCommonDialogs::ScriptedCommonDialogs() : previous_(Installed()) { Installed() = this; }
ScriptedCommonDialogs::~ScriptedCommonDialogs() { Installed() = previous_; }

bool ScriptedCommonDialogs::ChooseColor(QWidget*, ColorRef& color) {
    ++colorCalls;
    lastColorShown = color;
    if (colors_.empty()) return false;
    const std::optional<ColorRef> answer = colors_.front();
    colors_.pop_front();
    if (!answer) return false;
    color = *answer;
    return true;
}

bool ScriptedCommonDialogs::ChooseFont(QWidget*, LogFont& font, ColorRef& color) {
    ++fontCalls;
    lastFontShown = font;
    if (fonts_.empty()) return false;
    const std::optional<FontAnswer> answer = fonts_.front();
    fonts_.pop_front();
    if (!answer) return false;
    font = answer->font;
    color = answer->color;
    return true;
}

std::optional<std::string> ScriptedCommonDialogs::ChooseOpenFile(QWidget*, const OpenFileRequest& request) {
    ++fileCalls;
    lastFileRequest = request;
    if (files_.empty()) return std::nullopt;
    std::optional<std::string> answer = files_.front();
    files_.pop_front();
    return answer;
}

}  // namespace platform
