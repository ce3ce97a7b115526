/*
 * Writes FCS files of a chosen shape, loads them and checks what the reader leaves in global
 * state. A test changes a few fields of a layout, passes it through Write and Load, then looks at
 * ReadStatus, messages and either the event store (list mode) or cHistData (histograms). Those
 * globals outlive a load, so loops over list-mode files free the event store first, and loops that
 * check messages clear the list. The store is indexed by parameter and then event, the reverse of
 * the rows given to the layout.
 */
#include <string>
#include <vector>

#include "input/eventstore.h"
#include "input/fcsreader.h"
#include "inputtest.h"
#include "support/shareddata.h"

namespace {

using testsupport::FcsLayout;
using testsupport::ListModeSpec;

using FcsReader = inputtest::InputTest;

// Three events of three 16-bit values, so DATA is 3 * 3 * 2 = 18 bytes; the size cases further
// down count on that length.
FcsLayout Sample() { return ListModeSpec(3, 16, 1024, {{1, 200, 1023}, {4, 5, 6}, {700, 8, 9}}); }

// Eight files that differ in layout but not in content must decode alike. The values tell the byte
// orders apart: 200 is 0x00C8 and would be 0xC800, or 51200, with its bytes swapped.
TEST_F(FcsReader, BothByteOrdersAndHeaderStylesGiveTheSameEvents) {
    for (bool bigEndian : {false, true})
        for (bool zeros : {false, true})
            for (const char* prefix : {"", "wrapper bytes before the header "}) {
                SCOPED_TRACE(testing::Message() << bigEndian << zeros << prefix);
                FcsLayout s = Sample();
                s.bigEndian = bigEndian;
                s.zeroPaddedHeader = zeros;
                s.prefix = prefix;
                cFreeDynamic_Ydat();
                Load(Write("s.fcs", s));
                ASSERT_STREQ(ReadStatus, "NoError");
                EXPECT_EQ(cInputDescriptor.BigEndian, bigEndian ? 1 : 0);
                EXPECT_EQ(cInputDescriptor.EventCount, 3);
                EXPECT_EQ(Dynamic_Ydat[1][0], 200);
                EXPECT_EQ(Dynamic_Ydat[0][2], 700);
                EXPECT_EQ(Dynamic_Ydat[2][0], 1023);
            }
}

TEST_F(FcsReader, KeywordRulesOfTheParse) {
    {  // $PAR missing: the highest parameter with a width
        FcsLayout s = Sample();
        s.omit = {"$PAR"};
        Load(Write("a.fcs", s));
        EXPECT_STREQ(ReadStatus, "NoError");
        EXPECT_EQ(cInputFlags.NumParameters, 3);
    }
    {  // a 10-bit width is read as 16; a missing range is the width squared
        FcsLayout s = Sample();
        s.params[2].bits = 10;
        s.omit = {"$P2R"};
        cFreeDynamic_Ydat();
        Load(Write("b.fcs", s));
        EXPECT_EQ(cInputDescriptor.N_Bits[2], 16);
        // $P2R is missing, so the parameter at index 1 gets its range from its own 16-bit width:
        // 16 * 16 = 256, not 2 to the 16th.
        EXPECT_EQ(cInputDescriptor.ParameterRange[1], 256);
    }
    {  // range 65536 outside Influx and CyView: 256 and big-endian
        FcsLayout s = Sample();
        s.params[0].range = 65536;
        cFreeDynamic_Ydat();
        Load(Write("c.fcs", s));
        EXPECT_EQ(cInputDescriptor.ParameterRange[0], 256);
        EXPECT_EQ(cInputDescriptor.BigEndian, 1);
    }
    {  // old style: $TYPE 2 instead of $MODE
        FcsLayout s = Sample();
        s.omit = {"$MODE"};
        s.keywords = {{"$TYPE", "2"}, {"$SRC", "Patient/42"}};
        cFreeDynamic_Ydat();
        Load(Write("d.fcs", s));
        EXPECT_STREQ(ReadStatus, "NoError");
        EXPECT_EQ(cDataFileInfo.DataMode, '2');
        EXPECT_EQ(cInputDescriptor.OldStyleType, 1);
        EXPECT_STREQ(SampleTexts[2], "Patient/42");
        EXPECT_STREQ(SampleTitle, "Patient/42");
    }
}

// InputHistogram counts from 1, so InputHistogram(2) is the second channel. With 256 bins it is
// bin 1 alone, a count of 1. With 1024 or 600 bins neighbouring pairs are added, leaving 512 or
// 300 channels, and the second channel is bins 2 and 3: 2 + 3 = 5.
TEST_F(FcsReader, OneParameterHistogramsAreReducedToTheEngineChannels) {
    struct Case {
        long range;
        int channels;
        float channel1;
    } cases[] = {{256, 256, 1}, {1024, 512, 2 + 3}, {600, 300, 2 + 3}};
    for (bool bigEndian : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.range << " " << bigEndian);
            FcsLayout s;
            s.mode = 'U';
            s.bigEndian = bigEndian;
            s.params = {{"DNA", 16, c.range}};
            std::vector<uint32_t> h;
            for (long i = 0; i < c.range; ++i) h.push_back(static_cast<uint32_t>(i % 300));
            s.histograms = {h};
            Load(Write("u.fcs", s));
            ASSERT_STREQ(ReadStatus, "NoError");
            EXPECT_EQ(cHistData.NumChannelsUsed, c.channels);
            EXPECT_FLOAT_EQ(cHistData.InputHistogram(2), c.channel1);
            EXPECT_EQ(states, 639);  // a single histogram goes straight through the preparation to the model choice
        }
}

TEST_F(FcsReader, TwoParameterHistogramOf64Channels) {
    FcsLayout s;
    s.mode = 'C';
    s.params = {{"X", 16, 64}, {"Y", 16, 64}};
    s.map.assign(64 * 64, 1);
    // The file's map has 64 cells a row and the engine's has 128, so row 10, column 20 moves from
    // index 660 to 1300. The row is Y and the column X, as the peak shows.
    s.map[10 * 64 + 20] = 500;
    Load(Write("c.fcs", s));
    ASSERT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cHistData.Hist2DSize, 64);
    EXPECT_EQ(cHistData.Histogram2D[10 * 128 + 20], 500);
    EXPECT_EQ(cHistData.Peak2DX, 20);
    EXPECT_EQ(cHistData.Peak2DY, 10);
    EXPECT_EQ(cHistData.TotalEvents, 64 * 64 - 1 + 500);
}

// Broken files: each ends with its status and a message naming the file; nothing is read past
// the bytes present (the sanitizers watch), and nothing reports "NoError".
TEST_F(FcsReader, BrokenFilesEndWithTheirStatusAndMessage) {
    struct Broken {
        const char* what;
        FcsLayout shape;
        const char* status;
        const char* message;
    };
    std::vector<Broken> table;
    auto add = [&](const char* what, auto change, const char* status, const char* message) {
        FcsLayout s = Sample();
        change(s);
        table.push_back({what, s, status, message});
    };
    // An FCS header is 58 bytes: a cut at 80 leaves it whole and ends inside TEXT, while the next
    // case's cut at 30 ends inside the header itself.
    add("truncated TEXT", [](FcsLayout& s) { s.truncateAt = 80; }, "Abort", "Error finding TextStart in cReadText of ");
    add("truncated header", [](FcsLayout& s) { s.truncateAt = 30; }, "Abort", "cReadText fails to find KeyWord FCS in ");
    // The DATA end and $TOT both claim too much: 700 events of 6 bytes would need 4200 bytes where
    // 18 were written.
    add("DATA end beyond the file", [](FcsLayout& s) { s.dataEndShift = 4000; s.tot = 700; }, "Abort", "Error Readint Data portion in ");
    // The complete file is built once to learn its length; the cut then takes its last three
    // bytes, one and a half values.
    add("truncated DATA", [](FcsLayout& s) { s.truncateAt = static_cast<long>(testsupport::BuildFcs(s).size()) - 3; }, "Abort",
        "Error Readint Data portion in ");
    add("$TOT larger than DATA", [](FcsLayout& s) { s.tot = 4; }, "Abort", "Error Readint Data portion in ");
    // 2000000000 events of 6 bytes are 12000000000 bytes, more than 32 bits can hold, so a size
    // worked out in int would wrap before it could be compared.
    add("$TOT huge", [](FcsLayout& s) { s.tot = 2000000000; }, "Abort", "Error Readint Data portion in ");
    add("$PAR 0 without widths", [](FcsLayout& s) {
        // A missing $PAR is made up from the listed widths, so the widths go too and leave no
        // parameter to count.
        s.par = 0;
        s.omit = {"$P1B", "$P2B", "$P3B", "$P1R", "$P2R", "$P3R"};
        s.keywords = {{"$BITS", "16"}};
    }, "Abort", "No parameters are described in cReadText of ");
    add("$PAR 41", [](FcsLayout& s) { s.par = 41; }, "Abort", "Too many parameters is found in cReadText of ");
    add("no mode", [](FcsLayout& s) { s.omit = {"$MODE"}; }, "Abort", "Error finding Mode Type in cReadText of ");
    add("no bit information", [](FcsLayout& s) { s.omit = {"$P1B", "$P1R"}; }, "Abort", "Error finding Bit information in cReadText of ");
    add("negative width", [](FcsLayout& s) { s.keywords = {}; s.params[1].bits = -8; }, "NotSupp", "error in N_Bits value while reading file ");
    // A standard keyword written with a value of the test's choosing.
    const auto keyword = [&](const char* what, const char* key, const char* value, const char* status,
                             const char* message) {
        FcsLayout s = Sample();
        s.omit = {key};
        s.keywords = {{key, value}};
        table.push_back({what, s, status, message});
    };
    // This is 47 below the largest 32-bit int: doubling such a width already overflows, so it has
    // to be refused before a size is worked out from it.
    keyword("width near the int range", "$P2B", "2147483600", "NotSupp", "error in N_Bits value while reading file ");
    keyword("width 0 beside a listed width", "$P3B", "0", "NotSupp", "A parameter of width 0 is listed in ");
    keyword("negative $TOT", "$TOT", "-5", "Abort", "Error in the $TOT value in cReadText of ");
    add("DATA end before its begin, no $TOT", [](FcsLayout& s) {
        // Without $TOT the event count has to come from the DATA offsets. The segment is 18 bytes
        // long, so an end moved back by 100 lies before its begin and gives a negative length.
        s.omit = {"$TOT"};
        s.dataEndShift = -100;
    }, "Abort", "Error in the DATA segment's offsets in cReadText of ");
    add("1P range above 4096", [](FcsLayout& s) {
        s.mode = 'U';
        s.params = {{"DNA", 16, 5000}};
        s.histograms = {std::vector<uint32_t>(5000, 1)};
    }, "Abort", "Implementation Restriction A/D Channels must be <= 4096. Bad PnR infromation in ");
    add("1P data set beyond the file", [](FcsLayout& s) {
        s.mode = 'U';
        s.params = {{"DNA", 16, 1024}};
        s.histograms = {std::vector<uint32_t>(100, 1)};
    }, "Abort", "error reading file ");
    add("2P map of the wrong size", [](FcsLayout& s) {
        s.mode = 'C';
        s.params = {{"X", 16, 64}, {"Y", 16, 64}};
        // Two cells too many, 4098 for a range product of 4096: surplus data is refused just as
        // missing data is.
        s.map.assign(64 * 64 + 2, 1);
    }, "Abort", "error reading file ");

    for (auto& b : table) {
        SCOPED_TRACE(b.what);
        messages.clear();
        cFreeDynamic_Ydat();
        const std::string path = Write("broken.fcs", b.shape);
        Load(path);
        EXPECT_STREQ(ReadStatus, b.status);
        EXPECT_EQ(states, 100);
        // gtest evaluates the streamed part when the check fails, and a failure may mean there is
        // no message at all, hence the guard before front().
        EXPECT_TRUE(AnyMessageContains(std::string(b.message) + path)) << (messages.empty() ? "(none)" : messages.front());
        EXPECT_EQ(EventStoreFilled, 0);
    }
}

TEST_F(FcsReader, MissingFileIsReportedByName) {
    const std::string path = dir.file("absent.fcs");
    Load(path);
    EXPECT_STREQ(ReadStatus, "Abort");
    EXPECT_TRUE(AnyMessageContains("Error Opening " + path));
}

// Keywords that do not describe the data ($PAR below what the events hold, 32-bit floats under
// 16-bit widths): the file is read as the keywords lay it out, and the disagreement is said once,
// naming the file and both lengths. Files whose keywords fit their data say nothing, also with
// the inclusive DATA end some instruments write one byte long.
TEST_F(FcsReader, KeywordsThatDisagreeWithTheDataAreSaidOnce) {
    const std::vector<std::vector<double>> events = {{1, 200, 1023}, {4, 5, 6}, {700, 8, 9}};
    struct Case {
        const char* what;
        FcsLayout shape;
        std::string keywordBytes, dataBytes;  // empty: nothing is said
    };
    std::vector<Case> table;
    table.push_back({"keywords fit", Sample(), "", ""});
    {
        FcsLayout s = Sample();
        // Two 2-byte parameters over three events make 12 bytes, while the 18 written for three
        // parameters stay in the file.
        s.par = 2;
        table.push_back({"$PAR 2 for three parameters", s, "12", "18"});
    }
    {
        // (Float data under widths other than 32 bits are refused by their widths.)
        FcsLayout s = ListModeSpec(3, 16, 1024, events);
        // One byte per value makes 3 * 3 = 9 bytes. The 8-bit widths are set as keywords and not
        // in params, so the data are still written as 16-bit values.
        s.omit = {"$P1B", "$P2B", "$P3B"};
        s.keywords = {{"$P1B", "8"}, {"$P2B", "8"}, {"$P3B", "8"}};
        table.push_back({"16-bit values under 8-bit widths", s, "9", "18"});
    }
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        cFreeDynamic_Ydat();
        messages.clear();
        const std::string path = Write("k.fcs", c.shape);
        Load(path);
        // The mismatch is a warning and not a failure: status and event count are those of a
        // normal read.
        EXPECT_STREQ(ReadStatus, "NoError");
        EXPECT_EQ(cInputDescriptor.EventCount, 3);
        int said = 0;
        for (const std::string& m : messages) {
            if (m.find("do not describe its data") == std::string::npos) continue;
            ++said;
            EXPECT_NE(m.find(path), std::string::npos) << m;
            EXPECT_NE(m.find("make " + c.keywordBytes + " bytes"), std::string::npos) << m;
            EXPECT_NE(m.find("holds " + c.dataBytes + " bytes"), std::string::npos) << m;
        }
        EXPECT_EQ(said, c.keywordBytes.empty() ? 0 : 1);
        // A second decode of the same file (a re-gate) says nothing more.
        messages.clear();
        // Decodes again without a new Load, so a warning given on each decode would show up a
        // second time here.
        cFillDynamic_Ydat();
        EXPECT_TRUE(messages.empty()) << messages.front();
    }
    // Instrument files, one of them with its DATA end one byte long: nothing said.
    for (const char* file : {"dna/A01-A01", "dna/188-15.LMD", "robust/Partec.fcs", "robust/coulter.lmd"}) {
        SCOPED_TRACE(file);
        cFreeDynamic_Ydat();
        messages.clear();
        Load(testsupport::SharedDataFile(std::string("fcs/") + file));
        EXPECT_STREQ(ReadStatus, "NoError");
        EXPECT_FALSE(AnyMessageContains("do not describe its data")) << messages.front();
    }
}

}  // namespace
