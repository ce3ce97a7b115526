#include "platform/docview.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Command targets
// ---------------------------------------------------------------------------------------------

namespace {
CCmdTarget*& AppTarget() {
    static CCmdTarget* target = nullptr;
    return target;
}
}  // namespace

void SetApplicationCommandTarget(CCmdTarget* target) { AppTarget() = target; }
CCmdTarget* ApplicationCommandTarget() { return AppTarget(); }

void CCmdTarget::MapCommand(int id, std::function<void()> handler, std::function<void(CCmdUI&)> update) {
    Entry& e = table_[id];
    if (!e.handler) e.handler = std::move(handler);
    if (!e.update && update) e.update = std::move(update);
}

void CCmdTarget::MapUpdate(int id, std::function<void(CCmdUI&)> update) {
    Entry& e = table_[id];
    if (!e.update) e.update = std::move(update);
}

bool CCmdTarget::HandlesOwn(int id) const {
    const auto it = table_.find(id);
    return it != table_.end() && static_cast<bool>(it->second.handler);
}

bool CCmdTarget::RunOwn(int id) {
    const auto it = table_.find(id);
    if (it == table_.end() || !it->second.handler) return false;
    // Copy: the handler may change the table (or close the window owning it).
    const std::function<void()> h = it->second.handler;
    h();
    return true;
}

bool CCmdTarget::UpdateOwn(CCmdUI& ui) {
    const auto it = table_.find(ui.m_nID);
    if (it == table_.end() || !it->second.update) return false;
    it->second.update(ui);
    return true;
}

void CCmdTarget::CommandRoute(std::vector<CCmdTarget*>& route) {
    route.push_back(this);
    if (CCmdTarget* app = ApplicationCommandTarget(); app && app != this) route.push_back(app);
}

bool RunOnRoute(const std::vector<CCmdTarget*>& route, int id) {
    for (CCmdTarget* t : route) {
        if (t->RunOwn(id)) return true;
    }
    return false;
}

CCmdUI QueryRoute(const std::vector<CCmdTarget*>& route, int id) {
    CCmdUI ui(id);
    // The first update rule on the route gives the state, the check mark and any text; it can
    // only narrow what the handlers allow: a command no target handles is disabled whatever a
    // rule says, so no menu item can be enabled and then do nothing.
    for (CCmdTarget* t : route) {
        if (t->UpdateOwn(ui)) break;
    }
    const bool handled = std::any_of(route.begin(), route.end(), [id](CCmdTarget* t) { return t->HandlesOwn(id); });
    if (!handled) ui.enabled = false;
    return ui;
}

// Runs a command on a target's own route without a frame (a dialog passing a key on to its view).
bool CCmdTarget::OnCmdMsg(int id) {
    std::vector<CCmdTarget*> route;
    CommandRoute(route);
    return RunOnRoute(route, id);
}

// A command's state on a target's own route, without a frame.
CCmdUI CCmdTarget::QueryCommand(int id) {
    std::vector<CCmdTarget*> route;
    CommandRoute(route);
    return QueryRoute(route, id);
}

// ---------------------------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------------------------

CDocument::~CDocument() {
    // Views outliving their document forget it.
    for (CView* v : views_) v->AttachDocument(nullptr);
}

void CDocument::AddView(CView* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CDocument::RemoveView(CView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void CDocument::UpdateAllViews(CView* sender, long hint, CObject* arg) {
    // A view's update may close views; walk a copy and skip the ones that left.
    const std::vector<CView*> views = views_;
    for (CView* v : views) {
        if (v == sender) continue;
        if (std::find(views_.begin(), views_.end(), v) == views_.end()) continue;
        v->OnUpdate(sender, hint, arg);
    }
}

bool CDocument::OnNewDocument() {
    modified_ = false;
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path) {
    path_ = path;
    modified_ = false;
    return true;
}

bool CDocument::SaveModified() { return true; }

void CDocument::OnCloseDocument() {
    if (m_bAutoDelete) delete this;
}

// ---------------------------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------------------------

CView::CView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

CView::~CView() {
    if (document_) document_->RemoveView(this);
}

void CView::AttachDocument(CDocument* doc) {
    if (document_ == doc) return;
    if (document_ && doc) return;  // one document for the view's life
    document_ = doc;
    if (doc) doc->AddView(this);
}

CChildFrame* CView::GetParentFrame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* f = dynamic_cast<CChildFrame*>(w)) return f;
    }
    return nullptr;
}

void CView::OnUpdate(CView*, long, CObject*) { Invalidate(); }

void CView::OnPrepareDC(DeviceContext&) {}

void CView::OnActivateView(bool, CView*, CView*) {}

void CView::Invalidate(bool) {
    invalid_.push_back(rect());
    update();
}

void CView::InvalidateRect(const QRect& client, bool) {
    invalid_.push_back(client);
    update(client.normalized());
}

void CView::DrawOn(DcBackend& backend) {
    DeviceContext dc(backend);
    OnPrepareDC(dc);
    OnDraw(dc);
}

void CView::CommandRoute(std::vector<CCmdTarget*>& route) {
    route.push_back(this);
    if (document_) route.push_back(document_);
    if (CChildFrame* f = GetParentFrame()) route.push_back(f);
    if (CCmdTarget* app = ApplicationCommandTarget()) route.push_back(app);
}

void CView::paintEvent(QPaintEvent*) {
    // Drawn into a buffer first: the raster operations need a raster device, and the screen
    // never shows a half-drawn page.
    QImage buffer(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    buffer.fill(Qt::white);
    {
        QPainter painter(&buffer);
        PainterBackend backend(painter);
        DrawOn(backend);
    }
    QPainter screen(this);
    screen.drawImage(0, 0, buffer);
    invalid_.clear();
}

void CView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    OnSetFocus();
}

void CView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    OnKillFocus();
}

void CView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

// ---------------------------------------------------------------------------------------------
// Child frames
// ---------------------------------------------------------------------------------------------

CChildFrame::CChildFrame(CDocument* doc, CView* view, QWidget* parent) : QMdiSubWindow(parent), view_(view) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (view_) {
        view_->AttachDocument(doc);
        setWidget(view_);
    }
    QObject::connect(this, &QMdiSubWindow::windowStateChanged, this,
                     [this](Qt::WindowStates, Qt::WindowStates now) { NotifyActivation(now.testFlag(Qt::WindowActive)); });
}

CChildFrame::~CChildFrame() {
    // The sub-window's own destructor still reports state changes; by then this frame is gone.
    QObject::disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
    CView* view = view_;
    view_ = nullptr;
    if (!view) return;
    CDocument* doc = view->GetDocument();
    delete view;  // leaves the document's views
    if (doc && doc->Views().empty()) doc->OnCloseDocument();
}

void CChildFrame::NotifyActivation(bool active) {
    if (active == active_ || !view_) return;
    active_ = active;
    view_->OnActivateView(active, active ? view_ : nullptr, active ? nullptr : view_);
}

void CChildFrame::CommandRoute(std::vector<CCmdTarget*>& route) {
    if (view_) {
        view_->CommandRoute(route);
        return;
    }
    CCmdTarget::CommandRoute(route);
}

std::function<void(CChildFrame*)>& CChildFrame::CaptionPressed() {
    static std::function<void(CChildFrame*)> hook;
    return hook;
}

void CChildFrame::mousePressEvent(QMouseEvent* event) {
    // The title bar is the part of the frame above its view.
    const QWidget* inner = widget();
    const bool onCaption = inner != nullptr && !isMaximized() && event->position().y() < inner->geometry().top();
    QMdiSubWindow::mousePressEvent(event);
    if (onCaption && CaptionPressed()) CaptionPressed()(this);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    CDocument* doc = GetActiveDocument();
    if (doc && doc->Views().size() == 1 && !doc->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

}  // namespace platform
