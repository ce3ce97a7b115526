// "Background Fit": the noise regions, clumping, a peak in the noise region, sliced-nuclei
// debris, refitting the background with the cycle and the diameter correction, and the engine's
// background fit run on OK.
//
// The dialog stands between a model dialog and its fit: it opens over the model dialog (hiding
// it), takes the document's ModelCode while open, and hands back with WM_BACKGROUND_ON after OK
// or WM_BACKGROUND_OFF after Cancel. Each document owns one for its life; its window comes and
// goes. It always shows the document's values: every data exchange reloads the members from the
// document's block copies first.
#pragma once

#include "platform/dialogtable.h"

class CTarlonDoc;

class CBkgDialog : public platform::CTableDialog {
public:
    // Control ids of the template.
    enum : int {
        IDC_LEFT_LOW = 600,
        IDC_LEFT_HIGH = 601,
        IDC_RIGHT_LOW = 602,
        IDC_RIGHT_HIGH = 603,
        IDC_CLUMPING = 604,
        IDC_PEAK_CHANNEL = 605,
        IDC_SLICED_NUCLEI = 606,
        IDC_REFIT_WITH_CYCLE = 607,
        IDC_DIAMETER_CORRECTION = 608,
        IDC_PEAK_TYPE = 609,
        IDC_PICK_LEFT_LOW = 610,
        IDC_PICK_LEFT_HIGH = 611,
        IDC_PICK_RIGHT_LOW = 612,
        IDC_PICK_RIGHT_HIGH = 613,
    };
    static constexpr int kTemplateId = 29000;

    explicit CBkgDialog(CTarlonDoc* doc);

    // Opens the window over the document's model dialog and brings the engine to its background
    // fit menu.
    void CreateModeless();
    // The batch analysis's apply step: OK with the settings as the document holds them.
    void DoApply() { OnOK(); }

    int ModelCode() const { return 2100; }
    CTarlonDoc* Document() const { return m_pDoc; }
    // Shows the members in the controls (after they were set from a document file).
    void ShowMembers() { DoDataExchange(false); }

    // The factor 1/x stored for a list index of "Diameter Correction", and the index a stored
    // factor reads back as.
    static float DiameterFactor(int index);
    static int DiameterIndex(float factor);

    int m_nParentModelCode = 0;
    int m_nClumping = 0;
    int m_bSlicedNuclei = 0;
    int m_bRefitWithCycle = 0;
    int m_nLeftRegionLow = 0;
    int m_nLeftRegionHigh = 0;
    int m_nRightRegionLow = 0;
    int m_nRightRegionHigh = 0;
    int m_nDiameterCorrection = 0;
    int m_nPeakInNoiseType = 0;
    int m_nPeakInNoiseChannel = 0;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    long WindowProc(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Reloads the members from the document, then exchanges them with the controls (save: the
    // controls into the members); false when a value was refused (the range prompt was shown).
    bool DoDataExchange(bool save);
    void ReloadFromDocument();
    void PickNoiseLimit(int code);
    void OnValidatePick();
    void OnSelendokPeakInNoise();
    void OnSelchangeClumping();
    void StoreFitRecord();
    // Gives the document back to the model dialog underneath and tells it the answer.
    void HandBack(unsigned message);

    CTarlonDoc* m_pDoc;
};
