// The kinds of model dialog a document can have, by ModelCode: one registry that the dialog code
// fills at start-up and the document reads. A document makes one dialog of every registered kind
// when it is made and deletes them with itself; a model whose kind is not registered has no
// command (its menu item stays disabled) and no entry point moves the engine for it.
#pragma once

#include <functional>
#include <vector>

#include "document/tarlondoc.h"

namespace platform {
class CTableDialog;
}

struct ModelDialogKind {
    // Makes the document's dialog of this kind; the document owns it from then on.
    std::function<platform::CTableDialog*(CTarlonDoc&)> make;
    // Opens the dialog as a modeless window.
    std::function<void(platform::CTableDialog&)> open;
    // The values the dialog keeps in the document file, in file order (DialogValueKinds of its
    // code); empty, or false, for a dialog that keeps none (the file then gets zeros).
    std::function<bool(platform::CTableDialog&, std::vector<LastPeakSettings::Slot>&)> fileValues;
    // Takes the values a document file holds (the reader has opened the dialog first).
    std::function<void(platform::CTableDialog&, const std::vector<LastPeakSettings::Slot>&)> takeFileValues;
    // A fit dialog's unattended run, as a batch fits its model: the dialog's background fit,
    // the document's background dialog applied, then the dialog's fit (its OK). Empty for
    // dialogs that fit no model.
    std::function<void(platform::CTableDialog&)> unattendedFit;
};

// Adds (or replaces) the kind of a ModelCode. Documents made afterwards get its dialog.
void RegisterModelDialog(int code, ModelDialogKind kind);
// The kind of a ModelCode, or null when none is registered.
const ModelDialogKind* FindModelDialogKind(int code);
// The registered codes, in ascending order.
std::vector<int> RegisteredModelDialogCodes();
// Forgets every kind (tests start from an empty registry).
void ClearModelDialogRegistry();
