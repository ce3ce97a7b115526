// Printing a bitmap stretched over the printable page, in bands where the target asks for them.
// The printer is a QPrinter (a PDF file when no printer is installed).
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

#include "c-common/dib.h"

class QPainter;
class QPrinter;

namespace ccommon {

// Error codes of PrintDIB.
constexpr uint16_t kPrintOk = 0;
constexpr uint16_t kPrintNoDib = 20;
constexpr uint16_t kPrintLockFailed = 3;
constexpr uint16_t kPrintNoDc = 6;
constexpr uint16_t kPrintStretchFailed = 9;
constexpr uint16_t kPrintEndPageFailed = 15;

// A page being printed.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // The printable area in device pixels.
    virtual QSize PageSize() const = 0;
    // Whether the device prints in bands, and the next band (empty when the page is done).
    virtual bool SupportsBands() const { return false; }
    virtual bool SupportsBandInfo() const { return false; }
    virtual QRect NextBand() { return QRect(); }
    // Which parts the current band takes.
    virtual void BandInfo(bool& text, bool& graphics) { text = graphics = true; }
    // Stretches part of an image into a device rectangle; false when it failed.
    virtual bool StretchImage(const QRect& dest, const QImage& image, const QRect& source) = 0;
    // Ends the page; false when it could not be ended.
    virtual bool EndPage() = 0;
};

// A QPrinter page (the painter and printer are not owned). Pages after the first are started
// when something is drawn on them, so the job ends without an empty last page.
class PrinterTarget : public PrintTarget {
public:
    PrinterTarget(QPrinter& printer, QPainter& painter);
    QSize PageSize() const override;
    bool StretchImage(const QRect& dest, const QImage& image, const QRect& source) override;
    bool EndPage() override;

private:
    QPrinter& printer_;
    QPainter& painter_;
    bool pageEnded_ = false;
};

// A printer for a print job: the default printer, or a PDF file at pdfPath when the system has
// no printer.
std::unique_ptr<QPrinter> MakePrinter(const std::string& pdfPath);

// The whole printable area (0, 0, horizontal resolution, vertical resolution).
QRect GetPrintableArea(const PrintTarget& target, int printMode, int dibWidth, int dibHeight);
// Draws the part of the page that lies in the band; 0, or 9 when the stretch failed.
uint16_t StretchDIBBand(PrintTarget& target, const QRect& page, const QRect& band, bool text, bool graphics,
                        const PackedDib& dib);
// Prints a DIB over the whole page; the error codes above.
uint16_t PrintDIB(PrintTarget* target, const PackedDib* dib, int printMode, int xSize, int ySize,
                  const std::string& docName);
// Converts and prints a bitmap; errors are ignored.
void PrintBitmap(PrintTarget* target, const QImage& bitmap, const Palette& palette, const std::string& docName);

}  // namespace ccommon
