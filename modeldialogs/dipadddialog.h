// "Added Diploid Peak": the one-cycle model with a diploid G1 peak beside an aneuploid cycle.
#pragma once

#include "modeldialogs/addpeakdialog.h"

class CDipAddDialog : public CAddPeakDialog {
public:
    explicit CDipAddDialog(CTarlonDoc* doc);

    // Shared by the dialogs of this class in all documents.
    static int s_bCVTyped;
    static int s_bRatioFromDoc;

protected:
    int& CVTyped() override { return s_bCVTyped; }
    int& RatioFromDoc() override { return s_bRatioFromDoc; }
};
