#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/modeldialogkinds.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/verdict.h"
#include "engine/wholefile.h"
#include "platform/dialogtable.h"
#include "platform/messagebox.h"
#include "support/engineroad.h"
#include "support/shareddata.h"
#include "support/synthhist.h"
#include "tests/support/tempdir.h"
#include "view/drawobj.h"
#include "view/tarlonview.h"

namespace {

using testsupport::HistogramSpec;
using testsupport::Population;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

int32_t I32At(const std::string& b, std::size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float F32At(const std::string& b, std::size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Header (176 bytes), flag, OLE table and the four document ints: the curves start here.
constexpr std::size_t kHeaderBytes = 2 + 4 + 4 + 4 + 2 + 30 + 30 + 4 + 4 + 4 + 4 + 4 + 40 + 40;
constexpr std::size_t kCurvesAt = kHeaderBytes + 4 + 1888 + 16;
// After the item list: the verdict kept with the fit (its mark, its length, 44 bytes of values).
constexpr std::size_t kVerdictPart = 8 + 44;

class DocFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_nNewDocMode = kModeDnaHistogram;
        g_bSuppressSavePrompt = 1;
        g_bSaveObjectsOnly = 0;
        g_DocFileVersion = 307;
        TarlonApp().m_nGatingDialogState = -1;
        TarlonApp().m_bSupervisor = 0;
        ClearModelDialogRegistry();
    }
    void TearDown() override {
        DocumentFileWriteStep() = [](const std::string& p, const std::string& b, std::string* e) {
            return WriteWholeFile(p, b, e);
        };
        ClearModelDialogRegistry();
        g_bSaveObjectsOnly = 0;
    }

    // A generated one-cycle histogram fitted by the engine, stored into a new document, with
    // labels, scales and settings of its own.
    std::unique_ptr<CTarlonDoc> FittedDocument() {
        HistogramSpec shape;
        shape.populations = {Population{80.0, 4.0, -1.0, 2.0, 60.0, 25.0, 15.0}};
        shape.seed = 5;
        testsupport::StartEngineWithDefaultSettings();
        EXPECT_EQ(testsupport::HandOverHistogram(testsupport::MakeHistogram(shape)), 639);
        EXPECT_TRUE(testsupport::FitModel(1).converged);
        CTarlonApp::StoreWorkBlocks();
        cDataFileInfo_Saved.DataMode = 'D';
        auto doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        doc->StoreCoreState();
        TextCopy(doc->m_pDataFileInfo->DataFileTitle, "sample-07.fcs");
        TextCopy(doc->m_szGateString, "FL1 > 20");
        TextCopy(doc->m_szXAxisTitle, "DNA content");
        doc->m_nExcludeCount = 2;
        doc->m_nExcludeFrom[0] = 10;
        doc->m_nExcludeTo[0] = 15;
        doc->m_nExcludeFrom[1] = 200;
        doc->m_nExcludeTo[1] = 230;
        doc->UpdateScales(true);
        doc->m_nLastLabel = 1;
        doc->m_nCurrentLabel = 1;
        TextCopy(doc->m_szLabelText[0], "G1 peak");
        TextCopy(doc->m_szLabelText[1], "G2 peak");
        doc->m_ptLabel[1] = QPoint(1200, -340);
        doc->m_fLabelChannel[1] = 160.5f;
        doc->m_lfLabel[1].lfHeight = -40;
        doc->m_crLabel[1] = 0x0000FF;
        doc->m_nLabelAttr[4][1] = 7;
        TarlonApp().m_nGraphPerPage = 2;
        TarlonApp().m_pFont[7].lfWeight = 700;
        g_LastPeakSettings.F(3) = 80.25f;
        g_LastPeakSettings.I(11) = 1;
        return doc;
    }

    // A document whose block copies hold nothing of any analysis.
    static std::unique_ptr<CTarlonDoc> ScrambledDocument() {
        auto doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        std::vector<unsigned char> garbage(doc->SnapshotCopies().size(), 0x5A);
        doc->RestoreCopies(garbage);
        return doc;
    }

    platform::ScriptedMessageBoxes boxes;
    TempDir dir;
};

}  // namespace

// A saved analysis opens again as it was: into a document made from the same saved blocks the
// block copies come back byte for byte, and into a document holding garbage every stored value
// lands in its place (the document writes the identical file again).
TEST_F(DocFileTest, SavedAnalysisOpensAgainWithEveryStoredValue) {
    auto a = FittedDocument();
    const std::string path = dir.file("sample.trln");
    ASSERT_TRUE(WriteDocumentFile(*a, path));
    EXPECT_FALSE(a->IsModified());
    const std::string file = ReadFileBytes(path);
    ASSERT_GT(file.size(), 90000u);

    auto b = std::make_unique<CTarlonDoc>();
    b->m_bAutoDelete = false;
    ASSERT_TRUE(ReadDocumentFile(*b, path));
    EXPECT_TRUE(boxes.messages().empty());
    EXPECT_EQ(b->SnapshotCopies(), a->SnapshotCopies());

    TarlonApp().m_nGraphPerPage = 5;
    TarlonApp().m_pFont[7].lfWeight = 400;
    g_LastPeakSettings.F(3) = 0.0f;
    auto c = ScrambledDocument();
    ASSERT_TRUE(ReadDocumentFile(*c, path));
    EXPECT_EQ(StoreDocumentBytes(*c), Bytes(file));

    // The analysis itself.
    for (int ch = 1; ch <= kChannels; ++ch) {
        ASSERT_EQ(c->m_pResultBlock->Curve[kRawHistogram](ch), a->m_pResultBlock->Curve[kRawHistogram](ch));
        ASSERT_EQ(c->m_pResultBlock->Curve[kFitCurve](ch), a->m_pResultBlock->Curve[kFitCurve](ch));
    }
    EXPECT_EQ(c->m_pPeakParams->dblDipG1Mean, a->m_pPeakParams->dblDipG1Mean);
    EXPECT_EQ(c->m_pAnalysisVars->dblDipPctS, a->m_pAnalysisVars->dblDipPctS);
    EXPECT_EQ(c->m_pStates->states, 8001);
    EXPECT_STREQ(c->m_pResultBlock->PanelLines(1), a->m_pResultBlock->PanelLines(1));
    EXPECT_EQ(std::memcmp(c->m_pModelSets->SlotParamsV, a->m_pModelSets->SlotParamsV, sizeof a->m_pModelSets->SlotParamsV), 0);
    EXPECT_EQ(std::memcmp(c->m_pModelStats, a->m_pModelStats, sizeof(ModelStats)), 0);
    EXPECT_STREQ(c->m_pDataFileInfo->DataFileTitle, "sample-07.fcs");
    EXPECT_STREQ(c->m_szGateString, "FL1 > 20");
    EXPECT_EQ(std::string(c->m_szXAxisTitle, 11), "DNA content");
    // Scales, exclusions and labels.
    EXPECT_EQ(c->m_nYFullScale, a->m_nYFullScale);
    EXPECT_EQ(c->m_nXFullScale, a->m_nXFullScale);
    EXPECT_EQ(c->m_nExcludeCount, 2);
    EXPECT_EQ(c->m_nExcludeTo[1], 230);
    EXPECT_EQ(c->m_nLastLabel, 1);
    EXPECT_STREQ(c->m_szLabelText[1], "G2 peak");
    EXPECT_EQ(c->m_ptLabel[1], QPoint(1200, -340));
    EXPECT_EQ(c->m_fLabelChannel[1], 160.5f);
    EXPECT_EQ(c->m_lfLabel[1].lfHeight, -40);
    EXPECT_STREQ(c->m_lfLabel[1].lfFaceName, "Arial");
    EXPECT_EQ(c->m_crLabel[1], 0x0000FFu);
    EXPECT_EQ(c->m_nLabelAttr[4][1], 7);
    // Application-wide settings and the last peak settings take the file's values.
    EXPECT_EQ(TarlonApp().m_nGraphPerPage, 2);
    EXPECT_EQ(TarlonApp().m_pFont[7].lfWeight, 700);
    EXPECT_EQ(g_LastPeakSettings.F(3), 80.25f);
    EXPECT_EQ(g_nLastPeakSettingsFlag, 1);
    EXPECT_EQ(g_bLoadedObjectsOnly, 0);
}

// The fixed start of every document file and the places the sections begin.
TEST_F(DocFileTest, HeaderBytesAndSectionPlaces) {
    auto d = std::make_unique<CTarlonDoc>();
    d->m_bAutoDelete = false;
    d->m_n2PGateIndex = -1;
    d->m_nMode = 1;
    d->m_nDataKind = 1;
    TarlonApp().m_f1PGateBounds[1] = 2.5f;
    TextCopy(d->m_szXAxisTitle, "FL2");
    d->m_paperColor = 0xFFFFFF;
    g_fPageWidth = 14400.0f;
    g_fPageHeight = 10800.0f;
    TarlonApp().m_bShowExclude = 1;
    d->m_nExcludeCount = 1;
    d->m_nExcludeFrom[0] = 9;
    d->m_nExcludeTo[0] = 12;
    d->m_pResultBlock->Curve[kRawHistogram](1) = 123.5f;  // channel 0 of curve 2
    d->m_pResultBlock->Curve[kFitCurve](2) = 7.0f;        // channel 1 of curve 0
    g_LastPeakSettings.F(0) = 4.5f;
    const std::string b = [&] {
        const auto v = StoreDocumentBytes(*d);
        return std::string(v.begin(), v.end());
    }();

    std::string golden;
    const auto put = [&](const void* p, std::size_t n) { golden.append(static_cast<const char*>(p), n); };
    const int16_t version = 307, kind = 1;
    const int32_t gate = -1, mode = 1, showExclude = 1, count = 1;
    const float bound = 2.5f, width = 14400.0f, height = 10800.0f;
    const uint32_t paper = 0xFFFFFF;
    put(&version, 2);
    put(&gate, 4);
    put(&mode, 4);
    put(&bound, 4);
    put(&kind, 2);
    golden += std::string("FL2") + std::string(27, '\0') + std::string(30, '\0');
    put(&paper, 4);
    put(&width, 4);
    put(&height, 4);
    put(&showExclude, 4);
    put(&count, 4);
    const int32_t from[10] = {9}, to[10] = {12};
    put(from, 40);
    put(to, 40);
    ASSERT_EQ(golden.size(), kHeaderBytes);
    ASSERT_GE(b.size(), golden.size() + 4);
    EXPECT_EQ(b.substr(0, kHeaderBytes), golden);
    EXPECT_EQ(std::string(b.data(), 2), std::string("\x33\x01", 2));
    EXPECT_EQ(I32At(b, kHeaderBytes), 0);  // not the objects-only form

    // The curves interleaved by channel: channel 0 of curves 0..13, then channel 1.
    EXPECT_EQ(F32At(b, kCurvesAt + 2 * 4), 123.5f);
    EXPECT_EQ(F32At(b, kCurvesAt + 14 * 4), 7.0f);
    // The end: the last peak settings, an empty item list, then the verdict part.
    const std::size_t end = b.size() - kVerdictPart;
    EXPECT_EQ(F32At(b, end - 64), 4.5f);
    EXPECT_EQ(I32At(b, end - 4), 0);
    // No labels: -1, the current label, -1 just before them.
    EXPECT_EQ(I32At(b, end - 76), -1);
    EXPECT_EQ(I32At(b, end - 68), -1);
    EXPECT_EQ(b.substr(end, 4), "VRDT");
    EXPECT_EQ(I32At(b, end + 4), 44);
}

// Anything that is not a whole document file is refused with a message naming the file, and
// neither the document nor the application settings nor the shared settings change.
TEST_F(DocFileTest, TruncatedForeignAndDamagedFilesAreRefusedWithoutChangingAnything) {
    auto a = FittedDocument();
    const std::string good = [&] {
        const auto v = StoreDocumentBytes(*a);
        return std::string(v.begin(), v.end());
    }();

    std::string hugeExclude = good;
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(hugeExclude.data() + kHeaderBytes - 84, &huge, 4);
    a->m_nLastLabel = -1;  // the label section is then the three ints before the peak settings
    const auto noLabels = StoreDocumentBytes(*a);
    std::string hugeLabels(noLabels.begin(), noLabels.end());
    std::memcpy(hugeLabels.data() + hugeLabels.size() - kVerdictPart - 76, &huge, 4);
    std::memcpy(hugeLabels.data() + hugeLabels.size() - kVerdictPart - 68, &huge, 4);
    std::string hugeText = good;  // the first panel line's length prefix says 4 GB follow
    const std::size_t panelAt = kCurvesAt + 14 * 513 * 4 + 4;
    hugeText.replace(panelAt, 1, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7);
    std::string withItem = good;  // an embedded item of a class this program does not have
    withItem.replace(withItem.size() - kVerdictPart - 4, 4, std::string("\x01\0\0\0\xFF\xFF\0\0\x09\0CDrawItem", 19));
    std::string objects = good;  // the objects-only flag with a count beyond any region file
    objects.replace(kHeaderBytes, 4, std::string("\x01\0\0\0\xFF\xFF\xFF\xFF\xFF\x7F", 10));

    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"one byte", good.substr(0, 1)},
        {"cut in the header", good.substr(0, 100)},
        {"cut before the curves", good.substr(0, kCurvesAt)},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"last byte missing", good.substr(0, good.size() - 1)},
        {"verdict part cut", good.substr(0, good.size() - kVerdictPart + 12)},
        {"an FCS data file", ReadFileBytes(testsupport::SharedDataFile("fcs/dna/222.LMD"))},
        {"a text file", std::string("[Paths]\r\nDataDir=/home/lab\r\n")},
        {"huge exclusion count", hugeExclude},
        {"huge label count", hugeLabels},
        {"huge text length", hugeText},
        {"embedded item", withItem},
        {"huge object count", objects},
    };

    auto d = FittedDocument();
    d->m_nLastLabel = 0;
    TextCopy(d->m_szLabelText[0], "kept");
    const std::vector<unsigned char> before = d->SnapshotCopies();
    TarlonApp().m_nGraphPerPage = 9;
    g_LastPeakSettings.F(3) = -1.0f;
    g_nLastPeakSettingsFlag = -1;
    const float pageWidth = g_fPageWidth = 1234.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("broken.trln");
        WriteFileBytes(path, c.bytes);
        boxes.clear();
        EXPECT_FALSE(ReadDocumentFile(*d, path, "/lab/runs/broken.trln"));
        ASSERT_EQ(boxes.messages().size(), 1u);
        EXPECT_NE(boxes.last().find("/lab/runs/broken.trln"), std::string::npos) << boxes.last();
        if (c.bytes == withItem) {
            EXPECT_NE(boxes.last().find("embedded objects"), std::string::npos) << boxes.last();
        }
        EXPECT_EQ(d->SnapshotCopies(), before);
        EXPECT_EQ(d->m_nLastLabel, 0);
        EXPECT_STREQ(d->m_szLabelText[0], "kept");
        EXPECT_EQ(d->m_nExcludeCount, 2);
        EXPECT_TRUE(d->m_objects.empty());
        EXPECT_EQ(TarlonApp().m_nGraphPerPage, 9);
        EXPECT_EQ(g_LastPeakSettings.F(3), -1.0f);
        EXPECT_EQ(g_nLastPeakSettingsFlag, -1);
        EXPECT_EQ(g_fPageWidth, pageWidth);
    }
    // A missing file names itself too.
    boxes.clear();
    EXPECT_FALSE(ReadDocumentFile(*d, dir.file("missing.trln")));
    EXPECT_NE(boxes.last().find("missing.trln"), std::string::npos);
}

// Saving never loses the file already there: a write that fails leaves it whole and says so,
// naming the file; a write that succeeds replaces it and leaves no temporary file behind.
TEST_F(DocFileTest, FailedSaveKeepsTheOldFileAndNamesIt) {
    auto a = FittedDocument();
    const std::string path = dir.file("kept.trln");
    WriteFileBytes(path, "the analysis saved yesterday");

    // The folder is a file: nothing can be created there.
    const std::string notAFolder = dir.file("plain");
    WriteFileBytes(notAFolder, "x");
    a->SetModifiedFlag(true);
    EXPECT_FALSE(WriteDocumentFile(*a, notAFolder + "/doc.trln"));
    EXPECT_NE(boxes.last().find(notAFolder + "/doc.trln"), std::string::npos) << boxes.last();
    EXPECT_TRUE(a->IsModified());
    EXPECT_EQ(ReadFileBytes(notAFolder), "x");

    // The write itself fails over an existing file (disk full).
    DocumentFileWriteStep() = [](const std::string&, const std::string&, std::string* error) {
        *error = "No space left on device";
        return false;
    };
    boxes.clear();
    EXPECT_FALSE(WriteDocumentFile(*a, path));
    EXPECT_NE(boxes.last().find(path), std::string::npos);
    EXPECT_NE(boxes.last().find("No space left on device"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(path), "the analysis saved yesterday");

    // Through the shell's hook, as the Save command writes.
    TearDown();
    InstallDocumentFile();
    ASSERT_TRUE(a->SaveToFile(path));
    EXPECT_EQ(Bytes(ReadFileBytes(path)), StoreDocumentBytes(*a));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    DocumentShell() = DocumentShellHooks{};
}

// Older files: version 294 has labels but no last peak settings; version 3 keeps the data kind
// as an int and has neither labels nor peak settings.
TEST_F(DocFileTest, OlderVersionsReadTheirOwnLayout) {
    auto a = std::make_unique<CTarlonDoc>();
    a->m_bAutoDelete = false;
    a->m_nDataKind = -2;
    a->m_pPeakParams->dblDipG1Mean = 61.5;
    const auto v = StoreDocumentBytes(*a);
    // Files of those versions end at their item list: no verdict part.
    const std::string current = std::string(v.begin(), v.end()).substr(0, v.size() - kVerdictPart);
    const std::string tail = current.substr(current.size() - 4);

    std::string v294 = current.substr(0, current.size() - 64) + tail;
    const int16_t n294 = 294;
    std::memcpy(v294.data(), &n294, 2);
    std::string v3 = current.substr(0, 14) + std::string("\xFE\xFF\xFF\xFF", 4) +
                     current.substr(16, current.size() - 16 - 76) + tail;
    const int16_t n3 = 3;
    std::memcpy(v3.data(), &n3, 2);

    for (const auto& [version, bytes] : {std::pair{294, v294}, std::pair{3, v3}}) {
        SCOPED_TRACE(version);
        g_LastPeakSettings.F(0) = 9.0f;
        auto d = std::make_unique<CTarlonDoc>();
        d->m_bAutoDelete = false;
        d->m_nDataKind = 1;
        d->m_nLastLabel = -1;
        ASSERT_NO_THROW(LoadDocumentBytes(*d, Bytes(bytes)));
        EXPECT_EQ(d->m_pPeakParams->dblDipG1Mean, 61.5);
        EXPECT_EQ(g_nLastPeakSettingsFlag, 0);
        EXPECT_EQ(g_LastPeakSettings.F(0), 9.0f);
        EXPECT_EQ(d->m_nDataKind, version == 3 ? 1 : -2);
    }
}

// The verdict kept with the fit travels at the file's end. A file of the earlier layout (it ends at
// its item list) reads as a fit asked for by hand; a later program's longer part is read as far as
// this one knows it; a part whose length does not fit the file is refused and changes nothing.
TEST_F(DocFileTest, TheVerdictTravelsAfterTheItemList) {
    auto a = FittedDocument();
    FitVerdict& kept = *a->m_pFitVerdict;
    kept.automatic = true;
    kept.refits = 2;
    kept.populationTried = true;
    kept.shapeFound = true;
    kept.triedAt = 55.5;
    kept.foldedAtG2 = 160.25;
    const auto stored = StoreDocumentBytes(*a);
    const std::string good(stored.begin(), stored.end());
    std::string later = good;  // eight more bytes of values this program does not know
    const int32_t longer = 52;
    std::memcpy(later.data() + later.size() - 44 - 4, &longer, 4);
    later += std::string(8, '\x5A');
    std::string tooLong = good;
    const int32_t beyond = 45;
    std::memcpy(tooLong.data() + tooLong.size() - 44 - 4, &beyond, 4);

    struct Case {
        const char* what;
        std::string bytes;
        bool opens, automatic;
    };
    const Case cases[] = {
        {"as written", good, true, true},
        {"earlier layout", good.substr(0, good.size() - kVerdictPart), true, false},
        {"a later program's part", later, true, true},
        {"length beyond the file", tooLong, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = ScrambledDocument();
        d->m_pFitVerdict->automatic = true;
        const std::vector<unsigned char> before = d->SnapshotCopies();
        if (!c.opens) {
            EXPECT_ANY_THROW(LoadDocumentBytes(*d, Bytes(c.bytes)));
            EXPECT_EQ(d->SnapshotCopies(), before);
            continue;
        }
        ASSERT_NO_THROW(LoadDocumentBytes(*d, Bytes(c.bytes)));
        const FitVerdict& v = *d->m_pFitVerdict;
        EXPECT_EQ(v.automatic, c.automatic);
        EXPECT_EQ(v.refits, c.automatic ? 2 : 0);
        EXPECT_EQ(v.populationTried, c.automatic);
        EXPECT_EQ(v.shapeFound, c.automatic);
        EXPECT_EQ(v.triedAt, c.automatic ? 55.5 : 0.0);
        EXPECT_EQ(v.foldedAtG2, c.automatic ? 160.25 : 0.0);
        EXPECT_EQ(d->m_pPeakParams->dblDipG1Mean, a->m_pPeakParams->dblDipG1Mean);
    }
}

// The model dialog section: the reader opens the stored dialog before it gives it its values
// (the two-cycle dialog only when it has no window yet); codes without values store none.
TEST_F(DocFileTest, ModelDialogValuesTravelWithTheirCode) {
    std::vector<int> opened;
    std::vector<DialogFileValue> given;
    bool twoCycleWindow = false;
    static int argc = 1;
    static char name[] = "test_document";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    // Stand-in dialogs: opening one records its code; the two-cycle one may already have a window.
    struct StandIn : platform::CTableDialog {
        StandIn(CTarlonDoc& d, int c) : doc(d), code(c) {}
        void Open() { CreateWindowFromTable({}, "stand-in", 20, 20); }
        CTarlonDoc& doc;
        int code;
    };
    for (const int code : {1200, 3100}) {
        ModelDialogKind kind;
        kind.make = [code](CTarlonDoc& d) { return new StandIn(d, code); };
        kind.open = [&](platform::CTableDialog& dlg) {
            auto& s = static_cast<StandIn&>(dlg);
            opened.push_back(s.code);
            s.doc.SetCurrentModelCode(s.code);
        };
        kind.fileValues = [](platform::CTableDialog& dlg, std::vector<DialogFileValue>& values) {
            values.assign(std::strlen(DialogValueKinds(static_cast<StandIn&>(dlg).code)), DialogFileValue{});
            values[0].f = 61.25f;
            if (values.size() > 1) values.back().i = 2;
            return true;
        };
        kind.takeFileValues = [&](platform::CTableDialog&, const std::vector<DialogFileValue>& values) { given = values; };
        RegisterModelDialog(code, kind);
    }

    auto a = std::make_unique<CTarlonDoc>();
    a->m_bAutoDelete = false;
    const std::size_t plain = StoreDocumentBytes(*a).size();  // ModelCode 0
    a->m_pCurrentModel[1] = 4100;
    EXPECT_EQ(StoreDocumentBytes(*a).size(), plain);

    for (const int code : {3100, 1200, 1200}) {
        SCOPED_TRACE(code);
        a->m_pCurrentModel[0] = 1;
        a->m_pCurrentModel[1] = static_cast<int16_t>(code);
        const auto bytes = StoreDocumentBytes(*a);
        EXPECT_EQ(bytes.size(), plain + 4 * std::strlen(DialogValueKinds(code)));
        opened.clear();
        given.clear();
        auto d = std::make_unique<CTarlonDoc>();
        d->m_bAutoDelete = false;
        if (twoCycleWindow) static_cast<StandIn*>(d->ModelDialog(1200))->Open();
        LoadDocumentBytes(*d, bytes);
        EXPECT_EQ(opened, twoCycleWindow ? std::vector<int>{} : std::vector<int>{code});
        ASSERT_EQ(given.size(), std::strlen(DialogValueKinds(code)));
        EXPECT_EQ(given[0].f, 61.25f);
        if (given.size() > 1) {
            EXPECT_EQ(given.back().i, 2);
        }
        EXPECT_EQ(d->m_pCurrentModel[0], 1);
        EXPECT_EQ(d->m_pCurrentModel[1], code);
        if (code == 1200) twoCycleWindow = true;
    }
}

// The objects-only form the region files use: header, flag 1, the draw objects, an empty item
// list; reading appends the objects to those already in the list.
TEST_F(DocFileTest, ObjectsOnlyFormCarriesTheDrawObjects) {
    auto a = std::make_unique<CTarlonDoc>();
    a->m_bAutoDelete = false;
    auto* rect = new CDrawRect(platform::CRect(10, 400, 60, 20));
    // The record finds the rectangle's region slot and takes its channels from the statistics.
    a->m_rcP1Regions[3] = rect->m_rcPosition;
    a->m_pRegionStats->R1LowChan[3] = 12;
    a->m_pRegionStats->R1HighChan[3] = 57;
    auto* poly = new CDrawPoly(platform::CRect(0, 0, 10, 10));
    poly->SetPoints({QPoint(1, 1), QPoint(40, 5), QPoint(20, 30), QPoint(1, 1)});
    poly->m_nRegion = 2;
    rect->m_pOwnerDoc = poly->m_pOwnerDoc = a.get();
    a->m_objects = {rect, poly};

    g_bSaveObjectsOnly = 1;
    const auto v = StoreDocumentBytes(*a);
    g_bSaveObjectsOnly = 0;
    const std::string b(v.begin(), v.end());
    EXPECT_EQ(I32At(b, kHeaderBytes), 1);
    EXPECT_EQ(b.substr(kHeaderBytes + 4, 2), std::string("\x02\x00", 2));
    EXPECT_EQ(I32At(b, b.size() - 4), 0);
    EXPECT_LT(b.size(), 1000u);

    auto d = std::make_unique<CTarlonDoc>();
    d->m_bAutoDelete = false;
    d->m_objects.push_back(new CDrawRect(platform::CRect(0, 0, 1, 1)));
    LoadDocumentBytes(*d, v);
    EXPECT_EQ(g_bLoadedObjectsOnly, 1);
    ASSERT_EQ(d->m_objects.size(), 3u);
    auto it = std::next(d->m_objects.begin());
    auto* r = dynamic_cast<CDrawRect*>(*it);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_nRegion, 3);
    EXPECT_EQ(r->m_nHighChannel, 57);
    EXPECT_EQ(r->m_pOwnerDoc, d.get());
    auto* p = dynamic_cast<CDrawPoly*>(*std::next(it));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_nPointCount, 4);
    EXPECT_EQ(p->m_pPoints[2], QPoint(20, 30));
}

// A polygon record says which two-parameter region it is: the region and its vertices change
// only once the whole file has been read. A file cut short (found by fuzzing: it once moved the
// current region from 0 to 3 before it was refused) leaves them as they were.
TEST_F(DocFileTest, PolygonRegionsChangeOnlyWhenTheWholeFileIsRead) {
    auto d = std::make_unique<CTarlonDoc>();
    d->m_bAutoDelete = false;
    d->Current_P2Region = 0;
    const auto vertices = d->m_vtxP2Regions;
    const std::string cut = testsupport::SharedDataFile("fuzz/region-file-half-applied.trln");
    boxes.clear();
    EXPECT_FALSE(ReadDocumentFile(*d, cut));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find(cut), std::string::npos) << boxes.last();
    EXPECT_EQ(d->Current_P2Region, 0);
    EXPECT_EQ(std::memcmp(&d->m_vtxP2Regions, &vertices, sizeof vertices), 0);
    EXPECT_EQ(d->PolyObject_Vertex_Count[3], 0);
    EXPECT_TRUE(d->m_objects.empty());

    // The same records read whole: a polygon of region 3 then a damaged second object. The first
    // one's region must not survive the refusal either.
    auto a = std::make_unique<CTarlonDoc>();
    a->m_bAutoDelete = false;
    auto* poly = new CDrawPoly(platform::CRect(0, 0, 10, 10));
    poly->SetPoints({QPoint(1, 1), QPoint(40, 5), QPoint(20, 30), QPoint(1, 1)});
    poly->m_pOwnerDoc = a.get();
    a->m_objects = {poly};
    g_bSaveObjectsOnly = 1;
    const auto one = StoreDocumentBytes(*a);
    g_bSaveObjectsOnly = 0;
    const std::string whole(one.begin(), one.end());
    // The region slot of the record, after the object header: found, then set to 3.
    const std::size_t slotAt = whole.find(std::string("CDrawPoly")) + 9 + 4 * 4 + 2 + 4 + 8 + 4 + 2 + 4 + 4 + 4 + 2 + 2 + 4;
    std::string three = whole;
    const int32_t slot = 3;
    std::memcpy(three.data() + slotAt, &slot, 4);
    const std::string path = dir.file("regions.trln");
    WriteFileBytes(path, three);
    ASSERT_TRUE(ReadDocumentFile(*d, path));
    EXPECT_EQ(d->Current_P2Region, 3);
    EXPECT_EQ(d->PolyObject_Vertex_Count[3], 4);

    d->Current_P2Region = 1;
    const auto held = d->m_vtxP2Regions;
    std::string two = three;  // the count says two objects; the second is cut off
    two[kHeaderBytes + 4] = 2;
    WriteFileBytes(path, two.substr(0, two.size() - 4) + std::string("\xFF\xFF", 2));
    boxes.clear();
    EXPECT_FALSE(ReadDocumentFile(*d, path));
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_EQ(d->Current_P2Region, 1);
    EXPECT_EQ(std::memcmp(&d->m_vtxP2Regions, &held, sizeof held), 0);
    for (CDrawObj* o : d->m_objects) o->Remove();
    d->m_objects.clear();
}

// Opening through the document's own open path: the file is read from its temporary copy, and a
// refused file gives one message that names the file the user chose, not the copy.
TEST_F(DocFileTest, OpenDocumentReadsTheCopyAndNamesTheChosenFileOnRefusal) {
    TempDir program;
    setenv("TARLON_PROGRAM_DIR", program.path().c_str(), 1);
    InstallDocumentFile();
    TarlonApp().m_nAnalysisDocs = 0;
    g_bCloseAllPrevAsked = 1;

    auto a = FittedDocument();
    const std::string path = dir.file("Run 12.trln");
    ASSERT_TRUE(WriteDocumentFile(*a, path));
    auto d = std::make_unique<CTarlonDoc>();
    d->m_bAutoDelete = false;
    ASSERT_TRUE(d->OnOpenDocument(path));
    EXPECT_EQ(d->m_pPeakParams->dblDipG1Mean, a->m_pPeakParams->dblDipG1Mean);
    EXPECT_EQ(d->m_bOpenedFromFile, 1);
    EXPECT_TRUE(d->m_strOpeningPath.empty());

    const std::string broken = dir.file("broken.trln");
    WriteFileBytes(broken, ReadFileBytes(path).substr(0, 5000));
    auto e = std::make_unique<CTarlonDoc>();
    e->m_bAutoDelete = false;
    boxes.clear();
    EXPECT_FALSE(e->OnOpenDocument(broken));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find(broken), std::string::npos) << boxes.last();
    EXPECT_EQ(boxes.last().find("tmp_trln_dir"), std::string::npos) << boxes.last();

    DocumentShell() = DocumentShellHooks{};
    g_bCloseAllPrevAsked = 0;
    unsetenv("TARLON_PROGRAM_DIR");
}

// A two-parameter source (data mode 'S') keeps its histogram and file name in the shared blocks:
// the writer takes them from there, and the reader puts them into the document's copies.
TEST_F(DocFileTest, DataModeSWritesTheSharedHistogramAndFileName) {
    auto a = std::make_unique<CTarlonDoc>();
    a->m_bAutoDelete = false;
    a->m_pHistData->TotalEvents = 10;
    TextCopy(a->m_pDataFileInfo->DataFileTitle, "copy.fcs");
    cHistData_Saved.TotalEvents = 98765;
    cHistData_Saved.Histogram2D[128 * 5 + 7] = 321;
    TextCopy(cDataFileInfo_Saved.DataFileTitle, "shared.fcs");
    cDataFileInfo_Saved.DataMode = 'S';
    const auto bytes = StoreDocumentBytes(*a);
    cDataFileInfo_Saved.DataMode = 'D';
    cHistData_Saved.TotalEvents = 0;

    auto d = std::make_unique<CTarlonDoc>();
    d->m_bAutoDelete = false;
    LoadDocumentBytes(*d, bytes);
    EXPECT_EQ(d->m_pHistData->TotalEvents, 98765);
    EXPECT_EQ(d->m_pHistData->Histogram2D[128 * 5 + 7], 321);
    EXPECT_STREQ(d->m_pDataFileInfo->DataFileTitle, "shared.fcs");
}

// All 32 annotations travel; the item table never carries this process's values out or a file's
// values in; export names from a file are plain names, never paths.
TEST_F(DocFileTest, AnnotationsAtCapacityTravelAndNamesFromTheFileArePlain) {
    auto a = FittedDocument();
    a->m_nLastLabel = kLabels - 1;
    for (int i = 0; i < kLabels; ++i) {
        TextCopy(a->m_szLabelText[i], "label " + std::to_string(i));
        a->m_ptLabel[i] = QPoint(10 * i, -i);
        a->m_nLabelAttr[2][i] = i;
    }
    for (int i = 1; i < kDocViewTableSize; ++i) g_DocViewTable[i] = 0x1000 + i;
    TextCopy(TarlonApp().m_szExportFileName, "../../etc/cron.d/x");
    TextCopy(TarlonApp().m_szExport1PFileName, "..");
    TextCopy(TarlonApp().m_szExport2PFileName, "sub\\2P.xls");
    const auto v = StoreDocumentBytes(*a);
    const std::string b(v.begin(), v.end());
    for (int i = 1; i < kDocViewTableSize; ++i) ASSERT_EQ(I32At(b, kHeaderBytes + 4 + 4 * (i - 1)), 0) << i;

    // A file from elsewhere whose item table holds values: none of them reach the program.
    std::string foreign = b;
    for (int i = 1; i < kDocViewTableSize; ++i) {
        const int32_t address = 0x00400000 + i;
        std::memcpy(foreign.data() + kHeaderBytes + 4 + 4 * (i - 1), &address, 4);
    }
    const std::string path = dir.file("labels.trln");
    WriteFileBytes(path, foreign);
    TextCopy(TarlonApp().m_szExport1PFileName, "1PData.xls");
    auto c = ScrambledDocument();
    ASSERT_TRUE(ReadDocumentFile(*c, path));
    for (int i = 1; i < kDocViewTableSize; ++i) ASSERT_EQ(g_DocViewTable[i], 0) << i;
    EXPECT_EQ(c->m_nLastLabel, kLabels - 1);
    EXPECT_STREQ(c->m_szLabelText[31], "label 31");
    EXPECT_EQ(c->m_ptLabel[31], QPoint(310, -31));
    EXPECT_EQ(c->m_nLabelAttr[2][17], 17);
    EXPECT_STREQ(TarlonApp().m_szExportFileName, ".._.._etc_cron.d_x");
    EXPECT_STREQ(TarlonApp().m_szExport1PFileName, "1PData.xls");  // ".." is no name: kept
    EXPECT_STREQ(TarlonApp().m_szExport2PFileName, "sub_2P.xls");
}
