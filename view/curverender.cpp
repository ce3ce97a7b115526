// The curves and marker lines inside the histogram's plot: the raw data with its exclusion
// shading, the 5X and 10X copies, the background and the peak in the noise, and after a fit the
// component curves of every population, the added peak and the whole fit, each filled with its
// pattern or drawn as a line; the peak, noise-bound and pick markers.
//
// Painting never raises a message box: a curve that cannot be drawn (a pattern the program does
// not have) is skipped and the failure traced once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/hooks.h"
#include "res/curvenames.h"
#include "res/patterns.h"
#include "view/rendernumbers.h"
#include "view/renderhooks.h"
#include "view/tarlonview.h"

using platform::DeviceContext;

namespace {

constexpr int kPlotPoints = 256;   // points of the fitted curves
constexpr int kCircleRadius = 30;

using render::Trunc;

std::string ModelKind(const PeakParams& p) { return std::string(p.PeakMode, ::strnlen(p.PeakMode, 3)); }

// Each distinct failure goes to the trace once, however often the page is painted.
void TraceOnce(const std::string& text) {
    static std::set<std::string> traced;
    if (traced.insert(text).second) EngineTrace(text.c_str());
}

// Restores the view's X scale on every way out of a curve.
struct XScaleGuard {
    XScaleGuard(float& scale, float factor) : scale_(scale), saved_(scale) { scale_ = scale * factor; }
    ~XScaleGuard() { scale_ = saved_; }
    float& scale_;
    float saved_;
};

// The count of the raw histogram at a channel (element truncate(c)); 0 outside the curve.
float RawCountAt(const CTarlonDoc* doc, double channel) {
    if (!std::isfinite(channel)) return 0.0f;
    const int i = Trunc(channel);
    if (i < 0 || i >= kChannels) return 0.0f;
    return doc->m_pResultBlock->Curve[kRawHistogram].v[i];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Heights
// ---------------------------------------------------------------------------------------------

double CTarlonView::LogDecades(double count) {
    if (!(count > 0.1)) return 0.0;  // also not-a-number: on the axis
    if (!std::isfinite(count)) return 5.0;
    return std::log10(count) + 1.0;
}

double CTarlonView::CountHeight(double count, bool logarithmic) const {
    const double h = logarithmic ? LogDecades(count) * m_fYScale : count * m_fYScale;
    if (!(h > 0.0)) return 0.0;
    return std::min(h, static_cast<double>(m_nPlotHeight));
}

// ---------------------------------------------------------------------------------------------
// The curves
// ---------------------------------------------------------------------------------------------

void CTarlonView::DrawCurves(DeviceContext& dc, CTarlonDoc* doc, int weight) {
    const CTarlonApp& app = TarlonApp();
    ResultBlock& rb = *doc->m_pResultBlock;
    const int xStart = doc->m_nXStart;
    const int xEnd = doc->m_nXEnd;
    const float s = static_cast<float>(xEnd - xStart) / kPlotPoints;
    const int16_t log = LogYScale(*doc->m_pFitWeights);
    const int state = doc->m_pStates->states;
    const int yFull = doc->m_nYFullScale;
    const float* raw = rb.Curve[kRawHistogram].v;

    // The raw data (always as a line while the model is being chosen).
    const bool lineFlag = app.m_bRawDataLine || state == 639 || state == 4950;
    if (app.m_bCircleDataPoint || lineFlag) {
        DrawCurve(dc, 1.0f, raw, xStart, xEnd, log, res::kCurveRawData, yFull, true, app.m_bCircleDataPoint != 0,
                  lineFlag, false);
        if (doc->m_pExcludeRegions->iUsedChannels > 0) DrawExcludeRegions(dc, doc, 1.0f, raw, xStart, xEnd, log);
    }
    // Gate and region windows show the data only.
    if (doc->m_nMode < 1) return;

    // Magnified copies of the data, once results exist.
    const bool results = doc->m_pRegionStats->PanelLineCount > 0;
    if (results) {
        auto magnified = [&](float times, int curve) {
            std::vector<float> copy(raw, raw + kChannels);
            for (int i = std::max(0, xStart); i <= std::min(xEnd, kChannels - 1); ++i) copy[i] *= times;
            DrawCurve(dc, 1.0f, copy.data(), xStart, xEnd, log, curve, yFull, true, false, true, false);
        };
        if (doc->m_pTicFlags->X5_onscreen || doc->m_pScaleFlags->X5Copy) magnified(5.0f, res::kCurve5X);
        if (doc->m_pTicFlags->X10_onscreen || doc->m_pScaleFlags->X10Copy) magnified(10.0f, res::kCurve10X);
    }

    // The background and the peak in the noise region.
    const std::string kind = ModelKind(*doc->m_pPeakParams);
    if (doc->m_pFitOptions->OptDebris == 'Y' && RefitFlag(*doc->m_pPeakParams) != 0) {
        DrawCurve(dc, 1.0f, rb.Curve[kBadCurve].v, xStart, xEnd, log, res::kCurveBackgroundFit, yFull, true, false,
                  true, false);
        // The noise peak is a fitted curve of 256 plot points, spread over the shown range.
        if (doc->m_pFitOptions->iNoisePeakType > 0) {
            DrawCurve(dc, s, rb.Curve[kNoisePeakCurve].v, 1, kPlotPoints, log, res::kCurveNoisePeak, yFull, true,
                      false, true, false);
        }
    }

    // After a finished fit: the result panel, the components, the whole fit and the texts.
    if (!results || state != 8001) return;
    if (TheRenderHooks().postDdeAdvise) TheRenderHooks().postDdeAdvise();
    if (app.m_bShowData) DrawResultPanel(dc, doc, weight);

    const char shade = doc->m_pAnalysisVars->Shadechar;
    const bool fillPeaks = shade == 'A';
    const bool fillS = shade == 'A' || shade == 'S';
    auto component = [&](int curve, int number, bool fill) {
        DrawCurve(dc, s, rb.Curve[curve].v, 1, kPlotPoints, log, number, yFull, fill, false, true, false);
    };
    auto population = [&](int g1, int sPhase, int g2, int firstNumber) {
        component(g1, firstNumber, fillPeaks);
        component(sPhase, firstNumber + 1, fillS);
        component(g2, firstNumber + 2, fillPeaks);
    };
    population(kDipG1, kDipS, kDipG2, res::kCurveDiploidG1);
    if (kind == "Two" || kind == "Thr") population(kAn1G1, kAn1S, kAn1G2, res::kCurveAneuploid1G1);
    if (kind == "Thr") population(kAn2G1, kAn2S, kAn2G2, res::kCurveAneuploid2G1);
    if (kind == "Add") component(kAddedPeakCurve, res::kCurveNoisePeak, true);

    DrawCurve(dc, s, rb.Curve[kFitCurve].v, 1, kPlotPoints, log, res::kCurveTotalFit, yFull, true, false, true,
              app.m_bDashedTotalFit != 0);

    const bool confidenceDue = doc->m_pModelSets->lgConfidenceDue != 0;
    if (cAnalysisVars_Saved.interpchar == 'Y' && !confidenceDue) DrawInterpretationBox(dc, doc, weight);
    if (app.m_bSummaryErr && !confidenceDue) DrawSummaryBox(dc, doc, weight);
}

bool CTarlonView::DrawCurve(DeviceContext& dc, float factor, const float* v, int first, int last, int16_t log,
                            int curveNumber, int, bool fill, bool circles, bool line, bool dashed) {
    if (!v || curveNumber < res::kFirstCurveId || curveNumber > res::kLastCurveId) return false;
    const CTarlonApp& app = TarlonApp();
    XScaleGuard guard(m_fXScale, std::isfinite(factor) ? factor : 0.0f);

    // The start point is element first - 1 (element 0 when the range starts at channel 0) at
    // the plot origin; the following elements up to last - 1 follow one X step each.
    const int start = std::max(first - 1, 0);
    const int end = std::min(last, kChannels);  // one past the last element drawn
    const int m = end - start;                  // points, the start point included
    if (m < 1) return true;

    const int index = curveNumber - res::kFirstCurveId;
    const platform::ColorRef color = app.m_crCurveColor[index];
    const int pattern = app.m_nCurvePattern[index];
    const bool logarithmic = log == 1;
    const double ox = m_fOriginX, oy = m_fOriginY;
    const double right = ox + m_nPlotWidth;

    std::vector<QPoint> points;
    points.reserve(static_cast<std::size_t>(m) + 3);
    for (int i = 0; i < m; ++i) {
        const double x = std::min(ox + i * static_cast<double>(m_fXScale), right);
        points.emplace_back(Trunc(x), Trunc(oy + CountHeight(v[start + i], logarithmic)));
    }

    if (fill && pattern != res::kHollowPattern) {
        const bool coarse = app.m_bPrinting && !app.m_bFinePrint;
        const int bitmap = coarse ? pattern + res::kPrintPatternOffset : pattern;
        const res::PatternRows* rows = res::LoadPatternBitmap(bitmap);
        if (!rows) {
            TraceOnce("Bad hBitmap: no pattern " + std::to_string(bitmap) + " for curve " +
                      std::to_string(curveNumber));
            return false;
        }
        const QPoint p0 = points.front();
        const int baseline = Trunc(oy);
        std::vector<QPoint> polygon = points;
        polygon.emplace_back(points.back().x(), baseline);
        polygon.emplace_back(p0.x(), baseline);
        polygon.push_back(p0);

        const platform::Pen oldPen = dc.SelectPen(platform::SolidPen(0, 2));
        const platform::Brush oldBrush = dc.SelectBrush(platform::PatternBrush(*rows));
        // The pattern's background pixels are white; ANDed with the page they let the
        // curves below show through.
        dc.SetROP2(platform::R2_MASKPEN);
        dc.SetBkMode(platform::TRANSPARENT);
        dc.SetBkColor(platform::RGB(255, 255, 255));
        dc.SetTextColor(app.m_bPrinting && app.m_bBWPrint ? 0 : color);
        if (line) dc.Polygon(polygon);
        if (circles) {
            for (const QPoint& p : points) {
                dc.Ellipse(p.x() - kCircleRadius, p.y() - kCircleRadius, p.x() + kCircleRadius,
                           p.y() + kCircleRadius);
            }
        }
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
        return true;
    }

    // The line form.
    const platform::Pen pen = dashed ? platform::Pen{platform::PS_DASH, 15, color} : platform::SolidPen(color, 1);
    const platform::Pen oldPen = dc.SelectPen(pen);
    auto circle = [&](const QPoint& p) {
        const int h = p.y() - Trunc(oy);
        const int top = Trunc(oy + std::min<double>(h + kCircleRadius, m_nPlotHeight));
        const int bottom = Trunc(oy + std::min<double>(h - kCircleRadius, m_nPlotHeight));
        dc.Ellipse(p.x() - kCircleRadius, top, p.x() + kCircleRadius, bottom);
    };
    dc.MoveTo(points.front());
    if (circles) circle(points.front());
    if (line && m > 1) {
        dc.Polyline(points);
        dc.MoveTo(points.back());
    }
    if (circles) {
        for (std::size_t i = 1; i < points.size(); ++i) circle(points[i]);
    }
    dc.SelectPen(oldPen);
    return true;
}

void CTarlonView::DrawExcludeRegions(DeviceContext& dc, CTarlonDoc* doc, float factor, const float* raw, int first,
                                     int last, int16_t log) {
    const CTarlonApp& app = TarlonApp();
    if (!app.m_bShowExclude || !raw) return;
    XScaleGuard guard(m_fXScale, std::isfinite(factor) ? factor : 0.0f);
    const int index = res::kCurveExcludeRegion - res::kFirstCurveId;
    const int pattern = app.m_nCurvePattern[index];
    const platform::ColorRef color = app.m_crCurveColor[index];
    const bool coarse = app.m_bPrinting && !app.m_bFinePrint;
    const res::PatternRows* rows =
        res::LoadPatternBitmap(coarse && pattern != res::kHollowPattern ? pattern + res::kPrintPatternOffset : pattern);
    if (!rows) {
        TraceOnce("Fail loading bitmap: no pattern " + std::to_string(pattern) + " for the exclusion regions");
        return;
    }
    // Elements as DrawCurve places them: element `start` at the plot origin.
    const int start = std::max(first - 1, 0);
    const int end = std::min(last, kChannels);
    const double ox = m_fOriginX, oy = m_fOriginY;
    const bool logarithmic = log == 1;
    auto xOf = [&](int e) { return Trunc(std::min(ox + (e - start) * static_cast<double>(m_fXScale), ox + m_nPlotWidth)); };

    const platform::Pen oldPen = dc.SelectPen(pattern == res::kHollowPattern ? platform::SolidPen(color, 2)
                                                                              : platform::NullPen());
    const platform::Brush oldBrush =
        dc.SelectBrush(pattern == res::kHollowPattern ? platform::NullBrush() : platform::PatternBrush(*rows));
    dc.SetROP2(platform::R2_MASKPEN);
    dc.SetBkMode(platform::TRANSPARENT);
    dc.SetBkColor(platform::RGB(255, 255, 255));
    dc.SetTextColor(app.m_bPrinting && app.m_bBWPrint ? 0 : color);
    const int runs = std::clamp(doc->m_nExcludeCount, 0, 10);
    for (int r = 0; r < runs; ++r) {
        const int from = std::max(doc->m_nExcludeFrom[r], start);
        const int to = std::min(doc->m_nExcludeTo[r], end - 1);
        if (from > to) continue;
        std::vector<QPoint> polygon;
        for (int e = from; e <= to; ++e) polygon.emplace_back(xOf(e), Trunc(oy + CountHeight(raw[e], logarithmic)));
        polygon.emplace_back(xOf(to), Trunc(oy));
        polygon.emplace_back(xOf(from), Trunc(oy));
        dc.Polygon(polygon);
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

// ---------------------------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------------------------

void CTarlonView::DrawChannelMarker(DeviceContext& dc, float channel, float count, int xStart, int xEnd,
                                    int16_t log) {
    if (!(xStart < channel && channel < xEnd)) return;  // also not-a-number
    const int x = Trunc(m_fOriginX + (channel - xStart) * static_cast<double>(m_fXScale));
    const int y0 = Trunc(m_fOriginY);
    dc.MoveTo(x, y0);
    dc.LineTo(x, Trunc(m_fOriginY + CountHeight(count, log == 1)));
}

void CTarlonView::DrawPeakMarkers(DeviceContext& dc, CTarlonDoc* doc) {
    CTarlonApp& app = TarlonApp();
    const platform::Pen red = platform::SolidPen(platform::RGB(255, 0, 0), 0);
    const platform::Pen green = platform::SolidPen(platform::RGB(0, 255, 0), 0);
    const platform::Pen blue = platform::SolidPen(platform::RGB(0, 0, 255), 0);
    dc.SelectPen(green);
    dc.SetROP2(platform::R2_NOT);
    const int xs = doc->m_nXStart, xe = doc->m_nXEnd;
    const int16_t log = LogYScale(*doc->m_pFitWeights);
    auto marker = [&](double channel) {
        DrawChannelMarker(dc, static_cast<float>(channel), RawCountAt(doc, channel), xs, xe, log);
    };
    const int state = doc->m_pStates->states;
    const int edited = doc->m_nEditedParam;

    if (edited == 61) {
        DrawChannelMarker(dc, doc->m_fPickOldValue, static_cast<float>(doc->m_nYFullScale), xs, xe, log);
    } else if (edited == -51 || edited == -52) {
        // a region being drawn: no markers
    } else if (app.m_bPeakMarkerPending[0]) {
        app.m_bPeakMarkerPending[0] = 0;
        marker(doc->m_pDataVars->SearchLo);
    } else if (state == 1910 || state == 1090) {
        dc.SetROP2(platform::R2_COPYPEN);
        dc.SelectPen(red);
        HistStats& hs = *doc->m_pHistStats;
        for (int bound : {NoiseLeftLow(hs), NoiseLeftHigh(hs), NoiseRightLow(hs), NoiseRightHigh(hs)}) marker(bound);
        if (doc->m_pBkgParams->NoisePeakCh > 0) marker(doc->m_pBkgParams->NoisePeakCh);
    } else if (edited == 0) {
        dc.SetROP2(platform::R2_COPYPEN);
        const PeakParams& pp = *doc->m_pPeakParams;
        if (xs < pp.dblDipG1Mean && pp.dblDipG1Mean < xe) {
            const std::string kind = ModelKind(pp);
            dc.SelectPen(red);
            marker(pp.dblDipG1Mean);
            marker(pp.dblDipG2Mean);
            if (kind == "Two" || kind == "Thr") {
                dc.SelectPen(green);
                marker(pp.dblAn1G1Mean);
                marker(pp.dblAn1G2Mean);
            }
            if (kind == "Thr") {
                dc.SelectPen(blue);
                marker(pp.dblAn2G1Mean);
                marker(pp.dblAn2G2Mean);
            }
            if (kind == "Asy" || kind == "Add") marker(pp.dblAddedPeakMean);
        }
    }
    dc.SelectPen(platform::SolidPen(0, 0));  // the stock black pen
}

