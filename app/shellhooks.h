// What the shell calls in parts of the program that join it later (the Parameter Selection
// window, the batch pipeline, idle and automatic analysis). An empty entry is a part that is
// not there yet: the message or idle step that would reach it does nothing, and no menu command
// depends on one. The hooks the program does need are listed by MissingStartupHooks, which a
// test runs after start-up.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

    // ---- Idle work and automation ----------------------------------------------------------------
    std::function<void()> watchModeNextFile;
    std::function<void()> runAutoAnalysis;
};

ShellHooks& Shell();

// The modal settings dialogs that live in the model dialogs' library (which builds on this one).
// main() sets them with the model dialogs, before the application starts; while one is empty its
// menu command is disabled.
struct SettingsDialogHooks {
    // "Model Characteristics" for default model 1..6, then the six models into the settings.
    std::function<void(int model)> reviseDefaultModel;
    // The confidence-logic dialog; true after OK. The caller has checked the supervisor.
    std::function<bool()> reviseConfidenceLogic;
};

SettingsDialogHooks& SettingsDialogs();

// The names of the hooks, across every hook table, that start-up must have set and has not;
// empty when the wiring is complete. The model dialog kinds the menus need count too.
std::vector<std::string> MissingStartupHooks();
