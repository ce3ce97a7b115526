// Files written beside their names and moved in when whole. Pages printed to a PDF file on a disk
// that cannot take them, by hand and in a batch: no empty or cut PDF is left and an older print of
// that name stays as it was; what went wrong is said, in a batch in its end message and its log.
// With room on the disk the same prints come out whole. Links and files another user plants
// beside a printed PDF or a saved document never take its bytes nor stop it, and a PDF name of
// any legal length prints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "batchroad.h"
#include "app/filenamedialogs.h"
#include "c-common/printjob.h"
#include "engine/wholefile.h"
#include "gatingtest.h"
#include "platform/folders.h"
#include "res/commands.h"
#include "support/batchchoice.h"
#include "support/dnahistfiles.h"
#include "support/pdfprint.h"
#include "support/smalldisk.h"

using gatingtest::BatchLogLines;
using gatingtest::FileOpen;
using gatingtest::kData;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDiskBytes = 1024 * 1024;

class PrintedPdf : public FileOpen {
protected:
    // Histogram files of the first `count` shared DNA files, outside the small disk.
    std::vector<std::string> Histograms(std::size_t count) {
        fs::create_directories(tmp.file("dna"));
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            const testsupport::SharedDnaFile& f = testsupport::kSharedDnaFiles[i];
            paths.push_back(tmp.file(std::string("dna/") + f.file + ".hst"));
            EXPECT_TRUE(testsupport::WriteDnaHistogramFile(kData + "dna/" + f.file, f.parameter, paths.back())) << f.file;
        }
        return paths;
    }

    // The names in a folder.
    static std::set<std::string> Names(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
    // The names on the small disk.
    std::set<std::string> OnDisk() const { return Names(tmp.file("disk")); }

    // The first shared DNA file opened, one graph to a page, printed by the printer itself.
    void OpenOneGraphAPage() {
        Open(Histograms(1).front());
        ASSERT_NE(Active(), nullptr);
        TarlonApp().m_nGraphPerPage = 1;
        TarlonApp().m_bAltPrintMethod = 0;
    }
    // F5: the current window printed.
    void PrintCurrentWindow() {
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_PRINT_CURRENT_WINDOW));
    }
    // A results folder every user may write, and a file of the user's own elsewhere.
    struct SharedFolder {
        std::string folder, victim, mine = "a file of the user's own\n";
    };
    SharedFolder MakeSharedFolder() {
        SharedFolder s{tmp.file("shared"), tmp.file("mine.txt")};
        fs::create_directories(s.folder);
        fs::permissions(s.folder, fs::perms::all);
        testsupport::WriteFileBytes(s.victim, s.mine);
        return s;
    }

    static bool Whole(const std::string& pdf) { return ccommon::PdfIsWhole(testsupport::ReadFileBytes(pdf)); }
};

// F5 with one graph to a page, on a disk with no room, with 8 KiB left, and with 8 KiB left over
// an older print the user chose to replace: the print is said not written, no file is left at its
// name (or the older one is kept whole) and nothing is left beside it. With room again the same
// printer prints it whole.
TEST_F(PrintedPdf, AByHandPrintTheDiskCannotTakeIsSaidAndLeavesNoCutFile) {
    testsupport::SmallDisk disk(tmp.file("disk"), kDiskBytes);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.why();
    ASSERT_NO_FATAL_FAILURE(OpenOneGraphAPage());
    CTarlonApp& app = TarlonApp();
    const std::string pdf = tmp.file("disk") + "/printed.pdf";
    const std::string older = "%PDF-1.4 an older print\n";
    struct Case {
        const char* what;
        std::size_t left;  // bytes left on the disk; the whole disk: room
        bool olderFile;
    };
    testsupport::PrintToPdf(pdf);
    for (const Case& c : {Case{"no room", 0, false}, Case{"8 KiB left", 8192, false},
                          Case{"8 KiB left, replacing an older print", 8192, true}, Case{"room", kDiskBytes, false}}) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(pdf, ec);
        disk.Free();
        if (c.olderFile) testsupport::WriteFileBytes(pdf, older);
        if (c.left < kDiskBytes) disk.Fill(c.left);
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(PrintCurrentWindow());
        EXPECT_EQ(app.m_nGraphsOnPage, 0);
        if (c.left == kDiskBytes) {
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
            EXPECT_TRUE(Whole(pdf));
            EXPECT_EQ(testsupport::PdfPages(pdf), 1);
            EXPECT_EQ(OnDisk(), (std::set<std::string>{"printed.pdf"}));
            continue;
        }
        ASSERT_GE(boxes.count(), 1u);
        EXPECT_EQ(boxes.last(), pdf + ": the printed pages could not be written: the disk is full." +
                                    (c.olderFile ? " The file keeps what it held before." : ""));
        if (c.olderFile) {
            EXPECT_EQ(testsupport::ReadFileBytes(pdf), older);
            EXPECT_EQ(OnDisk(), (std::set<std::string>{"filler", "printed.pdf"}));
        } else {
            EXPECT_EQ(OnDisk(), std::set<std::string>{"filler"});
        }
    }
    app.m_pPrintJob.reset();
}

// A batch of two files printed three graphs to a page onto a full disk: its part page goes out at
// its end and cannot be written; the end message and the batch log say so, no other message shows
// and no file is left. The same batch with room prints its page whole, without a word.
TEST_F(PrintedPdf, ABatchSaysThePrintTheDiskCouldNotTakeInItsEndMessageAndLog) {
    testsupport::SmallDisk disk(tmp.file("disk"), kDiskBytes);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.why();
    const std::vector<std::string> paths = Histograms(2);
    CTarlonApp& app = TarlonApp();
    const std::string pdf = tmp.file("disk") + "/batch.pdf";
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "room");
        app.m_pPrintJob.reset();
        if (full) disk.Fill(0);
        else disk.Free();
        testsupport::PrintToPdf(pdf);
        testsupport::ChooseAutoFitBatchWithStatistics(tmp.file("stats.xls"));
        g_bBatchGatingPending = 1;
        app.m_bAutoExport[kAutoExportData] = 0;
        app.m_bAutoPrint = 1;
        app.m_bAltPrintMethod = 0;
        app.m_nGraphPerPage = 3;
        boxes.clear();
        app.OpenSelectedFiles(paths, 4);
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(app.m_nGraphsOnPage, 0);
        const std::string said = pdf + ": the printed pages could not be written: the disk is full.";
        if (!full) {
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
            EXPECT_TRUE(Whole(pdf));
            EXPECT_EQ(testsupport::PdfPages(pdf), 1);
            continue;
        }
        ASSERT_EQ(boxes.count(), 1u) << boxes.last();
        EXPECT_NE(boxes.last().find(said), std::string::npos) << boxes.last();
        bool logged = false;
        for (const std::string& line : BatchLogLines()) logged = logged || line.find(said) != std::string::npos;
        EXPECT_TRUE(logged);
        EXPECT_EQ(OnDisk(), std::set<std::string>{"filler"});
    }
    app.m_bAutoPrint = 0;
    app.m_pPrintJob.reset();
}

// Something planted at the names a file may be written under before it is moved in: links to
// another file of the user's and a file of its own, at the names a process could guess (the
// file's name with the process id and a count) and at the first names the program draws.
class PlantedNames {
public:
    PlantedNames(const std::string& target, const std::string& victim) : folder_(fs::path(target).parent_path().string()) {
        const std::string pid = std::to_string(::getpid());
        for (int n = 0; n < 256; ++n) {
            for (const std::string& name :
                 {target + ".tmp-" + pid + "-" + std::to_string(n), folder_ + "/.tarlon.tmp-" + pid + "-" + std::to_string(n)}) {
                if (n % 2 == 0) fs::create_symlink(victim, name);
                else testsupport::WriteFileBytes(name, "planted");
                planted_.insert(name);
            }
        }
        drawn_ = {".tarlon-planted-link", ".tarlon-planted-file"};
        fs::create_symlink(victim, folder_ + "/" + drawn_[0]);
        testsupport::WriteFileBytes(folder_ + "/" + drawn_[1], "planted");
        planted_.insert(folder_ + "/" + drawn_[0]);
        planted_.insert(folder_ + "/" + drawn_[1]);
        before_ = Listed();
        kept_ = AsideNameSource();
        AsideNameSource() = [this] { return next_ < drawn_.size() ? drawn_[next_++] : kept_(); };
    }
    ~PlantedNames() { AsideNameSource() = kept_; }
    PlantedNames(const PlantedNames&) = delete;
    PlantedNames& operator=(const PlantedNames&) = delete;

    // The folder's names now, less the ones there before (which must all still be there).
    std::set<std::string> Added() const {
        std::set<std::string> now = Listed();
        for (const std::string& name : before_) {
            EXPECT_EQ(now.count(name), 1u) << name;
            now.erase(name);
        }
        return now;
    }
    // Every planted file still holds what it was planted with, every planted link is a link.
    bool Untouched() const {
        for (const std::string& name : planted_) {
            const bool link = fs::is_symlink(fs::symlink_status(name));
            if (!link && testsupport::ReadFileBytes(name) != "planted") return false;
        }
        return true;
    }

private:
    std::set<std::string> Listed() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.insert(e.path().filename().string());
        return names;
    }

    std::string folder_;
    std::vector<std::string> drawn_;
    std::size_t next_ = 0;
    std::set<std::string> before_;
    std::set<std::string> planted_;
    std::function<std::string()> kept_;
};

// F5 to report.pdf in a results folder every user may write, where another user has planted links
// to a file of this user's (and files) at the names the PDF could be written under: the linked
// file keeps its bytes, report.pdf is the whole printed page and no link, and nothing is said
// (before, the PDF went through the link into that file and the link became report.pdf).
TEST_F(PrintedPdf, LinksPlantedBesideThePrintNeverTakeItsPages) {
    ASSERT_NO_FATAL_FAILURE(OpenOneGraphAPage());
    CTarlonApp& app = TarlonApp();
    const SharedFolder sf = MakeSharedFolder();
    const std::string &shared = sf.folder, &victim = sf.victim, &mine = sf.mine;
    const std::string pdf = shared + "/report.pdf";
    PlantedNames planted(pdf, victim);
    testsupport::PrintToPdf(pdf);
    app.m_pPrintJob.reset();
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(PrintCurrentWindow());
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    EXPECT_EQ(testsupport::ReadFileBytes(victim), mine);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(pdf)));
    EXPECT_TRUE(Whole(pdf));
    EXPECT_EQ(testsupport::PdfPages(pdf), 1);
    EXPECT_EQ(planted.Added(), std::set<std::string>{"report.pdf"});
    EXPECT_TRUE(planted.Untouched());
    app.m_pPrintJob.reset();
}

// F5 to PDF names of every legal length, the longest ones included (before, 245 bytes and more
// could not be started: the name written beside them was too long), and to everyday names: each
// prints its page whole under its name and leaves nothing beside it. A name longer than a file
// name may be is refused by name, and nothing is written.
TEST_F(PrintedPdf, NamesOfEveryLegalLengthPrint) {
    ASSERT_NO_FATAL_FAILURE(OpenOneGraphAPage());
    CTarlonApp& app = TarlonApp();
    const auto named = [](std::size_t bytes) { return std::string(bytes - 4, 'r') + ".pdf"; };
    for (const std::string& name : {std::string("report.pdf"), std::string("Lab report 12-03.pdf"),
                                    std::string("Probe \xC3\x89" "chantillon.pdf"), std::string("r.pdf"), named(200),
                                    named(245), named(250), named(255), named(256)}) {
        SCOPED_TRACE(name.size());
        const std::string folder = tmp.file("names" + std::to_string(name.size()) + name.substr(0, 3));
        fs::create_directories(folder);
        const std::string pdf = folder + "/" + name;
        app.m_pPrintJob.reset();
        testsupport::PrintToPdf(pdf);
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(PrintCurrentWindow());
        EXPECT_EQ(app.m_nGraphsOnPage, 0);
        const std::set<std::string> left = Names(folder);
        if (name.size() > 255) {
            ASSERT_GE(boxes.count(), 1u);
            EXPECT_NE(boxes.messages().front().text.find(pdf), std::string::npos) << boxes.messages().front().text;
            EXPECT_TRUE(left.empty());
            continue;
        }
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        EXPECT_TRUE(Whole(pdf));
        EXPECT_EQ(testsupport::PdfPages(pdf), 1);
        EXPECT_EQ(left, std::set<std::string>{name});
    }
    app.m_pPrintJob.reset();
}

// On a system without /proc (no path opens the file the pages are written to but its own name),
// F5 to report.pdf in a results folder every user may write: another user swaps a link to a file
// of this user's in at the name the pages are written under, just before the printer opens it.
// The linked file keeps its bytes, no link is left at report.pdf, and the print is said not
// written for that reason (before, the printer went through the link and overwrote the user's
// file, and the message said "File exists"). Without the other user the same print comes out
// whole under its name, leaving nothing beside it nor in the program's own temporary folders.
TEST_F(PrintedPdf, WithoutProcAPrintNeverGoesThroughALinkSwappedInAtItsName) {
    ASSERT_NO_FATAL_FAILURE(OpenOneGraphAPage());
    CTarlonApp& app = TarlonApp();
    const SharedFolder sf = MakeSharedFolder();
    const std::string &shared = sf.folder, &victim = sf.victim, &mine = sf.mine;
    const std::string pdf = shared + "/report.pdf";

    const std::function<std::string()> keptNames = AsideNameSource();
    const std::function<std::string()> keptFolder = OwnDescriptorFolder();
    std::string drawn;
    bool attack = true;
    AsideNameSource() = [&] { return drawn = keptNames(); };
    OwnDescriptorFolder() = [&] {
        if (attack) {
            const std::string spare = shared + "/.spare";
            fs::create_symlink(victim, spare);
            fs::rename(spare, shared + "/" + drawn);
        }
        return std::string("/no-proc-here/");
    };
    const auto temporaries = [] {
        std::set<std::string> names;
        for (const std::string& folder : {fs::temp_directory_path().string(), platform::PrivateTempFolder()}) {
            std::error_code ec;
            if (folder.empty()) continue;
            for (const auto& e : fs::directory_iterator(folder, ec))
                if (e.path().filename().string().rfind("tarlon-pages-", 0) == 0) names.insert(e.path().string());
        }
        return names;
    };
    const std::set<std::string> before = temporaries();
    testsupport::PrintToPdf(pdf);
    app.m_pPrintJob.reset();
    for (const bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "a link swapped in" : "nobody else");
        attack = swapped;
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(PrintCurrentWindow());
        EXPECT_EQ(testsupport::ReadFileBytes(victim), mine);
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(pdf)));
        const std::set<std::string> left = Names(shared);
        if (swapped) {
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_EQ(boxes.last(),
                      pdf + ": the printed pages could not be written: another program changed it while it was written.");
            EXPECT_FALSE(fs::exists(fs::symlink_status(pdf)));
            // The other user's link stays theirs, at the name they put it.
            EXPECT_EQ(left, std::set<std::string>{drawn});
            fs::remove(shared + "/" + drawn);
        } else {
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
            EXPECT_TRUE(Whole(pdf));
            EXPECT_EQ(testsupport::PdfPages(pdf), 1);
            EXPECT_EQ(left, std::set<std::string>{"report.pdf"});
        }
        EXPECT_EQ(temporaries(), before);
    }
    AsideNameSource() = keptNames;
    OwnDescriptorFolder() = keptFolder;
    app.m_pPrintJob.reset();
}

// A second F5 to a PDF name of 254 or 255 bytes (the first one printed) takes a numbered name
// that fits, its stem shortened between characters; both prints are whole and nothing is said
// (before, the numbered name was 256 bytes and the second print was lost with "File name too
// long").
TEST_F(PrintedPdf, ASecondPrintToTheLongestNamesTakesANumberedNameThatFits) {
    ASSERT_NO_FATAL_FAILURE(OpenOneGraphAPage());
    CTarlonApp& app = TarlonApp();
    const std::string e = "\xC3\x89";
    struct Case {
        std::string name;
        std::string numbered;
    };
    const std::vector<Case> cases = {
        {std::string(250, 'r') + ".pdf", std::string(249, 'r') + ".1.pdf"},
        {std::string(251, 'r') + ".pdf", std::string(249, 'r') + ".1.pdf"},
        {std::string(248, 'r') + e + ".pdf", std::string(248, 'r') + ".1.pdf"},
        {"report.pdf", "report.1.pdf"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::string folder = tmp.file("second" + std::to_string(++n));
        fs::create_directories(folder);
        app.m_pPrintJob.reset();
        testsupport::PrintToPdf(folder + "/" + c.name);
        boxes.clear();
        for (int print = 0; print < 2; ++print) {
            ASSERT_NO_FATAL_FAILURE(PrintCurrentWindow());
        }
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        const std::set<std::string> left = Names(folder);
        EXPECT_EQ(left, (std::set<std::string>{c.name, c.numbered}));
        for (const std::string& name : left) {
            EXPECT_TRUE(Whole(folder + "/" + name)) << name;
            EXPECT_EQ(testsupport::PdfPages(folder + "/" + name), 1) << name;
        }
    }
    app.m_pPrintJob.reset();
}

// Save over an analysis saved before (Save, its name typed in the dialog, OK to replace), in a
// folder where files and links stand at the names the document could be written under: the save
// succeeds, the file holds the new document, the linked file and the planted files are untouched
// (before: "cannot create .../<name>.tmp-<pid>-0: File exists", a name the user never chose).
TEST_F(PrintedPdf, FilesAndLinksPlantedBesideASaveNeverStopIt) {
    Open(Histograms(1).front());
    ASSERT_NE(Active(), nullptr);
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_AUTOFIT));
    const std::string name = fs::path(Active()->GetTitle()).stem().string() + ".Trln";
    const std::string document = trln + "/" + name;
    testsupport::WriteFileBytes(document, "an older analysis");
    const std::string victim = tmp.file("mine.txt");
    testsupport::WriteFileBytes(victim, "mine");
    PlantedNames planted(document, victim);
    boxes.clear();
    boxes.Answer(kAnswerOk);
    QTimer::singleShot(0, [name] {
        auto* dlg = dynamic_cast<CExportTrlnDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->NameEdit()->setText(QString::fromStdString(name));
        if (!dlg->OnOK()) {
            ADD_FAILURE() << "the name was not taken";
            dlg->reject();
        }
    });
    frame.UpdateCommandUI();
    ASSERT_TRUE(frame.RunCommand(cmd::ID_FILE_SAVE));
    ASSERT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_NE(boxes.last().find("already exists"), std::string::npos) << boxes.last();
    const std::string saved = testsupport::ReadFileBytes(document);
    EXPECT_GT(saved.size(), 1000u);
    EXPECT_EQ(testsupport::ReadFileBytes(victim), "mine");
    EXPECT_EQ(planted.Added(), std::set<std::string>{});
    EXPECT_TRUE(planted.Untouched());
}

}  // namespace
