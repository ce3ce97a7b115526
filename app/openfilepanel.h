// The file-open dialog of File, Open: the non-native file dialog with the program's panel below
// it, where the user picks an autofit mode for the chosen files and whether the gating protocol
// is reset.
#pragma once

#include <QFileDialog>

#include <string>
#include <vector>

class QCheckBox;
class QPushButton;

// 0 none, 7 "User's batch Autofit", 8 "Future mode Autofit" (g_bRTQuickFitEnable, in
// appglobals.h, is 1 while "Future mode Autofit" is chosen).
extern int g_nAutofitMode;

// Control ids of the panel.
constexpr int IDC_RESET_PROTOCOL = 1080;
constexpr int IDC_USER_BATCH_AUTOFIT = 1140;
constexpr int IDC_FUTURE_MODE_AUTOFIT = 1141;
constexpr int IDC_AUTOFIT_HELP = 11094;

// The panel's buttons act at once on the globals; the end of the dialog does not undo them.
class CAutofitModePanel : public QWidget {
public:
    explicit CAutofitModePanel(QWidget* parent = nullptr);
    // The dialog opens: "Reset Protocol" always starts cleared.
    void OnInitDialog();
    void OnResetProtocol();
    void OnUserBatchAutofit();
    void OnFutureModeAutofit();
    void OnHelp();
    // The autofit modes serve the batch; without it they are greyed.
    void SetAutofitModesAvailable(bool available);
    // test seam: the reset box, driven as a user clicks
    QCheckBox* ResetBox() const { return reset_; }
    // test seam: the mode button, driven as a user clicks
    QPushButton* UserButton() const { return user_; }
    // test seam: the mode button, driven as a user clicks
    QPushButton* FutureButton() const { return future_; }

private:
    QCheckBox* reset_;
    QPushButton* user_;
    QPushButton* future_;
};

class CSpecialFileDialog : public QFileDialog {
public:
    // Existing files (several when `multiple`) under the nine file-type filters, starting in
    // `folder` with the filter of index `filter`.
    CSpecialFileDialog(QWidget* parent, const QString& folder, const QStringList& filters, int filter, bool multiple);
    CAutofitModePanel* Panel() const { return panel_; }
    // The files chosen: those picked in the list where the name field could not hold them, else
    // the dialog's own.
    QStringList ChosenFiles() const { return picked_.isEmpty() ? selectedFiles() : picked_; }

protected:
    void accept() override;

private:
    QStringList PickedInList() const;

    CAutofitModePanel* panel_;
    QStringList picked_;
};

// What the user chose: the files (full paths, all of them: the batch counts them, skips the
// missing ones and lists the first 600 found) and the filter's index; no files when cancelled.
struct OpenFileChoice {
    std::vector<std::string> files;
    int filter = -1;
};
// Runs the dialog modally. With `multiple` false it asks for one file and greys the autofit
// modes (they serve a batch).
OpenFileChoice ChooseDataFiles(QWidget* parent, const QString& folder, const QStringList& filters, int filter,
                               bool multiple);
