// Protocols on real list-mode files: the set-up of one file written as "Last.Pro" with its region
// files and replayed for the next file of the same instrument; saved and loaded by name; damaged
// protocols refused with nothing changed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/filenamedialogs.h"
#include "document/docfile.h"
#include "gating/protocolfile.h"
#include "gatingtest.h"
#include "platform/folders.h"
#include "input/map2p.h"
#include "support/bytesat.h"
#include "support/fcswriter.h"
#include "view/drawobj.h"

using gatingtest::combo;
using gatingtest::FileOpen;
using gatingtest::kData;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// The gate of two-parameter window 0 as drawing it leaves the set-up: a closed hexagon (seven
// vertices, the last the first) in the gating block, rasterised into the region map.
void DrawGateHexagon(const std::array<int16_t, 7>& xs, const std::array<int16_t, 7>& ys) {
    VtxStr& hexagon = g_GatingBlock.twoP[0].polygon;
    hexagon.K_Vtxs = 7;
    for (int i = 1; i <= 7; ++i) {
        hexagon.X(i) = xs[i - 1];
        hexagon.Y(i) = ys[i - 1];
    }
    g_GatingBlock.twoP[0].everything = 0;
    cRegionPolygons_Saved.cVTXSTR = hexagon;
    RegionMask2D_Saved.RegionBit = 0;
    TarlonApp().FillCurrentRegionMap();
}

class Protocols : public FileOpen {
protected:
    void SetUp() override {
        FileOpen::SetUp();
        Open(kData + "dna/188-15.LMD");
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        fs = Slot("FS INT LIN");
        ss = Slot("SS INT LIN");
        fl3 = Slot("FL3 INT LIN");
        ASSERT_TRUE(fs >= 0 && ss >= 0 && fl3 >= 0);
    }
    CMDIDialog& Dlg() { return *g_pParamSelDlg; }
    static std::string ProtocolFolder() { return std::string(TextView(g_ProtocolDir)); }
    static std::string InFolder(const std::string& name) { return platform::JoinPath(ProtocolFolder(), name); }
    static CTarlonDoc* DocIn(platform::CChildFrame* frame) {
        return frame ? dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
    }

    // FS against FL3 gated by a hexagon in 2P window 0, a range marker in the 1P window of SS,
    // and the DNA window of FL3.
    void BuildSetUp() {
        combo(Dlg(), psel::kXParam)->setCurrentIndex(fs);
        combo(Dlg(), psel::kYParam)->setCurrentIndex(fl3);
        ASSERT_TRUE(Dlg().ClickButton(psel::kGate2P));
        ASSERT_NE(g_Gate2PFrames[0], nullptr) << boxes.last();
        ASSERT_TRUE(Dlg().ClickButton(psel::kGate1P + ss));
        ASSERT_NE(g_Gate1PFrames[ss], nullptr) << boxes.last();
        ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + fl3));
        ASSERT_NE(g_DnaFrames[fl3], nullptr) << boxes.last();
        // The gate as the 2P window leaves it once drawn.
        DrawGateHexagon({30, 70, 90, 70, 30, 20, 30}, {20, 20, 50, 80, 80, 50, 20});
        // The 1P window's gate range object.
        CTarlonDoc* range = DocIn(g_Gate1PFrames[ss]);
        auto* marker = new CDrawRect(platform::CRect(100, 500, 300, 20));
        marker->m_pOwnerDoc = range;
        range->m_rcP1Regions[0] = marker->m_rcPosition;
        range->m_pRegionStats->R1LowChan[0] = 40;
        range->m_pRegionStats->R1HighChan[0] = 700;
        range->m_objects.push_back(marker);
    }

    int fs = -1, ss = -1, fl3 = -1;
};

}  // namespace

// OK writes "Last.Pro" (the whole set-up, byte for byte) and the gate windows' region files; the
// next file of the same instrument opens the same windows with the same parameters, gates and
// regions, without a question or a message.
TEST_F(Protocols, TheSetUpOfOneFileIsReplayedForTheNextFileOfTheInstrument) {
    BuildSetUp();
    ASSERT_TRUE(Dlg().ClickButton(platform::IDOK));
    Settle();
    ASSERT_EQ(g_pParamSelDlg, nullptr);
    const std::string last = ReadFileBytes(InFolder("Last.Pro"));
    ASSERT_EQ(last.size(), kProtocolFileSize);
    const std::vector<uint8_t> expected = EncodeProtocol(CaptureProtocol());
    EXPECT_EQ(last, std::string(expected.begin(), expected.end()));
    for (const std::string& name : std::vector<std::string>{"Last.ProP0", "last.P0", "Last.ProR" + std::to_string(ss), "last.R" + std::to_string(ss)})
        EXPECT_TRUE(std::filesystem::is_regular_file(InFolder(name))) << name;
    EXPECT_EQ(g_bLastProWritten, 1);

    g_bCloseAllPrevAsked = 1;
    Open(kData + "dna/222.LMD");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(g_bLastProWritten, 0);
    // The 2P window: its parameters and the gate polygon, rasterised into the region map.
    CTarlonDoc* map = DocIn(g_Gate2PFrames[0]);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_n2PXParam, fs);
    EXPECT_EQ(map->m_n2PYParam, fl3);
    EXPECT_EQ(map->m_pRegionPolygons->cVTXSTR.K_Vtxs, 7);
    EXPECT_EQ(map->m_pRegionPolygons->cVTXSTR.X(3), 90);
    EXPECT_EQ(map->m_nRegionTool, 4);
    EXPECT_EQ(map->m_nMode, kMode2PGate);
    EXPECT_NE(RegionMask2D_Saved.Mask[50 * 128 + 50] & 1, 0);
    EXPECT_EQ(RegionMask2D_Saved.Mask[100 * 128 + 100] & 1, 0);
    EXPECT_TRUE(Dlg().IsDlgButtonChecked(psel::kGate2P));
    EXPECT_EQ(combo(Dlg(), psel::kXParam)->currentIndex(), fs);
    // The 1P window with its range marker from the region file, in its slot.
    CTarlonDoc* range = DocIn(g_Gate1PFrames[ss]);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->m_n1PParam, ss);
    ASSERT_EQ(range->m_objects.size(), 1u);
    EXPECT_EQ(range->m_pP1Regions[0], range->m_objects.front());
    EXPECT_EQ(range->m_objects.front()->m_nLowChannel, 40);
    // The DNA window, gated by both.
    ASSERT_NE(g_DnaFrames[fl3], nullptr);
    EXPECT_EQ(cGateCounters_Saved.DnaCount, 1);
    EXPECT_EQ(cInputDescriptor_Saved.RegionGateEverything[0], 0);
    EXPECT_EQ(TarlonApp().m_bWindowsClosed, 0);
    EXPECT_EQ(g_bReplayingProtocol, 0);
    EXPECT_EQ(g_bProtocolRegionsLoaded, 1);
    EXPECT_STREQ(TarlonApp().m_szProtocolName, "Last.Pro");
}

// Regions drawn in a 2P gate window besides its gate are counted into the protocol. The next
// file's replay applies a gate the user drew as it was drawn, and moves the line of a quick gate
// (the vertex before the last) to follow that file's peak, as drawing it there would have.
TEST_F(Protocols, RegionsOfA2PGateWindowAreCountedAndOnlyAReplayedQuickGateFollowsThePeak) {
    BuildSetUp();
    CTarlonDoc* map = DocIn(g_Gate2PFrames[0]);
    ASSERT_NE(map, nullptr);
    map->m_pRegionStats->R2Count[1] = 0;
    map->m_pRegionStats->R2Count[2] = 0;
    ASSERT_TRUE(Dlg().ClickButton(platform::IDOK));
    Settle();
    const std::string last = ReadFileBytes(InFolder("Last.Pro"));
    ASSERT_EQ(last.size(), kProtocolFileSize);
    const std::vector<uint8_t> bytes(last.begin(), last.end());
    EXPECT_EQ(testsupport::ValueAt<int32_t>(bytes, 3500), 2);

    g_bCloseAllPrevAsked = 1;
    Open(kData + "dna/222.LMD");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    EXPECT_EQ(g_n2PGateRegions[0], 2);
    const VtxStr& gate = g_GatingBlock.twoP[0].polygon;
    ASSERT_EQ(gate.K_Vtxs, 7);
    EXPECT_EQ(gate.Y(6), 50);  // the hexagon as drawn

    // A quick gate with its line at 20 in its place, the regions kept, and OK.
    CTarlonDoc* again = DocIn(g_Gate2PFrames[0]);
    ASSERT_NE(again, nullptr);
    again->m_pRegionStats->R2Count[1] = 0;
    again->m_pRegionStats->R2Count[2] = 0;
    SetQuickGate(g_GatingBlock.twoP[0].polygon, 20);
    cRegionPolygons_Saved.cVTXSTR = gate;
    RegionMask2D_Saved.RegionBit = 0;
    TarlonApp().FillCurrentRegionMap();
    ASSERT_TRUE(Dlg().ClickButton(platform::IDOK));
    Settle();
    Open(kData + "dna/222.LMD");
    ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    ASSERT_TRUE(IsQuickGate(gate));
    // 222.LMD's densest FS/FL3 cell from channel 10 on is the corner where off-scale events pile
    // up, so the line goes to 83.2 x 127 / 127, truncated.
    const CTarlonDoc* replayed = DocIn(g_Gate2PFrames[0]);
    ASSERT_NE(replayed, nullptr);
    const map2p::MapPeak peak = map2p::FindMapPeak(replayed->m_pHistData->Histogram2D, 10);
    EXPECT_EQ(peak.x, 127);
    EXPECT_EQ(peak.y, 127);
    EXPECT_EQ(gate.Y(5), 83);
}

// Save and Load by name; damaged or foreign protocols are refused whole, and the windows, the
// gating and the software table stay as they were.
TEST_F(Protocols, ProtocolsAreSavedAndLoadedByNameAndDamagedOnesChangeNothing) {
    BuildSetUp();
    // Without a typed name the Export Protocol dialog proposes the data file's name.
    std::string proposed;
    QTimer::singleShot(0, [&proposed] {
        auto* dialog = dynamic_cast<CExportProDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->NameEdit()->text().toStdString();
        dialog->OnOK();
    });
    ASSERT_TRUE(Dlg().ClickButton(psel::kSaveProtocol));
    EXPECT_EQ(proposed.rfind("188-15", 0), 0u) << proposed;
    EXPECT_EQ(std::filesystem::file_size(InFolder(proposed + ".PRO")), kProtocolFileSize);

    Dlg().TypeInto(psel::kSaveName, QStringLiteral("Study"));
    Dlg().LeaveControl(psel::kSaveName);
    ASSERT_TRUE(Dlg().ClickButton(psel::kSaveProtocol));
    EXPECT_EQ(Dlg().GetDlgItemText(psel::kSaveName), QStringLiteral("Study.pro"));
    const std::string good = ReadFileBytes(InFolder("Study.pro"));
    ASSERT_EQ(good.size(), kProtocolFileSize);
    EXPECT_TRUE(std::filesystem::is_regular_file(InFolder("Study.proP0")));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    const auto with32 = [&](std::size_t at, int32_t v) {
        std::string b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    std::string vertices = good;
    const int16_t many = 400;
    std::memcpy(vertices.data() + 488 + 600, &many, 2);
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, 40000), "is not a protocol file: the file is shorter than a protocol (40000 of 40682"},
        {"5 bytes", "PRO\r\n", "is not a protocol file: the file is shorter than a protocol (5 of 40682"},
        {"empty", "", "is not a protocol file"},
        {"an FCS file", ReadFileBytes(kData + "dna/222.LMD"), "is not a protocol file: the file is longer"},
        {"parameter number 77", with32(448, 77), "The parameters of this file are different"},
        {"400 vertices", vertices, "The parameters of this file are different"},
        {"DNA count 40", with32(40410, 40), "The parameters of this file are different"},
    };
    const GatingBlock gating = g_GatingBlock;
    const SoftParams soft = cSoftParams_Saved;
    platform::CChildFrame* const map = g_Gate2PFrames[0];
    platform::CChildFrame* const dna = g_DnaFrames[fl3];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(InFolder("bad.pro"), c.bytes);
        boxes.clear();
        Dlg().TypeInto(psel::kLoadName, QStringLiteral("bad.pro"));
        ASSERT_TRUE(Dlg().ClickButton(psel::kLoadProtocol));
        // The file is checked before the question whether to replace the open windows: a file
        // that cannot be used gets its one message, nothing is asked.
        ASSERT_EQ(boxes.count(), 1u) << boxes.last();
        EXPECT_NE(boxes.last().find(c.message), std::string::npos) << boxes.last();
        EXPECT_NE(boxes.last().find("bad.pro"), std::string::npos) << boxes.last();
        EXPECT_EQ(std::memcmp(&g_GatingBlock, &gating, sizeof gating), 0);
        EXPECT_EQ(std::memcmp(&cSoftParams_Saved, &soft, sizeof soft), 0);
        EXPECT_EQ(g_Gate2PFrames[0], map);
        EXPECT_EQ(g_DnaFrames[fl3], dna);
        EXPECT_EQ(TarlonApp().m_bWindowsClosed, 0);
    }

    // The good one: the question before the open windows are replaced, then the windows again.
    // A FlowRate parameter of this file stays one although the protocol's row is undefined.
    cSoftParams_Saved.Term1Func[4] = 5;
    cSoftParams_Saved.Term1Param[4] = 8;
    cSoftParams_Saved.Defined[4] = 1;
    boxes.clear();
    boxes.Answer(kAnswerOk);
    Dlg().TypeInto(psel::kLoadName, QStringLiteral("Study.pro"));
    ASSERT_TRUE(Dlg().ClickButton(psel::kLoadProtocol));
    ASSERT_GE(boxes.count(), 2u);
    EXPECT_EQ(boxes.messages()[0].text, "Loading protocol will overwrite the existing regions.  Proceed anyway?");
    EXPECT_EQ(boxes.last(), InFolder("Study.pro") + " is loaded from " + ProtocolFolder());
    EXPECT_NE(g_Gate2PFrames[0], nullptr);
    EXPECT_NE(g_Gate2PFrames[0], map);
    EXPECT_NE(g_DnaFrames[fl3], nullptr);
    EXPECT_EQ(std::memcmp(&g_GatingBlock.twoP[0].polygon, &gating.twoP[0].polygon, sizeof(VtxStr)), 0);
    EXPECT_EQ(cSoftParams_Saved.Term1Func[4], 5);
    EXPECT_EQ(cSoftParams_Saved.Term1Param[4], 8);
    EXPECT_EQ(cSoftParams_Saved.Defined[4], 1);
    EXPECT_EQ(cSoftParams_Saved.Defined[3], 0);

    // A protocol whose X parameter is the file's parameter count names no parameter of this file:
    // refused with its one message, and the windows just loaded stay.
    const int n = cInputFlags_Saved.NumParameters;
    WriteFileBytes(InFolder("other.pro"), with32(448, n));
    platform::CChildFrame* const loaded = g_Gate2PFrames[0];
    boxes.clear();
    Dlg().TypeInto(psel::kLoadName, QStringLiteral("other.pro"));
    ASSERT_TRUE(Dlg().ClickButton(psel::kLoadProtocol));
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_EQ(boxes.last().rfind("The parameters of this file are different from the previous file. "
                                 "Previous parameter setting can not be used.\n" + InFolder("other.pro"), 0),
              0u)
        << boxes.last();
    EXPECT_EQ(g_Gate2PFrames[0], loaded);
    EXPECT_EQ(g_GatingBlock.twoP[0].gateOn, 1);

    // A protocol that is not there is said to be missing.
    boxes.clear();
    Dlg().TypeInto(psel::kLoadName, QStringLiteral("absent.pro"));
    ASSERT_TRUE(Dlg().ClickButton(psel::kLoadProtocol));
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_EQ(boxes.last().rfind("Fail to read", 0), 0u) << boxes.last();
    EXPECT_EQ(g_Gate2PFrames[0], loaded);
}

namespace {

// The yeast files of one instrument (dna/A01-A01, A01-A02: FSC-A, SSC-A, FITC-A, ...), gated
// over several days: the set-up is saved on one day and loaded on the next.
class ProtocolsOverDays : public FileOpen {
protected:
    // Every test here works on the yeast files (and the brdu file for other panels): without
    // them it stops at once, naming the file.
    void SetUp() override {
        FileOpen::SetUp();
        for (const char* file : {"A01-A01", "A01-A02", "brdu-Data.001"})
            if (std::error_code ec; !std::filesystem::exists(kData + "dna/" + file, ec))
                FAIL() << "missing test data: " << kData + "dna/" + file;
    }
    // A list-mode file of the shared data, up to its Parameter Selection.
    void OpenListMode(const std::string& path) {
        g_bCloseAllPrevAsked = 1;
        Open(path);
        ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
    }
    void OpenYeast(const char* file) {
        OpenListMode(kData + "dna/" + file);
        fsc = Slot("FSC-A");
        ssc = Slot("SSC-A");
        fitc = Slot("FITC-A");
        ASSERT_TRUE(fsc >= 0 && ssc >= 0 && fitc >= 0);
    }
    CMDIDialog& Dlg() { return *g_pParamSelDlg; }
    static std::string InFolder(const std::string& name) {
        return platform::JoinPath(std::string(TextView(g_ProtocolDir)), name);
    }
    static int64_t Events(platform::CChildFrame* frame) {
        const auto* doc = frame ? dynamic_cast<const CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
        return doc ? doc->m_pHistData->HistTotal : -1;
    }
    // The windows of the set-up and what each counts: the 2P gate, the DNA windows of FITC-A and
    // of software parameter 1, the gate window of software parameter 2.
    std::vector<int64_t> Counts() const {
        return {Events(g_Gate2PFrames[0]), Events(g_DnaFrames[fitc]), Events(g_DnaFrames[12]), Events(g_Gate1PFrames[13])};
    }

    // A 2P gate FSC-A x SSC-A with a hexagon drawn, To Dorvane on FITC-A, software parameter 1 =
    // FITC-A alone (To Dorvane), software parameter 2 = FITC-A / FSC-A (Gate).
    void BuildSetUp() {
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kXParam, fsc));
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kYParam, ssc));
        ASSERT_TRUE(Dlg().ClickButton(psel::kGate2P));
        ASSERT_NE(g_Gate2PFrames[0], nullptr) << boxes.last();
        DrawGateHexagon({15, 70, 110, 70, 15, 5, 15}, {10, 10, 50, 100, 100, 50, 10});
        // The map window's gate region, as drawing it leaves it.
        dynamic_cast<CTarlonDoc*>(g_Gate2PFrames[0]->GetActiveDocument())->m_pRegionStats->R2Count[0] = 0;
        ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + fitc));
        ASSERT_NE(g_DnaFrames[fitc], nullptr) << boxes.last();

        ASSERT_TRUE(Dlg().ChooseListItem(psel::kTerm1Param, fitc));
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kOperator, 4));
        ASSERT_TRUE(Dlg().ClickButton(psel::kDefine));
        ASSERT_EQ(cSoftParams_Saved.Defined[0], 1) << boxes.last();
        ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + 12));
        ASSERT_NE(g_DnaFrames[12], nullptr) << boxes.last();

        ASSERT_TRUE(Dlg().ChooseListItem(psel::kTerm1Param + 1, fitc));
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kOperator + 1, 3));
        ASSERT_TRUE(Dlg().ChooseListItem(psel::kTerm2Param + 1, fsc));
        ASSERT_TRUE(Dlg().ClickButton(psel::kDefine + 1));
        ASSERT_TRUE(Dlg().ClickButton(psel::kGate1P + 13));
        ASSERT_NE(g_Gate1PFrames[13], nullptr) << boxes.last();
        ASSERT_EQ(cSoftParams_Saved.Defined[1], 1);
    }

    int fsc = -1, ssc = -1, fitc = -1;
};

}  // namespace

// Saved on one day with its software parameters, the set-up is loaded after the program was
// started again on the file it was made on: the same windows open and count the same events,
// with one message, that it was loaded.
TEST_F(ProtocolsOverDays, AProtocolWithSoftwareParametersReplaysAfterARestart) {
    OpenYeast("A01-A01");
    BuildSetUp();
    const std::vector<int64_t> before = Counts();
    // The gate takes part of the events; the ratio's window counts the events its gates pass.
    ASSERT_GT(before[1], 1000);
    ASSERT_LT(before[1], cInputDescriptor_Saved.EventCount);
    ASSERT_GT(before[3], 0);
    Dlg().TypeInto(psel::kSaveName, QStringLiteral("Study 1 é"));
    Dlg().LeaveControl(psel::kSaveName);
    boxes.clear();
    ASSERT_TRUE(Dlg().ClickButton(psel::kSaveProtocol));
    ASSERT_EQ(std::filesystem::file_size(InFolder("Study 1 é.pro")), kProtocolFileSize);
    ASSERT_TRUE(Dlg().ClickButton(platform::IDOK));
    Settle();
    ASSERT_EQ(g_pParamSelDlg, nullptr);

    RestartProgram();
    ASSERT_EQ(cSoftParams_Saved.Defined[0], 0);
    OpenYeast("A01-A01");
    boxes.clear();
    Dlg().TypeInto(psel::kLoadName, QStringLiteral("Study 1 é.pro"));
    ASSERT_TRUE(Dlg().ClickButton(psel::kLoadProtocol));
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_EQ(boxes.last(), InFolder("Study 1 é.pro") + " is loaded from " + std::string(TextView(g_ProtocolDir)));
    EXPECT_EQ(Counts(), before);
    EXPECT_TRUE(Dlg().IsDlgButtonChecked(psel::kToDna + 12));
    EXPECT_TRUE(Dlg().IsDlgButtonChecked(psel::kGate1P + 13));
    EXPECT_TRUE(Dlg().GetDlgItem(psel::kGate1P + 12)->isEnabled());
    EXPECT_EQ(cSoftParams_Saved.Defined[1], 1);
    EXPECT_EQ(cSoftParams_Saved.Operator[1], 3);
    EXPECT_EQ(combo(Dlg(), psel::kOperator + 1)->currentIndex(), 3);
    EXPECT_EQ(combo(Dlg(), psel::kTerm2Param + 1)->currentIndex(), fsc);

    // OK, and the next file of the day replays the same set-up from "Last.Pro" by itself.
    ASSERT_TRUE(Dlg().ClickButton(platform::IDOK));
    Settle();
    boxes.clear();
    OpenYeast("A01-A02");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    for (platform::CChildFrame* frame : {g_Gate2PFrames[0].data(), g_DnaFrames[fitc].data(), g_DnaFrames[12].data(),
                                         g_Gate1PFrames[13].data()})
        EXPECT_GT(Events(frame), 0);
}

// A protocol that does not fit the file in hand is refused with one message naming it and why,
// before anything is asked or changed: the windows, the gating and the software table stay.
TEST_F(ProtocolsOverDays, AProtocolForOtherParametersIsRefusedAndChangesNothing) {
    OpenYeast("A01-A01");
    BuildSetUp();
    Dlg().TypeInto(psel::kSaveName, QStringLiteral("yeast"));
    Dlg().LeaveControl(psel::kSaveName);
    ASSERT_TRUE(Dlg().ClickButton(psel::kSaveProtocol));
    ASSERT_TRUE(Dlg().ClickButton(platform::IDOK));
    Settle();

    // The protocol of another instrument: its 2P gate names parameter 7, which this file lacks.
    std::string other = ReadFileBytes(InFolder("yeast.pro"));
    const int32_t seven = 7;
    std::memcpy(other.data() + 448, &seven, 4);
    WriteFileBytes(InFolder("other.pro"), other);
    OpenYeast("A01-A02");
    const std::vector<int64_t> before = Counts();
    ASSERT_GT(before[0], 0);
    const GatingBlock gating = g_GatingBlock;
    const SoftParams soft = cSoftParams_Saved;
    const int windowsClosed = TarlonApp().m_bWindowsClosed;
    const int refreshSuppressed = g_bGatingRefreshSuppressed;
    boxes.clear();
    boxes.Answer(kAnswerOk);
    Dlg().TypeInto(psel::kLoadName, QStringLiteral("other.pro"));
    ASSERT_TRUE(Dlg().ClickButton(psel::kLoadProtocol));
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_EQ(boxes.last().rfind("The parameters of this file are different from the previous file.", 0), 0u);
    EXPECT_NE(boxes.last().find(InFolder("other.pro")), std::string::npos) << boxes.last();
    EXPECT_EQ(Counts(), before);
    EXPECT_EQ(std::memcmp(&g_GatingBlock, &gating, sizeof gating), 0);
    EXPECT_EQ(std::memcmp(&cSoftParams_Saved, &soft, sizeof soft), 0);
    EXPECT_TRUE(Dlg().IsDlgButtonChecked(psel::kGate2P));
    EXPECT_EQ(TarlonApp().m_bWindowsClosed, windowsClosed);
    EXPECT_EQ(g_bGatingRefreshSuppressed, refreshSuppressed);

    // The good one still loads after it.
    boxes.clear();
    boxes.Answer(kAnswerOk);
    Dlg().TypeInto(psel::kLoadName, QStringLiteral("yeast.pro"));
    ASSERT_TRUE(Dlg().ClickButton(psel::kLoadProtocol));
    EXPECT_EQ(boxes.last().find(" is loaded from "), InFolder("yeast.pro").size()) << boxes.last();
}

namespace {

const std::string kMismatch =
    "The parameters of this file are different from the previous file. Previous parameter setting can not be used.";

}  // namespace

// A protocol keeps the short names ($PnN) of the parameters it was made on. On a file of the same
// panel it replays with only its "is loaded" message; on a file with other parameters at the
// numbers it uses, or none there, it is refused with one message naming the protocol's parameter
// and this file's, and this file's window, gating and software table stay. A protocol written
// before names were kept is taken by its numbers, as it always was.
TEST_F(ProtocolsOverDays, AProtocolReplaysOnlyOnFilesThatHaveItsParameters) {
    OpenYeast("A01-A01");
    BuildSetUp();
    const auto save = [this](const char* name) {
        Dlg().TypeInto(psel::kSaveName, QString::fromLatin1(name));
        Dlg().LeaveControl(psel::kSaveName);
        ASSERT_TRUE(Dlg().ClickButton(psel::kSaveProtocol));
    };
    save("yeast.pro");
    // The DNA/BrdU file: DNA windows on FL3-A and FL3-W, its parameters 6 and 7 (where the yeast
    // files have the FlowRate the program adds after their Time, and nothing).
    RestartProgram();
    OpenListMode(kData + "dna/brdu-Data.001");
    for (const char* name : {"FL3-A", "FL3-W"}) {
        ASSERT_GE(Slot(name), 5) << name;
        ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + Slot(name)));
    }
    save("brdu.pro");
    // The yeast protocol as protocols were written before they kept names.
    std::string old = ReadFileBytes(InFolder("yeast.pro"));
    ASSERT_EQ(old.substr(37946, 4), "PnN1");
    std::fill(old.begin() + 37946, old.begin() + 37946 + 8 + 35 * 56, '\0');
    WriteFileBytes(InFolder("old.pro"), old);
    for (const char* region : {"P0", "R13"}) {
        ASSERT_TRUE(std::filesystem::exists(InFolder(std::string("yeast.pro") + region))) << region;
        std::filesystem::copy_file(InFolder(std::string("yeast.pro") + region), InFolder(std::string("old.pro") + region));
    }

    struct Pair {
        const char* protocol;
        const char* file;
        const char* refusal;  // why it is refused; null: it replays
    };
    const Pair pairs[] = {
        {"yeast.pro", "A01-A01", nullptr},
        {"yeast.pro", "A01-A02", nullptr},
        {"old.pro", "A01-A02", nullptr},
        {"brdu.pro", "brdu-Data.001", nullptr},
        {"yeast.pro", "brdu-Data.001",
         "parameter 1 is FSC-A in the protocol and FSC-H in this file; parameter 3 is SSC-A in the protocol and FL1-H "
         "in this file; parameter 4 is FITC-A in the protocol and FL2-H in this file"},
        {"brdu.pro", "A01-A02",
         "parameter 6 is FL3-A in the protocol and FlowRate in this file; parameter 7 is FL3-W in the protocol and "
         "this file has no parameter 7"},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(std::string(pair.protocol) + " on " + pair.file);
        RestartProgram();
        OpenListMode(kData + "dna/" + pair.file);
        // A window of this file's own before the load.
        ASSERT_TRUE(Dlg().ClickButton(psel::kToDna + 1));
        platform::CChildFrame* const own = g_DnaFrames[1];
        ASSERT_NE(own, nullptr);
        const GatingBlock gating = g_GatingBlock;
        const SoftParams soft = cSoftParams_Saved;
        boxes.clear();
        boxes.Answer(kAnswerOk);
        Dlg().TypeInto(psel::kLoadName, QString::fromLatin1(pair.protocol));
        ASSERT_TRUE(Dlg().ClickButton(psel::kLoadProtocol));
        if (pair.refusal == nullptr) {
            // The question whether to replace the open window, then the load.
            ASSERT_EQ(boxes.count(), 2u) << boxes.last();
            EXPECT_EQ(boxes.last(), InFolder(pair.protocol) + " is loaded from " + std::string(TextView(g_ProtocolDir)));
            const bool yeast = std::string(pair.file).rfind("A01", 0) == 0;
            if (yeast) EXPECT_GT(Events(g_Gate2PFrames[0]), 0);
            else EXPECT_GT(Events(g_DnaFrames[Slot("FL3-W")]), 0);
            continue;
        }
        ASSERT_EQ(boxes.count(), 1u) << boxes.last();
        EXPECT_EQ(boxes.last(), kMismatch + "\n" + InFolder(pair.protocol) + ": it was made for other parameters: " + pair.refusal);
        EXPECT_EQ(g_DnaFrames[1], own);
        EXPECT_EQ(g_Gate2PFrames[0], nullptr);
        EXPECT_EQ(std::memcmp(&g_GatingBlock, &gating, sizeof gating), 0);
        EXPECT_EQ(std::memcmp(&cSoftParams_Saved, &soft, sizeof soft), 0);
        EXPECT_EQ(TarlonApp().m_bWindowsClosed, 0);
    }
}

// After gating a yeast file with software parameters, the next file opened has the same number
// of parameters but another panel's: "Last.Pro" is not replayed on it (one message names the
// parameters), and the gating starts empty: no software parameter is left in any list, nor a
// definition's constant in its row. A file of another parameter count resets the gating in the
// same way.
TEST_F(ProtocolsOverDays, TheNextFileOfAnotherPanelStartsWithAnEmptySetUp) {
    // Another instrument's parameters, as many as the yeast files' (with Time, and so FlowRate).
    std::vector<std::vector<double>> events;
    for (int i = 0; i < 3000; ++i)
        events.push_back({100.0 + i % 700, 50.0 + i % 300, 200.0 + (i * 7) % 400, 300.0 + (i * 3) % 200, i / 3.0});
    testsupport::FcsLayout shape = testsupport::ListModeSpec(5, 16, 1024, events);
    const char* const names[] = {"FSC-H", "SSC-H", "FL1-H", "FL2-H", "Time"};
    for (int i = 0; i < 5; ++i) shape.params[static_cast<std::size_t>(i)].name = names[i];
    const std::string other = tmp.file("other panel");
    testsupport::WriteFcs(other, shape);

    const auto emptySetUp = [this](int numParameters) {
        for (int k = 0; k < kSoftRows; ++k) {
            EXPECT_EQ(cSoftParams_Saved.Defined[k], 0);
            EXPECT_FALSE(Dlg().GetDlgItem(psel::kGate1P + 12 + k)->isEnabled()) << k;
            EXPECT_FALSE(Dlg().GetDlgItem(psel::kToDna + 12 + k)->isEnabled()) << k;
            EXPECT_EQ(Dlg().GetDlgItemText(psel::kTerm1Const + k).toDouble(), 1.0) << k;
            EXPECT_EQ(Dlg().GetCurSel(psel::kOperator + k), -1) << k;
            for (int id : {psel::kXParam, psel::kYParam, psel::kTerm1Param, psel::kTerm2Param}) {
                QComboBox* list = combo(Dlg(), id + k);
                ASSERT_EQ(list->count(), numParameters + kSoftRows);
                for (int i = numParameters; i < list->count(); ++i) EXPECT_EQ(list->itemText(i), QString()) << id + k << " " << i;
            }
        }
        EXPECT_EQ(g_GatingBlock.twoP[0].gateOn, 0);
        EXPECT_EQ(g_Gate2PFrames[0], nullptr);
    };
    for (const bool sameCount : {true, false}) {
        SCOPED_TRACE(sameCount ? "five parameters of another panel" : "seven parameters");
        RestartProgram();
        OpenYeast("A01-A01");
        BuildSetUp();
        ASSERT_TRUE(Dlg().ClickButton(platform::IDOK));
        Settle();
        boxes.clear();
        if (sameCount) {
            OpenListMode(other);
            ASSERT_EQ(boxes.count(), 1u) << boxes.last();
            EXPECT_EQ(boxes.last().rfind(kMismatch + "\n" + InFolder(kLastProtocolName) + ": it was made for other parameters: "
                                         "parameter 1 is FSC-A in the protocol and FSC-H in this file;", 0), 0u)
                << boxes.last();
            emptySetUp(cInputFlags_Saved.NumParameters);
        } else {
            OpenListMode(kData + "dna/brdu-Data.001");
            ASSERT_LE(boxes.count(), 1u) << boxes.last();
            emptySetUp(cInputFlags_Saved.NumParameters);
        }
    }
}

// Load without a typed name opens the file dialog in the protocol folder, whatever folder the
// program was started in; Cancel there loads nothing and says nothing.
TEST_F(ProtocolsOverDays, TheLoadDialogOpensInTheProtocolFolder) {
    OpenYeast("A01-A01");
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    boxes.clear();
    ASSERT_TRUE(Dlg().ClickButton(psel::kLoadProtocol));
    EXPECT_EQ(std::filesystem::path(shown.toStdString()), std::filesystem::canonical(std::string(TextView(g_ProtocolDir))));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}
