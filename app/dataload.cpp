// Loading a data file into a new analysis document (the histogram road; list-mode files go to
// the Parameter Selection window).
#include "app/tarlonapp.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "document/tarlondoc.h"
#include "input/inputblocks.h"
#include "platform/folders.h"
#include "platform/memstatus.h"
#include "platform/messagebox.h"

void CTarlonApp::OpenDataFile(const char* folder, const char* fileName, const char* shortName) {
    TextCopy(m_szProtocolName, "Last.Pro");
    LoadDataFile(folder, fileName, shortName);
    if (m_nBatchMode < 1 && m_pMainWnd) m_pMainWnd->MDITileVertical();
}

int CTarlonApp::MakeUniqueDocumentName(const char* name) {
    std::string text = DocumentNameFromTitle(name ? name : "");
    if (const std::size_t dot = text.rfind(".Trln"); dot != std::string::npos && dot + 5 == text.size()) text.resize(dot);
    m_strCurrentFile = text + ".Trln";
    std::error_code ec;
    const std::filesystem::path folder(g_TrlnDir);
    for (int n = 0; g_TrlnDir[0] != '\0' && std::filesystem::exists(folder / m_strCurrentFile, ec) && n < 100000; ++n)
        m_strCurrentFile = text + "." + std::to_string(n) + ".Trln";
    return 1;
}

void CTarlonApp::LoadDataFile(const char* folder, const char* fileName, const char* shortName) {
    // 1. Memory: warn when what is left suffices for fewer than about five more files.
    const std::uint64_t avail = platform::AvailablePhysicalMemory();
    if (avail != 0 && avail < g_nInitialAvailPhys) {
        const std::uint64_t perFile = (g_nInitialAvailPhys - avail) / static_cast<std::uint64_t>(g_BatchIndex + 1);
        if (avail < 5 * perFile) {
            platform::ShowMessage(
                "You have only enough memory to process approximate 5 more files.\nPlease make room by closing some "
                "windows and/or applications");
        }
    }

    // 2.-4. The file's names.
    const char autoDetect = cFlagChars_Saved.AutoDetectCycle;
    std::memset(&cHistData_Saved, 0, sizeof cHistData_Saved);
    TextCopy(cDataFileInfo_Saved.DataFileShortName, std::string(shortName ? shortName : "").substr(0, 13));
    TextCopy(cDataFileInfo_Saved.DataFileTitle, std::string(fileName ? fileName : ""));
    TextCopy(cDataFileInfo_Saved.DataFolder, std::string(folder ? folder : ""));
    TextCopy(DataFileName_Saved, platform::JoinPath(folder ? folder : "", fileName ? fileName : ""));

    // 5.-7. The read.
    ReadDataVars();
    RunInputCore(1, 1);
    if (states_Saved == 8001) {
        RunInputCore(7, 10);
    } else if (std::strncmp(cDataFileInfo_Saved.ReadStatus, "NoError", 7) != 0) {
        return;
    } else {
        RunInputCore(1, 2);
    }
    cFlagChars_Saved.AutoDetectCycle = autoDetect;

    const bool ok = std::strncmp(cDataFileInfo_Saved.ReadStatus, "NoError", 7) == 0;
    if (!ok) {
        platform::ShowMessage(std::string(TextView(cDataFileInfo_Saved.ReadStatus)) + "\n" + DataFileName_Saved);
        return;
    }
    // 9. List-mode data needs the Parameter Selection window.
    if (cDataFileInfo_Saved.DataMode == 'L' || cGateCounters_Saved.MultiStarted != 0) {
        platform::ShowMessage(std::string(DataFileName_Saved) +
                                  "\nholds list-mode data; choosing its parameters is not available in this version.",
                              "Tarlon", kMsgOk | kMsgIconExclamation);
        return;
    }

    // 10. The histogram road.
    DataFileValid = 1;
    MakeUniqueDocumentName(fileName);
    NewDocument(m_strCurrentFile.c_str(), 1);
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr) return;
    m_bRegionDrawing = 0;
    if (cDataFileInfo_Saved.DataMode == 'C') doc->m_nMode = kMode2PGate;
    doc->StoreCoreState();
    doc->UpdateScales(true);
    AfterFileLoaded();
}
