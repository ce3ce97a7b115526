// The model dialogs of the documents: made and deleted with each document, opened, closed,
// shown and hidden by ModelCode.
#pragma once

#include <functional>

class CTarlonDoc;
namespace platform {
class CTableDialog;
}

// Installs the dialogs into the document's and the view's hook tables, and the application's
// default-model and confidence-logic dialogs into its settings hooks. Run once at start-up,
// before the first document is made.
void InstallModelDialogs();

// The exclusion dialog's kind. Its regions are rectangles drawn on the histogram with the region
// tools; start-up registers it once those tools exist, and until then "Exclude Region" stays
// disabled (the dialog could only wait for a rectangle nobody can draw).
void RegisterExcludeRegionDialog();

// The document's dialog of a ModelCode (null when the document has none of that code).
platform::CTableDialog* ModelDialogOf(CTarlonDoc& doc, int code);

// The help call of the dialogs' Help buttons (context number); empty: no help. The same call
// as platform::DialogHelp, which every table dialog uses.
std::function<void(int context)>& ModelDialogHelp();
