#include "engine/statfiles.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/appendfile.h"
#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "engine/hostrecord.h"

namespace {

// A value cell: the value in single precision with "%7.3f". The cell keeps its whole text even
// when the value needs more than its usual 8 characters, so no digit of a result is lost.
void ValueCell(std::string& row, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%7.3f", static_cast<double>(static_cast<float>(v)));
    row += buf;
}

void BlankCell(std::string& row) { row += "        "; }

void IntCell(std::string& row, long v) { row += std::to_string(v); }

// A UTF-8 text cut to its field's size may end inside a character (a name "abcdefghij\xC3\xA9"
// cut at 11 bytes ends with a lone 0xC3): the cut text ends before that character.
std::string_view WholeCharacters(std::string_view t) {
    std::size_t lead = t.size();
    while (lead > 0 && t.size() - lead < 4 && (static_cast<unsigned char>(t[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return t;
    const auto c = static_cast<unsigned char>(t[lead - 1]);
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return t.size() - (lead - 1) < need ? t.substr(0, lead - 1) : t;
}

// A text cell stays one cell whatever it holds (a file name with a tab or a line break), and a
// text from outside is never run as a formula by the spreadsheet that opens the file.
template <std::size_t N>
void TextCell(std::string& row, const char (&field)[N], std::size_t maxChars = N) {
    std::string_view t = TextView(field);
    // Only a text that was cut (here, or when its full field was filled) loses a broken end.
    const bool cut = t.size() > maxChars || t.size() == N - 1;
    t = t.substr(0, maxChars);
    row += TextCellOf(cut ? WholeCharacters(t) : t);
}

void Tab(std::string& row) { row += '\t'; }

// The first three cells of a file's row: its short name, sample description and sample title.
void FileCells(std::string& row) {
    TextCell(row, cStatRow.FileShort);
    Tab(row);
    TextCell(row, cSampleTexts.SampleDescription);
    Tab(row);
    TextCell(row, cResultBlock.SampleTitle);
    Tab(row);
}

// A cell and the tab that ends it, for the rows of cells that each end with a tab.
void IntField(std::string& row, long v) {
    IntCell(row, v);
    Tab(row);
}
void ValueField(std::string& row, double v) {
    ValueCell(row, v);
    Tab(row);
}

// A value cell that is blank for the engine's "no value" mark.
void ResultCell(std::string& row, double v) {
    if (v == -1.0)
        BlankCell(row);
    else
        ValueCell(row, v);
}

void AppendBounded(std::string_view text) {
    // The row is also kept in the shared export buffer, bounded by its size.
    TextAppend(cResultBlock.ExportText, text);
}

void ShowOpenFailure(const char* path, const AppendFile& f) {
    // A file refused for what stands at its name is said so; the path is never cut.
    const std::string text = f.refusal.empty()
                                 ? std::string(path) + " Can not be created/accessed/opened. Is file already opened? Close it if so."
                                 : std::string(path) + " " + f.refusal + "; no statistics row was written to it.";
    EngineMessage(text.c_str(), "", kMsgOk | kMsgIconStop);
}

// Appends the rows and closes the file. Rows that do not go out whole are taken back (the file
// ends with the last whole row) and that is said, naming the file and why.
void AppendRows(AppendFile& f, const char* path, std::string_view rows) {
    std::string reason;
    if (!AppendText(f, rows, &reason)) {
        const std::string text =
            std::string(path) + ": the statistics row could not be written: " + reason + ". The file keeps the rows before it.";
        EngineMessage(text.c_str(), "", kMsgOk | kMsgIconStop);
    }
    CloseAppendFile(f);
}

// Columns 4 to 79 of the cell-cycle row.
void CycleColumns(std::string& row) {
    const auto& s = cStatRow;
    auto cyc = [&](int k) { return s.Cycle[k]; };
    TextCell(row, s.ModelText);
    Tab(row);
    auto values = [&](std::initializer_list<int> ks) {
        for (int k : ks) {
            ResultCell(row, cyc(k));
            Tab(row);
        }
    };
    auto bad = [&](int r) {
        ResultCell(row, dblBadRow[r]);
        Tab(row);
    };
    values({0, 1, 2, 3, 4, 5, 6});               // 5..11 diploid
    bad(0);                                      // 12
    values({8, 9, 10, 11, 12, 13, 14, 15});      // 13..20 aneuploid #1
    bad(1);                                      // 21
    values({16, 17, 18, 19, 20, 21, 22});        // 22..28 aneuploid #2
    bad(2);                                      // 29
    values({23, 24, 25, 26, 27, 28, 29});        // 30..36 aneuploid #3
    bad(3);                                      // 37
    values({30, 31, 32, 33});                    // 38..41
    for (int k : {34, 35}) {                     // 42, 43: blank also at 100 and above
        if (cyc(k) == -1.0 || cyc(k) >= 100.0)
            BlankCell(row);
        else
            ValueCell(row, cyc(k));
        Tab(row);
    }
    values({36});                                // 44 total cells
    // 45: always formatted, but a fit that ran away has no G1 mean of its own: its cell is
    // empty, never the reference mean an earlier analysis left.
    if (s.FitFailed)
        BlankCell(row);
    else
        ValueCell(row, cAnalysisVars.dblRefG1Mean);
    Tab(row);
    // 46..77: four groups of eight interval bounds, blank when the group's % G2 is absent.
    const int pctG2Of[4] = {3, 11, 18, 25};
    for (int g = 0; g < 4; ++g) {
        const bool blank = cyc(pctG2Of[g]) == -1.0;
        const double cells[8] = {s.Intra[g][0][0], s.Intra[g][0][1], s.Inter[g][0][0], s.Inter[g][0][1],
                                 s.Intra[g][1][0], s.Intra[g][1][1], s.Inter[g][1][0], s.Inter[g][1][1]};
        for (double c : cells) {
            if (blank)
                BlankCell(row);
            else
                ValueCell(row, c);
            Tab(row);
        }
    }
    ResultCell(row, dblBadPct[0]);  // 78
    Tab(row);
    int slotRow = cModelSets.iStatsSlot + 1;
    if (slotRow < 1 || slotRow > 7) slotRow = 1;
    TextCell(row, cResultBlock.SummaryCell(1, slotRow), 8);  // 79
    Tab(row);
}

std::string CycleRow(bool forFile) {
    std::string row;
    if (forFile) {
        FileCells(row);
    }
    CycleColumns(row);
    if (forFile) {
        TextCell(row, cStatFileNames.GateText);
        Tab(row);
        TextCell(row, cDataFileInfo.DataFileTitle);
        Tab(row);
        TextCell(row, cResultBlock.SampleTexts[1], 28);
    } else {
        for (int e = 2; e <= 14; ++e) {
            const double v = cResultBlock.cDdeData[e];
            if (v == -1.0)
                row += ' ';
            else
                ValueCell(row, v);
            if (e < 14) Tab(row);
        }
    }
    row += '\n';
    return row;
}

std::string Join(std::initializer_list<const char*> cells) {
    std::string s;
    bool first = true;
    for (const char* c : cells) {
        if (!first) s += '\t';
        s += c;
        first = false;
    }
    return s + "\n";
}

void RefreshFileShort() {
    TextClear(cStatRow.FileShort);
    TextCopy(cStatRow.FileShort, TextView(cDataFileInfo.DataFileShortName).substr(0, 11));
}

template <class BuildRow>
void WriteRegionRows(const char* path, const std::string& header, const int32_t* counts, BuildRow build) {
    AppendFile f = OpenForAppend(path, AppendOpen::CreateWithHeader, header);
    if (!f) {
        ShowOpenFailure(path, f);
        return;
    }
    RefreshFileShort();
    std::string all;
    for (int i = 0; i < 16; ++i) {
        if (counts[i] < 0) continue;
        TextClear(cResultBlock.ExportText);
        std::string row;
        FileCells(row);
        row += std::to_string(i);
        Tab(row);
        build(row, i);
        TextCell(row, cStatFileNames.GateText);
        Tab(row);
        TextCell(row, cDataFileInfo.DataFileTitle);
        Tab(row);
        row += '\n';
        AppendBounded(row);
        all += row;
    }
    AppendRows(f, path, all);
}

}  // namespace

std::string CycleStatsHeader() {
    std::string h = Join({" FILE", " Title", " PatInfo", " Model", " (______", "_____", "", "DIPLOID", " CYCLE", "",
                          "_____", "______)", "  (_____", "_____", "", "ANEUPL.", "CYCLE #1", "", "", "    ____",
                          "______)", "  (_____", "_____", "ANEUPL.", "CYCLE #2", "", "", "    ____", "______)",
                          "  (_____", "_____", "ANEUPL.", "CYCLE #3", "", "", "    ____", "______)", " (STD.",
                          " PEAK)", "(Average", " %S)", "%Clumps", "%Debris ", "TotCell ", "G1Mean", "  (_____",
                          "_____", "DIPLOID", " ERROR  ", "ANALYSIS", "    ____", "________", "______)", "  (_____",
                          "_____", "ANEUP.#1", " ERROR.", "ANALYSIS", "    ____", "________", "______)", "  (_____",
                          "_____", "ANEUP.#2", " ERROR  ", "ANALYSIS", "    ____", "________", "______)", "  (_____",
                          "_____", "ANEUP.#3", " ERROR  ", "ANALYSIS", "    ____", "________", "______)", "", "",
                          "Gate", "Long Name", "Key ID"});
    h += Join({"", "", "", "", "CV G1", "%G1", "CV G2", "%G2", "%S", "G2/G1", "TOT", "% D_Bad", "CV A1", "%A1",
               "CV A2", "%A2", "%S", "A2/A1", "TOT", "D.I", "% A_Bad", "CV B1", "%B1", "%B2", "%S", "B2/B1", "TOT",
               "D.I", "% B_Bad", "CV C1", "%C1", "%C2", "%S", "C2/C1", "TOT", "D.I", "% C_Bad", "CV", "D.I",
               "AvgANS", "AVGS", "Clump", "Debris", "Totcell", "G1MEAN", "(G2_", "intra.)", "(G2_", "inter.)",
               "(S_", "intra.)", "(S_", "inter.)", "(A2_", "intra.)", "(A2_", "inter.)", "(AS_", "intra.)", "(AS_",
               "inter.)", "(B2_", "intra.)", "(B2_", "inter.)", "(BS_", "intra.)", "(BS_", "inter.)", "(C2_",
               "intra.)", "(C2_", "inter.)", "(CS_", "intra.)", "(CS_", "inter.)", "% BAD", "% Chis"});
    return h;
}

std::string Region1PStatsHeader() {
    return " FILE\t Title\t PatInfo\tRegion\tLowChan\tHighChan\tCount\t%Tot\tPeak\tMean\tMedian\tSD\tCV\tCVhm\tGate\t"
           "Long Name\tKey ID\n";
}

std::string Region2PStatsHeader() {
    return " FILE\t Title\t PatInfo\tRegion\tCount\t%Tot\tPeak_X\tPeak_Y\tMean_X\tMean_Y\tMedian_X\tMedian_Y\tSD_X\t"
           "SD_Y\tCorr\tGate\tLong Name\tKey ID\n";
}

void CSTORE_CYCLE_STATS() {
    const char* path = cStatFileNames.CycleStatFile;
    AppendFile f = OpenForAppend(path, AppendOpen::CreateWithHeader, CycleStatsHeader());
    if (!f) {
        ShowOpenFailure(path, f);
        return;
    }
    TextClear(cResultBlock.ExportText);
    const std::string row = CycleRow(true);
    AppendBounded(row);
    AppendRows(f, path, row);
}

void CSTORE_SKIPPED_CYCLE_ROW(const char* reason) {
    const char* path = cStatFileNames.CycleStatFile;
    AppendFile f = OpenForAppend(path, AppendOpen::CreateWithHeader, CycleStatsHeader());
    if (!f) {
        ShowOpenFailure(path, f);
        return;
    }
    RefreshFileShort();
    std::string row;
    FileCells(row);
    // The Model cell says why; the 75 value cells after it (columns 5 to 79) stay empty, so no
    // number of another analysis can be read as this file's.
    row += TextCellOf(reason ? reason : "");
    Tab(row);
    for (int column = 5; column <= 79; ++column) Tab(row);
    TextCell(row, cStatFileNames.GateText);
    Tab(row);
    TextCell(row, cDataFileInfo.DataFileTitle);
    Tab(row);
    row += '\n';
    AppendRows(f, path, row);
}

void CFORMAT_CYCLE_STATS() {
    TextClear(cResultBlock.ExportText);
    AppendBounded(CycleRow(false));
}

void CSTORE_REGION_STATS() {
    const auto& r = cRegionStats;
    WriteRegionRows(cStatFileNames.Region1PStatFile, Region1PStatsHeader(), r.R1Count, [&](std::string& row, int i) {
        IntField(row, r.R1LowChan[i]);
        IntField(row, r.R1HighChan[i]);
        IntField(row, r.R1Count[i]);
        ValueField(row, r.R1PctTot[i]);
        IntField(row, r.R1Peak[i]);
        for (float v : {r.R1Mean[i], r.R1Median[i], r.R1SD[i], r.R1CV[i], r.R1CVhm[i]}) ValueField(row, v);
    });
}

void CSTORE_REGION2P_STATS() {
    const auto& r = cRegionStats;
    WriteRegionRows(cStatFileNames.Region2PStatFile, Region2PStatsHeader(), r.R2Count, [&](std::string& row, int i) {
        IntField(row, r.R2Count[i]);
        ValueField(row, r.R2PctTot[i]);
        IntField(row, r.R2PeakX[i]);
        IntField(row, r.R2PeakY[i]);
        for (float v : {r.R2MeanX[i], r.R2MeanY[i], r.R2MedianX[i], r.R2MedianY[i], r.R2SDX[i], r.R2SDY[i],
                        r.R2Corr[i]}) {
            ValueField(row, v);
        }
    });
}

void CSPLIT_PATH(const char* path, char* folder, std::size_t folderCap, char* name, std::size_t nameCap,
                 char shortName[14]) {
    const std::string_view p = path ? std::string_view(path) : std::string_view();
    const auto cut = p.find_last_of("\\/");
    const std::string_view dir = (cut == std::string_view::npos) ? std::string_view() : p.substr(0, cut + 1);
    const std::string_view file = (cut == std::string_view::npos) ? p : p.substr(cut + 1);
    if (folder) TextCopyN(folder, folderCap, dir);
    if (name) TextCopyN(name, nameCap, file);
    if (shortName) {
        std::error_code ec;
        // There are no 8.3 alternative names here: an existing file's short name is its name cut
        // to 13 characters.
        const bool exists = !p.empty() && std::filesystem::exists(std::filesystem::path(std::string(p)), ec);
        TextCopyN(shortName, 14, exists ? file.substr(0, 13) : std::string_view());
    }
}
