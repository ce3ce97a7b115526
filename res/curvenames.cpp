/*
 * Turns a curve number into its display name by indexing a fixed table with its distance from
 * kFirstCurveId.
 */
#include "res/curvenames.h"

namespace res {

namespace {
// The order must follow CurveId: 20204 gives index 4, "Diploid G2 Phase".
const char* const kCurveNames[kLastCurveId - kFirstCurveId + 1] = {
    "Raw Data",
    "Total Fit",
    "Diploid G1 Phase",
    "Diploid S Phase",
    "Diploid G2 Phase",
    "Aneuploid #1 G1 Phase",
    "Aneuploid #1 S Phase",
    "Aneuploid #1 G2 Phase",
    "Aneuploid #2 G1 Phase",
    "Aneuploid #2 S Phase",
    "Aneuploid #2 G2 Phase",
    "Exclude Region",
    "Background Fit",
    "5X Curve",
    "10X Curve",
    "Noise Peak",
};
}  // namespace

const char* CurveName(int id) {
    if (id < kFirstCurveId || id > kLastCurveId) return nullptr;
    return kCurveNames[id - kFirstCurveId];
}

}  // namespace res
