/*
 * Asks the user for the options of a batch fitting run and shows the run's progress. Opening the
 * options dialog copies the live settings into four display records and into the controls. Clicks
 * then edit those records or ask for output paths, and OK reads the controls back into the
 * application's settings and the shared globals. Some choices, such as export folders and several
 * export flags, are stored at the click and not at OK. The progress dialog only watches the batch:
 * a timer reads the shared file index, and its Cancel sets a request flag on the application
 * object.
 */
#include "app/batchdialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/batchlist.h"
#include "app/printoptionsdialog.h"
#include "app/tarlonapp.h"
#include "c-common/printjob.h"
#include "engine/blocks.h"
#include "platform/folders.h"
#include "platform/memstatus.h"
#include "platform/messagebox.h"
#include "view/tarlonview.h"

// The display type being edited, counted from 1 to 4. The records array is counted from 0, so
// every access subtracts one: display 3 is record 2.
int g_nBatchDisplay = 1;
// These outlive the dialog, but the constructor refills all four from the live settings each time
// the options are opened.
BatchDisplayRecord g_BatchDisplayRecords[4];
int g_nAutoLevelCopy = 0;
int g_nExport1PTypeCode = 3;
int g_nExport2PTypeCode = 3;

namespace {

using platform::Ctl;
using platform::IDC_STATIC;
using D = CBATCHDLG;

// Template 30000.
const platform::ControlSpec kOptions[] = {
    {IDC_STATIC, Ctl::Group, "  Cell Cycle Batch Fitting && Display Options  ", 6, 4, 200, 236},
    {IDC_STATIC, Ctl::Group, "Analysis", 12, 14, 90, 104},
    {D::IDC_AUTO_DETECT, Ctl::Radio, "Auto detect", 16, 24, 80, 10},
    {D::IDC_AUTO_DETECT + 1, Ctl::Radio, "1 cycle", 16, 34, 80, 10},
    {D::IDC_AUTO_DETECT + 2, Ctl::Radio, "2 cycles", 16, 44, 80, 10},
    {D::IDC_AUTO_DETECT + 3, Ctl::Radio, "3 cycles", 16, 54, 80, 10},
    {D::IDC_AUTO_DETECT + 4, Ctl::Radio, "1cycle+STD", 16, 64, 80, 10},
    {D::IDC_AUTO_DETECT + 5, Ctl::Radio, "1cycle+Apop", 16, 74, 80, 10},
    {D::IDC_AUTO_DETECT + 6, Ctl::Radio, "1cycle+Aneu", 16, 84, 80, 10},
    {D::IDC_AUTO_DETECT + 7, Ctl::Radio, "1cycle+Dip", 16, 94, 80, 10},
    {D::IDC_AUTO_DETECT + 8, Ctl::Radio, "Synch S", 16, 104, 80, 10},
    {IDC_STATIC, Ctl::Group, "Display", 108, 14, 92, 72},
    {D::IDC_MODEL_1, Ctl::Radio, "1st model", 112, 24, 80, 10},
    {D::IDC_MODEL_1 + 1, Ctl::Radio, "2nd model", 112, 34, 80, 10},
    {D::IDC_MODEL_1 + 2, Ctl::Radio, "3rd model", 112, 44, 80, 10},
    {D::IDC_MODEL_1 + 3, Ctl::Radio, "4th model", 112, 54, 80, 10},
    {D::IDC_MODEL_1 + 4, Ctl::Radio, "5th model", 112, 64, 80, 10},
    {D::IDC_MODEL_1 + 5, Ctl::Radio, "6th model", 112, 74, 80, 10},
    {D::IDC_DISPLAY_1, Ctl::Check, "1", 108, 92, 20, 10},
    {D::IDC_DISPLAY_1 + 1, Ctl::Check, "2", 130, 92, 20, 10},
    {D::IDC_DISPLAY_1 + 2, Ctl::Check, "3", 152, 92, 20, 10},
    {D::IDC_DISPLAY_1 + 3, Ctl::Check, "4", 174, 92, 20, 10},
    {D::IDC_SHOW_DATA, Ctl::Check, "Data", 12, 124, 90, 10},
    {D::IDC_INTERPRETATION, Ctl::Check, "Interpretation", 12, 134, 90, 10},
    {D::IDC_MODEL_NAME, Ctl::Check, "Model Name", 12, 144, 90, 10},
    {D::IDC_SUMMARY, Ctl::Check, "Summary", 12, 154, 90, 10},
    {D::IDC_CONFIDENCE, Ctl::Check, "Confidence Intervals", 12, 164, 90, 10},
    {D::IDC_DATE, Ctl::Check, "Date", 12, 174, 90, 10},
    {D::IDC_GATE_STRING, Ctl::Check, "Gate String", 12, 184, 90, 10},
    {D::IDC_5X_CURVE, Ctl::Check, "5X Curve", 12, 194, 90, 10},
    {D::IDC_10X_CURVE, Ctl::Check, "10X Curve", 12, 204, 90, 10},
    {D::IDC_MINOR_TIC, Ctl::Check, "Minor Tic", 12, 214, 90, 10},
    {IDC_STATIC, Ctl::Group, "Data Format", 108, 108, 92, 44},
    {D::IDC_FORMAT_FULL, Ctl::Radio, "Full", 112, 118, 80, 10},
    {D::IDC_FORMAT_FULL + 1, Ctl::Radio, "Partial", 112, 128, 80, 10},
    {D::IDC_FORMAT_FULL + 2, Ctl::Radio, "Minimal", 112, 138, 80, 10},
    {IDC_STATIC, Ctl::Group, "Shading", 108, 156, 92, 44},
    {D::IDC_SHADE_ALL, Ctl::Radio, "All", 112, 166, 80, 10},
    {D::IDC_SHADE_ALL + 1, Ctl::Radio, "S Only", 112, 176, 80, 10},
    {D::IDC_SHADE_ALL + 2, Ctl::Radio, "None", 112, 186, 80, 10},
    {D::IDC_SAVE_TRLN, Ctl::Check, "Save Tarlon Document", 108, 210, 96, 10},

    {IDC_STATIC, Ctl::Group, "  Output to Disk (Excel/Jpg)", 212, 4, 200, 116},
    {D::IDC_EXCEL_GROUP, Ctl::Check, "", 218, 16, 10, 10},
    {IDC_STATIC, Ctl::Static, "Export to Excel  ", 230, 16, 80, 10},
    {D::IDC_CURRENT_MODEL, Ctl::Radio, "Current Model", 230, 28, 80, 10},
    {D::IDC_ALL_6_MODELS, Ctl::Radio, "All 6 Models", 312, 28, 80, 10},
    {D::IDC_CELL_CYCLE_GRAPH, Ctl::Check, "Cell Cycle + Graph", 230, 38, 90, 10},
    {IDC_STATIC, Ctl::Static, "Region Analysis", 230, 48, 60, 10},
    {D::IDC_REGION_1P, Ctl::Check, "1P", 292, 48, 24, 10},
    {D::IDC_REGION_2P, Ctl::Check, "2P", 318, 48, 24, 10},
    {D::IDC_PICTURE_GROUP, Ctl::Check, "", 218, 62, 10, 10},
    {IDC_STATIC, Ctl::Static, "Save Picture", 230, 62, 80, 10},
    {D::IDC_PICTURE_1X, Ctl::Check, "1X Picture", 230, 74, 60, 10},
    {D::IDC_PICTURE_NX, Ctl::Check, "", 292, 74, 10, 10},
    {D::IDC_PICTURE_SCALE, Ctl::Edit, "", 304, 73, 24, 12},
    {IDC_STATIC, Ctl::Static, "X Picture", 330, 74, 40, 10},
    {D::IDC_PICTURE_1P, Ctl::Check, "1P", 230, 86, 24, 10},
    {D::IDC_PICTURE_2P, Ctl::Check, "2P", 258, 86, 24, 10},
    {D::IDC_PICTURE_DIR_TEXT, Ctl::Static, "Static", 218, 98, 190, 10},
    {D::IDC_EXCEL_TEXT, Ctl::Static, "Static", 218, 108, 190, 10},

    {IDC_STATIC, Ctl::Group, "  Printer && Printings", 212, 124, 200, 116},
    {D::IDC_PRINT_GROUP, Ctl::Check, "", 218, 136, 10, 10},
    {D::IDC_PRINT_1X, Ctl::Check, "1X Cell Cycle", 230, 136, 60, 10},
    {D::IDC_PRINT_NX, Ctl::Check, "", 292, 136, 10, 10},
    {D::IDC_PRINT_SCALE, Ctl::Edit, "", 304, 135, 24, 12},
    {IDC_STATIC, Ctl::Static, "X Cell Cycle", 330, 136, 50, 10},
    {D::IDC_PRINT_GATES, Ctl::Check, "Gate Window(s)", 230, 148, 80, 10},
    {D::IDC_PRINTER, Ctl::Button, "", 312, 148, 96, 12},
    {IDC_STATIC, Ctl::Static, "# Graphs per Page", 218, 162, 80, 10},
    {D::IDC_GRAPHS_1, Ctl::Radio, "1", 218, 172, 20, 10},
    {D::IDC_GRAPHS_1 + 1, Ctl::Radio, "2", 240, 172, 20, 10},
    {D::IDC_GRAPHS_1 + 2, Ctl::Radio, "3", 262, 172, 20, 10},
    {D::IDC_GRAPHS_1 + 3, Ctl::Radio, "4", 284, 172, 20, 10},
    {D::IDC_GRAPHS_1 + 4, Ctl::Radio, "6", 306, 172, 20, 10},
    {IDC_STATIC, Ctl::Static, "Color && Patterns", 218, 186, 80, 10},
    {D::IDC_BW_PRINT, Ctl::Check, "Black and White", 218, 196, 90, 10},
    {D::IDC_FINE_PRINT, Ctl::Check, "Fine Shading Patterns", 218, 206, 90, 10},
    {D::IDC_ALT_PRINT, Ctl::Check, "Alternative Print Method", 218, 216, 100, 10},
    {IDC_STATIC, Ctl::Static, "Orientation", 330, 186, 60, 10},
    {D::IDC_PORTRAIT, Ctl::Radio, "Portrait", 330, 196, 60, 10},
    {D::IDC_LANDSCAPE, Ctl::Radio, "Landscape", 330, 206, 60, 10},

    {D::IDC_CLOSE_ALL, Ctl::Check, "Close All Windows when  done fitting", 6, 246, 160, 10},
    {D::IDC_CLOSE_GATES, Ctl::Check, "Close All Gate Windows when  done fitting", 6, 258, 170, 10},
    {platform::IDOK, Ctl::Button, "OK", 240, 250, 50, 14},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 296, 250, 50, 14},
    {D::IDC_HELP, Ctl::Button, "&Help", 352, 250, 50, 14},
};

// The controls greyed while the print group is off. The group's own check box is left out, as
// greying it would leave no way to turn the group on again. The printer button is left out too,
// since its state depends on the page being filled.
constexpr std::initializer_list<int> kPrintControls = {D::IDC_GRAPHS_1,     D::IDC_GRAPHS_1 + 1, D::IDC_GRAPHS_1 + 2,
                                                        D::IDC_GRAPHS_1 + 3, D::IDC_GRAPHS_1 + 4, D::IDC_PRINT_1X,
                                                        D::IDC_PRINT_SCALE,  D::IDC_PRINT_NX,    D::IDC_PRINT_GATES,
                                                        D::IDC_BW_PRINT,     D::IDC_FINE_PRINT,  D::IDC_ALT_PRINT,
                                                        D::IDC_PORTRAIT,     D::IDC_LANDSCAPE};
// The Excel controls that follow their group box. As with printing, the group box itself must stay
// out of the list.
constexpr std::initializer_list<int> kExcelControls = {D::IDC_CURRENT_MODEL, D::IDC_ALL_6_MODELS, D::IDC_CELL_CYCLE_GRAPH,
                                                        D::IDC_REGION_1P, D::IDC_REGION_2P};
// The picture controls that follow their group box, the scale field included, so that it cannot be
// edited while pictures are off.
constexpr std::initializer_list<int> kPictureControls = {D::IDC_PICTURE_1X, D::IDC_PICTURE_NX, D::IDC_PICTURE_SCALE,
                                                          D::IDC_PICTURE_1P, D::IDC_PICTURE_2P};
// The analysis type of each analysis radio (1160..1168) and the graphs per page of each count
// radio (1412..1416).
constexpr int kAnalysisTypes[] = {0, 1, 2, 3, 41, 42, 43, 44, 5};
// The last radio stands for 6 graphs and not 5, so the count must be looked up here and never
// worked out from the button's position.
constexpr int kGraphsPerPage[] = {1, 2, 3, 4, 6};
// A picture type is the position in this list plus one: type 1 is BMP, type 3 is JPG, type 9 is
// WMF. kPictureFilter must list its filters in the same order, because the type also serves as the
// filter number of the save dialog.
const char* const kPictureTexts[] = {"BMP", "CLP", "JPG", "PCT", "PCX", "PNG", "PSD", "TIF", "WMF"};

// The printer button's text: the printer in use (the file when it writes PDF), else the
// system's default printer without asking.
QString PrinterText() {
    // An open print job decides the text before the system default is looked at, so the button
    // names the printer the job really uses.
    CTarlonApp& app = TarlonApp();
    if (app.m_pPrintJob) {
        QPrinter& printer = app.m_pPrintJob->Printer();
        if (printer.outputFormat() == QPrinter::PdfFormat) return QFileInfo(printer.outputFileName()).fileName();
        return printer.printerName();
    }
    // Qt gives an empty name when the system has no default printer, and the button then says so
    // instead of standing blank.
    const QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? QStringLiteral("(no printer)") : name;
}

// The statistics file the batch writes its rows to: the one chosen in this run, else the one the
// settings keep. Paths here are written with '/', as the file system names them.
QString ExcelOutputText() {
    const CTarlonApp& app = TarlonApp();
    const std::string path = app.StatisticsFilePath();
    return QStringLiteral("Excel Output=") + QString::fromLocal8Bit(path.c_str());
}

// A save-file dialog of the batch options; the chosen path, empty when cancelled. None of them
// replaces the file chosen: the statistics files are appended to, and the pictures, documents
// and all-files output take only the folder (their names are the program's, never one that is
// taken). So none asks to replace a file that is there.
std::string AskSaveFile(QWidget* parent, const char* folder, const char* name, const char* filter, int filterIndex = 0) {
    QFileDialog dialog(parent, QStringLiteral("Save As"), QString::fromLocal8Bit(folder));
    // Qt wants its dialog options set before the other properties, so the two setOption calls come
    // ahead of the accept mode, the filters and the file name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The filters arrive as one string joined by ";;" and are split into the list Qt takes. A
    // string with a single filter gives a list of one.
    dialog.setNameFilters(QString::fromLatin1(filter).split(QStringLiteral(";;")));
    // filterIndex counts from 1. Zero, or a number past the end of the list, selects nothing and
    // leaves the dialog's own first choice: 3 with the picture filters selects the JPEG entry at
    // list position 2.
    if (filterIndex > 0 && filterIndex <= dialog.nameFilters().size())
        dialog.selectNameFilter(dialog.nameFilters()[filterIndex - 1]);
    dialog.selectFile(QString::fromLocal8Bit(name));
    // An empty string is the one sign of a cancelled dialog, so each caller must test for it
    // before taking a folder or name from the result.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // The path leaves in the local 8-bit encoding, the same one in which the folder and name came
    // in, so that it can be handed back to this function the next time.
    return dialog.selectedFiles().front().toLocal8Bit().toStdString();
}

// "/data/run1.xls" gives "/data"; a bare "run1.xls" gives an empty string.
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }
// "/data/run1.xls" gives "run1.xls", the extension included.
std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The name of a chosen statistics file into the settings' field `field` of `size` characters,
// where it is kept for the next run. The run writes to the whole path it was given; a name the
// field cannot hold whole is not kept (cut, it would name another file) and the field keeps the
// name it had, which is said once a run.
void RememberFileName(const std::string& path, char* field, std::size_t size) {
    const std::string name = NameOf(path);
    // The comparison is strict because the field also holds the terminating zero: a field of 32
    // takes a name of up to 31 bytes, and one of 32 bytes is refused.
    if (name.size() < size) {
        TextCopyN(field, size, name);
        return;
    }
    CTarlonApp& app = TarlonApp();
    // The flag lies in the application object and not in the dialog, so the message stays quiet
    // for later files and for later openings of the dialog as well. It is raised before the
    // message is shown.
    if (app.m_bLongExportNameSaid) return;
    app.m_bLongExportNameSaid = 1;
    platform::ShowMessage("The name " + name + " is longer than " + std::to_string(size - 1) +
                              " characters: Tarlon writes to it in this run, but does not keep the name for the next "
                              "run.\n" + path,
                          "Tarlon", kMsgOk | kMsgIconInformation);
}

// The order of these nine filters is that of kPictureTexts, and OnPictureChoice passes the picture
// type as the filter number. Adding or moving an entry means changing both lists and the limit of
// 9 there.
constexpr const char* kPictureFilter =
    "BMP Uncompressed (*.bmp);;CLP (*.clp);;Progressive JPEG (*.jpg);;PCT (*.pct);;PCX (*.pcx);;PNG (*.png);;"
    "PSD (*.psd);;Tiff PackBits (*.tif);;Windows metafile (*.wmf)";

// Built during static initialization, before any dialog is opened. The title and the size 418 by
// 276 are written again in DoModal, so a change of one needs the same change in the other. The
// span points at a table that lives as long as the program.
const platform::RegisterDialogTemplate kRegisteredOptions{{"Batch Fitting Options", [] { return std::span<const platform::ControlSpec>(kOptions); }, 418, 276}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The batch options
// ---------------------------------------------------------------------------------------------

void CBATCHDLG::StoreDisplayRecord(int d) {
    if (d < 1 || d > 4) return;
    CTarlonApp& app = TarlonApp();
    BatchDisplayRecord& r = g_BatchDisplayRecords[d - 1];
    r.format = cFlagChars_Saved.NFormat;
    r.shading = cAnalysisVars_Saved.Shadechar;
    r.confidence = cAnalysisVars_Saved.errchar;
    r.showData = cShowFlags.ToShowData;
    r.interpretation = cAnalysisVars_Saved.interpchar;
    r.summary = cAnalysisVars_Saved.summaryerr;
    r.modelName = app.m_bShowModelName;
    r.date = app.m_bShowDate;
    r.gateString = app.m_bShowGate;
    r.tic10X = cTicFlags_Saved.X10_onscreen;
    r.tic5X = cTicFlags_Saved.X5_onscreen;
    r.minorTic = cTicFlags_Saved.Minor_tic_onscreen;
}

// The reverse of StoreDisplayRecord: record d overwrites the live settings, whose values are
// spread over the analysis, tick and show structures and the application object. A number outside
// 1 to 4 changes nothing.
void CBATCHDLG::LoadDisplayRecord(int d) {
    if (d < 1 || d > 4) return;
    CTarlonApp& app = TarlonApp();
    const BatchDisplayRecord& r = g_BatchDisplayRecords[d - 1];
    cFlagChars_Saved.NFormat = r.format;
    cAnalysisVars_Saved.Shadechar = r.shading;
    cAnalysisVars_Saved.errchar = r.confidence;
    cShowFlags.ToShowData = r.showData;
    cAnalysisVars_Saved.interpchar = r.interpretation;
    cAnalysisVars_Saved.summaryerr = r.summary;
    app.m_bShowModelName = r.modelName;
    app.m_bShowDate = r.date;
    app.m_bShowGate = r.gateString;
    cTicFlags_Saved.X10_onscreen = r.tic10X;
    cTicFlags_Saved.X5_onscreen = r.tic5X;
    cTicFlags_Saved.Minor_tic_onscreen = r.minorTic;
}

// Takes the starting state from the application's settings. No control exists yet, so the values
// wait in members until OnInitDialog puts them into the window.
CBATCHDLG::CBATCHDLG(QWidget* parent) : CTableDialog(parent) {
    CTarlonApp& app = TarlonApp();
    // A stored display number outside 1 to 4 falls back to 1, which keeps every later index into
    // the four records within bounds.
    g_nBatchDisplay = app.m_nCurrentDisplay >= 1 && app.m_nCurrentDisplay <= 4 ? app.m_nCurrentDisplay : 1;
    // All four records begin as equal copies of the live settings, and differ only once the user
    // edits the switches under one of the display numbers.
    for (int d = 1; d <= 4; ++d) StoreDisplayRecord(d);
    app.m_bDisplayChanged = 1;
    m_bPrint1X = app.m_bAutoPrint;
    m_bBWPrint = app.m_bBWPrint;
    m_bFinePrint = app.m_bFinePrint;
    m_bAltPrint = app.m_bAltPrintMethod;
    // The settings hold the reciprocal of what the user types: a stored 0.1 is shown as 10, and
    // 0.2 as 5. Zero or a negative value has no usable reciprocal, so the field then starts at 10.
    // OnOK turns the number round again.
    m_fPrintScale = app.m_fPrintNx > 0.0f ? 1.0f / app.m_fPrintNx : 10.0f;
    m_fPictureScale = app.m_fPictureNx > 0.0f ? 1.0f / app.m_fPictureNx : 10.0f;
    m_bPrintNx = app.m_bAutoExport[kAutoPrintNx];
    m_bCellCycleGraph = app.m_bAutoExport[kAutoExportAll];
    m_bRegion1P = app.m_bAutoExport[kAutoExport1PData];
    m_bRegion2P = app.m_bAutoExport[kAutoExport2PData];
    m_bPicture1X = app.m_bAutoExport[kAutoExportPicture];
    m_bPictureNx = app.m_bAutoExport[kAutoPictureNx];
    m_bPicture1P = app.m_bAutoExport[kAutoExport1PPicture];
    m_bPicture2P = app.m_bAutoExport[kAutoExport2PPicture];
    m_bSaveTrln = app.m_bAutoExport[kAutoExportTrln];
}

int CBATCHDLG::DoModal() {
    // Opening the dialog makes the drawn model automatic; a dialog left without OK leaves the
    // fits manual, as its Cancel question says, whatever a run before left.
    const int result = DoModalFromTable(kOptions, "Batch Fitting Options", 418, 276);
    if (result != platform::IDOK) TarlonApp().EndAutomaticModes();
    return result;
}

// Only the enabled state changes. The ticks are not cleared, which is why OnOK looks at the
// group's member before it reads the controls of that group.
void CBATCHDLG::EnableGroup(std::initializer_list<int> ids, bool enable) {
    for (int id : ids) EnableDlgItem(id, enable);
}

// Puts a record into the controls without touching the live settings. The record mixes two kinds
// of switch: confidence and interpretation are the letters 'Y' and 'N', the other on/off fields
// are numbers. StoreRecordFromControls is its counterpart and must use the same letters.
void CBATCHDLG::ShowRecord(const BatchDisplayRecord& r) {
    CheckDlgButton(IDC_SHOW_DATA, r.showData != 0);
    CheckDlgButton(IDC_INTERPRETATION, r.interpretation == 'Y');
    CheckDlgButton(IDC_MODEL_NAME, r.modelName != 0);
    CheckDlgButton(IDC_SUMMARY, r.summary != 0);
    CheckDlgButton(IDC_CONFIDENCE, r.confidence == 'Y');
    CheckDlgButton(IDC_DATE, r.date != 0);
    CheckDlgButton(IDC_GATE_STRING, r.gateString != 0);
    CheckDlgButton(IDC_5X_CURVE, r.tic5X != 0);
    CheckDlgButton(IDC_10X_CURVE, r.tic10X != 0);
    CheckDlgButton(IDC_MINOR_TIC, r.minorTic != 0);
    // 'R' gives 1 and checks Partial, 'M' gives 2 and checks Minimal; any other letter shows as
    // Full. The loop sets all three radios, so the choice of the record shown before is cleared.
    const int format = r.format == 'M' ? 2 : (r.format == 'R' ? 1 : 0);
    for (int i = 0; i < 3; ++i) CheckDlgButton(IDC_FORMAT_FULL + i, i == format);
    // 'S' checks S Only and 'N' checks None; any other letter shows as All.
    const int shade = r.shading == 'N' ? 2 : (r.shading == 'S' ? 1 : 0);
    for (int i = 0; i < 3; ++i) CheckDlgButton(IDC_SHADE_ALL + i, i == shade);
}

// Fills the window from the members and the live settings. The group states come last, because
// they are worked out from the export flags and then decide which controls are greyed.
bool CBATCHDLG::OnInitDialog() {
    CTarlonApp& app = TarlonApp();
    // The stored type is looked up to find its button: type 42 stands at index 5 and checks
    // 1cycle+Apop. A type that is not in the table leaves index 0, Auto detect, so one button is
    // checked in every case.
    int typeIndex = 0;
    for (int i = 0; i < 9; ++i)
        if (kAnalysisTypes[i] == g_nBatchAnalysisType) typeIndex = i;
    CheckDlgButton(IDC_AUTO_DETECT + typeIndex, true);
    // Found in the same way: 6 graphs stand at index 4. A count with no button, such as 5, falls
    // back to one graph per page.
    int graphIndex = 0;
    for (int i = 0; i < 5; ++i)
        if (kGraphsPerPage[i] == app.m_nGraphPerPage) graphIndex = i;
    CheckDlgButton(IDC_GRAPHS_1 + graphIndex, true);
    // Written when the dialog opens and not at OK, so leaving without OK has something to undo;
    // DoModal does that through EndAutomaticModes.
    cModelSelect_Saved.iDrawnSlot = 7;
    // Models 2 to 6 are kept and everything else becomes 1, so the button number cannot run past
    // the six model radios.
    const int model = app.m_nAutofitShowModel >= 2 && app.m_nAutofitShowModel <= 6 ? app.m_nAutofitShowModel : 1;
    CheckDlgButton(IDC_MODEL_1 + model - 1, true);
    CheckDlgButton(app.m_nOrientation == 1 ? IDC_PORTRAIT : IDC_LANDSCAPE, true);
    for (int d = 1; d <= 4; ++d) CheckDlgButton(IDC_DISPLAY_1 + d - 1, d == g_nBatchDisplay);
    ShowRecord(g_BatchDisplayRecords[g_nBatchDisplay - 1]);
    // With the data export off neither radio is checked, and OnOK takes that as no statistics. The
    // stored choice counts only while the flag is on.
    if (app.m_bAutoExport[kAutoExportData]) {
        if (g_nExportDataChoice == 1) CheckDlgButton(IDC_CURRENT_MODEL, true);
        if (g_nExportDataChoice == 2) CheckDlgButton(IDC_ALL_6_MODELS, true);
    }
    CheckDlgButton(IDC_CELL_CYCLE_GRAPH, m_bCellCycleGraph != 0);
    CheckDlgButton(IDC_REGION_1P, m_bRegion1P != 0);
    CheckDlgButton(IDC_REGION_2P, m_bRegion2P != 0);
    CheckDlgButton(IDC_PICTURE_1X, m_bPicture1X != 0);
    CheckDlgButton(IDC_PICTURE_NX, m_bPictureNx != 0);
    CheckDlgButton(IDC_PICTURE_1P, m_bPicture1P != 0);
    CheckDlgButton(IDC_PICTURE_2P, m_bPicture2P != 0);
    CheckDlgButton(IDC_SAVE_TRLN, m_bSaveTrln != 0);
    CheckDlgButton(IDC_PRINT_1X, m_bPrint1X != 0);
    CheckDlgButton(IDC_PRINT_NX, m_bPrintNx != 0);
    CheckDlgButton(IDC_BW_PRINT, m_bBWPrint != 0);
    CheckDlgButton(IDC_FINE_PRINT, m_bFinePrint != 0);
    CheckDlgButton(IDC_ALT_PRINT, m_bAltPrint != 0);
    // The number is written with six significant digits, which hides the rounding left by storing
    // a reciprocal: 3 is kept as about 0.333333 and comes back as "3".
    SetDlgItemText(IDC_PRINT_SCALE, QString::number(static_cast<double>(m_fPrintScale)));
    SetDlgItemText(IDC_PICTURE_SCALE, QString::number(static_cast<double>(m_fPictureScale)));
    CheckDlgButton(IDC_CLOSE_ALL, g_bCloseAllPrevWindows != 0);
    CheckDlgButton(IDC_CLOSE_GATES, g_bCloseGateWindowsWhenDone != 0);
    // Closing all windows greys the gate window box. Its tick is left as it was, and OnOK still
    // reads it.
    EnableDlgItem(IDC_CLOSE_GATES, g_bCloseAllPrevWindows == 0);
    SetDlgItemText(IDC_PRINTER, PrinterText());
    // A page being filled keeps its printer, as Print Setup is greyed then.
    EnableDlgItem(IDC_PRINTER, app.m_nGraphsOnPage <= 0);
    SetDlgItemText(IDC_PICTURE_DIR_TEXT, QString::asprintf("Picture Directory=%s", g_ExportPictureDir.c_str()));
    SetDlgItemText(IDC_EXCEL_TEXT, ExcelOutputText());
    // The three output groups show the switches as the user last left them: a group with a
    // switch on starts on, so that OK runs the same outputs again; a group with none starts off,
    // its controls greyed.
    const int* flags = app.m_bAutoExport;
    // The logical or gives 0 or 1, whatever values the flags hold.
    m_bExcelGroup = flags[kAutoExportData] || flags[kAutoExportAll] || flags[kAutoExport1PData] || flags[kAutoExport2PData];
    m_bPictureGroup = flags[kAutoExportPicture] || flags[kAutoPictureNx] || flags[kAutoExport1PPicture] ||
                      flags[kAutoExport2PPicture];
    // Unlike the other two groups, printing draws on three places: the automatic print setting,
    // the scaled print flag and the gate window global.
    m_bPrintGroup = app.m_bAutoPrint || flags[kAutoPrintNx] || g_bPrintGateWindows;
    CheckDlgButton(IDC_PRINT_GATES, g_bPrintGateWindows != 0);
    CheckDlgButton(IDC_PRINT_GROUP, m_bPrintGroup != 0);
    CheckDlgButton(IDC_EXCEL_GROUP, m_bExcelGroup != 0);
    CheckDlgButton(IDC_PICTURE_GROUP, m_bPictureGroup != 0);
    EnableGroup(kPrintControls, m_bPrintGroup != 0);
    EnableGroup(kExcelControls, m_bExcelGroup != 0);
    EnableGroup(kPictureControls, m_bPictureGroup != 0);
    return true;
}

// Makes display n, from 1 to 4, the one being edited. The four displays are check boxes and not
// radios, so the loop clears the other three by hand; clicking the one already on leaves it on.
void CBATCHDLG::SelectDisplay(int n) {
    CTarlonApp& app = TarlonApp();
    for (int d = 1; d <= 4; ++d) CheckDlgButton(IDC_DISPLAY_1 + d - 1, d == n);
    LoadDisplayRecord(g_nBatchDisplay);
    g_nBatchDisplay = n;
    app.m_nCurrentDisplay = n;
    app.m_bDisplayChanged = 1;
    ShowRecord(g_BatchDisplayRecords[n - 1]);
}

// Rewrites the whole record of the current display from the controls after a click on any one of
// its switches. The live settings are not touched here.
void CBATCHDLG::StoreRecordFromControls() {
    BatchDisplayRecord& r = g_BatchDisplayRecords[g_nBatchDisplay - 1];
    r.showData = IsDlgButtonChecked(IDC_SHOW_DATA) ? 1 : 0;
    r.interpretation = IsDlgButtonChecked(IDC_INTERPRETATION) ? 'Y' : 'N';
    r.modelName = IsDlgButtonChecked(IDC_MODEL_NAME) ? 1 : 0;
    r.summary = IsDlgButtonChecked(IDC_SUMMARY) ? 1 : 0;
    r.confidence = IsDlgButtonChecked(IDC_CONFIDENCE) ? 'Y' : 'N';
    r.date = IsDlgButtonChecked(IDC_DATE) ? 1 : 0;
    r.gateString = IsDlgButtonChecked(IDC_GATE_STRING) ? 1 : 0;
    r.tic5X = IsDlgButtonChecked(IDC_5X_CURVE) ? 1 : 0;
    r.tic10X = IsDlgButtonChecked(IDC_10X_CURVE) ? 1 : 0;
    r.minorTic = IsDlgButtonChecked(IDC_MINOR_TIC) ? 1 : 0;
    // The string serves as a table: Full, Partial and Minimal give 'D', 'R' and 'M'. With no radio
    // checked the record keeps the letter it had.
    for (int i = 0; i < 3; ++i)
        if (IsDlgButtonChecked(IDC_FORMAT_FULL + i)) r.format = "DRM"[i];
    // The same for shading: All, S Only and None give 'A', 'S' and 'N'.
    for (int i = 0; i < 3; ++i)
        if (IsDlgButtonChecked(IDC_SHADE_ALL + i)) r.shading = "ASN"[i];
}

// Handles a click on Current Model or All 6 Models. The export flag, and not the state of the
// button, decides what the click means: with the export off it asks for a file, with the export on
// it turns the export off, which plain radio buttons could not do.
void CBATCHDLG::OnStatisticsChoice(int id) {
    CTarlonApp& app = TarlonApp();
    if (app.m_bAutoExport[kAutoExportData]) {
        app.m_bAutoExport[kAutoExportData] = 0;
        g_nExportDataChoice = 0;
        CheckDlgButton(id, false);
        return;
    }
    app.m_bAutoExport[kAutoExportData] = 1;
    // 1 stands for the current model and 2 for all six. OnInitDialog reads the same two values to
    // check the button again.
    g_nExportDataChoice = id == IDC_ALL_6_MODELS ? 2 : 1;
    const std::string path = AskSaveFile(this, g_ExportDataDir, app.m_szExportFileName, "Excel File (*.xls)");
    // A cancelled file dialog takes back the flag and the choice set just above and clears both
    // radios, so the export cannot stay on without a file having been chosen.
    if (path.empty()) {
        CheckDlgButton(IDC_CURRENT_MODEL, false);
        CheckDlgButton(IDC_ALL_6_MODELS, false);
        app.m_bAutoExport[kAutoExportData] = 0;
        g_nExportDataChoice = 0;
        return;
    }
    // OnOK stores the same pair again from the radios: 13 for the current model, 14 for all six.
    g_nCurrentExportType = g_nExportDataChoice == 2 ? 14 : 13;
    // The whole path serves this run. The name and the folder are also kept apart, since they are
    // what the next save dialog starts from.
    app.m_strExportExcelPath = path;
    TextCopy(g_szLastStatsExportPath, path);
    RememberFileName(path, app.m_szExportFileName, sizeof app.m_szExportFileName);
    TextCopy(g_ExportDataDir, FolderOf(path));
    // The file chosen is the one shown.
    SetDlgItemText(IDC_EXCEL_TEXT, ExcelOutputText());
}

// One handler for both region boxes; the id picks the flag, folder, name field and path of the
// one- or two-parameter statistics. Here the flag goes on only after a file has been chosen, so a
// cancelled dialog has just the tick to take back.
void CBATCHDLG::OnRegionStatistics(int id) {
    CTarlonApp& app = TarlonApp();
    const bool oneP = id == IDC_REGION_1P;
    // A reference, so that setting it below changes the application's own flag at once, before OK.
    int& flag = app.m_bAutoExport[oneP ? kAutoExport1PData : kAutoExport2PData];
    if (flag) {
        flag = 0;
        CheckDlgButton(id, false);
        return;
    }
    // This must stay a reference: the folder assigned after the dialog has to reach the global
    // that the next save dialog starts from.
    PathText& folder = oneP ? g_Export1PDataDir : g_Export2PDataDir;
    char* name = oneP ? app.m_szExport1PFileName : app.m_szExport2PFileName;
    const std::string path = AskSaveFile(this, folder, name, "Excel File (*.xls)");
    if (path.empty()) {
        CheckDlgButton(id, false);
        return;
    }
    flag = 1;
    folder = FolderOf(path);
    (oneP ? app.m_strExport1PPath : app.m_strExport2PPath) = path;
    RememberFileName(path, name, sizeof app.m_szExport1PFileName);
}

void CBATCHDLG::OnPictureChoice(int id) {
    CTarlonApp& app = TarlonApp();
    // The file's picture, or the pictures of its one- or two-parameter gate windows: each kind
    // has its own folder, type and flag.
    const int kind = id == IDC_PICTURE_1P ? 1 : id == IDC_PICTURE_2P ? 2 : 0;
    // The folder, type, extension text, flag and member are all picked by the same kind, and the
    // picks must stay in step, or one kind of picture would overwrite the settings of another.
    PathText& folder = kind == 0 ? g_ExportPictureDir : kind == 1 ? g_Export1PPictureDir : g_Export2PPictureDir;
    int& type = kind == 0 ? app.m_nPictureType : kind == 1 ? app.m_nPictureType1P : app.m_nPictureType2P;
    char* typeText = kind == 0 ? app.m_szPictureExt : kind == 1 ? app.m_sz1PPictureExt : app.m_sz2PPictureExt;
    int& flag = app.m_bAutoExport[kind == 0 ? kAutoExportPicture : kind == 1 ? kAutoExport1PPicture : kAutoExport2PPicture];
    int& member = kind == 0 ? m_bPicture1X : kind == 1 ? m_bPicture1P : m_bPicture2P;
    const bool on = IsDlgButtonChecked(id);
    member = on ? 1 : 0;
    if (!on) {
        flag = 0;
        return;
    }
    // The name offered is only a text for the user. Of the path that comes back, the folder and
    // the extension are used. The current type preselects its filter.
    const std::string path = AskSaveFile(this, folder, "To be generated by computer.", kPictureFilter, type);
    if (path.empty()) {
        CheckDlgButton(id, false);
        member = 0;
        flag = 0;
        return;
    }
    folder = FolderOf(path);
    // The type follows the file's extension (the filter chosen gives it).
    std::string ext = std::filesystem::path(path).extension().string();
    // Compared in capitals, so that "scan.jpg" gives ".JPG" and matches type 3. The cast to
    // unsigned char is needed because toupper is undefined for negative values, which plain char
    // can hold for letters outside ASCII.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int t = 1; t <= 9; ++t)
        if (ext == std::string(".") + kPictureTexts[t - 1]) type = t;
    // An extension that matches nothing leaves the type as it was. A type that was never valid
    // becomes 1, which keeps the index into kPictureTexts on the next line in range.
    if (type < 1 || type > 9) type = 1;
    TextCopyN(typeText, 11, kPictureTexts[type - 1]);
    // Only the file's own picture sets the shared export type and the folder shown in the dialog;
    // the gate window pictures leave both alone.
    if (kind == 0) g_nCurrentExportType = type;
    flag = 1;
    if (kind == 0) SetDlgItemText(IDC_PICTURE_DIR_TEXT, QString::asprintf("Picture Directory=%s", g_ExportPictureDir.c_str()));
}

// Asks for the folder of the cell cycle rows and curves. The export flag itself is not set here:
// OnOK takes it from the box, and only while the Excel group is on.
void CBATCHDLG::OnCellCycleGraph() {
    m_bCellCycleGraph = IsDlgButtonChecked(IDC_CELL_CYCLE_GRAPH) ? 1 : 0;
    if (!m_bCellCycleGraph) return;
    // The row and curves files are named by the program; the user chooses only their folder. A
    // folder that cannot be reached is replaced by the per-user folder, which can be written.
    std::error_code error;
    // The overload with an error code returns false for a missing or unreadable folder instead of
    // throwing, so both cases lead to the switch of folder.
    if (!std::filesystem::is_directory(g_ExportAllDir.str(), error)) {
        platform::ShowMessage(QString::asprintf("%s is not accessible. \nswitch to %s", g_ExportAllDir.c_str(), g_UserFolder.c_str())
                                  .toStdString());
        TextCopy(g_ExportAllDir, TextView(g_UserFolder));
    }
    const std::string path = AskSaveFile(this, g_ExportAllDir, "To be generated by computer.", "Excel File (*.xls)");
    if (path.empty()) {
        CheckDlgButton(IDC_CELL_CYCLE_GRAPH, false);
        m_bCellCycleGraph = 0;
        return;
    }
    TextCopy(g_ExportAllDir, FolderOf(path));
}

// Stands outside the three output groups, so no group switch greys it. The flag follows the click
// at once, and a cancelled dialog clears the box, the member and the flag together.
void CBATCHDLG::OnSaveTrln() {
    CTarlonApp& app = TarlonApp();
    m_bSaveTrln = IsDlgButtonChecked(IDC_SAVE_TRLN) ? 1 : 0;
    if (!m_bSaveTrln) {
        app.m_bAutoExport[kAutoExportTrln] = 0;
        return;
    }
    const std::string path = AskSaveFile(this, g_TrlnDir, "To be generated by computer.", "Tarlon File (*.trln)");
    if (path.empty()) {
        CheckDlgButton(IDC_SAVE_TRLN, false);
        m_bSaveTrln = 0;
        app.m_bAutoExport[kAutoExportTrln] = 0;
        return;
    }
    TextCopy(g_TrlnDir, FolderOf(path));
    app.m_bAutoExport[kAutoExportTrln] = 1;
}

void CBATCHDLG::OnPrinter() {
    CTarlonApp& app = TarlonApp();
    // Print setup can change both the printer and the orientation, so the button text and both
    // orientation radios are read again afterwards. The two radios are set from opposite tests,
    // which leaves exactly one of them on.
    app.OnFilePrintSetup();
    SetDlgItemText(IDC_PRINTER, PrinterText());
    CheckDlgButton(IDC_PORTRAIT, app.m_nOrientation == 1);
    CheckDlgButton(IDC_LANDSCAPE, app.m_nOrientation != 1);
}

// Sends each click to its handler; other notifications are dropped. Controls with no branch here,
// such as the analysis, model and graph count radios and the two scale fields, need no action at
// the click, as OnOK reads them.
void CBATCHDLG::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    // The range tests rely on the control ids being consecutive. An id added between IDC_SHOW_DATA
    // and IDC_MINOR_TIC would be taken for a display switch.
    if (id >= IDC_DISPLAY_1 && id <= IDC_DISPLAY_1 + 3) {
        SelectDisplay(id - IDC_DISPLAY_1 + 1);
    } else if ((id >= IDC_SHOW_DATA && id <= IDC_MINOR_TIC) || (id >= IDC_FORMAT_FULL && id <= IDC_FORMAT_FULL + 2) ||
               (id >= IDC_SHADE_ALL && id <= IDC_SHADE_ALL + 2)) {
        StoreRecordFromControls();
    } else if (id == IDC_EXCEL_GROUP) {
        m_bExcelGroup = IsDlgButtonChecked(id) ? 1 : 0;
        EnableGroup(kExcelControls, m_bExcelGroup != 0);
    } else if (id == IDC_PICTURE_GROUP) {
        m_bPictureGroup = IsDlgButtonChecked(id) ? 1 : 0;
        EnableGroup(kPictureControls, m_bPictureGroup != 0);
    } else if (id == IDC_PRINT_GROUP) {
        m_bPrintGroup = IsDlgButtonChecked(id) ? 1 : 0;
        EnableGroup(kPrintControls, m_bPrintGroup != 0);
    } else if (id == IDC_CLOSE_ALL) {
        // The global is flipped at the click so that the gate window box can be greyed or freed at
        // once; OnOK later stores the state of the box itself.
        g_bCloseAllPrevWindows = g_bCloseAllPrevWindows ? 0 : 1;
        EnableDlgItem(IDC_CLOSE_GATES, g_bCloseAllPrevWindows == 0);
    } else if (id == IDC_CURRENT_MODEL || id == IDC_ALL_6_MODELS) {
        OnStatisticsChoice(id);
    } else if (id == IDC_REGION_1P || id == IDC_REGION_2P) {
        OnRegionStatistics(id);
    } else if (id == IDC_PICTURE_1X || id == IDC_PICTURE_1P || id == IDC_PICTURE_2P) {
        OnPictureChoice(id);
    } else if (id == IDC_PICTURE_NX) {
        m_bPictureNx = IsDlgButtonChecked(id) ? 1 : 0;
        if (m_bPictureNx && m_bPictureGroup) g_nCurrentExportType = TarlonApp().m_nPictureType;
    } else if (id == IDC_CELL_CYCLE_GRAPH) {
        OnCellCycleGraph();
    } else if (id == IDC_SAVE_TRLN) {
        OnSaveTrln();
    } else if (id == IDC_PRINTER) {
        OnPrinter();
    } else if (id == IDC_ALT_PRINT) {
        // Asked only when the box goes on. A declined question takes the tick off again.
        if (IsDlgButtonChecked(id) && !ConfirmAlternativePrintMethod()) CheckDlgButton(id, false);
    } else if (id == platform::IDOK) {
        OnOK();
    } else if (id == platform::IDCANCEL) {
        OnCancel();
    } else if (id == IDC_HELP) {
        // The help handler may not be set, so it is tested before it is called.
        if (platform::DialogHelp()) platform::DialogHelp()(1546);
    }
}

// Returns 0 for an empty field or text that is not a number, which the callers take as not set: "
// 2.5 " gives 2.5, "abc" gives 0.
float CBATCHDLG::ReadScale(int id) const {
    bool ok = false;
    const float value = GetDlgItemText(id).trimmed().toFloat(&ok);
    return ok ? value : 0.0f;
}

// Moves the state of the controls into the settings the batch runs by. A scale that cannot be used
// ends the method early with the dialog still open, so the user can correct it and press OK again;
// each press reads all the controls afresh. EndDialog therefore has to stay the last step.
void CBATCHDLG::OnOK() {
    CTarlonApp& app = TarlonApp();
    // The first file's gating is kept for the others; the analysis type of the checked button.
    g_bBatchGatingPending = 1;
    g_nBatchAnalysisType = 0;
    // The button's position is turned into the type through the table: the ninth button, Synch S,
    // gives 5 and not 8.
    for (int i = 0; i < 9; ++i)
        if (IsDlgButtonChecked(IDC_AUTO_DETECT + i)) g_nBatchAnalysisType = kAnalysisTypes[i];
    // The display type of the checked button.
    app.m_nCurrentDisplay = 1;
    for (int d = 1; d <= 4; ++d)
        if (IsDlgButtonChecked(IDC_DISPLAY_1 + d - 1)) app.m_nCurrentDisplay = d;
    // The batch draws its automatic choice: the model of the checked button (4 when none is).
    cModelSelect_Saved.iDrawnSlot = 7;
    g_nAutoLevelCopy = 7;
    int slot = 4;
    for (int k = 1; k <= 6; ++k)
        if (IsDlgButtonChecked(IDC_MODEL_1 + k - 1)) slot = k;
    // The model number goes into the drawing structure here and into three application fields on
    // the next line; all four must agree.
    cModelSelect_Saved.iAutoSlot = static_cast<int16_t>(slot);
    app.m_nAutoModel = app.m_nAutofitShowModel = app.m_nBatchShowModel = slot;
    app.m_nBatchMode = 1;
    // The switches of the display type shown.
    const bool data = IsDlgButtonChecked(IDC_SHOW_DATA);
    // Several switches are held twice, once in the analysis structures and once in the application
    // object. Both copies are written together here so that neither is left with an older value.
    cShowFlags.ToShowData = data ? 1 : 0;
    app.m_bShowData = data ? 1 : 0;
    app.m_cInterpChar = IsDlgButtonChecked(IDC_INTERPRETATION) ? 'Y' : 'N';
    cAnalysisVars_Saved.interpchar = app.m_cInterpChar;
    app.m_bShowModelName = IsDlgButtonChecked(IDC_MODEL_NAME) ? 1 : 0;
    app.m_bSummaryErr = IsDlgButtonChecked(IDC_SUMMARY) ? 1 : 0;
    cAnalysisVars_Saved.summaryerr = static_cast<int16_t>(app.m_bSummaryErr);
    cAnalysisVars_Saved.errchar = IsDlgButtonChecked(IDC_CONFIDENCE) ? 'Y' : 'N';
    app.m_bShowDate = IsDlgButtonChecked(IDC_DATE) ? 1 : 0;
    app.m_bShowGate = IsDlgButtonChecked(IDC_GATE_STRING) ? 1 : 0;
    // The curve switches go to the tick flags and to the scale flags in one assignment, for the
    // same reason.
    cTicFlags_Saved.X5_onscreen = cScaleFlags_Saved.X5Copy = IsDlgButtonChecked(IDC_5X_CURVE) ? 1 : 0;
    cTicFlags_Saved.X10_onscreen = cScaleFlags_Saved.X10Copy = IsDlgButtonChecked(IDC_10X_CURVE) ? 1 : 0;
    cTicFlags_Saved.Minor_tic_onscreen = IsDlgButtonChecked(IDC_MINOR_TIC) ? 1 : 0;
    cFlagChars_Saved.NFormat = IsDlgButtonChecked(IDC_FORMAT_FULL + 2) ? 'M' : (IsDlgButtonChecked(IDC_FORMAT_FULL + 1) ? 'R' : 'D');
    // Letter, mode and style form one set. S Only and None share mode 1 and differ in style, 2
    // against 1; All has mode 2 with style 2. Changing one value alone would give a mix that no
    // button stands for.
    if (IsDlgButtonChecked(IDC_SHADE_ALL + 1)) {
        cAnalysisVars_Saved.Shadechar = 'S';
        cAnalysisVars_Saved.iShadeMode = 1;
        cCurveSelect_Saved.ShadeStyle = 2;
    } else if (IsDlgButtonChecked(IDC_SHADE_ALL + 2)) {
        cAnalysisVars_Saved.Shadechar = 'N';
        cAnalysisVars_Saved.iShadeMode = 1;
        cCurveSelect_Saved.ShadeStyle = 1;
    } else {
        cAnalysisVars_Saved.Shadechar = 'A';
        cAnalysisVars_Saved.iShadeMode = 2;
        cCurveSelect_Saved.ShadeStyle = 2;
    }
    // Statistics.
    int* flags = app.m_bAutoExport;
    // A group that is off wins over the ticks inside it: they stay visible but greyed, and the
    // flags go to 0 in the else branch.
    if (m_bExcelGroup) {
        if (IsDlgButtonChecked(IDC_CURRENT_MODEL)) {
            flags[kAutoExportData] = 1;
            g_nExportDataChoice = 1;
            g_nCurrentExportType = 13;
        } else if (IsDlgButtonChecked(IDC_ALL_6_MODELS)) {
            flags[kAutoExportData] = 1;
            g_nExportDataChoice = 2;
            g_nCurrentExportType = 14;
        } else {
            flags[kAutoExportData] = 0;
        }
        flags[kAutoExportAll] = IsDlgButtonChecked(IDC_CELL_CYCLE_GRAPH) ? 1 : 0;
        flags[kAutoExport1PData] = IsDlgButtonChecked(IDC_REGION_1P) ? 1 : 0;
        flags[kAutoExport2PData] = IsDlgButtonChecked(IDC_REGION_2P) ? 1 : 0;
    } else {
        flags[kAutoExportData] = flags[kAutoExportAll] = flags[kAutoExport1PData] = flags[kAutoExport2PData] = 0;
    }
    // Printing.
    if (m_bPrintGroup) {
        g_bRTQuickPrintEnable = g_bRTQuickFitEnable != 0 ? 1 : 0;
        app.m_bAutoPrint = IsDlgButtonChecked(IDC_PRINT_1X) ? 1 : 0;
        if (IsDlgButtonChecked(IDC_PRINT_NX)) {
            const float scale = ReadScale(IDC_PRINT_SCALE);
            // Written as a negated test so that NaN is refused along with zero and negative
            // numbers, since every comparison with NaN is false. This also protects the division
            // below, where a scale of 10 is stored as 0.1.
            if (!(scale > 0.0f)) {
                platform::ShowMessage("Print Scale is not set!");
                return;
            }
            flags[kAutoPrintNx] = 1;
            app.m_fPrintNx = 1.0f / scale;
        } else {
            flags[kAutoPrintNx] = 0;
        }
        g_bPrintGateWindows = IsDlgButtonChecked(IDC_PRINT_GATES) ? 1 : 0;
        for (int i = 0; i < 5; ++i)
            if (IsDlgButtonChecked(IDC_GRAPHS_1 + i)) app.m_nGraphPerPage = kGraphsPerPage[i];
        app.m_bBWPrint = IsDlgButtonChecked(IDC_BW_PRINT) ? 1 : 0;
        app.m_bFinePrint = IsDlgButtonChecked(IDC_FINE_PRINT) ? 1 : 0;
        // A box found on at OK (as the settings left it) is warned about once a run too; a
        // declined warning leaves the method off rather than printing by it against the answer.
        if (IsDlgButtonChecked(IDC_ALT_PRINT) && !ConfirmAlternativePrintMethod()) CheckDlgButton(IDC_ALT_PRINT, false);
        app.m_bAltPrintMethod = IsDlgButtonChecked(IDC_ALT_PRINT) ? 1 : 0;
        // Each radio is tested by itself, so with neither checked the orientation keeps its value.
        if (IsDlgButtonChecked(IDC_PORTRAIT)) app.m_nOrientation = 1;
        if (IsDlgButtonChecked(IDC_LANDSCAPE)) app.m_nOrientation = 2;
    } else {
        // Only the three print switches are cleared. The scale, page count, colour and orientation
        // settings keep their values for the next time the group is turned on.
        flags[kAutoPrintNx] = 0;
        app.m_bAutoPrint = 0;
        g_bPrintGateWindows = 0;
    }
    // Which windows close between files.
    g_bCloseAllPrevWindows = IsDlgButtonChecked(IDC_CLOSE_ALL) ? 1 : 0;
    g_bCloseGateWindowsWhenDone = IsDlgButtonChecked(IDC_CLOSE_GATES) ? 1 : 0;
    // Pictures.
    if (m_bPictureGroup) {
        flags[kAutoExportPicture] = IsDlgButtonChecked(IDC_PICTURE_1X) ? 1 : 0;
        if (IsDlgButtonChecked(IDC_PICTURE_NX)) {
            const float scale = ReadScale(IDC_PICTURE_SCALE);
            // The same test as for the print scale. The picture group comes after printing, so a
            // wrong print scale is reported first.
            if (!(scale > 0.0f)) {
                platform::ShowMessage("Picture Scale is not set!");
                return;
            }
            flags[kAutoPictureNx] = 1;
            app.m_fPictureNx = 1.0f / scale;
        } else {
            flags[kAutoPictureNx] = 0;
        }
        flags[kAutoExport1PPicture] = IsDlgButtonChecked(IDC_PICTURE_1P) ? 1 : 0;
        flags[kAutoExport2PPicture] = IsDlgButtonChecked(IDC_PICTURE_2P) ? 1 : 0;
    } else {
        // All four picture flags are cleared, while the folders and types stay as they were
        // chosen.
        flags[kAutoExportPicture] = flags[kAutoPictureNx] = flags[kAutoExport1PPicture] = flags[kAutoExport2PPicture] = 0;
    }
    // Saving each analysis as a document file.
    flags[kAutoExportTrln] = IsDlgButtonChecked(IDC_SAVE_TRLN) ? 1 : 0;
    EndDialog(platform::IDOK);
}

// Closes only when the user accepts the warning; any other answer leaves the dialog open with its
// controls unchanged. DoModal then sees a result other than OK and ends the automatic modes.
void CBATCHDLG::OnCancel() {
    if (platform::ShowMessage("Cancel will result in Manual Fits.", "Tarlon", kMsgOkCancel) == kAnswerOk)
        EndDialog(platform::IDCANCEL);
}

// ---------------------------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------------------------

namespace {

// Template 165, with a Cancel that stops the batch after the file in hand.
const platform::ControlSpec kProgress[] = {
    {IDC_STATIC, Ctl::Static, "Files processed:", 8, 8, 80, 10},
    {CBatchProgressDialog::IDC_FILES_BAR, Ctl::Progress, "", 8, 20, 220, 12},
    {CBatchProgressDialog::IDC_MEMORY_TEXT, Ctl::Static, "", 8, 38, 220, 10},
    {CBatchProgressDialog::IDC_MEMORY_BAR, Ctl::Progress, "", 8, 50, 220, 12},
    {CBatchProgressDialog::IDC_TIME_TEXT, Ctl::Static, "", 8, 68, 220, 10},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 95, 84, 50, 14},
};

// The title and the size 236 by 104 are repeated in CreateModeless and have to match it.
const platform::RegisterDialogTemplate kRegisteredProgress{{"Batch Fitting in Progress", [] { return std::span<const platform::ControlSpec>(kProgress); }, 236, 104}};

}  // namespace

CBatchProgressDialog::CBatchProgressDialog(QWidget* parent) : CTableDialog(parent) {
    // One tick a second. The timer is only set up here and starts in OnInitDialog, when there are
    // controls to update.
    m_timer.setInterval(1000);
    // Giving this as the context object lets Qt drop the connection when the dialog is destroyed.
    // Timer ticks arrive only while the event loop is being served.
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { UpdateProgress(); });
}

bool CBatchProgressDialog::CreateModeless() {
    return CreateWindowFromTable(kProgress, "Batch Fitting in Progress", 236, 104);
}

// Starts the clock on which the time estimate rests, so the window should be created as the batch
// begins. It also clears a cancel request left by an earlier run, which would otherwise stop this
// one.
bool CBatchProgressDialog::OnInitDialog() {
    SetProgressRange(IDC_FILES_BAR, 0, g_BatchLast);
    SetProgressPos(IDC_FILES_BAR, 0);
    SetProgressRange(IDC_MEMORY_BAR, 0, 100);
    SetProgressPos(IDC_MEMORY_BAR, 0);
    m_start.start();
    // -1 means that no refresh has been made yet, so the first call of RefreshDue succeeds
    // whatever the time.
    m_nLastRefreshMs = -1;
    m_timer.start();
    TarlonApp().m_bBatchCancelRequested = 0;
    return true;
}

// A clock function, when one is set, takes the place of the dialog's own timer. It must count in
// milliseconds too, as the callers treat both alike.
long long CBatchProgressDialog::ElapsedMs() const { return m_fnElapsedMs ? m_fnElapsedMs() : m_start.elapsed(); }

// Limits how often a caller refreshes. A true answer also records the time, so asking uses up the
// turn. With an interval of 500 and a last refresh at 2000, a call at 2400 gives false and one at
// 2500 gives true.
bool CBatchProgressDialog::RefreshDue() {
    const long long now = ElapsedMs();
    if (m_nLastRefreshMs >= 0 && now - m_nLastRefreshMs < m_nRefreshIntervalMs) return false;
    m_nLastRefreshMs = now;
    return true;
}

void CBatchProgressDialog::UpdateProgress() {
    // Does nothing when no batch is running or the window is gone, so a late tick or call does no
    // harm to the controls.
    if (!g_bAutoAnalysisRunning || !HasWindow()) return;
    // The range is set again on each update, so a change in the last file's index while the batch
    // runs is followed.
    SetProgressRange(IDC_FILES_BAR, 0, g_BatchLast);
    SetProgressPos(IDC_FILES_BAR, g_BatchIndex);
    int available = 0;
    // If the memory state cannot be read, or reports a total of zero, the bar shows 0 and the
    // division is not made.
    if (const auto status = platform::ReadMemoryStatus(); status && status->totalPhys > 0)
        available = static_cast<int>(status->availPhys * 100 / status->totalPhys);
    SetProgressPos(IDC_MEMORY_BAR, available);
    SetDlgItemText(IDC_MEMORY_TEXT, QString::asprintf("Memory available : %d%%", available));
    const long long elapsed = ElapsedMs();
    // The index counts from 0 and g_BatchLast is the last index. For ten files with the fourth in
    // hand they are 3 and 9, and the text reads 3/10 processed. An index below 0 is shown as 0.
    const TimeLeft left = BatchTimeLeft(elapsed, g_BatchIndex, g_BatchLast);
    // The count is of files: the ones done before the file in hand, of all the batch's files
    // (the list's last index is one less than their number).
    SetDlgItemText(IDC_TIME_TEXT, QString::asprintf("Time left to completion : %d Minutes %d Seconds. (%d/%d processed)",
                                                    left.minutes, left.seconds, std::max(g_BatchIndex, 0), g_BatchLast + 1));
}

void CBatchProgressDialog::OnCommand(int id, int code) {
    if (code == platform::BN_CLICKED && id == platform::IDCANCEL) OnCancel();
}

// Only leaves a request for the batch and does not close the window. The button is greyed at once,
// so the request is made a single time.
void CBatchProgressDialog::OnCancel() {
    // The file in hand finishes; the batch stops before the next one.
    TarlonApp().m_bBatchCancelRequested = 1;
    SetDlgItemText(IDC_TIME_TEXT, QStringLiteral("Stopping after the current file..."));
    EnableDlgItem(platform::IDCANCEL, false);
}

void CBatchProgressDialog::done(int result) {
    // Stopped before the window closes, so that no further tick reaches it while it is being taken
    // down.
    m_timer.stop();
    CTableDialog::done(result);
    // Clears the running flag however the dialog ended, and UpdateProgress does nothing from then
    // on.
    g_bAutoAnalysisRunning = 0;
}
