#include "app/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "app/appglobals.h"
#include "app/hostlink.h"
#include "app/programicon.h"
#include "app/selectwindowdialog.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "app/windowcommands.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/blocks.h"
#include "engine/driver.h"
#include "input/counttoken.h"
#include "input/instrumentreaders.h"
#include "engine/wholefile.h"
#include "platform/displaytext.h"
#include "platform/folders.h"
#include "engine/hooks.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "res/resources.h"
#include "view/tarlonview.h"

using platform::CCmdTarget;
using platform::CCmdUI;

namespace {

QIcon GlyphIcon(const char* glyph) {
    QPixmap pix(24, 24);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 60, 110));
    p.setBrush(QColor(220, 230, 248));
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(20, 30, 70));
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString::fromLatin1(glyph));
    return QIcon(pix);
}

bool IEqualN(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
    return true;
}

bool IsTokenSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n'; }

// The clipboard text split as the host writes it: the first line and the tokens after it.
struct HistogramText {
    bool hasFirstLine = false;
    std::string name;
    std::vector<std::string> tokens;
    std::size_t countsAt = 0;  // where the counts begin: after the first token
};

HistogramText SplitHistogramText(const std::string& text) {
    HistogramText out;
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos) {
        out.name = text;
        return out;
    }
    out.hasFirstLine = true;
    out.name = text.substr(0, end);
    std::size_t i = end + 1;
    while (i < text.size()) {
        while (i < text.size() && IsTokenSeparator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsTokenSeparator(text[i])) ++i;
        if (i > start) out.tokens.push_back(text.substr(start, i - start));
        if (out.tokens.size() == 1 && out.countsAt == 0) out.countsAt = i;
    }
    return out;
}

std::string ClipboardText() {
    const QClipboard* cb = QGuiApplication::clipboard();
    if (cb == nullptr) return {};
    const QMimeData* data = cb->mimeData();
    if (data == nullptr || !data->hasText()) return {};
    return cb->text().toStdString();
}

bool ClipboardHasText() {
    const QClipboard* cb = QGuiApplication::clipboard();
    if (cb == nullptr) return false;
    const QMimeData* data = cb->mimeData();
    return data != nullptr && data->hasText();
}

CTarlonDoc* DocOf(platform::CChildFrame* frame) {
    return frame ? dynamic_cast<CTarlonDoc*>(frame->GetActiveDocument()) : nullptr;
}

// A window maximised (for a batch's print) keeps the area: the others are not laid out around it.
bool NoWindowMaximized(QMdiArea* area) {
    const QList<QMdiSubWindow*> all = area->subWindowList();
    return std::none_of(all.begin(), all.end(), [](QMdiSubWindow* w) { return w->isMaximized(); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and layout
// ---------------------------------------------------------------------------------------------

CMainFrame::CMainFrame(CTarlonApp& app) : app_(app) {
    setWindowTitle(QStringLiteral("Tarlon"));
    // The program's own icon, for the main window and (as the application's) every dialog.
    QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(ProgramIcon());
    mdi_ = new QMdiArea(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    mdi_->viewport()->installEventFilter(this);
    QObject::connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { OnActiveChildChanged(); });
}

CMainFrame::~CMainFrame() {
    // The child windows close after this object is gone; their activation must not reach it.
    QObject::disconnect(mdi_, nullptr, this, nullptr);
    OnDestroy();
    if (app_.m_pMainWnd == this) app_.m_pMainWnd = nullptr;
}

void CMainFrame::PlaceFromSettings() {
    // The window's place and size as the settings give them (held to a screen's reach when read).
    const int* rc = app_.m_rcMainWnd;
    QRect place(rc[0], rc[1], std::max(rc[2], 100), std::max(rc[3], 100));
    // No larger than the desktop, and on it: a placement from another screen (or a damaged
    // settings file) never makes a window nobody can see or reach.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->virtualGeometry();
        place.setSize(place.size().boundedTo(desktop.size()));
        if (!desktop.intersects(place)) place.moveTopLeft(desktop.topLeft());
    }
    setGeometry(place);
    normalRect_ = geometry();
}

bool CMainFrame::LoadFrame() {
    PlaceFromSettings();
    CreateActions();
    BuildToolBar();
    if (toolBar_ == nullptr) {
        std::fputs("Failed to create toolbar\n", stderr);
        return false;
    }
    BuildStatusBar();
    if (statusBar() == nullptr) {
        std::fputs("Failed to create status bar\n", stderr);
        return false;
    }
    MapFrameCommands();
    BuildMenu(res::IDR_MAINFRAME);
    setAcceptDrops(true);
    return true;
}

void CMainFrame::CreateActions() {
    auto make = [this](int id) {
        if (actions_.count(id)) return;
        auto* a = new QAction(this);
        a->setData(id);
        if (const char* prompt = res::LoadString(id)) a->setStatusTip(QString::fromLatin1(prompt));
        QObject::connect(a, &QAction::triggered, this, [this, id] { RunCommandOrSayWhy(id); });
        actions_[id] = a;
        addAction(a);  // keys work whether or not the item is in the menu on show
    };
    for (int resource : {res::IDR_MAINFRAME, res::IDR_TARLONTYPE}) {
        for (const res::MenuLine& line : res::Menu(resource)) {
            if (line.id == 0) continue;
            make(line.id);
            QAction* a = actions_[line.id];
            if (a->text().isEmpty()) a->setText(QString::fromLatin1(line.text));
        }
    }
    for (const res::ToolbarButton& b : res::Toolbar(res::IDR_MAINFRAME)) {
        if (b.id == 0) continue;
        make(b.id);
        QAction* a = actions_[b.id];
        if (a->text().isEmpty()) a->setText(QString::fromLatin1(b.tooltip));
        const cmd::Command* c = cmd::Find(b.id);
        a->setIcon(GlyphIcon(c && c->glyph ? c->glyph : "?"));
        a->setToolTip(QString::fromLatin1(b.tooltip));
        if (a->statusTip().isEmpty()) a->setStatusTip(QString::fromLatin1(b.tooltip));
    }
    std::map<int, QList<QKeySequence>> keys;
    for (const res::Accelerator& k : res::Accelerators()) {
        make(k.id);
        keys[k.id].append(QKeySequence(QString::fromLatin1(k.key)));
    }
    for (auto& [id, list] : keys) {
        QAction* a = actions_[id];
        a->setShortcuts(list);
        a->setShortcutContext(Qt::WindowShortcut);
    }
}

void CMainFrame::BuildToolBar() {
    // The buttons take two rows: on one row the region and two-parameter tools would not fit a
    // 1280-pixel window and would hide behind the overflow button, whose pop-up row then covers
    // the windows' title bars. Two rows of their own push the windows down instead.
    const auto makeRow = [this](const char* name, const char* objectName) {
        QToolBar* row = addToolBar(QString::fromLatin1(name));
        row->setObjectName(QString::fromLatin1(objectName));
        row->setIconSize(QSize(24, 24));
        row->setMovable(true);
        row->setAllowedAreas(Qt::AllToolBarAreas);
        return row;
    };
    toolBar_ = makeRow("Toolbar", "toolbar128");
    QToolBar* row = toolBar_;
    int slot = 0;
    for (const res::ToolbarButton& b : res::Toolbar(res::IDR_MAINFRAME)) {
        if (slot++ == kSecondToolBarRowSlot) {
            addToolBarBreak();
            regionToolBar_ = makeRow("Region and two-parameter tools", "toolbar128regions");
            row = regionToolBar_;
        }
        if (b.id == 0) {
            row->addSeparator();
        } else {
            row->addAction(actions_[b.id]);
        }
    }
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->showMessage(QStringLiteral("Ready"));
    for (const char* text : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(text), bar);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(40);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addPermanentWidget(label);
        indicators_.push_back(label);
    }
    g_pStatusBar = bar;
}

void CMainFrame::BuildMenu(int resourceId) {
    if (menuResource_ == resourceId) return;
    menuResource_ = resourceId;
    // Each menu resource is built once and kept; switching takes the other set's menus into the
    // bar. Clearing the bar only takes its entries away, so building anew on every switch (two
    // per opened file) would keep every earlier set alive, each tied to the shared actions.
    std::vector<QMenu*>& menus = menuSets_[resourceId];
    if (menus.empty()) {
        std::vector<QMenu*> stack;  // the popup of each depth
        for (const res::MenuLine& line : res::Menu(resourceId)) {
            const auto depth = static_cast<std::size_t>(line.depth);
            stack.resize(std::min(stack.size(), depth));
            if (line.id == 0 && line.text == nullptr) {
                if (!stack.empty()) stack.back()->addSeparator();
                continue;
            }
            if (line.id == 0) {
                const QString title = QString::fromLatin1(line.text);
                QMenu* menu = depth == 0 ? new QMenu(title, this) : stack.back()->addMenu(title);
                if (depth == 0) menus.push_back(menu);
                // The document menu's Window popup ends with the list of the open windows.
                if (depth == 0 && resourceId == res::IDR_TARLONTYPE && title == QStringLiteral("&Window"))
                    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { ListWindows(menu); });
                QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                    std::vector<QAction*> list;
                    for (QAction* a : menu->actions()) list.push_back(a);
                    UpdateActions(list);
                });
                stack.push_back(menu);
                continue;
            }
            if (!stack.empty()) stack.back()->addAction(actions_[line.id]);
        }
    }
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QMenu* menu : menus) bar->addMenu(menu);
}

void CMainFrame::ListWindows(QMenu* menu) {
    // The entries of the last showing go; the open windows are listed anew, numbered in the
    // order they were opened, the active one checked. As many as the screen holds below the
    // menu's commands are listed; the rest are reached through "More Windows...", so the menu
    // never runs off the screen (the active window is always among those listed).
    for (QAction* a : windowList_) {
        menu->removeAction(a);
        delete a;
    }
    windowList_.clear();
    ActivateWaitingChild();
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty()) return;
    windowList_.push_back(menu->addSeparator());
    QMdiSubWindow* active = mdi_->currentSubWindow();
    const auto entryText = [](int number, const QMdiSubWindow* w) {
        QString title = w->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        return number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title) : QStringLiteral("%1 %2").arg(number).arg(title);
    };
    const auto addEntry = [&](int number, QMdiSubWindow* w) {
        auto* a = new QAction(entryText(number, w), menu);
        a->setCheckable(true);
        a->setChecked(w == active);
        QObject::connect(a, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(w)] { ShowChild(window); });
        menu->addAction(a);
        windowList_.push_back(a);
    };
    const int shown = WindowMenuRoom(menu, static_cast<int>(windows.size()));
    const int activeAt = static_cast<int>(windows.indexOf(active));
    for (int i = 0; i < shown; ++i) {
        // The active window takes the last place when it lies beyond the places there are.
        const int at = (i == shown - 1 && activeAt >= shown) ? activeAt : i;
        addEntry(at + 1, windows[at]);
    }
    if (shown < windows.size()) {
        auto* more = new QAction(QStringLiteral("&More Windows..."), menu);
        QObject::connect(more, &QAction::triggered, this, [this] { ChooseFromAllWindows(); });
        menu->addAction(more);
        windowList_.push_back(more);
    }
}

int CMainFrame::WindowMenuRoom(QMenu* menu, int windows) {
    // The height the menu's commands take, and what one entry adds, measured on the menu itself
    // in its font and style; the screen is the one the main window is on.
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return windows;
    const int base = menu->sizeHint().height();
    auto* probe = new QAction(QStringLiteral("&9 probe"), menu);
    menu->addAction(probe);
    const int entry = std::max(1, menu->sizeHint().height() - base);
    menu->removeAction(probe);
    delete probe;
    // The menu opens below the menu bar; the room left holds the entries and "More Windows...".
    const int room = screen->availableGeometry().height() - menuBar()->height() - base;
    const int all = room / entry;
    if (windows <= all) return windows;
    return std::max(1, all - 1);
}

void CMainFrame::ShowChild(const QPointer<QMdiSubWindow>& window) {
    if (window.isNull()) return;
    ActivateWaitingChild();
    if (window->isMinimized()) window->showNormal();
    mdi_->setActiveSubWindow(window.data());
}

void CMainFrame::ChooseFromAllWindows() {
    // Every window, numbered as the menu numbers them, the active one selected.
    ActivateWaitingChild();
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    std::vector<QPointer<QMdiSubWindow>> kept;
    QStringList entries;
    int current = -1;
    for (QMdiSubWindow* w : windows) {
        if (w == mdi_->currentSubWindow()) current = static_cast<int>(kept.size());
        entries.push_back(QStringLiteral("%1 %2").arg(kept.size() + 1).arg(w->windowTitle()));
        kept.emplace_back(w);
    }
    CSelectWindowDialog dlg(entries, current, this);
    if (dlg.DoModal() != platform::IDOK) return;
    if (dlg.m_nChosen < 0 || dlg.m_nChosen >= static_cast<int>(kept.size())) return;
    ShowChild(kept[static_cast<std::size_t>(dlg.m_nChosen)]);
}

// ---------------------------------------------------------------------------------------------
// Child windows
// ---------------------------------------------------------------------------------------------

platform::CChildFrame* CMainFrame::MDIGetActive() const {
    if (!waitingActive_.isNull()) return dynamic_cast<platform::CChildFrame*>(waitingActive_.data());
    return dynamic_cast<platform::CChildFrame*>(mdi_->currentSubWindow());
}

QMdiArea* CMainFrame::MdiArea() const {
    ActivateWaitingChild();
    return mdi_;
}

QSize CMainFrame::ClientAreaSize() const { return mdi_->viewport()->size(); }

void CMainFrame::ActivateWaitingChild() const {
    if (waitingActive_.isNull()) return;
    QMdiSubWindow* const w = waitingActive_.data();
    waitingActive_.clear();
    mdi_->setActiveSubWindow(w);
}

std::vector<platform::CChildFrame*> CMainFrame::Children() const {
    std::vector<platform::CChildFrame*> out;
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (auto* f = dynamic_cast<platform::CChildFrame*>(w)) out.push_back(f);
    }
    return out;
}

void CMainFrame::AddChild(platform::CChildFrame* frame) {
    mdi_->addSubWindow(frame);
    // A child window's title bar shows the program's icon, not the toolkit's.
    frame->setWindowIcon(ProgramIcon());
    frame->resize(std::max(mdi_->width() / 2, 400), std::max(mdi_->height() * 2 / 3, 300));
    frame->show();
    const auto unattended = [&app = app_, main = this] { return app.m_nBatchMode >= 1 && !g_bWatchMode && !main->isVisible(); };
    // The new window is the one the program works on. The area's own activation goes over the
    // title bar of every other window, so in a batch that runs with the main window hidden,
    // activating each of hundreds of kept windows would cost every file more than the one
    // before: there the window waits to be activated in the area until something asks the area
    // (MdiArea) or the main window comes back, and is the active one for the program at once.
    if (unattended()) {
        waitingActive_ = frame;
    } else {
        waitingActive_.clear();
        mdi_->setActiveSubWindow(frame);
    }
    OnActiveChildChanged();
    // A batch (and watch mode) places no window by hand and tiles nothing by command: its
    // windows share the whole client area. While a batch runs unattended the main window is
    // hidden: there each new window takes the whole area as it opens (the size every file of a
    // batch that closes its windows is drawn, pictured and printed at), and the windows the
    // batch keeps are laid out side by side once, as the main window comes back
    // (ShowAfterBatch); laying out every window again for each file would cost each file in
    // proportion to the windows already open. A window the batch maximised for its print keeps
    // the area.
    const auto tiling = [&app = app_, area = mdi_] {
        return app.Unattended() && NoWindowMaximized(area);
    };
    if (unattended()) {
        if (!frame->isMaximized()) frame->setGeometry(mdi_->viewport()->rect());
        // A window of a hidden main window lays its view out only when it is shown: until then
        // the view keeps the toolkit's first size, and the pictures drawn from it (their page
        // and their texts follow the view's shape) would differ from those of the batch's first
        // file, whose window opened while the main window was up. Laid out now, the view has
        // the size it has on the screen.
        frame->ensurePolished();
        if (QLayout* layout = frame->layout()) {
            layout->invalidate();
            layout->activate();
        } else if (QWidget* view = frame->widget()) {
            view->setGeometry(frame->contentsRect());
        }
    } else if (tiling()) {
        TileVertically(mdi_);
    }
    // Nor does a window that closes there leave a hole: the others share its room.
    // (Tied to the area, not to this frame: a child may go while the main window is taken down.)
    // A batch running with the main window hidden lays its windows out when it ends.
    QObject::connect(frame, &QObject::destroyed, mdi_, [&app = app_, area = mdi_, alive = QPointer<QObject>(mdi_), tiling] {
        if (!app.Unattended() || !alive) return;
        QTimer::singleShot(0, alive.data(), [area, alive, tiling] {
            if (alive && area->window()->isVisible() && tiling()) {
                TileVertically(area);
                if (auto* frame = dynamic_cast<CMainFrame*>(area->window())) frame->KeepLayout();
            }
        });
    });
    // A window maximised or shown normal again, or gone, puts its name into the main window's
    // title or takes it out (not while the main window itself is taken down: it is no longer
    // the program's then).
    const auto keepTitle = [&app = app_] {
        if (app.m_pMainWnd != nullptr) app.m_pMainWnd->KeepFrameTitle();
    };
    QObject::connect(frame, &QMdiSubWindow::windowStateChanged, mdi_, keepTitle);
    QObject::connect(frame, &QObject::destroyed, mdi_, keepTitle);
}

void CMainFrame::ShowAfterBatch() {
    ActivateWaitingChild();
    if (isVisible()) return;
    // The windows the batch kept share the client area, unless one was maximised for its print.
    if (NoWindowMaximized(mdi_)) TileVertically(mdi_);
    // Each child window whose view comes into sight takes the activation, and each activation
    // goes over every other window: shown as they are, hundreds of kept windows would cost the
    // square of their number. Disabled, they come into sight without it, and the window the
    // batch left active stays active.
    QMdiSubWindow* const active = mdi_->activeSubWindow();
    std::vector<QPointer<QMdiSubWindow>> enabled;
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (!w->isEnabled()) continue;
        enabled.emplace_back(w);
        w->setEnabled(false);
    }
    show();
    for (const QPointer<QMdiSubWindow>& w : enabled)
        if (!w.isNull()) w->setEnabled(true);
    if (active != nullptr && active->widget() != nullptr) active->widget()->setFocus();
    KeepLayout();
}

void CMainFrame::KeepLayout() {
    layout_.clear();
    for (QMdiSubWindow* w : mdi_->subWindowList()) layout_.emplace_back(w, w->geometry());
}

bool CMainFrame::LayoutUntouched() const {
    const QList<QMdiSubWindow*> now = mdi_->subWindowList();
    if (static_cast<std::size_t>(now.size()) != layout_.size()) return false;
    return std::all_of(layout_.begin(), layout_.end(), [](const auto& placed) {
        return !placed.first.isNull() && !placed.first->isMaximized() && !placed.first->isMinimized() &&
               placed.first->geometry() == placed.second;
    });
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && mdi_ != nullptr && watched == mdi_->viewport() && !layout_.empty()) {
        if (LayoutUntouched()) {
            TileVertically(mdi_);
            KeepLayout();
        } else {
            layout_.clear();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::MDITileVertical() {
    TileVertically(mdi_);
    KeepLayout();
}

void CMainFrame::OnActiveChildChanged() {
    BuildMenu(mdi_->subWindowList().isEmpty() ? res::IDR_MAINFRAME : res::IDR_TARLONTYPE);
    KeepFrameTitle();
    if (CTarlonDoc* doc = DocOf(MDIGetActive())) g_pActiveDoc = doc;
}

// ---------------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------------

std::vector<CCmdTarget*> CMainFrame::Route() {
    std::vector<CCmdTarget*> route;
    if (platform::CChildFrame* child = MDIGetActive()) child->CommandRoute(route);
    CCmdTarget* app = platform::ApplicationCommandTarget();
    route.erase(std::remove(route.begin(), route.end(), app), route.end());
    route.push_back(this);
    if (app != nullptr && app != this) route.push_back(app);
    return route;
}

CCmdUI CMainFrame::QueryCommandState(int id) { return platform::QueryRoute(Route(), id); }

bool CMainFrame::RunCommand(int id) {
    if (!QueryCommandState(id).enabled) return false;
    return platform::RunOnRoute(Route(), id);
}

QAction* CMainFrame::Action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::SetMenuText(int id, const QString& text) {
    if (QAction* a = Action(id)) a->setText(text);
}

void CMainFrame::UpdateActions(const std::vector<QAction*>& actions) {
    for (QAction* a : actions) {
        if (a == nullptr || a->isSeparator() || a->menu() != nullptr) continue;
        const int id = a->data().toInt();
        if (id == 0) continue;
        // The screen-size items carry the screen's size in their text (when it is not a listed one).
        if (id == cmd::ID_PICTURE_SIZE_SCREEN1) UpdatePictureSizeMenu1();
        if (id == cmd::ID_PICTURE_SIZE_SCREEN2) UpdatePictureSizeMenu2();
        if (id >= cmd::ID_FILE_MRU_FILE1 && id <= cmd::ID_FILE_MRU_FILE4)
            UpdateRecentFileItem(*a, static_cast<std::size_t>(id - cmd::ID_FILE_MRU_FILE1));
        const CCmdUI ui = QueryCommandState(id);
        a->setEnabled(ui.enabled);
        ShowDisabledHint(*a, ui.enabled ? nullptr : ui.disabledHint);
        a->setCheckable(ui.checked != 0 || a->isCheckable());
        if (a->isCheckable()) a->setChecked(ui.checked != 0);
    }
}

void CMainFrame::ShowDisabledHint(QAction& a, const char* hint) {
    // The item's own tooltip and prompt are kept aside while a hint stands in for them.
    const bool showing = a.property("hintShown").toBool();
    if (hint != nullptr && *hint != '\0') {
        if (!showing) {
            a.setProperty("ownToolTip", a.toolTip());
            a.setProperty("ownStatusTip", a.statusTip());
            a.setProperty("hintShown", true);
        }
        a.setToolTip(QString::fromLatin1(hint));
        a.setStatusTip(QString::fromLatin1(hint));
    } else if (showing) {
        a.setToolTip(a.property("ownToolTip").toString());
        a.setStatusTip(a.property("ownStatusTip").toString());
        a.setProperty("hintShown", false);
    }
}

void CMainFrame::UpdateCommandUI() {
    std::vector<QAction*> list;
    for (auto& [id, a] : actions_) list.push_back(a);
    UpdateActions(list);
}

void CMainFrame::MapFrameCommands() {
    // Without an active view Paste imports histogram text, when the clipboard holds some.
    MapCommand(cmd::ID_EDIT_PASTE, [this] { OnEditPaste(); },
               [this](CCmdUI& ui) {
                   ui.Enable(GetClipboardKeyword() == 2);
                   ui.SetDisabledHint(kNoHistogramToPaste);
               });
    MapCommand(cmd::ID_G2G1_RATIO, [this] { OnG2G1Ratio(); }, [this](CCmdUI& ui) {
        char text[40];
        std::snprintf(text, sizeof text, "G2/G1 = %7.3f", static_cast<double>(g_fDefaultG2G1Ratio));
        SetMenuText(cmd::ID_G2G1_RATIO, QString::fromLatin1(text));
        // Editing needs the ratio dialog.
        ui.Enable(static_cast<bool>(Shell().editG2G1Ratio));
    });
    MapCommand(cmd::ID_AGGREGATE_FIT_TYPE, [this] { OnAggregateFitType(); }, [this](CCmdUI& ui) {
        if (g_cAggregateType == 'Y') SetMenuText(cmd::ID_AGGREGATE_FIT_TYPE, QStringLiteral("Type of Aggregate fit = [Y]->S"));
        else if (g_cAggregateType == 'S') SetMenuText(cmd::ID_AGGREGATE_FIT_TYPE, QStringLiteral("Type of Aggregate fit = Y<-[S]"));
        ui.Enable(true);
    });
    MapCommand(cmd::ID_VIEW_STATUS_BAR, [this] { OnViewStatusBar(); },
               [this](CCmdUI& ui) { ui.SetCheck(statusBar()->isVisible() ? 1 : 0); ui.Enable(true); });
    MapCommand(cmd::ID_VIEW_TOOLBAR, [this] { OnViewToolBar(); },
               [this](CCmdUI& ui) { ui.SetCheck(toolBar_->isVisible() ? 1 : 0); ui.Enable(true); });
    MapUpdate(cmd::ID_EJECT_PRINTOUT, [this](CCmdUI& ui) {
        char text[80];
        std::snprintf(text, sizeof text, "&Eject printout in queue [%.2s/%.2s] .",
                      std::to_string(app_.m_nGraphsOnPage).c_str(), std::to_string(app_.m_nGraphPerPage).c_str());
        SetMenuText(cmd::ID_EJECT_PRINTOUT, QString::fromLatin1(text));
        ui.Enable(app_.m_nGraphsOnPage > 0);
    });
    MapUpdate(cmd::ID_SEARCH_G1, [this](CCmdUI& ui) {
        const double limit = cDataVars_Saved.SearchLo * static_cast<double>(cPeakParams_Saved.iLastChannel);
        const unsigned value = std::isfinite(limit) && limit > 0.0 && limit < 4.0e9 ? static_cast<unsigned>(limit) : 0u;
        char number[8];
        std::snprintf(number, sizeof number, "%.4s", std::to_string(value).c_str());
        SetMenuText(cmd::ID_SEARCH_G1, QStringLiteral("Search G1 > #") + QString::fromLatin1(number));
        ui.Enable(true);
    });
    MapCommand(cmd::ID_APP_EXIT, [this] { close(); });
}

// ---------------------------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------------------------

void CMainFrame::BringUp() {
    // Restoring a maximised window would shrink it to its normal rectangle (on some window
    // systems one it never had): only the minimised state is taken off.
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible()) show();
    raise();
    activateWindow();
}

bool CMainFrame::IsMaximized() const {
    const Qt::WindowStates s = windowState();
    if (s.testFlag(Qt::WindowMinimized)) return s.testFlag(Qt::WindowMaximized);
    return s.testFlag(Qt::WindowMaximized);
}

namespace {
bool ShownNormally(Qt::WindowStates s) {
    return !(s & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}
}  // namespace

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (ShownNormally(windowState())) normalRect_ = geometry();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (ShownNormally(windowState())) normalRect_ = geometry();
}

void CMainFrame::OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    const Qt::WindowStates s = windowState();
    // Not every window system keeps the normal rectangle of a maximised window: the frame keeps
    // the last one it saw itself.
    const QRect r = ShownNormally(s) ? geometry() : (normalRect_.isValid() ? normalRect_ : normalGeometry());
    if (r.isValid()) {
        app_.m_rcMainWnd[0] = r.left();
        app_.m_rcMainWnd[1] = r.top();
        app_.m_rcMainWnd[2] = r.width();
        app_.m_rcMainWnd[3] = r.height();
    }
    app_.m_bMaximize = IsMaximized() ? 1 : 0;
    if (g_pStatusBar == statusBar()) g_pStatusBar = nullptr;
}

void CMainFrame::SyncDisplayFlags() {
    app_.m_cInterpChar = cAnalysisVars_Saved.interpchar;
    app_.m_bSummaryErr = cAnalysisVars_Saved.summaryerr;
}

void CMainFrame::UpdatePictureSizeMenu1() {
    if (!g_bNonStandardScreen) return;
    char text[16];
    std::snprintf(text, sizeof text, "%.4s*%.4s", std::to_string(static_cast<unsigned>(g_rcScreen[2])).c_str(),
                  std::to_string(static_cast<unsigned>(g_rcScreen[3])).c_str());
    SetMenuText(cmd::ID_PICTURE_SIZE_SCREEN1, QString::fromLatin1(text));
}

void CMainFrame::UpdateRecentFileItem(QAction& action, std::size_t index) {
    const std::vector<RecentFileList::Entry>& list = app_.m_RecentFiles.Entries();
    if (index < list.size()) {
        // A name that is not UTF-8 shows each of its bytes, as the window titles show it.
        action.setText(platform::DisplayText(RecentFileMenuText(index, list[index].path)));
        action.setStatusTip(platform::DisplayText(list[index].path));
        // The tip shows no more than a message would; the status line clips the whole path.
        action.setToolTip(platform::DisplayText(ShortenedForDisplay(list[index].path, 200)));
        action.setVisible(true);
    } else {
        action.setText(QStringLiteral("Recent File"));
        action.setStatusTip(QString());
        action.setVisible(index == 0);
    }
}

void CMainFrame::UpdatePictureSizeMenu2() {
    if (!g_bNonStandardScreen) return;
    char text[16];
    std::snprintf(text, sizeof text, "%.4s*%.4s", std::to_string(static_cast<unsigned>(g_rcScreen[2])).c_str(),
                  std::to_string(static_cast<unsigned>(g_rcScreen[3])).c_str());
    SetMenuText(cmd::ID_PICTURE_SIZE_SCREEN2, QString::fromLatin1(text));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Every child window is asked first; one that stays open keeps the program running.
    mdi_->closeAllSubWindows();
    if (!mdi_->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    OnDestroy();
    QMainWindow::closeEvent(event);
    // The program ends with its main window, whatever other windows (a model dialog, a plot)
    // are still about: the event loop ends here and the application's shut-down follows it.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // Dropped files open as if opened directly.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        // The name's own bytes, from the URL's percent-encoding: a name that is not UTF-8 (legal on
        // Linux) would come back from the URL's text with U+FFFD in place of its byte, naming no
        // file.
        const std::filesystem::path path(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
        std::error_code ec;
        if (!path.is_absolute() || !std::filesystem::is_regular_file(path, ec)) continue;
        if (DocumentShell().openDataFile) {
            const std::string folder = path.parent_path().string();
            const std::string name = path.filename().string();
            g_bDirectOpen = 1;
            DocumentShell().openDataFile(folder.c_str(), name.c_str(), name.substr(0, 13).c_str());
        }
    }
    event->acceptProposedAction();
}

// ---------------------------------------------------------------------------------------------
// Clipboard histograms
// ---------------------------------------------------------------------------------------------

int CMainFrame::GetClipboardKeyword() {
    if (!ClipboardHasText()) return 0;
    const HistogramText h = SplitHistogramText(ClipboardText());
    if (!h.hasFirstLine || h.tokens.empty()) return 0;
    const std::string& token = h.tokens.front();
    if (token.size() >= 4 && IEqualN(token.c_str(), "Drop", 4)) return 1;
    if (token.size() >= 5 && IEqualN(token.c_str(), "Paste", 5)) return 2;
    return 0;
}

bool CMainFrame::PasteHistogramText(const char* keyword) {
    if (!ClipboardHasText()) return false;
    return ReadHistogramText(ClipboardText(), keyword, true);
}

bool CMainFrame::ReadHistogramText(const std::string& clipboard, const char* keyword, bool fromClipboard) {
    if (keyword == nullptr) return false;
    // The text as a histogram file's text is read: a 0x1A ends it, CR-LF is one line end.
    const std::string text = TextModeView(std::vector<char>(clipboard.begin(), clipboard.end()));
    const HistogramText h = SplitHistogramText(text);
    TextCopy(g_szHostDataName, h.name);
    char textKeyword[16] = {};
    if (!h.tokens.empty()) TextCopy(textKeyword, h.tokens.front());
    // The first four characters decide, the terminator included ("Pas" is not "Past").
    if (!IEqualN(textKeyword, keyword, 4)) return false;

    // The counts by the rule of the histogram files: a token that is no count refuses the text.
    std::vector<int64_t> counts;
    std::string refusal;
    const bool read = ReadCountText(text, h.countsAt, 513, counts, refusal);  // a channel per count, as imported
    // The host's text on the clipboard is taken once read.
    if (fromClipboard) QGuiApplication::clipboard()->clear();
    if (!read) {
        // A count read as some other number would end up in the analysis as garbage: nothing
        // is imported.
        SayImportRefused("The histogram \"" + std::string(g_szHostDataName) + "\" on the clipboard cannot be read: " +
                             refusal + ". Nothing was imported.",
                         kMsgOk | kMsgIconExclamation);
        return false;
    }
    std::fill(std::begin(g_HostHistogram), std::end(g_HostHistogram), 0.0f);
    for (std::size_t i = 0; i < counts.size(); ++i) g_HostHistogram[i] = static_cast<float>(counts[i]);
    const int count = static_cast<int>(counts.size());
    if (count < 32) return false;
    if (!HostHistogramHasCounts()) return false;
    if (!ImportHistogram()) return false;
    app_.AfterFileLoaded();
    // A new analysis window takes its place among the others as a loaded file's does.
    if (app_.m_nBatchMode < 1) MDITileVertical();
    return true;
}

namespace {

// The channels the host's histogram fills: up to its last positive count.
int HostChannelsFilled() {
    int last = 1023;
    while (last > 0 && !(g_HostHistogram[last] > 0.0f)) --last;
    return last + 1;
}

// The channels of the histogram the analysis takes: the host's own up to 513; of a longer one,
// each pair summed into one.
int PlacedHostChannels(int filled) { return filled <= 513 ? filled : filled / 2; }

// Channel j of the histogram the analysis takes.
float PlacedHostCount(int j, int filled) {
    return filled <= 513 ? g_HostHistogram[j] : g_HostHistogram[2 * j] + g_HostHistogram[2 * j + 1];
}

// A count as the histogram's total counts it: whole cells. A count that is not a number adds
// nothing; a huge one is held within the integer total.
int64_t WholeCells(float v) {
    return std::isfinite(v) ? static_cast<int64_t>(std::clamp(static_cast<double>(v), -2.0e9, 2.0e9)) : 0;
}

}  // namespace

bool CMainFrame::HostHistogramHasCounts(const std::string& source) {
    const std::string what =
        source.empty() ? "The histogram \"" + std::string(TextView(g_szHostDataName)) + "\"" : source;
    // A value that is no count (not a number, infinite, below zero, beyond any count) or a total
    // the analysis cannot count would be fitted into a page of nonsense: refused by channel and
    // value, as a histogram file's text is.
    if (const std::string why = NumberCountsRefusal(g_HostHistogram, std::size(g_HostHistogram)); !why.empty()) {
        SayImportRefused(what + " cannot be read: " + why + ". Nothing was imported.", kMsgOk | kMsgIconExclamation);
        return false;
    }
    // A histogram without a single count has nothing to analyse; opening it would show an empty
    // (or, worse, another sample's) plot.
    const auto most = std::max_element(std::begin(g_HostHistogram), std::end(g_HostHistogram));
    if (!(*most > 0.0f)) {
        SayImportRefused(what + " holds no counts. Nothing was imported.", kMsgOk | kMsgIconExclamation);
        return false;
    }
    // The analysis counts cells: a histogram whose channels all hold less than one (a histogram
    // of fractions, not of counts) has no cell to analyse, and fitted it fails with a count of 0.
    const int filled = HostChannelsFilled();
    int64_t cells = 0;
    for (int j = 0; j < PlacedHostChannels(filled) && cells == 0; ++j) cells += WholeCells(PlacedHostCount(j, filled));
    if (cells > 0) return true;
    char largest[96];
    std::snprintf(largest, sizeof largest, "the largest is %g, in channel %d", static_cast<double>(*most),
                  static_cast<int>(most - std::begin(g_HostHistogram)));
    SayImportRefused(what + " holds no whole count: every channel holds less than one cell (" + largest +
                         "), so there are no cells to analyse. Nothing was imported.",
                     kMsgOk | kMsgIconExclamation);
    return false;
}

void CMainFrame::SayImportRefused(const std::string& text, unsigned flags) {
    if (!hostImportInHand_) {
        platform::ShowMessage(text, "Tarlon", flags);
        return;
    }
    // One of the host's imports: the link learns of the refusal first, and the message shows from
    // a call of its own once the import's caller (the host data file's timer, the link's request,
    // the host's message) has returned. Shown within it, the box would hold that caller, and with
    // it the host's next histogram, for as long as it stays open, which with nobody at the screen
    // is for ever. A refusal whose message still shows is not shown a second time.
    if (link_) link_->NoteHostImport(false);
    QTimer::singleShot(0, this, [this, text, flags] {
        if (!openRefusals_.insert(text).second) return;
        const QPointer<CMainFrame> alive(this);
        platform::ShowMessage(text, "Tarlon", flags);
        if (alive) openRefusals_.erase(text);
    });
}

bool CMainFrame::ImportForHost(const std::function<bool()>& import) {
    // An import may run within another's message (a posted host message handled while a refusal
    // shows): each keeps its own mark.
    const bool outer = hostImportInHand_;
    hostImportInHand_ = true;
    if (link_) link_->BeginHostImport();
    const bool made = import();
    hostImportInHand_ = outer;
    if (link_) link_->NoteHostImport(made);
    return made;
}

namespace {

// Places the host buffer into the saved blocks: the raw curve, the total and the resolution.
int PlaceHostHistogram() {
    const int c = HostChannelsFilled();
    cHistData_Saved.TotalEvents = 0;
    Arr1<float, kChannels>& raw = cResultBlock_Saved.Curve[kRawHistogram];
    // Every channel the new histogram does not fill is empty: the curve still holds the
    // previous sample's counts.
    for (int i = 1; i <= kChannels; ++i) raw(i) = 0.0f;
    int64_t total = 0;
    for (int j = 0; j < PlacedHostChannels(c); ++j) {
        raw(j + 1) = PlacedHostCount(j, c);
        total += WholeCells(raw(j + 1));
    }
    int r = 512;
    if (c <= 513) {
        // The host's histograms have 256 channels or more, and the empty channels above its last
        // count are part of it: a file of the same counts is analysed over all of them. Cut to
        // the smallest power of two above the last count, a clean cycle whose G2 ends near channel
        // 120 would be fitted over 128 channels ending at its G2, which the fit reads as half the
        // G2 and a share of aggregates that are not there.
        for (int candidate : {256, 512}) {
            if (candidate >= c) {
                r = candidate;
                break;
            }
        }
    }
    cHistData_Saved.TotalEvents = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
    cHistData_Saved.NumChannels = static_cast<int16_t>(r);
    cAnalysisRange_Saved.FirstChan = 1;
    cAnalysisRange_Saved.LastChan = static_cast<int16_t>(r);
    TextCopy(g_szHostShortName, TextView(g_szHostDataName).substr(0, 13));
    return r;
}

}  // namespace

bool CMainFrame::ImportHistogram(const std::string& source) {
    if (!HostHistogramHasCounts(source)) return false;
    DataFileValid = 1;
    app_.NewDocument(g_szHostDataName, 1);
    CTarlonDoc* doc = DocOf(MDIGetActive());
    if (doc == nullptr) return false;
    // A histogram handed over starts from the defaults, as a file opened does, not from the
    // range or G1 search limit of the window looked at last.
    app_.ApplyDataDefaults();
    PlaceHostHistogram();

    states_Saved = 103;
    TextCopy(cDataFileInfo_Saved.ReadStatus, "NoError");
    app_.RunInputCore(1, 7);
    if (std::strncmp(cDataFileInfo_Saved.ReadStatus, "NoError", 7) != 0) {
        TextCopy(cDataFileInfo_Saved.ReadStatus, "NoError");
        SayImportRefused("Data reading error", kMsgOk);
        return false;
    }

    doc->StoreCoreState();
    doc->m_pRegionStats->PanelLineCount = 0;
    TextCopy(doc->m_pSampleTexts->SampleDescription, TextView(g_szHostDataName));
    std::memset(doc->m_pResultBlock->SampleTitle, 0, sizeof doc->m_pResultBlock->SampleTitle);
    doc->m_pDataFileInfo->DataDims = 0;
    doc->m_pDataFileInfo->unused1 = 0;
    TextCopy(doc->m_pDataFileInfo->DataFileShortName, TextView(g_szHostShortName));

    if (cFlagChars_Saved.AutoDetectCycle == 'Y') app_.m_bAutoDetectPending = 1;
    doc->UpdateScales(true);
    return true;
}

void CMainFrame::OnImportHostRecord() {
    ImportForHost([this] { return ImportHostRecord(); });
}

bool CMainFrame::ImportHostRecord() {
    if (!HostHistogramHasCounts()) return false;
    DataFileValid = 1;
    app_.NewDocument(g_szHostDataName, 1);
    CTarlonDoc* doc = DocOf(MDIGetActive());
    if (doc == nullptr) return false;
    app_.ApplyDataDefaults();
    const int r = PlaceHostHistogram();
    cDataVars_Saved.DataRange = static_cast<int16_t>(r);
    TextCopy(cDataFileInfo_Saved.DataFileShortName, TextView(g_szHostShortName));
    cDataFileInfo_Saved.DataMode = 'U';
    states_Saved = 103;
    CTarlonApp::LoadWorkBlocks();
    CRUN_MENU_CODE(107);
    CTarlonApp::StoreWorkBlocks();
    doc->StoreCoreState();
    doc->m_pRegionStats->PanelLineCount = 0;
    TextCopy(doc->m_pSampleTexts->SampleDescription, TextView(g_szHostDataName));
    doc->UpdateScales(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------------

void CMainFrame::OnEditPaste() {
    // The import makes its own document; no empty window is opened beforehand.
    PasteHistogramText("Paste");
}

void CMainFrame::OnG2G1Ratio() {
    if (!Shell().editG2G1Ratio) return;
    if (g_BatchIndex > 0) {
        platform::ShowMessage(
            "Warning: Changing default G2/G1 ratio in the middle of a fitting series will give potentially "
            "inconsistent results!");
    }
    if (!Shell().editG2G1Ratio()) return;
    double ratio = static_cast<double>(g_fDefaultG2G1Ratio);
    if ((ratio > 2.5 || ratio < 1.5) && !g_bG2G1WarningShown) {
        g_bG2G1WarningShown = 1;
        char text[160];
        std::snprintf(text, sizeof text, "Warning: The default G2/G1 = %f, is suspecious!\nTo Reset it to 2, press OK.",
                      ratio);
        if (platform::ShowMessage(text, "Tarlon", kMsgOkCancel) == kAnswerOk) {
            // Every copy of the default ratio goes back to 2, as the settings read does.
            ratio = 2.0;
            g_fDefaultG2G1Ratio = 2.0f;
        }
    }
    cModelSets_Saved.dblDefaultG21 = ratio;
    cDataVars_Saved.dblG2G1Ratio = ratio;
    cModelSets_Saved.dblG21B = cDataVars_Saved.dblG2G1Ratio;
    cModelSets_Saved.dblG21An1 = cDataVars_Saved.dblG2G1Ratio;
    cModelSets_Saved.dblG21An2 = cDataVars_Saved.dblG2G1Ratio;
    // The ratio set is the user's default from now on: every file opened later in the run starts
    // from it, the settings keep it for the next start, and the page it was set on fits with it
    // from its next fit (the page would otherwise keep the ratio it was opened with, and F7 give
    // the same fit as before without a word).
    CTarlonApp& app = TarlonApp();
    app.m_bUserG2G1Ratio = true;
    if (CTarlonDoc* doc = app.ActiveDocument(); doc != nullptr && doc->m_nMode == kModeDnaHistogram) {
        doc->TakeG2G1RatioSet();
        doc->UpdateAllViews(nullptr);
    }
}

void CMainFrame::OnAggregateFitType() {
    if (g_cAggregateType == 'Y') {
        if (!g_bSpecialAggregateShown) {
            platform::ShowMessage(
                "Special aggregate modeling should be used \nonly when linearity of the data is unknown or "
                "suspect.\nSpecial modeling attempts to adjust the aggregate peak positions to correct for "
                "nonlinearity.\n\nThis message will not be shown again!");
        }
        g_cAggregateType = 'S';
        g_bSpecialAggregateShown = 1;
    } else {
        g_cAggregateType = 'Y';
    }
    for (int slot = 1; slot <= 6; ++slot) {
        char& letter = cModelSets_Saved.SlotOption(kSlotOptAggregates, slot);
        if (letter == 'N') continue;
        letter = g_cAggregateType;
        g_ModelCharacteristics.Aggregates[slot - 1] = g_cAggregateType;
    }
    app_.StoreDefaultModels();
}

void CMainFrame::OnViewStatusBar() { statusBar()->setVisible(!statusBar()->isVisible()); }

void CMainFrame::OnViewToolBar() {
    const bool show = !toolBar_->isVisible();
    toolBar_->setVisible(show);
    if (regionToolBar_ != nullptr) regionToolBar_->setVisible(show);
}

void CMainFrame::OnGatingDone() {
    const bool paramSel = Shell().paramSelExists && Shell().paramSelExists();
    // In a batch the walk goes on without a Parameter Selection window too: after a file the
    // window did not open for (a histogram file, a file that could not be read).
    if (app_.m_nBatchMode >= 1 && ((g_bCloseGateWindowsWhenDone && !g_bBatchGatingPending) || !paramSel)) {
        if (Shell().onParameterSelectionDone) Shell().onParameterSelectionDone();
        return;
    }
    if (paramSel && Shell().paramSelCallOnOK) Shell().paramSelCallOnOK();
}

void CMainFrame::OnTileWindows() {
    if (app_.m_nBatchMode < 1) MDITileVertical();
}

void CMainFrame::OnHostAutoFit() {
    // Asked before the host's histogram was refused, or while it was being imported, the AutoFit
    // would now fall on the user's window.
    if (link_ && !link_->ServesHost()) return;
    CTarlonDoc* doc = DocOf(MDIGetActive());
    if (doc == nullptr) return;
    doc->AutoFit();
    // The host's advise loop learns of the new results.
    platform::PostMessage(this, WM_DDE_POST_ADVISE);
}

void CMainFrame::HandlePostedMessage(unsigned message) {
    // A message for a part not built yet leaves a trace line instead of vanishing unseen.
    auto call = [message](const std::function<void()>& f, const char* part) {
        if (f) {
            f();
            return;
        }
        char text[120];
        std::snprintf(text, sizeof text, "Message 0x%x ignored: %s is not available.", message, part);
        EngineTrace(text);
    };
    switch (message) {
    case WM_DDE_CONNECT_HOST: OnDdeConnectHost(); break;
    case WM_HOST_DATA_READY: OnHostDataReady(); break;
    case WM_DDE_POST_ADVISE: OnDdePostAdvise(); break;
    case WM_IMPORT_HOST_RECORD: OnImportHostRecord(); break;
    case WM_OPEN_NEXT_FILE: call(Shell().openNextFileFromMessage, "the batch"); break;
    case WM_GATING_DONE: OnGatingDone(); break;
    case WM_OPEN_HOST_FILES: call(Shell().startBatch, "the batch"); break;
    case WM_POKE_SAVE_FILE: OnPokeSaveFile(); break;
    case WM_TILE_WINDOWS: OnTileWindows(); break;
    case WM_HOST_AUTOFIT: OnHostAutoFit(); break;
    case WM_HOST_EXIT: OnHostExit(); break;
    default: break;
    }
}

void CMainFrame::SendMessage(unsigned message) { HandlePostedMessage(message); }

// ---------------------------------------------------------------------------------------------
// The host link
// ---------------------------------------------------------------------------------------------

bool CMainFrame::InitDdeServer() {
    if (!link_) link_ = std::make_unique<HostLink>(*this, app_);
    const bool ready = link_->InitServer();
    if (!ready) {
        // What keeps the link from starting, where it can be told: another copy answering, a
        // folder at the name, a link folder open to others.
        std::string text = "Could not initialize Tarlon as DDE server!";
        if (!link_->ListenProblem().empty()) text += "\n\n" + link_->ListenProblem();
        platform::ShowMessage(text, "TARLON", kMsgOk | kMsgIconExclamation);
    }
    SendMessage(WM_DDE_CONNECT_HOST);
    return ready;
}

void CMainFrame::CloseLink() { link_.reset(); }

void CMainFrame::OnDdeConnectHost() {
    // A host that is not running yet connects when it registers.
    if (link_) link_->ConnectHost();
}

void CMainFrame::OnHostDataReady() {
    if (states_Saved == 0 || states_Saved == 8001) {
        if (link_) link_->Poke("RECEIVED");
        ImportForHost([this] { return ImportHistogram(); });
    } else if (link_) {
        link_->Poke("BUSY");
    }
}

void CMainFrame::OnDdePostAdvise() {
    if (link_) link_->PostAdvise();
}

void CMainFrame::OnPokeSaveFile() {
    if (link_) link_->Poke("SaveFile");
}

bool CMainFrame::SaveDdeData() {
    const std::string path = platform::JoinPath(g_ProtocolDir, kDdeDumpFileName);
    // The host reads the whole record or nothing: it is written aside and put in place whole.
    return WriteWholeFile(
        path, std::string(reinterpret_cast<const char*>(ModelResultBlocks), sizeof ModelResultBlocks));
}

void CMainFrame::PostClose() { QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection); }

void CMainFrame::OnHostExit() {
    // The window closes as if the user closed it: every changed document is asked about first,
    // and a document the user keeps open keeps the program running.
    if (!close()) return;
    QCoreApplication::exit(0);
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
    // The key of a greyed command is not taken by its action: it comes here after every window
    // on the way passed it on. The command's state is asked afresh (the greying is as old as the
    // last idle pass): a command that can run now runs; one that cannot says why, when it knows.
    const QKeySequence pressed(event->keyCombination());
    for (const auto& [id, action] : actions_) {
        if (action->isEnabled() || !action->shortcuts().contains(pressed)) continue;
        RunCommandOrSayWhy(id);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::RunCommandOrSayWhy(int id) {
    if (RunCommand(id)) return;
    const CCmdUI ui = QueryCommandState(id);
    if (!ui.enabled && ui.disabledHint != nullptr && *ui.disabledHint != '\0')
        platform::ShowMessage(ui.disabledHint, "Tarlon", kMsgOk | kMsgIconInformation);
}

bool CMainFrame::InstallCaptionSubclass() {
    captionHandlerInstalled_ = true;
    return true;
}

bool CMainFrame::event(QEvent* event) {
    if (const platform::PostedMessageEvent* m = platform::AsPostedMessage(event)) {
        HandlePostedMessage(m->message);
        return true;
    }
    // The window system keeps caption clicks to itself; the main window's activation is the
    // nearest event we see, and it brings an active Parameter Selection window back the same way.
    if (event->type() == QEvent::WindowActivate && captionHandlerInstalled_ && Shell().showGatingDialog) {
        Shell().showGatingDialog();
    }
    const bool handled = QMainWindow::event(event);
    // The area adds the name of a maximised child to the title itself, and takes it off again
    // only as far as it remembers the title it found: after several maximised windows closed,
    // their names would stay. The title follows the windows open now.
    if (event->type() == QEvent::WindowTitleChange) KeepFrameTitle();
    return handled;
}

QString CMainFrame::FrameTitle() const {
    const QString program = QStringLiteral("Tarlon");
    const QMdiSubWindow* shown = mdi_ ? mdi_->currentSubWindow() : nullptr;
    if (shown == nullptr || !shown->isMaximized() || !shown->isVisible() || shown->windowTitle().isEmpty())
        return program;
    return program + QStringLiteral(" - [") + shown->windowTitle() + QStringLiteral("]");
}

void CMainFrame::KeepFrameTitle() {
    const QString title = FrameTitle();
    if (windowTitle() != title) setWindowTitle(title);
}
