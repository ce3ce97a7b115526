// Every dialog template of the program laid out in the fonts of this system: no label, check box,
// option button, push button or group title is narrower than its text, every control stays inside
// its dialog, controls that were apart in the template stay apart, the title fits the title bar,
// and the dialog fits a 1024 x 768 screen. With TARLON_SHOT_DIR set the dialogs are also saved as pictures there (run under a real
// window system to look at them).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/dialogtable.h"
#include "support/qtapp.h"

namespace {

using platform::ControlSpec;
using platform::Ctl;
using platform::DluX;
using platform::DluY;

class LaidOut : public platform::CTableDialog {
public:
    bool Open(const platform::DialogTemplate& t) { return CreateWindowFromTable(t.table(), t.caption, t.widthDlu, t.heightDlu); }
};

// What a control's text takes across, measured here from the font and the style's parts.
int TextWidth(QWidget* w) {
    const QFontMetrics fm(w->font());
    auto advance = [&fm](QString text) {
        text.remove(QLatin1Char('&'));
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
        return widest;
    };
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().isEmpty()) return 0;  // nothing to show
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return advance(c->text()) + w->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
               w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    if (auto* r = qobject_cast<QRadioButton*>(w))
        return advance(r->text()) + w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
               w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    if (auto* b = qobject_cast<QPushButton*>(w)) return advance(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return advance(g->title());
    return 0;
}

// A label's text shows whole: on one line it fits across; wrapped, its longest word fits across
// and its lines fit down.
bool LabelShowsItsText(QLabel* l, std::string& why) {
    const QFontMetrics fm(l->font());
    if (!l->wordWrap()) {
        const int need = fm.horizontalAdvance(l->text());
        why = std::to_string(need) + " > " + std::to_string(l->width());
        return need <= l->width();
    }
    for (const QString& word : l->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (fm.horizontalAdvance(word) > l->width()) {
            why = "word \"" + word.toStdString() + "\" wider than " + std::to_string(l->width());
            return false;
        }
    }
    const QRect lines = fm.boundingRect(QRect(0, 0, l->width(), 100000), Qt::TextWordWrap, l->text());
    why = "lines take " + std::to_string(lines.height()) + " > " + std::to_string(l->height());
    return lines.height() <= l->height();
}

TEST(DialogLayout, EveryTemplateShowsItsTextsWholeInThisSystemsFont) {
    testsupport::EnsureQApplication();
    const std::vector<platform::DialogTemplate>& all = platform::DialogTemplates();
    // The dialogs users named as cut off are among those laid out.
    std::set<std::string> captions;
    for (const platform::DialogTemplate& t : all) captions.insert(t.caption);
    for (const char* c : {"TS", "Labels", "Display", "Print Options", "Batch Fitting Options", "Exclude Region",
                          "Close All Previous Windows Dialog", "Analyze One Cell Cycle", "Added Apoptotic Peak",
                          "Revise Confidence Logic", "Axis Scale", "Annotation"})
        EXPECT_TRUE(captions.count(c)) << c;

    const char* shots = std::getenv("TARLON_SHOT_DIR");
    for (const platform::DialogTemplate& t : all) {
        SCOPED_TRACE(t.caption);
        LaidOut dialog;
        dialog.Open(t);
        const QRect inside(QPoint(0, 0), dialog.size());
        EXPECT_GE(dialog.width(), platform::TitleBarWidth(QString::fromLatin1(t.caption)));
        // Whole in the work area of a 1024 x 768 screen, with the window's frame and title bar.
        EXPECT_LE(dialog.width(), 1024 - 16);
        EXPECT_LE(dialog.height(), 768 - 48);

        const std::span<const ControlSpec> table = t.table();
        std::vector<QWidget*> widgets;
        for (QObject* o : dialog.children())
            if (auto* w = qobject_cast<QWidget*>(o)) widgets.push_back(w);
        ASSERT_EQ(widgets.size(), table.size());  // built in the table's order
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            QWidget* w = widgets[i];
            const std::string what = table[i].text ? table[i].text : "";
            EXPECT_TRUE(inside.contains(w->geometry())) << what;
            if (auto* l = qobject_cast<QLabel*>(w)) {
                std::string why;
                EXPECT_TRUE(LabelShowsItsText(l, why)) << what << ": " << why;
            } else {
                EXPECT_LE(TextWidth(w), w->width()) << what;
            }
            // Apart in the template, apart on the screen.
            const QRect a(DluX(table[i].x), DluY(table[i].y), DluX(table[i].w), DluY(table[i].h));
            // Inside a group box in the template, inside it on the screen.
            if (table[i].kind == Ctl::Group) {
                for (std::size_t j = 0; j < widgets.size(); ++j) {
                    const QRect b(DluX(table[j].x), DluY(table[j].y), DluX(table[j].w), DluY(table[j].h));
                    if (j == i || table[j].kind == Ctl::Group || !a.contains(b)) continue;
                    EXPECT_TRUE(w->geometry().contains(widgets[j]->geometry()))
                        << (table[j].text ? table[j].text : "") << " (id " << table[j].id << ") outside group " << what;
                }
            }
            for (std::size_t j = i + 1; j < widgets.size(); ++j) {
                if (table[i].kind == Ctl::DropList || table[j].kind == Ctl::DropList) continue;  // their lists drop
                const QRect b(DluX(table[j].x), DluY(table[j].y), DluX(table[j].w), DluY(table[j].h));
                if (!a.intersects(b)) {
                    EXPECT_FALSE(w->geometry().intersects(widgets[j]->geometry()))
                        << what << " and " << (table[j].text ? table[j].text : "");
                }
            }
        }
        if (shots != nullptr) {
            QString name = QString::fromLatin1(t.caption);
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
            dialog.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(name + QStringLiteral(".png")));
        }
    }
}

}  // namespace
