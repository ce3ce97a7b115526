// What the two- and three-cycle dialogs share: the aneuploid population fitted beside the diploid
// cycle (its CV, "G CV = A CV", its A1 and A2 means), their exchange with the controls, the
// document and the last-peak settings, the fit record and the peak checks before a fit. The
// three-cycle dialog adds the second aneuploid population (B1, B2).
#pragma once

#include "modeldialogs/modeldialog.h"

class CAneuploidCycleDialog : public CModelDialog {
public:
    void StoreDefaultFitSummary() override;
    void LoadDefaultFitSummary() override;
    void StoreFitRecord() override;

    float m_fAneuploidCV = 0.0f;
    int m_bGCVEqACV = 0;
    float m_fA1Mean = 0.0f;
    float m_fA2Mean = 0.0f;

protected:
    // templateId: the dialog's template number, the first slot of its fit record.
    CAneuploidCycleDialog(CTarlonDoc* doc, float templateId);

    std::vector<const char*> OrderOfSItems() const override { return {"0", "1"}; }
    const std::vector<Mean>& Means() const override { return m_means; }
    bool DoDataExchange(bool save) override;
    void WriteOwnValues(CTarlonDoc& doc) override;
    bool CheckPeaks() override;
    float* AneuploidCV() override { return &m_fAneuploidCV; }

    // The means, filled by the derived dialog: the first peaks (G1, A1, ...) then the second
    // peaks in the same order. Their order is the order of the exchange and of the fit record.
    std::vector<Mean> m_means;

private:
    float m_fTemplateId;
};
