/*
 * Packs gathered model values one after another into a block's float record, so an absent optional
 * value moves the later ones down a slot.
 */
#include "document/fitrecord.h"

#include <cstring>

namespace {
float Letter(char c) { return static_cast<float>(static_cast<unsigned char>(c)); }
}  // namespace

void WriteModelFitRecord(ResultBlock& block, const ModelFitValues& v) {
    float* r = block.FitRecord[0];
    std::memset(r, 0, sizeof block.FitRecord[0]);
    int slot = 0;
    const auto put = [&](float value) {
        // Values past the 32nd slot are dropped, so a long list of means cannot write beyond the
        // record.
        if (slot < 32) r[slot++] = value;
    };
    put(v.templateId);
    put(v.cv);
    if (v.aneuploidCV) put(*v.aneuploidCV);
    put(Letter(v.cvTie));
    for (float mean : v.means) put(mean);
    put(Letter(v.g2g1Fixed));
    put(v.g2g1Ratio);
    if (v.addedPeakMean) put(*v.addedPeakMean);
    if (v.addedPeakCvTie) put(Letter(*v.addedPeakCvTie));
    put(Letter(v.backgroundFit));
    put(v.orderOfS);
}
