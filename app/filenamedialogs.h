// The dialogs that ask for the name of a file the program is about to write, in a folder the
// settings fix: statistics exports, pictures, saved analyses and gating protocols.
//
// The three list dialogs show the files already in the folder with their extension; the
// protocol dialog has only the folder and the name. None lets the user change the folder. Each
// reports through its acceptance flag: 1 from construction until its OK has stored the choice.
#pragma once

#include "engine/pathtext.h"
#include <QDialog>

#include <string>

// g_bPictureDlgCancelled, g_strPictureName and g_strChosenFileName (also set by the saved-analysis
// and protocol dialogs) belong to the picture exports.
#include "view/tarlonview.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

extern int g_bExcelDlgCancelled;
extern int g_bTrlnDlgCancelled;
extern int g_bProtocolDlgCancelled;
extern PathText g_szTrlnFileName;
extern PathText g_szProtocolSavePath;
extern std::string g_strProtocolName;     // proposed to the protocol dialog

// Control ids.
constexpr int IDC_FILE_HIDDEN_LIST = 615;
constexpr int IDC_FILE_LIST = 616;
constexpr int IDC_FILE_HIDDEN_NAME = 617;
constexpr int IDC_PICTURE_TYPE = 1174;

// Why a typed name cannot be used, or empty when it can: empty, a folder separator, "..", or
// longer than `maxLength` characters.
std::string FileNameProblem(const std::string& name, std::size_t maxLength);

// The shared part: folder field, name field, OK and Cancel; the list dialogs add the file list.
class CFileNameDialog : public QDialog {
public:
    int DoModal();
    // Sets up the dialog as it opens; false when it closes at once as cancelled (missing
    // folder, message shown).
    bool OnInitDialog();
    // The user's OK: true when the name was accepted and the dialog closes.
    bool OnOK();

    // The controls, for the user and for tests.
    // test seam: the name field, driven as a user types
    QLineEdit* NameEdit() const { return nameEdit_; }
    // test seam: the file list, driven as a user clicks
    QListWidget* FileList() const { return list_; }
    // A click on an entry (-1: beside the entries), and a double click on an entry.
    void ClickEntry(int row);
    void DoubleClickEntry(int row);
    // The folder the name is written into.
    // test seam: the folder written into, for inspection
    const std::string& Folder() const { return folder_; }

protected:
    struct Kind {
        const char* caption;
        const char* folderGroup;
        const char* nameGroup;
        int folderId, nameId;
        bool hasList;
    };
    CFileNameDialog(const Kind& kind, std::string folder, std::string extension, const std::string& proposed,
                    int* acceptedFlag, QWidget* parent);

    // The name with the dialog's extension added when it does not end in it (case ignored).
    std::string WithExtension(const std::string& name) const;
    // Asks before an existing file is replaced; true to go on. `shown` is what the question names.
    static bool MayReplace(const std::string& path, const std::string& shown);
    std::string PathOf(const std::string& fileName) const;
    // Lists the folder's files with the extension again.
    void Relist();
    void SetExtension(std::string extension) { extension_ = std::move(extension); }
    // The dialog's own acceptance: stores the choice, or false keeps it open (its message
    // shown). The acceptance flag is cleared by OnOK once the choice is stored.
    virtual bool Accept(const std::string& name) = 0;

private:
    std::string folder_;
    std::string extension_;  // upper case, without the dot
    int* accepted_;  // 1 until OnOK has stored the choice
    std::string picked_;
    QLineEdit* folderEdit_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool hasList_;

protected:
    QWidget* extraBox_ = nullptr;  // where a dialog puts controls of its own
};

// Statistics export name, in the statistics folder; the files are appended to, so no question.
// Each of the three statistics files has its own: the cell-cycle rows' dialog proposes the
// cell-cycle file's name, a region export's dialog the name of its region file, and OK makes the
// chosen name that file's only.
class CExportExcelDlg : public CFileNameDialog {
public:
    explicit CExportExcelDlg(StatsFileKind which = StatsFileKind::CellCycle, QWidget* parent = nullptr);

protected:
    bool Accept(const std::string& name) override;

private:
    StatsFileKind which_;
};

// Picture name and type, for an export into any of the three picture folders: it proposes that
// export's name and type, and OK leaves the settings alone: the export takes the type from the
// chosen name's extension. The report picture is always a PCX, so its type list is fixed.
class CExportPictureDlg : public CFileNameDialog {
public:
    CExportPictureDlg(const std::string& folder, const std::string& proposed, int type, QWidget* parent = nullptr);
    // Choosing a type in the list (index 0..8) lists that type's files.
    void OnSelChangePictureType(int index);
    // test seam: the type list, for inspection
    QComboBox* TypeList() const { return types_; }
    // The accepted file's path.
    const std::string& Path() const { return path_; }

protected:
    bool Accept(const std::string& name) override;

private:
    QComboBox* types_ = nullptr;
    std::string path_;
};

// Saved-analysis name, in the given folder (the one the document came from, or the
// saved-analysis folder). The accepted path is Path().
class CExportTrlnDlg : public CFileNameDialog {
public:
    CExportTrlnDlg(const std::string& folder, const std::string& proposed, QWidget* parent = nullptr);
    const std::string& Path() const { return path_; }

protected:
    bool Accept(const std::string& name) override;

private:
    std::string path_;
};

// Gating protocol name, in the protocol folder.
class CExportProDlg : public CFileNameDialog {
public:
    explicit CExportProDlg(QWidget* parent = nullptr);

protected:
    bool Accept(const std::string& name) override;
};
