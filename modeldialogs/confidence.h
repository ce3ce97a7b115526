// "Revise Confidence Logic": the 23 thresholds and points of the confidence score of the model
// comparison, kept in the shared confidence block. OK puts them into the saved and the engine
// block at once; Cancel, also after "Restore to default", changes nothing.
#pragma once

#include "platform/dialogtable.h"

class CConfidence : public platform::CTableDialog {
public:
    enum : int { IDD = 30739, IDC_FIRST = 1200, IDC_LAST = 1222, IDC_RESTORE_DEFAULT = 1223 };

    // Loads the members from the saved confidence block.
    explicit CConfidence(QWidget* parent = nullptr);
    int DoModal();

    int m_nBad2 = 0, m_nBad2Points = 0, m_nBad1 = 0, m_nBad1Points = 0;
    int m_nThresh2 = 0, m_nThresh1 = 0;
    float m_fInter2A = 0, m_fInter2B = 0;
    int m_nInter2Points = 0;
    float m_fInter1A = 0, m_fInter1B = 0;
    int m_nInter1Points = 0;
    float m_fIntra2A = 0, m_fIntra2B = 0;
    int m_nIntra2Points = 0;
    float m_fIntra1A = 0, m_fIntra1B = 0;
    int m_nIntra1Points = 0;
    int m_nPerc2 = 0, m_nPerc2Points = 0, m_nPerc1 = 0, m_nPerc1Points = 0;
    int m_nThresh3 = 0;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    bool DoDataExchange(bool save);
    void OnRestoreToDefault();
};

// Runs the dialog; true after OK.
bool RunConfidenceDialog(QWidget* parent = nullptr);
