/*
 * Sums how far the current model misses the counts around one peak and scores that sum against
 * what chance allows.
 */
#include "engine/fourcmisfit.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks.h"
#include "engine/enginestate.h"

// A chi-square of n points has mean n and variance 2n: chi 18 over 8 points gives (18 - 8) / 4 =
// 2.5.
double ModelMisfit::Z() const { return n > 0.0 ? (chi - n) / std::sqrt(2.0 * n) : 0.0; }

double ModelMisfit::PerHeight() const { return n > 0.0 && height > 0.0 ? (chi / n - 1.0) / height : 0.0; }

bool MeasureModelMisfit(double centre, double sd, double reach, ModelMisfit* w) {
    *w = ModelMisfit{};
    const int points = std::clamp<int>(cFitArrays.iNumPoints, 0, kChannels);
    for (int i = 1; i <= points; ++i) {
        const double x = XDATA(i);
        if (std::fabs(x - centre) > reach * sd) continue;
        const double model = cFitMisc.FitCurveWork(i);
        if (!std::isfinite(model)) return false;
        const double r = YDATA(i) - model;
        // The model stands in for the variance; the floor of 1 keeps near-empty channels from
        // dominating.
        w->chi += r * r / std::fmax(model, 1.0);
        w->n += 1.0;
        w->height = std::fmax(w->height, model);
        if (x < centre - sd) w->below += r;
        if (x > centre + sd) w->above += r;
    }
    return w->n >= 5.0;
}

