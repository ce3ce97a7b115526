#include "app/openfilepanel.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "app/appglobals.h"
#include "app/dataload.h"
#include "app/futuremodeautofitdialog.h"

int g_nAutofitMode = 0;

CAutofitModePanel::CAutofitModePanel(QWidget* parent) : QWidget(parent) {
    auto* group = new QGroupBox(QStringLiteral("Autofit Mode"), this);
    reset_ = new QCheckBox(QStringLiteral("Reset Protocol"), group);
    reset_->setObjectName(QString::number(IDC_RESET_PROTOCOL));
    user_ = new QPushButton(QStringLiteral("User's batch Autofit"), group);
    user_->setObjectName(QString::number(IDC_USER_BATCH_AUTOFIT));
    future_ = new QPushButton(QStringLiteral("Future mode Autofit"), group);
    future_->setObjectName(QString::number(IDC_FUTURE_MODE_AUTOFIT));
    // The two modes look like radio buttons but both can be off: each is a latching button.
    user_->setCheckable(true);
    future_->setCheckable(true);
    auto* help = new QPushButton(QStringLiteral("Help"), group);
    help->setObjectName(QString::number(IDC_AUTOFIT_HELP));
    // Enter in the dialog is Open. A dialog's push button takes the focus when clicked and then
    // takes Enter for itself: a mode pressed and then Enter for Open turned the mode off again,
    // and the picked files were opened without their batch, only the first one, with no word.
    // A click leaves the focus where the files were picked; Tab still reaches the buttons, and
    // the space bar presses them.
    for (QPushButton* button : {user_, future_, help}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    auto* icon = new QLabel(group);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(24, 24));
    auto* row = new QHBoxLayout(group);
    row->addWidget(icon);
    row->addWidget(reset_);
    row->addWidget(user_);
    row->addWidget(future_);
    row->addStretch(1);
    row->addWidget(help);
    (new QHBoxLayout(this))->addWidget(group);
    user_->setChecked(g_nAutofitMode == 7);
    future_->setChecked(g_nAutofitMode == 8);
    // The buttons' own toggling is replaced by the panel's rules.
    QObject::connect(reset_, &QCheckBox::clicked, this, [this] { OnResetProtocol(); });
    QObject::connect(user_, &QPushButton::clicked, this, [this] { OnUserBatchAutofit(); });
    QObject::connect(future_, &QPushButton::clicked, this, [this] { OnFutureModeAutofit(); });
    QObject::connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
}

void CAutofitModePanel::SetAutofitModesAvailable(bool available) {
    user_->setEnabled(available);
    future_->setEnabled(available);
}

void CAutofitModePanel::OnInitDialog() {
    g_bResetProtocol = 0;
    reset_->setChecked(false);
}

void CAutofitModePanel::OnResetProtocol() {
    g_bResetProtocol = g_bResetProtocol ? 0 : 1;
    reset_->setChecked(g_bResetProtocol != 0);
}

void CAutofitModePanel::OnUserBatchAutofit() {
    g_bRTQuickFitEnable = 0;
    g_nAutofitMode = g_nAutofitMode == 7 ? 0 : 7;
    user_->setChecked(g_nAutofitMode == 7);
    future_->setChecked(false);
}

void CAutofitModePanel::OnFutureModeAutofit() {
    if (g_nAutofitMode == 8) {
        g_nAutofitMode = 0;
        g_bRTQuickFitEnable = 0;
    } else {
        g_nAutofitMode = 8;
        g_bRTQuickFitEnable = 1;
    }
    future_->setChecked(g_nAutofitMode == 8);
    user_->setChecked(false);
}

void CAutofitModePanel::OnHelp() {
    // "Batch Mode Fit" explains the two modes.
    CFutureModeAutofitDialog dlg(this);
    dlg.DoModal();
}

namespace {

// The list of names the dialog offers while a file name is typed is a popup, and a click outside
// a popup only closes it. A click on one of the dialog's buttons is the user's choice all the
// same: the list closes and the button takes the click.
class ClickThroughNameList : public QObject {
public:
    ClickThroughNameList(QWidget* list, QWidget* dialog) : QObject(list), list_(list), dialog_(dialog) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !list_->isVisible()) return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (list_->rect().contains(list_->mapFromGlobal(at))) return false;
        for (QAbstractButton* button : dialog_->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || !button->isEnabled() || !button->rect().contains(button->mapFromGlobal(at)))
                continue;
            list_->hide();
            // After the press is done with, as a click is taken when the button is released.
            QTimer::singleShot(0, button, [button = QPointer<QAbstractButton>(button)] {
                if (button && button->isEnabled()) button->click();
            });
            return true;
        }
        return false;
    }

private:
    QWidget* list_;
    QWidget* dialog_;
};

}  // namespace

CSpecialFileDialog::CSpecialFileDialog(QWidget* parent, const QString& folder, const QStringList& filters, int filter,
                                       bool multiple)
    : QFileDialog(parent, QStringLiteral("Open"), folder) {
    // Our own controls need the dialog Qt draws; a native one has no room for them.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    setNameFilters(filters);
    if (filter >= 0 && filter < filters.size()) selectNameFilter(filters[filter]);
    panel_ = new CAutofitModePanel(this);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(panel_, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (layout() != nullptr) {
        layout()->addWidget(panel_);
    }
    panel_->OnInitDialog();
    panel_->SetAutofitModesAvailable(multiple);
    // Installed after the list's own handling, so it sees the click first.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); name && name->completer()) {
        QWidget* list = name->completer()->popup();
        list->installEventFilter(new ClickThroughNameList(list, this));
    }
}

QStringList CSpecialFileDialog::PickedInList() const {
    QStringList files;
    for (const char* name : {"treeView", "listView"}) {
        const auto* view = findChild<QAbstractItemView*>(QLatin1String(name));
        if (view == nullptr || !view->isVisible() || view->selectionModel() == nullptr) continue;
        for (const QModelIndex& row : view->selectionModel()->selectedRows()) {
            const QString path = row.data(QFileSystemModel::FilePathRole).toString();
            if (!path.isEmpty() && QFileInfo(path).isFile()) files.push_back(path);
        }
    }
    return files;
}

void CSpecialFileDialog::accept() {
    // Qt writes the list's picks into the name field, several names each in quotes, and reads the
    // field back into the picks as it changes. A name that itself begins with a quote (or holds a
    // line break) cannot be written there: Qt's reading of the field names the folder, picks it
    // beside the files, and Open only went into that folder and emptied the field. What is picked
    // in the list is then opened as it is, files only.
    picked_.clear();
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QStringList files = PickedInList();
    const bool unwritable = std::any_of(files.begin(), files.end(), [](const QString& f) {
        const QString n = QFileInfo(f).fileName();
        return n.startsWith(QLatin1Char('"')) || n.contains(QLatin1Char('\n')) || n.contains(QLatin1Char('\r'));
    });
    if (!files.isEmpty() && (unwritable || (name != nullptr && name->text().trimmed().isEmpty()))) {
        if (fileMode() != QFileDialog::ExistingFiles) files = files.mid(0, 1);
        picked_ = files;
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

OpenFileChoice ChooseDataFiles(QWidget* parent, const QString& folder, const QStringList& filters, int filter,
                               bool multiple) {
    CSpecialFileDialog dialog(parent, folder, filters, filter, multiple);
    OpenFileChoice out;
    if (dialog.exec() != QDialog::Accepted) return out;
    for (const QString& f : dialog.ChosenFiles()) out.files.push_back(f.toLocal8Bit().toStdString());
    out.filter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return out;
}
