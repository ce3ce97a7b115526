// "Model Characteristics": one of the six default models that the confidence fits run (its name,
// CV ties, G2/G1 constraint, background refit, sliced-nuclei debris, aggregates and the order of
// the S-phase polynomial). Any change of a characteristic names the model by its code text.
#pragma once

#include <string>

#include "app/appglobals.h"
#include "platform/dialogtable.h"

class CDefModelDialog : public platform::CTableDialog {
public:
    enum : int {
        IDD = 139,
        IDC_NAME = 1600,
        IDC_ORDER_OF_S = 506,
        IDC_AGGREGATES = 1607,
        IDC_SLICED = 1606,
        IDC_G1CV_EQ_G2CV = 1601,
        IDC_G2G1 = 1604,
        IDC_REFIT_BACKGROUND = 1605,
        IDC_G1CV_EQ_OVERLAPPED = 1603,
        IDC_G1CV_EQ_ACV = 1602,
    };
    static constexpr int kNameLength = 15;

    // Edits the slot CTarlonApp::m_nEditModel (1..6).
    explicit CDefModelDialog(QWidget* parent = nullptr);
    int DoModal();

    ModelCharacteristicsTable m_SlotCopy{};
    std::string m_strName;
    int m_nOrderOfS = 0;
    int m_bApplyAggregate = 0;
    int m_bSlicedNuclei = 0;
    int m_bG1CVEqG2CV = 0;
    int m_nG2G1Constraint = 0;
    int m_bRefitBackground = 0;
    int m_bG1CVEqOverlappedCV = 0;
    int m_bG1CVEqACV = 0;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void DoDataExchange(bool save);
    void UpdateModelName();
    // The model code text of the characteristics as the members hold them.
    std::string ModelCodeText() const;

    int m_nSlot = 1;
};

// What the "Revise Fitting Model Options" commands run: the dialog for one slot, then, whatever
// its answer, the six default models into the settings file and the engine's model tables.
void RunModelCharacteristics(int slot, QWidget* parent = nullptr);
