// The keyboard rules every table-built dialog shares: Enter presses the default button (the OK
// command's, or the button that reads OK), a focused push button takes Enter itself, a dialog
// without OK gets Enter as OnOK, and the focus opens in the first field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <span>
#include <string>
#include <vector>

#include "platform/dialogtable.h"

namespace {

using platform::ControlSpec;
using platform::Ctl;
using platform::IDC_STATIC;

class KeyDialog : public platform::CTableDialog {
public:
    explicit KeyDialog(std::span<const ControlSpec> table, int focusOnInit = 0)
        : table_(table), focusOnInit_(focusOnInit) {}
    bool Open() { return CreateWindowFromTable(table_, "Keys", 160, 80); }
    void Enter(QWidget* target) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target ? target : this, &enter);
    }
    std::vector<int> clicked;
    int oks = 0;

protected:
    bool OnInitDialog() override {
        if (focusOnInit_ != 0) GetDlgItem(focusOnInit_)->setFocus();
        return true;
    }
    void OnCommand(int id, int code) override {
        if (code == platform::BN_CLICKED) clicked.push_back(id);
    }
    void OnOK() override { ++oks; }

private:
    std::span<const ControlSpec> table_;
    int focusOnInit_;
};

const ControlSpec kWithOkCommand[] = {
    {10, Ctl::Button, "Label", 5, 5, 40, 12},
    {11, Ctl::Edit, "", 50, 5, 40, 12},
    {12, Ctl::Edit, "", 50, 20, 40, 12},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 5, 60, 40, 12},
    {platform::IDOK, Ctl::Button, "OK", 50, 60, 40, 12},
};
const ControlSpec kWithOkText[] = {
    {IDC_STATIC, Ctl::Static, "CV", 5, 5, 40, 12},
    {20, Ctl::Check, "Fixed", 5, 20, 40, 12},
    {21, Ctl::Edit, "", 50, 5, 40, 12},
    {850, Ctl::Button, "&OK", 5, 60, 40, 12},
    {platform::IDCANCEL, Ctl::Button, "Cancel", 50, 60, 40, 12},
};
const ControlSpec kWithoutOk[] = {
    {30, Ctl::Button, "Restore", 5, 5, 40, 12},
    {31, Ctl::Radio, "Linear", 5, 20, 40, 12},
    {32, Ctl::Radio, "Log", 5, 35, 40, 12},
};

class DialogTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_document";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

TEST_F(DialogTableTest, DefaultButtonAndFirstFieldComeFromTheTable) {
    struct Case {
        const char* name;
        std::span<const ControlSpec> table;
        int defaultButton, firstField;
    };
    const Case cases[] = {
        {"OK command", kWithOkCommand, platform::IDOK, 11},
        {"button reading OK", kWithOkText, 850, 21},
        {"no OK, no edit box", kWithoutOk, 0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDialog dlg(c.table);
        dlg.Open();
        EXPECT_EQ(dlg.DefaultButtonId(), c.defaultButton);
        EXPECT_EQ(dlg.FirstFieldId(), c.firstField);
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.firstField));
        // Enter where the focus is: the default button, or OnOK without one.
        dlg.Enter(dlg.focusWidget());
        if (c.defaultButton != 0) {
            EXPECT_EQ(dlg.clicked, std::vector<int>{c.defaultButton});
            EXPECT_EQ(dlg.oks, 0);
        } else {
            EXPECT_TRUE(dlg.clicked.empty());
            EXPECT_EQ(dlg.oks, 1);
        }
    }
}

TEST_F(DialogTableTest, FocusedButtonTakesEnterAndEveryOpeningStartsInTheFirstField) {
    KeyDialog dlg(kWithOkCommand);
    dlg.Open();
    auto* first = qobject_cast<QLineEdit*>(dlg.GetDlgItem(11));
    ASSERT_NE(first, nullptr);
    // Typing replaces what the box shows.
    first->setText(QStringLiteral("2.5"));
    dlg.DestroyWindow();
    dlg.Open();
    EXPECT_EQ(dlg.focusWidget(), first);
    EXPECT_EQ(first->selectedText(), QStringLiteral("2.5"));

    dlg.GetDlgItem(platform::IDCANCEL)->setFocus();
    dlg.Enter(dlg.GetDlgItem(platform::IDCANCEL));
    EXPECT_EQ(dlg.clicked, std::vector<int>{platform::IDCANCEL});

    // A dialog that places the focus itself keeps it there.
    KeyDialog placed(kWithOkCommand, 12);
    placed.Open();
    EXPECT_EQ(placed.focusWidget(), placed.GetDlgItem(12));
}

class SizedDialog : public platform::CTableDialog {
public:
    explicit SizedDialog(std::span<const ControlSpec> table) : table_(table) {}
    bool Open(const char* caption = "Limits") { return CreateWindowFromTable(table_, caption, 120, 60); }

private:
    std::span<const ControlSpec> table_;
};

// A label too narrow for its text, its edit and a button on its row, inside a group, with a
// check box on the row below and a button right of the group.
const ControlSpec kNarrowRow[] = {
    {IDC_STATIC, Ctl::Group, "Range", 2, 2, 80, 40},
    {IDC_STATIC, Ctl::Static, "Lower X Limit of the range shown:", 6, 12, 20, 9},
    {40, Ctl::Edit, "", 28, 12, 30, 12},
    {41, Ctl::Button, "Set", 60, 12, 18, 12},
    {42, Ctl::Check, "Fixed", 6, 28, 40, 10},
    {43, Ctl::Button, "Help", 86, 6, 30, 12},
};

TEST_F(DialogTableTest, ANarrowLabelGrowsToItsTextAndPushesItsRowAndGroupAlong) {
    SizedDialog dialog(kNarrowRow);
    dialog.Open();
    auto* label = dialog.findChildren<QLabel*>().front();
    const int need = QFontMetrics(label->font()).horizontalAdvance(label->text());
    ASSERT_GT(need, platform::DluX(20));  // the case: the template's box is too narrow
    EXPECT_GE(label->width(), need);
    const int grown = label->width() - platform::DluX(20);
    // The row moves right by the same amount and keeps its gaps; the row below stays.
    EXPECT_EQ(dialog.GetDlgItem(40)->x(), platform::DluX(28) + grown);
    EXPECT_EQ(dialog.GetDlgItem(41)->x(), platform::DluX(60) + grown);
    EXPECT_EQ(dialog.GetDlgItem(42)->x(), platform::DluX(6));
    // The group holding the row widens to hold it (the button grew to its text as well), what is
    // right of the group moves as far as the group grew, the dialog holds all.
    auto* group = dialog.findChildren<QGroupBox*>().front();
    const QRect button = dialog.GetDlgItem(41)->geometry();
    EXPECT_GE(button.width(), QFontMetrics(dialog.GetDlgItem(41)->font()).horizontalAdvance("Set"));
    EXPECT_GT(group->geometry().right(), button.right());
    EXPECT_LE(group->geometry().right(), button.right() + platform::DluX(4));
    EXPECT_EQ(dialog.GetDlgItem(43)->x() - platform::DluX(86), group->width() - platform::DluX(80));
    EXPECT_GE(dialog.width(), dialog.GetDlgItem(43)->geometry().right() + platform::DluX(4));

    // A long title widens the dialog to its title bar; a short one leaves the template's width.
    SizedDialog titled(kNarrowRow);
    const char* title = "Analyze One Cell Cycle with a title far longer than this small dialog";
    titled.Open(title);
    EXPECT_GE(titled.width(), platform::TitleBarWidth(QString::fromLatin1(title)));
    EXPECT_GT(titled.width(), dialog.width());
}

}  // namespace
