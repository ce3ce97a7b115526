/*
 * Runs the label dialog against the document's own table, where entries 0 to m_nLastLabel are in
 * use. The view sets m_nCurrentLabel and g_sAnnotationEditMode before DoModal; OnInitDialog then
 * loads the entry or the defaults into the members, the Font button changes only the members, and
 * OnOKButton writes them to the entry. Delete fills the gap from the last entry, so a label's
 * index can change.
 */
#include "view/annotation.h"

#include <QPlainTextEdit>

#include <cstring>

#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "platform/commondialogs.h"
#include "platform/devicecontext.h"
#include "platform/displaytext.h"
#include "view/tarlonview.h"

namespace {

using platform::Ctl;
using platform::IDC_STATIC;

// Template 177.
const platform::ControlSpec kTemplate[] = {
    {CAnnotation::IDC_TEXT, Ctl::MultiEdit, "", 13, 16, 253, 41},
    {IDC_STATIC, Ctl::Group, "", 13, 63, 81, 31},
    {IDC_STATIC, Ctl::Static, "Angle:", 15, 75, 26, 8},
    {CAnnotation::IDC_ANGLE, Ctl::Edit, "", 43, 73, 40, 14},
    {CAnnotation::IDC_FONT, Ctl::Button, "Font", 108, 74, 37, 14},
    {CAnnotation::IDC_OK, Ctl::Button, "OK", 159, 74, 50, 14},
    {CAnnotation::IDC_DELETE, Ctl::Button, "Delete", 216, 74, 50, 14},
};

// The text as the table keeps it: at most 259 bytes, never cut inside a character.
void StoreText(char (&entry)[260], const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kAnnotationTextLimit) {
        // bytes[n] is the first byte to be cut. While it is a UTF-8 continuation byte the cut
        // moves back towards the lead byte: with a two-byte character at 258 and 259, n goes from
        // 259 to 258 and the whole character is dropped.
        int n = kAnnotationTextLimit;
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
        bytes.truncate(n);
    }
    // Clearing the whole entry supplies the terminator and removes the tail of a longer earlier
    // text.
    std::memset(entry, 0, sizeof entry);
    std::memcpy(entry, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

const platform::RegisterDialogTemplate kRegisteredTemplate{{"Annotation", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 351, 105}};

}  // namespace

bool IsAnnotationEntry(int i) { return i >= 0 && i < kLabels; }

platform::LogFont DefaultAnnotationFont() {
    // A new label takes the size of the page's axis titles (the X title's font), never more than
    // 32 points: it starts in the middle of the plot and must fit there, clear of the result
    // panel and of the window's edge.
    const int axis = TarlonApp().m_pFont[0].lfHeight;
    // An axis height of -20 is kept, while -40, 0 or a positive height gives -32.
    return platform::MakeLogFont(axis < 0 && axis > -32 ? axis : -32, "Arial");
}

CAnnotation::CAnnotation(CTarlonDoc* doc, QWidget* parent) : CTableDialog(parent), m_pDoc(doc) {
    m_lf = DefaultAnnotationFont();
}

int CAnnotation::DoModal() { return DoModalFromTable(kTemplate, "Annotation", 351, 105); }

// Mode 1 alone is not enough: the index must also lie within the used entries, otherwise
// OnInitDialog starts a blank label and Delete removes nothing.
bool CAnnotation::EditsExistingEntry() const {
    return m_pDoc && g_sAnnotationEditMode == 1 && IsAnnotationEntry(m_pDoc->m_nCurrentLabel) &&
           m_pDoc->m_nCurrentLabel <= m_pDoc->m_nLastLabel;
}

bool CAnnotation::OnInitDialog() {
    LimitText(IDC_TEXT, kAnnotationTextLimit);
    if (m_pDoc && IsAnnotationEntry(m_pDoc->m_nCurrentLabel)) {
        const int i = m_pDoc->m_nCurrentLabel;
        if (EditsExistingEntry()) {
            m_strText = m_pDoc->m_szLabelText[i];
            m_lf = m_pDoc->m_lfLabel[i];
            m_crText = m_pDoc->m_crLabel[i];
            // lfEscapement is in tenths of a degree: 450 shows as 45, and OnOKButton multiplies by
            // 10 again.
            m_nAngle = m_lf.lfEscapement / 10;
        } else {
            m_strText.clear();
            m_nAngle = 0;
            m_pDoc->m_szLabelText[i][0] = '\0';
            m_lf = DefaultAnnotationFont();
            m_crText = 0;
        }
    }
    SetDlgItemText(IDC_TEXT, platform::DisplayText(m_strText));
    DDX_Int(false, IDC_ANGLE, m_nAngle, 0, 360);
    if (QWidget* text = GetDlgItem(IDC_TEXT)) text->setFocus(Qt::OtherFocusReason);
    return true;
}

void CAnnotation::OnCommand(int id, int code) {
    if (code != platform::BN_CLICKED) return;
    if (id == IDC_FONT) OnFont();
    else if (id == IDC_OK) OnOKButton();
    else if (id == IDC_DELETE) OnDeleteButton();
}

void CAnnotation::OnFont() {
    // The angle is set only through its edit: the font dialog keeps it as it was.
    const int escapement = m_lf.lfEscapement;
    platform::ChooseFont(this, m_lf, m_crText);
    m_lf.lfEscapement = escapement;
}

void CAnnotation::OnOKButton() {
    if (!DDX_Int(true, IDC_ANGLE, m_nAngle, 0, 360)) return;  // the dialog stays open
    const QString text = GetDlgItemText(IDC_TEXT);
    // Empty text ends as a cancel, so emptying an existing label's text and pressing OK keeps the
    // stored label; removing it takes Delete.
    if (text.isEmpty() || !m_pDoc || !IsAnnotationEntry(m_pDoc->m_nCurrentLabel)) {
        EndDialog(platform::IDCANCEL);
        return;
    }
    const int i = m_pDoc->m_nCurrentLabel;
    // Adding extends the used range: with m_nLastLabel at 2 the view picked entry 3, which now
    // becomes the last.
    if (g_sAnnotationEditMode == 0) m_pDoc->m_nLastLabel = i;
    StoreText(m_pDoc->m_szLabelText[i], text);
    m_strText = m_pDoc->m_szLabelText[i];
    m_lf.lfEscapement = m_nAngle * 10;
    m_pDoc->m_lfLabel[i] = m_lf;
    m_pDoc->m_crLabel[i] = m_crText;
    EndDialog(platform::IDOK);
}

void CAnnotation::OnDeleteButton() {
    if (EditsExistingEntry()) {
        const int i = m_pDoc->m_nCurrentLabel;
        const int last = m_pDoc->m_nLastLabel;
        if (i == last) {
            m_pDoc->m_szLabelText[i][0] = '\0';
            m_pDoc->m_lfLabel[i] = DefaultAnnotationFont();
            m_pDoc->m_crLabel[i] = 0;
        } else {
            // Deleting entry 1 of 0 to 3 copies entry 3 over it and ends the table at 2; the old
            // copy in 3 is then outside the used range.
            MoveAnnotation(*m_pDoc, i, last);
        }
        --m_pDoc->m_nLastLabel;
    }
    EndDialog(platform::IDCANCEL);
}

// Escape and the close box leave every annotation as it was.
void CAnnotation::OnCancel() { EndDialog(platform::IDCANCEL); }

void CAnnotation::MoveAnnotation(CTarlonDoc& doc, int to, int from) {
    if (!IsAnnotationEntry(to) || !IsAnnotationEntry(from) || to == from) return;
    std::memcpy(doc.m_szLabelText[to], doc.m_szLabelText[from], sizeof doc.m_szLabelText[to]);
    doc.m_szLabelText[to][sizeof doc.m_szLabelText[to] - 1] = '\0';
    doc.m_lfLabel[to] = doc.m_lfLabel[from];
    doc.m_crLabel[to] = doc.m_crLabel[from];
    doc.m_ptLabel[to] = doc.m_ptLabel[from];
    doc.m_fLabelChannel[to] = doc.m_fLabelChannel[from];
    doc.m_fLabelHeight[to] = doc.m_fLabelHeight[from];
    // The hit-test geometry travels too, so the label can be found under its new index before the
    // next drawing recomputes it.
    for (auto& attr : doc.m_nLabelAttr) attr[to] = attr[from];
}
