// The gate and DNA windows of the Parameter Selection window: opening them (each with one input
// run over the events in memory, gated by the windows checked when it opens), titling,
// re-gating and closing them, and their links.
#include <QComboBox>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/enginestate.h"
#include "gating/paramseldlg.h"
#include "gating/regionsetup.h"
#include "input/inputblocks.h"
#include "platform/displaytext.h"
#include "platform/messagebox.h"

namespace {

using namespace psel;

// Link groups of a window's links.
constexpr int kEverything1P = 17;
constexpr int kEverything2P = 34;
constexpr int kGates2P = 39;

bool IsOneParameterMode(int mode) { return mode == kMode1PGate || mode == kMode1PRegion; }
bool IsTwoParameterMode(int mode) { return mode == kMode2PGate || mode == kMode2PRegion; }

// Whether a window is gated by the gate of the window that changed (a gate window; a window of
// any other kind gates nothing).
bool GatedBy(const CTarlonDoc& doc, const CTarlonDoc& changed) {
    if (IsOneParameterMode(changed.m_nMode) && changed.m_n1PGateIndex >= 0 && changed.m_n1PGateIndex < 17)
        return doc.m_nGateLinks[changed.m_n1PGateIndex] != 0;
    if (IsTwoParameterMode(changed.m_nMode) && changed.m_n2PGateIndex >= 0 && changed.m_n2PGateIndex < 5)
        return doc.m_nGateLinks[kGates2P + changed.m_n2PGateIndex] != 0;
    return false;
}

// The parameter of a one-parameter or DNA slot's choice: nothing chosen reads the slot's own
// parameter (or nothing, with more than 12 parameters, where the slot has a list); a choice
// beyond the file's parameters names a software parameter. -1 when there is none.
int SlotParameter(int slot, int choice, bool softBeyond) {
    const int numParameters = cInputFlags_Saved.NumParameters;
    int parameter = choice;
    if (choice == -1) {
        if (numParameters > 12) return -1;
        parameter = slot;
    }
    if (softBeyond && parameter >= numParameters) parameter = kSoftSlotBase + (parameter - numParameters);
    return parameter >= 0 && parameter < kMaxParameters ? parameter : -1;
}

// The text of the file's title and a parameter's name, as a window of that parameter is named.
std::string TitleWith(const std::string& name) {
    return std::string(TextView(cDataFileInfo_Saved.DataFileTitle)) + " " + name;
}

void RecountDrawnRegions2P(CTarlonDoc* doc) {
    // The map changed under the drawn regions: each one's cells are found again from its stored
    // polygon and counted on the new map. The region the user works on stays the current one.
    const int current = doc->Current_P2Region;
    for (int j = 0; j < kRegionSlots; ++j) {
        if (doc->m_pRegionStats->R2Count[j] < 0 || doc->m_pP2Vertices[j] == nullptr || doc->m_vtxP2Regions[j].K_Vtxs <= 0)
            continue;
        doc->Current_P2Region = j;
        Set2PRegionFromVertices(doc->PolyObject_Vertex_Count[j], doc->m_pP2Vertices[j], doc, 1);
    }
    doc->Current_P2Region = current;
}

}  // namespace

CTarlonDoc* CMDIDialog::DocOf(platform::CChildFrame* frame) {
    return frame ? dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
}

bool CMDIDialog::GateRegionDrawn(const CTarlonDoc* doc, bool twoP) {
    if (doc == nullptr) return false;
    return (twoP ? doc->m_pRegionStats->R2Count[0] : doc->m_pRegionStats->R1Count[0]) >= 0;
}

void CMDIDialog::LinksByHand(int (&links)[kGateLinks], int own2P) {
    for (int s = 0; s < kGate1PSlots; ++s) {
        const CTarlonDoc* doc = DocOf(g_Gate1PFrames[s]);
        const bool on = doc != nullptr && IsDlgButtonChecked(kGate1P + s);
        links[s] = on ? 1 : 0;
        links[kEverything1P + s] = on && !GateRegionDrawn(doc, false) ? 1 : 0;
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        const CTarlonDoc* doc = DocOf(g_Gate2PFrames[g]);
        const bool on = g != own2P && doc != nullptr && IsDlgButtonChecked(kGate2P + g);
        links[kGates2P + g] = on ? 1 : 0;
        links[kEverything2P + g] = on && !GateRegionDrawn(doc, true) ? 1 : 0;
    }
}

void CMDIDialog::LinksToTables(const int (&links)[kGateLinks]) {
    InputDescriptor& d = cInputDescriptor_Saved;
    for (int s = 0; s < kGate1PSlots; ++s) {
        d.GateOn[s] = links[s];
        d.GateEverything[s] = links[kEverything1P + s];
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        d.RegionGateOn[g] = links[kGates2P + g];
        d.RegionGateEverything[g] = links[kEverything2P + g];
    }
}

void CMDIDialog::LinksFromProtocol(const GateLinkRecord& record, int (&links)[kGateLinks]) {
    // The window's own record says which gates gate it; the gates themselves are the block's.
    InputDescriptor& d = cInputDescriptor_Saved;
    for (int s = 0; s < kGate1PSlots; ++s) {
        const GatingBlock::OneP& one = g_GatingBlock.oneP[s];
        d.GateOn[s] = record[s];
        d.GateEverything[s] = one.everything;
        d.GateLow[s] = one.low;
        d.GateHigh[s] = one.high;
        d.GateParam[s] = one.param;
        d.GateScale[s] = one.scale;
        links[s] = d.GateOn[s];
        links[kEverything1P + s] = d.GateEverything[s];
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        const GatingBlock::TwoP& two = g_GatingBlock.twoP[g];
        d.RegionGateOn[g] = record[kGate1PSlots + g];
        d.RegionGateEverything[g] = two.everything;
        d.RegionGateX[g] = two.x;
        d.RegionGateY[g] = two.y;
        links[kGates2P + g] = d.RegionGateOn[g];
        links[kEverything2P + g] = d.RegionGateEverything[g];
    }
}

void CMDIDialog::RunWindowInput(CTarlonDoc* doc, int16_t histKind, int slot) {
    // The events in memory are gated again for this window alone (label 15 of the input engine).
    cInputDescriptor_Saved.HistKind = histKind;
    GateCounters& c = cGateCounters_Saved;
    c.Regate = 1;
    c.DnaRun = 0;
    c.DnaRunEnd = 0;
    c.DnaIndex = static_cast<int16_t>(slot + 1);
    states_Saved = 11;
    doc->m_pStates->states = 11;
    doc->RunInputCore(1, 6);
}

// ---------------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------------

void CMDIDialog::OpenGate2PWindow(int slot, int x, int y, int checkId) {
    if (slot < 0 || slot >= kGate2PSlots) return;
    CTarlonApp& app = TarlonApp();
    g_bDirectOpen = 0;
    CheckDlgButton(kGate2P + slot, true);
    // Both axes must name a parameter with data.
    const int xp = ChoiceParameter(x), yp = ChoiceParameter(y);
    const auto undefined = [](int p) { return p >= kSoftSlotBase && !cSoftParams_Saved.Defined[p - kSoftSlotBase]; };
    if (xp < 0 || yp < 0 || xp >= kMaxParameters || yp >= kMaxParameters || undefined(xp) || undefined(yp)) {
        platform::ShowMessage(app.m_bWindowsClosed ? "The parameters of this file are different from the previous file. "
                                                     "Previous parameter setting can not be used."
                                                   : "Please choose proper X and Y parameters.");
        CheckDlgButton(checkId, false);
        g_bReplayingProtocol = 0;
        return;
    }
    // The axis names, and a document name made from the file title and both of them.
    TextCopy(g_szGateXName, ParameterNameOf(xp));
    TextCopy(g_szGateYName, ParameterNameOf(yp));
    char text[800];
    std::snprintf(text, sizeof text, "%s_%s.vs. %s", std::string(TextView(cDataFileInfo_Saved.DataFileTitle)).c_str(),
                  g_szGateXName, g_szGateYName);
    TextCopy(cSampleTexts_Saved.SampleDescription, text);
    app.MakeUniqueDocumentName(text);
    // The slot's open window is reused; otherwise a new two-parameter gate document is made.
    CTarlonDoc* doc = DocOf(g_Gate2PFrames[slot]);
    if (doc != nullptr) {
        doc->StoreCoreState();
        doc->SetTitle(app.m_strCurrentFile);
    } else {
        app.NewDocument(app.m_strCurrentFile.c_str(), kMode2PGate);
        doc = app.ActiveDocument();
        if (doc == nullptr) return;
        g_Gate2PFrames[slot] = doc->m_pChildFrame;
    }
    // The document learns its file, frame, slot and parameter pair.
    doc->m_strDocFileName = app.m_strCurrentFile;
    doc->m_strOutputStem = app.m_strCurrentStem;
    doc->m_pGateFrame = g_Gate2PFrames[slot];
    doc->m_n2PGateIndex = slot;
    doc->m_n2PXParam = xp;
    doc->m_n2PYParam = yp;
    doc->SetModifiedFlag(false);
    // A protocol being replayed brings the window's links; by hand they are the checked windows.
    const bool replaying = g_bReplayingProtocol != 0;
    if (replaying) {
        LinksFromProtocol(g_Gate2PLinks[slot], doc->m_nGateLinks);
    } else {
        LinksByHand(doc->m_nGateLinks, slot);
        for (int s = 0; s < kGate1PSlots; ++s) g_Gate2PLinks[slot][s] = doc->m_nGateLinks[s];
        for (int g = 0; g < kGate2PSlots; ++g) g_Gate2PLinks[slot][kGate1PSlots + g] = doc->m_nGateLinks[kGates2P + g];
        LinksToTables(doc->m_nGateLinks);
    }
    // The map's parameter pair; its parameter boxes are locked while the window is open.
    InputDescriptor& d = cInputDescriptor_Saved;
    d.Hist2DParamX = static_cast<int16_t>(xp);
    d.Hist2DParamY = static_cast<int16_t>(yp);
    EnableControl(kXParam + slot, false);
    EnableControl(kYParam + slot, false);
    d.RegionGateX[slot] = static_cast<int16_t>(xp);
    d.RegionGateY[slot] = static_cast<int16_t>(yp);
    RegionMask2D_Saved.RegionBit = static_cast<int16_t>(slot);
    doc->m_nMode = kMode2PGate;
    doc->m_pRegionPolygons->cVTXSTR.K_Vtxs = 0;
    doc->m_nDataKind = -2;
    d.CurrentGate2P = static_cast<int16_t>(slot);
    // The title, then the map read through the gates the window is linked to.
    SetGateWindowTitle(doc);
    RunWindowInput(doc, -2, slot);
    // The peak of the map, away from its border.
    HistData& hd = cHistData_Saved;
    int px = 3, py = 3;
    uint16_t best = 0;
    const int size = std::clamp<int>(hd.Hist2DSize, 0, 128);
    for (int yy = 3; yy <= size - 4; ++yy)
        for (int xx = 3; xx <= size - 4; ++xx)
            if (hd.Histogram2D[yy * 128 + xx] > best) {
                best = hd.Histogram2D[yy * 128 + xx];
                px = xx;
                py = yy;
            }
    hd.Peak2DX = static_cast<int16_t>(px);
    hd.Peak2DY = static_cast<int16_t>(py);
    std::memcpy(doc->m_pHistData, &hd, sizeof hd);
    doc->m_f2PPeakX = static_cast<float>(px);
    doc->m_f2PPeakY = static_cast<float>(py);
    doc->m_nTotalEvents = d.EventCount;
    // A map without events is refused and its check box cleared.
    if (doc->m_pHistData->TotalEvents == 0 && doc->m_pHistData->HistTotal == 0) {
        platform::ShowMessage("No data!");
        CheckDlgButton(kGate2P + slot, false);
        return;
    }
    // A replayed gate comes with its polygon; by hand it is drawn next and until then it
    // passes every event.
    TextCopy(doc->m_szXAxisTitle, TextView(g_szGateXName));
    TextCopy(doc->m_szYAxisTitle, TextView(g_szGateYName));
    doc->UpdateScales(false);
    if (replaying) {
        doc->m_pRegionPolygons->cVTXSTR = g_GatingBlock.twoP[slot].polygon;
        doc->m_nRegionTool = 4;
        app.ShowGatingAndTile();
    } else {
        app.m_nGatingDialogState = 0;
        doc->m_nRegionTool = -4;
        d.RegionGateEverything[slot] = 1;
        g_GatingBlock.twoP[slot].everything = 1;
        doc->m_nGateLinks[kEverything2P + slot] = 1;
    }
    // The gate is on, and this is the last two-parameter window opened.
    g_GatingBlock.twoP[slot].gateOn = 1;
    g_GatingBlock.twoP[slot].x = static_cast<int16_t>(xp);
    g_GatingBlock.twoP[slot].y = static_cast<int16_t>(yp);
    g_nLast2PWindow = slot;
    g_bParamSelFocus = 1;
    app.UpdateGatingDialog(doc);
}

void CMDIDialog::OpenGate1PWindow(int slot, int choice, int checkId) {
    if (slot < 0 || slot >= kGate1PSlots) return;
    CTarlonApp& app = TarlonApp();
    g_bDirectOpen = 0;
    // A choice that names none of the file's parameters opens no window and leaves the box unticked.
    const int parameter = SlotParameter(slot, choice, slot < 12);
    if (parameter < 0) {
        CheckDlgButton(checkId, false);
        return;
    }
    CheckDlgButton(checkId, true);
    // The document's name, from the parameter's.
    const std::string name = ParameterNameOf(parameter);
    const std::string title = TitleWith(name);
    TextCopy(cSampleTexts_Saved.SampleDescription, title);
    app.MakeUniqueDocumentName(title.c_str());
    // The slot's open window is reused; otherwise a new one-parameter gate document is made.
    CTarlonDoc* doc = DocOf(g_Gate1PFrames[slot]);
    if (doc != nullptr) {
        doc->StoreCoreState();
        doc->SetTitle(title);
    } else {
        app.NewDocument(title.c_str(), kMode1PGate);
        doc = app.ActiveDocument();
        if (doc == nullptr) return;
        g_Gate1PFrames[slot] = doc->m_pChildFrame;
        app.ShowGatingAndTile();
    }
    // The document learns its file and frame.
    doc->m_strDocFileName = app.m_strCurrentFile;
    doc->m_strOutputStem = app.m_strCurrentStem;
    doc->m_pGateFrame = g_Gate1PFrames[slot];
    // Links: a replayed protocol's, or by hand the other checked one-parameter windows and
    // every checked 2P window.
    const bool replaying = g_bReplayingProtocol != 0;
    if (replaying) {
        LinksFromProtocol(g_Gate1PLinks[slot], doc->m_nGateLinks);
    } else {
        LinksByHand(doc->m_nGateLinks, -1);
        doc->m_nGateLinks[slot] = doc->m_nGateLinks[kEverything1P + slot] = 0;
        for (int s = 0; s < kGate1PSlots; ++s) g_Gate1PLinks[slot][s] = doc->m_nGateLinks[s];
        for (int g = 0; g < kGate2PSlots; ++g) g_Gate1PLinks[slot][kGate1PSlots + g] = doc->m_nGateLinks[kGates2P + g];
        LinksToTables(doc->m_nGateLinks);
    }
    InputDescriptor& d = cInputDescriptor_Saved;
    d.GateParam[slot] = static_cast<int16_t>(parameter);
    // What the document reads: this parameter, in this slot, as a one-parameter gate window.
    doc->SetModifiedFlag(false);
    std::memset(cHistData_Saved.Histogram2D, 0, sizeof cHistData_Saved.Histogram2D);
    d.HistParameter = static_cast<int16_t>(parameter);
    d.CurrentParameter = static_cast<int16_t>(parameter + 1);
    doc->m_nReadParam = static_cast<int16_t>(parameter);
    d.CurrentGate1P = static_cast<int16_t>(slot);
    doc->m_nReadSlot = static_cast<int16_t>(slot);
    doc->m_nMode = kMode1PGate;
    doc->m_pRegionPolygons->cVTXSTR.K_Vtxs = 0;
    doc->m_nDataKind = -1;
    app.m_pSlotRecord[slot] = cGateCounters_Saved;
    doc->m_n1PGateIndex = slot;
    doc->m_n1PParam = parameter;
    g_GatingBlock.oneP[slot].param = static_cast<int16_t>(parameter);
    // The title, then the histogram read through the gates the window is linked to.
    SetGateWindowTitle(doc);
    RunWindowInput(doc, -1, slot);
    doc->m_nTotalEvents = d.EventCount;
    doc->m_nGatedEvents = 0;
    // A histogram without events is refused and its check box cleared.
    if (doc->m_pHistData->HistTotal == 0) {
        platform::ShowMessage("No data!");
        CheckDlgButton(kGate1P + slot, false);
        return;
    }
    // The gate range is drawn next; until then it passes every event.
    TextCopy(doc->m_szXAxisTitle, name);
    TextCopy(doc->m_szYAxisTitle, "Cell Number");
    doc->UpdateScales(true);
    app.m_bGateWindowOpened = 1;
    if (replaying) {
        // The gate range comes with the window's region file.
        doc->m_nRegionTool = 2;
        app.ShowGatingAndTile();
    } else {
        app.m_nGatingDialogState = 0;
        doc->m_nRegionTool = -2;
        d.GateEverything[slot] = 1;
        g_GatingBlock.oneP[slot].everything = 1;
        doc->m_nGateLinks[kEverything1P + slot] = 1;
    }
    // The gate is on, and this is the last one-parameter window opened.
    g_nLast1PWindow = slot;
    g_GatingBlock.oneP[slot].gateOn = 1;
    g_bParamSelFocus = 1;
    doc->SetModifiedFlag(false);
    RefreshDnaWindows();
}

void CMDIDialog::OpenDnaWindow(int slot, int choice, int checkId) {
    if (slot < 0 || slot >= kDnaSlots) return;
    CTarlonApp& app = TarlonApp();
    g_bDirectOpen = 0;
    // The parameter of this slot's choice; without one the check box is cleared again.
    const int parameter = SlotParameter(slot, choice, true);
    if (parameter < 0) {
        CheckDlgButton(checkId, false);
        return;
    }
    // The document's name, from the parameter's; the slot's open window is reused.
    const std::string title = TitleWith(ParameterNameOf(parameter));
    TextCopy(cSampleTexts_Saved.SampleDescription, title);
    app.MakeUniqueDocumentName(title.c_str());
    CTarlonDoc* doc = DocOf(g_DnaFrames[slot]);
    if (doc != nullptr) {
        doc->StoreCoreState();
        doc->SetTitle(app.m_strCurrentFile);
    } else {
        app.NewDocument(app.m_strCurrentFile.c_str(), kModeDnaHistogram);
        doc = app.ActiveDocument();
        if (doc == nullptr) return;
        g_DnaFrames[slot] = doc->m_pChildFrame;
        if (!g_bWatchMode) app.ShowGatingAndTile();
    }
    // The document learns its file, frame and DNA slot.
    doc->m_strDocFileName = app.m_strCurrentFile;
    doc->m_strOutputStem = app.m_strCurrentStem;
    doc->m_pGateFrame = g_DnaFrames[slot];
    doc->m_nDnaSlot = slot;
    // Gated by every gate of the set-up.
    for (int s = 0; s < kGate1PSlots; ++s) {
        doc->m_nGateLinks[s] = g_GatingBlock.oneP[s].gateOn;
        doc->m_nGateLinks[kEverything1P + s] = g_GatingBlock.oneP[s].everything;
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        doc->m_nGateLinks[kGates2P + g] = g_GatingBlock.twoP[g].gateOn;
        doc->m_nGateLinks[kEverything2P + g] = g_GatingBlock.twoP[g].everything;
    }
    InputDescriptor& d = cInputDescriptor_Saved;
    for (int s = 0; s < kGate1PSlots; ++s) {
        d.GateParam[s] = g_GatingBlock.oneP[s].param;
        d.GateLow[s] = g_GatingBlock.oneP[s].low;
        d.GateHigh[s] = g_GatingBlock.oneP[s].high;
        d.GateScale[s] = g_GatingBlock.oneP[s].scale;
    }
    LinksToTables(doc->m_nGateLinks);
    // The DNA list takes this slot's parameter, and the input reads that parameter.
    TextClear(doc->m_szGateString);
    std::memset(cHistData_Saved.Histogram2D, 0, sizeof cHistData_Saved.Histogram2D);
    g_GatingBlock.oneP[slot].dnaWindow = 1;
    AddDnaEntry(slot, parameter);
    d.CurrentGate1P = static_cast<int16_t>(slot);
    d.HistParameter = static_cast<int16_t>(parameter);
    d.CurrentParameter = static_cast<int16_t>(parameter + 1);
    g_GatingBlock.oneP[slot].param = static_cast<int16_t>(parameter);
    doc->m_nReadParam = static_cast<int16_t>(parameter);
    doc->m_nReadSlot = static_cast<int16_t>(slot);
    doc->m_nMode = kModeReset;
    doc->m_pRegionPolygons->cVTXSTR.K_Vtxs = 0;
    doc->m_nDataKind = 1;
    app.m_pSlotRecord[slot] = cGateCounters_Saved;
    // The histogram, read through every gate of the set-up.
    RunWindowInput(doc, 1, slot);
    doc->m_nTotalEvents = d.EventCount;
    app.m_bGateWindowOpened = 1;
    SetGateWindowTitle(doc);
    g_bParamSelFocus = 1;
    doc->UpdateScales(true);
    if (doc->m_pHistData->HistTotal == 0) {
        platform::ShowMessage("No data!");
        CheckDlgButton(kToDna + slot, false);
    }
}

void CMDIDialog::AddDnaEntry(int slot, int parameter) {
    // One entry per DNA window: a window opened again keeps its entry (with the parameter it now
    // reads), and the list never holds more than its 17 entries.
    InputDescriptor& d = cInputDescriptor_Saved;
    GateCounters& c = cGateCounters_Saved;
    c.DnaCount = static_cast<int16_t>(std::clamp<int>(c.DnaCount, 0, kDnaSlots));
    for (int i = 0; i < c.DnaCount; ++i) {
        if (m_nDnaEntrySlot[i] == slot) {
            d.DnaParamList(i + 1) = static_cast<int16_t>(parameter + 1);
            return;
        }
    }
    if (c.DnaCount >= kDnaSlots) return;
    m_nDnaEntrySlot[c.DnaCount] = slot;
    d.DnaParamList(c.DnaCount + 1) = static_cast<int16_t>(parameter + 1);
    ++c.DnaCount;
}

void CMDIDialog::RemoveDnaEntry(int slot) {
    InputDescriptor& d = cInputDescriptor_Saved;
    GateCounters& c = cGateCounters_Saved;
    const int count = std::clamp<int>(c.DnaCount, 0, kDnaSlots);
    for (int i = 0; i < count; ++i) {
        if (m_nDnaEntrySlot[i] != slot) continue;
        for (int j = i; j + 1 < count; ++j) {
            m_nDnaEntrySlot[j] = m_nDnaEntrySlot[j + 1];
            d.DnaParamList(j + 1) = d.DnaParamList(j + 2);
        }
        m_nDnaEntrySlot[count - 1] = -1;
        d.DnaParamList(count) = 0;
        c.DnaCount = static_cast<int16_t>(count - 1);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Titles, refreshes
// ---------------------------------------------------------------------------------------------

void CMDIDialog::SetGateWindowTitle(CTarlonDoc* doc) {
    if (doc == nullptr) return;
    const std::string delimiter(TextView(TarlonApp().m_szGateDelimiter));
    std::string list = delimiter;
    int names = 0;
    for (int s = 0; s < kGate1PSlots; ++s) {
        if (!doc->m_nGateLinks[s]) continue;
        list += ParameterNameOf(ActualDropdown(s)) + delimiter;
        ++names;
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        if (!doc->m_nGateLinks[kGates2P + g]) continue;
        list += GetDlgItemText(kXParam + g).toLocal8Bit().toStdString() + "&" +
                GetDlgItemText(kYParam + g).toLocal8Bit().toStdString() + delimiter;
        ++names;
    }
    if (!list.empty()) list.pop_back();
    const int number = 1 + names;
    char head[32];
    std::snprintf(head, sizeof head, "Gate#%d:", number);
    // The gate text is cut to its field.
    TextCopy(doc->m_szGateString, doc->m_nMode != kModeReset ? std::string(head) + list : list);
    InputDescriptor& d = cInputDescriptor_Saved;
    const std::string file(TextView(cDataFileInfo_Saved.DataFileTitle));
    char title[700];
    if (doc->m_nMode == kMode1PGate || doc->m_nMode == kMode1PRegion) {
        if (doc->m_n1PGateIndex >= 0 && doc->m_n1PGateIndex < kGate1PSlots) d.GateNumber[doc->m_n1PGateIndex] = static_cast<int16_t>(number);
        std::snprintf(title, sizeof title, "Gate#%d::%s:%s", number, file.c_str(), ParameterNameOf(doc->m_n1PParam).c_str());
    } else if (doc->m_nMode == kMode2PGate || doc->m_nMode == kMode2PRegion) {
        if (doc->m_n2PGateIndex >= 0 && doc->m_n2PGateIndex < kGate2PSlots)
            d.RegionGateNumber[doc->m_n2PGateIndex] = static_cast<int16_t>(number);
        std::snprintf(title, sizeof title, "Gate#%d::%s:(%s.vs.%s)", number, file.c_str(),
                      ParameterNameOf(doc->m_n2PXParam).c_str(), ParameterNameOf(doc->m_n2PYParam).c_str());
    } else {
        if (doc->m_nDnaSlot >= 0 && doc->m_nDnaSlot < kGate1PSlots) d.GateNumber[doc->m_nDnaSlot] = 0;
        return;
    }
    doc->SetTitle(title);
    if (doc->m_pChildFrame) doc->m_pChildFrame->setWindowTitle(platform::DisplayText(title));
}

void CMDIDialog::RefreshGate2PWindows(CTarlonDoc* changed) {
    for (int g = 0; g < kGate2PSlots; ++g) {
        CTarlonDoc* doc = DocOf(g_Gate2PFrames[g]);
        if (doc == nullptr || doc == changed) continue;
        if (changed != nullptr && !GatedBy(*doc, *changed)) continue;
        LinksToTables(doc->m_nGateLinks);
        InputDescriptor& d = cInputDescriptor_Saved;
        RegionMask2D_Saved.RegionBit = static_cast<int16_t>(g);
        d.HistParameter = static_cast<int16_t>(g);
        d.CurrentGate2P = static_cast<int16_t>(g);
        doc->m_nReadParam = static_cast<int16_t>(g);
        doc->m_nReadSlot = d.CurrentGate1P;
        d.Hist2DParamX = d.RegionGateX[g] = static_cast<int16_t>(doc->m_n2PXParam);
        d.Hist2DParamY = d.RegionGateY[g] = static_cast<int16_t>(doc->m_n2PYParam);
        doc->m_nDataKind = -2;
        doc->m_pRegionPolygons->cVTXSTR = g_GatingBlock.twoP[g].polygon;
        doc->m_nGateLinks[kEverything2P + g] = g_GatingBlock.twoP[g].everything;
        RunWindowInput(doc, -2, g);
        SetGateWindowTitle(doc);
        doc->UpdateScales(false);
        TarlonApp().m_bGateRegionChanged = 1;
        RecountDrawnRegions2P(doc);
    }
}

void CMDIDialog::RefreshGate1PWindows(CTarlonDoc* changed) {
    for (int s = 0; s < kGate1PSlots; ++s) {
        CTarlonDoc* doc = DocOf(g_Gate1PFrames[s]);
        if (doc == nullptr || doc == changed) continue;
        if (changed != nullptr && !GatedBy(*doc, *changed)) continue;
        LinksToTables(doc->m_nGateLinks);
        InputDescriptor& d = cInputDescriptor_Saved;
        for (int j = 0; j < kGate1PSlots; ++j) {
            if (!doc->m_nGateLinks[j] || doc->m_nGateLinks[kEverything1P + j]) continue;
            d.GateEverything[j] = g_GatingBlock.oneP[j].everything;
            d.GateLow[j] = g_GatingBlock.oneP[j].low;
            d.GateHigh[j] = g_GatingBlock.oneP[j].high;
            d.GateParam[j] = g_GatingBlock.oneP[j].param;
            d.GateScale[j] = g_GatingBlock.oneP[j].scale;
        }
        doc->m_nDataKind = -1;
        d.HistParameter = doc->m_nReadParam;
        d.CurrentParameter = static_cast<int16_t>(doc->m_nReadParam + 1);
        d.CurrentGate1P = doc->m_nReadSlot;
        cGateCounters_Saved = TarlonApp().m_pSlotRecord[s];
        RunWindowInput(doc, -1, s);
        SetGateWindowTitle(doc);
        doc->m_nGatedEvents = doc->m_pHistData->HistTotal;
        if (doc->m_n1PGateIndex >= 0 && doc->m_n1PGateIndex < kGate1PSlots) d.GateOn[doc->m_n1PGateIndex] = 0;
        // The histogram changed under the drawn ranges: each one is counted again.
        for (int j = 0; j < kRegionSlots; ++j)
            if (doc->m_pRegionStats->R1Count[j] >= 0) doc->Get_P1Region_Stats(j);
        doc->UpdateScales(false);
    }
}

void CMDIDialog::RefreshDnaWindows() {
    for (int s = 0; s < kDnaSlots; ++s)
        if (IsDlgButtonChecked(kToDna + s)) RegateDnaWindow(s, kToDna + s);
}

void CMDIDialog::RegateDnaWindow(int slot, int checkId) {
    (void)checkId;
    CTarlonDoc* doc = DocOf(g_DnaFrames[slot]);
    if (doc == nullptr) return;
    doc->StoreCoreState();
    if (doc->m_nMode != kModeReset) doc->m_nMode = kModeReset;
    int links[kGateLinks] = {};
    LinksByHand(links, -1);
    for (int s = 0; s < kGate1PSlots; ++s) {
        doc->m_nGateLinks[s] = links[s];
        doc->m_nGateLinks[kEverything1P + s] = links[kEverything1P + s];
    }
    for (int g = 0; g < kGate2PSlots; ++g) {
        doc->m_nGateLinks[kGates2P + g] = g_GatingBlock.twoP[g].gateOn;
        doc->m_nGateLinks[kEverything2P + g] = g_GatingBlock.twoP[g].everything;
    }
    LinksToTables(doc->m_nGateLinks);
    InputDescriptor& d = cInputDescriptor_Saved;
    std::memset(cHistData_Saved.Histogram2D, 0, sizeof cHistData_Saved.Histogram2D);
    d.CurrentGate1P = doc->m_nReadSlot;
    d.HistParameter = doc->m_nReadParam;
    d.CurrentParameter = static_cast<int16_t>(doc->m_nReadParam + 1);
    doc->m_nDataKind = 1;
    TarlonApp().m_pSlotRecord[slot] = cGateCounters_Saved;
    RunWindowInput(doc, 1, slot);
    SetGateWindowTitle(doc);
    doc->UpdateScales(true);
}

// ---------------------------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------------------------

namespace {
void CloseFrame(QPointer<platform::CChildFrame>& slot) {
    platform::CChildFrame* frame = slot;
    slot = nullptr;  // forgotten first: the frame's own notice then finds nothing to do
    if (frame == nullptr) return;
    if (auto* doc = dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument())) doc->SetModifiedFlag(false);
    frame->close();
}
}  // namespace

void CMDIDialog::CloseGate2PWindow(int slot) {
    if (slot < 0 || slot >= kGate2PSlots) return;
    CloseFrame(g_Gate2PFrames[slot]);
    OnGate2PWindowClosed(slot);
}

void CMDIDialog::CloseGate1PWindow(int slot) {
    if (slot < 0 || slot >= kGate1PSlots) return;
    CloseFrame(g_Gate1PFrames[slot]);
    OnGate1PWindowClosed(slot);
}

void CMDIDialog::CloseDnaWindow(int slot) {
    if (slot < 0 || slot >= kDnaSlots) return;
    CloseFrame(g_DnaFrames[slot]);
    OnDnaWindowClosed(slot);
}

void CMDIDialog::ShowOrHideAfterClose() {
    g_bReplayingProtocol = 0;
    TarlonApp().ShowGatingAndTile();
    if (!HasWindow()) return;
    if (g_bHideGatingInBatch) hide();
    else show();
}

void CMDIDialog::OnGate2PWindowClosed(int slot) {
    if (g_pParamSelDlg == nullptr || slot < 0 || slot >= kGate2PSlots) return;
    CheckDlgButton(kGate2P + slot, false);
    EnableControl(kXParam + slot, true);
    EnableControl(kYParam + slot, true);
    g_Gate2PFrames[slot] = nullptr;
    ClearGate2PLinks(slot, nullptr);
    g_GatingBlock.twoP[slot].gateOn = 0;
    g_bGatingRefreshSuppressed = 0;
    TarlonApp().UpdateGatingDialog(nullptr);
    ShowOrHideAfterClose();
}

void CMDIDialog::OnGate1PWindowClosed(int slot) {
    if (g_pParamSelDlg == nullptr || slot < 0 || slot >= kGate1PSlots) return;
    CheckDlgButton(kGate1P + slot, false);
    g_Gate1PFrames[slot] = nullptr;
    ClearGate1PLinks(slot, nullptr);
    cInputDescriptor_Saved.GateOn[slot] = 0;
    cInputDescriptor_Saved.GateEverything[slot] = 0;
    g_GatingBlock.oneP[slot].gateOn = 0;
    g_bGatingRefreshSuppressed = 0;
    TarlonApp().UpdateGatingDialog(nullptr);
    ShowOrHideAfterClose();
}

void CMDIDialog::OnDnaWindowClosed(int slot) {
    if (g_pParamSelDlg == nullptr || slot < 0 || slot >= kDnaSlots) return;
    CheckDlgButton(kToDna + slot, false);
    g_GatingBlock.oneP[slot].dnaWindow = 0;
    g_DnaFrames[slot] = nullptr;
    // Only this window's own entry leaves the list.
    RemoveDnaEntry(slot);
    ShowOrHideAfterClose();
}

// ---------------------------------------------------------------------------------------------
// Gate changes reported by the view
// ---------------------------------------------------------------------------------------------

namespace {
// Every open gate and DNA window's document but `except`.
template <typename Fn>
void ForOtherWindows(const CTarlonDoc* except, Fn fn) {
    const auto visit = [&](platform::CChildFrame* frame) {
        auto* doc = frame ? dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
        if (doc != nullptr && doc != except) fn(*doc);
    };
    for (platform::CChildFrame* f : g_Gate1PFrames) visit(f);
    for (platform::CChildFrame* f : g_DnaFrames) visit(f);
    for (platform::CChildFrame* f : g_Gate2PFrames) visit(f);
}
}  // namespace

void RecountGate2PRegions() {
    for (int g = 0; g < kGate2PSlots; ++g) {
        const platform::CChildFrame* frame = g_Gate2PFrames[g];
        const auto* doc = frame ? dynamic_cast<const CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
        if (doc == nullptr) continue;
        int regions = 0;
        for (int r = 1; r < kRegionSlots; ++r) regions += doc->m_pRegionStats->R2Count[r] >= 0 ? 1 : 0;
        g_n2PGateRegions[g] = regions;
    }
}

void CMDIDialog::ClearGate2PLinks(int gate, CTarlonDoc* doc) {
    if (gate < 0 || gate >= kGate2PSlots) return;
    ForOtherWindows(doc, [&](CTarlonDoc& other) {
        if (doc != nullptr) other.m_nGateLinks[kEverything2P + gate] = 1;
        else other.m_nGateLinks[kGates2P + gate] = 0;
    });
    g_GatingBlock.twoP[gate].everything = 1;
    g_n2PGateRegions[gate] = 0;
    cInputDescriptor_Saved.RegionGateOn[gate] = 0;
}

void CMDIDialog::ClearGate1PLinks(int gate, CTarlonDoc* doc) {
    if (gate < 0 || gate >= kGate1PSlots) return;
    ForOtherWindows(doc, [&](CTarlonDoc& other) {
        if (doc != nullptr) other.m_nGateLinks[kEverything1P + gate] = 1;
        else other.m_nGateLinks[gate] = 0;
    });
    g_GatingBlock.oneP[gate].everything = 1;
    cInputDescriptor_Saved.GateLow[gate] = cInputDescriptor_Saved.GateHigh[gate] = 0;
}

void CMDIDialog::OnGate2PRegionDeleted(CTarlonDoc* doc) {
    if (doc == nullptr || doc->m_n2PGateIndex < 0 || doc->m_n2PGateIndex >= kGate2PSlots) return;
    ClearGate2PLinks(doc->m_n2PGateIndex, doc);
    cInputDescriptor_Saved.RegionGateEverything[doc->m_n2PGateIndex] = 1;
    cInputDescriptor.RegionGateEverything[doc->m_n2PGateIndex] = 1;
    g_bReplayingProtocol = 0;
    TarlonApp().UpdateGatingDialog(nullptr);
}

void CMDIDialog::OnGate1PRegionDeleted(CTarlonDoc* doc) {
    if (doc == nullptr || doc->m_n1PGateIndex < 0 || doc->m_n1PGateIndex >= kGate1PSlots) return;
    ClearGate1PLinks(doc->m_n1PGateIndex, doc);
    cInputDescriptor_Saved.GateEverything[doc->m_n1PGateIndex] = 1;
    g_bReplayingProtocol = 0;
    TarlonApp().UpdateGatingDialog(nullptr);
}

void CMDIDialog::ClearGateEverything1P(int gate, CTarlonDoc* doc) {
    if (gate < 0 || gate >= kGate1PSlots) return;
    ForOtherWindows(doc, [&](CTarlonDoc& other) {
        if (IsOneParameterMode(other.m_nMode) || IsTwoParameterMode(other.m_nMode)) other.m_nGateLinks[kEverything1P + gate] = 0;
    });
}

void CMDIDialog::ClearGateEverything2P(int gate, CTarlonDoc* doc) {
    if (gate < 0 || gate >= kGate2PSlots) return;
    ForOtherWindows(doc, [&](CTarlonDoc& other) {
        if (IsOneParameterMode(other.m_nMode) || IsTwoParameterMode(other.m_nMode)) other.m_nGateLinks[kEverything2P + gate] = 0;
    });
}

void CMDIDialog::SaveGateLinks() {
    g_bGatingDefined = 1;
    for (int g = 0; g < kGate2PSlots; ++g) {
        const CTarlonDoc* doc = DocOf(g_Gate2PFrames[g]);
        if (doc == nullptr) continue;
        for (int s = 0; s < kGate1PSlots; ++s) g_Gate2PLinks[g][s] = doc->m_nGateLinks[s];
        for (int k = 0; k < kGate2PSlots; ++k) g_Gate2PLinks[g][kGate1PSlots + k] = doc->m_nGateLinks[kGates2P + k];
    }
    for (int s = 0; s < kGate1PSlots; ++s) {
        const CTarlonDoc* doc = DocOf(g_Gate1PFrames[s]);
        if (doc == nullptr) continue;
        for (int j = 0; j < kGate1PSlots; ++j) g_Gate1PLinks[s][j] = doc->m_nGateLinks[j];
        for (int k = 0; k < kGate2PSlots; ++k) g_Gate1PLinks[s][kGate1PSlots + k] = doc->m_nGateLinks[kGates2P + k];
    }
}

void CMDIDialog::InvalidateGateWindows() {
    const auto invalidate = [](platform::CChildFrame* frame) {
        if (CTarlonDoc* doc = DocOf(frame)) doc->m_pStates->states = -999;
    };
    for (platform::CChildFrame* f : g_Gate2PFrames) invalidate(f);
    for (platform::CChildFrame* f : g_Gate1PFrames) invalidate(f);
}
