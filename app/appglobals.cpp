/*
 * Gives storage and start-up values to the state that the application, its documents and the
 * engine share as plain globals. Start-up, settings and batch code write these variables and
 * others read them directly, so no accessor checks a value or reports a change. ResetAppGlobals
 * puts the same values back by hand, and the static object at the end hands that function to the
 * engine's reset registration. A start value therefore stands twice, in the definition and in the
 * reset, and the two must be changed together.
 */
#include "app/appglobals.h"
#include "app/batchlist.h"

#include <cstring>

#include "engine/enginestate.h"

PathText g_SupervisorFile;
PathText g_UserFolder;
PathText g_SettingsFile;
PathText g_DesktopFolder;
PathText g_ProgramFolder;
PathText g_LinearizationFile;
PathText g_CnfDir;

PathText g_DataDir;
PathText g_ExportDataDir;
PathText g_ExportPictureDir;
PathText g_ExportAllDir;
PathText g_ProtocolDir;
PathText g_TrlnDir;
PathText g_Export1PPictureDir;
PathText g_Export2PPictureDir;
PathText g_Export1PDataDir;
PathText g_Export2PDataDir;

int g_nExportDataChoice = 1;
float g_fDefaultG2G1Ratio = 2.0f;
int g_bRTQuickFitEnable = 0;
int g_bRTQuickPrintEnable = 0;
int g_nScreenHeight = 203;

float g_GraphBox[4];
float g_NoterrGraphBox[4];
float g_DataBox[4];
float g_NoterrDataBox[4];
float g_InterpBox[4];
float g_SummaryBox[4];
// Zero-based, while the application's display number starts at 1: choosing display 3 stores 2
// here.
int g_nDisplayIndex = 0;

ModelCharacteristicsTable g_ModelCharacteristics;
char g_cAggregateType = 'Y';

int16_t g_DocFileVersion = 307;
uint32_t g_nInitialAvailPhys = 0;
// While this is 1, NewDocument leaves a new document unmodified; at 0 it marks the document
// modified.
int g_bSuppressSavePrompt = 1;
int g_bDrawingSuspended = 0;
int g_bCloseAllPrevWindows = 0;
int g_bWatchMode = 0;
int g_bAutoAnalysisRunning = 0;
int g_bViewObjectsTiled = 1;
int16_t g_nHostDocsOpened = 0;
PathText g_TempFolder;

int g_bDirectOpen = 0;
int g_bCloseGateWindowsWhenDone = 0;
int g_bPrintGateWindows = 0;
int g_nBatchAnalysisType = 0;
int g_bBatchGatingPending = 1;
// With index 0 and last -1 the test g_BatchIndex < g_BatchLast is false, so File, Open is not held
// back before a batch exists.
int g_BatchIndex = 0;
int g_BatchLast = -1;
int g_bWindowsNT = 1;
int g_rcScreen[4] = {};
int g_bNonStandardScreen = 0;
int g_bG2G1WarningShown = 0;
int g_bSpecialAggregateShown = 0;
char g_szHostDataName[260];
float g_HostHistogram[1024];
char g_szHostShortName[14];
char g_szHostPid[32];
int16_t g_bHostAdvisePending = 0;
int g_HostCommand = 0;

void ResetAppGlobals() {
    ResetBatchList();
    // The list holds pointers because a braced list of PathText values would hold copies, and the
    // globals would keep their text.
    for (PathText* s : {&g_SupervisorFile, &g_UserFolder, &g_SettingsFile, &g_DesktopFolder,
                    &g_ProgramFolder, &g_LinearizationFile, &g_CnfDir, &g_DataDir, &g_ExportDataDir,
                    &g_ExportPictureDir, &g_ExportAllDir, &g_ProtocolDir, &g_TrlnDir,
                    &g_Export1PPictureDir, &g_Export2PPictureDir, &g_Export1PDataDir,
                    &g_Export2PDataDir, &g_TempFolder})
        s->clear();
    g_nExportDataChoice = 1;
    g_fDefaultG2G1Ratio = 2.0f;
    g_bRTQuickFitEnable = 0;
    g_bRTQuickPrintEnable = 0;
    g_nScreenHeight = 203;
    // In this loop box is a float pointer, so sizeof box would give the pointer's size; four
    // floats are spelled out to clear the whole box.
    for (float* box : {g_GraphBox, g_NoterrGraphBox, g_DataBox, g_NoterrDataBox, g_InterpBox,
                       g_SummaryBox})
        std::memset(box, 0, 4 * sizeof(float));
    g_nDisplayIndex = 0;
    // Value-initialization zeroes the table, so its letter flags hold NUL, neither 'Y' nor 'N',
    // until they are filled.
    g_ModelCharacteristics = ModelCharacteristicsTable{};
    g_cAggregateType = 'Y';
    g_DocFileVersion = 307;
    g_nInitialAvailPhys = 0;
    g_bSuppressSavePrompt = 1;
    g_bDrawingSuspended = 0;
    g_bCloseAllPrevWindows = 0;
    g_bWatchMode = 0;
    g_bAutoAnalysisRunning = 0;
    g_bViewObjectsTiled = 1;
    g_nHostDocsOpened = 0;
    g_bDirectOpen = 0;
    g_bCloseGateWindowsWhenDone = 0;
    g_bPrintGateWindows = 0;
    g_nBatchAnalysisType = 0;
    g_bBatchGatingPending = 1;
    g_BatchIndex = 0;
    g_BatchLast = -1;
    g_bWindowsNT = 1;
    std::memset(g_rcScreen, 0, sizeof g_rcScreen);
    g_bNonStandardScreen = 0;
    g_bG2G1WarningShown = 0;
    g_bSpecialAggregateShown = 0;
    std::memset(g_szHostDataName, 0, sizeof g_szHostDataName);
    std::memset(g_HostHistogram, 0, sizeof g_HostHistogram);
    std::memset(g_szHostShortName, 0, sizeof g_szHostShortName);
    std::memset(g_szHostPid, 0, sizeof g_szHostPid);
    g_bHostAdvisePending = 0;
    g_HostCommand = 0;
}

namespace {
// Nothing refers to this object by name; its constructor does the work during static
// initialization, before ResetAppGlobals could be needed.
const EngineResetRegistration kResetAppGlobals(&ResetAppGlobals);
}
