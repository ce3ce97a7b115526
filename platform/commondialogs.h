// The system's common dialogs the settings dialogs use: colour, font and file-open choice.
//
// The program shows Qt's dialogs; tests install a ScriptedCommonDialogs, which answers from a
// script and records what each dialog was opened with, so no test waits for a click.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "platform/logfont.h"

class QWidget;

namespace platform {

// What a file-open dialog is asked for: its filter text and pattern, the folder it starts in and
// the file it proposes.
struct OpenFileRequest {
    std::string filterName;  // "Dvlinear File (*.txt)"
    std::string pattern;     // "*.txt"
    std::string folder;
    std::string proposed;
};

class CommonDialogService {
public:
    virtual ~CommonDialogService() = default;
    // True when the user confirmed; the colour (or font and its colour) then holds the choice.
    virtual bool ChooseColor(QWidget* owner, ColorRef& color) = 0;
    virtual bool ChooseFont(QWidget* owner, LogFont& font, ColorRef& color) = 0;
    // The chosen file's full path, or nothing when the user cancelled.
    virtual std::optional<std::string> ChooseOpenFile(QWidget* owner, const OpenFileRequest& request) = 0;
};

bool ChooseColor(QWidget* owner, ColorRef& color);
bool ChooseFont(QWidget* owner, LogFont& font, ColorRef& color);
std::optional<std::string> ChooseOpenFile(QWidget* owner, const OpenFileRequest& request);

// The test service: installs itself while it lives. Each dialog takes the next answer of its
// own script; with none left it is cancelled.
class ScriptedCommonDialogs : public CommonDialogService {
public:
    ScriptedCommonDialogs();
    ~ScriptedCommonDialogs() override;
    ScriptedCommonDialogs(const ScriptedCommonDialogs&) = delete;
    ScriptedCommonDialogs& operator=(const ScriptedCommonDialogs&) = delete;

    struct FontAnswer {
        LogFont font;
        ColorRef color = 0;
    };
    // test seam: scripted answer of the colour chooser
    void AnswerColor(std::optional<ColorRef> color) { colors_.push_back(color); }
    // test seam: scripted answer of the font chooser
    void AnswerFont(std::optional<FontAnswer> font) { fonts_.push_back(font); }
    // test seam: scripted answer of the file chooser
    void AnswerFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }

    bool ChooseColor(QWidget* owner, ColorRef& color) override;
    bool ChooseFont(QWidget* owner, LogFont& font, ColorRef& color) override;
    std::optional<std::string> ChooseOpenFile(QWidget* owner, const OpenFileRequest& request) override;

    int colorCalls = 0, fontCalls = 0, fileCalls = 0;
    ColorRef lastColorShown = 0;       // the colour a colour dialog started from
    LogFont lastFontShown;             // the font a font dialog started from
    OpenFileRequest lastFileRequest;

private:
    std::deque<std::optional<ColorRef>> colors_;
    std::deque<std::optional<FontAnswer>> fonts_;
    std::deque<std::optional<std::string>> files_;
    CommonDialogService* previous_ = nullptr;
};

}  // namespace platform
