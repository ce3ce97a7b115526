// "Annotation": the modal dialog that adds, edits or deletes one free text label of a document's
// histogram page: its text, angle, font and colour. It works on the document's label table
// directly, on entry m_nCurrentLabel; g_sAnnotationEditMode says whether that entry exists (1)
// or is added (0). Only "OK" stores; only "Delete" removes an existing label; Escape and the
// close box leave the table as it was.
#pragma once

#include <string>

#include "platform/dialogtable.h"
#include "platform/logfont.h"

class CTarlonDoc;

// The longest annotation text: an entry holds 260 characters with its terminator.
constexpr int kAnnotationTextLimit = 259;

// Whether i is an entry of a document's label table.
bool IsAnnotationEntry(int i);

// The font and colour of a new or cleared label: Arial, 32 logical units high, black.
platform::LogFont DefaultAnnotationFont();

class CAnnotation : public platform::CTableDialog {
public:
    enum : int {
        IDD = 177,
        IDC_TEXT = 177,
        IDC_FONT = 1077,
        IDC_ANGLE = 1079,
        IDC_OK = 1099,
        IDC_DELETE = platform::IDCANCEL,
    };

    // Binds to a document.
    explicit CAnnotation(CTarlonDoc* doc, QWidget* parent = nullptr);

    // Runs the dialog; IDOK after "OK" stored the label, IDCANCEL otherwise.
    int DoModal();

    // Entry `from` is copied whole into entry `to`; `from` keeps its contents.
    static void MoveAnnotation(CTarlonDoc& doc, int to, int from);

    CTarlonDoc* m_pDoc = nullptr;
    std::string m_strText;
    int m_nAngle = 0;
    platform::LogFont m_lf;
    platform::ColorRef m_crText = 0;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    void OnOK() override {}  // Enter outside the text does not close the dialog
    void OnCancel() override;

private:
    void OnFont();
    void OnOKButton();
    void OnDeleteButton();
    bool EditsExistingEntry() const;
};
