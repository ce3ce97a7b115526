// "Shifting 2P by Mouse": the modal dialog that stretches the X axis and moves the Y axis of the
// active two-parameter document's map by clicks on the arrows round its edge, recomputing the
// map's peak and the statistics of its regions after every click. OK keeps the result, Cancel
// puts the map back as it was when the dialog opened.
#pragma once

#include <QPoint>
#include <QRect>

#include "engine/blocks.h"
#include "platform/dialogtable.h"

class CTarlonDoc;
class QMouseEvent;

extern float g_f2PShiftScaleX;  // accumulated X scale, 1.0 when the dialog opens
extern float g_f2PShiftY;       // accumulated Y shift in channels, 0.0 when the dialog opens
extern HistData g_Kept2PHistData;
extern int g_rc2PShiftClient[4];  // left, top, right, bottom of the client area at opening

// The smallest X scale the arrows reach: a scale of 0 or below would fold every column onto
// column 0.
constexpr float kMinShiftScaleX = 0.1f;

// The map, peak, scales and region statistics of a two-parameter document after its map
// changed in the saved blocks: the document takes the saved histogram block, finds its G0
// peak again, rescales and recomputes every two-parameter region that has vertices.
void Refresh2PDocument(CTarlonDoc* doc);
// A document whose G0 was never located starts its G0 search from the densest cell of its map.
void StartG0AtMapPeak(CTarlonDoc* doc);
// Recomputes the statistics of every two-parameter region of the document that has vertices.
void RefreshRegion2PStats(CTarlonDoc* doc);
// The reference lines over the two-parameter maps while the shift or subtraction dialog is open:
// the G0 X band and the rows 3 and the document's peak Y + 10 that the Y alignment sums.
void Show2PReferenceMarks(const CTarlonDoc* doc);
void Hide2PReferenceMarks();

class CMouseMoveing2P : public platform::CTableDialog {
public:
    explicit CMouseMoveing2P(QWidget* parent = nullptr);
    ~CMouseMoveing2P() override;
    int DoModal();

    // Which of the eight arrows a client point is on (1..8 in the order of precedence), 0 none.
    int ZoneAt(const QPoint& point) const;
    // Where arrow 1..8 is drawn, in client pixels: inside the band a click on it is taken in.
    QRect ArrowRect(int zone) const;
    void OnLButtonDown(unsigned flags, const QPoint& point);
    void OnMouseMove(unsigned flags, const QPoint& point);

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static CTarlonDoc* ActiveDoc();
};
