// The settings the program reads key by key from the per-user file during the run: the G2/G1
// ratio and the G1 search limit, and the print options.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "app/appglobals.h"
#include "app/settingslines.h"
#include "app/tarlonapp.h"
#include "engine/arrays.h"
#include "platform/messagebox.h"
#include "platform/profile.h"

void CTarlonApp::ReadDataVars() {
    // The G2/G1 ratio, questioned once per run when it looks wrong. Numbers are read and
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
    // Every model starts from the G2/G1 ratio read.
    const double kept = cDataVars_Saved.dblG2G1Ratio;
    g_fDefaultG2G1Ratio = static_cast<float>(kept);
    cModelSets_Saved.dblDefaultG21 = kept;
    cModelSets_Saved.dblG21B = kept;
    cModelSets_Saved.dblG21An1 = kept;
    cModelSets_Saved.dblG21An2 = kept;
    cFitArrays_Saved.cModelLetter = 'N';
    // The G1 search limit, at least 0.02.
    const std::string lo = platform::GetPrivateProfileString("DataVars", "SearchLo", "0.08333", g_SettingsFile);
    float searchLo = static_cast<float>(settingsfmt::LeadingReal(lo));
    if (!(searchLo >= 0.02f)) searchLo = 0.02f;
    cDataVars_Saved.SearchLo = searchLo;
    // The engine's copy.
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

