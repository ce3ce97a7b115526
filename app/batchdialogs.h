// The batch options dialog, where the user sets what the unattended analysis of each file does,
// and the progress window of a running batch.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include "platform/dialogtable.h"

class CTarlonApp;

// One display type's switches as the batch options dialog edits them.
struct BatchDisplayRecord {
    char format = 'D';        // 'D' full, 'R' partial, 'M' minimal data panel
    char shading = 'A';       // 'A' all, 'S' S phase only, 'N' none
    char confidence = 'Y';    // confidence intervals shown
    int16_t showData = 1;
    char interpretation = 'Y';
    int16_t summary = 1;
    int modelName = 1;
    int date = 1;
    int gateString = 1;
    int16_t tic10X = 0;
    int16_t tic5X = 0;
    int16_t minorTic = 0;
};

extern int g_nBatchDisplay;                       // display type shown in the dialog (1..4)
extern BatchDisplayRecord g_BatchDisplayRecords[4];
extern int g_nAutoLevelCopy;
extern int g_nExport1PTypeCode;
extern int g_nExport2PTypeCode;

class CBATCHDLG : public platform::CTableDialog {
public:
    enum : int {
        IDC_AUTO_DETECT = 1160,   // .. 1168 the analysis types
        IDC_MODEL_1 = 32828,      // .. 32833
        IDC_DISPLAY_1 = 770,      // .. 773
        IDC_SHOW_DATA = 1400,
        IDC_CONFIDENCE = 1401,
        IDC_INTERPRETATION = 1402,
        IDC_SUMMARY = 1403,
        IDC_MODEL_NAME = 1404,
        IDC_DATE = 1405,
        IDC_5X_CURVE = 1406,
        IDC_10X_CURVE = 1407,
        IDC_GATE_STRING = 1408,
        IDC_MINOR_TIC = 1409,
        IDC_FORMAT_FULL = 1770,   // .. 1772
        IDC_SHADE_ALL = 1780,     // .. 1782
        IDC_SAVE_TRLN = 41000,
        IDC_EXCEL_GROUP = 890,
        IDC_CURRENT_MODEL = 1026,
        IDC_ALL_6_MODELS = 1027,
        IDC_CELL_CYCLE_GRAPH = 1711,
        IDC_REGION_1P = 1036,
        IDC_REGION_2P = 1037,
        IDC_PICTURE_GROUP = 891,
        IDC_PICTURE_1X = 1712,
        IDC_PICTURE_NX = 1713,
        IDC_PICTURE_SCALE = 80,
        IDC_PICTURE_1P = 1038,
        IDC_PICTURE_2P = 1040,
        IDC_PICTURE_DIR_TEXT = 1150,
        IDC_EXCEL_TEXT = 1151,
        IDC_PRINT_GROUP = 878,
        IDC_PRINT_1X = 1730,
        IDC_PRINT_NX = 1731,
        IDC_PRINT_SCALE = 702,
        IDC_PRINT_GATES = 1028,
        IDC_PRINTER = 1098,
        IDC_GRAPHS_1 = 1412,      // .. 1416: 1, 2, 3, 4, 6
        IDC_BW_PRINT = 1741,
        IDC_FINE_PRINT = 1740,
        IDC_ALT_PRINT = 1742,
        IDC_PORTRAIT = 1756,
        IDC_LANDSCAPE = 1757,
        IDC_CLOSE_ALL = 861,
        IDC_CLOSE_GATES = 864,
        IDC_HELP = 800,
    };

    explicit CBATCHDLG(QWidget* parent = nullptr);
    int DoModal();

    // The current display switches into record d (1..4), or record d into them.
    static void StoreDisplayRecord(int d);
    static void LoadDisplayRecord(int d);
    void SelectDisplay(int n);

    // Members mirrored by the controls.
    int m_bPrintGroup = 0, m_bExcelGroup = 0, m_bPictureGroup = 0;
    int m_bPrint1X = 0, m_bPrintNx = 0, m_bPrintGates = 0;
    int m_bBWPrint = 0, m_bFinePrint = 0, m_bAltPrint = 0;
    int m_bCellCycleGraph = 0, m_bRegion1P = 0, m_bRegion2P = 0;
    int m_bPicture1X = 0, m_bPictureNx = 0, m_bPicture1P = 0, m_bPicture2P = 0;
    int m_bSaveTrln = 0;
    float m_fPrintScale = 10.0f, m_fPictureScale = 10.0f;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void EnableGroup(std::initializer_list<int> ids, bool enable);
    void OnStatisticsChoice(int id);
    void OnRegionStatistics(int id);
    void OnPictureChoice(int id);
    void OnCellCycleGraph();
    void OnSaveTrln();
    // The printer button: Print Setup, then the printer chosen and its orientation shown.
    void OnPrinter();
    void StoreRecordFromControls();
    void ShowRecord(const BatchDisplayRecord& r);
    float ReadScale(int id) const;
};

// The progress window of a running batch: files done of the batch, the memory left and the time
// left, and a Cancel that stops the batch after the file in hand.
class CBatchProgressDialog : public platform::CTableDialog {
public:
    enum : int { IDC_FILES_BAR = 782, IDC_MEMORY_BAR = 784, IDC_MEMORY_TEXT = 872, IDC_TIME_TEXT = 874 };
    explicit CBatchProgressDialog(QWidget* parent = nullptr);
    bool CreateModeless();
    void UpdateProgress();
    // The two texts as last shown (tests).
    // test seam: the time text shown, for inspection
    QString TimeText() const { return GetDlgItemText(IDC_TIME_TEXT); }
    // Milliseconds since the batch started (tests replace the clock).
    std::function<long long()> m_fnElapsedMs;
    // Whether a refresh asked for in the middle of a file's work is due: the window is painted
    // while the work waits, so it is refreshed at most once every m_nRefreshIntervalMs.
    bool RefreshDue();
    int m_nRefreshIntervalMs = 200;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnCancel() override;
    void done(int result) override;

private:
    long long ElapsedMs() const;
    QElapsedTimer m_start;
    QTimer m_timer;
    long long m_nLastRefreshMs = -1;  // when the window was last refreshed; -1 not yet this batch
};
