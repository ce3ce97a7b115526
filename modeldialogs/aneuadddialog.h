// "Added Aneuploid Peak": the one-cycle model with an aneuploid G1 peak without its own cycle.
#pragma once

#include "modeldialogs/addpeakdialog.h"

class CAneuAddDialog : public CAddPeakDialog {
public:
    explicit CAneuAddDialog(CTarlonDoc* doc);

    // Shared by the dialogs of this class in all documents.
    static int s_bCVTyped;
    static int s_bRatioFromDoc;

protected:
    int& CVTyped() override { return s_bCVTyped; }
    int& RatioFromDoc() override { return s_bRatioFromDoc; }
};
