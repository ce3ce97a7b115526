/*
 * Runs a live settings dialog for plots, moving choices between its controls, its members and the
 * tables of four display types. The constructor loads the current type's set into the members,
 * opening the dialog shows them, and a click passes through OnCommand, which refreshes the members
 * where needed before ApplySettings copies everything out and the document is updated. Switching
 * type saves the old set before loading the new one. g_nDisplayIndex holds the edited set counted
 * from zero while app.m_nCurrentDisplay holds the type counted from one, so the two have to move
 * together.
 */
#include "app/displaydialog.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "platform/commondialogs.h"
#include "res/curvenames.h"
#include "res/patterns.h"

// Zero-based row of the curve list, so a first opening starts on the third curve. SelectedCurve
// clamps it before it indexes the per-curve arrays.
int g_nDisplayDlgCurve = 2;
// This is a row of the pattern list, not a pattern id: row 0 stands for res::kFirstPatternId.
// ApplySettings compares it with 0, so the two numberings must not be mixed.
int g_nDisplayDlgLastPattern = 0;

namespace {

using platform::Ctl;

// Each row gives a control's id, kind and text, then its left, top, width and height. The four
// display radios need consecutive ids, because InitControls, ApplySettings and OnCommand reach
// them as IDC_DISPLAY_1 plus a zero-based index. A check box id must also be in kCheckIds, or
// OnCommand ignores clicks on it.
const platform::ControlSpec kTemplate[] = {
    {platform::IDC_STATIC, Ctl::Group, "Display Type", 7, 4, 120, 26},
    {CDisplayDialog::IDC_DISPLAY_1 + 0, Ctl::Radio, "1", 14, 15, 24, 10},
    {CDisplayDialog::IDC_DISPLAY_1 + 1, Ctl::Radio, "2", 42, 15, 24, 10},
    {CDisplayDialog::IDC_DISPLAY_1 + 2, Ctl::Radio, "3", 70, 15, 24, 10},
    {CDisplayDialog::IDC_DISPLAY_1 + 3, Ctl::Radio, "4", 98, 15, 24, 10},
    {platform::IDC_STATIC, Ctl::Group, "Data Format", 7, 34, 58, 48},
    {CDisplayDialog::IDC_FULL, Ctl::Radio, "Full", 12, 45, 50, 10},
    {CDisplayDialog::IDC_PARTIAL, Ctl::Radio, "Partial", 12, 57, 50, 10},
    {CDisplayDialog::IDC_MINIMAL, Ctl::Radio, "Minimal", 12, 69, 50, 10},
    {platform::IDC_STATIC, Ctl::Group, "Shading", 69, 34, 58, 48},
    {CDisplayDialog::IDC_SHADE_ALL, Ctl::Radio, "All", 74, 45, 50, 10},
    {CDisplayDialog::IDC_SHADE_S, Ctl::Radio, "S Only", 74, 57, 50, 10},
    {CDisplayDialog::IDC_SHADE_NONE, Ctl::Radio, "None", 74, 69, 50, 10},
    {platform::IDC_STATIC, Ctl::Group, "Display Settings", 131, 4, 172, 106},
    {CDisplayDialog::IDC_DATA, Ctl::Check, "Data", 136, 15, 80, 10},
    {CDisplayDialog::IDC_CONFIDENCE, Ctl::Check, "Confidence Intervals", 136, 27, 80, 10},
    {CDisplayDialog::IDC_INTERP, Ctl::Check, "Interpretation", 136, 39, 80, 10},
    {CDisplayDialog::IDC_SUMMARY, Ctl::Check, "Summary", 136, 51, 80, 10},
    {CDisplayDialog::IDC_MODEL_NAME, Ctl::Check, "Model Name", 136, 63, 80, 10},
    {CDisplayDialog::IDC_DATE, Ctl::Check, "Date", 136, 75, 80, 10},
    {CDisplayDialog::IDC_GATE, Ctl::Check, "Gate String", 136, 87, 80, 10},
    {CDisplayDialog::IDC_EXCLUDE, Ctl::Check, "Exclude Region", 136, 99, 80, 10},
    {CDisplayDialog::IDC_X5, Ctl::Check, "5X Curve", 220, 15, 80, 10},
    {CDisplayDialog::IDC_X10, Ctl::Check, "10X Curve", 220, 27, 80, 10},
    {CDisplayDialog::IDC_MINOR_TIC, Ctl::Check, "Minor Tic", 220, 39, 80, 10},
    {CDisplayDialog::IDC_CIRCLE, Ctl::Check, "Circle Data Point", 220, 51, 80, 10},
    {CDisplayDialog::IDC_DASHED, Ctl::Check, "Dashed Total Fit", 220, 63, 80, 10},
    {CDisplayDialog::IDC_RAW_LINE, Ctl::Check, "Raw Data Line", 220, 75, 80, 10},
    {platform::IDC_STATIC, Ctl::Group, "Pattern settings", 7, 114, 296, 96},
    {platform::IDC_STATIC, Ctl::Static, "Region:", 12, 124, 60, 10},
    {CDisplayDialog::IDC_CURVES, Ctl::List, "", 12, 134, 100, 70},
    {platform::IDC_STATIC, Ctl::Static, "Pattern:", 118, 124, 60, 10},
    {CDisplayDialog::IDC_PATTERNS, Ctl::List, "", 118, 134, 80, 70},
    {platform::IDC_STATIC, Ctl::Static, "Sample:", 204, 124, 60, 10},
    {CDisplayDialog::IDC_SAMPLE, Ctl::Static, "", 204, 134, 92, 44},
    {CDisplayDialog::IDC_COLOR, Ctl::Button, "Color", 204, 186, 50, 14},
    {platform::IDOK, Ctl::Button, "&OK", 186, 216, 55, 14},
    {CDisplayDialog::ID_DISPLAY_HELP, Ctl::Button, "&Help", 248, 216, 55, 14},
};

// Any nonzero value gives 'Y', the letter form that the errchar and interpchar fields hold.
char YN(int flag) { return flag ? 'Y' : 'N'; }
// Reducing to 0 or 1 before narrowing keeps a nonzero value from being lost: 65536 cast straight
// to int16_t would become 0, while here it gives 1.
int16_t Short(int v) { return static_cast<int16_t>(v != 0 ? 1 : 0); }

// The registration hands out a span over the static table, which stays valid for the whole run.
// Its name and size repeat the arguments in DoModal, so a change to one belongs in the other as
// well.
const platform::RegisterDialogTemplate kRegisteredTemplate{{"Display", [] { return std::span<const platform::ControlSpec>(kTemplate); }, 310, 236}};

}  // namespace

// The current type is clamped and written back first, since one less than it indexes the tables: a
// stored 0 becomes type 1 and index 0. The load then fills the members before any control exists.
// It also writes to the document's blocks if there is a document, so constructing the dialog
// already has an effect.
CDisplayDialog::CDisplayDialog(CTarlonDoc* doc, QWidget* parent) : CTableDialog(parent), m_pDoc(doc) {
    CTarlonApp& app = TarlonApp();
    app.m_nCurrentDisplay = std::clamp(app.m_nCurrentDisplay, 1, kDisplaySets);
    g_nDisplayIndex = app.m_nCurrentDisplay - 1;
    LoadDisplaySettings(g_nDisplayIndex);
}

int CDisplayDialog::DoModal() { return DoModalFromTable(kTemplate, "Display", 310, 236); }

// The clamp makes the global usable as an index into m_nPattern and m_crColor, whatever value it
// holds.
int CDisplayDialog::SelectedCurve() const { return std::clamp(g_nDisplayDlgCurve, 0, kCurves - 1); }

std::optional<QBrush> CDisplayDialog::MakePatternBrush(int patternId, platform::ColorRef color) {
    const res::PatternRows* rows = res::LoadPatternBitmap(patternId);
    // The lookup has to yield rows and the id has to lie in the listed range; otherwise the caller
    // gets an empty optional and must test for it before painting.
    if (rows == nullptr || patternId < res::kFirstPatternId || patternId > res::kLastPatternId) return std::nullopt;
    // A 0 bit of the pattern is ink: the brush's bitmap sets those pixels.
    uchar bits[8];
    // Each byte is one row of eight pixels. A stored 0xF0 turns into 0x0F, which inks the right
    // half of the row.
    for (int y = 0; y < 8; ++y) bits[y] = static_cast<uchar>(~(*rows)[static_cast<std::size_t>(y)]);
    const QBitmap bitmap = QBitmap::fromData(QSize(8, 8), bits, QImage::Format_Mono);
    // A ColorRef is taken apart as red in the low byte, then green, then blue. The value 0x400080
    // gives red 128, green 0 and blue 64.
    const QColor ink(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                     static_cast<int>((color >> 16) & 0xFF));
    return QBrush(ink, bitmap);
}

// ---------------------------------------------------------------------------------------------
// Loading and saving a display type
// ---------------------------------------------------------------------------------------------

void CDisplayDialog::LoadDisplaySettings(int n) {
    // Copies one set from the application's tables into the members and the document's blocks.
    // Data format and shading have no member; InitControls sets their radio buttons straight from
    // the table. g_nDisplayIndex is left alone, so a caller that changes sets has to bring it up
    // to date too.
    n = std::clamp(n, 0, kDisplaySets - 1);
    CTarlonApp& app = TarlonApp();
    app.m_nCurrentDisplay = n + 1;
    const DisplayFlagSet& d = app.m_nDisplayCurveFlags[n];
    m_nFlag[kX10] = d.X10_onscreen;
    m_nFlag[kMinorTic] = d.Minor_tic_onscreen;
    m_nFlag[kX5] = d.X5_onscreen;
    m_nFlag[kDate] = d.ShowDate;
    m_nFlag[kModelName] = d.ShowModelName;
    m_nFlag[kSummary] = d.summaryerr;
    m_nFlag[kGate] = d.ShowGate;
    m_nFlag[kExclude] = d.ShowExclude;
    m_nFlag[kCircle] = d.CircleDataPoint;
    m_nFlag[kDashed] = d.DashedTotalFit;
    m_nFlag[kRawLine] = d.RawDataLine;
    // The table keeps these two as letters, and anything but 'Y' counts as off.
    m_nFlag[kInterp] = d.interpchar[0] == 'Y' ? 1 : 0;
    m_nFlag[kConfidence] = d.errchar[0] == 'Y' ? 1 : 0;
    // Whether the data panel shows belongs to the analysis, not to the display type.
    m_nFlag[kData] = cShowFlags.ToShowData;
    // The document's own blocks follow at once. The saved blocks and application members such as
    // m_bShowDate wait for ApplySettings.
    if (m_pDoc != nullptr) {
        m_pDoc->m_pTicFlags->X10_onscreen = Short(m_nFlag[kX10]);
        m_pDoc->m_pTicFlags->Minor_tic_onscreen = Short(m_nFlag[kMinorTic]);
        m_pDoc->m_pTicFlags->X5_onscreen = Short(m_nFlag[kX5]);
        m_pDoc->m_pAnalysisVars->errchar = YN(m_nFlag[kConfidence]);
        m_pDoc->m_pAnalysisVars->interpchar = YN(m_nFlag[kInterp]);
        m_pDoc->m_pShowFlags->ToShowData = cShowFlags.ToShowData;
        m_pDoc->m_pAnalysisVars->summaryerr = Short(m_nFlag[kSummary]);
    }
    for (int c = 0; c < kCurves; ++c) {
        m_nPattern[static_cast<std::size_t>(c)] = app.m_nDisplayCurvePattern[n][c];
        m_crColor[static_cast<std::size_t>(c)] = app.m_crDisplayCurveColor[n][c];
    }
}

// Carries the members back to the tables when a display type is left. Format and shading are
// absent because ApplySettings writes their letters when a radio button is clicked.
void CDisplayDialog::SaveDisplaySettings(int n) {
    n = std::clamp(n, 0, kDisplaySets - 1);
    CTarlonApp& app = TarlonApp();
    app.m_nCurrentDisplay = n + 1;
    DisplayFlagSet& d = app.m_nDisplayCurveFlags[n];
    d.X10_onscreen = m_nFlag[kX10];
    d.Minor_tic_onscreen = m_nFlag[kMinorTic];
    d.X5_onscreen = m_nFlag[kX5];
    d.ShowDate = m_nFlag[kDate];
    d.ShowModelName = m_nFlag[kModelName];
    d.summaryerr = m_nFlag[kSummary];
    d.ShowGate = m_nFlag[kGate];
    d.ShowExclude = m_nFlag[kExclude];
    d.CircleDataPoint = m_nFlag[kCircle];
    d.DashedTotalFit = m_nFlag[kDashed];
    d.RawDataLine = m_nFlag[kRawLine];
    // Just the first character is replaced; the second one of these two-character fields stays as
    // it is.
    d.interpchar[0] = YN(m_nFlag[kInterp]);
    d.errchar[0] = YN(m_nFlag[kConfidence]);
    // The data switch goes to the shared cShowFlags rather than to set n, so the load that follows
    // in SwitchDisplayType carries the same choice over to the new type.
    cShowFlags.ToShowData = Short(m_nFlag[kData]);
    for (int c = 0; c < kCurves; ++c) {
        app.m_nDisplayCurvePattern[n][c] = m_nPattern[static_cast<std::size_t>(c)];
        app.m_crDisplayCurveColor[n][c] = m_crColor[static_cast<std::size_t>(c)];
    }
}

// ---------------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------------

bool CDisplayDialog::OnInitDialog() {
    // Rows are added in id order, so a row number equals the curve index here and the pattern id
    // less res::kFirstPatternId below. The selection code depends on that, and both lists must be
    // filled before InitControls selects a row.
    for (int c = 0; c < kCurves; ++c) AddString(IDC_CURVES, QString::fromLatin1(res::CurveName(res::kFirstCurveId + c)));
    for (int p = res::kFirstPatternId; p <= res::kLastPatternId; ++p)
        AddString(IDC_PATTERNS, QString::fromLatin1(res::PatternName(p)));
    // Without the program's help there is nothing for Help to open.
    EnableDlgItem(ID_DISPLAY_HELP, static_cast<bool>(platform::DialogHelp()));
    InitControls();
    return true;
}

// With save true the check boxes are read into m_nFlag; with false m_nFlag is shown in the boxes.
// Position ties them together: entry i of kCheckIds belongs to flag i, so the array and the Flag
// enum must keep one order.
void CDisplayDialog::ExchangeFlags(bool save) {
    for (int i = 0; i < kFlags; ++i) DDX_Check(save, kCheckIds[static_cast<std::size_t>(i)], m_nFlag[static_cast<std::size_t>(i)]);
}

// Shows the loaded set and derives g_nDisplayIndex again from the application's number, which is
// how a switch of type takes effect for later saves. LoadDisplaySettings must have filled the
// members first.
void CDisplayDialog::InitControls() {
    const CTarlonApp& app = TarlonApp();
    g_nDisplayIndex = std::clamp(app.m_nCurrentDisplay, 1, kDisplaySets) - 1;
    for (int t = 0; t < kDisplaySets; ++t) CheckDlgButton(IDC_DISPLAY_1 + t, t == g_nDisplayIndex);
    const DisplayFlagSet& d = app.m_nDisplayCurveFlags[g_nDisplayIndex];
    const char format = d.NFormat[0];
    CheckDlgButton(IDC_MINIMAL, format == 'M');
    CheckDlgButton(IDC_PARTIAL, format == 'R');
    // Full takes every letter other than 'M' and 'R', so exactly one of the three buttons is
    // checked even for an unexpected letter. All plays the same part for shading below.
    CheckDlgButton(IDC_FULL, format != 'M' && format != 'R');
    const char shade = d.Shadechar[0];
    CheckDlgButton(IDC_SHADE_NONE, shade == 'N');
    CheckDlgButton(IDC_SHADE_S, shade == 'S');
    CheckDlgButton(IDC_SHADE_ALL, shade != 'N' && shade != 'S');
    m_nFlag[kConfidence] = d.errchar[0] == 'Y' ? 1 : 0;
    SetCurSel(IDC_CURVES, SelectedCurve());
    // A stored pattern outside the list selects nothing (and paints no sample).
    SetCurSel(IDC_PATTERNS, m_nPattern[static_cast<std::size_t>(SelectedCurve())] - res::kFirstPatternId);
    EnableDlgItem(IDC_DASHED, false);
    ExchangeFlags(false);
    DrawPatternSample();
}

// Paints from the members, so a new pattern or colour must be stored there before this is called.
void CDisplayDialog::DrawPatternSample() {
    auto* sample = qobject_cast<QLabel*>(GetDlgItem(IDC_SAMPLE));
    if (sample == nullptr) return;
    const std::size_t c = static_cast<std::size_t>(SelectedCurve());
    const std::optional<QBrush> brush = MakePatternBrush(m_nPattern[c], m_crColor[c]);
    // A pixmap of zero width or height is null and cannot be painted on, hence the minimum of one
    // pixel each way.
    QPixmap pixmap(std::max(1, sample->width()), std::max(1, sample->height()));
    // White goes down first because the brush paints just its ink pixels. Without a brush the box
    // stays plain white.
    pixmap.fill(Qt::white);
    if (brush) {
        QPainter painter(&pixmap);
        painter.fillRect(pixmap.rect(), *brush);
    }
    sample->setPixmap(pixmap);
    m_bSamplePainted = brush.has_value();
}

// ---------------------------------------------------------------------------------------------
// Storing
// ---------------------------------------------------------------------------------------------

void CDisplayDialog::ApplySettings() {
    // Pushes the dialog's state to the edited set's table, the application's current members, the
    // saved blocks and, if present, the document's blocks. The circle, dashed and raw line
    // switches, the patterns and the colours come from the members, while the other choices are
    // read from the controls.
    CTarlonApp& app = TarlonApp();
    const int n = std::clamp(g_nDisplayIndex, 0, kDisplaySets - 1);
    DisplayFlagSet& table = app.m_nDisplayCurveFlags[n];
    CTarlonDoc* doc = m_pDoc;

    // The curve drawing switches, patterns and colours.
    table.CircleDataPoint = app.m_bCircleDataPoint = m_nFlag[kCircle];
    table.DashedTotalFit = app.m_bDashedTotalFit = m_nFlag[kDashed];
    table.RawDataLine = app.m_bRawDataLine = m_nFlag[kRawLine];
    for (int c = 0; c < kCurves; ++c) {
        app.m_nCurvePattern[c] = app.m_nDisplayCurvePattern[n][c] = m_nPattern[static_cast<std::size_t>(c)];
        app.m_crCurveColor[c] = app.m_crDisplayCurveColor[n][c] = m_crColor[static_cast<std::size_t>(c)];
    }

    // Data format.
    const char format = IsDlgButtonChecked(IDC_MINIMAL) ? 'M' : IsDlgButtonChecked(IDC_PARTIAL) ? 'R' : 'D';
    // Full is stored as 'D', which is also the result when none of the three buttons is checked.
    table.NFormat[0] = format;
    cFlagChars_Saved.NFormat = format;
    if (doc) doc->m_pFlagChars->NFormat = format;

    // Shading: the letter, the shading level and the curve style.
    char shade = 'A';
    // The choices work out as 'A', level 2, style 2 for All; 'S', level 1, style 2 for S Only; and
    // 'N', level 1, style 1 for None.
    int16_t level = 2, style = 2;
    if (IsDlgButtonChecked(IDC_SHADE_S)) {
        shade = 'S';
        level = 1;
    } else if (IsDlgButtonChecked(IDC_SHADE_NONE)) {
        shade = 'N';
        level = 1;
        style = 1;
    }
    table.Shadechar[0] = shade;
    // One loop serves both copies; without a document the second pointer is null and is skipped.
    for (AnalysisVars* v : {&cAnalysisVars_Saved, doc ? doc->m_pAnalysisVars : nullptr}) {
        if (!v) continue;
        v->Shadechar = shade;
        v->iShadeMode = level;
    }
    cCurveSelect_Saved.ShadeStyle = style;
    if (doc) doc->m_pCurveSelect->ShadeStyle = style;

    // The check boxes as they stand.
    const auto checked = [this](int id) { return IsDlgButtonChecked(id) ? 1 : 0; };
    const int data = checked(IDC_DATA), conf = checked(IDC_CONFIDENCE), interp = checked(IDC_INTERP);
    const int summary = checked(IDC_SUMMARY), x5 = checked(IDC_X5), x10 = checked(IDC_X10);
    const int minor = checked(IDC_MINOR_TIC);
    table.ToShowData = app.m_bShowData = data;
    cShowFlags.ToShowData = Short(data);
    table.errchar[0] = YN(conf);
    table.interpchar[0] = YN(interp);
    app.m_cInterpChar = YN(interp);
    table.summaryerr = app.m_bSummaryErr = summary;
    table.ShowModelName = app.m_bShowModelName = checked(IDC_MODEL_NAME);
    table.ShowDate = app.m_bShowDate = checked(IDC_DATE);
    table.ShowExclude = app.m_bShowExclude = checked(IDC_EXCLUDE);
    table.ShowGate = app.m_bShowGate = checked(IDC_GATE);
    table.X5_onscreen = x5;
    table.X10_onscreen = x10;
    table.Minor_tic_onscreen = minor;
    for (AnalysisVars* v : {&cAnalysisVars_Saved, doc ? doc->m_pAnalysisVars : nullptr}) {
        if (!v) continue;
        v->errchar = YN(conf);
        v->interpchar = YN(interp);
        v->summaryerr = Short(summary);
    }
    for (TicFlags* t : {&cTicFlags_Saved, doc ? doc->m_pTicFlags : nullptr}) {
        if (!t) continue;
        t->X5_onscreen = Short(x5);
        t->X10_onscreen = Short(x10);
        t->Minor_tic_onscreen = Short(minor);
    }
    // The scale flags carry their own copies of the 5X and 10X switches, which have to agree with
    // the tic flags set just above.
    for (ScaleFlags* s : {&cScaleFlags_Saved, doc ? doc->m_pScaleFlags : nullptr}) {
        if (!s) continue;
        s->X5Copy = Short(x5);
        s->X10Copy = Short(x10);
    }
    if (doc) doc->m_pShowFlags->ToShowData = Short(data);

    // The display type.
    int type = 1;
    // With no radio checked the type stays 1; otherwise the checked index t gives type t + 1.
    for (int t = 0; t < kDisplaySets; ++t)
        if (IsDlgButtonChecked(IDC_DISPLAY_1 + t)) type = t + 1;
    app.m_nCurrentDisplay = type;
    cFlagChars_Saved.CurrentDisplay = type;

    // The sample of the chosen fill pattern.
    DrawPatternSample();

    // A finished analysis rebuilds its panel and texts under the new switches.
    if (doc && (states_Saved == 6004 || states_Saved == 8001)) {
        // This has to follow the block writes above, since it is meant to work under the new
        // values. In other states the settings are stored and no run is made.
        doc->RunFitCore(99, 6);
        doc->StoreCoreState();
    }

    // A dashed line is a choice of the total fit only, and only while it is not filled.
    const bool totalFit = g_nDisplayDlgCurve == 1;
    EnableDlgItem(IDC_DASHED, totalFit);
    if (totalFit && g_nDisplayDlgLastPattern > 0) CheckDlgButton(IDC_DASHED, false);
}

// Storing comes first so that UpdateScales finds the document's blocks already changed. Without a
// document the choices still reach the application and the saved blocks.
void CDisplayDialog::ApplyAndRedraw() {
    ApplySettings();
    g_bHostAdvisePending = 1;
    if (m_pDoc) m_pDoc->UpdateScales(false);
}

// The order matters. Going from type 1 to type 3 saves set 0 while g_nDisplayIndex still names it,
// loads set 2, and lets InitControls move the index to 2 and reset the controls. Applying before
// InitControls would write the new values into the old set.
void CDisplayDialog::SwitchDisplayType(int type) {
    SaveDisplaySettings(g_nDisplayIndex);
    LoadDisplaySettings(type - 1);
    InitControls();
    ApplyAndRedraw();
}

void CDisplayDialog::OnCommand(int id, int code) {
    if (id >= IDC_DISPLAY_1 && id < IDC_DISPLAY_1 + kDisplaySets) {
        if (code == platform::BN_CLICKED) SwitchDisplayType(id - IDC_DISPLAY_1 + 1);
        return;
    }
    if (std::find(kCheckIds.begin(), kCheckIds.end(), id) != kCheckIds.end()) {
        if (code != platform::BN_CLICKED) return;
        // The members are refreshed before applying because ApplySettings takes the circle, dashed
        // and raw line switches from m_nFlag.
        ExchangeFlags(true);
        ApplyAndRedraw();
        return;
    }
    switch (id) {
        // These radios have no member to refresh, as ApplySettings reads the buttons themselves.
        case IDC_FULL:
        case IDC_PARTIAL:
        case IDC_MINIMAL:
        case IDC_SHADE_ALL:
        case IDC_SHADE_S:
        case IDC_SHADE_NONE:
            if (code == platform::BN_CLICKED) ApplyAndRedraw();
            break;
        case IDC_CURVES:
            // A negative row means nothing is selected, so the stored curve index is left alone.
            if (code == platform::LBN_SELCHANGE && GetCurSel(IDC_CURVES) >= 0) {
                g_nDisplayDlgCurve = GetCurSel(IDC_CURVES);
                SetCurSel(IDC_PATTERNS, m_nPattern[static_cast<std::size_t>(SelectedCurve())] - res::kFirstPatternId);
                DrawPatternSample();
                ApplyAndRedraw();
            }
            break;
        case IDC_PATTERNS:
            if (code == platform::LBN_SELCHANGE && GetCurSel(IDC_PATTERNS) >= 0) {
                g_nDisplayDlgLastPattern = GetCurSel(IDC_PATTERNS);
                // Turns the row back into an id, the reverse of the subtraction in InitControls:
                // row 4 becomes 104.
                m_nPattern[static_cast<std::size_t>(SelectedCurve())] = res::kFirstPatternId + g_nDisplayDlgLastPattern;
                DrawPatternSample();
                ApplyAndRedraw();
            }
            break;
        case IDC_COLOR:
            // The chooser works on the selected curve's entry in m_crColor itself, so a true
            // result needs no further store before the sample is drawn.
            if (code == platform::BN_CLICKED &&
                platform::ChooseColor(this, m_crColor[static_cast<std::size_t>(SelectedCurve())])) {
                DrawPatternSample();
                ApplyAndRedraw();
            }
            break;
        case ID_DISPLAY_HELP:
            if (code == platform::BN_CLICKED && platform::DialogHelp()) platform::DialogHelp()(kHelpContext);
            break;
        case platform::IDOK:
            if (code == platform::BN_CLICKED) OnOK();
            break;
        default: break;
    }
}

// Applies the controls a last time, then sets both records of the current type from
// g_nDisplayIndex before closing.
void CDisplayDialog::OnOK() {
    ApplyAndRedraw();
    CTarlonApp& app = TarlonApp();
    app.m_nCurrentDisplay = g_nDisplayIndex + 1;
    cFlagChars_Saved.CurrentDisplay = g_nDisplayIndex + 1;
    app.m_nDisplayCurveFlags[std::clamp(g_nDisplayIndex, 0, kDisplaySets - 1)].RawDataLine = m_nFlag[kRawLine];
    app.m_bRawDataLine = m_nFlag[kRawLine];
    EndDialog(platform::IDOK);
}

// Esc and the close box keep everything already applied.
void CDisplayDialog::OnCancel() { EndDialog(platform::IDCANCEL); }
