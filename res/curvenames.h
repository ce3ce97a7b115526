// The names of the drawn curves, string-table entries 20200..20215. The number less 20200 is the
// index into the per-display curve colour and pattern tables.
#pragma once

namespace res {

constexpr int kFirstCurveId = 20200;
constexpr int kLastCurveId = 20215;

enum CurveId : int {
    kCurveRawData = 20200,
    kCurveTotalFit = 20201,
    kCurveDiploidG1 = 20202,
    kCurveDiploidS = 20203,
    kCurveDiploidG2 = 20204,
    kCurveAneuploid1G1 = 20205,
    kCurveAneuploid1S = 20206,
    kCurveAneuploid1G2 = 20207,
    kCurveAneuploid2G1 = 20208,
    kCurveAneuploid2S = 20209,
    kCurveAneuploid2G2 = 20210,
    kCurveExcludeRegion = 20211,
    kCurveBackgroundFit = 20212,
    kCurve5X = 20213,
    kCurve10X = 20214,
    kCurveNoisePeak = 20215,
};

// The name of a curve number 20200..20215 ("Raw Data", "Total Fit", ...); null for any other.
const char* CurveName(int id);

}  // namespace res
