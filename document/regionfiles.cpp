// The region files of the gate windows, kept beside a protocol: the objects-only form of the
// document file, one per window, named after the protocol with "R" (one-parameter windows) or
// "P" (two-parameter windows) and the window's number.
#include <algorithm>
#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "platform/folders.h"
#include "view/drawobj.h"

namespace {

constexpr int kRegionKind1P = 1;
constexpr int kRegionKind2P = 2;

// "R3", "P0": the letter of the kind and the window number.
std::string RegionSuffix(int n, int kind) {
    const char* letter = kind == kRegionKind1P ? "R" : kind == kRegionKind2P ? "P" : "";
    return letter + std::to_string(n);
}

}  // namespace

std::string InProtocolFolder(const std::string& name) {
    if (std::filesystem::path(name).is_absolute()) return name;
    // Without a protocol folder a relative name names no file (never one in the working folder).
    if (g_ProtocolDir[0] == '\0') return {};
    return platform::JoinPath(std::string(TextView(g_ProtocolDir)), name);
}

void CTarlonDoc::SaveRegionFile(const std::string& base, int n, int kind) {
    const std::string suffix = RegionSuffix(n, kind);
    g_bSaveObjectsOnly = 1;
    WriteDocumentFile(*this, InProtocolFolder(base + suffix));
    // The "last." copy follows the protocol the user works with, not each file of a batch.
    if (!(TarlonApp().m_nBatchMode == 1 && g_BatchIndex != 0)) WriteDocumentFile(*this, InProtocolFolder("last." + suffix));
    g_bSaveObjectsOnly = 0;
}

void CTarlonDoc::LoadRegionFile(int n, int kind) {
    const std::string name = std::string(TextView(TarlonApp().m_szProtocolName)) + RegionSuffix(n, kind);
    // A file that cannot be read has been told of; the objects already held still take their slots.
    ReadRegionFile(*this, InProtocolFolder(name));
    for (CDrawObj* obj : m_objects) {
        const int r = obj->m_nRegion;
        // A record that found no region (-1), or a number beyond the 16 slots, has no slot.
        if (r < 0 || r >= kRegionSlots) continue;
        if (kind == kRegionKind1P) {
            m_nCurrentP1Region = r;
            if (r != 0) {
                RegionStats& st = *m_pRegionStats;
                st.R1LowChan[r] = std::max(obj->m_nLowChannel, 0);
                st.R1HighChan[r] = obj->m_nHighChannel > m_nXFullScale - 1 ? m_nXFullScale : obj->m_nHighChannel;
            }
            m_pP1Regions[r] = obj;
        } else if (kind == kRegionKind2P) {
            Current_P2Region = r;
            m_pP2Regions[r] = obj;
        }
    }
    SetModifiedFlag(!g_bSuppressSavePrompt);
    UpdateAllViews(nullptr);
}
