// The per-user and site settings files: one positional format, read whole at start-up and
// written whole at exit or by the supervisor.
//
// The reader walks a fixed order of sections and keys and takes one line per header and per key;
// a key whose line does not hold it takes its default, and a missing line moves every later key
// (the files the program writes always read back line for line). The writer writes every section
// in the same order into a temporary file beside the old one and renames it over the old one, so
// a failed write never loses the previous settings.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/appglobals.h"
#include "app/settingslines.h"
#include "app/tarlonapp.h"
#include "engine/arrays.h"
#include "engine/hooks.h"
#include "engine/wholefile.h"
#include "platform/atomicfile.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/terminate.h"

using settingsfmt::Int;
using settingsfmt::Real;

namespace {

// The value a line gives the key, when it holds the key text anywhere: the text that follows
// the key's length from the start of the line.
bool ValueOf(const std::string* line, const char* key, std::string_view& value) {
    if (line == nullptr || line->find(key) == std::string::npos) return false;
    const std::size_t n = std::strlen(key);
    value = n <= line->size() ? std::string_view(*line).substr(n) : std::string_view();
    return true;
}

void Header(std::string& out, const std::string& name) { out += "[" + name + "]\r\n"; }

void Key(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += "\r\n";
}

int16_t ToShort(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Line readers
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ReadSettingString(char* dest, std::size_t size, const std::string* line,
                                   const char* key, const char* def) {
    if (dest == nullptr || size == 0) return;
    std::memset(dest, 0, size);
    std::string_view value;
    if (!ValueOf(line, key, value)) value = def ? def : "";
    TextCopyN(dest, size, value);
}

int CTarlonApp::ReadSettingInt(const std::string* line, const char* key, int def) {
    std::string_view value;
    return ValueOf(line, key, value) ? settingsfmt::LeadingInt(value) : def;
}

char CTarlonApp::ReadSettingChar(const std::string* line, const char* key, char def) {
    std::string_view value;
    if (!ValueOf(line, key, value)) return def;
    return value.empty() ? '\0' : value.front();
}

float CTarlonApp::ReadSettingFloat(const std::string* line, const char* key, float def) {
    std::string_view value;
    if (!ValueOf(line, key, value)) return def;
    const double d = settingsfmt::LeadingReal(value);
    constexpr double kMax = 3.4028234663852886e38;
    return static_cast<float>(std::clamp(d, -kMax, kMax));
}

int CTarlonApp::ReadSettingFlag(const std::string* line, const char* key, int def) {
    std::string_view value;
    if (!ValueOf(line, key, value)) return def;
    if (!value.empty() && value.front() == 'Y') return 1;
    if (!value.empty() && value.front() == 'N') return 0;
    return settingsfmt::LeadingInt(value);
}

// ---------------------------------------------------------------------------------------------
// Reading and writing the whole file
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ReadSettingsFile(const char* path) {
    std::string bytes;
    const std::string file = path ? path : "";
    // A file that cannot be read is treated like an empty one: never go on without the settings.
    if (!platform::ReadWholeFile(file, bytes) || bytes.empty()) {
        char text[600];
        TextFormatN(text, sizeof text,
                    "Halt! \n%s is bad.  \nContact Supervisor or Quillon for assistance",
                    file.c_str());
        platform::ShowMessage(text, "Warning!", kMsgOk | kMsgIconExclamation);
        platform::TerminateProgram(1);
    }

    SettingsLines in(bytes);
    ReadPathsSection(in);
    ReadPrintingSection(in);
    ReadFileTypesSection(in);
    ReadFileNamesSection(in);
    ReadDataVarsSection(in, file == g_SettingsFile.str());
    ReadConfidenceLogicSection(in);
    ReadGeneralFlagsSection(in);
    ReadBatchSection(in);
    ReadInterpTextSection(in);
    ReadDefaultModelSection(in);
    ReadDisplaySection(in);
    for (int set = 0; set < kDisplaySets; ++set) ReadRegionsSection(in, set);
    for (int set = 0; set < kDisplaySets; ++set) ReadDisplayFlagsSection(in, set);
    for (int set = 0; set < kDisplaySets; ++set) ReadFontsSection(in, set);
    for (int box = 0; box < kPageBoxes; ++box)
        for (int set = 0; set < kDisplaySets; ++set) ReadPageBoxSection(in, box, set);
    ReadMainWindowSection(in);
    ReadRegionFileNames(file);
}

bool CTarlonApp::WriteSettingsFile(const char* path) {
    const std::string file = path ? path : "";
    std::string out;
    WritePathsSection(out);
    WritePrintingSection(out);
    WriteFileTypesSection(out);
    WriteFileNamesSection(out);
    WriteDataVarsSection(out, file == g_SettingsFile.str());
    WriteConfidenceLogicSection(out);
    WriteGeneralFlagsSection(out);
    WriteBatchSection(out);
    WriteInterpTextSection(out);
    WriteDefaultModelSection(out);
    WriteDisplaySection(out);
    for (int set = 0; set < kDisplaySets; ++set) WriteRegionsSection(out, set);
    for (int set = 0; set < kDisplaySets; ++set) WriteDisplayFlagsSection(out, set);
    for (int set = 0; set < kDisplaySets; ++set) WriteFontsSection(out, set);
    for (int box = 0; box < kPageBoxes; ++box)
        for (int set = 0; set < kDisplaySets; ++set) WritePageBoxSection(out, box, set);
    WriteMainWindowSection(out);
    WriteRegionFileNames(out);

    std::string reason;
    if (file.empty() || !WriteWholeFile(file, out, nullptr, &reason)) {
        // The whole path, and why (a full disk, a folder that refuses new files, ...).
        std::string text = "Warning: \n\nTarlon_V Fail to make Change in " + file;
        if (!reason.empty()) text += ": " + reason + ".";
        platform::ShowMessage(text, "Tarlon", kMsgOk);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// [Paths]
// ---------------------------------------------------------------------------------------------

namespace {
struct PathKey {
    const char* key;
    PathText* global;
};
const PathKey kPathKeys[] = {
    {"DataDir=", &g_DataDir},
    {"ExportDataDir=", &g_ExportDataDir},
    {"ExportPictureDir=", &g_ExportPictureDir},
    {"ExportAllDir=", &g_ExportAllDir},
    {"ProtocolDir=", &g_ProtocolDir},
    {"TrlnDir=", &g_TrlnDir},
    {"CnfDir=", &g_CnfDir},
    {"Export1PPictureDir=", &g_Export1PPictureDir},
    {"Export2PPictureDir=", &g_Export2PPictureDir},
    {"Export1PDataDir=", &g_Export1PDataDir},
    {"Export2PDataDir=", &g_Export2PDataDir},
};

void SetPath(PathText& dst, const std::string& path) { dst = path; }

// A folder key is read whole (the folder stays as it was when the key is missing).
void ReadPath(PathText& dest, const std::string* line, const char* key) {
    std::string_view value;
    if (ValueOf(line, key, value)) dest = value;
}
}  // namespace

void CTarlonApp::ReadPathsSection(SettingsLines& in) {
    in.Next();
    for (const PathKey& k : kPathKeys) ReadPath(*k.global, in.Next(), k.key);

    // The export, protocol and saved-analysis folders are fixed: whatever the file held, they
    // are the folders under the desktop and the user folder, made here when missing.
    const std::string desktop(TextView(g_DesktopFolder));
    const std::string user(TextView(g_UserFolder));
    const std::string results = platform::JoinPath(desktop, "Dorvane Results");
    SetPath(g_ExportDataDir, platform::JoinPath(results, "XL"));
    SetPath(g_ExportPictureDir, platform::JoinPath(results, "Print Files"));
    SetPath(g_ExportAllDir, platform::JoinPath(user, "All"));
    SetPath(g_ProtocolDir, platform::JoinPath(user, "Pro"));
    SetPath(g_TrlnDir, platform::JoinPath(results, "Saved Analysis"));
    SetPath(g_Export1PPictureDir, std::string(TextView(g_ExportPictureDir)));
    SetPath(g_Export2PPictureDir, std::string(TextView(g_ExportPictureDir)));
    SetPath(g_Export1PDataDir, std::string(TextView(g_ExportDataDir)));
    SetPath(g_Export2PDataDir, std::string(TextView(g_ExportDataDir)));

    // Folders are made only under a known base, never relative to the current folder.
    if (!desktop.empty()) {
        platform::EnsureFolder(results);
        platform::EnsureFolder(g_ExportDataDir);
        platform::EnsureFolder(g_ExportPictureDir);
    }
    if (!user.empty()) {
        platform::EnsureFolder(g_ExportAllDir);
        platform::EnsureFolder(g_ProtocolDir);
    }
    if (!desktop.empty()) platform::EnsureFolder(g_TrlnDir);
}

void CTarlonApp::WritePathsSection(std::string& out) const {
    Header(out, "Paths");
    for (const PathKey& k : kPathKeys) {
        std::string key(k.key);
        key.pop_back();
        Key(out, key.c_str(), k.global->str());
    }
}

// ---------------------------------------------------------------------------------------------
// [1PFileName], [2PFileName]
// ---------------------------------------------------------------------------------------------

namespace {
// Each region statistics file keeps its own name under its own key. The sections follow the
// positional ones, which read line for line as before; these are found by their names.
constexpr std::size_t kExportNameSize = sizeof CTarlonApp::m_szExport1PFileName;
struct RegionFileName {
    const char* section;
    const char* key;
    const char* def;
    bool twoParameter;
};
const RegionFileName kRegionFileNames[] = {
    {"1PFileName", "Export1PFileName", "1PData.xls", false},
    {"2PFileName", "Export2PFileName", "2PData.xls", true},
};
}  // namespace

void CTarlonApp::ReadRegionFileNames(const std::string& file) {
    for (const RegionFileName& k : kRegionFileNames) {
        const std::string value = platform::GetPrivateProfileString(k.section, k.key, k.def, file);
        // A name that is empty, too long for its field or not a plain file name keeps the default:
        // cut or joined to a folder, it would name another file.
        const bool plain = !value.empty() && value.size() < kExportNameSize && value.find_first_of("/\\") == std::string::npos &&
                           value != "." && value != "..";
        TextCopyN(k.twoParameter ? m_szExport2PFileName : m_szExport1PFileName, kExportNameSize, plain ? value : k.def);
    }
}

void CTarlonApp::WriteRegionFileNames(std::string& out) const {
    for (const RegionFileName& k : kRegionFileNames) {
        Header(out, k.section);
        Key(out, k.key, std::string(TextView(k.twoParameter ? m_szExport2PFileName : m_szExport1PFileName)));
    }
}

// ---------------------------------------------------------------------------------------------
// [Printing], [FileTypes], [FileNames], [DataVars]
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ReadPrintingSection(SettingsLines& in) {
    in.Next();
    m_nGraphPerPage = ReadSettingInt(in.Next(), "GraphPerPage=", 1);
    m_nOrientation = ReadSettingInt(in.Next(), "Orientation=", 2);
    m_nCopies = ReadSettingInt(in.Next(), "Copies=", 1);
    m_bBWPrint = ReadSettingInt(in.Next(), "BWPrint=", 1);
    m_bFinePrint = ReadSettingInt(in.Next(), "FINEPrint=", 0);
    m_bAltPrintMethod = ReadSettingInt(in.Next(), "AlternativePrintMethod=", 0);
}

void CTarlonApp::WritePrintingSection(std::string& out) const {
    Header(out, "Printing");
    Key(out, "GraphPerPage", Int(m_nGraphPerPage));
    Key(out, "Orientation", Int(m_nOrientation));
    Key(out, "Copies", Int(m_nCopies));
    Key(out, "BWPrint", Int(m_bBWPrint));
    Key(out, "FINEPrint", Int(m_bFinePrint));
    Key(out, "AlternativePrintMethod", Int(m_bAltPrintMethod));
}

void CTarlonApp::ReadFileTypesSection(SettingsLines& in) {
    in.Next();
    ReadSettingString(cDataFileInfo_Saved.DataFileType, sizeof cDataFileInfo_Saved.DataFileType,
                      in.Next(), "DataFileType=", "FCS");
    ReadSettingString(m_szPictureExt, sizeof m_szPictureExt, in.Next(), "ExportPictureType=",
                      "JPG");
    g_nExportDataChoice = ReadSettingInt(in.Next(), "Export_Data_Choice=", 1);
}

void CTarlonApp::WriteFileTypesSection(std::string& out) const {
    Header(out, "FileTypes");
    Key(out, "DataFileType", std::string(TextView(cDataFileInfo_Saved.DataFileType)));
    Key(out, "ExportPictureType", std::string(TextView(m_szPictureExt)));
    Key(out, "Export_Data_Choice", Int(g_nExportDataChoice));
}

void CTarlonApp::ReadFileNamesSection(SettingsLines& in) {
    in.Next();
    ReadSettingString(m_szExportFileName, sizeof m_szExportFileName, in.Next(),
                      "ExportFileName=", "Tarlon.xls");
}

void CTarlonApp::WriteFileNamesSection(std::string& out) const {
    Header(out, "FileNames");
    Key(out, "ExportFileName", std::string(TextView(m_szExportFileName)));
}

namespace {
// The user's file keeps a line in place of each [DataVars] key the user never set, so that the
// file still reads line for line, here and in earlier versions, and the key follows the site
// file; the line holds no key.
std::string SiteKeyLine(const char* key) { return std::string("; ") + key + " as in the site settings\r\n"; }

// A [DataVars] key of the user's file that its line does not hold: the site's value, else the
// program's own.
std::string SiteValue(const char* key, const char* def) {
    return platform::GetPrivateProfileString("DataVars", key, def, g_SupervisorFile);
}
}  // namespace

void CTarlonApp::ReadDataVarsSection(SettingsLines& in, bool userFile) {
    in.Next();
    // In the user's file a key the user never set takes the site's value; a key the line holds
    // is the user's own and is written back at exit.
    std::string_view value;
    const std::string* line = in.Next();
    const bool ownRange = ValueOf(line, "DataRange=", value);
    cDataVars_Saved.DataRange =
        ToShort(ownRange || !userFile ? ReadSettingInt(line, "DataRange=", 256) : settingsfmt::LeadingInt(SiteValue("DataRange", "256")));
    line = in.Next();
    const bool ownRatio = ValueOf(line, "G21=", value);
    const float g21 = ownRatio || !userFile ? ReadSettingFloat(line, "G21=", 2.0f)
                                            : static_cast<float>(settingsfmt::LeadingReal(SiteValue("G21", "2")));
    cDataVars_Saved.dblG2G1Ratio = g21;
    g_fDefaultG2G1Ratio = g21;
    line = in.Next();
    const bool ownLimit = ValueOf(line, "SearchLo=", value);
    cDataVars_Saved.SearchLo = ownLimit || !userFile ? ReadSettingFloat(line, "SearchLo=", 0.1f)
                                                     : static_cast<float>(settingsfmt::LeadingReal(SiteValue("SearchLo", "0.1")));
    m_nDefaultDataRange = cDataVars_Saved.DataRange;
    m_dDefaultSearchLo = cDataVars_Saved.SearchLo;
    m_bUserDataRange = userFile && ownRange;
    m_bUserG2G1Ratio = userFile && ownRatio;
    m_bUserSearchLo = userFile && ownLimit;
}

void CTarlonApp::WriteDataVarsSection(std::string& out, bool userFile) const {
    Header(out, "DataVars");
    // The defaults in force, never a document's own range or limit (the exchange block holds the
    // document looked at last), nor the ratio a fit measured. The site file (the supervisor's
    // save) holds every key; the user's file only the user's own.
    const auto key = [&out, userFile](const char* name, bool own, const std::string& text) {
        if (own || !userFile) Key(out, name, text);
        else out += SiteKeyLine(name);
    };
    key("DataRange", m_bUserDataRange, Int(m_nDefaultDataRange));
    key("G21", m_bUserG2G1Ratio, Real(static_cast<double>(g_fDefaultG2G1Ratio)));
    key("SearchLo", m_bUserSearchLo, Real(m_dDefaultSearchLo));
}

// ---------------------------------------------------------------------------------------------
// [ConfidenceLogic]
// ---------------------------------------------------------------------------------------------

namespace {
struct ConfidenceKey {
    const char* key;
    int16_t ConfidenceLogic::*shortField;
    double ConfidenceLogic::*realField;
    double def;
};
const ConfidenceKey kConfidenceKeys[] = {
    {"THRESH1", &ConfidenceLogic::THRESH1, nullptr, 1},
    {"THRESH2", &ConfidenceLogic::THRESH2, nullptr, 3},
    {"THRESH3", &ConfidenceLogic::THRESH3, nullptr, 6},
    {"zbad1", &ConfidenceLogic::zbad1, nullptr, 30},
    {"zbad1p", &ConfidenceLogic::zbad1p, nullptr, 3},
    {"zbad2", &ConfidenceLogic::zbad2, nullptr, 20},
    {"zbad2p", &ConfidenceLogic::zbad2p, nullptr, 1},
    {"zperc1", &ConfidenceLogic::zperc1, nullptr, 20},
    {"zperc1p", &ConfidenceLogic::zperc1p, nullptr, 2},
    {"zperc2", &ConfidenceLogic::zperc2, nullptr, 30},
    {"zperc2p", &ConfidenceLogic::zperc2p, nullptr, 1},
    {"zitra1a", nullptr, &ConfidenceLogic::zitra1a, 0.25},
    {"zitra1b", nullptr, &ConfidenceLogic::zitra1b, 4},
    {"zitra1p", &ConfidenceLogic::zitra1p, nullptr, 3},
    {"zitra2a", nullptr, &ConfidenceLogic::zitra2a, 0.15},
    {"zitra2b", nullptr, &ConfidenceLogic::zitra2b, 2.5},
    {"zitra2p", &ConfidenceLogic::zitra2p, nullptr, 2},
    {"ziter1a", nullptr, &ConfidenceLogic::ziter1a, 0.55},
    {"ziter1b", nullptr, &ConfidenceLogic::ziter1b, 6},
    {"ziter1p", &ConfidenceLogic::ziter1p, nullptr, 2},
    {"ziter2a", nullptr, &ConfidenceLogic::ziter2a, 0.25},
    {"ziter2b", nullptr, &ConfidenceLogic::ziter2b, 4},
    {"ziter2p", &ConfidenceLogic::ziter2p, nullptr, 1},
};
}  // namespace

void CTarlonApp::ReadConfidenceLogicSection(SettingsLines& in) {
    in.Next();
    for (const ConfidenceKey& k : kConfidenceKeys) {
        const std::string key = std::string(k.key) + "=";
        const std::string* line = in.Next();
        if (k.shortField)
            cConfidenceLogic_Saved.*k.shortField =
                ToShort(ReadSettingInt(line, key.c_str(), static_cast<int>(k.def)));
        else
            cConfidenceLogic_Saved.*k.realField =
                ReadSettingFloat(line, key.c_str(), static_cast<float>(k.def));
    }
    cConfidenceLogic = cConfidenceLogic_Saved;
}

void CTarlonApp::WriteConfidenceLogicSection(std::string& out) const {
    Header(out, "ConfidenceLogic");
    for (const ConfidenceKey& k : kConfidenceKeys)
        Key(out, k.key,
            k.shortField ? Int(cConfidenceLogic_Saved.*k.shortField)
                         : Real(cConfidenceLogic_Saved.*k.realField));
}

// ---------------------------------------------------------------------------------------------
// [GeneralFlags]
// ---------------------------------------------------------------------------------------------

void CTarlonApp::ReadGeneralFlagsSection(SettingsLines& in) {
    in.Next();
    const std::string* first = in.Peek();
    if (first == nullptr || first->find("ViewData=") == std::string::npos) {
        // The older layout: two more keys before ViewData.
        g_bRTQuickFitEnable = ReadSettingInt(in.Next(), "RTQuickFitEnable=", 0);
        g_bRTQuickPrintEnable = ReadSettingInt(in.Next(), "RTQuickPrintEnable=", 0);
    }
    (void)ReadSettingInt(in.Next(), "ViewData=", 1);
    cFitOptions_Saved.FitOptShorts[1] = ToShort(ReadSettingInt(in.Next(), "NoToolbar=", 0));
    m_bMaximize = ReadSettingInt(in.Next(), "Maximize=", 1);
    m_nInitialModel = ReadSettingInt(in.Next(), "Initialmodel=", 1);
    cModelSelect_Saved.iDrawnSlot =
        ToShort(std::clamp(ReadSettingInt(in.Next(), "Autolevel=", 0), 0, 7));
    cFlagChars_Saved.AutoDetectCycle = ReadSettingChar(in.Next(), "AutoDetectCycle=", 'N');
    m_bAutoPrint = ReadSettingFlag(in.Next(), "AutoPrint=", 0);
    m_bMultiuser = ReadSettingInt(in.Next(), "Multiuser=", 0);
    m_fPrintNx = ReadSettingFloat(in.Next(), "printnx=", 0.0f);
    m_nBatchShowModel = ReadSettingInt(in.Next(), "Batchshowmodel=", 4);
    m_nAutofitShowModel = ReadSettingInt(in.Next(), "Autofitshowmodel=", 2);
    g_nScreenHeight = ReadSettingInt(in.Next(), "ScreenHeight=", 203);
    m_bInvertPrinterYFont = ReadSettingInt(in.Next(), "InvertPrinterYFont=", 0);
    m_rcExportPicture[3] = ReadSettingInt(in.Next(), "rcPage_used_bottom=", 480);
    m_rcExportPicture[2] = ReadSettingInt(in.Next(), "rcPage_used_right=", 640);
    char delimiter[2];
    ReadSettingString(delimiter, sizeof delimiter, in.Next(), "GateDelimiter=", "/");
    // The gates of a gate string need a character between them: an empty value keeps "/".
    std::memset(m_szGateDelimiter, 0, sizeof m_szGateDelimiter);
    m_szGateDelimiter[0] = delimiter[0] != '\0' ? delimiter[0] : '/';

    // The multi-user switch is always the site's.
    m_bMultiuser = static_cast<uint16_t>(
        platform::GetPrivateProfileInt("GeneralFlags", "Multiuser", 0, g_SupervisorFile));
}

void CTarlonApp::WriteGeneralFlagsSection(std::string& out) const {
    Header(out, "GeneralFlags");
    Key(out, "ViewData", "1");
    Key(out, "NoToolbar", Int(cFitOptions_Saved.FitOptShorts[1]));
    Key(out, "Maximize", Int(m_bMaximize));
    Key(out, "Initialmodel", Int(m_nInitialModel));
    Key(out, "Autolevel", Int(cModelSelect_Saved.iDrawnSlot));
    Key(out, "AutoDetectCycle", cFlagChars_Saved.AutoDetectCycle == 'Y' ? "Y" : "N");
    Key(out, "AutoPrint", m_bAutoPrint ? "Y" : "N");
    Key(out, "Multiuser", m_bMultiuser ? "1" : "0");
    Key(out, "printnx", Real(m_fPrintNx));
    Key(out, "Batchshowmodel", Int(m_nBatchShowModel));
    Key(out, "Autofitshowmodel", Int(m_nAutofitShowModel));
    Key(out, "ScreenHeight", Int(g_nScreenHeight));
    Key(out, "InvertPrinterYFont", Int(m_bInvertPrinterYFont));
    Key(out, "rcPage_used_bottom", Int(m_rcExportPicture[3]));
    Key(out, "rcPage_used_right", Int(m_rcExportPicture[2]));
    Key(out, "GateDelimiter", std::string(TextView(m_szGateDelimiter)));
}

// ---------------------------------------------------------------------------------------------
// [Batch], [Interp_Txt], [Display], [DWindows_WinDrvn_coordinate]
// ---------------------------------------------------------------------------------------------

namespace {
struct BatchKey {
    const char* key;
    AutoExportFlag flag;
};
const BatchKey kBatchKeys[] = {
    {"autoexportdata", kAutoExportData},
    {"autoexport1pdata", kAutoExport1PData},
    {"autoexport2pdata", kAutoExport2PData},
    {"autoexportall", kAutoExportAll},
    {"autoexportpicture", kAutoExportPicture},
    {"autoexport1ppicture", kAutoExport1PPicture},
    {"autoexport2ppicture", kAutoExport2PPicture},
    {"autoexportdreportpcx", kAutoExportDReportPcx},
    {"autoprintnx", kAutoPrintNx},
    {"autopicturenx", kAutoPictureNx},
    {"autoexporttrln", kAutoExportTrln},
};

const char* const kInterpLines[] = {
    "0=Dorvane suggestions (a guideline only):",
    "1=No abnormal DNA content is observed.",
    "2=An aneuploid DNA content is observed.",
    "3=A near-diploid aneuploid DNA content is observed.",
    "4=A near-tetraploid aneuploid DNA content is observed.",
    "5=Multiple aneuploid DNA contents are observed.",
    "6=Near-tetraploid and near-diploid aneuploidies are observed.",
};
}  // namespace

void CTarlonApp::ReadBatchSection(SettingsLines& in) {
    in.Next();
    m_nBatchMode = ReadSettingInt(in.Next(), "Fitmode=", 0);
    if (m_nBatchMode == 0) cModelSelect_Saved.iDrawnSlot = 0;
    else if (cModelSelect_Saved.iDrawnSlot < 1) cModelSelect_Saved.iDrawnSlot = 7;
    for (const BatchKey& k : kBatchKeys) {
        const std::string key = std::string(k.key) + "=";
        m_bAutoExport[k.flag] = ReadSettingFlag(in.Next(), key.c_str(), 0);
    }
    // Saving every analysis automatically is never carried over from one run to the next.
    m_bAutoExport[kAutoExportTrln] = 0;
}

void CTarlonApp::WriteBatchSection(std::string& out) const {
    Header(out, "Batch");
    Key(out, "Fitmode", Int(m_nBatchMode));
    // Saving every analysis starts off at every start (the reader clears it), so the file says
    // so rather than the run's switch.
    for (const BatchKey& k : kBatchKeys) Key(out, k.key, m_bAutoExport[k.flag] && k.flag != kAutoExportTrln ? "Y" : "N");
}

void CTarlonApp::ReadInterpTextSection(SettingsLines& in) {
    for (int i = 0; i < 8; ++i) in.Next();
}

void CTarlonApp::WriteInterpTextSection(std::string& out) const {
    Header(out, "Interp_Txt");
    for (const char* line : kInterpLines) out += std::string(line) + "\r\n";
}

void CTarlonApp::ReadDisplaySection(SettingsLines& in) {
    in.Next();
    // Every per-display table has four sets: the number is kept within 1..4.
    m_nCurrentDisplay = std::clamp(ReadSettingInt(in.Next(), "CurrentDisplay=", 1), 1, 4);
    cFlagChars.CurrentDisplay = m_nCurrentDisplay;
    cFlagChars_Saved.CurrentDisplay = m_nCurrentDisplay;
    g_nDisplayIndex = m_nCurrentDisplay - 1;
}

void CTarlonApp::WriteDisplaySection(std::string& out) const {
    Header(out, "Display");
    Key(out, "CurrentDisplay", Int(m_nCurrentDisplay));
}

void CTarlonApp::ReadMainWindowSection(SettingsLines& in) {
    in.Next();
    m_rcMainWnd[0] = ReadSettingInt(in.Next(), "Left_WinDrvn_coordinate=", 0);
    m_rcMainWnd[1] = ReadSettingInt(in.Next(), "Top_WinDrvn_coordinate=", 0);
    m_rcMainWnd[2] = ReadSettingInt(in.Next(), "Width_WinDrvn_coordinate=", 640);
    m_rcMainWnd[3] = ReadSettingInt(in.Next(), "Height_WinDrvn_coordinate=", 480);
    HoldMainWindowPlacement(m_rcMainWnd);
}

void CTarlonApp::HoldMainWindowPlacement(int rc[4]) {
    if (rc[2] < rc[0]) rc[0] = 0;
    if (rc[3] < rc[1]) rc[1] = 0;
    // The largest desktop of several screens stays well within these.
    constexpr int kReach = 16384;
    rc[0] = std::clamp(rc[0], -kReach, kReach);
    rc[1] = std::clamp(rc[1], -kReach, kReach);
    rc[2] = std::clamp(rc[2], 0, kReach);
    rc[3] = std::clamp(rc[3], 0, kReach);
}

void CTarlonApp::WriteMainWindowSection(std::string& out) const {
    Header(out, "DWindows_WinDrvn_coordinate");
    Key(out, "Left_WinDrvn_coordinate", Int(m_rcMainWnd[0]));
    Key(out, "Top_WinDrvn_coordinate", Int(m_rcMainWnd[1]));
    Key(out, "Width_WinDrvn_coordinate", Int(m_rcMainWnd[2]));
    Key(out, "Height_WinDrvn_coordinate", Int(m_rcMainWnd[3]));
}
