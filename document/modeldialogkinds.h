// The kinds of model dialog a document can have, by ModelCode: one registry that the dialog code
// fills at start-up and the document reads. A document makes one dialog of every registered kind
// when it is made and deletes them with itself; a model whose kind is not registered has no
// command (its menu item stays disabled) and no entry point moves the engine for it.
#pragma once

#include <functional>
#include <vector>

class CTarlonDoc;
namespace platform {
class CTableDialog;
}

struct ModelDialogKind {
    // Makes the document's dialog of this kind; the document owns it from then on.
    std::function<platform::CTableDialog*(CTarlonDoc&)> make;
    // Opens the dialog as a modeless window.
    std::function<void(platform::CTableDialog&)> open;
};

// Adds (or replaces) the kind of a ModelCode. Documents made afterwards get its dialog.
void RegisterModelDialog(int code, ModelDialogKind kind);
// The kind of a ModelCode, or null when none is registered.
const ModelDialogKind* FindModelDialogKind(int code);
// The registered codes, in ascending order.
std::vector<int> RegisteredModelDialogCodes();
// Forgets every kind (tests start from an empty registry).
void ClearModelDialogRegistry();
