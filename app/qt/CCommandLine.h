// What the command line asks of the desktop program: `pairvex [FOLDER]`, or its help or its
// version. A folder (given in a terminal, or by a file manager's "Open with") fills the
// folder field at start; the search still starts with "Chercher !".
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

class CCommandLine {
public:
    enum class Action { kRun, kHelp, kVersion, kUsageError };

    Action m_action = Action::kRun;
    // kRun: the folder given, absolute; empty when none was.
    QString m_folder;
    // kUsageError: what is wrong, for the user.
    QString m_error;

    // arguments[0] is the program; the toolkit has taken its own options out already. A
    // relative folder is taken from currentFolder.
    static CCommandLine Parse(const QStringList& arguments, const QString& currentFolder);

    // Writes the help or the version to out, or the error to err; returns the process's
    // exit status: 0, or 2 for a usage error.
    int Answer(std::FILE* out, std::FILE* err) const;

    static QString HelpText();
    static QString VersionText();
};
