// The program's icon: the main window, every child window and the dialogs carry it.
#pragma once

#include <QIcon>

// A DNA histogram in miniature (a tall G0/G1 peak, an S-phase plateau, a small G2/M peak) drawn
// at the sizes title bars and task bars ask for.
const QIcon& ProgramIcon();
