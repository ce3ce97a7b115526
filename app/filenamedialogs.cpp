/*
 * Asks for the name under which an export, a saved analysis or a protocol is to be written, and
 * joins it to a folder the user cannot change. A base dialog builds the controls, lists matching
 * files and runs the modal loop; its OnOK hands the typed text to the derived class's Accept,
 * which checks it, asks about replacing where needed and stores the result in globals, application
 * fields or the dialog's own path. The cancelled flag drops to 0 only after Accept returns true,
 * so callers read it after DoModal.
 */
#include "app/filenamedialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "engine/arrays.h"
#include "platform/messagebox.h"

// The flags start at 1, so code that reads one before its dialog was ever opened sees a cancelled
// dialog.
int g_bExcelDlgCancelled = 1;
int g_bTrlnDlgCancelled = 1;
int g_bProtocolDlgCancelled = 1;
// Receives the bare file name with its extension; the full path stays in the dialog. The protocol
// field below gets the full path instead.
PathText g_szTrlnFileName;
PathText g_szProtocolSavePath;
std::string g_strProtocolName;

namespace {

// Runs parallel to kPictureTypes: the same index must mean the same format in both, and a picture
// type is that index plus 1, so type 6 is index 5, PNG. The 0..8 and 1..9 range tests further down
// depend on there being nine entries.
constexpr const char* kPictureExtensions[9] = {"BMP", "CLP", "JPG", "PCT", "PCX", "PNG", "PSD", "TIF", "WMF"};
constexpr const char* kPictureTypes[9] = {
    "BMP Uncompressed (*.bmp)", "CLP (*.clp)", "Progressive JPEG (*.jpg)", "PCT (*.pct)", "PCX (*.pcx)",
    "PNG (*.png)", "PSD (*.psd)", "Tiff PackBits (*.tif)", "Windows metafile (*.wmf)"};
// Every name and path the dialogs hand on lives in a 260-character field.
constexpr std::size_t kPathField = 259;

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 0x7F become where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWithNoCase(const std::string& name, const std::string& tail) {
    // The size test comes first because the subtraction would wrap around for a name shorter than
    // the tail.
    return name.size() >= tail.size() && Upper(name.substr(name.size() - tail.size())) == Upper(tail);
}

// Refuses a name with its message; true when it may be used.
bool NameUsable(const std::string& name, std::size_t maxLength) {
    const std::string problem = FileNameProblem(name, maxLength);
    if (problem.empty()) return true;
    platform::ShowMessage(problem, "Tarlon", kMsgOk | kMsgIconExclamation);
    return false;
}

// Refuses a path that does not fit the 260-character fields it is handed on in.
bool PathFits(const std::string& path) {
    if (path.size() <= kPathField) return true;
    platform::ShowMessage("The path \"" + path + "\" is too long: at most " + std::to_string(kPathField) + " characters.",
                          "Tarlon", kMsgOk | kMsgIconExclamation);
    return false;
}

}  // namespace

// The checks run from empty to too long and the first that fails supplies the message. Names of
// spaces alone count as empty, two dots in a row are refused anywhere ("a..b" too), and control
// characters share the separator message. The length is counted in bytes, as the char fields hold
// it, and a name of exactly maxLength passes.
std::string FileNameProblem(const std::string& name, std::size_t maxLength) {
    if (name.empty() || name.find_first_not_of(' ') == std::string::npos) return "Please type a file name.";
    if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos ||
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        return "The name \"" + name + "\" cannot be used: a file name may not contain /, \\ or \"..\".";
    }
    if (name.size() > maxLength) {
        return "The name \"" + name + "\" is too long: at most " + std::to_string(maxLength) + " characters.";
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// The shared dialog
// ---------------------------------------------------------------------------------------------

CFileNameDialog::CFileNameDialog(const Kind& kind, std::string folder, std::string extension, const std::string& proposed,
                                 int* acceptedFlag, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)), extension_(std::move(extension)), accepted_(acceptedFlag),
      picked_(proposed), hasList_(kind.hasList) {
    *accepted_ = 1;
    setWindowTitle(QString::fromLatin1(kind.caption));
    auto* layout = new QVBoxLayout(this);
    if (hasList_) {
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("616"));
        list_->setViewMode(QListView::ListMode);
        // Sorting makes a row number valid only until the list is filled again, so the click
        // handlers turn it into text at once.
        list_->setSortingEnabled(true);
        layout->addWidget(list_, 1);
        QObject::connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ClickEntry(list_->row(item)); });
        QObject::connect(list_, &QListWidget::itemDoubleClicked, this,
                         [this](QListWidgetItem* item) { DoubleClickEntry(list_->row(item)); });
    }
    auto* folderBox = new QGroupBox(QString::fromLatin1(kind.folderGroup), this);
    folderEdit_ = new QLineEdit(QString::fromStdString(folder_), folderBox);
    folderEdit_->setObjectName(QString::number(kind.folderId));
    folderEdit_->setEnabled(false);
    (new QVBoxLayout(folderBox))->addWidget(folderEdit_);
    auto* nameBox = new QGroupBox(QString::fromLatin1(kind.nameGroup), this);
    nameEdit_ = new QLineEdit(QString::fromStdString(proposed), nameBox);
    nameEdit_->setObjectName(QString::number(kind.nameId));
    // Longer names are refused with a message on OK rather than cut here unseen.
    (new QVBoxLayout(nameBox))->addWidget(nameEdit_);
    layout->addWidget(folderBox);
    layout->addWidget(nameBox);
    // Stays empty here; a derived constructor, which runs after this one, can give it a layout and
    // controls.
    extraBox_ = new QWidget(this);
    layout->addWidget(extraBox_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(hasList_ ? QStringLiteral("Save") : QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // Goes to OnOK rather than straight to QDialog::accept, so a refused name leaves the dialog
    // open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fires only when the text changes, so a proposal that is empty from the start does not
    // disable the button; FileNameProblem catches that case on OK.
    QObject::connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
    resize(740, 420);
}

int CFileNameDialog::DoModal() {
    // The event loop is never entered when the set-up fails, and since OnOK did not run the flag
    // still says cancelled.
    if (!OnInitDialog()) return QDialog::Rejected;
    return exec();
}

bool CFileNameDialog::OnInitDialog() {
    ok_->setEnabled(true);
    // Without a list there is nothing to read from the folder, so its existence is not checked.
    if (!hasList_) return true;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec)) {
        platform::ShowMessage("Directory " + folder_ + " does not exist", "Custom Open File Dialog",
                              kMsgOk | kMsgIconExclamation);
        reject();
        return false;
    }
    Relist();
    return true;
}

void CFileNameDialog::Relist() {
    if (list_ == nullptr) return;
    list_->clear();
    std::error_code ec;
    // The error-code forms keep the walk from throwing: a folder that cannot be opened gives an
    // empty list, and a failing step ends the loop with the entries found so far.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!EndsWithNoCase(name, "." + extension_)) continue;
        // A directory whose own name ends in the extension is listed too, set in brackets to tell
        // it from a file.
        list_->addItem(QString::fromStdString(it->is_directory(ec) ? "[" + name + "]" : name));
    }
}

// picked_ starts as the proposed name and follows each valid click. With row -1 it is left alone,
// so the name field returns to the last pick and whatever was typed since is replaced.
void CFileNameDialog::ClickEntry(int row) {
    if (list_ && row >= 0 && row < list_->count()) {
        picked_ = list_->item(row)->text().toStdString();
    } else {
        // Beside the entries: the last picked entry comes back, or nothing.
        ok_->setEnabled(!picked_.empty());
    }
    nameEdit_->setText(QString::fromStdString(picked_));
}

void CFileNameDialog::DoubleClickEntry(int row) {
    ClickEntry(row);
    OnOK();
}

// Accept must come before the flag is cleared and the dialog closed: when it returns false, the
// flag stays 1 and the user can correct the name.
bool CFileNameDialog::OnOK() {
    if (!Accept(nameEdit_->text().toStdString())) return false;
    *accepted_ = 0;
    accept();
    return true;
}

// With extension XLS, "run" becomes "run.XLS" while "run.xls" is returned as typed.
std::string CFileNameDialog::WithExtension(const std::string& name) const {
    return EndsWithNoCase(name, "." + extension_) ? name : name + "." + extension_;
}

std::string CFileNameDialog::PathOf(const std::string& fileName) const {
    // Returning early for an empty folder also protects the back() call below, which is undefined
    // on an empty string. Otherwise exactly one slash joins the parts: "/data" and "/data/" both
    // give "/data/a.PRO".
    if (folder_.empty()) return fileName;
    return folder_.back() == '/' ? folder_ + fileName : folder_ + "/" + fileName;
}

// Only the OK answer goes on. Any other makes the calling Accept fail, so the dialog stays open
// for another name.
bool CFileNameDialog::MayReplace(const std::string& path, const std::string& shown) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    return platform::ShowMessage(shown + " already exists.\nDo you want to replace it?", "Tarlon",
                                 kMsgOkCancel | kMsgIconExclamation) == kAnswerOk;
}

// ---------------------------------------------------------------------------------------------
// The four dialogs
// ---------------------------------------------------------------------------------------------

namespace {

// The name field and the path of one of the statistics files.
struct StatsFileFields {
    char* name;
    // Size of the whole array with its terminator, so the longest name that fits is one shorter.
    std::size_t size;
    std::string* path;
};

// Hands out pointers into the application object, so writing through them changes its settings
// directly. The sizes have to be taken here, where the members are still arrays; sizeof on the
// char pointer in the result would give the pointer's size.
StatsFileFields FieldsOf(StatsFileKind which) {
    CTarlonApp& app = TarlonApp();
    switch (which) {
        case StatsFileKind::Region1P:
            return {app.m_szExport1PFileName, sizeof app.m_szExport1PFileName, &app.m_strExport1PPath};
        case StatsFileKind::Region2P:
            return {app.m_szExport2PFileName, sizeof app.m_szExport2PFileName, &app.m_strExport2PPath};
        case StatsFileKind::CellCycle: break;
    }
    // The cell-cycle case leaves the switch to arrive here, which also gives any other value a
    // defined result.
    return {app.m_szExportFileName, sizeof app.m_szExportFileName, &app.m_strExportExcelPath};
}

// strnlen bounds the read to the field even if it holds no terminator.
std::string NameOf(const StatsFileFields& fields) { return std::string(fields.name, ::strnlen(fields.name, fields.size)); }

// The folder its dialog lists.
std::string FolderOf(StatsFileKind which) {
    if (which == StatsFileKind::CellCycle) return std::string(TextView(g_ExportDataDir));
    return CTarlonApp::RegionStatisticsFolder(which == StatsFileKind::Region2P);
}

}  // namespace

// The base is built before which_, so its arguments have to use the parameter and not the member.
CExportExcelDlg::CExportExcelDlg(StatsFileKind which, QWidget* parent)
    : CFileNameDialog({"Open or Save File Dialog", "Excel Path:", "Excel Name:", 1171, 1170, true}, FolderOf(which), "XLS",
                      NameOf(FieldsOf(which)), &g_bExcelDlgCancelled, parent),
      which_(which) {}

bool CExportExcelDlg::Accept(const std::string& name) {
    // The statistics files are appended to: no replacement question.
    const StatsFileFields fields = FieldsOf(which_);
    if (!NameUsable(name, fields.size - 1)) return false;
    // Name and path are stored together after the check, so a refused name leaves both settings as
    // they were.
    TextCopyN(fields.name, fields.size, name);
    *fields.path = PathOf(name);
    return true;
}

namespace {

// The list index of a picture type; the report picture and unknown types show as PCX.
int PictureTypeIndex(int type) { return type >= 1 && type <= 9 ? type - 1 : 4; }

}  // namespace

CExportPictureDlg::CExportPictureDlg(const std::string& folder, const std::string& proposed, int type, QWidget* parent)
    : CFileNameDialog({"Open or Save File Dialog", "Picture Path:", "Picture Name:", 1172, 1173, true}, folder,
                      kPictureExtensions[PictureTypeIndex(type)], proposed, &g_bPictureDlgCancelled, parent) {
    auto* row = new QGridLayout(extraBox_);
    types_ = new QComboBox(extraBox_);
    types_->setObjectName(QString::number(IDC_PICTURE_TYPE));
    for (const char* t : kPictureTypes) types_->addItem(QString::fromLatin1(t));
    types_->setCurrentIndex(PictureTypeIndex(type));
    // Locked for a type outside 1..9, which PictureTypeIndex showed as PCX; OnSelChangePictureType
    // tests the same state and then ignores a choice.
    types_->setEnabled(type >= 1 && type <= 9);
    row->addWidget(new QGroupBox(QStringLiteral("Picture Type:"), extraBox_), 0, 0);
    row->addWidget(types_, 0, 1);
    // The activated signal comes from user choices only, so the setCurrentIndex call in the
    // handler does not trigger it again.
    QObject::connect(types_, &QComboBox::activated, this, [this](int index) { OnSelChangePictureType(index); });
}

void CExportPictureDlg::OnSelChangePictureType(int index) {
    if (index < 0 || index > 8 || !types_->isEnabled()) return;
    types_->setCurrentIndex(index);
    // The extension has to change before Relist, which filters by it.
    SetExtension(kPictureExtensions[index]);
    Relist();
}

bool CExportPictureDlg::Accept(const std::string& name) {
    const int index = types_->currentIndex();
    if (index < 0 || index > 8) {
        platform::ShowMessage("Enter an integer between 0 and 8.", "Tarlon", kMsgOk | kMsgIconExclamation);
        return false;
    }
    CTarlonApp& app = TarlonApp();
    // Set from the list once more, so WithExtension adds the type shown now: at index 5, "plot"
    // becomes "plot.PNG".
    SetExtension(kPictureExtensions[index]);
    const std::string chosen = WithExtension(name);
    const std::string path = PathOf(chosen);
    // The first test covers the name as typed, the second the whole path including an added
    // extension.
    if (!NameUsable(name, sizeof app.m_szPictureName - 1) || !PathFits(path)) return false;
    if (!MayReplace(path, path)) return false;
    // Reached only when every check and the replacement question have passed, so a refusal changes
    // neither the global nor path_.
    g_strChosenFileName = chosen;
    path_ = path;
    return true;
}

CExportTrlnDlg::CExportTrlnDlg(const std::string& folder, const std::string& proposed, QWidget* parent)
    : CFileNameDialog({"Open or Save File Dialog", "Trln Path:", "Trln Name:", 1175, 1176, true}, folder, "TRLN",
                      proposed, &g_bTrlnDlgCancelled, parent) {}

// WithExtension is not used because it would add the upper-case "TRLN" that the list filters by.
// Here "run" becomes "run.Trln" and "run.TRLN" is kept; the list finds both, since it ignores
// case.
bool CExportTrlnDlg::Accept(const std::string& name) {
    // Names the program makes keep its own spelling of the extension.
    const std::string chosen = EndsWithNoCase(name, ".Trln") ? name : name + ".Trln";
    const std::string path = PathOf(chosen);
    if (!NameUsable(name, kPathField) || !PathFits(path)) return false;
    // The question names the file that will be written: in the folder shown.
    if (!MayReplace(path, path)) return false;
    g_strChosenFileName = chosen;
    TextCopy(g_szTrlnFileName, chosen);
    path_ = path;
    return true;
}

// With hasList false the button reads OK instead of Save, and the dialog opens without looking at
// the folder.
CExportProDlg::CExportProDlg(QWidget* parent)
    : CFileNameDialog({"Export Protocol", "Protocol Path:", "Protocol Name:", 1177, 1178, false},
                      std::string(TextView(g_ProtocolDir)), "PRO", g_strProtocolName, &g_bProtocolDlgCancelled,
                      parent) {}

bool CExportProDlg::Accept(const std::string& name) {
    const std::string chosen = WithExtension(name);
    const std::string path = PathOf(chosen);
    if (!NameUsable(name, kPathField) || !PathFits(path)) return false;
    // The question shows only the file name, while the existence test uses the full path.
    if (!MayReplace(path, chosen)) return false;
    g_strChosenFileName = chosen;
    TextCopy(g_szProtocolSavePath, path);
    return true;
}
