// The settings the program reads key by key from the per-user file during the run: the G2/G1
// ratio and the G1 search limit, the print options, and the export folders, picture types and
// export file names.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "app/appglobals.h"
#include "app/settingslines.h"
#include "app/tarlonapp.h"
#include "c-common/picturefiles.h"
#include "engine/arrays.h"
#include "platform/messagebox.h"
#include "platform/profile.h"

void CTarlonApp::ReadDataVars() {
    // 1.-2. The G2/G1 ratio, questioned once per run when it looks wrong. Numbers are read and
    // shown with a decimal point whatever the user's locale.
    const std::string g21 = platform::GetPrivateProfileString("DataVars", "G21", "1.97", g_SettingsFile).substr(0, 119);
    const double ratio = static_cast<float>(settingsfmt::LeadingReal(g21));
    cDataVars_Saved.dblG2G1Ratio = ratio;
    if ((ratio > 2.5 || ratio < 1.5) && !g_bG2G1WarningShown) {
        g_bG2G1WarningShown = 1;
        const std::string text = "Warning: The default G2/G1 = " + settingsfmt::Real(ratio) +
                                 ", is suspecious!\nTo Reset it to 2, press OK.";
        if (platform::ShowMessage(text, "Tarlon", kMsgOkCancel) == kAnswerOk) cDataVars_Saved.dblG2G1Ratio = 2.0;
    }
    // 3.
    const double kept = cDataVars_Saved.dblG2G1Ratio;
    g_fDefaultG2G1Ratio = static_cast<float>(kept);
    cModelSets_Saved.dblDefaultG21 = kept;
    cModelSets_Saved.dblG21B = kept;
    cModelSets_Saved.dblG21An1 = kept;
    cModelSets_Saved.dblG21An2 = kept;
    cFitArrays_Saved.cModelLetter = 'N';
    // 4. The G1 search limit, at least 0.02.
    const std::string lo = platform::GetPrivateProfileString("DataVars", "SearchLo", "0.08333", g_SettingsFile);
    float searchLo = static_cast<float>(settingsfmt::LeadingReal(lo));
    if (!(searchLo >= 0.02f)) searchLo = 0.02f;
    cDataVars_Saved.SearchLo = searchLo;
    // 5.
    cDataVars = cDataVars_Saved;
}

void CTarlonApp::ReadPrintingSettings() {
    auto read = [](const char* key, int def) {
        return static_cast<int>(static_cast<uint16_t>(platform::GetPrivateProfileInt("Printing", key, def, g_SettingsFile)));
    };
    m_nGraphPerPage = read("GraphPerPage", 1);
    m_nOrientation = read("Orientation", 1);
    m_nCopies = read("Copies", 1);
    m_bBWPrint = read("BWPrint", 0);
    m_bFinePrint = read("FINEPrint", 0) == 1 ? 1 : 0;
    m_bAltPrintMethod = read("AlternativePrintMethod", 0) == 1 ? 1 : 0;
}

namespace {

// A picture type text in upper case and its number; a text outside the list is "JPG" (3).
int PictureType(char (&ext)[11]) {
    std::string text(TextView(ext));
    const int type = ccommon::PictureTypeFromText(text, false);
    TextCopy(ext, text.c_str());
    return type;
}

// A folder and a file name joined by one separator: the folder gets one only when it lacks one.
std::string InFolder(const char* folder, const char* name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + name;
}

}  // namespace

void CTarlonApp::ReadExportSettings() {
    // 1. The export folders; the program's folder where the file names none.
    const std::string program(TextView(g_ProgramFolder));
    const std::pair<const char*, PathText*> paths[] = {
        {"ExportPictureDir", &g_ExportPictureDir}, {"Export1PPictureDir", &g_Export1PPictureDir},
        {"Export2PPictureDir", &g_Export2PPictureDir}, {"ExportDataDir", &g_ExportDataDir},
        {"Export1PDataDir", &g_Export1PDataDir},   {"Export2PDataDir", &g_Export2PDataDir},
        {"ExportAllDir", &g_ExportAllDir}};
    for (const auto& [key, field] : paths) *field = platform::GetPrivateProfileString("Paths", key, program, g_SettingsFile);

    // 2. The picture types.
    platform::GetPrivateProfileString("FileTypes", "ExportPictureType", "JPG", m_szPictureExt, sizeof m_szPictureExt, g_SettingsFile);
    platform::GetPrivateProfileString("FileTypes", "Export1PPictureType", "JPG", m_sz1PPictureExt, sizeof m_sz1PPictureExt, g_SettingsFile);
    platform::GetPrivateProfileString("FileTypes", "Export2PPictureType", "JPG", m_sz2PPictureExt, sizeof m_sz2PPictureExt, g_SettingsFile);
    m_nPictureType = PictureType(m_szPictureExt);
    m_nPictureType1P = PictureType(m_sz1PPictureExt);
    m_nPictureType2P = PictureType(m_sz2PPictureExt);

    // 3.-5. The statistics files. The folders keep their form (no trailing separator); the
    // paths get one separator between folder and name.
    const auto name = [](const char* section, const char* key, const char* def, const char* empty, char (&field)[20]) {
        platform::GetPrivateProfileString(section, key, def, field, sizeof field, g_SettingsFile);
        if (field[0] == '\0') TextCopy(field, empty);
    };
    name("FileNames", "ExportFileName", "dorvane.xls", "tarlon.xls", m_szExportFileName);
    m_strExportExcelPath = InFolder(g_ExportDataDir, m_szExportFileName);
    name("1PFileName", "Export1PFileName", "1PData.xls", "1PData.xls", m_szExport1PFileName);
    m_strExport1PPath = InFolder(g_Export1PDataDir, m_szExport1PFileName);
    name("2PFileName", "Export2PFileName", "2PData.xls", "2PData.xls", m_szExport2PFileName);
    m_strExport2PPath = InFolder(g_Export2PDataDir, m_szExport2PFileName);
}
