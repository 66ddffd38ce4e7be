// Start-up: the application object, its name, version, icon and French toolkit texts, and
// the main dialog, run modally; the process ends when the dialog closes.
#pragma once

#include <QApplication>
#include <QIcon>

class QCoreApplication;

class CPairvexApp {
public:
    CPairvexApp(int& argc, char** argv);

    // Runs the main dialog to its end, its folder field filled with the folder the command
    // line names, and returns the process's exit status (2 for a command line in error).
    int InitInstance();

    // The program's icon, at 16, 32 and 48 pixels.
    static QIcon Icon();
    // Makes the toolkit's own texts (Yes and No, the file dialogs) French, the language of
    // the program. False when the system has no French translation for them.
    static bool InstallTranslations(QCoreApplication& app);

private:
    QApplication m_app;
};
