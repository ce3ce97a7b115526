// Menu, accelerator, toolbar and string tables of the program, as plain data.
//
// The menus list command numbers in menu order; every item's text, every key, toolbar slot and
// status prompt comes from the command table (res/commands.h). The windows build their menus,
// shortcuts and toolbars from these tables only.
#pragma once

#include <span>

namespace res {

// Resource numbers.
constexpr int IDR_MAINFRAME = 128;    // start menu (no document), accelerators, main toolbar
constexpr int IDR_TARLONTYPE = 129;   // document menu
constexpr int IDR_SRVR_INPLACE = 4;   // toolbar of the in-place frame

// One line of a menu. Lines follow each other in menu order; `depth` is the nesting level
// (0 for the menu bar's popups). A line with id 0 and a text opens a popup holding the deeper
// lines that follow it; a line with id 0 and no text is a separator.
struct MenuLine {
    int depth;
    int id;
    const char* text;
};

// One accelerator: the key in the portable text form ("Ctrl+O", "Shift+F1", "Delete").
struct Accelerator {
    const char* key;
    int id;
};

// One toolbar slot: id 0 is a separator.
struct ToolbarButton {
    int id;
    const char* tooltip;
};

// One string: a status-bar prompt of a command, or a message.
struct StringEntry {
    int id;
    const char* text;
};

// The menu of a resource number (IDR_MAINFRAME or IDR_TARLONTYPE); empty for any other.
std::span<const MenuLine> Menu(int resourceId);
// Accelerator table 128.
std::span<const Accelerator> Accelerators();
// Toolbar of a resource number (IDR_MAINFRAME or IDR_SRVR_INPLACE); empty for any other.
std::span<const ToolbarButton> Toolbar(int resourceId);
// The string table.
std::span<const StringEntry> Strings();
// A string of the table, or null.
const char* LoadString(int id);

// The string resources the shell shows.
constexpr int IDP_OLE_INIT_FAILED = 50;

}  // namespace res
