// "Analyze One Cell Cycle": start values and options of the one-cycle fit, and its OK.
#pragma once

#include "modeldialogs/modeldialog.h"

class C1CycleDialog : public CModelDialog {
public:
    explicit C1CycleDialog(CTarlonDoc* doc);

    int ModelCode() const override { return 1100; }
    void StoreFitRecord() override;

    int m_bG2CVEqG1CV = 0;

    // Shared by the dialogs of all documents.
    static int s_bCVTyped;
    static int s_bRatioFromDoc;

protected:
    std::span<const platform::ControlSpec> Template() const override;
    const char* Caption() const override { return "Analyze One Cell Cycle"; }
    int HelpContext() const override { return 1506; }
    int HelpButtonId() const override { return 951; }
    std::vector<const char*> OrderOfSItems() const override { return {"0", "1", "2"}; }
    const std::vector<Mean>& Means() const override { return m_means; }
    bool DoDataExchange(bool save) override;
    void WriteOwnValues(CTarlonDoc& doc) override;
    int& CVTyped() override { return s_bCVTyped; }
    int& RatioFromDoc() override { return s_bRatioFromDoc; }

private:
    std::vector<Mean> m_means;
};
