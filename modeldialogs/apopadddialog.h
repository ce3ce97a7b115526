// "Added Apoptotic Peak": the one-cycle model with an apoptotic peak below the G1 peak.
#pragma once

#include "modeldialogs/addpeakdialog.h"

class ApopAddDialog : public CAddPeakDialog {
public:
    explicit ApopAddDialog(CTarlonDoc* doc);

    // Shared by the dialogs of this class in all documents.
    static int s_bCVTyped;
    static int s_bRatioFromDoc;

protected:
    int& CVTyped() override { return s_bCVTyped; }
    int& RatioFromDoc() override { return s_bRatioFromDoc; }
};
