// "Analyze TwoCell Cycles": start values and options of the diploid cycle fitted with one aneuploid cycle, and its OK.
#pragma once

#include "modeldialogs/aneuploidcycledialog.h"

class C2CycleDialog : public CAneuploidCycleDialog {
public:
    explicit C2CycleDialog(CTarlonDoc* doc);

    int ModelCode() const override { return 1200; }

    // Shared by the dialogs of all documents.
    static int s_bCVTyped;
    static int s_bRatioFromDoc;
    static int s_bAneuploidCVTyped;

protected:
    std::span<const platform::ControlSpec> Template() const override;
    const char* Caption() const override { return "Analyze TwoCell Cycles"; }
    int HelpContext() const override { return 1523; }
    int HelpButtonId() const override { return 952; }
    int& CVTyped() override { return s_bCVTyped; }
    int* AneuploidCVTyped() override { return &s_bAneuploidCVTyped; }
    int& RatioFromDoc() override { return s_bRatioFromDoc; }
};
