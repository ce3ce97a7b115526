// Readers of the instrument files: plain number lists, Partec, Tolvane text and binary, Skatron,
// and the file types that are not read. Each from a small generated file.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "input/instrumentreaders.h"
#include "inputtest.h"
#include "support/synthhist.h"

namespace {

class Readers : public inputtest::InputTest {
protected:
    // Writes bytes to a file of the temporary folder and points the engine at it.
    std::string File(const std::string& name, const std::string& bytes, const char* type) {
        const std::string path = dir.file(name);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        UseFile(path, type);
        SetReadStatus("NoError");
        messages.clear();
        return path;
    }
    static std::string Numbers(int n, int first, const char* sep) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += std::to_string(first + i);
            s += sep;
        }
        return s;
    }
    static float Channel(int c) { return RawHistogram(c + 1); }
    static void Le16(std::string& b, std::size_t at, uint16_t v) {
        b[at] = static_cast<char>(v & 0xff);
        b[at + 1] = static_cast<char>(v >> 8);
    }
};

TEST_F(Readers, PlainListLeavesItsLastNumberUncounted) {
    File("four.txt", "10 20 30 40", "ASCII");
    cPartec2D();
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cDataFileInfo.DataMode, 'U');
    EXPECT_EQ(cHistData.NumChannels, 3);
    EXPECT_EQ(Channel(0), 10.0f);
    EXPECT_EQ(Channel(2), 30.0f);
    EXPECT_EQ(Channel(3), 40.0f);  // kept after the counted channels
    EXPECT_EQ(cFitWeights.FitWeight(3), 2.0);

    // 1000 numbers: 999 counted, pairs summed into 512 channels; the last count stands alone in
    // channel 499 and the trailer is summed nowhere.
    File("thousand.txt", Numbers(1000, 0, ",\t"), "2Vorn");
    cPartec2D();
    EXPECT_EQ(cHistData.NumChannels, 512);
    EXPECT_EQ(Channel(0), 0.0f + 1.0f);
    EXPECT_EQ(Channel(499), 998.0f);
    EXPECT_EQ(Channel(500), 0.0f);
    EXPECT_EQ(Channel(511), 0.0f);

    // CR-LF line ends read as LF, and a 0x1A byte ends the data.
    File("crlf.txt", "10\r\n20\r\n30\r\n40\r\n\x1a" "99 99 99", "ASCII");
    cPartec2D();
    EXPECT_EQ(cHistData.NumChannels, 3);
    EXPECT_EQ(Channel(3), 40.0f);
    EXPECT_EQ(Channel(4), 0.0f);

    // More than 4096 counts: a warning, and the first 4096 in 512 channels of 8.
    File("long.txt", Numbers(5000, 1, "\n"), "ASCII");
    cPartec2D();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Data Channel > 4096 in "), std::string::npos);
    EXPECT_NE(messages[0].find("Only first 4096 Channel will be processed."), std::string::npos);
    EXPECT_EQ(cHistData.NumChannels, 512);
    EXPECT_EQ(Channel(511), 4089.0f + 4090 + 4091 + 4092 + 4093 + 4094 + 4095 + 4096);

    // Nothing to count: "Abort" and a message naming the file.
    for (const char* content : {"", "7", "\x1a 1 2 3"}) {
        const std::string path = File("none.txt", content, "ASCII");
        cPartec2D();
        EXPECT_STREQ(ReadStatus, "Abort");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "No data is found in " + path);
        EXPECT_EQ(cHistData.NumChannels, 0);
    }
}

// A list that is a whole histogram (a power of two of counts, 64 or more) is read whole: its last
// count is the top channel's. Any other length keeps the last number out as the list's trailer,
// also a histogram followed by one number more.
TEST_F(Readers, PlainListOfAWholeHistogramCountsItsLastNumber) {
    const struct {
        int numbers;
        int channels;
        int lastChannel;      // the highest channel holding counts
        float lastChannelIs;  // its value (the numbers are 1, 2, 3, ...)
    } cases[] = {
        {64, 64, 63, 64.0f},       {128, 128, 127, 128.0f},   {256, 256, 255, 256.0f},
        {512, 512, 511, 512.0f},   {65, 64, 63, 64.0f},       {257, 256, 255, 256.0f},
        {513, 512, 511, 512.0f},   {32, 31, 30, 31.0f},       {255, 254, 253, 254.0f},
        {1024, 512, 511, 2047.0f}, {1025, 512, 511, 2047.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numbers);
        File("list.txt", Numbers(c.numbers, 1, "\r\n"), "ASCII");
        cPartec2D();
        EXPECT_STREQ(ReadStatus, "NoError");
        EXPECT_EQ(cHistData.NumChannels, c.channels);
        EXPECT_EQ(Channel(0), c.channels == 512 && c.numbers > 513 ? 3.0f : 1.0f);
        EXPECT_EQ(Channel(c.lastChannel), c.lastChannelIs);
        // Past the channels: the trailer where there is one, else nothing.
        if (c.channels < 512) {
            EXPECT_EQ(Channel(c.channels), c.numbers > c.channels ? static_cast<float>(c.numbers) : 0.0f);
        }
    }
}

TEST_F(Readers, PartecHeaderSampleTextsAndCounts) {
    File("p.txt", "1 2 3,4\t5 6 7 8 1\nSample-Id 7\n1\nNo. 42\n5 6 7\n", "PARTEC");
    cPartec2D();
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_STREQ(SampleTexts[0], "Sample-Id 7");
    EXPECT_STREQ(SampleTexts[1], "No. 42");
    EXPECT_EQ(cHistData.NumChannels, 3);  // every count is counted
    EXPECT_EQ(Channel(2), 7.0f);
    // Without sample lines (ninth number and the flag 0).
    File("q.txt", "1 2 3 4 5 6 7 8 0\n0\n9 8\n", "PARTEC");
    for (auto& t : SampleTexts) TextClear(t);  // as the reset of every read does
    cPartec2D();
    EXPECT_STREQ(SampleTexts[0], "");
    EXPECT_EQ(cHistData.NumChannels, 2);
    EXPECT_EQ(Channel(0), 9.0f);
}

TEST_F(Readers, TolvaneParamFormMarkersAndPairAverages) {
    File("t512.txt", "ID-1\r\nPARAM. 1P512\r\n\r\n" + Numbers(512, 1, " "), "TOLVA");
    cTolva();
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cDataFileInfo.DataMode, 'U');
    EXPECT_STREQ(SampleTexts[0], "ID-1");
    EXPECT_EQ(cHistData.NumChannels, 512);
    EXPECT_EQ(Channel(511), 512.0f);

    File("t1024.txt", "ID-2\nPARAM. 1P1024\n\n" + Numbers(1024, 1, ","), "TOLVA");
    cTolva();
    EXPECT_EQ(cHistData.NumChannels, 512);
    EXPECT_EQ(Channel(0), (1.0f + 2.0f) / 2);
    EXPECT_EQ(Channel(511), (1023.0f + 1024.0f) / 2);

    // "1P" without a channel marker: a warning, and 4096 channels reduced to 512.
    File("t4096.txt", "ID-3 1P\nPARAM.\n\n" + Numbers(4096, 0, " "), "TOLVA");
    cTolva();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Data Channel > 4096 in "), std::string::npos);
    EXPECT_EQ(cHistData.NumChannels, 512);
    EXPECT_EQ(Channel(0), 0.0f + 1 + 2 + 3 + 4 + 5 + 6 + 7);

    // "1P2028" marks 2048 channels, summed in groups of 4.
    File("t2048.txt", "ID\nPARAM. 1P2028\n\n" + Numbers(2048, 0, " "), "TOLVA");
    cTolva();
    EXPECT_EQ(cHistData.NumChannels, 512);
    EXPECT_EQ(Channel(1), 4.0f + 5 + 6 + 7);
}

TEST_F(Readers, TolvaneSampleNFormDropsTheClosingValue) {
    std::string text = "ID-9\nSAMPLE NUMBER 4711 x\nSAMPLE DESCRIPTION Smith\nWard 3\nRAW DATA\n";
    text += "0 1 2 3 4 5 6 7 8 9 10\n";       // a line number, then ten values
    text += "10 7 0 0 0 0 0 0 0 0 0\n";       // the values end 7, 0, 0, ...
    File("s.txt", text, "TOLVA");
    cTolva();
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_STREQ(SampleTexts[1], "4711");
    EXPECT_STREQ(SampleTexts[3], "Smith");
    EXPECT_STREQ(SampleTexts[2], "Ward 3");
    // The 7 stands at position 11: ten channels, and the 7 is not among them.
    EXPECT_EQ(cHistData.NumChannels, 10);
    EXPECT_EQ(Channel(9), 10.0f);
    EXPECT_EQ(Channel(10), 0.0f);

    const std::string path = File("noraw.txt", "ID\nSAMPLE NUMBER 1\n", "TOLVA");
    cTolva();
    EXPECT_STREQ(ReadStatus, "Abort");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(path), std::string::npos);
}

TEST_F(Readers, TolvaneBinaryHeaderAndCounts) {
    // Slot 1: tag 3 with value 10 (20 bytes before the counts), slot 2: tag 8, 1024 channels.
    std::string b(194 + 20 + 2 * 1024, '\0');
    Le16(b, 2, 3);
    Le16(b, 4, 10);
    Le16(b, 8, 8);
    Le16(b, 10, 1024);
    for (int j = 0; j < 1024; ++j) Le16(b, 214 + 2 * j, static_cast<uint16_t>(j == 1 ? 40000 : j));
    File("bin.dat", b, "TOLVA");
    cTolva();
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cHistData.NumChannels, 512);
    EXPECT_EQ(Channel(0), (0.0f + 40000.0f) / 4);  // counts are unsigned 16-bit
    EXPECT_EQ(Channel(1), (2.0f + 3.0f) / 4);
    EXPECT_EQ(Channel(511), (1022.0f + 1023.0f) / 4);

    // A file shorter than its header says.
    b.resize(194 + 20 + 100);
    const std::string path = File("short.dat", b, "TOLVA");
    cTolva();
    EXPECT_STREQ(ReadStatus, "Abort");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(path), std::string::npos);

    // No known layout, and two-parameter files.
    const std::string unknown = File("unknown.dat", std::string(300, 'x'), "TOLVA");
    cTolva();
    EXPECT_STREQ(ReadStatus, "Unknown");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error Opening Tolvane file " + unknown);
    File("two.txt", "ID\n2P128\n", "TOLVA");
    cTolva();
    EXPECT_STREQ(ReadStatus, "2Pdata");
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(Readers, SkatronBlocksFillTheStoreAndBuildOnRegate) {
    std::string text = "$TOT_5000_$SRC_Patient A_\n$MODE_U_$P1R_256_$P1N_DNA_\n$MODE_U_$P2R_128_$P2N_FSC_\n\n";
    for (int i = 0; i < 384; ++i) text += std::to_string(i) + (i % 10 == 9 ? "\n" : "_");
    File("sk.txt", text, "Skatron");
    cSkatron();
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cInputFlags.NumParameters, 2);
    EXPECT_EQ(cInputDescriptor.EventCount, 5000);
    EXPECT_STREQ(SampleTexts[0], "Patient A");
    EXPECT_STREQ(cInputDescriptor.ParameterName[1], "FSC");
    ASSERT_TRUE(EventSlotHolds(0, 256));
    ASSERT_TRUE(EventSlotHolds(1, 128));
    EXPECT_EQ(Dynamic_Ydat[0][255], 255);
    EXPECT_EQ(Dynamic_Ydat[1][0], 256);
    EXPECT_EQ(Dynamic_Ydat[1][127], 383);
    EXPECT_EQ(SkatronMode[0], 'U');

    // The re-gate of the window of parameter 2 copies its count list into the histogram.
    cGateCounters.Regate = 1;
    cInputDescriptor.CurrentParameter = 2;
    cSkatron();
    EXPECT_EQ(cHistData.NumChannels, 128);
    EXPECT_EQ(Channel(0), 256.0f);
    EXPECT_STREQ(HistogramParameterName, "FSC");
    cGateCounters.Regate = 0;

    // 'U' then 'X': one block, whose histogram is built at once.
    File("ux.txt", "$MODE_U_$P1R_4_$P1N_DNA_$MODE_X_\n\n1_2_3_4\n", "Skatron");
    cSkatron();
    EXPECT_EQ(cInputFlags.NumParameters, 1);
    EXPECT_EQ(cHistData.NumChannels, 4);
    EXPECT_EQ(Channel(3), 4.0f);
    EXPECT_EQ(YdatCount, 1);  // the earlier file's lists are gone

    // A first block 'C' takes no numbers; the 'U' block after it reads from the data's start.
    File("cu.txt", "$MODE_C_$MODE_U_$P2R_3_$P2N_DNA_\n\n7_8_9\n", "Skatron");
    cSkatron();
    EXPECT_EQ(SkatronMode[0], 'C');
    EXPECT_EQ(Dynamic_Ydat[1][2], 9);

    const std::string path = File("nomode.txt", "$TOT_5_\n\n1_2\n", "Skatron");
    cSkatron();
    EXPECT_STREQ(ReadStatus, "Abort");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error finding Mode in " + path);
}

TEST_F(Readers, TypesThatAreNotReadSayNotSupported) {
    for (const char* type : {"PROVENA", "Ortho"}) {
        SCOPED_TRACE(type);
        const std::string path = File("x.dat", "1 2 3", type);
        Pair(1, 1);
        EXPECT_STREQ(ReadStatus, "NotSupp");
        EXPECT_EQ(states, 100);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("file type is yet to be implemented! "), std::string::npos);
        EXPECT_NE(messages[0].find(path), std::string::npos);
    }
}

TEST_F(Readers, ListThroughTheInputEngineReachesTheModelChoice) {
    testsupport::HistogramSpec shape;
    shape.seed = 3;
    const testsupport::SyntheticHistogram h = testsupport::MakeHistogram(shape);
    std::string text;
    for (double c : h.counts) text += std::to_string(static_cast<long>(c)) + "\r\n";
    text += "0\r\n";  // the uncounted last number
    File("dna.txt", text, "ASCII");
    Pair(1, 1);
    EXPECT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cHistData.NumChannels, 256);
    EXPECT_EQ(states, 639);
}

}  // namespace

// The count rule of every text histogram: whole numbers from 0 to 2147483647, however written,
// are counts; anything else refuses the text naming the line and what stands there.
TEST(CountText, WholeNumbersAreCountsAndAnythingElseIsNamedWithItsLine) {
    struct Good {
        const char* text;
        std::vector<int64_t> counts;
    };
    const Good good[] = {
        {"0 1 2147483647", {0, 1, 2147483647}},
        {"4e2 1.5E+03 400.0 +7 -0 0.0e5", {400, 1500, 400, 7, 0, 0}},
        {"10;20;30\n40,50\t60", {10, 20, 30, 40, 50, 60}},
        // In a line holding ';' the comma is a decimal mark: whole values still count.
        {"10,0;20,00;3e1\n4,5", {10, 20, 30, 4, 5}},
        {"2.147483647e9", {2147483647}},
        // A comma before other than three digits is a decimal mark alone; zero reads the same
        // either way. Without a ';' in its line a comma separates, as ever.
        {"1,0000;20,00;0,000\n1,000 2,000", {1, 20, 0, 1, 0, 2, 0}},
    };
    for (const Good& g : good) {
        std::vector<int64_t> counts;
        std::string refusal;
        EXPECT_TRUE(ReadCountText(g.text, 0, 100, counts, refusal)) << g.text << ": " << refusal;
        EXPECT_EQ(counts, g.counts) << g.text;
    }
    const std::string kAmbiguous =
        "which may be read with the comma as a decimal mark or as a thousands separator; write the count without "
        "the comma";
    struct Bad {
        std::string text;
        std::string refusal;
    };
    const Bad bad[] = {
        {"10 3e9", "line 1 holds \"3e9\", which is outside the counts 0 to 2147483647"},
        {"10\n4294967296", "line 2 holds \"4294967296\", which is outside the counts 0 to 2147483647"},
        {"9e18", "line 1 holds \"9e18\", which is outside the counts 0 to 2147483647"},
        {"2147483648", "line 1 holds \"2147483648\", which is outside the counts 0 to 2147483647"},
        {"5 -3", "line 1 holds \"-3\", which is outside the counts 0 to 2147483647"},
        {"inf", "line 1 holds \"inf\", which is not a number"},
        {"1\n2\nnan", "line 3 holds \"nan\", which is not a number"},
        {"0x1A", "line 1 holds \"0x1A\", which is not a number"},
        {"12abc", "line 1 holds \"12abc\", which is not a number"},
        {"1.5", "line 1 holds \"1.5\", which is not a whole number"},
        {"1.0000000000000000001", "line 1 holds \"1.0000000000000000001\", which is not a whole number"},
        {"1e-400", "line 1 holds \"1e-400\", which is not a whole number"},
        {"0,5;10,5;20,5", "line 1 holds \"0,5\", which is not a whole number"},
        // A comma before exactly three digits: one or a thousand?
        {"1,000;2,000;3,000", "line 1 holds \"1,000\", " + kAmbiguous},
        {"10;20\n0,000;12,500", "line 2 holds \"12,500\", " + kAmbiguous},
        {"5;-1,000e1", "line 1 holds \"-1,000e1\", " + kAmbiguous},
        {"\xEF\xBB\xBF" "10 20", "line 1 holds \"U+FEFF 10\", which is not a number"},
        {"\xEF\xBC\x91\xEF\xBC\x90", "line 1 holds \"U+FF11 U+FF10\", which is not a number"},
        {"7 \xFF" "8", "line 1 holds \"0xFF 8\", which is not a number"},
    };
    for (const Bad& b : bad) {
        std::vector<int64_t> counts;
        std::string refusal;
        EXPECT_FALSE(ReadCountText(b.text, 0, 100, counts, refusal)) << b.text;
        EXPECT_EQ(refusal, b.refusal);
        EXPECT_TRUE(counts.empty()) << b.text;
    }
}

// A file of another kind opened with a text type is refused before anything is taken from it:
// binary bytes (a NUL before the end-of-data mark), or text of which no line holds only numbers.
// Number lists and Partec files pass, also with bytes after their end-of-data mark.
TEST(TextReaderRefusal, BinaryBytesAndProseAreNoNumberList) {
    const auto bytes = [](const std::string& s) { return std::vector<char>(s.begin(), s.end()); };
    struct Case {
        const char* what;
        std::string text;
        const char* why;  // empty: readable
    };
    const Case cases[] = {
        {"an FCS header and binary data", std::string("FCS2.0    58  1234\0\x02\x01\0", 22), "it holds binary data, not text"},
        {"prose", "Sample A01, stained 12 May\nrun by J.\n", "not one line of it holds a number"},
        {"numbers inside words only", "FCS2.0 58 1234 $P1N/FSC-A/", "not one line of it holds a number"},
        {"a plain list", "10 20 30 40", ""},
        {"CR-LF and decimals", "10.5,\t20\r\n-3 4e2\r\n", ""},
        {"a Partec file", "1 2 3 4 5 6 7 8 1\nSample-Id 7\n0\n5 6 7\n", ""},
        {"bytes after the end mark", std::string("5 6 7\r\n\x1a\0\x01\x02", 11), ""},
        {"NUL padding at the end", std::string("5 6 7\n\0\0\0", 9), ""},
        {"nothing", "", ""},
        // UTF-16 without its mark is text, and is named as such, in either byte order.
        {"unmarked UTF-16, little-endian", std::string("1\0" "0\0 \0" "2\0\r\0\n\0", 12),
         "it is text in UTF-16 without a byte-order mark"},
        {"unmarked UTF-16, big-endian", std::string("\0" "1\0" "0\0 \0" "2", 8),
         "it is text in UTF-16 without a byte-order mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextReaderRefusal(bytes(c.text)), c.why);
    }
    EXPECT_TRUE(IsTextReaderType("PARTEC"));
    EXPECT_TRUE(IsTextReaderType("ASCII"));
    EXPECT_FALSE(IsTextReaderType("FCS"));
    EXPECT_FALSE(IsTextReaderType("TOLVA"));
}
