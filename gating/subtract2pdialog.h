// "Subtract 2P": the modeless dialog that subtracts a negative (control) two-parameter sample
// from a positive one. The user picks both windows, aligns the positive map to the negative one
// (X by scaling, Y by shifting, judged by chi-squares of their projections near the G0 peak) and
// then has a new document made of the positive counts minus the scaled negative counts. OK keeps
// everything; Cancel puts the positive data back and closes the result.
#pragma once

#include <QPoint>
#include <QPointer>

#include <vector>

#include "engine/blocks.h"
#include "input/map2p.h"
#include "platform/dialogtable.h"

class CTarlonDoc;
class QWidget;
namespace platform {
class CChildFrame;
}

// The picks the view takes for the dialog: the next click in a two-parameter window chooses it
// as the positive or negative side (its frame and name), and while "New G0" is armed a double
// click sets that window's G0.
extern int g_bChoosePositive;
extern int g_bChooseNegative;
extern int g_bNewG0Armed;
extern QPointer<platform::CChildFrame> g_pPositive2PFrame;
extern QPointer<platform::CChildFrame> g_pNegative2PFrame;
extern char g_szPositiveName[260];
extern char g_szNegativeName[260];
// The last alignment used (1 X chi-square, 2 Y chi-square, 3 X halve peak, 4 Y halve peak).
extern int g_nLastAlignKind;

// The smallest X scale the alignments reach (the scroll bar's step).
constexpr float kMinSubtractScaleX = 0.005f;

// The view's press in a window while a side of the subtraction is being chosen: a two-parameter
// window becomes that side (its frame and title), and the press goes no further (true).
bool TakeSubtractPick(CTarlonDoc* doc);

// Writes the positive map minus the scaled negative map, with its totals and peaks, into the
// saved histogram block.
void Subtract2PData(CTarlonDoc* positive, CTarlonDoc* negative);

// The positive document's two-parameter state kept before trial alignments.
struct SubtractBackup {
    HistData hist = {};
    map2p::PeakLocation g0;
    float peakX = 0, peakY = 0;
};
extern SubtractBackup g_SubtractBackup;

class CSubstract2P : public platform::CTableDialog {
public:
    enum : int {
        IDC_POSITIVE = 1046,
        IDC_POSITIVE_NAME = 1047,
        IDC_NEGATIVE = 1048,
        IDC_NEGATIVE_NAME = 1049,
        IDC_BEST_X_SHIFT = 1051,
        IDC_BEST_X_CHIS = 1052,
        IDC_X_PICTURE = 1055,
        IDC_SUBTRACT_Y = 1056,
        IDC_ALIGN_X = 1057,
        IDC_X_CHIS = 1058,
        IDC_ALIGN_Y = 1059,
        IDC_Y_CHIS = 1060,
        IDC_BEST_Y_SHIFT = 1061,
        IDC_BEST_Y_CHIS = 1062,
        IDC_HALVE_X = 1063,
        IDC_Y_PICTURE = 1064,
        IDC_HALVE_Y = 1065,
        IDC_Y_SCROLL = 1072,
        IDC_X_SCROLL = 1073,
        IDC_X_SHIFT = 1074,
        IDC_Y_SHIFT = 1075,
        IDC_POS_XMEAN = 1091,
        IDC_POS_XSTD = 1092,
        IDC_POS_YPEAK = 1093,
        IDC_NEW_G0 = 1094,
        IDC_NEG_XMEAN = 1095,
        IDC_NEG_XSTD = 1096,
        IDC_NEG_YPEAK = 1097,
    };

    explicit CSubstract2P(QWidget* parent = nullptr);
    ~CSubstract2P() override;

    bool CreateModeless();

    // After the view's pick: the chosen window's document becomes that side.
    CTarlonDoc* SetPositive();
    CTarlonDoc* SetNegative();
    void ShowG0Stats(int which);  // 1 negative, 2 positive
    void EnableAlignment();
    void RedrawFits(CTarlonDoc* doc);
    void ShowXFit() { ShowFit(true); }
    void ShowYFit() { ShowFit(false); }

    void OnPositive();
    void OnNegative();
    void OnAlignX();
    void OnAlignY();
    void OnHalvePeakAlignX() { HalvePeakAlign(true); }
    void OnHalvePeakAlignY() { HalvePeakAlign(false); }
    void OnNewG0();
    void OnSubtractY();
    void Shift2PDoc(int kind, CTarlonDoc* doc, CTarlonDoc* other, float xScale, float yShift);
    void SaveDocData(CTarlonDoc* doc);
    void RestoreDocData(CTarlonDoc* doc);
    void ReleaseDocs();
    // A document is closing: the dialog lets go of it.
    void ForgetDocument(CTarlonDoc* doc);

    // The curves of the pictures in picture pixels (tests read them): the negative and the
    // positive projection and the negative's G0 marker.
    std::vector<QPoint> XCurve(CTarlonDoc* doc, int width, int height, QPoint* markerTop = nullptr) const;
    std::vector<QPoint> YCurve(CTarlonDoc* doc, int width, int height) const;

    CTarlonDoc* m_pPositiveDoc = nullptr;
    CTarlonDoc* m_pNegativeDoc = nullptr;
    int m_nFitMode = 0;
    float m_fXScale = 1.0f;
    float m_fYShift = 0.0f;
    double m_dXChis = 0, m_dYChis = 0;
    double m_dBestXScale = 1, m_dBestXChis = 0, m_dBestYShift = 0, m_dBestYChis = 0;
    double m_dHalveXDone = 0, m_dHalveYDone = 0;
    // The windows of the results Subtract Y opened (Cancel closes them).
    std::vector<QPointer<platform::CChildFrame>> m_results;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnVScroll(int id, int code) override;
    void OnHScroll(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The chi-square of the unshifted positive data on one axis, as the start of its alignments.
    void ShowFit(bool x);
    void TakeSide(CTarlonDoc* doc, bool positive);
    void HalvePeakAlign(bool x);
    // A scroll bar's arrow: X scale by 0.005, Y shift by one channel.
    void ManualStep(bool x, bool up);
    void SetChiTexts(bool x, double chi, float value, bool best);
    void UpdatePictures();
    // The dialog has gone: the application forgets it and it is deleted.
    void Finish();
    QWidget* m_pXPicture = nullptr;
    QWidget* m_pYPicture = nullptr;
};
