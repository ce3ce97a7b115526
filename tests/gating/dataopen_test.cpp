// File, Open of what may stand at a data file's name, as a user chooses it in the open dialog: a
// FIFO is said by name and what it is and never waited on, whatever the file type chosen; real
// instrument files and histograms open as before, also through the user's own links.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <QMdiArea>

#include "gatingtest.h"
#include "support/unwrittenfifo.h"

namespace {

using gatingtest::FileOpen;
using gatingtest::kData;
using testsupport::UnwrittenFifo;

// A FIFO chosen in File, Open (a text type, which is looked at before it is read, and FCS): one
// message naming it and what it is, no window, and the program never waits on it (before, with a
// text type chosen, the program waited for a writer for ever).
TEST_F(FileOpen, AFifoChosenInTheOpenDialogIsSaidByNameAndNeverWaitedOn) {
    for (const char* filter : {"ASCII (*)", "PARTEC (*)", "FCS (*)"}) {
        SCOPED_TRACE(filter);
        const std::string path = tmp.file("sample.txt");
        boxes.clear();
        bool released = false;
        {
            UnwrittenFifo fifo(path, 20);
            Open(path, filter);
            released = fifo.released();
        }
        EXPECT_FALSE(released) << "the program waited on the FIFO";
        EXPECT_EQ(Windows(), 0u);
        EXPECT_EQ(g_pParamSelDlg, nullptr);
        ASSERT_EQ(boxes.count(), 1u) << boxes.last();
        EXPECT_EQ(boxes.last(), path + " is a FIFO (named pipe), not a file, and will not be processed.");
    }
}

// Real files as users open them: straight from the instrument's folder, through a link of their
// own (also one in a folder others can write, and a link to a link), and from a folder reached
// through a link. Each list-mode file opens its Parameter Selection under the name it was chosen
// by and reaches an analysis window; the histogram opens its window at once. No message.
TEST_F(FileOpen, RealFilesOpenAsBeforeDirectlyAndThroughTheUsersOwnLinks) {
    const std::string own = tmp.file("mine");
    const std::string shared = tmp.file("shared");
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), 0777);
    const auto link = [](const std::string& target, const std::string& at) {
        EXPECT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
        return at;
    };
    const std::string hist = std::string(TARLON_SHARED_DATA_DIR) + "/hist/rpe-6h.256.txt";
    const struct {
        std::string path;
        const char* filter;
        const char* dna;  // the DNA parameter of a list-mode file; nullptr: a histogram
    } cases[] = {
        {kData + "dna/A01-A01", "FCS (*)", "FITC-A"},
        {link(kData + "dna/08.328", own + "/today.fcs"), "FCS (*)", "FL2-A"},
        {link(kData + "dna/vac", shared + "/vac-mine.fcs"), "FCS (*)", "FL2-A"},
        {link(own + "/today.fcs", own + "/again.fcs"), "FCS (*)", "FL2-A"},
        {link(kData + "dna", own + "/dna") + "/222.LMD", "FCS (*)", "FL3 INT LIN"},
        {link(hist, own + "/rpe.txt"), "ASCII (*)", nullptr},
        {hist, "ASCII (*)", nullptr},
    };
    g_bCloseAllPrevAsked = 1;
    g_bSuppressSavePrompt = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TarlonApp().m_pMainWnd->MdiArea()->closeAllSubWindows();
        Settle();
        Open(c.path, c.filter);
        const std::string name = std::filesystem::path(c.path).filename().string();
        if (c.dna != nullptr) {
            ASSERT_NE(g_pParamSelDlg, nullptr) << boxes.last();
            EXPECT_EQ(g_pParamSelDlg->windowTitle().toStdString(), "Parameter Selection on " + name);
            int slot = Slot(c.dna);
            for (int p = 0; slot < 0 && p < cInputFlags_Saved.NumParameters; ++p)
                if (std::strncmp(cInputDescriptor_Saved.ParameterName[p], c.dna, std::strlen(c.dna)) == 0) slot = p;
            ASSERT_GE(slot, 0);
            if (!g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + slot)) {
                ASSERT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + slot));
            }
            ASSERT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
            Settle();
        }
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr) << boxes.last();
        EXPECT_EQ(doc->m_nMode, kModeDnaHistogram);
        double cells = 0.0;
        for (int i = 1; i <= 513; ++i) cells += doc->m_pResultBlock->Curve[kRawHistogram](i);
        EXPECT_GT(cells, 1000.0);
        EXPECT_EQ(TextView(doc->m_pDataFileInfo->DataFileTitle), name);
    }
    ::chmod(shared.c_str(), 0755);
    for (const auto& m : boxes.messages()) EXPECT_EQ(m.text, "ListMode Type Mismatch!.  Protocol will be reset.");
}

}  // namespace
