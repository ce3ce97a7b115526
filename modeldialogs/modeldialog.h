// What the model dialogs share: the modeless window owned by a document, the start values from
// the shared last-peak settings, picked and typed peak means with their validation, the fit run
// step by step through the document with the live chi-square plot, Cancel, and the hand-over to
// the background fit dialog.
//
// The one-, two- and three-cycle dialogs derive from CModelDialog and give their control table,
// their means, their data exchange and what they write into the document and the fit record.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "platform/dialogtable.h"

class CTarlonDoc;
class CChisPlotDialog;

// The CVs a fit starts from: what the dialogs take and what the peak checks before a fit accept
// are the same range, so a value the dialog takes is never refused when OK fits.
constexpr float kMinStartCV = 1.0f;
constexpr float kMaxStartCV = 20.0f;
// A start CV as a dialog proposes it: within the range above (a value that is not a number
// proposes the smallest).
float ProposedCV(double cv);

class CModelDialog : public platform::CTableDialog {
public:
    // The dialog belongs to its document for the document's life; its window comes and goes.
    explicit CModelDialog(CTarlonDoc* doc);
    ~CModelDialog() override;

    // Makes the dialog the document's active model dialog and opens its window.
    bool CreateModeless();
    // The batch analysis's entries: the background fit button and OK.
    void DoBackgroundFit() { OnBackgroundFit(); }
    void DoFit() { OnFit(); }
    // Reloads the means, the CVs and the G2/G1 ratio from the document.
    virtual void FillFromDoc();
    // The values every model dialog keeps in the shared last peak settings (slots 0, 3, 6, 9, 10,
    // 11 and 14); dialogs with more values add theirs.
    virtual void StoreDefaultFitSummary();
    virtual void LoadDefaultFitSummary();
    virtual void StoreFitRecord() = 0;

    virtual int ModelCode() const = 0;
    CTarlonDoc* Document() const { return m_pDoc; }
    // Shows the members in the controls (after they were set from outside, e.g. a document file).
    void ShowMembers() { DoDataExchange(false); }

    // Fit steps the last OK ran after the first (one plotted chi-square each).
    // test seam: the fit steps of the last OK, for inspection
    int LastRunSteps() const { return m_nLastRunSteps; }

    int m_nLastEditedControl = 0;
    CChisPlotDialog* m_pChisPlot = nullptr;
    // Members every model dialog has (edit 500, 502, 503, 504, checks 518, 505, list 506).
    float m_fCVEstimate = 0.0f;
    float m_fG1Mean = 0.0f;
    float m_fG2Mean = 0.0f;
    int m_bG2G1Fixed = 0;
    float m_fG2G1Ratio = 0.0f;
    int m_bBackgroundFit = 0;
    int m_nOrderOfS = 0;

protected:
    // A peak mean of the dialog: its edit box and pick button, its EditedParamCode, its member,
    // whether its pick button reads the controls first, its name in messages, and the first
    // peak of its population (null for a first peak).
    struct Mean {
        int editId;
        int pickId;
        int code;
        float* member;
        bool readFirst;
        const char* name;
        const Mean* first;
        // The message when this second peak is not above its first (null: the usual wording).
        const char* orderMessage = nullptr;
    };

    virtual std::span<const platform::ControlSpec> Template() const = 0;
    virtual const char* Caption() const = 0;
    // The template's size in dialog units.
    virtual int TemplateWidth() const { return 162; }
    virtual int TemplateHeight() const { return 222; }
    virtual int HelpContext() const = 0;
    virtual int HelpButtonId() const = 0;
    virtual std::vector<const char*> OrderOfSItems() const = 0;
    virtual const std::vector<Mean>& Means() const = 0;
    // Reads (save) or writes the controls in the order of the dialog's members; false when a
    // value was refused (the range prompt was shown).
    virtual bool DoDataExchange(bool save) = 0;
    // The dialog's own values (beyond the common ones) into the document's copies.
    virtual void WriteOwnValues(CTarlonDoc& doc) = 0;
    // The peak checks before a fit; false when one failed (it showed its message).
    virtual bool CheckPeaks();
    virtual bool ThreeCycles() const { return false; }
    // The class-wide flags: typed CV, typed aneuploid CV (null when the class has none), ratio
    // shown from the document.
    virtual int& CVTyped() = 0;
    virtual int* AneuploidCVTyped() { return nullptr; }
    virtual int& RatioFromDoc() = 0;
    virtual float* AneuploidCV() { return nullptr; }

    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    long WindowProc(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    void OnFit();
    void OnBackgroundFit();
    void OnValidatePick();

private:
    const Mean* MeanByEdit(int id) const;
    const Mean* MeanByPick(int id) const;
    const Mean* MeanByCode(int code) const;
    void Pick(const Mean& m);
    void ApplyTypedMean(const Mean& m);
    bool CheckMean(const Mean& m, float value) const;
    void RecomputeSecondPeaks(CTarlonDoc& doc) const;

    CTarlonDoc* m_pDoc;
    int m_nLastRunSteps = 0;
    // The document as it was when a pick button was pressed, to undo a refused pick.
    std::vector<unsigned char> m_pickSnapshot;
    int m_nPickSnapshotCode = 0;
};

// The document field of a mean's EditedParamCode (1 G1 ... 6 B2, 7 added peak).
double& DocumentMean(CTarlonDoc& doc, int code);
// Truncation toward zero to n decimals, as the dialogs show document values.
float TruncateDecimals(double value, int decimals);
inline char FlagChar(int flag) { return flag ? 'Y' : 'N'; }
