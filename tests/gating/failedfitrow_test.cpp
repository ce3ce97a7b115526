// A batch's statistics row holds only its own file's figures: the row of a fit that failed is the
// same whatever file the batch fitted before it, and the cells the failed fit has no value for
// are empty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "batchroad.h"
#include "gatingtest.h"
#include "gating/paramseldlg.h"

using gatingtest::AutoFitRowsTo;
using gatingtest::kData;
using gatingtest::OpenWithAutofitMode;

namespace {

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells(1);
    for (char c : line) {
        if (c == '\t') cells.emplace_back();
        else cells.back() += c;
    }
    return cells;
}

// The rows of a cell-cycle statistics file, split into cells (the two header lines skipped).
std::vector<std::vector<std::string>> Rows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    int n = 0;
    for (std::string line; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (n >= 2) rows.push_back(Cells(line));
    }
    return rows;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

class FailedFitRow : public gatingtest::FileOpen {
protected:
    // A list-mode batch of `names` (the shared DNA files) with AutoFit and a row per file, the
    // first file's `parameter` sent to a DNA window in the Parameter Selection window: the rows.
    std::vector<std::vector<std::string>> Batch(const std::vector<std::string>& names, const char* parameter,
                                                const std::string& rowsFile) {
        OpenWithAutofitMode(kData + "dna", names, 'U', AutoFitRowsTo(rowsFile, true));
        EXPECT_NE(g_pParamSelDlg, nullptr) << boxes.last();
        if (g_pParamSelDlg == nullptr) return {};
        // The window shows the last run's choice: the parameter is ticked only when it is not.
        // The parameter's slot: its name, or a long name that begins with it (vac's "FL2-A-FL2-Area").
        int slot = -1;
        for (int p = 0; p < cInputFlags_Saved.NumParameters && slot < 0; ++p)
            if (std::string(TextView(cInputDescriptor_Saved.ParameterName[p])).rfind(parameter, 0) == 0) slot = p;
        EXPECT_GE(slot, 0) << parameter;
        if (slot >= 0 && !g_pParamSelDlg->IsDlgButtonChecked(psel::kToDna + slot)) {
            EXPECT_TRUE(g_pParamSelDlg->ClickButton(psel::kToDna + slot));
        }
        EXPECT_TRUE(g_pParamSelDlg->ClickButton(platform::IDOK));
        EXPECT_TRUE(RunToEnd(300));
        return Rows(rowsFile);
    }
};

// 08.328's fit fails on its poor histogram. Its "Failed fit" row, alone and after vac was fitted:
// before, its G1 mean cell held 0.000 alone and vac's G1 mean after vac; now the cell is empty in
// both, and every cell of the row is the same in both batches.
TEST_F(FailedFitRow, TheRowOfAFailedFitIsTheSameWhateverWasFittedBeforeIt) {
    const std::vector<std::vector<std::string>> alone = Batch({"08.328"}, "FL2-A", tmp.file("alone.xls"));
    const std::vector<std::vector<std::string>> after = Batch({"vac", "08.328"}, "FL2-A", tmp.file("after.xls"));
    ASSERT_EQ(alone.size(), 1u) << boxes.last();
    ASSERT_EQ(after.size(), 2u) << boxes.last();
    const std::vector<std::string>& failed = alone[0];
    ASSERT_EQ(Trimmed(failed[3]), "Failed fit");
    // vac's fit is a result of its own, with its G1 mean.
    ASSERT_NE(Trimmed(after[0][3]), "Failed fit");
    EXPECT_GT(std::atof(after[0][44].c_str()), 0.0);
    // Column 45, G1 mean: empty; no cell takes vac's figure.
    EXPECT_EQ(Trimmed(failed[44]), "");
    EXPECT_EQ(after[1], failed);
}

}  // namespace
