// The protocol record: any bytes either decode into a set-up whose every index is in range, or
// are refused with a reason. A decoded set-up encodes into a record that decodes again.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzztarget.h"
#include "gating/protocolfile.h"
#include "support/protocolsetup.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ProtocolDecoded d = DecodeProtocol(data, size);
    if (d.fault != ProtocolFault::None) {
        if (d.why.empty()) std::abort();
        return 0;
    }
    for (const GatingBlock::TwoP& two : d.image.gating.twoP)
        if (two.polygon.K_Vtxs < 0 || two.polygon.K_Vtxs > 150) std::abort();
    const std::vector<uint8_t> again = EncodeProtocol(d.image);
    if (DecodeProtocol(again.data(), again.size()).fault != ProtocolFault::None) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    ProtocolImage empty;
    std::memset(&empty.soft, 0xFF, sizeof empty.soft);
    for (int32_t& d : empty.soft.Defined) d = 0;
    empty.mask.RegionBit = -1;
    seeds.push_back(Bytes(EncodeProtocol(empty)));

    seeds.push_back(Bytes(EncodeProtocol(testsupport::GatedProtocolSetUp())));
    return seeds;
}
