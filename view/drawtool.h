// The mouse tools of the views. A view keeps no tool of its own: each left-button press,
// release, double-click and move over it goes to the current tool (FindTool of
// CDrawTool::c_nCurrentShape) with the key flags and the client point. The select tool picks,
// moves and resizes draw objects and draws a net selection; the rectangle tool draws a range
// marker; the polygon tool draws a region polygon click by click or freehand and gives it a
// region slot when a double-click closes it. The tools set the select tool again when a drawing
// ends.
#pragma once

#include <QPoint>

#include <vector>

class CTarlonView;
class CDrawPoly;

// Key flags of the mouse messages.
constexpr unsigned MK_LBUTTON = 0x0001;
constexpr unsigned MK_SHIFT = 0x0004;
constexpr unsigned MK_CONTROL = 0x0008;

// Tool codes.
enum DrawShape : int {
    kShapeSelect = 0,
    kShapeLine = 1,
    kShapeRect = 2,
    kShapeRoundRect = 3,
    kShapeEllipse = 4,
    kShapePoly = 5,
};

// What the current drag does.
enum SelectMode : int { kSelectNone = 0, kSelectNet = 1, kSelectMove = 2, kSelectSize = 3 };

class CDrawTool {
public:
    explicit CDrawTool(int shape);
    virtual ~CDrawTool() = default;
    CDrawTool(const CDrawTool&) = delete;
    CDrawTool& operator=(const CDrawTool&) = delete;

    virtual void OnLButtonDown(CTarlonView* view, unsigned flags, const QPoint& point);
    virtual void OnLButtonDblClk(CTarlonView* view, unsigned flags, const QPoint& point);
    virtual void OnLButtonUp(CTarlonView* view, unsigned flags, const QPoint& point);
    virtual void OnMouseMove(CTarlonView* view, unsigned flags, const QPoint& point);

    // The tool of a code, or null.
    static CDrawTool* FindTool(int shape);
    // The registered tools, in registration order (select, line, rectangle, round rectangle,
    // ellipse, polygon), built once for the life of the program.
    static const std::vector<CDrawTool*>& Tools();

    int m_nShape;

    static int c_nCurrentShape;
    static int c_nSelectMode;
    static int c_nDragHandle;
    static unsigned c_nDownFlags;
    static QPoint c_ptDown;
    static QPoint c_ptLast;
};

class CSelectTool : public CDrawTool {
public:
    CSelectTool();
    void OnLButtonDown(CTarlonView* view, unsigned flags, const QPoint& point) override;
    void OnLButtonDblClk(CTarlonView* view, unsigned flags, const QPoint& point) override;
    void OnLButtonUp(CTarlonView* view, unsigned flags, const QPoint& point) override;
    void OnMouseMove(CTarlonView* view, unsigned flags, const QPoint& point) override;

    static QPoint c_ptLastLogical;
    static int c_bSized;
};

class CRectTool : public CDrawTool {
public:
    explicit CRectTool(int shape);
    void OnLButtonDown(CTarlonView* view, unsigned flags, const QPoint& point) override;
    void OnLButtonUp(CTarlonView* view, unsigned flags, const QPoint& point) override;
    void OnMouseMove(CTarlonView* view, unsigned flags, const QPoint& point) override;
};

class CPolyTool : public CDrawTool {
public:
    CPolyTool();
    void OnLButtonDown(CTarlonView* view, unsigned flags, const QPoint& point) override;
    void OnLButtonDblClk(CTarlonView* view, unsigned flags, const QPoint& point) override;
    void OnLButtonUp(CTarlonView* view, unsigned flags, const QPoint& point) override;
    void OnMouseMove(CTarlonView* view, unsigned flags, const QPoint& point) override;

    // An object leaves its document (or the document goes): a polygon being drawn is dropped
    // from the tool, so the next press starts a new one.
    static void Forget(const void* obj);

    CDrawPoly* m_pNewPolygon = nullptr;
};
