// The host data file: the host writes a histogram with a command code into the protocol folder,
// and the program, while the host runs, reads it, deletes it and opens or refits a host document.
#include "app/tarlonapp.h"

#include <QMdiArea>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "app/appglobals.h"
#include "app/hostlink.h"
#include "app/mainframe.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/blocks.h"
#include "input/fileutil.h"
#include "platform/folders.h"
#include "platform/messagebox.h"

namespace {

constexpr const char* kHostDataFileName = "LMRA_YDat.tmp";
constexpr int kHostChannels = 513;
// The code and the counts of channels 0 to 512.
constexpr std::uintmax_t kHostRecordSize = 4 + 4 * kHostChannels;
static_assert(kHostRecordSize == 2056);

constexpr int kNewHostDocument = 42003;
constexpr int kUpdateHostDocument = 42019;

std::string HostFilePath(const char* fileName) { return platform::JoinPath(g_ProtocolDir, fileName); }

std::int32_t I32At(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

float F32At(const std::string& bytes, std::size_t at) {
    const std::uint32_t v = static_cast<std::uint32_t>(I32At(bytes, at));
    float f = 0.0f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

}  // namespace

bool CTarlonApp::HostDataFileReady(const char* fileName) {
    // The host writes the file while this program may look: only a file that holds the whole
    // record is taken, so a half-written one never mixes with the histogram read before.
    std::error_code ec;
    const std::filesystem::path path(HostFilePath(fileName));
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return false;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A longer file is taken too: its first record is read.
    return !ec && size >= kHostRecordSize;
}

void CTarlonApp::DeleteHostDataFile(const char* fileName) {
    std::error_code ec;
    std::filesystem::remove(HostFilePath(fileName), ec);
}

int CTarlonApp::ReadHostDataFile() {
    g_HostCommand = 0;
    const std::string path = HostFilePath(kHostDataFileName);
    // Opened as every data file is: a FIFO or link swapped in after the look at it is refused,
    // never waited on.
    std::string refused;
    const int fd = OpenDataFileForReading(path, refused);
    if (fd < 0) return 0;
    // The size is checked on the opened file, before anything is read: a file too short for the
    // 2056-byte record is not whole yet; of a longer one only the first record is read, whatever
    // follows it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kHostRecordSize)) {
        // Not whole (yet): left for a later pass.
        ::close(fd);
        return 0;
    }
    std::string bytes(kHostRecordSize, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size()) return 0;  // shortened while read: a later pass takes it whole
    g_HostCommand = I32At(bytes, 0);
    for (int c = 0; c < kHostChannels; ++c) g_HostHistogram[c] = F32At(bytes, 4 + 4 * static_cast<std::size_t>(c));
    // The channels above the record belong to an earlier import (a long clipboard histogram):
    // left in place they would be taken as part of this one.
    std::fill(std::begin(g_HostHistogram) + kHostChannels, std::end(g_HostHistogram), 0.0f);
    DeleteHostDataFile(kHostDataFileName);
    return g_HostCommand;
}

bool CTarlonApp::FindMatchingHostDocument() {
    if (m_pMainWnd == nullptr) return false;
    for (platform::CChildFrame* child : m_pMainWnd->Children()) {
        auto* doc = dynamic_cast<CTarlonDoc*>(child->GetActiveDocument());
        if (doc == nullptr || doc->GetTitle() != "Lumora") continue;
        const Arr1<float, kChannels>& raw = doc->m_pResultBlock->Curve[kRawHistogram];
        bool same = true;
        for (int c = 0; c < kHostChannels && same; ++c) same = raw(c + 1) == g_HostHistogram[c];
        if (!same) continue;
        m_pMainWnd->MdiArea()->setActiveSubWindow(child);
        m_pMainWnd->activateWindow();
        m_pMainWnd->raise();
        return true;
    }
    return false;
}

void CTarlonApp::ProcessHostData() {
    // The host's request; without one, or without a main window, nothing happens.
    int code = ReadHostDataFile();
    if (code < 1 || m_pMainWnd == nullptr) return;
    // A code the program does not know has only deleted the file: no document changes.
    bool matched = false;
    if (code == kUpdateHostDocument) {
        matched = FindMatchingHostDocument();
        if (!matched) code = kNewHostDocument;
    } else if (code != kNewHostDocument) {
        return;
    }
    // A histogram that could not be made into a document changes no window: the active one is
    // the user's, not the host's.
    if (code == kNewHostDocument) {
        const std::string source = "The host data file \"" + HostFilePath(kHostDataFileName) + "\"";
        CMainFrame* frame = m_pMainWnd;
        if (!frame->ImportForHost([frame, &source] { return frame->ImportHistogram(source); })) return;
    } else if (HostLink* link = m_pMainWnd->Link()) {
        link->NoteHostImport(true);
    }

    // The host's document: every confidence model fitted, titled for the host, shown.
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr) return;
    doc->m_bFitAllConfidenceModels = 1;
    doc->m_bHostDocument = 1;
    doc->SetTitle("Lumora");
    // The window bears the title too: the Window menu's item and a minimised bar.
    if (doc->m_pChildFrame) doc->m_pChildFrame->setWindowTitle(QStringLiteral("Lumora"));
    m_pMainWnd->BringUp();
    m_pMainWnd->MDITileVertical();
    if (platform::CChildFrame* child = m_pMainWnd->MDIGetActive()) child->showMaximized();

    // A new document is analysed as a loaded file; a matched one is fitted again.
    if (!matched) {
        ++g_nHostDocsOpened;
        AfterFileLoaded();
    } else {
        doc->StoreLastPeakSettings();
        doc->Refit();
    }
}

void CTarlonApp::PollHostDataFile() {
    if (FindHostProcess() && HostDataFileReady(kHostDataFileName)) ProcessHostData();
}

void CTarlonApp::ReturnToHost(CTarlonDoc& doc) {
    if (!doc.m_bFitAllConfidenceModels) return;
    if (!FindHostProcess()) {
        doc.m_bFitAllConfidenceModels = 0;
        doc.SetTitle("Disconnected Lumora");
        if (doc.m_pChildFrame) doc.m_pChildFrame->setWindowTitle(QStringLiteral("Disconnected Lumora"));
        return;
    }
    ApplyDisplayToActiveDoc();
    if (m_pMainWnd) {
        m_pMainWnd->SaveDdeData();
        m_pMainWnd->showMinimized();
    }
    ResumeHostProcess(g_szHostPid);
}
