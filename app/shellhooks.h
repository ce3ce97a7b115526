// What the shell calls in parts of the program that join it later (the Parameter Selection
// window, the batch pipeline, the model dialogs). An empty entry is a part that
// is not there yet: the step does nothing, and a command that needs it stays disabled.
#pragma once

#include <functional>

class CTarlonDoc;

struct ShellHooks {
    // ---- Main frame messages -----------------------------------------------------------------
    std::function<void()> openNextFileFromMessage;  // the batch's next file
    std::function<void()> startBatch;               // the selected batch (other processes ask)
    // The batch continues after the Parameter Selection window.
    std::function<void()> onParameterSelectionDone;
    // The Parameter Selection window: whether it exists, its OK action, and bringing it back.
    std::function<bool()> paramSelExists;
    std::function<void()> paramSelCallOnOK;
    std::function<void()> showGatingDialog;
    // Frees the list-mode event arrays through the Parameter Selection window.
    std::function<void()> freeEventArrays;

    // ---- Dialogs -------------------------------------------------------------------------------
    // The modal G2/G1 ratio dialog on g_fDefaultG2G1Ratio; true after OK.
    std::function<bool()> editG2G1Ratio;
    // Writes the default models into the settings.
    std::function<void()> storeDefaultModels;

    // ---- Idle work and automation ----------------------------------------------------------------
    std::function<void()> watchModeNextFile;
    std::function<void()> runAutoAnalysis;
};

ShellHooks& Shell();
