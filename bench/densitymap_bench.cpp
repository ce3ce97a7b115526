// Repaint of a two-parameter gate window: the whole paint a user waits for when a map window is
// shown or resized (a fresh window-sized image, the page, the axes, every cell of the map and
// the region table), on a map whose 16384 cells all hold events (the most rectangles a map has).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "platform/devicecontext.h"
#include "view/tarlonview.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "tarlon_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

void BM_DensityMapRepaint(benchmark::State& state) {
    App();
    g_nNewDocMode = kMode2PGate;
    auto doc = std::make_unique<CTarlonDoc>();
    doc->m_bAutoDelete = false;
    doc->m_nDataKind = -2;
    HistData& hd = *doc->m_pHistData;
    hd.Hist2DSize = 128;
    // A G1 cluster over a floor of single events: every level is used.
    uint16_t peak = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const double r2 = ((x - 40) * (x - 40) + (y - 30) * (y - 30)) / 50.0;
            const uint16_t c = static_cast<uint16_t>(1 + std::round(20000 * std::exp(-r2)));
            hd.Histogram2D[y * 128 + x] = c;
            peak = std::max(peak, c);
        }
    hd.Interior2DPeak = static_cast<int16_t>(peak);
    RegionStats& s = *doc->m_pRegionStats;
    for (int i = 0; i < 16; ++i) s.R2Count[i] = -1;
    for (int i = 0; i < 3; ++i) {
        s.R2Count[i] = 1000 * (i + 1);
        VtxStr& v = doc->m_vtxP2Regions[i];
        v.K_Vtxs = 4;
        const int16_t corners[4][2] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
        for (int k = 0; k < 4; ++k) {
            v.X(k + 1) = static_cast<int16_t>(corners[k][0] + 20 * i);
            v.Y(k + 1) = static_cast<int16_t>(corners[k][1] + 20 * i);
        }
    }
    CTarlonView view;
    view.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) * 3 / 4);
    view.AttachDocument(doc.get());
    for (auto _ : state) {
        QImage buffer(view.size(), QImage::Format_RGB32);
        buffer.fill(Qt::white);
        {
            QPainter painter(&buffer);
            platform::PainterBackend backend(painter);
            view.DrawOn(backend);
        }
        benchmark::DoNotOptimize(buffer.constBits());
    }
    view.AttachDocument(nullptr);
}
BENCHMARK(BM_DensityMapRepaint)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);

}  // namespace
