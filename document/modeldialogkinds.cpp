/*
 * Holds the dialog kinds in one ordered map, which registration fills and the lookups read.
 */
#include "document/modeldialogkinds.h"

#include <map>

namespace {
std::map<int, ModelDialogKind>& Registry() {
    // Made on first use, so code that registers a kind during static initialisation finds the map
    // ready.
    static std::map<int, ModelDialogKind> kinds;
    return kinds;
}
}  // namespace

void RegisterModelDialog(int code, ModelDialogKind kind) { Registry()[code] = std::move(kind); }

const ModelDialogKind* FindModelDialogKind(int code) {
    const auto it = Registry().find(code);
    return it == Registry().end() ? nullptr : &it->second;
}

std::vector<int> RegisteredModelDialogCodes() {
    std::vector<int> codes;
    for (const auto& [code, kind] : Registry()) codes.push_back(code);
    return codes;
}

// test seam: tests start from an empty registry
void ClearModelDialogRegistry() { Registry().clear(); }
