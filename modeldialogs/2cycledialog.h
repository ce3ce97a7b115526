// "Analyze TwoCell Cycles": start values and options of the diploid cycle fitted with one aneuploid cycle, and its OK.
#pragma once

#include "modeldialogs/modeldialog.h"

class C2CycleDialog : public CModelDialog {
public:
    explicit C2CycleDialog(CTarlonDoc* doc);

    int ModelCode() const override { return 1200; }
    void StoreDefaultFitSummary() override;
    void LoadDefaultFitSummary() override;
    void StoreFitRecord() override;

    float m_fAneuploidCV = 0.0f;
    int m_bGCVEqACV = 0;
    float m_fA1Mean = 0.0f;
    float m_fA2Mean = 0.0f;

    // Shared by the dialogs of all documents.
    static int s_bCVTyped;
    static int s_bRatioFromDoc;
    static int s_bAneuploidCVTyped;

protected:
    std::span<const platform::ControlSpec> Template() const override;
    const char* Caption() const override { return "Analyze TwoCell Cycles"; }
    int HelpContext() const override { return 1523; }
    int HelpButtonId() const override { return 952; }
    std::vector<const char*> OrderOfSItems() const override { return {"0", "1"}; }
    const std::vector<Mean>& Means() const override { return m_means; }
    bool DoDataExchange(bool save) override;
    void WriteOwnValues(CTarlonDoc& doc) override;
    bool CheckPeaks() override;
    bool ThreeCycles() const override { return false; }
    int& CVTyped() override { return s_bCVTyped; }
    int* AneuploidCVTyped() override { return &s_bAneuploidCVTyped; }
    int& RatioFromDoc() override { return s_bRatioFromDoc; }
    float* AneuploidCV() override { return &m_fAneuploidCV; }

private:
    std::vector<Mean> m_means;
};
