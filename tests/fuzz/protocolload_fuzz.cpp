// The protocol load road as a user takes it: a real list-mode file is open in the Parameter
// Selection window, and the input is the protocol file its Load reads. The record is decoded,
// applied to the gating and replayed (gate, region and DNA windows made again, their region
// files read from beside the protocol, the gate following the data). Any bytes either replay or
// are refused with a message; nothing may crash, leak or trip a sanitizer.
#include <QApplication>
#include <QCoreApplication>
#include <QPoint>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tarlonapp.h"
#include "document/docfile.h"
#include "document/tarlondoc.h"
#include "fuzztarget.h"
#include "gating/paramseldlg.h"
#include "gating/protocolfile.h"
#include "platform/messagebox.h"
#include "platform/terminate.h"
#include "support/protocolsetup.h"
#include "view/drawobj.h"

namespace {

constexpr const char* kListModeFile = "fcs/dna/188-15.LMD";  // of the shared data folder

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The region file every gate window of the replay reads: a range marker and a polygon.
std::string RegionFileBytes() {
    auto regions = std::make_unique<CTarlonDoc>();
    regions->m_bAutoDelete = false;
    auto* rect = new CDrawRect(platform::CRect(10, 400, 60, 20));
    regions->m_rcP1Regions[1] = rect->m_rcPosition;
    auto* poly = new CDrawPoly(platform::CRect(0, 0, 10, 10));
    poly->SetPoints({QPoint(10, 10), QPoint(60, 15), QPoint(40, 70), QPoint(10, 10)});
    rect->m_pOwnerDoc = poly->m_pOwnerDoc = regions.get();
    regions->m_objects = {rect, poly};
    g_bSaveObjectsOnly = 1;
    std::string bytes = Bytes(StoreDocumentBytes(*regions));
    g_bSaveObjectsOnly = 0;
    return bytes;
}

// The program started once, with its folders in the run's private folder, the list-mode file
// open in the Parameter Selection window and the region files in the protocol folder.
bool StartProgram() {
    static int argc = 1;
    static char name[] = "fuzz_protocolload";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) new QApplication(argc, argv);
    const std::string common = fuzz::ScratchPath("common");
    std::filesystem::create_directories(common);
    std::filesystem::create_directories(fuzz::ScratchPath("user"));
    std::filesystem::create_directories(fuzz::ScratchPath("link"));
    std::filesystem::permissions(fuzz::ScratchPath("link"), std::filesystem::perms::owner_all);
    ::setenv("TARLON_COMMON_DIR", common.c_str(), 1);
    ::setenv("TARLON_USER_DIR", fuzz::ScratchPath("user").c_str(), 1);
    ::setenv("TARLON_DESKTOP_DIR", fuzz::ScratchPath("Desktop").c_str(), 1);
    ::setenv("TARLON_PROGRAM_DIR", fuzz::ScratchPath("program").c_str(), 1);
    ::setenv("TARLON_LINK_DIR", fuzz::ScratchPath("link").c_str(), 1);
    const std::string site = fuzz::SourceFile("res/Supervisor.ini");
    fuzz::WriteScratch(common + "/Supervisor.ini", reinterpret_cast<const uint8_t*>(site.data()), site.size());
    fuzz::WriteScratch(fuzz::ScratchPath("user") + "/Tarlon.ini", reinterpret_cast<const uint8_t*>(site.data()),
                       site.size());
    if (!TarlonApp().InitInstance("")) return false;

    const std::string regions = RegionFileBytes();
    for (int n = 0; n < kGate2PSlots; ++n)
        fuzz::WriteScratch(InProtocolFolder("Fuzz.pro" + ("P" + std::to_string(n))),
                           reinterpret_cast<const uint8_t*>(regions.data()), regions.size());
    for (int n = 0; n < kGate1PSlots; ++n)
        fuzz::WriteScratch(InProtocolFolder("Fuzz.pro" + ("R" + std::to_string(n))),
                           reinterpret_cast<const uint8_t*>(regions.data()), regions.size());

    const std::filesystem::path data = std::filesystem::path(TARLON_SOURCE_DIR) / ".." / "shared" / "data" / kListModeFile;
    TarlonApp().OpenSelectedFiles({data.lexically_normal().string()}, 4);
    QCoreApplication::processEvents();
    // The program ends as it does for a user, before the statics made so far (the windows' draw
    // tools among them) and Qt's go.
    std::atexit([] {
        if (TarlonApp().m_pMainWnd) TarlonApp().ExitInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    return g_pParamSelDlg != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::ScriptedMessageBoxes* boxes = new platform::ScriptedMessageBoxes();
    static platform::TerminateInterceptor* intercept = new platform::TerminateInterceptor();
    static const bool started = StartProgram();
    (void)intercept;
    if (!started) {
        std::fprintf(stderr, "fuzz_protocolload: the program or %s could not be opened\n", kListModeFile);
        std::abort();
    }
    boxes->clear();
    fuzz::SilenceEngineMessages();
    // A protocol loaded earlier may have closed the window; the file is opened again then.
    if (g_pParamSelDlg == nullptr) {
        TarlonApp().OpenSelectedFiles(
            {(std::filesystem::path(TARLON_SOURCE_DIR) / ".." / "shared" / "data" / kListModeFile).lexically_normal().string()},
            4);
        if (g_pParamSelDlg == nullptr) return 0;
    }
    const std::string path = InProtocolFolder("Fuzz.pro");
    fuzz::WriteScratch(path, data, size);
    try {
        g_pParamSelDlg->LoadProtocol("Fuzz.pro", 1);
    } catch (const platform::TerminateRequest&) {
        // A request to end the program is refused here as it is in the program's tests.
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    // The gated set-up of the protocol tests, and one made for the list-mode file: a hexagon gate
    // on FS INT LIN x FL3 INT LIN, a range on SS INT LIN and the DNA window of FL3 INT LIN.
    std::vector<std::string> seeds = {Bytes(EncodeProtocol(testsupport::GatedProtocolSetUp()))};
    ProtocolImage m;
    std::memset(&m.soft, 0xFF, sizeof m.soft);
    for (int32_t& d : m.soft.Defined) d = 0;
    m.mask.RegionBit = -1;
    GatingBlock::TwoP& two = m.gating.twoP[0];
    two.gateOn = 1;
    two.x = 0;
    two.y = 3;
    const int16_t xs[] = {30, 70, 90, 70, 30, 20, 30}, ys[] = {20, 20, 50, 80, 80, 50, 20};
    two.polygon.K_Vtxs = 7;
    for (int i = 1; i <= 7; ++i) {
        two.polygon.X(i) = xs[i - 1];
        two.polygon.Y(i) = ys[i - 1];
    }
    m.regions2P[0] = 1;
    GatingBlock::OneP& range = m.gating.oneP[1];
    range.gateOn = 1;
    range.low = 40;
    range.high = 700;
    range.param = 1;
    range.scale = 1024;
    m.gating.oneP[3].dnaWindow = 1;
    m.gating.oneP[3].param = 3;
    seeds.push_back(Bytes(EncodeProtocol(m)));
    return seeds;
}
