// The program's own help page: what each menu does, shown in a window of its own.
#pragma once

class QWidget;

// The page's text (HTML).
const char* HelpPageText();
// The help context of the G2/G1 ratio dialog's Help button.
constexpr int kG2G1HelpContext = 1410;
// The help context of the Parameter Selection window's Help button.
constexpr int kParamSelHelpContext = 1016;
// The page's anchor for a dialog's help context; null for the top of the page.
const char* HelpTopicOfContext(int context);
// Shows the help window (one per program, brought to the front when already open), scrolled to
// the topic (an anchor of the page; null: the top).
void ShowHelpWindow(QWidget* parent, const char* topic = nullptr);
