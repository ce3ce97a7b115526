// Text histograms as labs have them: number lists and Partec files saved by spreadsheets and
// older programs (UTF-16 and UTF-8 with their byte-order marks, CR line ends, ';' between cells),
// opened with File, Open. Each opens with every count it holds, or is refused with one message
// naming it; and a text file is read whole whatever was done before it, also after an X
// projection of a correlated map.
#include <QApplication>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/hooks.h"
#include "gatingtest.h"
#include "support/dnahistfiles.h"
#include "view/tarlonview.h"

namespace {

using gatingtest::FileOpen;
using gatingtest::kData;
using testsupport::WriteFileBytes;

// The text in UTF-16 with its byte-order mark, in either byte order.
std::string Utf16(const std::string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (unsigned char ch : text) {
        // The test texts are ASCII but for the "ü" below (UTF-8 C3 BC, written as U+00FC).
        if (ch == 0xC3) continue;
        const unsigned code = ch == 0xBC ? 0xFCu : ch;
        const char hi = static_cast<char>(code >> 8), lo = static_cast<char>(code & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// A Partec histogram: nine header numbers (the ninth announcing the sample id line), the sample id,
// a 0 (no sample number line), then the counts, eight to a line.
std::string Partec(const std::vector<int>& counts, const std::string& id, const std::string& lineEnd) {
    std::string text = "1 2 3 4 5 6 7 8 1" + lineEnd + id + lineEnd + "0" + lineEnd;
    for (std::size_t i = 0; i < counts.size(); ++i) text += std::to_string(counts[i]) + (i % 8 == 7 ? lineEnd : " ");
    return text;
}

// 256 counts of one peak near channel 45.
std::vector<int> PeakCounts() {
    std::vector<int> counts(256);
    for (int c = 0; c < 256; ++c) counts[c] = 10 + std::max(0, 900 - 40 * (c - 45) * (c - 45));
    return counts;
}

class TextFiles : public FileOpen {
protected:
    void SetUp() override {
        FileOpen::SetUp();
        // The readers' own messages reach the screen, as the program connects them at its start.
        platform::ConnectEngineMessages();
        // Every file opens beside the ones before.
        g_bCloseAllPrevAsked = 1;
        g_bCloseAllPrevWindows = 0;
    }
    void TearDown() override {
        FileOpen::TearDown();
        SetEngineMessageSink({});
    }
    // The counts of a document as the reader handed them to the analysis.
    static std::vector<int> CountsOf(const CTarlonDoc* doc) {
        std::vector<int> counts;
        for (int i = 1; i <= doc->m_pHistData->NumChannelsUsed; ++i)
            counts.push_back(static_cast<int>(doc->m_pHistData->InputHistogram(i)));
        return counts;
    }
};

}  // namespace

// Each file through File, Open with its type: the counts it holds, in order (a plain list keeps
// its last number out of the count), and the Partec sample id; or one message that names the file.
TEST_F(TextFiles, SavedTextsOpenWithEveryCountAndOthersAreRefusedByName) {
    const std::vector<int> peak = PeakCounts();
    struct Case {
        const char* name;
        const char* filter;
        std::string bytes;
        std::vector<int> counts;  // empty: refused
        const char* id;           // the sample id, or the end of the refusal
    };
    const std::vector<Case> cases = {
        // Spreadsheets' "Unicode text": UTF-16 with tabs and CR-LF.
        {"unicode-le.txt", "ASCII (*)", Utf16("10\t20\t30\r\n40\t50\r\n", false), {10, 20, 30, 40}, ""},
        {"unicode-be.txt", "ASCII (*)", Utf16("10\r\n20\r\n30\r\n40\r\n", true), {10, 20, 30}, ""},
        {"partec-utf16.txt", "PARTEC (*)", Utf16(Partec(peak, "Probe M\xC3\xBCller", "\r\n"), false), peak,
         "Probe M\xC3\xBCller"},
        // A UTF-8 byte-order mark before a one-line and a several-line list: the first count is 10.
        {"bom-line.txt", "ASCII (*)", "\xEF\xBB\xBF" "10 20 30 40\r\n", {10, 20, 30}, ""},
        {"bom-lines.txt", "2Vorn (*)", "\xEF\xBB\xBF" "10\r\n20\r\n30\r\n40\r\n", {10, 20, 30}, ""},
        // Cells separated by ';'; lines ended by CR alone.
        {"semicolons.csv", "ASCII (*)", "10;20;30\r\n40;50\r\n", {10, 20, 30, 40}, ""},
        {"partec-cr.txt", "PARTEC (*)", Partec(peak, "Yeast G1", "\r"), peak, "Yeast G1"},
        {"list-cr.txt", "ASCII (*)", "7\r8\r9\r10\r", {7, 8, 9}, ""},
        // The same with a line end another program added at the very end.
        {"partec-cr-lf.txt", "PARTEC (*)", Partec(peak, "Yeast G1", "\r") + "\n", peak, "Yeast G1"},
        {"partec-cr-crlf.txt", "PARTEC (*)", Partec(peak, "Yeast G1", "\r") + "\r\n", peak, "Yeast G1"},
        {"list-cr-lf.txt", "ASCII (*)", "7\r8\r9\r10\r\n", {7, 8, 9}, ""},
        // A count written with an exponent is its value.
        {"exponent.txt", "ASCII (*)", "4e2 1.5E+03 12 0\n", {400, 1500, 12}, ""},
        // A count written as a whole decimal is its value; a 0x1A byte ends the text.
        {"whole-decimals.csv", "ASCII (*)", "10,0;20,0;30,00\r\n40;5e1\r\n", {10, 20, 30, 40}, ""},
        {"whole-decimals-zero.csv", "ASCII (*)", "0,000;10,0000;20\r\n30;0\r\n", {0, 10, 20, 30}, ""},
        {"end-mark.txt", "ASCII (*)", "10 20 30 40\r\n\x1a" "junk 1.5", {10, 20, 30}, ""},
        // Refused, naming the line and what stands there: a count that is no whole number from
        // 0 to 2147483647, and a token with anything after its digits.
        {"big.txt", "ASCII (*)", "10\r\n3e9\r\n4294967296\r\n", {},
         "cannot be read as a ASCII file: line 2 holds \"3e9\", which is outside the counts 0 to 2147483647."},
        {"huge.txt", "2Vorn (*)", "9e18 1 2 3\r\n", {},
         "cannot be read as a 2Vorn file: line 1 holds \"9e18\", which is outside the counts 0 to 2147483647."},
        {"negative.txt", "ASCII (*)", "10 20\r\n-5 30\r\n", {},
         "cannot be read as a ASCII file: line 2 holds \"-5\", which is outside the counts 0 to 2147483647."},
        {"inf.txt", "ASCII (*)", "10 inf 30\r\n", {}, "cannot be read as a ASCII file: line 1 holds \"inf\", which is not a number."},
        {"nan.txt", "ASCII (*)", "10\r\n20\r\nnan\r\n40\r\n", {},
         "cannot be read as a ASCII file: line 3 holds \"nan\", which is not a number."},
        {"hex.txt", "ASCII (*)", "10 0x1A 30 40\r\n", {}, "cannot be read as a ASCII file: line 1 holds \"0x1A\", which is not a number."},
        {"fraction.txt", "ASCII (*)", "10 1.5 30 40\r\n", {}, "cannot be read as a ASCII file: line 1 holds \"1.5\", which is not a whole number."},
        {"decimal-commas.csv", "ASCII (*)", "0,5;10,5;20,5\r\n", {},
         "cannot be read as a ASCII file: line 1 holds \"0,5\", which is not a whole number."},
        // Counts written with a thousands separator in a ';' list: one or a thousand each?
        {"thousands.csv", "ASCII (*)", "1,000;2,000;3,000\r\n", {},
         "cannot be read as a ASCII file: line 1 holds \"1,000\", which may be read with the comma as a decimal mark "
         "or as a thousands separator; write the count without the comma."},
        {"two-marks.txt", "ASCII (*)", "\xEF\xBB\xBF\xEF\xBB\xBF" "10 20 30 40\r\n", {},
         "cannot be read as a ASCII file: line 1 holds \"U+FEFF 10\", which is not a number."},
        {"mark-inside.txt", "ASCII (*)", "10\r\n\xEF\xBB\xBF" "20\r\n30\r\n40\r\n", {},
         "cannot be read as a ASCII file: line 2 holds \"U+FEFF 20\", which is not a number."},
        {"lone-surrogate.txt", "ASCII (*)", std::string("\xFF\xFE" "1\0" "0\0\r\0\n\0" "2\0\x00\xD8" "0\0\r\0\n\0" "3\0" "0\0", 24), {},
         "cannot be read as a ASCII file: line 2 holds \"2?0\", which is not a number."},
        {"full-width.txt", "ASCII (*)", "\xEF\xBC\x91\xEF\xBC\x90 20 30 40\r\n", {},
         "cannot be read as a ASCII file: line 1 holds \"U+FF11 U+FF10\", which is not a number."},
        {"partec-bad.txt", "PARTEC (*)", "1 2 3 4 5 6 7 8 0\n0\n5 6 7x 8\n", {},
         "cannot be read as a PARTEC file: line 3 holds \"7x\", which is not a number."},
        // Refused: UTF-16 without its mark is named; prose in any encoding holds no numbers; a
        // list of nothing but separators holds no data.
        {"unmarked-utf16.txt", "ASCII (*)", Utf16("10 20 30\r\n", false).substr(2), {},
         "cannot be read as a ASCII file: it is text in UTF-16 without a byte-order mark."},
        {"notes-utf16.txt", "PARTEC (*)", Utf16("Sample A01\r\nstained 12 May\r\n", true), {},
         "cannot be read as a PARTEC file: not one line of it holds a number."},
        {"separators.txt", "ASCII (*)", " ;\t,\r\n;;\r\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.file(c.name);
        WriteFileBytes(path, c.bytes);
        const std::size_t before = Windows();
        boxes.clear();
        Open(path, c.filter);
        if (c.counts.empty()) {
            EXPECT_EQ(Windows(), before);
            ASSERT_EQ(boxes.count(), 1u) << boxes.last();
            const std::string said = c.id[0] ? path + " " + c.id : "No data is found in " + path;
            EXPECT_EQ(boxes.last(), said);
            continue;
        }
        ASSERT_EQ(Windows(), before + 1) << boxes.last();
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        const CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(CountsOf(doc), c.counts);
        EXPECT_STREQ(doc->m_pResultBlock->SampleTexts[0], c.id);
    }
}

// A correlated map opened, its X projection made, every window closed: a Partec file and the same
// counts as a plain list then open with all 256 counts and the Partec file's sample id, as they
// do in a fresh program.
TEST_F(TextFiles, ATextHistogramAfterAnXProjectionIsReadWhole) {
    const std::vector<int> peak = PeakCounts();
    const std::string partec = tmp.file("partec.txt");
    WriteFileBytes(partec, Partec(peak, "Yeast G1", "\r\n"));
    std::string list;
    for (int c : peak) list += std::to_string(c) + "\r\n";
    list += "0\r\n";  // the plain list's last number, not counted
    const std::string ascii = tmp.file("list.txt");
    WriteFileBytes(ascii, list);

    const std::string map = tmp.file("map.fcs");
    ASSERT_TRUE(testsupport::WriteCorrelatedMapFile(kData + "dna/brdu-Data.001", "FL3-A", "FL1-H", {}, map));
    Open(map);
    CTarlonDoc* mapDoc = Active();
    ASSERT_NE(mapDoc, nullptr) << boxes.last();
    ASSERT_EQ(mapDoc->m_pDataFileInfo->DataMode, 'C');
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_X_PROJECTION));
    ASSERT_NE(TarlonApp().OpenFrameDocument(mapDoc->m_pProjectionFrame), nullptr);
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_CLOSE_ALL_WINDOWS));
    Settle();
    ASSERT_EQ(Windows(), 0u);

    for (int round = 0; round < 2; ++round) {
        for (const auto& [path, filter, id] : {std::tuple{partec, "PARTEC (*)", "Yeast G1"}, std::tuple{ascii, "ASCII (*)", ""}}) {
            SCOPED_TRACE(path);
            boxes.clear();
            Open(path, filter);
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
            const CTarlonDoc* doc = Active();
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(doc->m_nMode, kModeDnaHistogram);
            EXPECT_EQ(CountsOf(doc), peak);
            EXPECT_STREQ(doc->m_pResultBlock->SampleTexts[0], id);
        }
    }
}
