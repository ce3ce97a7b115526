// The protocol record: any bytes either decode into a set-up whose every index is in range, or
// are refused with a reason. A decoded set-up encodes into a record that decodes again.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzztarget.h"
#include "gating/protocolfile.h"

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

    // A 2P gate with a hexagon and a software parameter on its Y axis, a 1P gate and a DNA window.
    ProtocolImage gated = empty;
    GatingBlock::TwoP& two = gated.gating.twoP[0];
    two.gateOn = 1;
    two.x = 0;
    two.y = 35;
    const int16_t xs[] = {30, 70, 90, 70, 30, 20, 30}, ys[] = {20, 20, 50, 80, 80, 50, 20};
    two.polygon.K_Vtxs = 7;
    for (int i = 1; i <= 7; ++i) {
        two.polygon.X(i) = xs[i - 1];
        two.polygon.Y(i) = ys[i - 1];
    }
    gated.regions2P[0] = 2;
    gated.gating.oneP[1].gateOn = 1;
    gated.gating.oneP[1].param = 1;
    gated.gating.oneP[1].low = 40;
    gated.gating.oneP[1].high = 700;
    gated.gating.oneP[2].dnaWindow = 1;
    gated.gating.oneP[2].param = 2;
    gated.soft.Defined[0] = 1;
    gated.soft.Term1Const[0] = 150.0f;
    gated.soft.Term1Func[0] = 4;
    gated.soft.Term1Param[0] = 3;
    gated.soft.Operator[0] = 3;
    gated.soft.Term2Const[0] = 1.0f;
    gated.soft.Term2Func[0] = 4;
    gated.soft.Term2Param[0] = 4;
    gated.links1P[1][17] = 1;
    gated.slotRecords[2].DnaCount = 1;
    gated.slotRecords[2].DnaIndex = 3;
    gated.mask.RegionBit = 0;
    seeds.push_back(Bytes(EncodeProtocol(gated)));
    return seeds;
}
