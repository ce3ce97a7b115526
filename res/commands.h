// The program's commands: one row per command number, with its name, menu text, keys, toolbar
// slot, status-bar prompt, toolbar tip and the command targets whose tables handle it.
//
// Every other file names commands by the constants below; menus, accelerators, the toolbar and
// the status prompts are all built from the table (res/resources.cpp), and the tests walk it.
// A command is enabled when a target on the route (view, document, frame, application) has a
// handler for it and the update rule on that route allows it; a command no target handles yet
// (owner kNotBuilt) stays disabled.
#pragma once

#include <cstdint>
#include <span>

namespace cmd {


// Framework commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
// The recent-file list's four entries.
constexpr int ID_FILE_MRU_FILE1 = 57616;
constexpr int ID_FILE_MRU_FILE4 = 57619;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_EDIT_CLEAR = 57632;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_SELECT_ALL = 57642;
constexpr int ID_WINDOW_TILE_VERT = 57652;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_HELP_INDEX = 57667;
constexpr int ID_CONTEXT_HELP = 57669;
constexpr int ID_HELP_FINDER = 57671;
constexpr int ID_OLE_INSERT_NEW = 57856;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;

// The program's own commands.
constexpr int ID_PRINT_CURRENT_WINDOW = 3610;
constexpr int ID_PRINT_WITH_GATE_WINDOWS = 31005;
constexpr int ID_NEXT_DISPLAY = 31010;
constexpr int ID_SAVE_ALL_DOCUMENTS = 31030;
constexpr int ID_BATCH = 31035;
constexpr int ID_POST_CONFIDENCE_LAYOUT = 31050;
constexpr int ID_ALT_CONFIDENCE_LAYOUT = 31055;
constexpr int ID_EXPORT_CYCLE_STAT_CURRENT = 31070;
constexpr int ID_EDIT_PROPERTIES = 31080;
constexpr int ID_FILE_OPEN_BATCH = 32698;
constexpr int ID_PRINT_OPTIONS = 32780;
constexpr int ID_EJECT_PRINTOUT = 32781;
constexpr int ID_DISPLAY = 32783;
constexpr int ID_LABELS_FONTS = 32784;
constexpr int ID_SMOOTH = 32787;
constexpr int ID_AUTOFIT = 32789;
constexpr int ID_ALWAYS_AUTOFIT = 32790;
constexpr int ID_AUTO_DETECT = 32791;
constexpr int ID_1CYCLE = 32792;
constexpr int ID_2CYCLE = 32793;
constexpr int ID_3CYCLE = 32794;
constexpr int ID_STANDARD_DNA = 32795;
constexpr int ID_APOPTOTIC = 32796;
constexpr int ID_ANEUPLOID = 32797;
constexpr int ID_DIPLOID = 32798;
constexpr int ID_SYNCHRONOUS_S = 32799;
constexpr int ID_SEARCH_G1 = 32800;
constexpr int ID_G2G1_RATIO = 32801;
constexpr int ID_EXCLUDE_REGION = 32802;
constexpr int ID_DATA_RANGE_32 = 32803;
constexpr int ID_DATA_RANGE_64 = 32804;
constexpr int ID_DATA_RANGE_128 = 32805;
constexpr int ID_DATA_RANGE_256 = 32806;
constexpr int ID_DATA_RANGE_512 = 32807;
constexpr int ID_REFIT = 32808;
constexpr int ID_CONFIDENCE_1 = 32809;  // .. 32814
constexpr int ID_RESCALE_XY = 32816;
constexpr int ID_PICTURE_SIZE_SCREEN1 = 32817;
constexpr int ID_EXPORT_PICTURE_1600 = 32775;
constexpr int ID_EXPORT_PICTURE_1024 = 32776;
constexpr int ID_EXPORT_PICTURE_800 = 32777;
constexpr int ID_EXPORT_PICTURE_640 = 32778;
constexpr int ID_QUICK_GATE = 32779;
constexpr int ID_EXPORT_PICTURE_DREPORT_PCX = 32839;
constexpr int ID_EXPORT_PICTURE_2048 = 32869;
constexpr int ID_EXPORT_PICTURE_2560 = 32871;
constexpr int ID_EXPORT_PICTURE_3840 = 32873;
constexpr int ID_PICTURE_SIZE_SCREEN2 = 32818;
constexpr int ID_CLOSE_ALL_PREV_WINDOWS = 32819;
constexpr int ID_SUPPRESS_SAVE_PROMPT = 32820;
constexpr int ID_REVISE_MODEL_1 = 32822;   // .. 32827
constexpr int ID_AUTOFIT_MODEL_1 = 32828;  // .. 32833
constexpr int ID_CONFIDENCE_LOGIC = 32834;
constexpr int ID_CLOSE_GATE_WINDOWS = 32837;
constexpr int ID_SHIFTING_2P = 32840;
constexpr int ID_X_PROJECTION = 32841;
constexpr int ID_SUBTRACT_NEG = 32842;
constexpr int ID_OPEN_EXISTING_DOCUMENT = 32843;
constexpr int ID_FILE_NEXT = 32844;
constexpr int ID_CLOSE_ALL_WINDOWS = 32847;
constexpr int ID_PRINT_ALL_WINDOWS = 32849;
constexpr int ID_NEXT_WINDOW = 32850;
constexpr int ID_PRINT_GRAPH_BMP = 32852;
constexpr int ID_ALL_MODELS = 32853;
constexpr int ID_PICTURES_1600 = 32855;
constexpr int ID_PICTURES_1024 = 32856;
constexpr int ID_PICTURES_800 = 32857;
constexpr int ID_PICTURES_640 = 32858;
constexpr int ID_ADD_2P_REGION = 32861;
constexpr int ID_SET_1P_REGION = 32863;
constexpr int ID_ADD_NEW_ANNOTATION = 32864;
constexpr int ID_AGGREGATE_FIT_TYPE = 32865;
constexpr int ID_REFIT_DEFAULT_MODELS = 32866;
constexpr int ID_RELIST = 32868;
constexpr int ID_DRAW_2P_GATE = 32870;
constexpr int ID_SET_1P_GATE = 32872;
constexpr int ID_PICTURES_2048 = 32874;
constexpr int ID_EXPORT_2P_REGION_STAT_CURRENT = 32875;
constexpr int ID_PICTURES_2560 = 32876;
constexpr int ID_PICTURES_3840 = 32877;
constexpr int ID_SUPERVISORY_SETTINGS = 32881;
constexpr int ID_RETURN_TO_HOST = 32992;
constexpr int ID_DISPLAY_1 = 33980;  // .. 33983
constexpr int ID_EXPORT_MODELS_CURRENT = 34001;
constexpr int ID_EXPORT_MODELS_ALL = 34002;
constexpr int ID_EXPORT_ALL_CURRENT_MODEL = 34005;
constexpr int ID_EXPORT_ALL_SIX_MODELS = 34006;
constexpr int ID_EXPORT_2P_REGION_STATS_ALL = 34011;
constexpr int ID_EXPORT_1P_REGION_STAT_CURRENT = 34012;
constexpr int ID_EXPORT_1P_REGION_STATS_ALL = 34013;
constexpr int ID_EXPORT_CYCLE_STATS_ALL = 34015;
constexpr int ID_EXPORT_PICTURE_CURRENT = 34016;
constexpr int ID_CHOOSE_LINEARIZATION_FILE = 35000;
constexpr int ID_MOVE_YSCALE_UP = 40019;
constexpr int ID_MOVE_YSCALE_DOWN = 40020;
constexpr int ID_MOVE_LEFT = 40021;
constexpr int ID_MOVE_RIGHT = 40022;

// Whose command table handles a command (a bit set: Paste is the view's in a window and the main
// frame's without one).
enum Owner : uint8_t {
    kNotBuilt = 0,  // no handler anywhere yet: the command is disabled
    kApp = 1,
    kFrame = 2,
    kDocument = 4,
    kView = 8,
};

struct Command {
    int id;
    const char* name;    // the constant's name
    const char* text;    // menu text without its key (null: no menu item)
    const char* keys;    // accelerators, ';' between alternatives, the first one shown (null: none)
    int toolbarSlot;     // slot on the main toolbar (-1: no button)
    const char* prompt;  // status-bar prompt (null: none)
    const char* tip;     // toolbar tip (null: none)
    uint8_t owners;      // Owner bits of the targets that handle it
    const char* glyph;   // the short mark painted on its toolbar button (null: no button)
};

// Every command, in number order.
std::span<const Command> Commands();
// The row of a command number, or null.
const Command* Find(int id);

// Slots of the main toolbar, separators included.
constexpr int kMainToolbarSlots = 45;

}  // namespace cmd
