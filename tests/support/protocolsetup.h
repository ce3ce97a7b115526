// A protocol set-up of a gated list-mode file, for the protocol tests and the fuzz seeds.
#pragma once

#include <cstring>

#include "gating/protocolfile.h"

namespace testsupport {

// A set-up of a gated list-mode file: a 2P gate with a hexagon, a 1P gate with a range, a DNA
// window, a software parameter, links and slot records.
inline ProtocolImage GatedProtocolSetUp() {
    ProtocolImage m;
    GatingBlock::TwoP& two = m.gating.twoP[1];
    two.gateOn = 1;
    two.x = 2;
    two.y = 36;
    const int16_t xs[] = {20, 60, 80, 60, 20, 10, 20}, ys[] = {10, 10, 40, 70, 70, 40, 10};
    two.polygon.K_Vtxs = 7;
    for (int i = 1; i <= 7; ++i) {
        two.polygon.X(i) = xs[i - 1];
        two.polygon.Y(i) = ys[i - 1];
    }
    m.regions2P[1] = 3;
    GatingBlock::OneP& one = m.gating.oneP[4];
    one.gateOn = 1;
    one.low = 120;
    one.high = 900;
    one.param = 4;
    one.scale = 1024;
    m.gating.oneP[7].dnaWindow = 1;
    m.gating.oneP[7].param = 7;
    for (int i = 0; i < 128 * 128; i += 37) m.mask.Mask[i] = static_cast<int16_t>(i & 0x7FFF);
    m.mask.RegionBit = 1;
    std::memset(&m.soft, 0xFF, sizeof m.soft);
    for (int32_t& d : m.soft.Defined) d = 0;
    m.soft.Defined[1] = 1;
    m.soft.Term1Const[1] = 150.0f;
    m.soft.Term1Func[1] = 4;
    m.soft.Term1Param[1] = 3;
    m.soft.Operator[1] = 3;
    m.soft.Term2Const[1] = 1.0f;
    m.soft.Term2Func[1] = 4;
    m.soft.Term2Param[1] = 5;
    m.links1P[4][17 + 1] = 1;
    m.links1P[39][21] = 77;  // the unused records travel as they stand
    m.links2P[1][4] = 1;
    m.slotRecords[7].DnaCount = 1;
    m.slotRecords[7].DnaIndex = 8;
    m.slotRecords[16].LastShort = -5;
    return m;
}

}  // namespace testsupport
