// Analyze, Data Range on a real list-mode sample whose DNA parameter has 1024 channels (734.LMD,
// read as 512): the range chosen in the menu is the range the page shows and the next fit
// takes, before a fit and after one, and 512 there gives the page the site file's DataRange=1024
// gives.
#include <gtest/gtest.h>

#include <QAction>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "gating/paramseldlg.h"
#include "input/inputblocks.h"
#include "res/commands.h"
#include "support/fcswriter.h"
#include "support/tempdir.h"
#include "gatingtest.h"

namespace {

using gatingtest::FileOpen;
using gatingtest::kData;

class DataRange : public FileOpen {
protected:
    // 734.LMD through the Parameter Selection window, FL3 INT LIN to analysis, OK: its window.
    CTarlonDoc* OpenSample() {
        Open(kData + "dna/734.LMD");
        EXPECT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        if (g_pParamSelDlg == nullptr) return nullptr;
        const int slot = Slot("FL3 INT LIN");
        EXPECT_GE(slot, 0);
        if (!g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + slot)) g_pParamSelDlg->ClickButton(psel::kToDna + slot);
        g_pParamSelDlg->ClickButton(platform::IDOK);
        Settle();
        return Active();
    }

    // The program ended, the range line of its settings files (site and user) changed as an
    // administrator changes it, and the program started again. The G2/G1 ratio the program kept
    // at its end (the last fit's) is set back to the site's, so that the pages compared start from
    // the same settings.
    void RestartWithDataRange(const std::string& from, const std::string& to) {
        TarlonApp().ExitInstance();
        Settle();
        for (const std::string& file : {tmp.file("common") + "/Supervisor.ini", tmp.file("user") + "/Tarlon.ini"}) {
            std::string text = testsupport::ReadFileBytes(file);
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << file;
            text.replace(at, from.size(), to);
            const std::size_t ratio = text.find("G21=");
            if (ratio != std::string::npos) text.replace(ratio, text.find_first_of("\r\n", ratio) - ratio, "G21=2.000000");
            testsupport::WriteFileBytes(file, text);
        }
        cFreeDynamic_Ydat();
        ResetEngineGlobals();
        StartProgram();
    }

    static bool Offered(int command) {
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        return frame.Action(command)->isEnabled();
    }

    // What the page says of the fit: the interpretation and the panel.
    static std::string Page(const CTarlonDoc& doc) {
        std::string all;
        for (int i = 1; i <= doc.m_pResultBlock->InterpLineCount; ++i)
            all += std::string(TextView(doc.m_pResultBlock->InterpLines(i))) + "\n";
        for (int i = 1; i <= doc.m_pRegionStats->PanelLineCount; ++i)
            all += std::string(TextView(doc.m_pResultBlock->PanelLines(i))) + "\n";
        return all;
    }

    // The page shows `n` channels: the axis ends at n and the histogram is the one read, reduced
    // to n channels (at 512 the channels as read).
    static void ExpectChannels(const CTarlonDoc& doc, int n) {
        EXPECT_EQ(doc.m_pHistData->NumChannels, n);
        EXPECT_EQ(doc.m_nXFullScale, n);
        double shown = 0.0, read = 0.0;
        for (int c = 1; c <= n; ++c) shown += doc.m_pResultBlock->Curve[kRawHistogram](c);
        for (int c = 1; c <= doc.m_pHistData->NumChannelsUsed; ++c) read += doc.m_pHistData->InputHistogram(c);
        EXPECT_NEAR(shown, read, 1.0);
        if (n == doc.m_pHistData->NumChannelsUsed) {
            for (int c = 1; c <= n; ++c)
                ASSERT_FLOAT_EQ(doc.m_pResultBlock->Curve[kRawHistogram](c), doc.m_pHistData->InputHistogram(c)) << c;
        }
    }
};

TEST_F(DataRange, TheRangeChosenIsThePagesAndTheNextFitsBeforeAndAfterAFit) {
    // The user's own way to the wider range: the site file's DataRange=1024, read at start-up.
    RestartWithDataRange("DataRange=256", "DataRange=1024");
    CTarlonDoc* wide = OpenSample();
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(wide->m_pHistData->NumChannelsUsed, 512);
    ExpectChannels(*wide, 512);
    ASSERT_TRUE(Run(cmd::ID_AUTOFIT));
    const std::string wideFit = Page(*wide);
    const double wideG1 = wide->m_pPeakParams->dblDipG1Mean, wideG2 = wide->m_pAnalysisVars->dblDipPctG2;
    ASSERT_GT(wide->m_pRegionStats->PanelLineCount, 0);
    std::printf("[ 734.LMD, 512 channels ]\n%s", wideFit.c_str());

    // The site's 256 channels again: the same sample opened.
    RestartWithDataRange("DataRange=1024", "DataRange=256");
    g_bCloseAllPrevAsked = 1;
    CTarlonDoc* doc = OpenSample();
    ASSERT_NE(doc, nullptr);
    ExpectChannels(*doc, 256);

    // Before a fit: 512 is offered and taken; F7 gives the page of the site file's range.
    ASSERT_TRUE(Offered(cmd::ID_DATA_RANGE_512));
    ASSERT_TRUE(Run(cmd::ID_DATA_RANGE_512));
    ExpectChannels(*doc, 512);
    ASSERT_TRUE(Run(cmd::ID_AUTOFIT));
    EXPECT_EQ(Page(*doc), wideFit);

    // After a fit: back to 256, a fit of 256 channels; then 512 again, the wide page again.
    ASSERT_TRUE(Offered(cmd::ID_DATA_RANGE_256));
    ASSERT_TRUE(Run(cmd::ID_DATA_RANGE_256));
    ExpectChannels(*doc, 256);
    EXPECT_EQ(doc->m_pRegionStats->PanelLineCount, 0) << "the former fit is not shown on the new range";
    ASSERT_TRUE(Run(cmd::ID_AUTOFIT));
    const std::string narrowFit = Page(*doc);
    EXPECT_NE(narrowFit, wideFit);
    std::printf("[ 734.LMD, 256 channels ]\n%s", narrowFit.c_str());
    ASSERT_TRUE(Offered(cmd::ID_DATA_RANGE_512));
    ASSERT_TRUE(Run(cmd::ID_DATA_RANGE_512));
    ExpectChannels(*doc, 512);
    ASSERT_TRUE(Run(cmd::ID_AUTOFIT));
    // (A second analysis of a document repeats the first one's background fit: the verdict is
    // the same, the G1 agrees to its second decimal; with the second population, the peak at
    // D.I. 2.74 that holds half the cells, fitted over that background, the diploid G2's share
    // agrees within a percent.)
    EXPECT_EQ(doc->m_pHistData->NumChannels, 512);
    EXPECT_EQ(Page(*doc).substr(0, Page(*doc).find("The D.I.")), wideFit.substr(0, wideFit.find("The D.I.")));
    EXPECT_NEAR(doc->m_pPeakParams->dblDipG1Mean, wideG1, 0.01);
    EXPECT_NEAR(doc->m_pAnalysisVars->dblDipPctG2, wideG2, 1.0);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// A histogram of 256 channels has no wider range to offer; its narrower ones are offered.
TEST_F(DataRange, AHistogramOf256ChannelsIsNotOffered512) {
    Open(testsupport::WriteFcs(tmp.file("h256.fcs"), testsupport::OnePeakHistogramSpec(60, 1000, 5)));
    ASSERT_NE(Active(), nullptr) << boxes.last();
    EXPECT_FALSE(Offered(cmd::ID_DATA_RANGE_512));
    ASSERT_TRUE(Offered(cmd::ID_DATA_RANGE_128));
    ASSERT_TRUE(Run(cmd::ID_DATA_RANGE_128));
    ExpectChannels(*Active(), 128);
}

// Plain lists of numbers of many lengths through File, Open (type ASCII), each count 10 to 16 and,
// where the list is no whole histogram, a trailer of 9999 after the counts (999 counts and their
// trailer, as an instrument writes them): lists summed into 512 channels count every count and
// never the trailer (before: the 1000-number list's channel 499 held the 9999, a spike drawn and
// fitted), and a whole histogram of 1024 or 2048 counts keeps its last count.
TEST_F(DataRange, ALongListSumsItsCountsAndNeverItsTrailer) {
    const int lengths[] = {520, 600, 999, 1000, 1023, 1024, 1025, 2048, 2049, 3001, 4097};
    for (int numbers : lengths) {
        SCOPED_TRACE(numbers);
        const bool whole = numbers >= 64 && (numbers & (numbers - 1)) == 0;
        const int counted = whole ? numbers : numbers - 1;
        std::vector<double> values;
        std::string text;
        for (int i = 0; i < numbers; ++i) {
            values.push_back(i == counted ? 9999.0 : 10.0 + i % 7);
            text += std::to_string(static_cast<int>(values.back())) + "\r\n";
        }
        const std::string path = tmp.file("list" + std::to_string(numbers) + ".txt");
        testsupport::WriteFileBytes(path, text);
        g_bCloseAllPrevAsked = 1;
        Open(path, "ASCII (*)");
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr) << boxes.last();
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        const int channels = std::min(counted, 512);
        EXPECT_EQ(doc->m_pHistData->NumChannelsUsed, channels);
        const int group = (counted + 511) / 512;
        double sum = 0.0;
        for (int ch = 0; ch < 512; ++ch) {
            double expected = 0.0;
            for (int k = 0; k < group && ch < channels && ch * group + k < counted; ++k)
                expected += values[static_cast<std::size_t>(ch * group + k)];
            ASSERT_EQ(doc->m_pHistData->InputHistogram(ch + 1), expected) << "channel " << ch;
            sum += expected;
        }
        double counts = 0.0;
        for (int i = 0; i < counted; ++i) counts += values[static_cast<std::size_t>(i)];
        EXPECT_EQ(sum, counts);
    }
}

// The real count files of one sample at 256 and 1024 channels, through File, Open (type ASCII):
// every count is read (before: the 256-count list lost its top channel and read as 255 channels,
// a range the Data Range menu has no item for), the 1024 counts summed in pairs into 512
// channels, and the page's range is the one checked in the menu; a range chosen there is taken.
TEST_F(DataRange, TheRealCountFilesAreReadWithEveryChannelAndTheirRangeChecked) {
    const struct {
        const char* file;
        int numbers;
        int read;  // channels as read
    } cases[] = {{"rpe-13h.256.txt", 256, 256}, {"rpe-13h.1024.txt", 1024, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + c.file;
        std::vector<double> counts;
        {
            std::ifstream in(path);
            for (double v = 0; in >> v;) counts.push_back(v);
        }
        ASSERT_EQ(static_cast<int>(counts.size()), c.numbers);
        g_bCloseAllPrevAsked = 1;
        Open(path, "ASCII (*)");
        CTarlonDoc* doc = Active();
        ASSERT_NE(doc, nullptr) << boxes.last();
        EXPECT_EQ(doc->m_pHistData->NumChannelsUsed, c.read);
        const int group = c.numbers / c.read;
        for (int ch = 0; ch < c.read; ++ch) {
            double sum = 0.0;
            for (int k = 0; k < group; ++k) sum += counts[static_cast<std::size_t>(ch * group + k)];
            ASSERT_EQ(doc->m_pHistData->InputHistogram(ch + 1), sum) << "channel " << ch;
        }
        // Shown at the site's range (256).
        const int shown = doc->m_pHistData->NumChannels;
        EXPECT_EQ(shown, 256);
        ExpectChannels(*doc, shown);
        CMainFrame& frame = *TarlonApp().m_pMainWnd;
        frame.UpdateCommandUI();
        for (int n : {32, 64, 128, 256, 512}) {
            const int command = n == 32    ? cmd::ID_DATA_RANGE_32
                                : n == 64  ? cmd::ID_DATA_RANGE_64
                                : n == 128 ? cmd::ID_DATA_RANGE_128
                                : n == 256 ? cmd::ID_DATA_RANGE_256
                                           : cmd::ID_DATA_RANGE_512;
            EXPECT_EQ(frame.Action(command)->isChecked(), n == shown) << n;
        }
        EXPECT_EQ(Offered(cmd::ID_DATA_RANGE_512), c.read > 256);
    }
    // The 1024-count file's window, the last opened: its whole 512 channels and a narrower range
    // are taken from the menu, and fitted.
    CTarlonDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    for (int n : {512, 128}) {
        ASSERT_TRUE(Run(n == 512 ? cmd::ID_DATA_RANGE_512 : cmd::ID_DATA_RANGE_128));
        ExpectChannels(*doc, n);
        ASSERT_TRUE(Run(cmd::ID_AUTOFIT));
        EXPECT_GT(doc->m_pRegionStats->PanelLineCount, 0);
        EXPECT_EQ(doc->m_pHistData->NumChannels, n);
    }
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

}  // namespace
