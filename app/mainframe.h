// The main window: menus, toolbar and status bar around the area of the child windows; the
// placement kept in the settings; the private messages; and the histogram text the host puts on
// the clipboard.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/docview.h"
#include "platform/postedmessage.h"

class CTarlonApp;
class CTarlonDoc;
class HostLink;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QMdiSubWindow;
class QToolBar;

// The private messages of the main frame (always with wParam = lParam = 0).
constexpr unsigned WM_DDE_CONNECT_HOST = 0x401;
constexpr unsigned WM_HOST_DATA_READY = 0x402;
constexpr unsigned WM_DDE_POST_ADVISE = 0x403;
constexpr unsigned WM_IMPORT_HOST_RECORD = 0x404;
constexpr unsigned WM_OPEN_NEXT_FILE = 0x412;
constexpr unsigned WM_GATING_DONE = 0x413;
constexpr unsigned WM_OPEN_HOST_FILES = 0x415;
constexpr unsigned WM_POKE_SAVE_FILE = 0x418;
constexpr unsigned WM_TILE_WINDOWS = 0x41a;
constexpr unsigned WM_HOST_AUTOFIT = 0x41c;
// The host's "EXIT": the program's normal shut-down, once the host has its answer.
constexpr unsigned WM_HOST_EXIT = 0x41d;

class CMainFrame : public QMainWindow, public platform::CCmdTarget {
public:
    explicit CMainFrame(CTarlonApp& app);
    ~CMainFrame() override;

    // Creates the bars and menus and places the window from the application's rectangle;
    // false when a bar cannot be made.
    bool LoadFrame();
    // Places the window where the settings read last put it, before it is shown.
    void PlaceFromSettings();

    // ---- Child windows ---------------------------------------------------------------------
    // The area of the child windows, its active window the one the program works on.
    QMdiArea* MdiArea() const;
    platform::CChildFrame* MDIGetActive() const;
    // The size of the area's client part, where the child windows lie.
    QSize ClientAreaSize() const;
    std::vector<platform::CChildFrame*> Children() const;
    void AddChild(platform::CChildFrame* frame);
    // Activates a child window, brought back first when it is minimised.
    void ShowChild(const QPointer<QMdiSubWindow>& window);
    void MDITileVertical();
    // Brings the main window back when a batch that hid it ends: the windows it kept side by
    // side, the active one still active. Nothing when the window is up.
    void ShowAfterBatch();
    // Notes where the program laid the windows out (LayoutUntouched).
    void KeepLayout();
    // The main window's title: "Tarlon", and the name of the child window shown maximised
    // while there is one ("Tarlon - [name]").
    QString FrameTitle() const;
    // Puts that title back wherever something else changed it.
    void KeepFrameTitle();

    // ---- Commands ----------------------------------------------------------------------------
    // Runs a command on the first target of the route active view, document, child frame, this
    // frame, application; false when none handles it or its state disables it.
    bool RunCommand(int id);
    // The command's state on that route (a command nobody handles is disabled).
    platform::CCmdUI QueryCommandState(int id);
    // Brings every menu item and toolbar button up to date.
    void UpdateCommandUI();
    QAction* Action(int id) const;
    // Replaces a command's menu text.
    void SetMenuText(int id, const QString& text);
    // The menu resource on show (128 without a document, 129 with one).
    // test seam: the menu on show, for inspection
    int CurrentMenuResource() const { return menuResource_; }
    // test seam: the toolbar, for inspection
    QToolBar* ToolBar() const { return toolBar_; }
    // test seam: the toolbar's second row (the region and two-parameter tools), for inspection
    QToolBar* RegionToolBar() const { return regionToolBar_; }
    // The toolbar slot the second row begins with: the region tools.
    static constexpr int kSecondToolBarRowSlot = 31;

    // ---- Placement ----------------------------------------------------------------------------
    // Stores the placement into the application (normal rectangle, maximised flag); the frame's
    // destruction runs it once.
    void OnDestroy();
    bool IsMaximized() const;
    // Brings the main window back from the task bar as the user left it (a maximised window
    // stays maximised, a normal one keeps its place) and to the front.
    void BringUp();
    void SyncDisplayFlags();
    void UpdatePictureSizeMenu1();
    void UpdatePictureSizeMenu2();
    // A recent-file entry of the File menu: the path it opens, or, with an empty list, the first
    // shows "Recent File" (greyed) and the others are hidden.
    void UpdateRecentFileItem(QAction& action, std::size_t index);

    // ---- Clipboard histograms --------------------------------------------------------------
    // 2 when the clipboard holds histogram text to paste ("Paste"), 1 for a drop ("Drop"), else 0.
    int GetClipboardKeyword();
    // Why Paste finds no histogram on the clipboard.
    static constexpr const char* kNoHistogramToPaste =
        "Nothing to paste: the clipboard holds no histogram (its name on the first line, then the word Paste "
        "and the channel counts).";
    bool PasteHistogramText(const char* keyword);
    // The same reader on a given text (a drop); the clipboard is emptied only when the text came
    // from it.
    bool ReadHistogramText(const std::string& text, const char* keyword, bool fromClipboard);
    // Makes a new analysis document of the host buffer; false (after a message naming
    // `source`, or the histogram's name when it is empty) when nothing could be made of it.
    bool ImportHistogram(const std::string& source = {});
    // False (after a message naming `source`, or the histogram) when the host buffer holds no
    // count.
    bool HostHistogramHasCounts(const std::string& source = {});
    // Runs one of the host's own histogram imports (its data file, its messages 0x402 and 0x404,
    // its "RAWTEXT" request) and tells the link how it ended: while it runs, and after it was
    // refused, nothing the host asks reaches a window.
    bool ImportForHost(const std::function<bool()>& import);

    // ---- Handlers -------------------------------------------------------------------------------
    void OnEditPaste();
    void OnG2G1Ratio();
    void OnAggregateFitType();
    void OnViewStatusBar();
    void OnViewToolBar();
    void OnImportHostRecord();
    // The import of message 0x404; false when nothing was made.
    bool ImportHostRecord();
    void OnGatingDone();
    void OnTileWindows();
    void OnHostAutoFit();
    // Runs a private message now (the direct call of a sent message).
    void SendMessage(unsigned message);
    // ---- The host link ---------------------------------------------------------------------
    // Starts the server side of the host link; false (after a message) when it cannot listen.
    bool InitDdeServer();
    void OnDdeConnectHost();
    // The host has data: "RECEIVED" and the import while no fit runs, else "BUSY".
    void OnHostDataReady();
    void OnDdePostAdvise();
    void OnPokeSaveFile();
    // Writes the seven result blocks to the dump file in the protocol folder; false when the
    // file cannot be written.
    bool SaveDdeData();
    // Closes the main window from the event loop, as a posted close.
    void PostClose();
    // The host asked the program to end: the normal shut-down, save questions included.
    void OnHostExit();
    // test seam: the frame's host link, for the link tests
    HostLink* Link() const { return link_.get(); }
    // Ends the link: peers are cut off and what they still held is given back. Shut-down runs it
    // before the data object's factory goes.
    void CloseLink();
    // Brings the Parameter Selection window back when the main window's caption is clicked;
    // installed once.
    bool InstallCaptionSubclass();

protected:
    bool event(QEvent* event) override;
    // A key of a greyed command says why the command is greyed, when its rule gives a reason.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The client area's resizes, for the layout that follows them (LayoutUntouched).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    // Windows laid out side by side by the program follow the client area's later sizes while
    // none of them has been moved, resized, maximised, opened or closed. The kept windows of a
    // batch are laid out as the main window comes back, and the window manager gives it its
    // size only after it is shown again: while it was hidden the area was smaller (on X a hidden
    // maximised window reads 640 x 480), and the layout then filled a corner of the area.
    bool LayoutUntouched() const;
    // A command the user gave by its menu item, button or key: run when its state allows it
    // now, else its reason is said, when its rule gives one.
    void RunCommandOrSayWhy(int id);
    void BuildMenu(int resourceId);
    // The open windows at the end of the Window menu, as it opens: as many as the screen holds,
    // then "More Windows..." when there are more.
    void ListWindows(QMenu* menu);
    // How many window entries the menu can list on the screen (of `windows` open).
    int WindowMenuRoom(QMenu* menu, int windows);
    // "More Windows...": every window in the "Select Window" list; the chosen one is activated.
    void ChooseFromAllWindows();
    void BuildToolBar();
    void BuildStatusBar();
    void MapFrameCommands();
    void UpdateActions(const std::vector<QAction*>& actions);
    // Puts a disabled command's hint in place of its tooltip and prompt, or brings them back.
    static void ShowDisabledHint(QAction& action, const char* hint);

public:
    // The targets a command visits: active view, document, child frame, this frame, application.
    std::vector<CCmdTarget*> Route();

private:
    void OnActiveChildChanged();
    void HandlePostedMessage(unsigned message);

    CTarlonApp& app_;
    QMdiArea* mdi_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QToolBar* regionToolBar_ = nullptr;
    std::vector<QLabel*> indicators_;
    std::map<int, QAction*> actions_;
    std::map<int, std::vector<QMenu*>> menuSets_;  // the top-level menus of each menu resource
    std::vector<QAction*> windowList_;             // the window entries of the Window menu
    // The window a batch running with the main window hidden works on, not yet activated in the
    // area (AddChild); null when the area's active window is the program's.
    mutable QPointer<QMdiSubWindow> waitingActive_;
    void ActivateWaitingChild() const;
    int menuResource_ = 0;
    bool destroyed_ = false;
    QRect normalRect_;  // the last rectangle seen in the normal state
    // The windows of the program's last layout and where it put them; empty when none is followed.
    std::vector<std::pair<QPointer<QMdiSubWindow>, QRect>> layout_;
    bool captionHandlerInstalled_ = false;
    std::unique_ptr<HostLink> link_;
    // Shows why an import was refused. In one of the host's imports the link learns of the
    // refusal before the message shows (the message's event loop serves the host's requests, and
    // none of them may reach the user's window), and the message shows once the import's caller
    // has returned.
    void SayImportRefused(const std::string& text, unsigned flags);
    bool hostImportInHand_ = false;
    std::set<std::string> openRefusals_;  // the host's refusals whose messages show now
};
