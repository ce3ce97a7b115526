// The program: the application object's start-up, the event loop, and its shut-down.
#include <QApplication>

#include <string>

#include "app/tarlonapp.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarlon"));
    QApplication::setOrganizationName(QStringLiteral("Quillon"));
    // Ended by the system (logout, kill): the event loop ends and the shut-down below still runs
    // (settings written, host resumed, temporary folder removed); nobody is there to answer save
    // questions; a batch in hand stops after the file in hand first. A signal during start-up
    // is taken once the event loop runs.
    EndProgramOnSignals();

    static platform::QtMessageBoxService messageBoxes;
    platform::SetMessageBoxService(&messageBoxes);
    platform::ConnectEngineMessages();

    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }

    // The windows the documents open (model dialogs) are installed before the first document.
    InstallModelDialogs();

    CTarlonApp& app = TarlonApp();
    if (!app.InitInstance(commandLine)) {
        app.ExitInstance(1);
        return 1;
    }
    // The program ends when its main window has closed (the main window ends the event loop
    // itself); which other windows exist then does not matter.
    QApplication::setQuitOnLastWindowClosed(false);
    // A signal taken by a message box's loop during start-up has ended that loop only.
    const int rc = ProgramEndRequested() ? 0 : QApplication::exec();
    return app.ExitInstance(rc);
}
