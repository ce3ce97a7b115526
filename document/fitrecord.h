// The model fit record: 32 floats at offset 45124 of a result block, read by the host with the
// result block. Its layout is written here and nowhere else; the document (from its block
// copies after AutoFit) and the model dialogs (from their members after OK) only gather values.
#pragma once

#include <optional>
#include <vector>

#include "engine/blocks.h"

struct ModelFitValues {
    // The template id of the writer: 21000 one cycle, 22000 two cycles, 23000 three cycles,
    // 24000..27000 the added-peak models, 28000 synchronous S phase.
    float templateId = 0.0f;
    float cv = 0.0f;                     // the diploid CV estimate
    std::optional<float> aneuploidCV;    // two and three cycles only
    // The CV tie the user set: "G2 CV = G1 CV" for one-cycle models, "G CV = A CV" for the two-
    // and three-cycle models (they have no G2 tie of their own). Option letter 'Y' or 'N'.
    char cvTie = 'N';
    std::vector<float> means;            // G1, A1, B1, G2, A2, B2 as the model has them
    char g2g1Fixed = 'N';
    float g2g1Ratio = 0.0f;
    std::optional<float> addedPeakMean;  // added peak, or the synchronous S peak
    std::optional<char> addedPeakCvTie;  // added-peak models only
    char backgroundFit = 'N';
    float orderOfS = 0.0f;
};

// Zeroes the model record of the block and writes the values in record order; an option letter
// is stored as its character code (89.0 'Y', 78.0 'N').
void WriteModelFitRecord(ResultBlock& block, const ModelFitValues& values);
