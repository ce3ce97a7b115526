// Picture export and the picture Copy: one fitted histogram page rendered and written in every
// format, each file read back by a reader of its own; the BMP layout byte by byte; the report
// record; names; failures that must leave nothing behind; the clipboard's contents.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QScreen>

#include <Magick++.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "c-common/dib.h"
#include "c-common/picturefiles.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/engineroad.h"
#include "support/synthhist.h"
#include "support/tempdir.h"
#include "view/renderhooks.h"
#include "view/tarlonview.h"

namespace fs = std::filesystem;

namespace {

uint32_t Le32(const std::string& b, std::size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t Be32(const std::string& b, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 | static_cast<uint8_t>(b[at + 1]) << 16 |
           static_cast<uint8_t>(b[at + 2]) << 8 | static_cast<uint8_t>(b[at + 3]);
}
uint16_t Be16(const std::string& b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]));
}
float FloatAt(const std::string& b, std::size_t at) {
    const uint32_t u = Le32(b, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

class PictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_view";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        g_nNewDocMode = kModeDnaHistogram;
        g_bSuppressSavePrompt = 1;
        CTarlonApp& app = TarlonApp();
        app.ReadSettingsFile((std::string(TARLON_SOURCE_DIR) + "/res/Supervisor.ini").c_str());
        app.m_nBatchMode = 1;   // no name dialog unless a test asks for one
        g_bExportingAllFiles = 0;
        CTarlonView::SetScreenPage(20000.0f, 15000.0f);
        g_ExportPictureDir = dir.path().string();
        g_rcExportPicture = platform::CRect(0, 0, 640, 480);
        view = std::make_unique<CTarlonView>();
        view->resize(800, 600);
        doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        testsupport::StartEngineWithDefaultSettings();
        testsupport::HistogramSpec shape;
        shape.populations[0].g1Mean = 60.0;
        shape.populations[0].cv = 4.5;
        shape.populations[0].pctG1 = 58.0;
        shape.populations[0].pctS = 27.0;
        shape.populations[0].pctG2 = 15.0;
        shape.totalEvents = 30000.0;
        shape.seed = 11;
        testsupport::HandOverHistogram(testsupport::MakeHistogram(shape));
        EXPECT_TRUE(testsupport::FitModel(1).converged);
        app.StoreWorkBlocks();
        doc->StoreCoreState();
        doc->m_nMode = kModeDnaHistogram;
        doc->m_pHistData->NumChannels = 256;
        doc->m_strDocFileName = "Sample.Trln";
        doc->UpdateScales(true);
        view->AttachDocument(doc.get());
    }

    void TearDown() override {
        view.reset();
        doc.reset();
        CTarlonView::SetScreenPage(0, 0);
        TarlonApp().m_nBatchMode = 0;
        TheViewHooks().choosePictureFile = nullptr;
        TheViewHooks().startConverter = nullptr;
    }

    void ExportAs(const char* text) {
        std::snprintf(TarlonApp().m_szPictureExt, sizeof TarlonApp().m_szPictureExt, "%s", text);
        view->OnExportPictureOfCurrentFile();
    }

    testsupport::TempDir dir;
    std::unique_ptr<CTarlonView> view;
    std::unique_ptr<CTarlonDoc> doc;
};

// Each format from the same page, read back by a reader that is not our writer.
TEST_F(PictureTest, EveryFormatIsReadBackAtThePictureSize) {
    platform::ScriptedMessageBoxes boxes;
    struct Case { const char* text; const char* file; };
    // Each picture takes a number of its own: the record beside it is named by the number alone.
    const Case cases[] = {{"BMP", "Sample.0.BMP"}, {"clp", "Sample.1.CLP"}, {"JPG", "Sample.2.JPG"},
                          {"PCT", "Sample.3.PCT"}, {"PCX", "Sample.4.PCX"}, {"PNG", "Sample.5.PNG"},
                          {"PSD", "Sample.6.PSD"}, {"TIF", "Sample.7.TIF"}, {"WMF", "Sample.8.WMF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExportAs(c.text);
        const std::string path = dir.file(c.file);
        const std::string b = testsupport::ReadFileBytes(path);
        ASSERT_FALSE(b.empty());
        const std::string t = c.text;
        if (t == "BMP" || t == "JPG" || t == "PNG" || t == "TIF") {
            const QImage back(QString::fromStdString(path));
            ASSERT_FALSE(back.isNull());
            EXPECT_EQ(back.size(), QSize(640, 480));
        } else if (t == "PCX") {
            EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x0A);
            EXPECT_EQ(Le16(b, 8) - Le16(b, 4) + 1, 640);
            EXPECT_EQ(Le16(b, 10) - Le16(b, 6) + 1, 480);
        } else if (t == "PSD") {
            EXPECT_EQ(b.substr(0, 4), "8BPS");
            EXPECT_EQ(Be32(b, 14), 480u);
            EXPECT_EQ(Be32(b, 18), 640u);
        } else if (t == "PCT") {
            // 512 bytes of application header, the picture size word, then top, left, bottom, right.
            EXPECT_EQ(Be16(b, 518) - Be16(b, 514), 480);
            EXPECT_EQ(Be16(b, 520) - Be16(b, 516), 640);
        } else if (t == "WMF") {
            EXPECT_EQ(Le32(b, 0), 0x9AC6CDD7u);
            EXPECT_EQ(Le16(b, 10), 640);
            EXPECT_EQ(Le16(b, 12), 480);
            uint16_t sum = 0;
            for (int i = 0; i < 10; ++i) sum ^= Le16(b, 2 * i);
            EXPECT_EQ(Le16(b, 20), sum);
            EXPECT_EQ(Le32(b, 22 + 6), b.size() / 2 - 11);   // whole size in words after the placeable header
        } else if (t == "CLP") {
            EXPECT_EQ(Le16(b, 0), 0xC350);
            EXPECT_EQ(Le16(b, 2), 1);
            EXPECT_EQ(Le16(b, 4), 8);   // CF_DIB
            const uint32_t at = Le32(b, 10);
            EXPECT_EQ(Le32(b, 6), b.size() - at);
            EXPECT_EQ(Le32(b, at + 4), 640u);
            EXPECT_EQ(Le32(b, at + 8), 480u);
            EXPECT_EQ(Le16(b, at + 14), 8);
        }
        // Every picture of a cell-cycle document has its record beside it.
        std::string record = c.file;
        record.replace(record.size() - 3, 3, "DB1");
        EXPECT_EQ(fs::file_size(dir.file(record)), kReportRecordSize);
    }
    EXPECT_TRUE(boxes.messages().empty());
    // The nine pictures and their nine records: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 18);
}

// The three types whose names say how they are written: each exported file read back by the codec
// library's readers (none of them our writer for JPEG), and its own header bytes: "Progressive
// JPEG" is in progressive scans, "Tiff PackBits" is PackBits-compressed, PSD is readable.
TEST_F(PictureTest, JpegPsdAndTiffAreWrittenAsTheirNamesSay) {
    platform::ScriptedMessageBoxes boxes;
    Magick::InitializeMagick(nullptr);
    struct Case {
        const char* text;
        const char* file;
        const char* magick;
    };
    for (const Case& c : {Case{"JPG", "Sample.0.JPG", "JPEG"}, Case{"PSD", "Sample.1.PSD", "PSD"},
                          Case{"TIF", "Sample.2.TIF", "TIFF"}}) {
        SCOPED_TRACE(c.text);
        ExportAs(c.text);
        const std::string path = dir.file(c.file);
        const std::string b = testsupport::ReadFileBytes(path);
        ASSERT_FALSE(b.empty());
        Magick::Image back;
        try {
            back.read(path);
        } catch (const Magick::Exception& e) {
            ADD_FAILURE() << "the reader refuses " << c.file << ": " << e.what();
        }
        const std::string t = c.text;
        if (back.isValid()) {
            EXPECT_EQ(back.magick(), c.magick);
            EXPECT_EQ(back.columns(), 640u);
            EXPECT_EQ(back.rows(), 480u);
            if (t == "TIF") {
                EXPECT_EQ(back.compressType(), Magick::RLECompression);
            }
        }
        if (t == "JPG") {
            // A progressive frame (SOF2) and no baseline one (SOF0).
            EXPECT_NE(b.find("\xFF\xC2"), std::string::npos);
            EXPECT_EQ(b.find("\xFF\xC0"), std::string::npos);
        } else if (t == "TIF") {
            // The first directory's Compression tag (259) holds 32773, PackBits.
            const bool little = b.substr(0, 2) == "II";
            auto u16 = [&](std::size_t at) { return little ? Le16(b, at) : Be16(b, at); };
            auto u32 = [&](std::size_t at) { return little ? Le32(b, at) : Be32(b, at); };
            ASSERT_EQ(u16(2), 42);
            const std::size_t ifd = u32(4);
            int compression = -1;
            for (int k = 0; k < u16(ifd); ++k) {
                const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(k);
                if (u16(e) == 259) compression = u16(e + 8);
            }
            EXPECT_EQ(compression, 32773);
        } else {
            EXPECT_EQ(b.substr(0, 4), "8BPS");
            EXPECT_EQ(Be16(b, 4), 1);                         // version
            EXPECT_GE(Be16(b, 12), 3);                        // channels: red, green, blue
            EXPECT_EQ(Be16(b, 22), 8);                        // bits per channel
            EXPECT_EQ(Be16(b, 24), 3);                        // RGB colour mode
        }
    }
    EXPECT_TRUE(boxes.messages().empty());
}

// The screen-size item: greyed on a listed screen size, the screen's own size otherwise.
TEST_F(PictureTest, ScreenSizeItemExportsAtTheScreensSizeOnlyOnAnUnlistedScreen) {
    platform::ScriptedMessageBoxes boxes;
    const int keptScreen[4] = {g_rcScreen[0], g_rcScreen[1], g_rcScreen[2], g_rcScreen[3]};
    const int keptFlag = g_bNonStandardScreen;
    std::snprintf(TarlonApp().m_szPictureExt, sizeof TarlonApp().m_szPictureExt, "%s", "PNG");

    g_rcScreen[2] = 1024, g_rcScreen[3] = 768, g_bNonStandardScreen = 0;
    EXPECT_FALSE(view->QueryCommand(cmd::ID_PICTURE_SIZE_SCREEN1).enabled);

    g_rcScreen[2] = 1280, g_rcScreen[3] = 1024, g_bNonStandardScreen = 1;
    const platform::CCmdUI before = view->QueryCommand(cmd::ID_PICTURE_SIZE_SCREEN1);
    EXPECT_TRUE(before.enabled);
    EXPECT_EQ(before.checked, 0);
    ASSERT_TRUE(view->OnCmdMsg(cmd::ID_PICTURE_SIZE_SCREEN1));
    const QImage back(QString::fromStdString(dir.file("Sample.0.PNG")));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(1280, 1024));
    EXPECT_EQ(view->QueryCommand(cmd::ID_PICTURE_SIZE_SCREEN1).checked, 1);
    EXPECT_TRUE(boxes.messages().empty());

    std::copy(keptScreen, keptScreen + 4, g_rcScreen);
    g_bNonStandardScreen = keptFlag;
}

TEST_F(PictureTest, NamesCountUpAndComeFromTheAnalysisFile) {
    platform::ScriptedMessageBoxes boxes;
    ExportAs("png");
    ExportAs("PNG");
    EXPECT_TRUE(fs::exists(dir.file("Sample.0.PNG")));
    EXPECT_TRUE(fs::exists(dir.file("Sample.1.PNG")));
    EXPECT_STREQ(TarlonApp().m_szPictureExt, "PNG");
    // An unknown type text becomes JPG; a name from data is cleaned before it joins the folder.
    doc->m_strDocFileName = "run 7\\x";
    ExportAs("GIF");
    EXPECT_STREQ(TarlonApp().m_szPictureExt, "JPG");
    EXPECT_TRUE(fs::exists(dir.file("run_7_x.0.JPG")));
}

// The BMP layout against a hand-built file: 3 by 2 pixels at 4 bits (the report depth).
TEST(PictureBytes, BmpFileHeaderAndPackedBitmap) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    const auto dib = ccommon::DibFromBitmap(img, ccommon::BI_RGB, 0, {}, ccommon::kReportPictureType);
    ASSERT_TRUE(dib);
    const auto bmp = ccommon::BmpFileBytes(*dib);
    ASSERT_TRUE(bmp);
    // 14 + 40 (header) + 16 x 4 (colours) + 2 rows of 4 bytes = 126; the bits at 118.
    const uint8_t head[] = {'B', 'M', 126, 0, 0, 0, 0, 0, 0, 0, 118, 0, 0, 0,
                            40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0};
    ASSERT_EQ(bmp->size(), 126u);
    for (std::size_t i = 0; i < sizeof head; ++i) EXPECT_EQ((*bmp)[i], head[i]) << "byte " << i;
    EXPECT_TRUE(std::equal(dib->begin(), dib->end(), bmp->begin() + 14));
    const QImage back = QImage::fromData(QByteArray(reinterpret_cast<const char*>(bmp->data()), 126), "BMP");
    ASSERT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(back.pixel(2, 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(PictureBytes, ReportRecordLayout) {
    std::memset(&cDataFileInfo_Saved, 0, sizeof cDataFileInfo_Saved);
    std::memcpy(cDataFileInfo_Saved.DataFileShortName, "SAMPLE~1.FCS", 12);
    std::memcpy(cResultBlock_Saved.SampleTitle, "ABCDEFGHIJKLMNOPQRSTUVWXY", 25);   // exactly 25
    cModelSets_Saved.iStatsSlot = 2;
    std::memset(cModelSets_Saved.SlotCodeText(2), 0, 16);
    std::memcpy(cModelSets_Saved.SlotCodeText(2), "Diploid", 7);
    cCycleStats_Saved.Row(1) = 4.5;
    cCycleStats_Saved.TotalCells = 30000;
    cCycleStats_Saved.dblRowChiSquare = 1.25;
    cModelStats_Saved.col(1, 2) = 10.0;   // block 1 with flag 0: columns 1 and 7
    cModelStats_Saved.col(7, 2) = 12.0;
    cModelStats_Saved.col(0, 2) = 95.0;   // block 2: columns 0 and 6
    cModelStats_Saved.col(6, 2) = 10.0;
    cModelStats_Saved.SlotMinMax[6] = 3.0;
    cModelStats_Saved.SlotMinMax[7] = 4.0;

    const auto r0 = BuildReportRecord(0, 10, 20, 600, 400);
    const std::string b(r0.begin(), r0.end());
    ASSERT_EQ(b.size(), 3720u);
    EXPECT_EQ(b.substr(0, 3084), std::string(3084, ' '));
    EXPECT_EQ(b.substr(3084, 12), "SAMPLE~1.FCS");
    EXPECT_EQ(b.substr(3096, 25), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(b.substr(3121, 16), "Diploid         ");
    EXPECT_FLOAT_EQ(FloatAt(b, 3137), 4.5f);
    for (std::size_t zero : {3169u, 3205u, 3237u, 3269u, 3433u}) EXPECT_EQ(FloatAt(b, zero), 0.0f) << zero;
    EXPECT_EQ(static_cast<int32_t>(Le32(b, 3297)), 30000);
    // Block 1: low clamped to 0, high 22, limits pair 3. Block 2: high clamped to 100.
    EXPECT_FLOAT_EQ(FloatAt(b, 3305), 0.0f);
    EXPECT_FLOAT_EQ(FloatAt(b, 3309), 22.0f);
    EXPECT_FLOAT_EQ(FloatAt(b, 3313), 3.0f);
    EXPECT_FLOAT_EQ(FloatAt(b, 3317), 4.0f);
    EXPECT_FLOAT_EQ(FloatAt(b, 3321 + 4), 100.0f);
    // Blocks 7 and 8 are -1 with the flag clear; blocks 1 and 2 with it set.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(FloatAt(b, 3305 + 96 + 4 * i), -1.0f);
    const auto r1 = BuildReportRecord(1, 10, 20, 600, 400);
    const std::string a(r1.begin(), r1.end());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(FloatAt(a, 3305 + 4 * i), -1.0f);
    EXPECT_FLOAT_EQ(FloatAt(a, 3305 + 32 + 4), 22.0f);   // block 3 now holds columns 1 and 7
    EXPECT_FLOAT_EQ(FloatAt(b, 3437), 1.25f);
    EXPECT_EQ(Le16(b, 3441), 10);
    EXPECT_EQ(Le16(b, 3447), 400);
    EXPECT_EQ(b.substr(3449), std::string(271, ' '));
}

// A folder that is missing, or a chosen place that cannot take a file: a message, no file.
TEST_F(PictureTest, UnwritablePlaceGivesAMessageAndLeavesNothing) {
    platform::ScriptedMessageBoxes boxes;
    const std::string missing = dir.file("gone");
    g_ExportPictureDir = missing;
    ExportAs("PNG");
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_EQ(boxes.messages()[0].text, "Unable to locate " + missing + ".\nSwitch to " + missing +
                                            " as the Picture Output directory.");
    EXPECT_FALSE(fs::exists(missing));

    g_ExportPictureDir = dir.path().string();
    TarlonApp().m_nBatchMode = 0;
    TheViewHooks().choosePictureFile = [&](const std::string&, const std::string&, int) {
        return dir.file("no/such/folder/pic.PNG");
    };
    ExportAs("PNG");
    ASSERT_GE(boxes.messages().size(), 3u);
    EXPECT_NE(boxes.messages()[1].text.find("pic.PNG Can not be written."), std::string::npos);
    EXPECT_EQ(boxes.messages()[2].text, "Error saving Picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

// The report picture: a BMP under the .PCX name, its record, then the converter makes a PCX.
TEST_F(PictureTest, ReportPictureIsConvertedByTheConverter) {
    platform::ScriptedMessageBoxes boxes;
    TarlonApp().m_nBatchMode = 0;
    TheViewHooks().choosePictureFile = [&](const std::string&, const std::string&, int type) {
        EXPECT_EQ(type, ccommon::kPictureReport);
        return dir.file("rep");
    };
    std::string started;
    TheViewHooks().startConverter = [&](const std::string&, const std::string& picture) {
        started = picture;
        return QProcess::execute(QStringLiteral(TARLON_DIBTOPCX), {QString::fromStdString(picture)}) == 0;
    };
    view->OnExportPictureDreportPcx();
    EXPECT_EQ(started, dir.file("rep.PCX"));
    EXPECT_EQ(g_rcExportPicture.Height(), 479);
    EXPECT_EQ(TarlonApp().m_rcExportPicture[3], 480);
    EXPECT_STREQ(TarlonApp().m_szPictureExt, "PCX");
    const std::string b = testsupport::ReadFileBytes(dir.file("rep.PCX"));
    ASSERT_GT(b.size(), 128u);
    EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x0A);
    EXPECT_EQ(Le16(b, 8) + 1, 640);
    EXPECT_EQ(Le16(b, 10) + 1, 480);
    EXPECT_EQ(fs::file_size(dir.file("rep.DB1")), kReportRecordSize);
    // Only the command line was shown: no error.
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_NE(boxes.messages()[0].text.find("dibtopcx " + dir.file("rep.PCX")), std::string::npos);
}

TEST_F(PictureTest, CopyPutsScreenSizedBitmapDibAndText) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    g_rcScreen[2] = 0;
    g_rcScreen[3] = 0;
    g_rcExportPicture = platform::CRect(0, 0, 2048, 1536);
    // The panel copied is that of the window's own document.
    CTarlonDoc& shown = *view->GetDocument();
    shown.m_pRegionStats->PanelLineCount = 0;
    g_nCurrentExportType = 3;   // the depth follows the export type in force (15 would give 4 bits)
    view->OnEditCopy();
    const QMimeData* data = clipboard->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), screen);
    const QByteArray bmp = data->data(QStringLiteral("image/bmp"));
    ASSERT_GT(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(Le16(bmp.toStdString(), 28), 8);   // a picture's depth: 8 bits
    EXPECT_FALSE(data->hasText());
    EXPECT_EQ(g_rcExportPicture.Width(), 2048);
    EXPECT_EQ(g_nCopiedRegionKind, 0);

    // With result lines the text comes too, ending in a space.
    shown.m_pRegionStats->PanelLineCount = 2;
    std::snprintf(shown.m_pResultBlock->PanelLines(1), 80, "%s", "DIPLOID  CYCLE");
    std::snprintf(shown.m_pResultBlock->PanelLines(2), 80, "%s", "G0/G1  58.0 %");
    view->OnEditCopy();
    EXPECT_EQ(clipboard->mimeData()->text(), QStringLiteral("DIPLOID  CYCLE\nG0/G1  58.0 %\n "));
}

}  // namespace
