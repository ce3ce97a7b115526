// The "Layout" dialog: four panes standing for the graph, the data panel, the summary and the
// interpretation on a canvas that stands for the page. The user moves a pane by its caption and
// sizes it by its lower or right border; OK returns each pane as fractions of the canvas.
#pragma once

#include <array>

#include "platform/dialogtable.h"

class QFrame;

// One rectangle as fractions of the canvas: left, top, right, bottom.
using LayoutRect = std::array<float, 4>;

// Keeps a rectangle on the canvas: every edge within 0..1, right not left of left and bottom not
// above top (a NaN edge becomes 0).
LayoutRect ClampLayoutRect(LayoutRect r);

class LayoutDialog : public platform::CTableDialog {
public:
    enum { IDD = 30730 };
    enum : int { IDC_CANVAS = 1006, IDC_FRONT_DATA = 910, IDC_FRONT_SUMMARY = 911, IDC_FRONT_INTERP = 912 };
    // The panes' child ids.
    enum Pane : int { kGraph = 0, kData = 1, kSummary = 2, kInterp = 3 };

    explicit LayoutDialog(QWidget* parent = nullptr);
    ~LayoutDialog() override;

    int DoModal();

    // The pane window of a child id (null before the dialog opens); tests move and size it.
    QFrame* PaneWindow(int pane) const;
    // The canvas's client size in pixels.
    // test seam: the canvas size, for inspection
    int CanvasWidth() const { return m_nCanvasWidth; }
    // test seam: the canvas size, for inspection
    int CanvasHeight() const { return m_nCanvasHeight; }

    // Input: which panes show, which buttons work.
    int m_bShowData = 0;
    int m_bShowInterp = 0;
    int m_bShowSummary = 0;
    int m_bSummaryButton = 0;
    int m_bInterpButton = 0;
    // Input and, after OK, output.
    LayoutRect m_rcGraph{};
    LayoutRect m_rcData{};
    LayoutRect m_rcInterp{};
    LayoutRect m_rcSummary{};

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    LayoutRect& RectOf(int pane);
    void BringToFront(int pane);

    std::array<QFrame*, 4> m_pPanes{};
    int m_nCanvasWidth = 0;
    int m_nCanvasHeight = 0;
};
