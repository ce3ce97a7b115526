// "Standard DNA Peak": the one-cycle model with the standard DNA peak (a reference of known DNA content added to the sample).
#pragma once

#include "modeldialogs/addpeakdialog.h"

class CDnaAddDialog : public CAddPeakDialog {
public:
    explicit CDnaAddDialog(CTarlonDoc* doc);

    // Shared by the dialogs of this class in all documents.
    static int s_bCVTyped;
    static int s_bRatioFromDoc;

protected:
    int& CVTyped() override { return s_bCVTyped; }
    int& RatioFromDoc() override { return s_bRatioFromDoc; }
};
