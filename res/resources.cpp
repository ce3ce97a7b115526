/*
 * Joins constant tables of menu lines, in-place toolbar buttons and messages with the command
 * table, and hands the results out as read-only views. The menu tables carry mostly bare command
 * numbers, whose texts are filled in when a menu is first asked for. Each lookup builds its table
 * once, in function-local statics, so the returned spans and pointers stay usable until the
 * statics are destroyed at program exit. A change to the command table after that first call would
 * not show up here. String lookup by number searches the same table that the full string list
 * returns.
 */
#include "res/resources.h"

#include "res/commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace res {
namespace {

using namespace cmd;

// The menu of the main window while no document is open.
constexpr MenuLine kStartMenu[] = {
    {0, 0, "&File"},
    {1, ID_FILE_OPEN_BATCH, nullptr},
    {1, ID_OPEN_EXISTING_DOCUMENT, nullptr},
    {1, ID_FILE_NEXT, nullptr},
    {1, 0, nullptr},
    {1, ID_CHOOSE_LINEARIZATION_FILE, nullptr},
    {1, 0, nullptr},
    {1, ID_FILE_PRINT_SETUP, nullptr},
    {1, 0, nullptr},
    {1, ID_FILE_MRU_FILE1, nullptr},
    {1, ID_FILE_MRU_FILE1 + 1, nullptr},
    {1, ID_FILE_MRU_FILE1 + 2, nullptr},
    {1, ID_FILE_MRU_FILE4, nullptr},
    {1, 0, nullptr},
    {1, ID_APP_EXIT, nullptr},
    {0, 0, "&Edit"},
    {1, ID_EDIT_PASTE, nullptr},
    {0, 0, "&View"},
    {1, ID_VIEW_TOOLBAR, nullptr},
    {1, ID_VIEW_STATUS_BAR, nullptr},
    {0, 0, "&System Defaults"},
    {1, ID_BATCH, nullptr},
    {1, 0, nullptr},
    {1, 0, "Revise Fitting Model Options"},
    {2, ID_REVISE_MODEL_1 + 0, nullptr},
    {2, ID_REVISE_MODEL_1 + 1, nullptr},
    {2, ID_REVISE_MODEL_1 + 2, nullptr},
    {2, ID_REVISE_MODEL_1 + 3, nullptr},
    {2, ID_REVISE_MODEL_1 + 4, nullptr},
    {2, ID_REVISE_MODEL_1 + 5, nullptr},
    {1, 0, "Autofit Model initially displayed"},
    {2, ID_AUTOFIT_MODEL_1 + 0, nullptr},
    {2, ID_AUTOFIT_MODEL_1 + 1, nullptr},
    {2, ID_AUTOFIT_MODEL_1 + 2, nullptr},
    {2, ID_AUTOFIT_MODEL_1 + 3, nullptr},
    {2, ID_AUTOFIT_MODEL_1 + 4, nullptr},
    {2, ID_AUTOFIT_MODEL_1 + 5, nullptr},
    {1, ID_G2G1_RATIO, nullptr},
    {1, ID_AGGREGATE_FIT_TYPE, nullptr},
    {1, 0, nullptr},
    {1, ID_DISPLAY_1 + 0, nullptr},
    {1, ID_DISPLAY_1 + 1, nullptr},
    {1, ID_DISPLAY_1 + 2, nullptr},
    {1, ID_DISPLAY_1 + 3, nullptr},
    {1, 0, nullptr},
    {1, ID_SUPERVISORY_SETTINGS, nullptr},
    {0, 0, "&Window"},
    {1, ID_CLOSE_ALL_PREV_WINDOWS, nullptr},
    {1, ID_SUPPRESS_SAVE_PROMPT, nullptr},
    {0, 0, "&Help"},
    {1, ID_HELP_FINDER, nullptr},
    {1, 0, nullptr},
    {1, ID_APP_ABOUT, nullptr},
};

// The menu of the main window while a document is open.
constexpr MenuLine kDocumentMenu[] = {
    {0, 0, "&File"},
    {1, ID_FILE_OPEN_BATCH, nullptr},
    {1, ID_OPEN_EXISTING_DOCUMENT, nullptr},
    {1, ID_FILE_NEXT, nullptr},
    {1, ID_FILE_SAVE, nullptr},
    {1, ID_SAVE_ALL_DOCUMENTS, nullptr},
    {1, 0, nullptr},
    {1, 0, "Print"},
    {2, ID_PRINT_CURRENT_WINDOW, nullptr},
    {2, ID_PRINT_WITH_GATE_WINDOWS, nullptr},
    {1, ID_PRINT_ALL_WINDOWS, nullptr},
    {1, ID_EJECT_PRINTOUT, nullptr},
    {1, ID_PRINT_OPTIONS, nullptr},
    {1, ID_FILE_PRINT_SETUP, nullptr},
    {1, 0, nullptr},
    {1, ID_EXPORT_PICTURE_CURRENT, nullptr},
    {1, 0, "Export Picture of Current File"},
    {2, ID_EXPORT_PICTURE_3840, nullptr},
    {2, ID_EXPORT_PICTURE_2560, nullptr},
    {2, ID_EXPORT_PICTURE_2048, nullptr},
    {2, ID_EXPORT_PICTURE_1600, nullptr},
    {2, ID_EXPORT_PICTURE_1024, nullptr},
    {2, ID_EXPORT_PICTURE_800, nullptr},
    {2, ID_EXPORT_PICTURE_640, nullptr},
    {2, ID_EXPORT_PICTURE_DREPORT_PCX, nullptr},
    {2, ID_PICTURE_SIZE_SCREEN1, nullptr},
    {1, ID_EXPORT_CYCLE_STAT_CURRENT, nullptr},
    {1, 0, "Export Cell Cycle Stat of Current File"},
    {2, 0, "Cell Cycle Analysis\tF3"},
    {3, ID_EXPORT_MODELS_CURRENT, nullptr},
    {3, ID_EXPORT_MODELS_ALL, nullptr},
    {1, 0, "Export Pictures of All Files"},
    {2, ID_PICTURES_1600, nullptr},
    {2, ID_PICTURES_1024, nullptr},
    {2, ID_PICTURES_800, nullptr},
    {2, ID_PICTURES_640, nullptr},
    {2, ID_PICTURES_2048, nullptr},
    {2, ID_PICTURES_2560, nullptr},
    {2, ID_PICTURES_3840, nullptr},
    {2, ID_PICTURE_SIZE_SCREEN2, nullptr},
    {1, 0, "Export Cell Cycle Stats of All Files"},
    {2, 0, "Cell Cycle Analysis"},
    {3, ID_EXPORT_ALL_CURRENT_MODEL, nullptr},
    {3, ID_EXPORT_ALL_SIX_MODELS, nullptr},
    {1, ID_EXPORT_1P_REGION_STAT_CURRENT, nullptr},
    {1, ID_EXPORT_1P_REGION_STATS_ALL, nullptr},
    {1, ID_EXPORT_2P_REGION_STAT_CURRENT, nullptr},
    {1, ID_EXPORT_2P_REGION_STATS_ALL, nullptr},
    {1, 0, nullptr},
    {1, ID_FILE_MRU_FILE1, nullptr},
    {1, ID_FILE_MRU_FILE1 + 1, nullptr},
    {1, ID_FILE_MRU_FILE1 + 2, nullptr},
    {1, ID_FILE_MRU_FILE4, nullptr},
    {1, 0, nullptr},
    {1, ID_APP_EXIT, nullptr},
    {0, 0, "&Edit"},
    {1, ID_EDIT_CUT, nullptr},
    {1, ID_EDIT_COPY, nullptr},
    {1, ID_EDIT_PASTE, nullptr},
    {1, 0, nullptr},
    {1, ID_OLE_INSERT_NEW, nullptr},
    {1, 0, nullptr},
    {1, ID_ADD_NEW_ANNOTATION, nullptr},
    {1, ID_LABELS_FONTS, nullptr},
    {1, ID_POST_CONFIDENCE_LAYOUT, nullptr},
    {0, 0, "&Analyze"},
    {1, ID_AUTOFIT, nullptr},
    {1, ID_ALWAYS_AUTOFIT, nullptr},
    {1, ID_AUTO_DETECT, nullptr},
    {1, 0, nullptr},
    {1, ID_1CYCLE, nullptr},
    {1, ID_2CYCLE, nullptr},
    {1, ID_3CYCLE, nullptr},
    {1, ID_SYNCHRONOUS_S, nullptr},
    {1, 0, "Added Peak"},
    {2, ID_STANDARD_DNA, nullptr},
    {2, ID_APOPTOTIC, nullptr},
    {2, ID_ANEUPLOID, nullptr},
    {2, ID_DIPLOID, nullptr},
    {1, 0, nullptr},
    {1, 0, "Confidence Models"},
    {2, ID_CONFIDENCE_1 + 0, nullptr},
    {2, ID_CONFIDENCE_1 + 1, nullptr},
    {2, ID_CONFIDENCE_1 + 2, nullptr},
    {2, ID_CONFIDENCE_1 + 3, nullptr},
    {2, ID_CONFIDENCE_1 + 4, nullptr},
    {2, ID_CONFIDENCE_1 + 5, nullptr},
    {1, ID_REFIT, nullptr},
    {1, ID_REFIT_DEFAULT_MODELS, nullptr},
    {1, 0, nullptr},
    {1, ID_SEARCH_G1, nullptr},
    {1, ID_G2G1_RATIO, nullptr},
    {1, ID_AGGREGATE_FIT_TYPE, nullptr},
    {1, ID_EXCLUDE_REGION, nullptr},
    {1, ID_SMOOTH, nullptr},
    {1, 0, "Data Range"},
    {2, ID_DATA_RANGE_32, nullptr},
    {2, ID_DATA_RANGE_64, nullptr},
    {2, ID_DATA_RANGE_128, nullptr},
    {2, ID_DATA_RANGE_256, nullptr},
    {2, ID_DATA_RANGE_512, nullptr},
    {1, ID_RESCALE_XY, nullptr},
    {1, 0, nullptr},
    {1, ID_BATCH, nullptr},
    {0, 0, "&Options"},
    {1, ID_DISPLAY, nullptr},
    {1, ID_NEXT_DISPLAY, nullptr},
    {1, ID_DISPLAY_1 + 0, nullptr},
    {1, ID_DISPLAY_1 + 1, nullptr},
    {1, ID_DISPLAY_1 + 2, nullptr},
    {1, ID_DISPLAY_1 + 3, nullptr},
    {1, 0, nullptr},
    {1, 0, "Options and System Defaults"},
    {2, 0, "Revise Fitting Model Options"},
    {3, ID_REVISE_MODEL_1 + 0, nullptr},
    {3, ID_REVISE_MODEL_1 + 1, nullptr},
    {3, ID_REVISE_MODEL_1 + 2, nullptr},
    {3, ID_REVISE_MODEL_1 + 3, nullptr},
    {3, ID_REVISE_MODEL_1 + 4, nullptr},
    {3, ID_REVISE_MODEL_1 + 5, nullptr},
    {2, 0, "Autofit Model initially displayed"},
    {3, ID_AUTOFIT_MODEL_1 + 0, nullptr},
    {3, ID_AUTOFIT_MODEL_1 + 1, nullptr},
    {3, ID_AUTOFIT_MODEL_1 + 2, nullptr},
    {3, ID_AUTOFIT_MODEL_1 + 3, nullptr},
    {3, ID_AUTOFIT_MODEL_1 + 4, nullptr},
    {3, ID_AUTOFIT_MODEL_1 + 5, nullptr},
    {2, ID_SUPERVISORY_SETTINGS, nullptr},
    {0, 0, "&View"},
    {1, ID_VIEW_TOOLBAR, nullptr},
    {1, ID_VIEW_STATUS_BAR, nullptr},
    {0, 0, "&Window"},
    {1, ID_NEXT_WINDOW, nullptr},
    {1, ID_WINDOW_TILE_VERT, nullptr},
    {1, 0, nullptr},
    {1, ID_CLOSE_GATE_WINDOWS, nullptr},
    {1, ID_CLOSE_ALL_WINDOWS, nullptr},
    {1, 0, nullptr},
    {1, ID_CLOSE_ALL_PREV_WINDOWS, nullptr},
    {1, ID_SUPPRESS_SAVE_PROMPT, nullptr},
    {0, 0, "&Help"},
    {1, ID_HELP_FINDER, nullptr},
    {1, 0, nullptr},
    {1, ID_APP_ABOUT, nullptr},
};

// Unlike the main toolbar, this one is written out by hand, tooltips included, so a changed tip in
// the command table does not reach it. Array order is button order, and the entry with id 0 is the
// gap before About.
constexpr ToolbarButton kInPlaceToolbar[] = {
    {ID_EDIT_CUT, "Cut"},
    {ID_EDIT_COPY, "Copy"},
    {ID_EDIT_PASTE, "Paste"},
    {0, nullptr},
    {ID_APP_ABOUT, "About"},
    {ID_CONTEXT_HELP, "Help"},
};

// Strings that belong to no command.
constexpr StringEntry kOtherStrings[] = {
    {IDP_OLE_INIT_FAILED,
     "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
};

// A menu with the item texts filled in from the command table.
std::vector<MenuLine> Resolved(std::span<const MenuLine> lines) {
    // Works on a copy because the source tables are constexpr. Order, depth and line count are
    // kept, which matters because a popup's contents are defined by the deeper lines that follow
    // it.
    std::vector<MenuLine> out(lines.begin(), lines.end());
    for (MenuLine& line : out) {
        // Id 0 marks popup titles and separators. Their text must stay as written: a title keeps
        // its literal, and a separator keeps the null that tells it apart from a title.
        if (line.id == 0) continue;
        const cmd::Command* c = cmd::Find(line.id);
        // Overwrites whatever text the line had, so a literal written beside a nonzero id in the
        // tables would be lost. A command that is not found, or has no text, gets an empty string,
        // so a command line's text is not null.
        line.text = c && c->text ? c->text : "";
    }
    return out;
}

}  // namespace

// The first call resolves both menus, whichever number is passed, and even for a number that
// matches neither. Later calls just return views of the stored vectors, so callers must not expect
// a fresh copy.
std::span<const MenuLine> Menu(int resourceId) {
    static const std::vector<MenuLine> start = Resolved(kStartMenu);
    static const std::vector<MenuLine> document = Resolved(kDocumentMenu);
    if (resourceId == IDR_MAINFRAME) return start;
    if (resourceId == IDR_TARLONTYPE) return document;
    return {};
}

// Built in two passes over the command table: the first splits the key texts into owned strings,
// the second pairs pointers to those strings with command ids. Both passes must skip the same
// commands and split alike, or keys would be attached to the wrong ids.
std::span<const Accelerator> Accelerators() {
    // The keys of the command table; storage for the split key texts lives as long as the table.
    static const std::vector<std::string> keyTexts = [] {
        std::vector<std::string> keys;
        for (const cmd::Command& c : cmd::Commands()) {
            if (!c.keys) continue;
            std::string all = c.keys;
            // The condition is <= so that an empty piece at the end still counts. "A;B" gives "A"
            // at 0 and "B" at 2, then at becomes 4 and the loop ends; "A;" gives "A" and an empty
            // text, matching the count made in the second pass.
            for (std::size_t at = 0; at <= all.size();) {
                // With no further ';' find returns npos, which min cuts down to the text's length,
                // so the last piece runs to the end and at then steps past it.
                const std::size_t end = std::min(all.find(';', at), all.size());
                keys.push_back(all.substr(at, end - at));
                at = end + 1;
            }
        }
        return keys;
    }();
    // Must come after keyTexts, since it stores c_str() pointers into it. Taking them while that
    // vector was still growing would be wrong: a reallocation moves the strings, and short ones
    // may keep their characters inside the string object.
    static const std::vector<Accelerator> table = [] {
        std::vector<Accelerator> out;
        std::size_t k = 0;
        for (const cmd::Command& c : cmd::Commands()) {
            if (!c.keys) continue;
            // One more key than there are separators: "A;B" has one ';' and so two keys. An empty
            // key text counts as one, just as the splitting loop stores one empty string for it.
            const std::size_t count = 1 + static_cast<std::size_t>(std::count(c.keys, c.keys + std::strlen(c.keys), ';'));
            // k is not reset between commands; it walks through keyTexts in step with the command
            // order. A command with several keys gets one entry per key, all with the same id.
            for (std::size_t i = 0; i < count; ++i) out.push_back({keyTexts[k++].c_str(), c.id});
        }
        return out;
    }();
    return table;
}

// The main toolbar is laid out from the slot numbers in the command table, not from the order of
// its commands. It is built on the first call even when the in-place toolbar is the one asked for.
std::span<const ToolbarButton> Toolbar(int resourceId) {
    static const std::vector<ToolbarButton> main = [] {
        // Every slot starts as a separator, so a position that no command claims becomes a gap in
        // the bar rather than shifting the later buttons to the left.
        std::vector<ToolbarButton> slots(cmd::kMainToolbarSlots, ToolbarButton{0, nullptr});
        for (const cmd::Command& c : cmd::Commands()) {
            // The range check keeps commands with a negative or too large slot off the bar and the
            // index inside the vector. If two commands name the same slot, the later one in the
            // table replaces the earlier.
            if (c.toolbarSlot >= 0 && c.toolbarSlot < cmd::kMainToolbarSlots) slots[static_cast<std::size_t>(c.toolbarSlot)] = {c.id, c.tip};
        }
        return slots;
    }();
    if (resourceId == IDR_MAINFRAME) return main;
    if (resourceId == IDR_SRVR_INPLACE) return kInPlaceToolbar;
    return {};
}

// Messages come first and command prompts after them, in command order. Entries copy the pointer,
// not the characters, so the prompt texts must outlive this table.
std::span<const StringEntry> Strings() {
    static const std::vector<StringEntry> table = [] {
        std::vector<StringEntry> out(std::begin(kOtherStrings), std::end(kOtherStrings));
        for (const cmd::Command& c : cmd::Commands()) {
            // Commands without a prompt get no entry at all, which is why looking up their id
            // yields null instead of an empty text.
            if (c.prompt) out.push_back({c.id, c.prompt});
        }
        return out;
    }();
    return table;
}

// Searches from the front and stops at the first match, so a message would win over a command
// prompt with the same id. The returned pointer belongs to the table and must not be freed.
const char* LoadString(int id) {
    for (const StringEntry& s : Strings()) {
        if (s.id == id) return s.text;
    }
    return nullptr;
}

}  // namespace res
