// The FCS reader from the file's first byte to the histograms of its parameters: the header and
// TEXT parse, the event store's decode, and the gating of the stored events.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/enginestate.h"
#include "fuzztarget.h"
#include "input/eventstore.h"
#include "input/inputblocks.h"
#include "support/fcswriter.h"
#include "support/inputroad.h"

using testsupport::InputPair;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchPath("input.fcs");
    fuzz::WriteScratch(path, data, size);
    ResetEngineGlobals();
    fuzz::SilenceEngineMessages();
    TextCopy(DataFileName, path);
    TextCopy(cDataFileInfo.DataFileType, "FCS");
    TextCopy(cDataFileInfo.DataFileTitle, "input.fcs");
    InputPair(1, 1);
    // List-mode events in memory: histograms of the first parameters through the re-gate.
    if (ReadStatusIs("NoError") && EventStoreFilled) {
        const int n = std::min<int>(cInputFlags.NumParameters, 3);
        for (int slot = 0; slot < n; ++slot) testsupport::RegateHistogram(slot);
    }
    cFreeDynamic_Ydat();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    using testsupport::BuildFcs;
    using testsupport::FcsLayout;
    using testsupport::ListModeSpec;
    std::vector<std::vector<double>> events;
    for (int e = 0; e < 40; ++e) events.push_back({double(e * 13 % 1024), double(e * 7 % 256), double(e * 101 % 1024)});
    std::vector<std::string> seeds;
    seeds.push_back(BuildFcs(ListModeSpec(3, 16, 1024, events)));
    seeds.push_back(BuildFcs(ListModeSpec(3, 8, 256, events)));
    FcsLayout big = ListModeSpec(3, 16, 4096, events);
    big.bigEndian = true;
    seeds.push_back(BuildFcs(big));
    FcsLayout floats = ListModeSpec(3, 32, 1024, events);
    floats.dataType = 'F';
    seeds.push_back(BuildFcs(floats));
    FcsLayout timed = ListModeSpec(3, 16, 1024, events);
    timed.params[2].name = "TIME";
    seeds.push_back(BuildFcs(timed));
    FcsLayout one;
    one.mode = 'U';
    one.params = {{"DNA", 16, 256}};
    one.histograms = {std::vector<uint32_t>(256, 3)};
    seeds.push_back(BuildFcs(one));
    FcsLayout map;
    map.mode = 'C';
    map.params = {{"X", 16, 64}, {"Y", 16, 64}};
    map.map.assign(64 * 64, 2);
    seeds.push_back(BuildFcs(map));
    return seeds;
}
