/*
 * Turns the program's arguments into one action: run with an optional folder, show the help, show
 * the version, or report a usage error. Answer then prints what that action needs and returns the
 * exit status. Parse returns at the first help, version or faulty argument, so the arguments after
 * it are never looked at.
 */
#include "CCommandLine.h"

#include <QDir>

#include "PairvexVersion.h"

CCommandLine CCommandLine::Parse(const QStringList& arguments, const QString& currentFolder) {
    CCommandLine line;
    bool optionsEnd = false;
    QString given;
    // Starts at 1 to skip the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" is too short to count as an option and is taken as a folder, as is every
        // argument after "--".
        const bool option = !optionsEnd && argument.size() > 1 && argument.startsWith(u'-');
        // Only the first "--" ends the options: once optionsEnd is set, a later "--" is read as a
        // folder.
        if (option && argument == QLatin1String("--")) {
            optionsEnd = true;
        } else if (option &&
                   (argument == QLatin1String("-h") || argument == QLatin1String("--help"))) {
            line.m_action = Action::kHelp;
            return line;
        } else if (option &&
                   (argument == QLatin1String("-v") || argument == QLatin1String("--version"))) {
            line.m_action = Action::kVersion;
            return line;
        } else if (option) {
            line.m_action = Action::kUsageError;
            line.m_error = QStringLiteral("unknown option '%1'").arg(argument);
            return line;
        } else if (!given.isNull()) {
            line.m_action = Action::kUsageError;
            line.m_error =
                QStringLiteral("one folder at most ('%1', then '%2')").arg(given, argument);
            return line;
        } else {
            given = argument;
        }
    }
    // An empty argument leaves no folder. A relative one is resolved against currentFolder and
    // then cleaned, so "../x" from "/home/a" becomes "/home/x".
    if (!given.isEmpty())
        line.m_folder = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(given));
    return line;
}

// Help and version go to out with status 0, a usage error goes to err with status 2, and kRun
// writes nothing.
int CCommandLine::Answer(std::FILE* out, std::FILE* err) const {
    switch (m_action) {
        case Action::kHelp:
            // The text is converted to the local 8-bit encoding before it is written.
            std::fputs(HelpText().toLocal8Bit().constData(), out);
            return 0;
        case Action::kVersion:
            std::fputs(VersionText().toLocal8Bit().constData(), out);
            return 0;
        case Action::kUsageError:
            std::fprintf(err, "pairvex: %s\nTry 'pairvex --help' for more information.\n",
                         m_error.toLocal8Bit().constData());
            return 2;
        case Action::kRun:
            break;
    }
    return 0;
}

QString CCommandLine::HelpText() {
    return QStringLiteral(
        "Usage: pairvex [OPTION]... [FOLDER]\n"
        "Find duplicate files in a window: walk a folder and all its sub-folders, compute\n"
        "the MD5 digest of every file's whole content and list every file with a group id.\n"
        "Files with equal content share the same id. The list can be exported as\n"
        "tab-separated text.\n"
        "\n"
        "FOLDER fills the window's folder field; the search starts with \"Chercher !\".\n"
        "\n"
        "Options:\n"
        "  -h, --help     display this help and exit\n"
        "  -v, --version  output version information and exit\n"
        "\n"
        "The toolkit's own options (-platform, -style, ...) are taken too.\n");
}

QString CCommandLine::VersionText() {
    // The macro is joined to the literals around it when the program is built, so PAIRVEX_VERSION
    // must be a string literal.
    return QStringLiteral("pairvex " PAIRVEX_VERSION "\n");
}
