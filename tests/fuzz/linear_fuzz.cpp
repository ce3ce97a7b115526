// The linearization file: its parse, and the linearization of a histogram through what it holds.
#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/histprep.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchPath("dvlinear.ini");
    const std::string text(reinterpret_cast<const char*>(data), size);
    LinearTable table;
    std::string why;
    // Both values of the flag are tried on the same text. The results are not checked: this looks
    // for crashes, not wrong tables.
    ParseLinearTable(text, false, table, why);
    ParseLinearTable(text, true, table, why);

    fuzz::WriteScratch(path, data, size);
    ResetEngineGlobals();
    fuzz::SilenceEngineMessages();
    TextCopy(cFitMisc.LinearFileName, path);
    // Channels count from 1 and the values stay within 0 to 199: channel 5 gets 185, channel 6
    // gets 222 % 200 = 22. The whole array is filled, though only 256 channels are declared below.
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = static_cast<float>((i * 37) % 200);
    cHistData.NumChannels = 256;
    cHistData.NumChannelsUsed = 256;
    CALINEAR();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    // Builds "-22 0 1 0 0 ...": the count, then 22 numbers that are all 0 except the second.
    std::string coefficients = "-22";
    for (int k = 0; k < 22; ++k) coefficients += k == 1 ? " 1" : " 0";
    return {
        "6\n1 1\n50 50\n100 100\n150 150\n200 200\n513 513\n",
        "3\r\n1 1\r\n60 50\r\n300 256\r\n\x1a 9 9",
        "2,\t1.5,1\n+300,300 trailing words",
        "-4 0 1.02 0.0001 -0.0000002",
        coefficients,
        "2 1 1 1 1",
    };
}
