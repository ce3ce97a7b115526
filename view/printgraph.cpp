// Printing a graph: every printed graph is one analysis window drawn by the renderers of the
// screen, either straight into its slot of the printer page or into its cell of a page bitmap
// that is printed as a picture when the page is full (the alternative method).
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/printoptionsdialog.h"
#include "app/tarlonapp.h"
#include "c-common/dib.h"
#include "c-common/printing.h"
#include "c-common/printjob.h"
#include "document/tarlondoc.h"
#include "platform/devicecontext.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "view/tarlonview.h"

using platform::CRect;

namespace {

// The graphs of region and density windows are drawn for output with the bitmap switch set.
bool IsRegionOrDensityWindow(const CTarlonDoc& doc) { return IsTwoParameterData(&doc) || doc.m_n1PGateIndex >= 0; }

// The name of a print document: the data file name text of the analysis.
std::string PrintDocumentName(const CTarlonDoc* doc) {
    if (doc == nullptr || doc->m_pSampleTexts == nullptr) return "Tarlon";
    const char* text = doc->m_pSampleTexts->SampleDescription;
    std::string name(text, strnlen(text, sizeof doc->m_pSampleTexts->SampleDescription));
    return name.empty() ? std::string("Tarlon") : name;
}

// A printer that would not start a document: what it was, then the program's warning.
void ReportStartFailure(ccommon::PrintJob& job, int startDoc, int startPage) {
    const int error = errno;
    const QPrinter& printer = job.Printer();
    const std::string target = printer.outputFormat() == QPrinter::PdfFormat ? job.DocumentFile()
                                                                             : printer.printerName().toStdString();
    platform::ShowMessage("The print document could not be started on " + target + ".\n" + std::strerror(error));
    char text[200];
    std::snprintf(text, sizeof text,
                  "Warning: Tarlon Fails to start print document: GetLastError returns 0x%8.8X\n,iStartDoc=%d, "
                  "iStartPage=%d",
                  static_cast<unsigned>(error), startDoc, startPage);
    platform::ShowMessage(text);
}

// Starts the next page of the print document (its first page names the document after `doc`);
// a printer that refuses is reported.
bool StartPrintPage(ccommon::PrintJob& job, const CTarlonDoc* doc) {
    errno = 0;
    const bool docOpen = job.DocumentOpen();
    if (job.StartPage(PrintDocumentName(doc))) return true;
    // The user chose not to print over an existing file: nothing failed.
    if (job.Declined()) return false;
    ReportStartFailure(job, docOpen || job.DocumentOpen() ? 1 : 0, 0);
    return false;
}

}  // namespace

void CTarlonView::PrintGraph() {
    CTarlonApp& app = TarlonApp();
    if (!CanPrintGraph()) return;  // no document to print
    if (app.m_bAltPrintMethod) {
        app.AddAlternativePrintPage(this);
        return;
    }
    app.m_nRenderTarget = 2;
    app.m_bPrinting = 1;
    ++app.m_nGraphsOnPage;
    if (!PrintGraphOnPage()) --app.m_nGraphsOnPage;
    app.m_bPrinting = 0;
    app.m_nRenderTarget = 0;
}

bool CTarlonView::PrintGraphOnPage() {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = GetDocument();
    if (doc == nullptr) return false;
    ccommon::PrintJob* job = app.GetPrinterDC();
    if (job == nullptr) return false;
    if (app.m_nGraphsOnPage <= 1 || !job->PageOpen()) {
        if (!StartPrintPage(*job, doc)) return false;
        // A page begun anew (after an eject or a refused page) holds this graph first.
        app.m_nGraphsOnPage = std::max(app.m_nGraphsOnPage, 1);
    }

    const float keepWidth = g_fPageWidth;
    const float keepHeight = g_fPageHeight;
    const CRect keepClient = m_rcClient;
    app.m_bPrinting = 1;
    app.m_nRenderTarget = 2;
    {
        QPainter& painter = job->Painter();
        painter.save();
        platform::PainterBackend backend(painter, true);
        platform::DeviceContext dc(backend);
        app.SetPrintPageLayout(dc);
        if (IsRegionOrDensityWindow(*doc)) {
            app.m_bRenderToBitmap = 1;
            DrawGraph(dc, doc);
            app.m_bRenderToBitmap = 0;
        } else {
            const platform::Brush old = dc.SelectBrush(platform::SolidBrush(platform::RGB(255, 255, 255)));
            DrawHistogram(dc, doc);
            dc.SelectBrush(old);
        }
        painter.restore();
    }
    g_fPageWidth = keepWidth;
    g_fPageHeight = keepHeight;
    m_rcClient = keepClient;
    update();

    if (app.m_nGraphsOnPage >= app.m_nGraphPerPage) app.EndPrintJob();
    return true;
}

bool CTarlonView::MakeMultiGraphBitmap(bool maximise) {
    (void)maximise;  // the page is drawn as from a maximised window without changing the windows
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = GetDocument();
    if (doc == nullptr) return false;
    const CTarlonApp::BitmapCell cell = CTarlonApp::PageBitmapCell(app.m_nOrientation, app.m_nGraphPerPage);
    const int bitmapWidth = cell.width * cell.columns;
    const int bitmapHeight = cell.height * cell.rows;

    if (app.m_nGraphsOnPage <= 1 || !app.m_hPageBitmap) {
        if (app.m_nGraphsOnPage > 1 && !app.m_hPageBitmap) {
            platform::ShowMessage("Error in Retrieving Bitmap");
            return false;
        }
        auto page = std::make_unique<QImage>(bitmapWidth, bitmapHeight, QImage::Format_RGB32);
        if (page->isNull()) return false;
        page->fill(Qt::white);
        app.m_hPageBitmap = std::move(page);
    }
    QImage& page = *app.m_hPageBitmap;

    const int k = std::clamp(app.m_nGraphsOnPage, 1, cell.columns * cell.rows);
    const int column = (k - 1) % cell.columns;
    const int row = (k - 1) / cell.columns;

    const float keepWidth = g_fPageWidth;
    const float keepHeight = g_fPageHeight;
    const CRect keepClient = m_rcClient;
    const CRect keepPicture = g_rcExportPicture;
    int keepExport[4];
    std::copy(std::begin(app.m_rcExportPicture), std::end(app.m_rcExportPicture), keepExport);
    app.m_fGraphColumns = cell.divisor;
    app.m_rcExportPicture[0] = app.m_rcExportPicture[1] = 0;
    app.m_rcExportPicture[2] = cell.width;
    app.m_rcExportPicture[3] = cell.height;
    g_rcExportPicture = CRect(0, 0, bitmapWidth, bitmapHeight);
    {
        QPainter painter(&page);
        platform::PainterBackend backend(painter);
        platform::DeviceContext dc(backend);
        OnPrepareDC(dc);
        // The logical page is the screen's page grown from a maximised window to the whole
        // bitmap; one cell shows it, so the texts shrink with the number of graphs and the text
        // divisor makes up for it. Every graph of a page uses the same window size, whatever the
        // size of its own window.
        QSize client = size();
        if (app.m_pMainWnd) client = app.m_pMainWnd->ClientAreaSize();
        const double cw = std::max(1, client.width());
        const double ch = std::max(1, client.height());
        g_fPageWidth = static_cast<float>(bitmapWidth / cw * g_fPageWidth);
        g_fPageHeight = static_cast<float>(bitmapHeight / ch * g_fPageHeight);
        dc.SetROP2(platform::R2_MASKPEN);
        dc.SetBkMode(platform::TRANSPARENT);
        dc.SetMapMode(platform::MM_ANISOTROPIC);
        dc.SetWindowOrg(0, 0);
        dc.SetWindowExt(static_cast<int>(g_fPageWidth), static_cast<int>(g_fPageHeight));
        dc.SetViewportExt(cell.width, -cell.height);
        dc.SetViewportOrg(column * cell.width, (row + 1) * cell.height);
        app.m_bPrinting = 1;
        app.m_nRenderTarget = 2;
        const bool other = IsRegionOrDensityWindow(*doc);
        if (other) app.m_bRenderToBitmap = 1;
        DrawGraph(dc, doc);
        app.m_bRenderToBitmap = 0;
        app.m_bPrinting = 0;
        app.m_nRenderTarget = 0;
    }
    // The graph box in bitmap pixels, for the picture code.
    SetGraphPixelRect(doc, bitmapWidth, bitmapHeight);

    g_fPageWidth = keepWidth;
    g_fPageHeight = keepHeight;
    m_rcClient = keepClient;
    g_rcExportPicture = keepPicture;
    std::copy(std::begin(keepExport), std::end(keepExport), app.m_rcExportPicture);
    update();
    return true;
}

bool CTarlonView::PrintPageBitmap(const QImage& bitmap) {
    CTarlonApp& app = TarlonApp();
    ccommon::PrintJob* job = app.GetPrinterDC();
    if (job == nullptr) return false;
    if (!StartPrintPage(*job, app.ActiveDocument())) return false;
    if (!bitmap.isNull()) {
        // The page picture stretched over the printable area, as a device-independent bitmap in
        // the display's colours.
        ccommon::PrinterTarget target(job->Printer(), job->Painter());
        ccommon::PrintBitmap(&target, bitmap, ccommon::CreateSystemPalette(), PrintDocumentName(app.ActiveDocument()));
    }
    job->EndPage();
    if (app.m_nPrintRun == 0) job->EndDocument();
    return true;
}

void CTarlonView::OnPrintCurrentWindow() {
    CTarlonApp& app = TarlonApp();
    app.m_bFilePrint = 0;
    // With the alternative method nothing comes out of the printer until the page is full: the
    // user is told once a run (the print options and the batch options share the flag).
    if (app.m_bAltPrintMethod && app.m_nGraphPerPage > 1 && !g_bAltPrintWarned) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "Warning: You have chosen the alternative print method for %d graphs per page printing.\n"
                      "The individual image will be added to memory.\n"
                      "The actual printing takes place when all parts of graph are loaded or this is the last page "
                      "of batch processing\n\nThis message will not be displayed again!",
                      app.m_nGraphPerPage);
        platform::ShowMessage(text);
        g_bAltPrintWarned = 1;
    }
    PrintGraph();
}

void CTarlonView::OnEjectPrintoutInQueue() { TarlonApp().EndPrintJob(); }

void CTarlonView::MapPrintCommands() {
    using platform::CCmdUI;
    const auto printable = [this](CCmdUI& ui) { ui.Enable(CanPrintGraph()); };
    MapCommand(cmd::ID_PRINT_CURRENT_WINDOW, [this] { OnPrintCurrentWindow(); }, printable);
    MapCommand(cmd::ID_FILE_PRINT, [this] { OnFilePrint(); }, printable);
    // The main frame's rule gives the state and the item's page count, whichever window is active.
    MapCommand(cmd::ID_EJECT_PRINTOUT, [this] { OnEjectPrintoutInQueue(); });
}
