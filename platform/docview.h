// Documents, views, child frames and command routing.
//
// A document owns its data and knows its views; every change ends with UpdateAllViews, which
// hands each view (but the sender) a hint and an optional object. A view is a QWidget that
// paints through OnPrepareDC and OnDraw on a DeviceContext. A child frame is the MDI sub-window
// holding one view.
//
// Commands are numbered by the command table (res/commands.h). Each command target keeps a table
// of command handlers and update rules; a command goes view -> document -> frame -> application
// and the first table with a handler for it runs it (the first entry made for a number wins).
// A command is enabled when some target on that road handles it and the first update rule on the
// road (if any) allows it: an update rule alone never enables a command.
#pragma once

#include <QMdiSubWindow>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/devicecontext.h"

namespace platform {

// Base of the objects that travel as update-hint arguments and in object lists.
class CObject {
public:
    virtual ~CObject() = default;
};

// The state an update handler gives a command.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}
    void Enable(bool on = true) { enabled = on; answered = true; }
    void SetCheck(int state = 1) { checked = state; answered = true; }
    // Why a greyed command is greyed and how to get it back; the frame shows it as the item's
    // tooltip and status-bar prompt while the command stays disabled.
    void SetDisabledHint(const char* text) { disabledHint = text; }
    int m_nID;
    bool enabled = true;
    int checked = 0;
    bool answered = false;
    const char* disabledHint = nullptr;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the command on the first target of the route that handles it; false when none does.
    bool OnCmdMsg(int id);
    // Asks the route for the command's state: enabled when some target handles it and the first
    // update rule on the route, if there is one, allows it; the rule also gives the check mark.
    CCmdUI QueryCommand(int id);

    // The targets a command visits, this one first.
    virtual void CommandRoute(std::vector<CCmdTarget*>& route);

    bool HandlesOwn(int id) const;
    bool RunOwn(int id);
    bool UpdateOwn(CCmdUI& ui);

protected:
    // Entries of this target's table. A second entry for the same number is ignored.
    void MapCommand(int id, std::function<void()> handler, std::function<void(CCmdUI&)> update = {});
    void MapUpdate(int id, std::function<void(CCmdUI&)> update);

private:
    struct Entry {
        std::function<void()> handler;
        std::function<void(CCmdUI&)> update;
    };
    std::map<int, Entry> table_;
};

// A route's answer for a command: enabled when some target on it handles the command and the
// first update rule on it (if any) allows it. RunOnRoute runs the first handler; false when none.
CCmdUI QueryRoute(const std::vector<CCmdTarget*>& route, int id);
bool RunOnRoute(const std::vector<CCmdTarget*>& route, int id);

// The application's command target, last on every route (not owned; may be null).
void SetApplicationCommandTarget(CCmdTarget* target);
CCmdTarget* ApplicationCommandTarget();

class CView;
class CChildFrame;

class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Views. A view joins when it is attached and leaves when it is destroyed.
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& Views() const { return views_; }
    CView* GetFirstView() const { return views_.empty() ? nullptr : views_.front(); }

    // Tells every view but the sender of a change.
    void UpdateAllViews(CView* sender, long hint = 0, CObject* arg = nullptr);

    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    bool IsModified() const { return modified_; }
    const std::string& GetTitle() const { return title_; }
    virtual void SetTitle(const std::string& title) { title_ = title; }

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::string& path);
    // Asked before the document's last frame closes; false keeps it open.
    virtual bool SaveModified();
    // The last frame has gone: the document deletes itself when m_bAutoDelete is set.
    virtual void OnCloseDocument();

    bool m_bAutoDelete = true;

private:
    std::vector<CView*> views_;
    bool modified_ = false;
    std::string title_;
    std::string path_;
};

class CView : public QWidget, public CCmdTarget {
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    // Joins the document's views (once; a view belongs to one document for its life).
    void AttachDocument(CDocument* doc);
    CDocument* GetDocument() const { return document_; }
    CChildFrame* GetParentFrame() const;

    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    virtual void OnUpdate(CView* sender, long hint, CObject* arg);
    virtual void OnPrepareDC(DeviceContext& dc);
    virtual void OnDraw(DeviceContext& dc) = 0;
    // Called by the frame when the view becomes active or inactive.
    virtual void OnActivateView(bool activate, CView* activated, CView* deactivated);
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    virtual void OnSize(int cx, int cy) { (void)cx; (void)cy; }

    // Marks the whole client area, or a client rectangle, for repainting. The marks since the
    // last paint are kept (PendingInvalidations) so that tests can see what a change redraws.
    void Invalidate(bool erase = true);
    void InvalidateRect(const QRect& client, bool erase = true);
    // test seam: the areas waiting for a repaint, for inspection
    const std::vector<QRect>& PendingInvalidations() const { return invalid_; }
    // test seam: forgets the waiting areas between checks
    void ClearPendingInvalidations() { invalid_.clear(); }

    // Prepares a context on a back end and draws the view into it.
    void DrawOn(DcBackend& backend);

    void CommandRoute(std::vector<CCmdTarget*>& route) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CDocument* document_ = nullptr;
    std::vector<QRect> invalid_;
};

// The MDI child window of one view. When the last frame of a document goes, the document is
// closed (and deleted when it deletes itself).
class CChildFrame : public QMdiSubWindow, public CCmdTarget {
public:
    CChildFrame(CDocument* doc, CView* view, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CView* GetActiveView() const { return view_; }
    CDocument* GetActiveDocument() const { return view_ ? view_->GetDocument() : nullptr; }

    // Tells the view of an activation change (the MDI area calls it through the window state).
    void NotifyActivation(bool active);

    void CommandRoute(std::vector<CCmdTarget*>& route) override;

    // What a press on a child window's caption (its title bar) tells the program; set at
    // start-up, empty until then.
    static std::function<void(CChildFrame*)>& CaptionPressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CView* view_ = nullptr;
    bool active_ = false;
};

}  // namespace platform
