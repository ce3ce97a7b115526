// "Analyze Three Cell Cycles": start values and options of the diploid cycle fitted with two aneuploid cycles, and its OK.
#pragma once

#include "modeldialogs/aneuploidcycledialog.h"

class C3CycleDialog : public CAneuploidCycleDialog {
public:
    explicit C3CycleDialog(CTarlonDoc* doc);

    int ModelCode() const override { return 1300; }
    void StoreDefaultFitSummary() override;
    void LoadDefaultFitSummary() override;

    float m_fB1Mean = 0.0f;
    float m_fB2Mean = 0.0f;

    // Shared by the dialogs of all documents.
    static int s_bCVTyped;
    static int s_bRatioFromDoc;
    static int s_bAneuploidCVTyped;

protected:
    std::span<const platform::ControlSpec> Template() const override;
    const char* Caption() const override { return "Analyze Three Cell Cycles"; }
    int HelpContext() const override { return 1529; }
    int HelpButtonId() const override { return 953; }
    void WriteOwnValues(CTarlonDoc& doc) override;
    bool ThreeCycles() const override { return true; }
    int& CVTyped() override { return s_bCVTyped; }
    int* AneuploidCVTyped() override { return &s_bAneuploidCVTyped; }
    int& RatioFromDoc() override { return s_bRatioFromDoc; }
};
