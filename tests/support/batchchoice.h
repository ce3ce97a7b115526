// What the batch options' OK leaves for an AutoFit batch with a statistics row per file and the
// previous file's window closed before the next, for the batch tests and the batch benchmark.
#pragma once

#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "engine/blocks.h"

namespace testsupport {

inline void ChooseAutoFitBatchWithStatistics(const std::string& statsPath) {
    CTarlonApp& app = TarlonApp();
    app.m_nBatchMode = 1;
    g_nBatchAnalysisType = 0;
    cModelSelect_Saved.iDrawnSlot = 7;
    g_bCloseAllPrevWindows = 1;
    app.m_bAutoExport[kAutoExportData] = 1;
    g_nExportDataChoice = 1;
    app.m_strExportExcelPath = statsPath;
}

}  // namespace testsupport
