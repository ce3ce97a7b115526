#include "platform/dialogtable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QListWidget>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/messagebox.h"

namespace platform {

CTableDialog::CTableDialog(QWidget* parent) : QDialog(parent) {}

CTableDialog::~CTableDialog() = default;

std::vector<QWidget*> CTableDialog::BuildControls(std::span<const ControlSpec> table,
                                                 const std::map<int, std::vector<const char*>>& listItems) {
    std::vector<QWidget*> built;
    // Radio buttons that follow each other in the table form one group: checking one unchecks
    // only the others of its run.
    QButtonGroup* radios = nullptr;
    for (const ControlSpec& c : table) {
        QWidget* w = nullptr;
        if (c.kind != Ctl::Radio) radios = nullptr;
        const QString text = QString::fromLatin1(c.text ? c.text : "");
        switch (c.kind) {
            case Ctl::Static: w = new QLabel(text, this); break;
            case Ctl::Edit:
            case Ctl::Password: {
                auto* e = new QLineEdit(this);
                if (c.kind == Ctl::Password) e->setEchoMode(QLineEdit::Password);
                QObject::connect(e, &QLineEdit::textEdited, this, [this, id = c.id] { OnCommand(id, EN_UPDATE); });
                e->installEventFilter(this);
                w = e;
                break;
            }
            case Ctl::MultiEdit: {
                auto* e = new QPlainTextEdit(this);
                e->setLineWrapMode(QPlainTextEdit::NoWrap);
                e->setTabChangesFocus(true);
                QObject::connect(e, &QPlainTextEdit::textChanged, this, [this, e, id = c.id] {
                    // The most characters it takes (LimitText), kept as the user types or pastes.
                    const int limit = e->property("maxLength").toInt();
                    if (limit > 0 && e->toPlainText().size() > limit) {
                        const QSignalBlocker block(e);
                        e->setPlainText(e->toPlainText().left(limit));
                        e->moveCursor(QTextCursor::End);
                    }
                    OnCommand(id, EN_UPDATE);
                });
                e->installEventFilter(this);
                w = e;
                break;
            }
            case Ctl::Button: {
                auto* b = new QPushButton(text, this);
                // Enter is the dialog's own key (keyPressEvent): no button takes it by itself.
                b->setAutoDefault(false);
                b->setDefault(false);
                QObject::connect(b, &QPushButton::clicked, this, [this, id = c.id] { OnCommand(id, BN_CLICKED); });
                w = b;
                break;
            }
            case Ctl::Check: {
                auto* b = new QCheckBox(text, this);
                QObject::connect(b, &QCheckBox::clicked, this, [this, id = c.id] { OnCommand(id, BN_CLICKED); });
                w = b;
                break;
            }
            case Ctl::Radio: {
                auto* b = new QRadioButton(text, this);
                if (radios == nullptr) radios = new QButtonGroup(this);
                radios->addButton(b);
                QObject::connect(b, &QRadioButton::clicked, this, [this, id = c.id] { OnCommand(id, BN_CLICKED); });
                w = b;
                break;
            }
            case Ctl::DropList: {
                auto* b = new QComboBox(this);
                if (const auto it = listItems.find(c.id); it != listItems.end()) {
                    for (const char* item : it->second) b->addItem(QString::fromLatin1(item));
                }
                b->setCurrentIndex(-1);
                QObject::connect(b, &QComboBox::activated, this, [this, id = c.id] {
                    OnCommand(id, CBN_SELCHANGE);
                    OnCommand(id, CBN_SELENDOK);
                });
                w = b;
                break;
            }
            case Ctl::List: {
                auto* l = new QListWidget(this);
                l->setSelectionMode(QAbstractItemView::SingleSelection);
                QObject::connect(l, &QListWidget::itemClicked, this, [this, id = c.id] { OnCommand(id, LBN_SELCHANGE); });
                QObject::connect(l, &QListWidget::itemDoubleClicked, this, [this, l, id = c.id](QListWidgetItem* item) {
                    // The item double-clicked is the selection the handler reads.
                    if (item != nullptr && !item->isSelected()) {
                        l->setCurrentItem(item);
                        OnCommand(id, LBN_SELCHANGE);
                    }
                    OnCommand(id, LBN_DBLCLK);
                });
                w = l;
                break;
            }
            case Ctl::Group: w = new QGroupBox(text, this); break;
            case Ctl::Progress: w = new QProgressBar(this); break;
            case Ctl::VScroll:
            case Ctl::HScroll: {
                const bool vertical = c.kind == Ctl::VScroll;
                auto* b = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, this);
                // Kept in the middle of a range of three, so both arrows always report a step.
                b->setRange(0, 2);
                b->setValue(1);
                QObject::connect(b, &QScrollBar::actionTriggered, this, [this, b, vertical, id = c.id](int action) {
                    int code = -1;
                    switch (action) {
                        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
                        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
                        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
                        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
                        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
                        default: break;
                    }
                    // The step itself is the dialog's: the bar goes back to the middle.
                    b->setSliderPosition(1);
                    if (code < 0) return;
                    if (vertical) OnVScroll(id, code);
                    else OnHScroll(id, code);
                });
                w = b;
                break;
            }
            case Ctl::Frame: {
                auto* f = new QFrame(this);
                f->setAutoFillBackground(true);
                QPalette pal = f->palette();
                pal.setColor(QPalette::Window, Qt::white);
                f->setPalette(pal);
                w = f;
                break;
            }
        }
        w->setGeometry(DluX(c.x), DluY(c.y), DluX(c.w), c.kind == Ctl::DropList ? DluY(12) : DluY(c.h));
        if (c.id != IDC_STATIC) {
            w->setProperty("controlId", c.id);
            m_controls.emplace(c.id, w);
            m_ids.emplace(w, c.id);
        }
        built.push_back(w);
    }
    return built;
}

namespace {

std::vector<DialogTemplate>& TemplateRegistry() {
    static std::vector<DialogTemplate> templates;
    return templates;
}

// The width and height a control's text needs; an empty size when it has no text to fit.
QSize TextNeed(QWidget* w, const QRect& box) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        const QFontMetrics fm(l->font());
        const bool severalLines = l->text().contains(QLatin1Char('\n')) || box.height() >= 2 * fm.lineSpacing();
        if (!severalLines) return {l->sizeHint().width(), 0};
        // Such a label wraps its words; it needs its longest word across, and the height its
        // wrapped text takes at the width it ends up with (found by the caller).
        l->setWordWrap(true);
        int word = 0;
        for (const QString& part : l->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            word = std::max(word, fm.horizontalAdvance(part));
        return {word + 2 * l->margin() + 2 * l->frameWidth(), -1};
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        if (static_cast<QAbstractButton*>(w)->text().isEmpty()) return {};
        return {w->sizeHint().width(), 0};
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        if (text.isEmpty()) return {};
        return {QFontMetrics(b->font()).horizontalAdvance(text) + 12, 0};
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty()) return {};
        // The title sits in the frame's top edge, a little in from its left end.
        return {QFontMetrics(g->font()).horizontalAdvance(g->title()) + 24, 0};
    }
    return {};
}

bool Overlaps(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

// Moves and grows the boxes of one dialog's controls along one axis (0 across, 1 down).
class Spreader {
public:
    Spreader(std::vector<QRect>& boxes, const std::vector<bool>& groups) : boxes_(boxes), groups_(groups) {
        // What each group box holds, and the room it leaves after its contents, as laid out in
        // the table.
        members_.resize(boxes_.size());
        for (std::size_t g = 0; g < boxes_.size(); ++g) {
            if (!groups_[g]) continue;
            for (std::size_t k = 0; k < boxes_.size(); ++k)
                if (k != g && boxes_[g].contains(boxes_[k].center())) members_[g].push_back(k);
        }
    }

    // Control i grows by d at its far end: what lies beyond that end alongside it moves by d, and
    // the groups holding it grow as far as their contents now reach.
    void Grow(std::size_t i, int d, int axis) {
        std::vector<bool> moved(boxes_.size(), false);
        Grow(i, d, axis, moved);
    }

private:
    static int End(const QRect& r, int axis) { return axis == 0 ? r.left() + r.width() : r.top() + r.height(); }

    // b starts past the middle of a (tables let boxes overlap a little) and lies alongside it.
    static bool Beyond(const QRect& b, const QRect& a, int axis) {
        if (axis == 0) return b.left() > a.left() + a.width() / 2 && Overlaps(b.top(), b.bottom() + 1, a.top(), a.bottom() + 1);
        return b.top() > a.top() + a.height() / 2 && Overlaps(b.left(), b.right() + 1, a.left(), a.right() + 1);
    }

    bool Holds(std::size_t g, std::size_t k) const {
        return std::find(members_[g].begin(), members_[g].end(), k) != members_[g].end();
    }

    // Each control moves or grows once for one growth, however many ways lead to it.
    void Grow(std::size_t i, int d, int axis, std::vector<bool>& moved) {
        const QRect old = boxes_[i];
        if (axis == 0) boxes_[i].setWidth(old.width() + d);
        else boxes_[i].setHeight(old.height() + d);
        moved[i] = true;
        for (std::size_t j = 0; j < boxes_.size(); ++j) {
            // A group's own contents stay where they are as it grows.
            if (moved[j] || (groups_[i] && Holds(i, j))) continue;
            if (Beyond(boxes_[j], old, axis)) Move(j, d, axis, moved);
        }
        for (std::size_t g = 0; g < boxes_.size(); ++g) {
            if (moved[g] || !groups_[g] || !Holds(g, i)) continue;
            // The group keeps at least the room it left after its contents in the table.
            int reach = 0;
            for (const std::size_t k : members_[g]) reach = std::max(reach, End(boxes_[k], axis));
            const int over = reach + kGroupPad - End(boxes_[g], axis);
            if (over > 0) Grow(g, over, axis, moved);
        }
    }

    void Move(std::size_t j, int d, int axis, std::vector<bool>& moved) {
        moved[j] = true;
        const QRect old = boxes_[j];
        boxes_[j].translate(axis == 0 ? d : 0, axis == 0 ? 0 : d);
        for (std::size_t k = 0; k < boxes_.size(); ++k) {
            if (moved[k]) continue;
            // What lies beyond it moves too, and a group carries what it holds.
            if ((groups_[j] && Holds(j, k)) || (!(groups_[k] && Holds(k, j)) && Beyond(boxes_[k], old, axis)))
                Move(k, d, axis, moved);
        }
    }

    static constexpr int kGroupPad = 6;  // pixels between a group's contents and its edge
    std::vector<QRect>& boxes_;
    const std::vector<bool>& groups_;
    std::vector<std::vector<std::size_t>> members_;
};

}  // namespace

int TitleBarWidth(const QString& caption) {
    QFont font = QApplication::font();
    font.setBold(true);
    // The icon on the left, three window buttons on the right, and a margin at either end.
    return QFontMetrics(font).horizontalAdvance(caption) + 32 + 3 * 28 + 16;
}

// test seam: every template, for the test that lays them all out.
const std::vector<DialogTemplate>& DialogTemplates() { return TemplateRegistry(); }

RegisterDialogTemplate::RegisterDialogTemplate(const DialogTemplate& t) { TemplateRegistry().push_back(t); }

QSize CTableDialog::FitTextControls(const std::vector<QWidget*>& widgets, QSize size) {
    std::vector<QRect> boxes;
    std::vector<bool> groups;
    for (QWidget* w : widgets) {
        boxes.push_back(w->geometry());
        groups.push_back(qobject_cast<QGroupBox*>(w) != nullptr);
    }
    // The margin the table leaves right of and below its controls is kept as the dialog grows.
    int right = 0, bottom = 0;
    for (const QRect& b : boxes) {
        right = std::max(right, b.left() + b.width());
        bottom = std::max(bottom, b.top() + b.height());
    }
    const int marginX = std::max(size.width() - right, DluX(4));
    const int marginY = std::max(size.height() - bottom, DluY(4));
    Spreader spread(boxes, groups);
    // Left to right, so that a control moved by its neighbour is measured where it ends up.
    std::vector<std::size_t> order(widgets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].left() < boxes[b].left(); });
    for (const std::size_t i : order) {
        const QSize need = TextNeed(widgets[i], boxes[i]);
        if (need.width() > boxes[i].width()) spread.Grow(i, need.width() - boxes[i].width(), 0);
        auto* l = qobject_cast<QLabel*>(widgets[i]);
        if (need.height() < 0 && l != nullptr) {
            // A wrapped label: wider (up to its text on one line) until its lines fit its box,
            // then taller.
            const int natural = QFontMetrics(l->font()).boundingRect(QRect(0, 0, 100000, 100000), 0, l->text()).width() +
                                2 * l->margin() + 2 * l->frameWidth();
            const int widest = std::max(boxes[i].width(), std::min(natural, DluX(300)));
            int width = boxes[i].width();
            while (width < widest && l->heightForWidth(width) > boxes[i].height()) width = std::min(widest, width + 8);
            if (width > boxes[i].width()) spread.Grow(i, width - boxes[i].width(), 0);
            const int height = l->heightForWidth(boxes[i].width());
            if (height > boxes[i].height()) spread.Grow(i, height - boxes[i].height(), 1);
        }
    }
    right = 0;
    bottom = 0;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        widgets[i]->setGeometry(boxes[i]);
        right = std::max(right, boxes[i].left() + boxes[i].width());
        bottom = std::max(bottom, boxes[i].top() + boxes[i].height());
    }
    return {std::max({size.width(), right + marginX, TitleBarWidth(windowTitle())}), std::max(size.height(), bottom + marginY)};
}

void CTableDialog::Build(std::span<const ControlSpec> table, const char* caption, int widthDlu, int heightDlu,
                         const std::map<int, std::vector<const char*>>& listItems) {
    setWindowTitle(QString::fromLatin1(caption));
    if (!m_bBuilt) {
        const std::vector<QWidget*> widgets = BuildControls(table, listItems);
        setFixedSize(FitTextControls(widgets, QSize(DluX(widthDlu), DluY(heightDlu))));
        FindDefaultAndFirstField(table);
        m_bBuilt = true;
    }
}

namespace {

bool IsOkText(const char* text) {
    if (text == nullptr) return false;
    QString t = QString::fromLatin1(text);
    t.remove(QLatin1Char('&'));
    return t.trimmed().compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0;
}

}  // namespace

void CTableDialog::FindDefaultAndFirstField(std::span<const ControlSpec> table) {
    // The default button: the OK command's, or else the push button that reads "OK" (a model
    // dialog's fit button has an id of its own).
    m_nDefaultButton = 0;
    for (const ControlSpec& c : table) {
        if (c.kind == Ctl::Button && c.id == IDOK) m_nDefaultButton = IDOK;
    }
    if (m_nDefaultButton == 0) {
        for (const ControlSpec& c : table) {
            if (c.kind == Ctl::Button && c.id != IDC_STATIC && IsOkText(c.text)) {
                m_nDefaultButton = c.id;
                break;
            }
        }
    }
    if (auto* b = qobject_cast<QPushButton*>(GetDlgItem(m_nDefaultButton))) b->setDefault(true);
    // The first field: the first edit box in the table's order, else the first control a user
    // sets (check box, option button, list), else the default button.
    m_nFirstField = 0;
    for (const ControlSpec& c : table) {
        if (c.kind == Ctl::Edit && c.id != IDC_STATIC) {
            m_nFirstField = c.id;
            break;
        }
    }
    if (m_nFirstField == 0) {
        for (const ControlSpec& c : table) {
            if (c.id != IDC_STATIC && (c.kind == Ctl::Check || c.kind == Ctl::Radio || c.kind == Ctl::DropList)) {
                m_nFirstField = c.id;
                break;
            }
        }
    }
    if (m_nFirstField == 0) m_nFirstField = m_nDefaultButton;
}

bool CTableDialog::InitDialogWithFocus() {
    // Each opening starts with the focus where OnInitDialog puts it, else in the first field,
    // so typing goes into the dialog at once.
    if (QWidget* f = focusWidget()) f->clearFocus();
    const bool result = OnInitDialog();
    if (m_bHasWindow && focusWidget() == nullptr) {
        if (QWidget* w = GetDlgItem(m_nFirstField); w && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
        }
    }
    return result;
}

bool CTableDialog::CreateWindowFromTable(std::span<const ControlSpec> table, const char* caption, int widthDlu,
                                         int heightDlu, const std::map<int, std::vector<const char*>>& listItems) {
    Build(table, caption, widthDlu, heightDlu, listItems);
    m_bModal = false;
    m_bHasWindow = true;
    const bool result = InitDialogWithFocus();
    if (m_bHasWindow) show();
    return result;
}

int CTableDialog::DoModalFromTable(std::span<const ControlSpec> table, const char* caption, int widthDlu,
                                   int heightDlu, const std::map<int, std::vector<const char*>>& listItems) {
    Build(table, caption, widthDlu, heightDlu, listItems);
    m_bModal = true;
    m_bHasWindow = true;
    setResult(IDCANCEL);
    InitDialogWithFocus();
    // OnInitDialog may already have ended the dialog.
    if (m_bHasWindow) exec();
    m_bHasWindow = false;
    m_bModal = false;
    return result();
}

void CTableDialog::EndDialog(int result) {
    if (!m_bModal) {
        DestroyWindow();
        return;
    }
    m_bHasWindow = false;
    setResult(result);
    if (isVisible()) done(result);
}

void CTableDialog::DestroyWindow() {
    m_bHasWindow = false;
    hide();
}

QWidget* CTableDialog::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QString CTableDialog::GetDlgItemText(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
}

void CTableDialog::SetDlgItemText(int id, const QString& text) {
    QWidget* w = GetDlgItem(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    else return;
    // A text set while the dialog runs (a path, a progress line, a parameter's name) is measured
    // as the template's texts are: its control grows and what lies beyond it moves.
    if (!m_bBuilt) return;
    const QSize need = TextNeed(w, w->geometry());
    auto* label = qobject_cast<QLabel*>(w);
    const bool wrappedTooLow = need.height() < 0 && label != nullptr && label->heightForWidth(w->width()) > w->height();
    if (need.width() <= w->width() && !wrappedTooLow) return;
    // The table's controls are the dialog's own widgets, made in the table's order.
    std::vector<QWidget*> widgets;
    for (QObject* o : children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) widgets.push_back(c);
    setFixedSize(FitTextControls(widgets, size()));
}

bool CTableDialog::IsDlgButtonChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return b && b->isChecked();
}

void CTableDialog::CheckDlgButton(int id, bool checked) {
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (b == nullptr) return;
    // A radio button of an exclusive group can be cleared too, leaving its group with none.
    QButtonGroup* group = b->group();
    if (!checked && group != nullptr && group->exclusive()) {
        group->setExclusive(false);
        b->setChecked(false);
        group->setExclusive(true);
        return;
    }
    b->setChecked(checked);
}

int CTableDialog::GetCurSel(int id) const {
    if (auto* l = qobject_cast<QListWidget*>(GetDlgItem(id))) {
        const QList<QListWidgetItem*> selected = l->selectedItems();
        return selected.isEmpty() ? -1 : l->row(selected.front());
    }
    auto* c = qobject_cast<QComboBox*>(GetDlgItem(id));
    return c ? c->currentIndex() : -1;
}

void CTableDialog::AddString(int id, const QString& text) {
    if (auto* l = qobject_cast<QListWidget*>(GetDlgItem(id))) l->addItem(text);
    else if (auto* c = qobject_cast<QComboBox*>(GetDlgItem(id))) c->addItem(text);
}

void CTableDialog::LimitText(int id, int count) {
    if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(id))) e->setMaxLength(count);
    if (auto* e = qobject_cast<QPlainTextEdit*>(GetDlgItem(id))) {
        e->setProperty("maxLength", count);
        if (e->toPlainText().size() > count) e->setPlainText(e->toPlainText().left(count));
    }
}

void CTableDialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

// test seam: picks a list-box item as a user does
bool CTableDialog::SelectListItem(int id, int index) {
    auto* l = qobject_cast<QListWidget*>(GetDlgItem(id));
    if (!l || !l->isEnabled() || index < 0 || index >= l->count()) return false;
    SetCurSel(id, index);
    OnCommand(id, LBN_SELCHANGE);
    return true;
}

void CTableDialog::SetCurSel(int id, int index) {
    if (auto* l = qobject_cast<QListWidget*>(GetDlgItem(id))) {
        // An index the list does not have shows no selection.
        l->clearSelection();
        if (index >= 0 && index < l->count()) {
            l->setCurrentRow(index);
            l->item(index)->setSelected(true);
        } else {
            l->setCurrentRow(-1);
        }
        return;
    }
    auto* c = qobject_cast<QComboBox*>(GetDlgItem(id));
    if (!c) return;
    // An index the list does not have shows no selection.
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

// test seam: types into an edit control as a user does
void CTableDialog::TypeInto(int id, const QString& text) {
    if (auto* m = qobject_cast<QPlainTextEdit*>(GetDlgItem(id))) {
        m->setPlainText(text);  // its own notice reports the change
        return;
    }
    auto* e = qobject_cast<QLineEdit*>(GetDlgItem(id));
    if (!e) return;
    e->setText(text);
    OnCommand(id, EN_UPDATE);
}

// test seam: leaves an edit control as a user does
void CTableDialog::LeaveControl(int id) {
    if (qobject_cast<QLineEdit*>(GetDlgItem(id))) OnCommand(id, EN_KILLFOCUS);
}

bool CTableDialog::ClickButton(int id) {
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
}

// test seam: clicks a scroll bar as a user does
bool CTableDialog::Scroll(int id, int code) {
    auto* b = qobject_cast<QScrollBar*>(GetDlgItem(id));
    if (!b || !b->isEnabled()) return false;
    if (b->orientation() == Qt::Vertical) OnVScroll(id, code);
    else OnHScroll(id, code);
    return true;
}

// test seam: chooses a drop-down item as a user does
bool CTableDialog::ChooseListItem(int id, int index) {
    auto* b = qobject_cast<QComboBox*>(GetDlgItem(id));
    if (!b || !b->isEnabled() || index < 0 || index >= b->count()) return false;
    b->setCurrentIndex(index);
    emit b->activated(index);
    return true;
}

long CTableDialog::SendMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

void CTableDialog::customEvent(QEvent* event) {
    if (const platform::PostedMessageEvent* m = platform::AsPostedMessage(event)) {
        WindowProc(m->message, m->wParam, m->lParam);
        return;
    }
    QDialog::customEvent(event);
}

bool CTableDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (const auto it = m_ids.find(watched); it != m_ids.end() && m_bHasWindow) OnCommand(it->second, EN_KILLFOCUS);
    }
    return QDialog::eventFilter(watched, event);
}

void CTableDialog::BringToFront() {
    if (!m_bHasWindow) return;
    show();
    raise();
    activateWindow();
    QWidget* target = GetDlgItem(m_nDefaultButton);
    if (target == nullptr || !target->isEnabled()) target = GetDlgItem(m_nFirstField);
    if (target != nullptr) target->setFocus(Qt::ActiveWindowFocusReason);
}

void CTableDialog::ComeForward() {
    if (!m_bHasWindow) return;
    const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating);
    showNormal();
    raise();
    setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

bool CTableDialog::PressDefaultButton() {
    // A push button with the focus takes Enter itself; otherwise the default button does.
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isEnabled() &&
                                                                   m_ids.count(focused) != 0) {
        focused->click();
        return true;
    }
    return m_nDefaultButton != 0 && ClickButton(m_nDefaultButton);
}

void CTableDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter presses the default button (OK); a dialog without one takes it as OnOK.
            if (!PressDefaultButton()) OnOK();
            return;
        case Qt::Key_Escape: OnCancel(); return;
        default: QDialog::keyPressEvent(event);
    }
}

void CTableDialog::closeEvent(QCloseEvent* event) {
    // The close box is the dialog's Cancel; the handler takes the window away itself.
    event->ignore();
    if (m_bHasWindow) OnCancel();
}

std::function<void(int context)>& DialogHelp() {
    static std::function<void(int)> help;
    return help;
}

namespace {

QString FormatNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return QString::fromLatin1(text);
}

}  // namespace

bool CTableDialog::DDX_Float(bool save, int id, float& value, float lo, float hi) {
    auto* e = qobject_cast<QLineEdit*>(GetDlgItem(id));
    if (!e) return true;
    if (!save) {
        e->setText(FormatNumber(value));
        return true;
    }
    bool ok = false;
    const double v = e->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        platform::ShowMessage("Please enter a number.", "Tarlon", kMsgOk | kMsgIconExclamation);
        e->setFocus();
        return false;
    }
    if (v < lo || v > hi) {
        platform::ShowMessage("Please enter a number between " + FormatNumber(lo).toStdString() + " and " +
                                  FormatNumber(hi).toStdString() + ".",
                              "Tarlon", kMsgOk | kMsgIconExclamation);
        e->setFocus();
        return false;
    }
    value = static_cast<float>(v);
    return true;
}

bool CTableDialog::DDX_Int(bool save, int id, int& value, int lo, int hi) {
    auto* e = qobject_cast<QLineEdit*>(GetDlgItem(id));
    if (!e) return true;
    if (!save) {
        e->setText(QString::number(value));
        return true;
    }
    bool ok = false;
    const long long v = e->text().trimmed().toLongLong(&ok);
    if (!ok || v < lo || v > hi) {
        platform::ShowMessage("Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".",
                              "Tarlon", kMsgOk | kMsgIconExclamation);
        e->setFocus();
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

void CTableDialog::DDX_Check(bool save, int id, int& value) {
    if (save) value = IsDlgButtonChecked(id) ? 1 : 0;
    else CheckDlgButton(id, value != 0);
}

void CTableDialog::DDX_CBIndex(bool save, int id, int& value) {
    if (save) value = GetCurSel(id);
    else SetCurSel(id, value);
}

void CTableDialog::SetProgressRange(int id, int lo, int hi) {
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(id))) bar->setRange(lo, std::max(lo, hi));
}

void CTableDialog::SetProgressPos(int id, int pos) {
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(id))) bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
}

// test seam: the progress bar's position, for inspection
int CTableDialog::GetProgressPos(int id) const {
    const auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(id));
    return bar ? bar->value() : -1;
}

void CTableDialog::DDX_Radio(bool save, int firstId, int lastId, int& value) {
    if (save) {
        value = -1;
        for (int id = firstId; id <= lastId; ++id) {
            if (IsDlgButtonChecked(id)) {
                value = id - firstId;
                break;
            }
        }
    } else {
        for (int id = firstId; id <= lastId; ++id) CheckDlgButton(id, id - firstId == value);
    }
}

}  // namespace platform
