// Application-wide globals that start-up and the settings files set, and that the windows,
// documents and engines read.
#pragma once

#include "engine/pathtext.h"
#include <cstdint>

#include "platform/logfont.h"

// Files and folders (full paths with '/' separators, no trailing separator).
extern PathText g_SupervisorFile;      // the site settings file Supervisor.ini
extern PathText g_UserFolder;          // the per-user folder, created at start
extern PathText g_SettingsFile;        // g_UserFolder + "/Tarlon.ini"
extern PathText g_DesktopFolder;       // base of the fixed result folders
extern PathText g_ProgramFolder;       // the folder of the program
extern PathText g_LinearizationFile;   // the linearization file the engine reads
extern PathText g_CnfDir;              // folder of the linearization file ([Paths] CnfDir)

// [Paths]
extern PathText g_DataDir;
extern PathText g_ExportDataDir;
extern PathText g_ExportPictureDir;
extern PathText g_ExportAllDir;
extern PathText g_ProtocolDir;
extern PathText g_TrlnDir;
extern PathText g_Export1PPictureDir;
extern PathText g_Export2PPictureDir;
extern PathText g_Export1PDataDir;
extern PathText g_Export2PDataDir;

extern int g_nExportDataChoice;         // 1 current model, 2 all models, -1 1P regions, -2 2P regions
extern float g_fDefaultG2G1Ratio;       // [DataVars] G21
extern int g_bRTQuickFitEnable;         // [GeneralFlags] of the older layout only
extern int g_bRTQuickPrintEnable;
extern int g_nScreenHeight;             // [GeneralFlags] ScreenHeight, kept to be written back

// The current display's page boxes (Top, Bottom, Left, Right as fractions of the page).
extern float g_GraphBox[4];
extern float g_NoterrGraphBox[4];
extern float g_DataBox[4];
extern float g_NoterrDataBox[4];
extern float g_InterpBox[4];
extern float g_SummaryBox[4];
extern int g_nDisplayIndex;             // display type in use minus 1 (0..3)

// The six default models' characteristics, by slot 0..5 (slot 1..6).
struct ModelCharacteristicsTable {
    char G2CV[6];        // G1 CV = G2 CV
    char AnCV[6];        // G1 CV = A CV(s)
    char G2G1[6];        // G2/G1 constraint 'N', 'A', 'B', 'C'
    char AddedCV[6];     // G1 CV = overlapped peak CV
    char BkgRefit[6];    // refit background with the cell cycle
    char Aggregates[6];  // 'Y' or 'S' when on, 'N' off
    char Sliced[6];      // sliced-nuclei debris
    int16_t SOrder[6];   // S-phase polynomial order 0..2
    char Name[6][16];    // not terminated when all 16 are used
};
extern ModelCharacteristicsTable g_ModelCharacteristics;
extern char g_cAggregateType;           // 'Y' or 'S'

extern int16_t g_DocFileVersion;        // 307
extern uint32_t g_nInitialAvailPhys;    // available physical memory at construction, bytes, saturated at 4 GiB - 1
extern int g_bSuppressSavePrompt;
extern int g_bDrawingSuspended;  // the views skip drawing while the flags of all documents change
extern int g_bCloseAllPrevWindows;
extern int g_bWatchMode;
extern int g_bAutoAnalysisRunning;     // an automatic analysis or a gating run goes on
extern int g_bViewObjectsTiled;
extern int16_t g_nHostDocsOpened;
extern PathText g_TempFolder;

// Start-up and batch state.
extern int g_bDirectOpen;               // the file was opened directly, not from the batch list
extern int g_bCloseGateWindowsWhenDone; // batch option
extern int g_bPrintGateWindows;         // batch option
extern int g_nBatchAnalysisType;        // batch option
extern int g_bBatchGatingPending;       // a list-mode batch file waits for its gating set-up
extern int g_BatchIndex;                // position in the batch list
extern int g_BatchLast;                 // last position of the batch list, -1 without one
extern int g_bWindowsNT;                // always 1 here
extern int g_rcScreen[4];               // 0, 0, screen width, screen height
extern int g_bNonStandardScreen;        // 0 for 1600x1200, 1024x768, 800x600, 640x480

// The main frame's once-only warnings.
extern int g_bG2G1WarningShown;
extern int g_bSpecialAggregateShown;

// The host import buffer: the histogram the host (or the clipboard) delivered.
extern char g_szHostDataName[260];      // its name
extern float g_HostHistogram[1024];     // its counts, channel 0 first
extern char g_szHostShortName[14];      // the name cut to 13 characters
extern char g_szHostPid[32];            // the host's process id as text, empty when unknown
extern int16_t g_bHostAdvisePending;    // results or appearance of the active document changed
extern int g_HostCommand;               // the code of the last host data file read, 0 when none was

// Resets every global of this header to its start-up value (tests).
void ResetAppGlobals();
