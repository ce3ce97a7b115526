/*
 * Keeps the help page and shows it in one reusable, non-modal window. HelpTopicOfContext turns a
 * dialog's help context into an anchor name of the page, and ShowHelpWindow opens the window, or
 * reuses the open one, and scrolls to that anchor. While a modal dialog is active the window is
 * made its child, and a HelpHomecoming filter on the dialog hands it back to the caller's window
 * when the dialog hides. The shared state is g_helpWindow, which Qt clears when the window is
 * destroyed.
 */
#include "app/helpwindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/dialogtable.h"

const char* HelpPageText() {
    // The anchor names in the page are the strings HelpTopicOfContext returns, so renaming one
    // means changing both. The text is a raw string literal: a closing parenthesis directly
    // followed by a double quote would end it early, and an ampersand has to be written as an HTML
    // entity.
    return R"(<h2>Tarlon help</h2>
<p>Tarlon reads DNA-content data from flow-cytometry files, builds a DNA histogram, fits a
cell-cycle model to it and reports the phases, means, CVs, DNA index and chi-square with an
interpretation. Each analysis opens in a window of its own.</p>
<a name="file"></a><h3>File</h3>
<p><b>Open</b> (Ctrl+O) chooses the data files of a new batch; <b>Next</b> (F1) opens the next file
of the batch. <b>Open Existing Dorvane Document</b> reloads a saved analysis and <b>Save</b> keeps
the active one. The <b>Print</b> entries print the current window, its gate windows or every
window; <b>Print Options</b> and <b>Print Setup</b> choose the page. The <b>Export</b> entries
write pictures and tab-separated statistics of the current file or of all files.</p>
<a name="edit"></a><h3>Edit</h3>
<p><b>Cut</b>, <b>Copy</b> and <b>Paste</b> move regions and pictures through the clipboard; a
histogram the host application put on the clipboard is pasted as a new analysis. <b>Labels &amp;
Fonts</b> (Ctrl+F4) sets the texts of the graph.</p>
<a name="analyze"></a><h3>Analyze</h3>
<p><b>AutoFit</b> (F7) finds the peaks and fits the default models; <b>1 Cycle</b>, <b>2 Cycle</b>
and <b>3 Cycle</b> (F9 to F11) open the dialog of that model, where peaks can be corrected by
clicking in the histogram before OK starts the fit. <b>Confidence Models</b> (Shift+F1 to F6) show
the six default models, <b>Refit</b> fits again. <b>G2/G1</b>, <b>Type of Aggregate fit</b>,
<b>Exclude Region</b>, <b>Smooth</b>, <b>Data Range</b> and <b>Rescale X/Y</b> set up the
histogram and the fit. <b>Batch</b> switches the unattended batch analysis on or off.</p>
<a name="model-dialogs"></a><h3>Model dialogs</h3>
<p>The dialog of a model (<b>1 Cycle</b>, <b>2 Cycle</b>, <b>3 Cycle</b>, the added standard DNA,
apoptotic, aneuploid and diploid peaks and the synchronous S phase) shows the start values of
the fit. Type a mean, or click its button and then the peak in the histogram: the dialog checks
the channel and comes back with the keyboard focus, so Enter fits. <b>Background Fit</b> sets the
noise regions, clumping and sliced nuclei first; the check boxes tie CVs and hold the G2/G1
ratio. <b>OK</b> fits the model and shows the live chi-square plot; <b>Cancel</b> leaves the
analysis as it was.</p>
<a name="g2g1"></a><h3>G2/G1 ratio</h3>
<p><b>G2/G1 =</b> sets the default ratio of the G2/M mean to the G0/G1 mean (1 to 10) that the fits
use while the ratio is held fixed; OK applies it to the open analyses.</p>
<a name="gating"></a><h3>Gating list-mode files (Parameter Selection)</h3>
<p>When a list-mode file opens, the <b>Parameter Selection</b> window lists its parameters. In the
<b>1P</b> group, <b>Gate</b> opens a one-parameter gate window of a parameter and <b>To
Dorvane</b> a DNA window whose histogram is analysed; in the <b>2P</b> group choose an X and a Y
parameter and tick <b>Gate</b> for a two-parameter map. Draw the gate in a gate window (a range in
a one-parameter window, a polygon in a map): every window it gates is gated again at once, and
the DNA windows show the events that pass all their gates. <b>Tile Windows</b> places the
windows side by side. <b>OK</b> hands the DNA windows to the analysis; <b>Cancel</b> drops the
gating. A click on a window's caption brings Parameter Selection back.</p>
<a name="protocols"></a><h3>Protocols</h3>
<p>A protocol keeps the whole gating set-up: the windows, their parameters, gates, regions and
links, and the software parameters. Type a name and press <b>Save</b> (without a name the
program asks for folder and name), or type a name and press <b>Load</b> (without a name a file
dialog opens in the protocol folder). OK and Cancel keep the set-up as "Last.Pro", which the
next list-mode file of the same instrument replays. A protocol made for other parameters, or a
damaged file, is refused with a message and changes nothing.</p>
<a name="software-parameters"></a><h3>Software parameters</h3>
<p>Up to five parameters computed for every event as TERM1 op TERM2, each term a constant times
log, ln, antilog, antiln or the plain value of a parameter; leave the operator empty for TERM1
alone. Press the row's <b>Define</b> button (or its <b>Gate</b> box) to compute it; it then
behaves like the file's parameters. Its range is bound by the operator over the ranges of its
terms (a ratio of two plain terms of equal range has the range 1); when that bound holds every
event at its clip the program says so, because its histogram would be flat.</p>
<a name="two-parameter"></a><h3>Two-parameter tools</h3>
<p><b>Create X projection</b> turns a two-parameter map into a histogram that can be analysed;
a click in the map then picks the direction of the projection. <b>Shifting 2P</b> stretches the
X axis and shifts the Y axis of a map to align two samples; <b>Substract Neg</b> subtracts a
negative control's map from a sample's, both picked with a click in their windows. These dialogs
come back to the front after each pick.</p>
<a name="options"></a><h3>Options</h3>
<p><b>Display1</b> to <b>Display4</b> choose one of four display sets (fonts, colours, curve styles
and page layout); <b>Next Display</b> (Ctrl+F1) steps through them. <b>Options and System
Defaults</b> revise the six default models, choose the model shown after an AutoFit and open the
supervisor settings.</p>
<a name="view"></a><h3>View</h3>
<p>Shows or hides the toolbar and the status bar.</p>
<a name="window"></a><h3>Window</h3>
<p><b>Next Window</b> (Ctrl+F2) activates the next analysis; <b>Tile Vertical</b> places the
windows side by side. <b>Close All Gate Windows</b> closes the gate and region windows and keeps
the analyses; <b>Close All Windows</b> closes every window, asking to save unsaved analyses
(Cancel stops it and keeps the remaining windows open).</p>
<p>Commands that do not apply to the active window are greyed.</p>
)";
}

// Returns the anchor for a help context, or null for a context without a section. ShowHelpWindow
// takes that null as it is and opens the page at its start. For example 1529 gives
// "model-dialogs", the section shared by the model dialogs, while 1014 gives "file".
const char* HelpTopicOfContext(int context) {
    switch (context) {
        case 1506:  // 1 Cycle
        case 1523:  // 2 Cycle
        case 1529:  // 3 Cycle
        case 1532:  // the added peaks
        case 1533:  // synchronous S phase
            return "model-dialogs";
        // CG2G1Ratio passes this constant to the help handler when its Help button is clicked.
        case kG2G1HelpContext: return "g2g1";
        case kParamSelHelpContext: return "gating";
        case 2001: return "analyze";  // Rescale X/Y
        case 503: return "options";   // Display
        case 508: return "edit";      // Labels & Fonts
        case 1014:                    // Print Options
        case 1546:                    // the batch options
            return "file";
        default: return nullptr;
    }
}

namespace {

// Null until the first request and again after the window is destroyed, be it by its own close
// (WA_DeleteOnClose) or together with its owner. Test it before each use.
QPointer<QDialog> g_helpWindow;

// Gives the help window back to its home window when the modal dialog that owns it for the time
// being closes, so that it stays open for the user after the dialog is gone.
class HelpHomecoming : public QObject {
public:
    // Being a child of the dialog, the filter is deleted with it and needs no other owner.
    HelpHomecoming(QWidget* dialog, QWidget* home) : QObject(dialog), home_(home) { dialog->installEventFilter(this); }

protected:
    // Acts on the dialog's Hide event, before the dialog can be destroyed and take its child
    // window along. The parent test leaves the help alone if it has meanwhile gone to another
    // owner. It also covers several requests from one dialog, which install several filters: once
    // one of them has moved the window, the test fails for the others.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && !g_helpWindow.isNull() && g_helpWindow->parentWidget() == watched) {
            MoveHelpTo(home_);
            // One return is enough; a later request from the same dialog installs a new filter.
            watched->removeEventFilter(this);
        }
        // The event is only watched, not consumed, so the dialog still gets its Hide.
        return QObject::eventFilter(watched, event);
    }

public:
    // Changes the owner of the open help window. g_helpWindow must not be null here; both callers
    // test it first. A null owner makes it a window without a parent.
    static void MoveHelpTo(QWidget* owner) {
        // Has to be read before setParent, which hides the widget.
        const bool wasVisible = g_helpWindow->isVisible();
        // The flags are passed along because setParent without them would clear the window flags
        // and turn the help into a widget embedded in its owner.
        g_helpWindow->setParent(owner, g_helpWindow->windowFlags());
        if (wasVisible) g_helpWindow->show();
    }

private:
    // Becomes null if the home window is destroyed before the dialog hides; the help then goes on
    // without a parent.
    QPointer<QWidget> home_;
};

}  // namespace

void ShowHelpWindow(QWidget* parent, const char* topic) {
    // Asked for from a modal dialog, the help belongs to that dialog: a window of any other owner
    // would take no click or key until the dialog closes.
    QWidget* modal = QApplication::activeModalWidget();
    // The help window cannot be its own parent, so if it is itself the active modal widget, the
    // caller's parent is used.
    if (modal == g_helpWindow) modal = nullptr;
    QWidget* owner = modal != nullptr ? modal : parent;
    // An open window only changes owner and keeps its size and content; when there is none, the
    // next step creates it under the right owner at once.
    if (!g_helpWindow.isNull() && g_helpWindow->parentWidget() != owner) HelpHomecoming::MoveHelpTo(owner);
    if (g_helpWindow.isNull()) {
        auto* dlg = new QDialog(owner);
        // Closing destroys the window instead of hiding it, which clears g_helpWindow, and a later
        // request builds a new one.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setWindowTitle(QStringLiteral("Tarlon Help"));
        auto* text = new QTextBrowser(dlg);
        // The lookup at the end of this function finds the browser by this name, so the two
        // strings must match.
        text->setObjectName(QStringLiteral("helpText"));
        text->setHtml(QString::fromUtf8(HelpPageText()));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
        // The standard Close button has the reject role, so its click arrives as rejected().
        QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
        auto* layout = new QVBoxLayout(dlg);
        layout->addWidget(text);
        layout->addWidget(buttons);
        dlg->resize(560, 620);
        g_helpWindow = dlg;
    }
    // Needed for a reused window as well as a new one, since either now belongs to the dialog. The
    // parent given by the caller is the home it returns to.
    if (modal != nullptr) new HelpHomecoming(modal, parent);
    // Also done for a window that is already open, which may be lying behind others.
    g_helpWindow->show();
    g_helpWindow->raise();
    g_helpWindow->activateWindow();
    if (auto* text = g_helpWindow->findChild<QTextBrowser*>(QStringLiteral("helpText"))) {
        // A null topic becomes an empty anchor.
        const QString anchor = QString::fromLatin1(topic ? topic : "");
        // The topic asked for last, for whoever looks at the window.
        text->setProperty("topic", anchor);
        // scrollToAnchor ignores an empty name, so without this branch a reused window would stay
        // at the topic shown before instead of going to the top.
        if (anchor.isEmpty()) text->moveCursor(QTextCursor::Start);
        else text->scrollToAnchor(anchor);
    }
}
