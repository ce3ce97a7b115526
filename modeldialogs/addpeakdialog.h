// What the dialogs of the one-cycle model with one more peak share: the standard DNA, apoptotic,
// aneuploid and diploid added peaks and the synchronous S-phase peak. Each is the one-cycle
// dialog with a row for the extra peak's mean (edit 753, pick button 755); the added-peak
// dialogs also tie the added peak's CV to the G1 CV (check box 754). The classes differ only in
// their template, ModelCode, fit-record type and the wording of the G2 order message, which each
// gives in its AddPeakKind.
#pragma once

#include "modeldialogs/modeldialog.h"

struct AddPeakKind {
    int modelCode;
    float recordType;                // the fit record's first slot (the template id)
    const char* caption;
    int width, height;               // dialog units
    std::span<const platform::ControlSpec> controls;
    int helpButton;
    int helpContext;
    const char* g2OrderMessage;
    bool peakCVTie;                  // the template has check box 754
};

class CAddPeakDialog : public CModelDialog {
public:
    int ModelCode() const override { return m_kind.modelCode; }
    void StoreDefaultFitSummary() override;
    void LoadDefaultFitSummary() override;
    void StoreFitRecord() override;

    int m_bG2CVEqG1CV = 0;
    float m_fPeakMean = 0.0f;
    // Not restored from the last peak settings: kept for the document's life (or set from a file).
    int m_bPeakCVEqG1CV = 0;

protected:
    CAddPeakDialog(CTarlonDoc* doc, const AddPeakKind& kind);

    std::span<const platform::ControlSpec> Template() const override { return m_kind.controls; }
    const char* Caption() const override { return m_kind.caption; }
    int TemplateWidth() const override { return m_kind.width; }
    int TemplateHeight() const override { return m_kind.height; }
    int HelpContext() const override { return m_kind.helpContext; }
    int HelpButtonId() const override { return m_kind.helpButton; }
    std::vector<const char*> OrderOfSItems() const override { return {"0", "1", "2"}; }
    const std::vector<Mean>& Means() const override { return m_means; }
    bool DoDataExchange(bool save) override;
    void WriteOwnValues(CTarlonDoc& doc) override;

private:
    const AddPeakKind m_kind;
    std::vector<Mean> m_means;
};

// The message of an added or S peak outside the analysis range.
inline constexpr const char* kAddedPeakRangeName = "Added Peak";
