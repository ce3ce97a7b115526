// The "Labels" dialog: the plot's title, axis labels, gate text and gate delimiter of the active
// document, and the fonts and colours of eleven plot texts of the display type in use.
//
// Font and colour changes are stored at once (into the current fonts and the display type's
// table) and the document redraws; the texts and the delimiter are taken by the command after OK.
#pragma once

#include <QString>

#include <array>

#include "platform/dialogtable.h"
#include "platform/logfont.h"

class CTarlonDoc;

class LabelsDialog : public platform::CTableDialog {
public:
    enum { IDD = 997 };
    enum : int {
        IDC_TITLE = 1076,
        IDC_X_LABEL = 1078,
        IDC_Y_LABEL = 1082,
        IDC_GATE_STRING = 1083,
        IDC_DELIMITER = 1084,
        IDC_X_FONT = 801,
        IDC_Y_FONT = 802,
        IDC_TIC_FONT = 803,
        IDC_TITLE_FONT = 804,
        IDC_DATA_FONT = 805,
        IDC_PEAK_LABEL_FONT = 806,
        IDC_INTERP_FONT = 807,
        IDC_SUMMARY_FONT = 808,
        IDC_DATE_FONT = 809,
        IDC_MODEL_FONT = 810,
        IDC_GATE_FONT = 811,
        ID_LABELS_HELP = 800,
    };
    static constexpr int kHelpContext = 508;
    static constexpr int kElements = 11;
    // The application's font element of each of the dialog's elements (Title, X Label, Y Label,
    // Tic, Data, Date, Gate, Model, Summary, Interp, Peak Label).
    static constexpr std::array<int, kElements> kAppElement = {3, 0, 1, 2, 4, 5, 6, 7, 11, 10, 9};

    // Takes the document (the active one; required).
    explicit LabelsDialog(CTarlonDoc& doc, QWidget* parent = nullptr);

    int DoModal();

    // After OK: what the edits held.
    QString m_strTitle, m_strXLabel, m_strYLabel, m_strGate, m_strDelimiter;
    std::array<platform::LogFont, kElements> m_Font{};
    std::array<platform::ColorRef, kElements> m_Color{};

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void ChooseElementFont(int element);
    void StoreLabels();
    // Whether the typed delimiter is one byte; says so when it is not.
    bool DelimiterFits();
    void ApplyAndRedraw();

    CTarlonDoc& m_doc;
};
