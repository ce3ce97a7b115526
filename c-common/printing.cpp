/*
 * Prints a bitmap stretched over the whole printable page. PrintBitmap turns it into a packed DIB,
 * PrintDIB walks the target's bands or treats the page as one band, and StretchDIBBand maps each
 * band back to a source rectangle and hands it to the target. PrinterTarget carries this out with
 * a QPainter that must already be active on the printer.
 */
#include "c-common/printing.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace ccommon {

PrinterTarget::PrinterTarget(QPrinter& printer, QPainter& painter) : printer_(printer), painter_(painter) {}

QSize PrinterTarget::PageSize() const {
    // Measured in device pixels at the printer's resolution. Only the size is passed on, so page
    // coordinates start at 0, 0.
    const QRect r = printer_.pageLayout().paintRectPixels(printer_.resolution());
    return r.size();
}

bool PrinterTarget::StretchImage(const QRect& dest, const QImage& image, const QRect& source) {
    if (!painter_.isActive()) return false;
    // The new page is started only when something is drawn after EndPage, so the last page is not
    // followed by a blank one. If newPage fails, the flag stays set and the next call tries again.
    if (pageEnded_) {
        if (!printer_.newPage()) return false;
        pageEnded_ = false;
    }
    painter_.drawImage(dest, image, source);
    return true;
}

bool PrinterTarget::EndPage() {
    if (!painter_.isActive()) return false;
    pageEnded_ = true;
    return true;
}

std::unique_ptr<QPrinter> MakePrinter(const std::string& pdfPath) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Without an installed printer, or with no printer name chosen, output goes to a PDF at
    // pdfPath; otherwise the path is not used.
    if (QPrinterInfo::availablePrinters().isEmpty() || printer->printerName().isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdfPath));
    }
    return printer;
}

// The print mode and the DIB size are ignored: the picture fills the page, whatever its
// proportions.
QRect GetPrintableArea(const PrintTarget& target, int, int, int) {
    const QSize s = target.PageSize();
    return QRect(0, 0, s.width(), s.height());
}

uint16_t StretchDIBBand(PrintTarget& target, const QRect& page, const QRect& band, bool, bool graphics,
                        const PackedDib& dib) {
    // A band without graphics has nothing to draw and counts as success, as does a band outside
    // the page further down.
    if (!graphics) return kPrintOk;
    const auto h = ReadDibHeader(dib.data(), dib.size());
    if (!h || h->width <= 0 || h->height == 0) return kPrintStretchFailed;
    const int dibW = h->width;
    const int dibH = std::abs(h->height);
    // Device pixels per DIB pixel, separate for each axis.
    const double xScale = static_cast<double>(page.width()) / dibW;
    const double yScale = static_cast<double>(page.height()) / dibH;
    if (xScale <= 0 || yScale <= 0) return kPrintStretchFailed;
    const QRect part = page.intersected(band);
    if (part.isEmpty()) return kPrintOk;
    // Page pixels back to DIB pixels, rounded to nearest. With a page 2000 wide and a DIB 500 wide
    // the scale is 4, so a band from 1000 with width 1000 reads columns 250 up to 500.
    const int left = static_cast<int>((part.left() - page.left()) / xScale + 0.5);
    const int top = static_cast<int>((part.top() - page.top()) / yScale + 0.5);
    const int right = static_cast<int>(left + part.width() / xScale + 0.5);
    const int bottom = static_cast<int>(top + part.height() / yScale + 0.5);
    // Decoded again for each band. Forms DibToImage refuses, such as compressed DIBs, end as a
    // stretch failure.
    const QImage image = DibToImage(dib);
    if (image.isNull()) return kPrintStretchFailed;
    // The image is top-down; the source rectangle is that of the page part.
    const QRect source(left, top, right - left, bottom - top);
    return target.StretchImage(part, image, source) ? kPrintOk : kPrintStretchFailed;
}

uint16_t PrintDIB(PrintTarget* target, const PackedDib* dib, int printMode, int, int, const std::string&) {
    // The order of the checks fixes the code returned: a missing DIB is reported before a bad
    // header, and that before a missing target.
    if (!dib || dib->empty()) return kPrintNoDib;
    const auto h = ReadDibHeader(dib->data(), dib->size());
    if (!h) return kPrintLockFailed;
    if (!target) return kPrintNoDc;
    const QRect page = GetPrintableArea(*target, printMode, h->width, std::abs(h->height));
    uint16_t result = kPrintOk;
    if (target->SupportsBands()) {
        const bool info = target->SupportsBandInfo();
        // The driver gives bands until an empty one; a runaway driver is stopped.
        for (int guard = 0; guard < 100000; ++guard) {
            const QRect band = target->NextBand();
            if (band.isEmpty()) break;
            bool text = true, graphics = true;
            // Without band information both flags stay true, so the band is drawn.
            if (info) target->BandInfo(text, graphics);
            result = StretchDIBBand(*target, page, band, text, graphics, *dib);
        }
    } else {
        result = StretchDIBBand(*target, page, page, true, true, *dib);
        // Called only on this branch, not after bands. Its failure replaces the result of the
        // drawing.
        if (!target->EndPage()) return kPrintEndPageFailed;
    }
    return result;
}

void PrintBitmap(PrintTarget* target, const QImage& bitmap, const Palette& palette, const std::string& docName) {
    auto dib = BitmapToDIB(bitmap, palette);
    // A null bitmap prints nothing, and the caller is not told; the result of PrintDIB is dropped
    // as well.
    if (!dib) return;
    (void)PrintDIB(target, &*dib, 1, 0, 0, docName);
    FreeDIB(*dib);
}

}  // namespace ccommon
