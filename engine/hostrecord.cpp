// The two numeric forms in which a result leaves the program: the host result record (15
// floats at the end of the result block) and the statistics-row snapshot that the cell-cycle
// statistics row is formatted from.
#include "engine/hostrecord.h"

#include <algorithm>
#include <cstring>

#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "engine/fitcheck.h"
#include "engine/popstats.h"

StatRow cStatRow;

namespace {

void ResetStatRow() { std::memset(static_cast<void*>(&cStatRow), 0, sizeof cStatRow); }
EngineResetRegistration sReset(&ResetStatRow);

int StatsSlot() {
    const int k = cModelSets.iStatsSlot;
    return (k >= 1 && k <= 6) ? k : 1;
}

void SnapshotCycleStats() {
    const auto& cs = cCycleStats;
    int n = 0;
    for (int i = 1; i <= 31; ++i) {
        if (i == 19) continue;  // the aneuploid #2 row has no G2 CV
        cStatRow.Cycle[n++] = cs.Row(i);
    }
    cStatRow.Cycle[kStatRowExtraCV] = cs.dblExtraCV;
    cStatRow.Cycle[kStatRowExtraDI] = cs.dblExtraDI;
    cStatRow.Cycle[kStatRowAvgAneuploidS] = cs.dblAvgAneuploidS;
    cStatRow.Cycle[kStatRowTotalPctS] = cs.dblTotalPctS;
    cStatRow.Cycle[kStatRowPctAggregates] = cs.dblRowPctAggregates;
    cStatRow.Cycle[kStatRowPctDebris] = cs.dblRowPctDebris;
    cStatRow.Cycle[kStatRowTotalCells] = static_cast<double>(cs.TotalCells);
}

void FillBounds() {
    for (auto& group : cStatRow.Intra)
        for (auto& phase : group)
            for (double& v : phase) v = -1.0;
    for (auto& group : cStatRow.Inter)
        for (auto& phase : group)
            for (double& v : phase) v = -1.0;

    auto& ms = cModelStats;
    const int k = StatsSlot();
    const int shift = cHistStats.lgDipAsPeak ? 1 : 0;
    for (int p = 0; p < 3; ++p) {
        const int g = p + shift;
        const double g2 = ms.SlotPctG2(p, k), g2Err = ms.SlotG2Err(p, k);
        const double s = ms.SlotPctS(p, k), sErr = ms.SlotSErr(p, k);
        cStatRow.Intra[g][kStatRowG2][kStatRowLow] = std::max(0.0, g2 - g2Err);
        cStatRow.Intra[g][kStatRowG2][kStatRowHigh] = std::min(100.0, g2 + g2Err);
        cStatRow.Intra[g][kStatRowS][kStatRowLow] = std::max(0.0, s - sErr);
        cStatRow.Intra[g][kStatRowS][kStatRowHigh] = std::min(100.0, s + sErr);
        cStatRow.Inter[g][kStatRowG2][kStatRowLow] = ms.SlotMinMax[6 + 2 * p];
        cStatRow.Inter[g][kStatRowG2][kStatRowHigh] = ms.SlotMinMax[7 + 2 * p];
        cStatRow.Inter[g][kStatRowS][kStatRowLow] = ms.SlotMinMax[2 * p];
        cStatRow.Inter[g][kStatRowS][kStatRowHigh] = ms.SlotMinMax[2 * p + 1];
    }
}

}  // namespace

void CFILL_DDEDATA() {
    TextClear(cStatRow.FileShort);
    TextCopy(cStatRow.FileShort, TextView(cDataFileInfo.DataFileShortName));
    TextClear(cStatRow.ModelText);
    TextAppend(cStatRow.ModelText, TextView(cModelSets.SlotCodeText(StatsSlot())));
    SnapshotCycleStats();
    cStatRow.FitFailed = false;

    float* dde = cResultBlock.cDdeData;
    const auto& pp = cPeakParams;
    const auto& hs = cHistStats;
    const auto& av = cAnalysisVars;
    dde[0] = static_cast<float>(av.dblRefG1Mean);
    dde[1] = static_cast<float>(pp.dblDipG1Mean);

    // The first fitted cycle is the reference population, or (a reference peak of its own) the
    // first aneuploid group, whose means start at element 4.
    const int first = (dde[1] == dde[0]) ? 2 : 4;
    const double means[6] = {pp.dblDipG1Mean, pp.dblDipG2Mean, pp.dblAn1G1Mean,
                             pp.dblAn1G2Mean, pp.dblAn2G1Mean, pp.dblAn2G2Mean};
    for (int m = 0; m < 6; ++m) {
        if (means[m] > 0.0) dde[first + m] = static_cast<float>(means[m]);
    }
    if (hs.dblSMean > 0.0) dde[10] = static_cast<float>(hs.dblSMean);
    if (hs.dblSyncPkMean > 0.0) dde[11] = static_cast<float>(hs.dblSyncPkMean);
    if (av.dblAddedPkPct > 0.0) dde[12] = static_cast<float>(av.dblAddedPkPct);
    dde[13] = static_cast<float>(cCycleStats.Row(poprow::RowIndex(2, poprow::kG1CV)));
    dde[14] = static_cast<float>(cCycleStats.Row(poprow::RowIndex(3, poprow::kG1CV)));

    FillBounds();

    // A fit that ran away sends no value (every one "not computed") and names itself in the
    // statistics row's model cell.
    if (CheckFittedCycles() != FitFault::None) {
        for (int i = 0; i < 15; ++i) dde[i] = -1.0f;
        for (int i = 0; i < kStatRowTotalCells; ++i) cStatRow.Cycle[i] = -1.0;
        for (auto* bounds : {&cStatRow.Intra, &cStatRow.Inter})
            for (auto& group : *bounds)
                for (auto& phase : group)
                    for (double& v : phase) v = -1.0;
        TextClear(cStatRow.ModelText);
        TextCopy(cStatRow.ModelText, "Failed fit");
        cStatRow.FitFailed = true;
    }
}
