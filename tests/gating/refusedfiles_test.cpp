// Files that must not open: a list-mode file without a single event, and a document written by a
// later program. Each gives one message naming it, and no window opens or changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/hooks.h"
#include "gatingtest.h"
#include "support/fcswriter.h"

using gatingtest::FileOpen;
using gatingtest::kData;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// A histogram file with one peak: a sample that opens.
std::string WriteSample(const std::string& path) {
    testsupport::FcsLayout layout;
    layout.mode = 'U';
    layout.params = {{"FL2-A", 32, 256}};
    std::vector<uint32_t> counts(256, 5);
    for (int c = 50; c < 70; ++c) counts[c] = 900;
    layout.histograms = {counts};
    return testsupport::WriteFcs(path, layout);
}

TEST_F(FileOpen, AListModeFileWithoutEventsGivesOneMessageNamingItAndNoWindow) {
    const std::string path = testsupport::WriteFcs(
        tmp.file("empty.fcs"), testsupport::ListModeSpec(3, 16, 1024, std::vector<std::vector<double>>{}));
    Open(path);
    EXPECT_EQ(Windows(), 0u);
    EXPECT_EQ(g_pParamSelDlg, nullptr);
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_NE(boxes.last().find(path), std::string::npos) << boxes.last();
    EXPECT_EQ(TarlonApp().m_nGatingDialogState, -1);
}

// List-mode float data ($DATATYPE F) are 32-bit values: a file that gives a parameter another
// width is refused with one message naming the parameter and its width, and nothing opens; float
// files of 32-bit parameters (a generated one and an instrument's) open the Parameter Selection.
TEST_F(FileOpen, FloatListModeDataOfAnotherWidthThan32BitsIsRefusedNamingTheParameter) {
    // The reader's own message reaches the screen, as the program connects it at its start.
    platform::ConnectEngineMessages();
    struct Disconnect {
        ~Disconnect() { SetEngineMessageSink({}); }
    } disconnect;
    std::vector<std::vector<double>> events;
    for (int e = 0; e < 500; ++e) events.push_back({100.0 + e % 400, 50.0 + e % 300, 7.0});
    struct Case {
        const char* name;
        std::vector<int> bits;
        const char* said;  // the message's beginning, or empty: the file opens
    };
    const Case cases[] = {
        {"float32.fcs", {32, 32, 32}, ""},
        {"float16.fcs", {32, 16, 32},
         "Float data ($DATATYPE F) need 32 bits per value, but parameter 2 (P2) has $P2B 16 in "},
        {"float8.fcs", {8, 32, 32}, "Float data ($DATATYPE F) need 32 bits per value, but parameter 1 (P1) has $P1B 8 in "},
        {"float64.fcs", {32, 32, 64}, "Float data ($DATATYPE F) need 32 bits per value, but parameter 3 (P3) has $P3B 64 in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FcsLayout layout = testsupport::ListModeSpec(3, 32, 1024, events);
        layout.dataType = 'F';
        for (std::size_t p = 0; p < c.bits.size(); ++p) layout.params[p].bits = c.bits[p];
        const std::string path = testsupport::WriteFcs(tmp.file(c.name), layout);
        boxes.clear();
        Open(path);
        if (c.said[0] == '\0') {
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
            ASSERT_NE(g_pParamSelDlg, nullptr);
            g_pParamSelDlg->ClickButton(platform::IDCANCEL);
            Settle();
            continue;
        }
        EXPECT_EQ(g_pParamSelDlg, nullptr);
        EXPECT_EQ(Windows(), 0u);
        ASSERT_EQ(boxes.count(), 1u) << boxes.last();
        EXPECT_EQ(boxes.last(), c.said + path);
    }
    // An instrument's float file.
    boxes.clear();
    Open(kData + "robust/MACSQuant_FCS2.0_float.fcs");
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_NE(g_pParamSelDlg, nullptr);
}

// File, Open makes room for the new file's window by minimising the others; a refused file opens
// none, and the window there was comes back as it was.
TEST_F(FileOpen, ARefusedFileLeavesTheEarlierWindowAsItWas) {
    Open(WriteSample(tmp.file("sample.fcs")));
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    platform::CChildFrame* window = TarlonApp().m_pMainWnd->Children().front();
    ASSERT_FALSE(window->isMinimized());
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 0;
    Open(testsupport::WriteFcs(tmp.file("empty.fcs"),
                               testsupport::ListModeSpec(3, 16, 1024, std::vector<std::vector<double>>{})));
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_EQ(Windows(), 1u);
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(FileOpen, ADocumentOfALaterVersionIsRefusedAndNothingChanges) {
    Open(WriteSample(tmp.file("sample.fcs")));
    ASSERT_EQ(Windows(), 1u) << boxes.last();
    CTarlonDoc* doc = Active();
    const std::string saved = tmp.file("sample.trln");
    ASSERT_TRUE(doc->SaveToFile(saved));
    const std::string bytes = ReadFileBytes(saved);
    // The version is the file's first field, a little-endian 16-bit number.
    ASSERT_EQ(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8, 307);

    // The close-previous-windows question was answered: the windows stay.
    g_bCloseAllPrevAsked = 1;
    g_bCloseAllPrevWindows = 0;
    for (const int version : {308, 32512}) {
        std::string later = bytes;
        later[0] = static_cast<char>(version & 0xFF);
        later[1] = static_cast<char>(version >> 8);
        const std::string path = tmp.file("later-" + std::to_string(version) + ".trln");
        WriteFileBytes(path, later);
        boxes.clear();
        TarlonApp().OpenExistingDocuments({path});
        Settle();
        EXPECT_EQ(Windows(), 1u) << version;
        EXPECT_EQ(Active(), doc) << version;
        ASSERT_EQ(boxes.count(), 1u) << version << ": " << boxes.last();
        EXPECT_NE(boxes.last().find(path), std::string::npos) << boxes.last();
        EXPECT_NE(boxes.last().find("newer"), std::string::npos) << boxes.last();
    }
}

}  // namespace
