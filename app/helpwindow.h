// The program's own help page: what each menu does, shown in a window of its own.
#pragma once

class QWidget;

// The page's text (HTML).
const char* HelpPageText();
// Shows the help window (one per program, brought to the front when already open).
void ShowHelpWindow(QWidget* parent);
