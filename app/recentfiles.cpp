#include "app/recentfiles.h"

#include <QSettings>
#include <QString>
#include <QUtf8StringView>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "res/commands.h"

namespace {

// File1 is the newest; a group name without blanks stays readable in the file.
const QString kGroup = QStringLiteral("RecentFiles");
QString PathKey(std::size_t n) { return QStringLiteral("File%1").arg(n + 1); }
QString TypeKey(std::size_t n) { return QStringLiteral("Type%1").arg(n + 1); }

// A menu line stays readable: a longer path shows only its file's folder and name, or a name cut
// in its middle.
constexpr std::size_t kMenuPathChars = 60;
// A message names a path in at most this many characters.
constexpr std::size_t kMessagePathChars = 200;

// A path is kept as its bytes. A name that is UTF-8 (every name a Linux desktop writes) is kept as
// text, readable in the file as it always was; another name is legal on Linux too (an instrument
// PC's share writing Latin-1, "Probe_\xE4.fcs"), and as text it would come back with U+FFFD in
// place of its byte and name no file: it is kept as the bytes themselves.
QVariant ValueOfPath(const std::string& path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    if (QUtf8StringView(bytes).isValidUtf8()) return QString::fromUtf8(bytes);
    return bytes;
}

std::string PathOfValue(const QVariant& value) {
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return bytes.toStdString();
}

}  // namespace

std::string WhatStandsInsteadOfAFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) {
        // A name that leads round in a circle of links names nothing that can be opened.
        if (ec == std::errc::too_many_symbolic_link_levels) return "a symbolic link that loops";
        return {};
    }
    switch (st.type()) {
        case fs::file_type::regular:
        case fs::file_type::not_found:
        case fs::file_type::none: return {};
        case fs::file_type::directory: return "a folder";
        case fs::file_type::fifo: return "a FIFO (named pipe)";
        case fs::file_type::block:
        case fs::file_type::character: return "a device";
        case fs::file_type::socket: return "a socket";
        default: return "not a regular file";
    }
}

std::string ShortenedForDisplay(const std::string& path, std::size_t maxChars) {
    if (path.size() <= maxChars || maxChars < 8) return path;
    const auto continuation = [&](std::size_t at) { return (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80; };
    // The beginning ends, and the end begins, on a character's first byte.
    std::size_t head = (maxChars - 3) / 2;
    while (head > 0 && continuation(head)) --head;
    std::size_t tail = path.size() - (maxChars - 3 - (maxChars - 3) / 2);
    while (tail < path.size() && continuation(tail)) ++tail;
    return path.substr(0, head) + "..." + path.substr(tail);
}

std::string RecentFileList::Load(const std::string& file) {
    file_ = file;
    entries_.clear();
    unsaved_ = false;
    // Read only from a regular file: a FIFO would hold start-up for ever, a device would feed it
    // without end.
    if (const std::string what = WhatStandsInsteadOfAFile(file); !what.empty())
        return ShortenedForDisplay(file, kMessagePathChars) + " is " + what +
               ", not a file: the recent-file list starts empty and is not written there.";
    QSettings settings(QString::fromLocal8Bit(file.c_str()), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    for (std::size_t n = 0; n < kEntries; ++n) {
        const std::string path = PathOfValue(settings.value(PathKey(n)));
        if (path.empty()) continue;
        // A list edited by hand may name a file twice: it shows once, where it is newest.
        if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; })) continue;
        entries_.push_back({path, settings.value(TypeKey(n)).toString().toLocal8Bit().toStdString()});
    }
    return {};
}

void RecentFileList::Add(const std::string& path, const std::string& type) {
    if (path.empty()) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; }),
                   entries_.end());
    entries_.insert(entries_.begin(), Entry{path, type});
    if (entries_.size() > kEntries) entries_.resize(kEntries);
    Save();
}

void RecentFileList::Remove(std::size_t index) {
    if (index >= entries_.size()) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    Save();
}

void RecentFileList::Release() {
    held_ = false;
    Flush();
}

void RecentFileList::Flush() {
    if (unsaved_) Save();
}

void RecentFileList::Save() {
    unsaved_ = true;
    if (held_ || file_.empty()) return;
    // Something that is not a file at the name (put there since start-up, or there from the
    // start) is left alone: the list lives on in memory.
    if (!WhatStandsInsteadOfAFile(file_).empty()) return;
    unsaved_ = false;
    QSettings settings(QString::fromLocal8Bit(file_.c_str()), QSettings::IniFormat);
    settings.remove(kGroup);
    settings.beginGroup(kGroup);
    for (std::size_t n = 0; n < entries_.size(); ++n) {
        settings.setValue(PathKey(n), ValueOfPath(entries_[n].path));
        if (!entries_[n].type.empty()) settings.setValue(TypeKey(n), QString::fromLocal8Bit(entries_[n].type.c_str()));
    }
    settings.endGroup();
    settings.sync();
}

std::string RecentFileMenuText(std::size_t index, const std::string& path) {
    // A name may hold control characters (a tab, a line break): each shows as "_", as in the
    // names the program makes from outside texts. A tab would move the rest of the line into the
    // menu's shortcut column, a line break would break the line.
    std::string shown = path;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    const std::size_t nameAt = shown.find_last_of('/');
    if (shown.size() > kMenuPathChars && nameAt != std::string::npos && nameAt > 0) {
        // The file's own folder and name, or the name alone when that is still too long.
        const std::size_t parentAt = shown.find_last_of('/', nameAt - 1);
        const std::string tail = shown.substr(parentAt == std::string::npos ? 0 : parentAt + 1);
        shown = ".../" + (tail.size() + 4 <= kMenuPathChars ? tail : shown.substr(nameAt + 1));
    }
    // Whatever the path holds (a name of any length, no '/' at all), the line fits a menu.
    shown = ShortenedForDisplay(shown, kMenuPathChars);
    std::string escaped;
    for (char c : shown) {
        if (c == '&') escaped += '&';
        escaped += c;
    }
    return "&" + std::to_string(index + 1) + " " + escaped;
}

// ---------------------------------------------------------------------------------------------
// The list in the program: what joins it, and its File menu entries
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ConnectRecentFiles() {
    // Every data file opened and every document file saved (or refused while a Parameter
    // Selection runs) joins the list. A data file keeps the type it was read as, so that its
    // entry opens it as that type again.
    DocumentShell().addRecentFile = [this](const std::string& path) {
        m_RecentFiles.Add(path, IsDocumentFilePath(path) ? std::string() : std::string(TextView(cDataFileInfo_Saved.DataFileType)));
    };
    for (std::size_t k = 0; k < RecentFileList::kEntries; ++k) {
        MapCommand(
            cmd::ID_FILE_MRU_FILE1 + static_cast<int>(k), [this, k] { OnOpenRecentFile(k); },
            [this, k](platform::CCmdUI& ui) {
                // As File, Open and Open Existing Document allow their files.
                const std::vector<RecentFileList::Entry>& list = m_RecentFiles.Entries();
                const bool document = k < list.size() && IsDocumentFilePath(list[k].path);
                const char* why = document ? nullptr : WhyDataFilesCannotOpen();
                ui.Enable(k < list.size() && m_nGatingDialogState == -1 && why == nullptr);
                if (k < list.size()) ui.SetDisabledHint(why);
            });
    }
}

void CTarlonApp::OnOpenRecentFile(std::size_t index) {
    if (index >= m_RecentFiles.Entries().size()) return;
    const RecentFileList::Entry entry = m_RecentFiles.Entries()[index];
    // A file moved or deleted since, or something that is not a file at its name, is said as
    // what it is and taken off the list.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(entry.path, ec)) {
        m_RecentFiles.Remove(index);
        const std::string what = WhatStandsInsteadOfAFile(entry.path);
        const std::string shown = ShortenedForDisplay(entry.path, kMessagePathChars);
        platform::ShowMessage(what.empty() ? shown + " no longer exists; it is taken off the recent-file list."
                                           : shown + " is " + what + ", not a file; it is taken off the recent-file list.");
        return;
    }
    // The roads of Open Existing Document and File, Open, with the file as chosen there.
    if (IsDocumentFilePath(entry.path)) {
        OpenExistingDocuments({entry.path});
    } else {
        LeaveWatchModeToOpen();
        OpenChosenDataFiles({entry.path}, FilterOfFileType(entry.type.c_str()));
    }
}
