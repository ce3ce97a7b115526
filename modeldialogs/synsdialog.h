// "Synchronous S-Phase": the one-cycle model with a peak inside the S phase (cells moving through
// S together). The S peak's mean lives where the added peak's does; the dialog has no CV tie
// of its own.
#pragma once

#include "modeldialogs/addpeakdialog.h"

class SynSDialog : public CAddPeakDialog {
public:
    explicit SynSDialog(CTarlonDoc* doc);

    // Shared by the dialogs of this class in all documents.
    static int s_bCVTyped;
    static int s_bRatioFromDoc;

protected:
    int& CVTyped() override { return s_bCVTyped; }
    int& RatioFromDoc() override { return s_bRatioFromDoc; }
};
