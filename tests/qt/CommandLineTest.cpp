// `pairvex [FOLDER]`: what the command line asks, what is written for help, version and
// errors, and a folder given at start filling the dialog's folder field without a search.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <string>

#include "CCommandLine.h"
#include "CPairvexDlg.h"
#include "CResultModel.h"
#include "ModalAnswerer.h"
#include "QtTestUtil.h"
#include "TempDir.h"

namespace {
using Action = CCommandLine::Action;

// What Answer wrote to a stream.
std::string Written(std::FILE* stream) {
    std::rewind(stream);
    std::string text;
    char buffer[256];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, count);
    return text;
}
}  // namespace

TEST(CommandLine, ReadsTheFolderAndTheOptions) {
    struct Case {
        QStringList arguments;  // after the program's name
        Action action;
        const char* folder;
        const char* error;  // part of the message
    };
    const Case cases[] = {
        {{}, Action::kRun, "", nullptr},
        {{"/srv/photos"}, Action::kRun, "/srv/photos", nullptr},
        // Relative to the current folder, cleaned as a path.
        {{"photos"}, Action::kRun, "/home/moi/photos", nullptr},
        {{"./photos/2026/.."}, Action::kRun, "/home/moi/photos", nullptr},
        {{"."}, Action::kRun, "/home/moi", nullptr},
        {{"/srv/photos/"}, Action::kRun, "/srv/photos", nullptr},
        {{"/"}, Action::kRun, "/", nullptr},
        // Names as they are, blanks and non-ASCII included; "-" alone is a name.
        {{"/srv/mes photos été"}, Action::kRun, "/srv/mes photos été", nullptr},
        {{"-"}, Action::kRun, "/home/moi/-", nullptr},
        // After "--", a name that starts with '-'.
        {{"--", "-brouillons"}, Action::kRun, "/home/moi/-brouillons", nullptr},
        {{"--", "--help"}, Action::kRun, "/home/moi/--help", nullptr},
        {{"-h"}, Action::kHelp, "", nullptr},
        {{"--help"}, Action::kHelp, "", nullptr},
        {{"/srv", "--help"}, Action::kHelp, "", nullptr},
        {{"-v"}, Action::kVersion, "", nullptr},
        {{"--version", "/srv"}, Action::kVersion, "", nullptr},
        {{"-x"}, Action::kUsageError, "", "'-x'"},
        {{"--folder", "/srv"}, Action::kUsageError, "", "'--folder'"},
        {{"/srv", "/home"}, Action::kUsageError, "", "'/srv', then '/home'"},
        // An empty argument is still one too many.
        {{"/srv", ""}, Action::kUsageError, "", "one folder at most"},
    };
    for (const Case& c : cases) {
        const QStringList arguments = QStringList{QStringLiteral("pairvex")} + c.arguments;
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const CCommandLine line = CCommandLine::Parse(arguments, QStringLiteral("/home/moi"));
        EXPECT_EQ(line.m_action, c.action);
        EXPECT_EQ(line.m_folder.toStdString(), c.folder);
        if (c.error != nullptr) {
            EXPECT_NE(line.m_error.toStdString().find(c.error), std::string::npos)
                << line.m_error.toStdString();
        } else {
            EXPECT_TRUE(line.m_error.isEmpty());
        }
    }
}

TEST(CommandLine, AnswersHelpVersionAndErrors) {
    struct Case {
        const char* argument;
        int status;
        const char* out;  // the start of what goes to stdout
        const char* err;  // the start of what goes to stderr
    };
    const Case cases[] = {
        {"--help", 0, "Usage: pairvex [OPTION]... [FOLDER]\n", ""},
        {"--version", 0, "pairvex 0.", ""},
        {"--bogus", 2, "", "pairvex: unknown option '--bogus'\nTry 'pairvex --help'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out != nullptr && err != nullptr);
        const CCommandLine line = CCommandLine::Parse(
            {QStringLiteral("pairvex"), QString::fromUtf8(c.argument)}, QStringLiteral("/"));
        EXPECT_EQ(line.Answer(out, err), c.status);
        const std::string outText = Written(out);
        const std::string errText = Written(err);
        EXPECT_EQ(outText.substr(0, std::string(c.out).size()), c.out) << outText;
        EXPECT_EQ(errText.substr(0, std::string(c.err).size()), c.err) << errText;
        EXPECT_EQ(outText.empty(), std::string(c.out).empty());
        EXPECT_EQ(errText.empty(), std::string(c.err).empty());
        std::fclose(out);
        std::fclose(err);
    }
    // The help names every option it reads.
    const std::string help = CCommandLine::HelpText().toStdString();
    for (const char* option : {"-h, --help", "-v, --version", "FOLDER"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(CommandLine, AFolderAtStartFillsTheFieldAndSearchesNothing) {
    TempDir tree;
    tree.Write("a.txt", "abc");
    tree.Write("b.txt", "abc");
    const QString folder = QString::fromStdString(tree.Str());

    struct Case {
        const char* name;
        bool given;
    };
    for (const Case c : {Case{"no folder", false}, Case{"a folder", true}}) {
        SCOPED_TRACE(c.name);
        CPairvexDlg dialog;
        if (c.given) dialog.SetStartFolder(folder);
        dialog.show();
        ModalAnswerer answerer;
        // Whatever was posted at start has run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        auto* field = Control<QLineEdit>(dialog, "IDC_FOLDER");
        EXPECT_EQ(field->text(), c.given ? folder : QString());
        EXPECT_EQ(dialog.focusWidget(), field);
        EXPECT_FALSE(dialog.WorkerRunning());
        EXPECT_EQ(dialog.Model().rowCount(), 0);
        EXPECT_EQ(Control<QLabel>(dialog, "IDC_STATUS")->text(), QStringLiteral("..."));
        EXPECT_TRUE(Control<QPushButton>(dialog, "IDC_SEARCH")->isEnabled());
        EXPECT_TRUE(answerer.Boxes().empty());

        // "Chercher !" then searches that folder.
        if (c.given) {
            answerer.Press(QMessageBox::Ok);
            Control<QPushButton>(dialog, "IDC_SEARCH")->click();
            ASSERT_TRUE(
                WaitUntil([&] { return !answerer.Boxes().empty() && !dialog.WorkerRunning(); }));
            EXPECT_EQ(dialog.Model().rowCount(), 2);
        }
        EXPECT_EQ(answerer.Unexpected(), 0);
    }
}
