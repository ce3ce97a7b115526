// Protocols of the Parameter Selection window: writing the gating set-up with the gate windows'
// region files, reading one back and reopening its windows.
#include <QLineEdit>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/filenamedialogs.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "gating/paramseldlg.h"
#include "gating/protocolfile.h"
#include "input/inputblocks.h"
#include "input/softparams.h"
#include "engine/wholefile.h"
#include "platform/atomicfile.h"
#include "platform/commondialogs.h"
#include "platform/displaytext.h"
#include "platform/folders.h"
#include "platform/messagebox.h"

char g_szProtocolName[260] = {};
int g_bProtocolRegionsLoaded = 0;

namespace {

using namespace psel;

constexpr const char* kMismatchText =
    "The parameters of this file are different from the previous file. Previous parameter setting can not be used.";

std::string ProtocolFolder() { return std::string(TextView(g_ProtocolDir)); }

// The part of a name after its last separator.
std::string LastPart(const std::string& name) {
    const std::size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool AnyWindowOpen() {
    const auto open = [](auto& table) { return std::any_of(std::begin(table), std::end(table), [](const auto& f) { return f != nullptr; }); };
    return open(g_Gate1PFrames) || open(g_Gate2PFrames) || open(g_DnaFrames);
}

void RefreshBatchProgress() {
    if (DocumentShell().updateBatchProgress) DocumentShell().updateBatchProgress();
}

// Where a protocol keeps the names of its parameters: the parameters it uses that the file in
// memory names otherwise (or lacks), in number order, each with both names; nothing when every one
// is the same. A term of a software definition names a list position (the file's parameters, then
// the software ones), so that one position can be a file's parameter in one file and a software
// parameter in another: such a term is told as well.
std::string ParametersNamedOtherwise(const ProtocolImage& m) {
    const ProtocolParameterNames& names = m.names;
    if (names.count < 0) return {};
    const int n = cInputFlags_Saved.NumParameters;
    std::map<int, std::string> told;  // by parameter number
    std::vector<std::string> terms;
    const auto compare = [&](int p) {
        if (p < 0 || p >= kMaxFileSlots || told.count(p) != 0) return;
        const std::optional<std::string> here = AcquiredParameterKey(p);
        const std::string number = "parameter " + std::to_string(p + 1);
        if (p < names.count) {
            const std::string made(TextView(names.name[p]));
            if (here && ProtocolNameOf(*here) == made) return;
            told[p] = number + " is " + made + " in the protocol and " + (here ? *here + " in this file" : "this file has no " + number);
        } else {
            told[p] = number + " is not in the protocol's file and " + (here ? "is " + *here + " in this file" : "not in this file");
        }
    };
    const auto softName = [](int row) { return "software parameter " + std::to_string(row + 1); };
    const SoftParams& sp = m.soft;
    for (int k = 0; k < kSoftRows; ++k) {
        if (!sp.Defined[k] || sp.Term1Func[k] == kSoftFlowRate) continue;
        const bool two = sp.Operator[k] >= 0 && sp.Operator[k] < kSoftAlone;
        for (const int p : {sp.Term1Param[k], two ? sp.Term2Param[k] : -1}) {
            if (p < 0) continue;
            if (p < names.count) {
                compare(p);
            } else if (p < n || n != names.count) {
                // The protocol's term is one of its software parameters; here that position is
                // a parameter of the file, or another software parameter.
                const std::optional<std::string> here = AcquiredParameterKey(p);
                terms.push_back(softName(k) + " is made of " + softName(p - names.count) + " in the protocol and of " +
                                (here ? *here : softName(p - n)) + " in this file");
            }
        }
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        const GatingBlock::TwoP& two = m.gating.twoP[g];
        if (!two.gateOn) continue;
        compare(two.x);
        compare(two.y);
    }
    for (int s = 0; s < 12; ++s) {
        const GatingBlock::OneP& one = m.gating.oneP[s];
        if (one.gateOn || one.dnaWindow > 0) compare(one.param);
    }
    std::string said;
    const auto add = [&said](const std::string& text) { said += (said.empty() ? "" : "; ") + text; };
    for (const auto& [p, text] : told) add(text);
    for (const std::string& text : terms) add(text);
    return said;
}

// Why a protocol's set-up cannot be replayed on the file in memory, or nothing when it can: every
// window it opens needs a parameter of this file or a software parameter the protocol (or this
// file's FlowRate) defines, and every software definition must name parameters that exist here.
// Checked before anything changes, so that a refused protocol leaves the set-up as it was.
std::string ProtocolMisfit(const ProtocolImage& m) {
    const int n = cInputFlags_Saved.NumParameters;
    const bool listMode = cDataFileInfo_Saved.DataMode == 'L';
    const SoftParams& sp = m.soft;
    const auto softDefined = [&sp](int row) { return row >= 0 && row < kSoftRows && sp.Defined[row] != 0; };
    // A parameter as the gating block names it: the file's own, or a software parameter 35..39.
    const auto usable = [&](int p) {
        if (p >= 0 && p < n) return true;
        return p >= kSoftSlotBase && softDefined(p - kSoftSlotBase);
    };
    // A term of a definition names a list position: the file's parameters, then the software ones.
    const auto termUsable = [&](int p) { return (p >= 0 && p < n) || (p >= n && softDefined(p - n)); };
    const auto number = [](const char* what, int i) { return std::string(what) + " " + std::to_string(i); };
    for (int k = 0; k < kSoftRows; ++k) {
        if (!sp.Defined[k] || sp.Term1Func[k] == kSoftFlowRate) continue;
        const bool two = sp.Operator[k] >= 0 && sp.Operator[k] < kSoftAlone;
        if (!termUsable(sp.Term1Param[k]) || (two && !termUsable(sp.Term2Param[k])))
            return number("software parameter", k + 1) + " is made of parameters this file does not have";
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        const GatingBlock::TwoP& two = m.gating.twoP[g];
        if (!two.gateOn) continue;
        if (!listMode || !usable(two.x) || !usable(two.y))
            return number("two-parameter gate", g + 1) + " needs parameters this file does not have";
    }
    // A window on a parameter beyond this file's own would be left out of the replay without a
    // word: such a protocol is refused as well.
    for (int s = 0; s < kGate1PSlots; ++s) {
        const GatingBlock::OneP& one = m.gating.oneP[s];
        const bool soft = s >= 12;
        if (one.gateOn) {
            if (!listMode || (soft ? !softDefined(s - 12) : !usable(one.param)))
                return number("one-parameter gate", s + 1) + " needs a parameter this file does not have";
        }
        if (one.dnaWindow > 0 && (soft ? !softDefined(s - 12) : !usable(one.param)))
            return number("DNA window", s + 1) + " needs a parameter this file does not have";
    }
    return {};
}

}  // namespace

int CMDIDialog::ChoiceOfParameter(int parameter) {
    const int n = cInputFlags_Saved.NumParameters;
    return parameter >= kSoftSlotBase ? n + (parameter - kSoftSlotBase) : parameter;
}

void CMDIDialog::FillGatePolygons() {
    CTarlonApp& app = TarlonApp();
    std::fill(std::begin(RegionMask2D_Saved.Mask), std::end(RegionMask2D_Saved.Mask), 0);
    for (int g = 0; g < kGate2PSlots; ++g) {
        const VtxStr& polygon = g_GatingBlock.twoP[g].polygon;
        if (polygon.K_Vtxs <= 0) continue;
        cRegionPolygons_Saved.cVTXSTR = polygon;
        RegionMask2D_Saved.RegionBit = static_cast<int16_t>(g);
        app.FillCurrentRegionMap();
    }
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

void CMDIDialog::WriteProtocol(const std::string& name) {
    const std::vector<uint8_t> bytes = EncodeProtocol(CaptureProtocol());
    std::string error;
    if (!WriteWholeFile(InProtocolFolder(name), std::string(bytes.begin(), bytes.end()), &error)) {
        char text[600];
        std::snprintf(text, sizeof text, "Fail to write protocol to %s.  \nPlease modify Tarlon32.ini so ProtocolDir is accessible",
                      ProtocolFolder().c_str());
        platform::ShowMessage(text);
        return;
    }
    if (GetDlgItem(kSaveName)) {
        m_strSaveName = platform::DisplayText(LastPart(name));
        SetDlgItemText(kSaveName, m_strSaveName);
    }
    // The regions drawn in the gate windows go beside the protocol, two-parameter windows first
    // (each in the objects-only form).
    for (int g = 0; g < kGate2PSlots; ++g)
        if (CTarlonDoc* doc = DocOf(g_Gate2PFrames[g])) doc->SaveRegionFile(name, g, 2);
    for (int s = 0; s < kGate1PSlots; ++s)
        if (CTarlonDoc* doc = DocOf(g_Gate1PFrames[s])) doc->SaveRegionFile(name, s, 1);
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

int CMDIDialog::LoadProtocol(const std::string& path, int bSetLoadName) {
    const GatingSetUpScope replaying;
    CTarlonApp& app = TarlonApp();
    // The file is read and checked whole, and its set-up against this file's parameters, before
    // anything is asked or changed: a file that cannot be used says so once and leaves the
    // windows, the gating and the software table as they are.
    const std::string full = InProtocolFolder(path);
    std::string bytes;
    std::error_code ec;
    const bool present = std::filesystem::is_regular_file(full, ec);
    const std::uintmax_t size = present ? std::filesystem::file_size(full, ec) : 0;
    const bool tooLong = present && !ec && size > kProtocolFileSize;
    if (!present || ec || (!tooLong && !platform::ReadWholeFile(full, bytes))) {
        char text[800];
        std::snprintf(text, sizeof text, "Fail to read %s from %s", path.c_str(), ProtocolFolder().c_str());
        platform::ShowMessage(text);
        return 0;
    }
    ProtocolDecoded decoded = tooLong ? ProtocolDecoded{ProtocolFault::Size, "the file is longer than a protocol", {}}
                                      : DecodeProtocol(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (decoded.fault == ProtocolFault::Size) {
        char text[1000];
        std::snprintf(text, sizeof text, "%s is not a protocol file: %s (%ju of %zu bytes). Nothing was loaded.", full.c_str(),
                      decoded.why.c_str(), size, kProtocolFileSize);
        platform::ShowMessage(text);
        return 0;
    }
    // A FlowRate row of this file stays one whatever the protocol holds there.
    for (int k = 0; k < kSoftRows; ++k) {
        if (cSoftParams_Saved.Term1Func[k] != kSoftFlowRate) continue;
        decoded.image.soft.Term1Func[k] = kSoftFlowRate;
        decoded.image.soft.Term1Param[k] = cSoftParams_Saved.Term1Param[k];
        decoded.image.soft.Defined[k] = cSoftParams_Saved.Defined[k];
    }
    // The parameters are compared by name, except where a batch or watch mode replays the set-up
    // of its first file: the batch itself passes over a file that lacks them, to its log.
    const bool unattended = (app.m_nBatchMode >= 1 && !g_bBatchGatingPending) || g_bWatchMode;
    if (decoded.fault == ProtocolFault::None && !unattended) {
        const std::string otherwise = ParametersNamedOtherwise(decoded.image);
        if (!otherwise.empty()) decoded.why = "it was made for other parameters: " + otherwise;
    }
    if (decoded.fault == ProtocolFault::None && decoded.why.empty()) decoded.why = ProtocolMisfit(decoded.image);
    if (decoded.fault == ProtocolFault::Mismatch || !decoded.why.empty()) {
        platform::ShowMessage(std::string(kMismatchText) + "\n" + full + ": " + decoded.why);
        return 0;
    }
    // Open windows are replaced only when the user agrees.
    if (AnyWindowOpen() && !g_bLastProWritten &&
        platform::ShowMessage("Loading protocol will overwrite the existing regions.  Proceed anyway?", "Tarlon",
                              kMsgOkCancel) == kAnswerCancel)
        return 0;

    // The windows of the old set-up are forgotten (they stay open).
    g_bGatingRefreshSuppressed = 1;
    app.CloseGateWindows(1);
    app.CloseAnalysisWindows(1);

    // The set-up of the file takes the place of the one in memory.
    ApplyProtocol(decoded.image);

    // The protocol is replayed with the windows counted as closed; its name is shown.
    app.m_bWindowsClosed = 1;
    TextCopy(app.m_szProtocolName, path);
    const int replayed = ReplayProtocol();
    if (replayed == 1 && bSetLoadName && GetDlgItem(kLoadName)) {
        m_strLoadName = platform::DisplayText(LastPart(path));
        SetDlgItemText(kLoadName, m_strLoadName);
    }
    app.m_bWindowsClosed = 0;

    // The regions of the reopened windows, and the gate polygons in the region map.
    g_bLoadedObjectsOnly = 1;
    for (int g = 0; g < kGate2PSlots; ++g) {
        if (CTarlonDoc* doc = DocOf(g_Gate2PFrames[g])) {
            doc->LoadRegionFile(g, 2);
            doc->m_nMode = kMode2PGate;
        }
    }
    FillGatePolygons();
    g_bProtocolRegionsLoaded = 1;
    for (int s = 0; s < kGate1PSlots; ++s) {
        if (CTarlonDoc* doc = DocOf(g_Gate1PFrames[s])) {
            doc->LoadRegionFile(s, 1);
            doc->m_nMode = kMode1PGate;
        }
    }
    g_bLoadedObjectsOnly = 0;
    g_bReplayingProtocol = 0;

    // Where a two-parameter window has regions, its gate follows the data: the gate's
    // upper edge moves with the window's peak.
    if (std::none_of(std::begin(g_n2PGateRegions), std::end(g_n2PGateRegions), [](int n) { return n > 0; })) return replayed;
    for (int g = 0; g < kGate2PSlots; ++g) {
        CTarlonDoc* doc = DocOf(g_Gate2PFrames[g]);
        if (doc == nullptr || g_n2PGateRegions[g] <= 0) continue;
        if (GateFollowsPeak(g_GatingBlock.twoP[g].polygon, doc->m_pHistData->Histogram2D)) doc->m_n2PGateIndex = g;
    }
    // The map, the engine's polygon and the region bit follow from the moved gates.
    FillGatePolygons();
    return replayed;
}

int CMDIDialog::ReplayProtocol() {
    const int keepDefined = g_bGatingDefined;
    g_bGatingDefined = 1;
    g_bReplayingProtocol = 1;
    // The software parameters of the set-up are computed on this file's events first, so that
    // their windows open with data and their boxes can be used, whatever this window showed
    // before the definitions arrived (after a restart no row is defined yet).
    for (int k = 0; k < kSoftRows; ++k) {
        const SoftParams& sp = cSoftParams_Saved;
        if (!sp.Defined[k] || sp.Term1Func[k] == kSoftFlowRate) continue;
        DefineSoftParameter(k, sp.Term1Const[k], sp.Term1Func[k], sp.Term1Param[k], sp.Operator[k], sp.Term2Const[k],
                            sp.Term2Func[k], sp.Term2Param[k], kGate1P + 12 + k, kToDna + 12 + k, 1, 0);
    }
    // The rows show the definitions: the lists by ShowSoftParamDefs, the constants by hand.
    ShowSoftParamDefs();
    if (UpdateData()) {
        for (int k = 0; k < kSoftRows; ++k) {
            if (!cSoftParams_Saved.Defined[k]) continue;
            m_fTerm1Const[k] = cSoftParams_Saved.Term1Const[k];
            m_fTerm2Const[k] = cSoftParams_Saved.Term2Const[k];
        }
        UpdateData(false);
    }

    // Compatibility with this file: every window of the set-up can be opened here, and every
    // parameter is a parameter of this file or a software parameter defined here.
    const int n = cInputFlags_Saved.NumParameters;
    const auto usable = [n](int p) {
        if (p < n) return true;
        return p >= kSoftSlotBase && p < kSoftSlotBase + kSoftRows && cSoftParams_Saved.Defined[p - kSoftSlotBase] != 0;
    };
    const auto enabled = [this](int id) {
        const QWidget* w = GetDlgItem(id);
        return w != nullptr && w->isEnabled();
    };
    bool fits = true;
    for (int g = 0; g < kGate2PSlots && fits; ++g) {
        const GatingBlock::TwoP& two = g_GatingBlock.twoP[g];
        if (two.gateOn) fits = enabled(kGate2P + g) && usable(two.x) && usable(two.y);
    }
    for (int s = 0; s < kGate1PSlots && fits; ++s) {
        const GatingBlock::OneP& one = g_GatingBlock.oneP[s];
        if (!one.gateOn || (s < 12 && s >= std::min(n, 12))) continue;
        fits = enabled(kGate1P + s) && (s >= 12 || usable(one.param));
    }
    if (!fits) {
        // A set-up this file cannot open gives an empty gating set-up.
        platform::ShowMessage(kMismatchText);
        StartEmptyGatingSetUp();
        return 0;
    }

    // The windows, two-parameter gates first, then one-parameter gates, then DNA windows. A
    // slot's box is checked exactly when its window opens here.
    const auto checkOpens = [this, &enabled](int id, bool wanted) {
        const bool opens = wanted && enabled(id);
        CheckDlgButton(id, opens);
        return opens;
    };
    for (int g = 0; g < kGate2PSlots; ++g) {
        const GatingBlock::TwoP& two = g_GatingBlock.twoP[g];
        if (!checkOpens(kGate2P + g, two.gateOn != 0)) continue;
        SetCurSel(kXParam + g, ChoiceOfParameter(two.x));
        SetCurSel(kYParam + g, ChoiceOfParameter(two.y));
        UpdateData();
        OpenGate2PWindow(g, m_nXParam[g], m_nYParam[g], kGate2P + g);
        RefreshBatchProgress();
    }
    for (int s = 0; s < kGate1PSlots; ++s) {
        const GatingBlock::OneP& one = g_GatingBlock.oneP[s];
        if (!checkOpens(kGate1P + s, one.gateOn != 0)) continue;
        if (s < 12) {
            m_nSlotParam[s] = ChoiceOfParameter(one.param);
            UpdateData(false);
            OpenGate1PWindow(s, m_nSlotParam[s], kGate1P + s);
        } else {
            const int k = s - 12;
            m_fTerm1Const[k] = cSoftParams_Saved.Term1Const[k];
            m_fTerm2Const[k] = cSoftParams_Saved.Term2Const[k];
            ShowSoftParamDefs();
            UpdateData(false);
            GateSoftParameter(k);
        }
        RefreshBatchProgress();
    }
    for (int s = 0; s < kDnaSlots; ++s) {
        const GatingBlock::OneP& one = g_GatingBlock.oneP[s];
        if (!checkOpens(kToDna + s, one.dnaWindow > 0)) continue;
        if (s < 12) {
            m_nSlotParam[s] = ChoiceOfParameter(one.param);
            UpdateData(false);
            OpenDnaWindow(s, m_nSlotParam[s], kToDna + s);
        } else {
            OpenDnaWindow(s, n + (s - 12), kToDna + s);
        }
        RefreshBatchProgress();
    }

    // The set-up's state as before, and the slot names of this file.
    g_bGatingDefined = keepDefined;
    if (n <= 12) {
        for (int i = 0; i < n; ++i) SetDlgItemText(kSlotParam + i, platform::DisplayText(ParameterNameOf(i)));
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The Save and Load buttons and the name edits
// ---------------------------------------------------------------------------------------------

void CMDIDialog::OnKillFocusProtocolName(int id) {
    UpdateData();
    QString& edit = id == kSaveName ? m_strSaveName : m_strLoadName;
    std::string text = edit.toLocal8Bit().toStdString();
    if (text.empty()) return;
    std::string name = LastPart(text);
    const std::string folder = text.substr(0, text.size() - name.size());
    if (!folder.empty()) {
        // A folder typed with the name becomes the protocol folder.
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            char message[600];
            std::snprintf(message, sizeof message, "%s is not accessible.  Please Try again", folder.c_str());
            platform::ShowMessage(message);
            edit.clear();
            UpdateData(false);
            return;
        }
        TextCopy(g_ProtocolDir, folder);
    }
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".pro") == std::string::npos) {
        name += ".pro";
        text += ".pro";
    }
    edit = platform::DisplayText(text);
    UpdateData(false);
    TextCopy(g_szProtocolName, name);
}

void CMDIDialog::OnSaveProtocol() {
    UpdateData();
    if (!m_strSaveName.isEmpty()) {
        OnKillFocusProtocolName(kSaveName);
        if (g_szProtocolName[0] != '\0') WriteProtocol(std::string(TextView(g_szProtocolName)));
        return;
    }
    // No name typed: the Export Protocol dialog proposes the data file's name, made a plain name
    // (it comes from outside), and asks before it replaces a file.
    g_strProtocolName = DocumentNameFromTitle(std::string(TextView(cDataFileInfo_Saved.DataFileShortName)));
    CExportProDlg dlg(this);
    if (dlg.DoModal() != QDialog::Accepted || g_bProtocolDlgCancelled) return;
    WriteProtocol(std::string(TextView(g_szProtocolSavePath)));
}

void CMDIDialog::OnLoadProtocol() {
    UpdateData();
    int loaded = 0;
    std::string path;
    if (!m_strLoadName.isEmpty()) {
        OnKillFocusProtocolName(kLoadName);
        if (g_szProtocolName[0] == '\0') return;
        path = platform::JoinPath(ProtocolFolder(), std::string(TextView(g_szProtocolName)));
        loaded = LoadProtocol(path, 0);
    } else {
        platform::OpenFileRequest request;
        request.filterName = "Protocol file (*.pro)";
        request.pattern = "*.pro";
        request.folder = ProtocolFolder();
        request.proposed = "*.pro";
        const std::optional<std::string> chosen = platform::ChooseOpenFile(this, request);
        if (!chosen) return;
        path = *chosen;
        loaded = LoadProtocol(path, 1);
    }
    if (!loaded) return;
    char text[800];
    std::snprintf(text, sizeof text, "%s is loaded from %s", path.c_str(), ProtocolFolder().c_str());
    platform::ShowMessage(text);
    bool dna = false;
    for (int s = 0; s < kDnaSlots && !dna; ++s) {
        const QWidget* box = GetDlgItem(kToDna + s);
        dna = g_GatingBlock.oneP[s].dnaWindow > 0 && box != nullptr && box->isEnabled();
    }
    if (!dna) platform::ShowMessage("Warning: This Protocol does not include Dorvane object yet");
}
