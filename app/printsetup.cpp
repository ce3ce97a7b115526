// The printer and the printed page: the printer chosen through the print dialog, the slot of each
// graph on a direct-printed page, the page bitmap of the alternative method, the end of a page,
// printing every window, and the print set-up and options commands.
#include <QImage>
#include <QMdiArea>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <filesystem>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/printoptionsdialog.h"
#include "app/printsetupdialog.h"
#include "app/tarlonapp.h"
#include "app/windowwalk.h"
#include "c-common/printing.h"
#include "c-common/printjob.h"
#include "document/tarlondoc.h"
#include "platform/devicecontext.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "view/tarlonview.h"

namespace {

// Where the program prints when the system has no printer.
std::string DefaultPdfPath() {
    return platform::JoinPath(platform::KnownFolderPath(platform::KnownFolder::Desktop), "Tarlon.pdf");
}

// The program's print dialog on the default printer; without any printer the job is written
// as a PDF file (on the desktop unless the dialog names another).
std::unique_ptr<QPrinter> ShowPrintDialog(QWidget* parent, int orientation) {
    std::unique_ptr<QPrinter> printer = ccommon::MakePrinter(DefaultPdfPath());
    printer->setPageOrientation(orientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
    QPrintDialog dialog(printer.get(), parent);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return printer;
}

// A print about to be written over a file that is there: the user decides, every time; an
// unattended run (a batch, watch mode) has nobody to ask and never replaces a file, its
// document takes the free numbered name.
ccommon::ExistingPrintFile AskAboutExistingFile(const std::string& path, const std::string& freeName) {
    const CTarlonApp& app = TarlonApp();
    if (app.m_nBatchMode >= 1 || g_bWatchMode) return ccommon::ExistingPrintFile::FreeName;
    const int answer = platform::ShowMessage(path + " already exists.\nDo you want to replace it?\n\nNo prints to " +
                                                 std::filesystem::path(freeName).filename().string() +
                                                 " instead; Cancel prints nothing.",
                                             "Print to File", kMsgYesNoCancel | kMsgIconQuestion);
    if (answer == kAnswerYes) return ccommon::ExistingPrintFile::Replace;
    if (answer == kAnswerNo) return ccommon::ExistingPrintFile::FreeName;
    return ccommon::ExistingPrintFile::Cancel;
}

int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Page layout tables
// ---------------------------------------------------------------------------------------------

CTarlonApp::PageSlot CTarlonApp::PrintPageSlot(int orientation, int graphsPerPage, int k) {
    struct Row {
        float height, width, divisor;
        int count;
        float xy[6][2];
    };
    // The portrait page of 8.5 by 11 inches keeps a margin of 0.32 inch.
    constexpr float m = 0.32f;
    static const Row kPortrait[] = {
        {11 - 2 * m, 8.5f - 2 * m, 1, 1, {{0, 0}}},
        {5.5f - 1.5f * m, 8.5f, 2, 2, {{0, 0}, {0, 5.5f}}},
        {3.67f - 1.2f * m, 7.86f, 3, 3, {{0, 0}, {0, 3.67f}, {0, 7.33f}}},
        {5.5f - 1.5f * m, 4.25f - 2 * m, 2, 4, {{0, 0}, {4.25f, 0}, {0, 5.5f}, {4.25f, 5.5f}}},
        {3.67f - 1.2f * m, 4.25f - 2 * m, 3, 6, {{0, 0}, {4.25f, 0}, {0, 3.67f}, {4.25f, 3.67f}, {0, 7.33f}, {4.25f, 7.33f}}},
    };
    static const Row kLandscape[] = {
        {8, 9.2f, 1, 1, {{0, 0}}},
        {8, 4.5f, 2, 2, {{0, 0}, {5.5f, 0}}},
        {8, 3, 3, 3, {{0, 0}, {3.66f, 0}, {7.32f, 0}}},
        {4, 5, 2, 4, {{0, 0}, {5.5f, 0}, {0, 4.1f}, {5.5f, 4.1f}}},
        {4, 3, 3, 6, {{0, 0}, {3.66f, 0}, {7.32f, 0}, {0, 4.1f}, {3.66f, 4.1f}, {7.32f, 4.1f}}},
    };
    const Row* table = orientation == 1 ? kPortrait : kLandscape;
    int row = 0;
    switch (graphsPerPage) {
        case 2: row = 1; break;
        case 3: row = 2; break;
        case 4: row = 3; break;
        case 6: row = 4; break;
        default: row = 0; break;
    }
    const Row& r = table[row];
    // A graph number past the page's slots takes the last slot.
    const int i = std::clamp(k, 1, r.count) - 1;
    return PageSlot{r.xy[i][0], r.xy[i][1], r.height, r.width, r.divisor};
}

CTarlonApp::BitmapCell CTarlonApp::PageBitmapCell(int orientation, int graphsPerPage) {
    if (orientation == 1) {
        switch (graphsPerPage) {
            case 2: return {2000, 1500, 0.3f, 1, 2};
            case 3: return {1600, 1200, 0.3f, 1, 3};
            case 4: return {1600, 1200, 0.55f, 2, 2};
            case 6: return {1200, 900, 0.33f, 2, 3};
            default: return {2000, 1500, 0.6f, 1, 1};
        }
    }
    switch (graphsPerPage) {
        case 2: return {2000, 1500, 0.7f, 2, 1};
        case 3: return {2000, 1500, 0.7f, 3, 1};
        case 4: return {1600, 1200, 0.33f, 2, 2};
        case 6: return {1600, 1200, 0.33f, 3, 2};
        default: return {2400, 1800, 0.5f, 1, 1};
    }
}

// ---------------------------------------------------------------------------------------------
// The printer and the page
// ---------------------------------------------------------------------------------------------

ccommon::PrintJob* CTarlonApp::GetPrinterDC() {
    if (m_pPrintJob) return m_pPrintJob.get();
    std::unique_ptr<QPrinter> printer =
        m_fnChoosePrinter ? m_fnChoosePrinter(m_nOrientation) : ShowPrintDialog(m_pMainWnd, m_nOrientation);
    if (!printer) return nullptr;
    UsePrinter(std::move(printer));
    // The print dialog has just asked whether to replace the file it prints to.
    if (!m_fnChoosePrinter) m_pPrintJob->ReplaceConfirmed();
    return m_pPrintJob.get();
}

void CTarlonApp::UsePrinter(std::unique_ptr<QPrinter> printer) {
    m_nOrientation = printer->pageLayout().orientation() == QPageLayout::Portrait ? 1 : 2;
    m_pPrintJob = std::make_unique<ccommon::PrintJob>(std::move(printer));
    m_pPrintJob->SetExistingFileQuestion(AskAboutExistingFile);
    // A PDF the disk could not take whole is said: at once by hand, at the end of an unattended
    // run (with the batch log's line).
    m_pPrintJob->SetFailureReport([this](const std::string& text) {
        if (Unattended()) NoteBatchOutputFailure(text);
        else platform::ShowMessage(text, "Tarlon", kMsgOk | kMsgIconExclamation);
    });
}

void CTarlonApp::SetPrintPageLayout(platform::DeviceContext& dc) {
    const PageSlot s = PrintPageSlot(m_nOrientation, m_nGraphPerPage, m_nGraphsOnPage);
    m_fPageSlot[0] = s.x;
    m_fPageSlot[1] = s.y;
    m_fPageSlot[2] = s.height;
    m_fPageSlot[3] = s.width;
    m_fGraphColumns = s.divisor;
    const int dpiX = dc.Backend().DotsPerInchX();
    const int dpiY = dc.Backend().DotsPerInchY();
    // The slot is a page of its own size in twips, y upwards from its lower-left corner.
    g_fPageWidth = s.width * 1440.0f;
    g_fPageHeight = s.height * 1440.0f;
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(Trunc(g_fPageWidth), Trunc(g_fPageHeight));
    dc.SetViewportOrg(Trunc(dpiX * s.x), Trunc(dpiY * (s.y + s.height)));
    dc.SetViewportExt(Trunc(dpiX * s.width), -Trunc(dpiY * s.height));
}

void CTarlonApp::EndPrintJob() {
    if (m_nGraphsOnPage <= 0) return;
    if (m_bAltPrintMethod) {
        if (m_hPageBitmap) CTarlonView::PrintPageBitmap(*m_hPageBitmap);
        m_hPageBitmap.reset();
    } else if (m_pPrintJob) {
        m_pPrintJob->EndPage();
        if (m_nPrintRun == 0) m_pPrintJob->EndDocument();
    }
    m_nGraphsOnPage = 0;
}

void CTarlonApp::EndPrintRun() {
    if (m_nPrintRun > 0) --m_nPrintRun;
    // The run's document ends with it unless a page is still being filled.
    if (m_nPrintRun == 0 && m_pPrintJob && !m_pPrintJob->PageOpen()) m_pPrintJob->EndDocument();
}

void CTarlonApp::AddAlternativePrintPage(CTarlonView* view) {
    if (view == nullptr || (m_pMainWnd != nullptr && m_pMainWnd->MDIGetActive() == nullptr)) return;
    const int n = m_nGraphsOnPage;
    m_nGraphsOnPage = n + 1;
    // The first graph makes the page bitmap, later ones draw into it.
    if ((n == 0 || n + 1 <= m_nGraphPerPage) && !view->MakeMultiGraphBitmap(true)) {
        platform::ShowMessage(n == 0 ? "Error in MakeMultiGraphBitmap For the Alternative printing!"
                                     : "Error in retrieving MakeMultiGraphBitmap For the Alternative printing!");
        m_nGraphsOnPage = n;
        return;
    }
    if (m_nGraphsOnPage >= m_nGraphPerPage) {
        if (!m_hPageBitmap) {
            platform::ShowMessage("Bad Bitmap");
        } else {
            CTarlonView::PrintPageBitmap(*m_hPageBitmap);
            m_hPageBitmap.reset();
        }
        m_nGraphsOnPage = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------------

void CTarlonApp::OnFilePrintSetup() {
    // The printer and page are set up; nothing is printed and no file is touched until a print.
    // Cancel keeps the printer in use.
    CPrintSetupDialog dlg(m_pMainWnd, m_pPrintJob ? &m_pPrintJob->Printer() : nullptr, m_nOrientation, DefaultPdfPath());
    if (dlg.DoModal() != platform::IDOK) return;
    // The printer chosen now replaces the one in use (no page is open while the command is).
    UsePrinter(dlg.TakePrinter());
}

void CTarlonApp::OnPrintOptions() {
    CPSETUP dlg(m_pMainWnd);
    dlg.DoModal();
}

void CTarlonApp::OnPrintAllWindows() {
    BeginPrintRun();
    WalkWindows(
        m_pMainWnd, [](const CTarlonDoc&) { return true; },
        [](CTarlonView& view, CTarlonDoc&, bool) {
            view.PrintCurrentWindow();
            return true;
        });
    if (!m_bAltPrintMethod || (m_nGraphsOnPage > 0 && m_nGraphsOnPage < m_nGraphPerPage)) EndPrintJob();
    EndPrintRun();
}

void CTarlonApp::MapPrintCommands() {
    using platform::CCmdUI;
    const auto noPageOpen = [this](CCmdUI& ui) { ui.Enable(m_nGraphsOnPage <= 0); };
    MapCommand(cmd::ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); }, noPageOpen);
    MapCommand(cmd::ID_PRINT_OPTIONS, [this] { OnPrintOptions(); }, noPageOpen);
    MapCommand(cmd::ID_PRINT_ALL_WINDOWS, [this] { OnPrintAllWindows(); },
               [this](CCmdUI& ui) { ui.Enable(ActiveDocument() != nullptr); });
}
