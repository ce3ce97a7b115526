// The instrument readers (Tolvane text and binary, Skatron, Partec and plain number lists). The
// first byte chooses the file type the reader is told; the rest is the file.
#include <string>
#include <vector>

#include "engine/enginestate.h"
#include "fuzztarget.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "support/inputroad.h"

namespace {

constexpr const char* kTypes[] = {"TOLVA", "Skatron", "PARTEC", "ASCII"};
constexpr int kTypeCount = 4;

std::string Numbers(int n, int first, const char* separator) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(first + i) + separator;
    return s;
}

void Le16(std::string& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = fuzz::ScratchPath("input.dat");
    fuzz::WriteScratch(path, data + 1, size - 1);
    ResetEngineGlobals();
    fuzz::SilenceEngineMessages();
    TextCopy(DataFileName, path);
    TextCopy(cDataFileInfo.DataFileType, kTypes[data[0] % kTypeCount]);
    TextCopy(cDataFileInfo.DataFileTitle, "input.dat");
    testsupport::InputPair(1, 1);
    // Skatron lists wait in the store: the histogram of the second one through the re-gate.
    if (ReadStatusIs("NoError") && cInputFlags.NumParameters >= 2) testsupport::RegateHistogram(1);
    cFreeDynamic_Ydat();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    auto add = [&](int type, const std::string& file) { seeds.push_back(std::string(1, char(type)) + file); };
    add(0, "ID-1\r\nPARAM. 1P512\r\n\r\n" + Numbers(512, 1, " "));
    add(0, "ID-2\nPARAM. 1P1024\n\n" + Numbers(1024, 1, ","));
    add(0, "ID-9\nSAMPLE NUMBER 4711 x\nSAMPLE DESCRIPTION Smith\nWard 3\nRAW DATA\n0 1 2 3 4 5 6 7 8 9 10\n10 7 0 0 0 0 0 0 0 0 0\n");
    add(0, "ID\n2P128\n");
    std::string binary(194 + 20 + 2 * 256, '\0');
    Le16(binary, 2, 3);
    Le16(binary, 4, 10);
    Le16(binary, 8, 8);
    Le16(binary, 10, 256);
    for (int j = 0; j < 256; ++j) Le16(binary, 214 + 2 * j, static_cast<uint16_t>(j * 31));
    add(0, binary);
    std::string skatron = "$TOT_5000_$SRC_Patient A_\n$MODE_U_$P1R_256_$P1N_DNA_\n$MODE_U_$P2R_128_$P2N_FSC_\n\n";
    for (int i = 0; i < 384; ++i) skatron += std::to_string(i) + (i % 10 == 9 ? "\n" : "_");
    add(1, skatron);
    add(1, "$MODE_C_$MODE_U_$P2R_3_$P2N_DNA_\n\n7_8_9\n");
    add(2, "1 2 3,4\t5 6 7 8 1\nSample-Id 7\n1\nNo. 42\n5 6 7\n");
    add(3, Numbers(300, 1, "\n"));
    add(3, Numbers(256, 1, "\r\n"));  // a whole histogram: every number a channel
    add(3, "10\r\n20\r\n30\r\n40\r\n\x1a" "99 99 99");
    return seeds;
}
