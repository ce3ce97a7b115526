// Speed of one least-squares step on a 256-point problem (a Gaussian on a constant, four free
// parameters), with the model installed through the step's test seam.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/blocks.h"
#include "engine/driver.h"
#include "engine/enginestate.h"
#include "engine/marquardt.h"

namespace {

void GaussPlusConstant(int16_t* point, double* p, int16_t) {
    const int i = *point;
    const double z = (XDATA(i) - p[1]) / p[2];
    const double e = std::exp(-0.5 * z * z);
    cFitMisc.FitCurveWork(i) = p[0] * e + p[3];
    cFitArrays.FitDeriv(1, i) = e;
    cFitArrays.FitDeriv(2, i) = p[0] * e * z / p[2];
    cFitArrays.FitDeriv(3, i) = p[0] * e * z * z / p[2];
    cFitArrays.FitDeriv(4, i) = 1.0;
}

void NoRules(double*) {}

void SetUpProblem() {
    ResetEngineGlobals();
    CINIT_COMPUTE();
    SetFitModelForTesting(GaussPlusConstant);
    SetFitRulesForTesting(NoRules, NoRules);
    for (int i = 1; i <= 256; ++i) {
        XDATA(i) = static_cast<float>(i);
        const double z = (i - 120.0) / 9.0;
        YDATA(i) = static_cast<float>(1500.0 * std::exp(-0.5 * z * z) + 30.0 + 5.0 * std::sin(i * 0.7));
    }
    cFitArrays.iNumPoints = 256;
    cFitArrays.iNumFree = 4;
    cFitArrays.iModelType = 1;
}

void StartVector() {
    cFitParams.FitParam(1) = 1200.0;
    cFitParams.FitParam(2) = 115.0;
    cFitParams.FitParam(3) = 12.0;
    cFitParams.FitParam(4) = 10.0;
}

}  // namespace

// The first step of a fit: weights, an evaluation at the start vector, then the trials.
static void BM_FitIterateFirstStep(benchmark::State& state) {
    SetUpProblem();
    for (auto _ : state) {
        StartVector();
        double lambda = 0.0009, chi = 0.0;
        int16_t first = 1;
        CFIT_ITERATE(&lambda, &chi, &first);
        benchmark::DoNotOptimize(chi);
    }
    SetFitModelForTesting(nullptr);
    SetFitRulesForTesting(nullptr, nullptr);
}
BENCHMARK(BM_FitIterateFirstStep);

// Later steps: the evaluation of the last accepted trial is reused. Once the fit sits near its
// minimum most trials no longer lower the chi-square, so this also pays the repeated solves of
// rejected trials.
static void BM_FitIterateLaterStep(benchmark::State& state) {
    SetUpProblem();
    StartVector();
    double chi = 0.0;
    int16_t first = 1;
    double lambda = 0.0009;
    CFIT_ITERATE(&lambda, &chi, &first);
    for (auto _ : state) {
        lambda = 0.0009;
        CFIT_ITERATE(&lambda, &chi, &first);
        benchmark::DoNotOptimize(chi);
    }
    SetFitModelForTesting(nullptr);
    SetFitRulesForTesting(nullptr, nullptr);
}
BENCHMARK(BM_FitIterateLaterStep);
