// Files built to break the readers: each ends in a refusal with a message naming the file, and
// nothing of it stays in the event store. The small files that fuzzing found are read from the
// shared data folder; larger ones are made here.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#define TARLON_HAVE_ALLOCATOR_STATS 1
#endif
#endif

#include "engine/enginestate.h"
#include "input/eventstore.h"
#include "input/instrumentreaders.h"
#include "inputtest.h"
#include "support/shareddata.h"

namespace {

class HostileFiles : public inputtest::InputTest {
protected:
    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    void ExpectRefused(const std::string& path) {
        EXPECT_STRNE(ReadStatus, "NoError");
        EXPECT_EQ(states, 100);
        EXPECT_EQ(EventStoreFilled, 0);
        EXPECT_EQ(YdatCount, 0);
        EXPECT_EQ(Ydat128Count, 0);
        bool named = false;
        for (const auto& m : messages) named = named || m.find(path) != std::string::npos;
        EXPECT_TRUE(named) << (messages.empty() ? "(no message)" : messages.back());
    }
};

// Heap bytes allocated since it was made and still held (0 where the allocator cannot say).
class HeapGrowth {
public:
    int64_t Bytes() const { return Allocated() - before_; }

private:
    static int64_t Allocated() {
#ifdef TARLON_HAVE_ALLOCATOR_STATS
        return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
        return 0;
#endif
    }
    int64_t before_ = Allocated();
};

// Bytes the event store holds now (both arrays of every slot).
int64_t StoreBytes() {
    int64_t bytes = 0;
    for (int i = 0; i < kMaxParameters; ++i) bytes += (int64_t(YdatLength[i]) + Ydat128Length[i]) * 4;
    return bytes;
}

// One 8-bit parameter beside 34 of the given width, with `events` events of one byte each: the
// layout of the shared folder's generator (make-zero-width-amplification.py).
std::string ZeroWidthFile(int events, int otherBits) {
    const int par = 35;
    std::vector<std::pair<std::string, std::string>> kv = {
        {"$BYTEORD", "1,2,3,4"}, {"$DATATYPE", "I"}, {"$MODE", "L"}, {"$NEXTDATA", "0"},
        {"$PAR", std::to_string(par)}, {"$TOT", std::to_string(events)},
        {"$P1B", "8"}, {"$P1R", "256"}, {"$P1N", "DNA"}};
    for (int p = 2; p <= par; ++p) {
        kv.push_back({"$P" + std::to_string(p) + "B", std::to_string(otherBits)});
        kv.push_back({"$P" + std::to_string(p) + "R", "1024"});
        kv.push_back({"$P" + std::to_string(p) + "N", "Z" + std::to_string(p)});
    }
    std::string text = "/";
    for (const auto& [k, v] : kv) text += k + "/" + v + "/";
    const int tb = 58, te = tb + static_cast<int>(text.size()) - 1, db = te + 1, de = db + events - 1;
    std::string file = "FCS2.0    ";
    for (int v : {tb, te, db, de, 0, 0}) {
        std::string field = std::to_string(v);
        file += std::string(8 - field.size(), ' ') + field;
    }
    file += text;
    for (int i = 0; i < events; ++i) file += static_cast<char>((i * 7) & 0xff);
    return file;
}

TEST_F(HostileFiles, FilesThatBrokeAReaderAreRefusedByName) {
    const std::string folder = testsupport::SharedDataFile("fuzz") + "/";
    struct Case {
        const char* file;
        const char* type;
    };
    for (const Case& c : {Case{"negative-data-length.fcs", "FCS"}, Case{"bits-sum-overflow.fcs", "FCS"},
                          Case{"skatron-histtotal-overflow", "Skatron"},
                          Case{"skatron-40-lists-amplification", "Skatron"}}) {
        SCOPED_TRACE(c.file);
        messages.clear();
        cFreeDynamic_Ydat();
        const std::string path = folder + c.file;
        Load(path, c.type);
        ExpectRefused(path);
        EXPECT_EQ(cHistData.NumChannels, 0);
    }
}

// A file of one 8-bit parameter beside 34 of width 0 once cost 280 bytes of memory per byte; a
// width of 0 is now refused, and parameters narrower than a byte get no arrays: the store stays
// within 10 times the file's size.
TEST_F(HostileFiles, ParametersWithoutBytesCostNoMemory) {
    constexpr int kEvents = 100000;
    {
        const std::string bytes = ZeroWidthFile(kEvents, 0);
        const std::string path = WriteBytes("zero-width.fcs", bytes);
        const HeapGrowth heap;
        Load(path);
        ExpectRefused(path);
        EXPECT_TRUE(AnyMessageContains("A parameter of width 0 is listed in " + path));
        EXPECT_LT(StoreBytes(), 10 * int64_t(bytes.size()));
        EXPECT_LT(heap.Bytes(), 10 * int64_t(bytes.size()));
    }
    // Four-bit parameters occupy no byte either: the file is read, only the 8-bit one is stored.
    messages.clear();
    const std::string bytes = ZeroWidthFile(kEvents, 4);
    const std::string path = WriteBytes("four-bit.fcs", bytes);
    const HeapGrowth heap;
    Load(path);
    ASSERT_STREQ(ReadStatus, "NoError");
    ASSERT_TRUE(EventSlotHolds(0, kEvents));
    EXPECT_EQ(Dynamic_Ydat[0][3], 21);
    EXPECT_EQ(Dynamic_Ydat[0][kEvents - 1], ((kEvents - 1) * 7) & 0xff);
    EXPECT_EQ(YdatCount, 1);
    EXPECT_LT(StoreBytes(), 10 * int64_t(bytes.size()));
    EXPECT_LT(heap.Bytes(), 10 * int64_t(bytes.size()));
}

// Skatron count lists: the total of large counts is held at the int range, counts that are
// negative or beyond the int range are refused (never kept as channel contents), lists that end
// before their declared range are refused, and no list is allocated before its numbers are read.
TEST_F(HostileFiles, SkatronCountsAndListLengths) {
    // Two counts of two thousand million: each fits an int, their sum does not.
    const std::string big = WriteBytes("big.txt", "$MODE_U_$P1R_3_$P1N_DNA_\n\n2000000000_2000000000_5\n");
    UseFile(big, "Skatron");
    SetReadStatus("NoError");
    cSkatron();
    ASSERT_STREQ(ReadStatus, "NoError");
    EXPECT_EQ(cHistData.NumChannels, 3);
    EXPECT_EQ(RawHistogram(1), 2000000000.0f);
    EXPECT_EQ(RawHistogram(3), 5.0f);
    EXPECT_EQ(cHistData.HistTotal, INT_MAX);

    struct Refused {
        const char* what;
        const char* text;
        const char* message;
    };
    for (const Refused& r : {
             Refused{"negative count", "$MODE_U_$P1R_3_\n\n1_-7_3\n", "A count out of range is found in "},
             Refused{"count beyond the int range", "$MODE_U_$P1R_2_\n\n1_99999999999\n", "A count out of range is found in "},
             Refused{"list shorter than its range", "$MODE_U_$P1R_5_\n\n1_2_3\n", "The count lists end before every block is complete in "},
             Refused{"second list missing", "$MODE_U_$P1R_2_$MODE_U_$P2R_2_\n\n1_2\n", "The count lists end before every block is complete in "},
         }) {
        SCOPED_TRACE(r.what);
        messages.clear();
        const std::string path = WriteBytes("refused.txt", r.text);
        const HeapGrowth heap;
        Load(path, "Skatron");
        ExpectRefused(path);
        EXPECT_TRUE(AnyMessageContains(r.message + path));
        EXPECT_LT(heap.Bytes(), 1 << 20);
    }
}

}  // namespace
