// Pictures of a window: the off-screen rendering at the picture size, the picture files in the
// nine formats and the report picture, their names, and the export commands.
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "c-common/dib.h"
#include "c-common/picturefiles.h"
#include "engine/blocks.h"
#include "document/tarlondoc.h"
#include "engine/wholefile.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "platform/waitcursor.h"
#include "view/renderhooks.h"
#include "view/tarlonview.h"
#include "view/clipboardpicture.h"

namespace fs = std::filesystem;
using ccommon::kPictureReport;
using platform::CRect;

int16_t g_GraphPixelRect[4] = {0, 0, 0, 0};
int g_nCurrentExportType = 3;
std::string g_strPictureName;
std::string g_strChosenFileName;
int g_bExportPictureNoDialog = 0;
int g_bExportingAllFiles = 0;
int g_bPictureDlgCancelled = 1;

namespace {

// The largest picture side the commands offer, with room to spare; beyond it the bitmap is
// refused rather than tried.
constexpr int kMaxPictureSide = 16384;

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------------------------

bool CTarlonView::CanRenderPicture() const {
    // Every kind of window has its renderer: histogram pages, density maps and the one-parameter
    // gate and region windows.
    return GetDocument() != nullptr;
}

QImage CTarlonView::RenderToBitmap() {
    CTarlonApp& app = TarlonApp();
    const CRect keep = g_rcExportPicture;
    const int width = g_rcExportPicture.Width();
    // The report size (640 by 479) is told apart by its height and rendered 640 by 480.
    const int height = g_rcExportPicture.Height() == 479 ? 480 : g_rcExportPicture.Height();
    app.m_rcExportPicture[0] = 0;
    app.m_rcExportPicture[1] = 0;
    app.m_rcExportPicture[2] = width;
    app.m_rcExportPicture[3] = height;

    QImage image;
    if (width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide)
        image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        platform::ShowMessage("Error in CreateBitmap");
        g_rcExportPicture = keep;
        return {};
    }
    image.fill(Qt::white);

    {
        QPainter painter(&image);
        platform::PainterBackend backend(painter);
        DrawPicture(backend, width, height);
    }
    SetGraphPixelRect(GetDocument(), width, height);
    g_rcExportPicture = keep;
    return image;
}

void CTarlonView::DrawPicture(platform::DcBackend& backend, int width, int height) {
    CTarlonApp& app = TarlonApp();
    const float savedPageWidth = g_fPageWidth;
    const float savedPageHeight = g_fPageHeight;
    const CRect savedClient = m_rcClient;
    CTarlonDoc* doc = GetDocument();
    {
        platform::DeviceContext dc(backend);
        OnPrepareDC(dc);
        // The page grows with the picture over the window, so the texts keep the size they have
        // on the window and a large picture shows the graph in finer detail.
        const double cw = std::max(1, this->width());
        const double ch = std::max(1, this->height());
        g_fPageWidth = static_cast<float>(width / cw * g_fPageWidth);
        g_fPageHeight = static_cast<float>(height / ch * g_fPageHeight);
        dc.SetWindowExt(static_cast<int>(g_fPageWidth), static_cast<int>(g_fPageHeight));
        app.m_nRenderTarget = 1;
        if (doc) {
            const bool other = IsTwoParameterData(doc) || doc->m_n1PGateIndex >= 0;
            if (other) app.m_bRenderToBitmap = 1;
            DrawGraph(dc, doc);
            if (other) app.m_bRenderToBitmap = 0;
        }
    }
    g_fPageWidth = savedPageWidth;
    g_fPageHeight = savedPageHeight;
    m_rcClient = savedClient;
}

void CTarlonView::SetGraphPixelRect(const CTarlonDoc* doc, int width, int height) {
    // The page boxes hold Top, Bottom, Left, Right as fractions of the page.
    const float* box = (doc && doc->m_pModelSets && doc->m_pModelSets->lgConfidenceDue) ? g_NoterrGraphBox : g_GraphBox;
    g_GraphPixelRect[0] = static_cast<int16_t>(width * box[2]);
    g_GraphPixelRect[1] = static_cast<int16_t>(height * box[0]);
    g_GraphPixelRect[2] = static_cast<int16_t>(width * box[3]);
    g_GraphPixelRect[3] = static_cast<int16_t>(height * box[1]);
}

bool CTarlonView::SavePicture(const std::string& folder, const std::string& name, int type) {
    platform::WaitCursor wait;
    const std::string path = (fs::path(folder) / name).string();
    const QImage bitmap = RenderToBitmap();
    if (bitmap.isNull()) return false;
    const auto dib = ccommon::DibFromBitmap(bitmap, ccommon::BI_RGB, 0, {}, g_nCurrentExportType);
    if (!dib) {
        platform::ShowMessage("Error in DibFromBitmap");
        return false;
    }
    std::string error;
    if (!ccommon::WritePictureFile(path, *dib, type, &error)) {
        platform::ShowMessage(path + " Can not be written.\n" + error, "Tarlon", kMsgOk | kMsgIconExclamation);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------

std::string OutputBaseName(const CTarlonDoc& doc) {
    if (!doc.m_strOutputStem.empty()) return DocumentNameFromTitle(doc.m_strOutputStem);
    // A window not saved yet (pasted or host data) is named by its title.
    std::string analysis = fs::path(doc.m_strDocFileName).filename().string();
    if (analysis.empty()) analysis = doc.GetTitle();
    if (const auto dot = analysis.find(".Trln"); dot != std::string::npos) analysis.resize(dot);
    return DocumentNameFromTitle(analysis);
}

// The record beside a picture: its name with the last three characters D, B, 1.
static std::string ReportRecordName(std::string picture) {
    if (picture.size() >= 3) picture.replace(picture.size() - 3, 3, "DB1");
    return picture;
}

bool CTarlonView::MakePictureFileNameIn(const std::string& folder, const std::string& base, int type, bool withRecord) {
    const ccommon::PictureTypeInfo* info = ccommon::FindPictureType(type);
    const std::string extension = info ? info->extension : "";
    // Pictures are always numbered: the first number whose name is free. A picture with a record
    // also needs the record's name free: pictures of another type (Sample.0.PNG beside
    // Sample.0.JPG) or a record left without its picture would otherwise have the new picture's
    // record written over theirs.
    g_strPictureName = FreeNameStem(folder, base, extension, false, 0, withRecord ? ReportRecordName(extension) : "");
    g_strChosenFileName = g_strPictureName + extension;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The engines
// ---------------------------------------------------------------------------------------------

void CTarlonView::ExportPictureEngine(int kind, bool askName) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = GetDocument();
    if (!doc) return;
    PathText& folderField = kind == 0 ? g_ExportPictureDir : kind == 1 ? g_Export1PPictureDir : g_Export2PPictureDir;
    int& type = kind == 0 ? app.m_nPictureType : kind == 1 ? app.m_nPictureType1P : app.m_nPictureType2P;
    char* typeText = kind == 0 ? app.m_szPictureExt : kind == 1 ? app.m_sz1PPictureExt : app.m_sz2PPictureExt;

    const std::string base = OutputBaseName(*doc);
    std::string folder = folderField;

    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // Nothing could be written there: say so once and write nothing.
        platform::ShowMessage("Unable to locate " + folder + ".\nSwitch to " + folder + " as the Picture Output directory.",
                              "Tarlon", kMsgOk | kMsgIconExclamation);
        return;
    }
    // Only a cell-cycle document's window has a record beside its picture.
    const bool withRecord = kind == 0 && doc->m_nMode > 0;
    MakePictureFileNameIn(folder, base, type, withRecord);

    // A run's own picture (a batch's, watch mode's) takes its proposed name: nobody is there to answer.
    const bool interactive = g_bExportingAllFiles == 0 && app.m_nBatchMode < 1 && !app.m_bWritingRunPicture;
    if (askName || interactive) {
        const ViewHooks& hooks = TheViewHooks();
        g_bPictureDlgCancelled = 1;
        // The dialog is handed the name without its extension: the type it shows adds that.
        std::string chosen = hooks.choosePictureFile ? hooks.choosePictureFile(folder, g_strPictureName, type)
                                                     : (fs::path(folder) / g_strChosenFileName).string();
        if (!chosen.empty()) {
            g_bPictureDlgCancelled = 0;
            const fs::path p(chosen);
            if (p.has_parent_path()) folder = p.parent_path().string();
            g_strChosenFileName = p.filename().string();
            if (kind == 0 && type == kPictureReport && askName) {
                // The report picture keeps its type; its name always ends in .PCX.
                folderField = folder;
                std::snprintf(app.m_szPictureExt, sizeof app.m_szPictureExt, "%s", "PCX");
                if (g_strChosenFileName.size() < 4 || Upper(g_strChosenFileName.substr(g_strChosenFileName.size() - 4)) != ".PCX")
                    g_strChosenFileName += ".PCX";
            } else if (type != kPictureReport) {
                // The extension typed chooses the format; a name without a known one gets the
                // type's extension.
                const std::string ext = p.has_extension() ? Upper(p.extension().string().substr(1)) : "";
                std::string text = ext;
                const int chosenType = ccommon::PictureTypeFromText(text, false);
                if (!ext.empty() && text == ext) {
                    type = chosenType;
                    std::snprintf(typeText, 11, "%s", text.c_str());
                    if (kind == 0) g_nCurrentExportType = type;
                } else if (const auto* info = ccommon::FindPictureType(type)) {
                    g_strChosenFileName += info->extension;
                }
            }
        } else if (askName || kind != 0 || !g_bRTQuickFitEnable) {
            return;
        }
    }

    const std::string record = ReportRecordName(g_strChosenFileName);
    if (withRecord && (askName || interactive)) {
        // A name typed in the dialog whose picture is new but whose record stands is another
        // picture's record (Sample.0.DB1 of Sample.0.JPG when Sample.0.PNG is typed): it is
        // replaced only when the user says so, as a picture is.
        std::error_code err;
        if (!fs::exists(fs::path(folder) / g_strChosenFileName, err) && fs::exists(fs::path(folder) / record, err) &&
            platform::ShowMessage((fs::path(folder) / record).string() + " already exists.\nDo you want to replace it?",
                                  "Tarlon", kMsgOkCancel | kMsgIconExclamation) != kAnswerOk)
            return;
    }

    app.m_nRenderTarget = 1;
    // Gate and region windows have no report branch: their report-size picture is a PCX.
    const int written = (type == kPictureReport && kind != 0) ? ccommon::kPicturePcx : type;
    if (!SavePicture(folder, g_strChosenFileName, written)) {
        platform::ShowMessage("Error saving Picture");
        return;
    }
    if (kind != 0 || doc->m_nMode <= 0) return;

    WriteReportRecord((fs::path(folder) / record).string(), cHistStats_Saved.lgDipAsPeak, g_GraphPixelRect[0],
                      g_GraphPixelRect[1], g_GraphPixelRect[2], g_GraphPixelRect[3]);

    if (type == kPictureReport) {
        // The report picture is a BMP under the .PCX name until the converter has made it a PCX.
        const std::string program = (fs::path(g_ProgramFolder.str()) / "dibtopcx").string();
        const std::string picture = (fs::path(folder) / g_strChosenFileName).string();
        platform::ShowMessage(program + " " + picture);
        const ViewHooks& hooks = TheViewHooks();
        if (!hooks.startConverter || !hooks.startConverter(program, picture))
            platform::ShowMessage("Error Loading dibtopcx");
    }
}

// ---------------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------------

void CTarlonView::OnExportPictureSize(int width, int height) {
    g_bExportPictureNoDialog = 0;
    TarlonApp().GetPictureTypeCode();
    g_rcExportPicture = CRect(0, 0, width, height);
    ExportPicture(true);
}

void CTarlonView::OnExportPictureDreportPcx() {
    CTarlonApp& app = TarlonApp();
    g_bExportPictureNoDialog = 0;
    std::memset(app.m_szPictureExt, 0, sizeof app.m_szPictureExt);
    std::snprintf(app.m_szPictureExt, sizeof app.m_szPictureExt, "%s", "DREPORTPCX");
    app.GetPictureTypeCode();
    g_rcExportPicture = CRect(0, 0, 640, 479);
    ExportPicture(true);
}

void CTarlonView::OnExportPictureOfCurrentFile() {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = GetDocument();
    if (!doc || !CanRenderPicture()) return;
    const int mode = doc->m_nMode;
    const bool report = g_rcExportPicture.Height() == 479;
    g_bExportPictureNoDialog = 1;
    if (mode == kMode2PGate || mode == kMode2PRegion || mode == kMode1PGate || mode == kMode1PRegion) {
        const int kind = (mode == kMode2PGate || mode == kMode2PRegion) ? 2 : 1;
        if (report) {
            g_rcExportPicture.right = 640;
            std::snprintf(kind == 1 ? app.m_sz1PPictureExt : app.m_sz2PPictureExt, 11, "%s", "PCX");
            (kind == 1 ? app.m_nPictureType1P : app.m_nPictureType2P) = kPictureReport;
        } else if (kind == 1) {
            app.GetPictureTypeCode1P();
        } else {
            app.GetPictureTypeCode2P();
        }
        ExportPictureEngine(kind, false);
        return;
    }
    if (report) {
        g_rcExportPicture.right = 640;
        std::snprintf(app.m_szPictureExt, sizeof app.m_szPictureExt, "%s", "PCX");
        app.m_nPictureType = kPictureReport;
        g_nCurrentExportType = kPictureReport;
    } else {
        app.GetPictureTypeCode();
    }
    ExportPicture(false);
}

void CTarlonView::MapPictureCommands() {
    using platform::CCmdUI;
    struct Size { int id, width, height; bool screenBound; };
    static constexpr Size kSizes[] = {
        {cmd::ID_EXPORT_PICTURE_3840, 3840, 2400, false}, {cmd::ID_EXPORT_PICTURE_2560, 2560, 1600, false},
        {cmd::ID_EXPORT_PICTURE_2048, 2048, 1536, false}, {cmd::ID_EXPORT_PICTURE_1600, 1600, 1200, false},
        {cmd::ID_EXPORT_PICTURE_1024, 1024, 768, true},   {cmd::ID_EXPORT_PICTURE_800, 800, 600, true},
        {cmd::ID_EXPORT_PICTURE_640, 640, 480, true},
    };
    for (const Size& s : kSizes) {
        MapCommand(
            s.id, [this, s] { OnExportPictureSize(s.width, s.height); },
            [this, s](CCmdUI& ui) {
                // The smaller sizes only when the screen holds them.
                ui.Enable(CanRenderPicture() &&
                          (!s.screenBound || (g_rcScreen[2] >= s.width && g_rcScreen[3] >= s.height)));
                ui.SetCheck(g_rcExportPicture.Width() == s.width && g_rcExportPicture.Height() == s.height);
            });
    }
    // The screen's own size: offered only when the screen is none of the listed sizes; the main
    // frame writes the size into the item's text.
    MapCommand(
        cmd::ID_PICTURE_SIZE_SCREEN1, [this] { OnExportPictureSize(g_rcScreen[2], g_rcScreen[3]); },
        [this](CCmdUI& ui) {
            ui.Enable(g_bNonStandardScreen != 0 && g_rcScreen[2] > 0 && g_rcScreen[3] > 0 && CanRenderPicture());
            ui.SetCheck(g_bNonStandardScreen != 0 && g_rcExportPicture.Width() == g_rcScreen[2] &&
                        g_rcExportPicture.Height() == g_rcScreen[3]);
        });
    MapCommand(
        cmd::ID_EXPORT_PICTURE_DREPORT_PCX, [this] { OnExportPictureDreportPcx(); },
        [this](CCmdUI& ui) {
            const CTarlonDoc* doc = GetDocument();
            ui.Enable(doc && CanRenderPicture() && doc->IsCommandPermitted(702));
            ui.SetCheck(g_rcExportPicture.Width() == 640 && g_rcExportPicture.Height() == 479);
        });
    MapCommand(
        cmd::ID_EXPORT_PICTURE_CURRENT, [this] { OnExportPictureOfCurrentFile(); },
        [this](CCmdUI& ui) { ui.Enable(CanRenderPicture()); });
}

// ---------------------------------------------------------------------------------------------
// The picture Copy
// ---------------------------------------------------------------------------------------------

std::string CTarlonView::CopyStatisticsText(const CTarlonDoc& doc) {
    // The text block of the clipboard holds 4634 bytes at most, the space after the text included.
    constexpr std::size_t kTextBlock = 4634;
    std::string text;
    // The panel of the window's own document, as the picture beside it shows it: the engine's
    // blocks may hold another window's analysis (the one fitted last).
    const int lines = std::clamp<int>(doc.m_pRegionStats->PanelLineCount, 0, 66);
    for (int i = 1; i <= lines; ++i) {
        const char(&line)[80] = doc.m_pResultBlock->PanelLines(i);
        std::string one(line, static_cast<std::size_t>(std::find(line, line + 80, '\0') - line));
        while (!one.empty() && one.back() == ' ') one.pop_back();
        if (text.size() + one.size() + 2 > kTextBlock) break;
        text += one;
        text += '\n';
    }
    text += ' ';
    return text;
}

std::unique_ptr<ClipboardPicture> CTarlonView::RenderClipboardPicture() {
    CTarlonApp& app = TarlonApp();
    // The clipboard picture has the screen's size whatever size the picture exports use.
    const CRect keep = g_rcExportPicture;
    QSize screen(g_rcScreen[2], g_rcScreen[3]);
    if (screen.isEmpty() && QGuiApplication::primaryScreen()) screen = QGuiApplication::primaryScreen()->size();
    if (screen.isEmpty()) screen = QSize(1024, 768);
    g_rcExportPicture = CRect(0, 0, screen.width(), screen.height());
    app.m_nRenderTarget = 3;
    QImage bitmap;
    {
        platform::WaitCursor wait;
        bitmap = RenderToBitmap();
    }
    g_rcExportPicture = keep;
    if (bitmap.isNull()) return nullptr;

    QByteArray bmpFile;
    if (const auto dib = ccommon::DibFromBitmap(bitmap, ccommon::BI_RGB, 0, {}, g_nCurrentExportType)) {
        if (const auto bmp = ccommon::BmpFileBytes(*dib))
            bmpFile = QByteArray(reinterpret_cast<const char*>(bmp->data()), static_cast<qsizetype>(bmp->size()));
    }
    return std::make_unique<ClipboardPicture>(std::move(bitmap), std::move(bmpFile));
}

void CTarlonView::CopyPicture(QClipboard& clipboard) {
    std::unique_ptr<ClipboardPicture> data = RenderClipboardPicture();
    if (!data) return;
    const CTarlonDoc* doc = GetDocument();
    if (doc != nullptr && doc->m_pRegionStats->PanelLineCount > 0)
        data->SetText(QString::fromLatin1(CopyStatisticsText(*doc)));
    clipboard.setMimeData(data.release());
}
