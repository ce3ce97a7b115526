// The settings the program reads key by key: the G2/G1 ratio and the G1 search limit, and the
// print options, each the user's where the per-user file holds it and the site's otherwise.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "app/appglobals.h"
#include "app/settingslines.h"
#include "app/tarlonapp.h"
#include "engine/arrays.h"
#include "platform/messagebox.h"
#include "platform/profile.h"

std::optional<std::string> CTarlonApp::UserSetting(const char* section, const char* key) {
    // No settings line holds this value: it marks a key the file lacks.
    static const std::string kMissing(1, '\x01');
    std::string value = platform::GetPrivateProfileString(section, key, kMissing, g_SettingsFile);
    if (value == kMissing) return std::nullopt;
    return value;
}

std::string CTarlonApp::UserOrSiteSetting(const char* section, const char* key, const char* def) {
    if (std::optional<std::string> mine = UserSetting(section, key)) return *mine;
    return platform::GetPrivateProfileString(section, key, def, g_SupervisorFile);
}

void CTarlonApp::ReadDataVars() {
    // The G2/G1 ratio, questioned once per run when it looks wrong. Numbers are read and
    // shown with a decimal point whatever the user's locale. A user who never set it (a new
    // user, or one whose file leaves it to the site) fits with the site's ratio, as every
    // colleague on the site does.
    const std::optional<std::string> userRatio = UserSetting("DataVars", "G21");
    if (userRatio) m_bUserG2G1Ratio = true;
    const std::string g21 =
        (userRatio ? *userRatio : platform::GetPrivateProfileString("DataVars", "G21", "1.97", g_SupervisorFile)).substr(0, 119);
    double ratio = static_cast<float>(settingsfmt::LeadingReal(g21));
    if ((ratio > 2.5 || ratio < 1.5) && !g_bG2G1WarningShown) {
        g_bG2G1WarningShown = 1;
        const std::string text = "Warning: The default G2/G1 = " + settingsfmt::Real(ratio) +
                                 ", is suspecious!\nTo Reset it to 2, press OK.";
        if (platform::ShowMessage(text, "Tarlon", kMsgOkCancel) == kAnswerOk) ratio = 2.0;
    }
    g_fDefaultG2G1Ratio = static_cast<float>(ratio);
    // The G1 search limit, at least 0.02; the user's, else the site's.
    const std::optional<std::string> userLo = UserSetting("DataVars", "SearchLo");
    if (userLo) m_bUserSearchLo = true;
    const std::string lo = userLo ? *userLo : platform::GetPrivateProfileString("DataVars", "SearchLo", "0.08333", g_SupervisorFile);
    float searchLo = static_cast<float>(settingsfmt::LeadingReal(lo));
    if (!(searchLo >= 0.02f)) searchLo = 0.02f;
    m_dDefaultSearchLo = searchLo;
    ApplyDataDefaults();
}

void CTarlonApp::ApplyDataDefaults() {
    // Every model starts from the G2/G1 ratio in force.
    const double ratio = static_cast<double>(g_fDefaultG2G1Ratio);
    cDataVars_Saved.dblG2G1Ratio = ratio;
    cModelSets_Saved.dblDefaultG21 = ratio;
    cModelSets_Saved.dblG21B = ratio;
    cModelSets_Saved.dblG21An1 = ratio;
    cModelSets_Saved.dblG21An2 = ratio;
    cFitArrays_Saved.cModelLetter = 'N';
    // The G1 search limit and the data range of the defaults, not of the document looked at
    // last: a range or limit chosen for one document stays with it.
    cDataVars_Saved.SearchLo = m_dDefaultSearchLo;
    cDataVars_Saved.DataRange = m_nDefaultDataRange;
    // The engine's copy.
    cDataVars = cDataVars_Saved;
}

void CTarlonApp::ReadPrintingSettings() {
    // The user's value, else the site's: a new user prints as the site does.
    auto read = [](const char* key, int def) {
        const std::string value = UserOrSiteSetting("Printing", key, std::to_string(def).c_str());
        return static_cast<int>(static_cast<uint16_t>(platform::LeadingInt(value)));
    };
    m_nGraphPerPage = read("GraphPerPage", 1);
    m_nOrientation = read("Orientation", 1);
    m_nCopies = read("Copies", 1);
    m_bBWPrint = read("BWPrint", 0);
    m_bFinePrint = read("FINEPrint", 0) == 1 ? 1 : 0;
    m_bAltPrintMethod = read("AlternativePrintMethod", 0) == 1 ? 1 : 0;
}

