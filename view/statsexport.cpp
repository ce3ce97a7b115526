// The statistics exports of a window: the cell-cycle row of the current model or of all six
// confidence models, the current model with its curves into the all-files output folder, and the
// region statistics of one- and two-parameter windows. The rows are the engine's writers'.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/blocks.h"
#include "engine/curvesfile.h"
#include "engine/wholefile.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/waitcursor.h"
#include "res/commands.h"
#include "view/tarlonview.h"

namespace fs = std::filesystem;

PathText g_szLastStatsExportPath;

namespace {

CTarlonDoc* ExportDocument(const CTarlonView& view) {
    // The active document of the main window's active child; a view without a main window
    // (one made on its own) works on its own document.
    if (CTarlonDoc* doc = TarlonApp().ActiveDocument()) return doc;
    return view.GetDocument();
}

// What every row starts with: the settings' data variables go with the row, and the gate text.
void PrepareRow(CTarlonDoc& doc, bool withFileNames) {
    if (doc.m_pDataVars) *doc.m_pDataVars = cDataVars_Saved;
    std::memset(&cStatFileNames_Saved, 0, sizeof cStatFileNames_Saved);
    TextCopy(cStatFileNames_Saved.GateText, TextView(doc.m_szGateString));
    if (!withFileNames) return;
    if (doc.m_pDataFileInfo) TextCopy(cDataFileInfo_Saved.DataFileTitle, TextView(doc.m_pDataFileInfo->DataFileTitle));
    if (doc.m_pSampleTexts)
        TextCopy(cSampleTexts_Saved.SampleDescription, TextView(doc.m_pSampleTexts->SampleDescription));
}

}  // namespace

bool HasDefinedRegion(const CTarlonDoc* doc, bool twoParameter) {
    if (doc == nullptr || doc->m_pRegionStats == nullptr) return false;
    const int32_t* counts = twoParameter ? doc->m_pRegionStats->R2Count : doc->m_pRegionStats->R1Count;
    // Slot 0 is the window's gate; a region slot is defined when its count is not -1.
    for (int i = 1; i < 16; ++i)
        if (counts[i] >= 0) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// File names
// ---------------------------------------------------------------------------------------------

bool CTarlonView::AskStatsExportFileName(bool ask) {
    if (!ask || g_bRTQuickFitEnable) return true;
    CTarlonApp& app = TarlonApp();
    const ViewHooks& hooks = TheViewHooks();
    const std::string chosen = hooks.chooseStatsFile ? hooks.chooseStatsFile(StatsFileKind::CellCycle)
                                                     : app.m_strExportExcelPath;
    if (chosen.empty()) return false;
    app.m_strExportExcelPath = chosen;
    TextCopy(g_szLastStatsExportPath, chosen);
    return true;
}

namespace {

// The region exports ask in the statistics file dialog for their own file: it proposes the
// region file's name (never the cell-cycle file's), and the file the user names there is the one
// the rows go to (and the region statistics file of the later exports without a dialog).
bool AskRegionStatsFileName(StatsFileKind which) {
    const ViewHooks& hooks = TheViewHooks();
    if (!hooks.chooseStatsFile) return true;
    const std::string chosen = hooks.chooseStatsFile(which);
    if (chosen.empty()) return false;
    (which == StatsFileKind::Region1P ? TarlonApp().m_strExport1PPath : TarlonApp().m_strExport2PPath) = chosen;
    return true;
}

}  // namespace

bool CTarlonView::Ask1PRegionStatsFileName() { return AskRegionStatsFileName(StatsFileKind::Region1P); }

bool CTarlonView::Ask2PRegionStatsFileName() { return AskRegionStatsFileName(StatsFileKind::Region2P); }

std::string CTarlonView::SetAllExportBaseName(const std::string& folder, const std::string& base) {
    return FreeNameStem(folder, base, ".All.XLS", true, 0) + ".All";
}

bool CTarlonView::MakeAllFilesExportName(bool ask) {
    CTarlonApp& app = TarlonApp();
    const CTarlonDoc* doc = ExportDocument(*this);
    if (doc == nullptr) return false;
    const std::string base = OutputBaseName(*doc);

    std::string folder = g_ExportAllDir;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        platform::ShowMessage("Unable to locate " + folder + ".\nSwitch to " + folder +
                                  " as the Excel All Output directory.",
                              "Tarlon", kMsgOk | kMsgIconExclamation);
    }
    g_strPictureName = SetAllExportBaseName(folder, base);

    if (ask) {
        const ViewHooks& hooks = TheViewHooks();
        const std::string proposed = g_strPictureName + ".xls";
        const std::string chosen =
            hooks.chooseAllExportFile ? hooks.chooseAllExportFile(folder, proposed) : (fs::path(folder) / proposed).string();
        if (chosen.empty()) return false;
        app.m_strExportModelsPath = chosen;
        const fs::path parent = fs::path(chosen).parent_path();
        if (!parent.empty()) TextCopy(g_ExportAllDir, parent.string());
    } else {
        app.m_strExportModelsPath = (fs::path(folder) / (g_strPictureName + ".XLS")).string();
    }
    if (!platform::PathFitsOrSay(app.m_strExportModelsPath, sizeof cDataVars_Saved.CurvesFile)) return false;
    TextCopy(cDataVars_Saved.CurvesFile, app.m_strExportModelsPath);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------------------------

bool CTarlonView::WriteStatsExport(const std::string& file) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = ExportDocument(*this);
    if (doc == nullptr || !platform::PathFitsOrSay(file, sizeof cStatFileNames_Saved.CycleStatFile)) return false;
    platform::WaitCursor wait;
    PrepareRow(*doc, true);
    app.FillDdeData();
    TextCopy(cStatFileNames_Saved.CycleStatFile, file);
    app.StoreCycleStats(0);
    return true;
}

bool CTarlonView::Write1PRegionStatsExport(const std::string& file) { return WriteRegionStatsExport(file, false); }

bool CTarlonView::Write2PRegionStatsExport(const std::string& file) { return WriteRegionStatsExport(file, true); }

bool CTarlonView::WriteRegionStatsExport(const std::string& file, bool twoParameter) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = ExportDocument(*this);
    if (doc == nullptr || !platform::PathFitsOrSay(file, sizeof cStatFileNames_Saved.Region1PStatFile)) return false;
    PrepareRow(*doc, false);
    if (doc->m_pRegionStats) cRegionStats_Saved = *doc->m_pRegionStats;
    if (twoParameter) {
        TextCopy(cStatFileNames_Saved.Region2PStatFile, file);
        app.StoreRegion2PStats(file.c_str());
    } else {
        TextCopy(cStatFileNames_Saved.Region1PStatFile, file);
        app.StoreRegionStats(file.c_str());
    }
    return true;
}

bool CTarlonView::WriteCurvesFile() {
    CTarlonApp::LoadWorkBlocks();
    CSTOREALL();
    CTarlonApp::StoreWorkBlocks();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The exports
// ---------------------------------------------------------------------------------------------

bool CTarlonView::ExportAllSixModels(bool ask) {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = ExportDocument(*this);
    if (doc == nullptr || doc->m_pModelSets == nullptr) return false;
    g_nExportDataChoice = 2;
    if (!AskStatsExportFileName(ask)) return false;
    // The window comes back to the model it showed: a confidence model is fitted again, any
    // other model is put back as it was.
    const int kept = -doc->m_pModelSets->iConfidenceCommand;
    const std::vector<unsigned char> before = doc->SnapshotCopies();
    const int keptConfidence = doc->m_nConfidenceModel;
    for (int k = 1; k <= 6; ++k) {
        doc->SetConfidenceModel(k);
        WriteStatsExport(app.m_strExportExcelPath);
    }
    if (kept >= 1 && kept <= 6) {
        doc->SetConfidenceModel(kept);
    } else {
        doc->RestoreCopies(before);
        doc->m_nConfidenceModel = keptConfidence;
        doc->RestoreCoreState();
        doc->UpdateScales(false);
    }
    return true;
}

bool CTarlonView::ExportCurrentModelStatsTo(bool ask) {
    g_nExportDataChoice = 1;
    if (!AskStatsExportFileName(ask)) return false;
    return WriteStatsExport(TarlonApp().m_strExportExcelPath);
}

bool CTarlonView::ExportCurrentModelAndGraphs(bool ask) {
    // The current model's row with its curves is an output of its own: it leaves the user's
    // statistics choice (current model or all six) as it was, which the batch's statistics
    // rows and the next Batch Fitting Options follow.
    if (!MakeAllFilesExportName(ask)) return false;
    WriteStatsExport(TarlonApp().m_strExportModelsPath);
    // The engine's rows went through the saved blocks; the curves file is named there too.
    TextCopy(cDataVars_Saved.CurvesFile, TarlonApp().m_strExportModelsPath);
    return WriteCurvesFile();
}

void CTarlonView::OnExportCellCycleStatOfCurrentFile() {
    CTarlonApp& app = TarlonApp();
    CTarlonDoc* doc = ExportDocument(*this);
    if (doc == nullptr) return;
    if (app.m_nBatchMode < 1 && !AskStatsExportFileName(true)) return;
    if (g_nExportDataChoice == 2) {
        ExportAllSixModels(false);
    } else {
        WriteStatsExport(app.m_strExportExcelPath);
    }
}

bool CTarlonView::Export1PRegionStats() {
    g_nExportDataChoice = -1;
    if (!Ask1PRegionStatsFileName()) return false;
    return Write1PRegionStatsExport(TarlonApp().RegionStatisticsFilePath(false));
}

bool CTarlonView::Export2PRegionStats() {
    g_nExportDataChoice = -2;
    if (!Ask2PRegionStatsFileName()) return false;
    return Write2PRegionStatsExport(TarlonApp().RegionStatisticsFilePath(true));
}

void CTarlonView::ExportRegionStatsOfWindow(CTarlonDoc* doc) {
    if (doc == nullptr) return;
    if (IsOneParameterWindow(doc->m_nMode)) {
        g_nExportDataChoice = -1;
        Write1PRegionStatsExport(TarlonApp().RegionStatisticsFilePath(false));
    } else if (IsTwoParameterWindow(doc->m_nMode)) {
        g_nExportDataChoice = -2;
        Write2PRegionStatsExport(TarlonApp().RegionStatisticsFilePath(true));
    }
}

// ---------------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------------

void CTarlonView::MapStatsCommands() {
    using platform::CCmdUI;
    const auto permitted = [this] {
        const CTarlonDoc* doc = GetDocument();
        return doc != nullptr && doc->IsCommandPermitted(501);
    };
    MapCommand(cmd::ID_EXPORT_CYCLE_STAT_CURRENT, [this] { OnExportCellCycleStatOfCurrentFile(); },
               [permitted](CCmdUI& ui) { ui.Enable(permitted()); });
    MapCommand(cmd::ID_EXPORT_MODELS_CURRENT, [this] { OnExportCurrentModel(); },
               [permitted](CCmdUI& ui) {
                   ui.Enable(permitted());
                   ui.SetCheck(g_nExportDataChoice == 1);
               });
    MapCommand(cmd::ID_EXPORT_MODELS_ALL, [this] { OnExportAllSixModels(); },
               [permitted](CCmdUI& ui) {
                   ui.Enable(permitted());
                   ui.SetCheck(g_nExportDataChoice == 2);
               });
    MapCommand(cmd::ID_EXPORT_1P_REGION_STAT_CURRENT, [this] { OnExport1PRegionStatOfCurrentFile(); },
               [this](CCmdUI& ui) {
                   const CTarlonDoc* doc = GetDocument();
                   ui.Enable(doc != nullptr && IsOneParameterWindow(doc->m_nMode) && HasDefinedRegion(doc, false));
               });
    MapCommand(cmd::ID_EXPORT_2P_REGION_STAT_CURRENT, [this] { OnExport2PRegionStatOfCurrentFile(); },
               [this](CCmdUI& ui) {
                   const CTarlonDoc* doc = GetDocument();
                   ui.Enable(doc != nullptr && IsTwoParameterWindow(doc->m_nMode) && HasDefinedRegion(doc, true));
               });
    // The all-files statistics commands are the application's; their states follow this window.
    MapUpdate(cmd::ID_EXPORT_ALL_CURRENT_MODEL, [permitted](CCmdUI& ui) {
        ui.Enable(permitted());
        ui.SetCheck(g_nExportDataChoice == 1);
    });
    MapUpdate(cmd::ID_EXPORT_ALL_SIX_MODELS, [permitted](CCmdUI& ui) {
        ui.Enable(permitted());
        ui.SetCheck(g_nExportDataChoice == 2);
    });
    MapUpdate(cmd::ID_ALL_MODELS, [permitted](CCmdUI& ui) {
        ui.Enable(permitted());
        ui.SetCheck(g_nExportDataChoice == 2);
    });
}
