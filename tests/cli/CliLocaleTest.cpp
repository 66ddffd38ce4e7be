#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ChildProcess.h"
#include "CliTestUtil.h"
#include "PathInfo.h"

namespace {
#ifndef _WIN32
// The language comes from the environment as gettext reads it: LANGUAGE before LC_ALL before
// LC_MESSAGES before LANG, LANGUAGE only where the locale is not C. The export's bytes and
// the words of the check's results never change with it.
TEST(CliLocaleTest, EnvironmentChoosesTheLanguageNotTheResults) {
    PAIRVEX_REQUIRE_FRENCH();
    struct Case {
        std::vector<std::pair<std::string, std::string>> variables;
        bool french;
    };
    const Case cases[] = {
        {{{"LANG", "C"}}, false},
        {{}, false},
        {{{"LANG", "fr_FR.UTF-8"}}, true},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, true},
        {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "fr"}}, true},
        {{{"LANG", "C"}, {"LANGUAGE", "fr"}}, false},  // C is C whatever LANGUAGE says
        {{{"LANG", "C"}, {"LC_ALL", "fr_FR.UTF-8"}}, true},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "C"}}, false},
        {{{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, true},
    };
    TempDir tree;
    tree.Write("a", "same");
    tree.Write("b", "same");
    TempDir lists;
    const std::string list =
        lists.Write("list", "51037a4a37730f52c8732586d3aaa316  " + tree.Str() + "/a\n");
    std::string firstExport;
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& [name, value] : c.variables) trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        const ScopedLocale locale(c.variables);
        const CliResult scan = RunCli({"scan", tree.Str()});
        EXPECT_EQ(scan.status, 0);
        EXPECT_EQ(scan.out.substr(0, 32), "Id\tDossier\tFichier\tTaille\tHash\r\n");
        if (firstExport.empty()) firstExport = scan.out;
        EXPECT_EQ(scan.out, firstExport);
        EXPECT_EQ(scan.err,
                  c.french ? "Fichiers analys\xc3\xa9s : 2 - Octets analys\xc3\xa9s : 8 - "
                             "Op\xc3\xa9ration termin\xc3\xa9"
                             "e !\nGroupes de doublons : 1 - Fichiers : 2 - Doublons : 1 - "
                             "Espace lib\xc3\xa9rable : 4 octets\n"
                           : "Files analysed: 2 - Bytes analysed: 8 - Done!\nDuplicate groups: "
                             "1 - Files: 2 - Duplicates: 1 - Space to free: 4 bytes\n");
        const CliResult check = RunCli({"hash", "-c", list});
        EXPECT_EQ(check.out, tree.Str() + "/a: OK\n");
        // The system's reason in the same language.
        const CliResult missing = RunCli({"hash", "/nonexistent-pairvex"});
        EXPECT_EQ(missing.err, std::string("pairvex-cli: /nonexistent-pairvex: ") +
                                   (c.french ? "Aucun fichier ou dossier de ce type\n"
                                             : "No such file or directory\n"));
    }
}

TEST(CliLocaleTest, HelpIsTranslated) {
    PAIRVEX_REQUIRE_FRENCH();
    const ScopedLocale locale("fr_FR.UTF-8");
    const CliResult help = RunCli({"hash", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text :
         {"Utilisation", "Afficher cette aide et quitter", "Avec --check : ne rien afficher",
          "Algorithme (md5 par d\xc3\xa9"
          "faut)"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    const CliResult usage = RunCli({"hash"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("Lancez avec --help"), std::string::npos) << usage.err;
}

// The program itself: it finds the catalogue the build made when pointed at it, and as
// installed, in share/locale beside its bin folder, with nothing pointing it there.
TEST(CliLocaleTest, ProgramFindsItsCatalogue) {
    PAIRVEX_REQUIRE_FRENCH();
    namespace fs = std::filesystem;
    TempDir prefix;
    fs::create_directories(prefix.Path() / "bin");
    fs::create_directories(prefix.Path() / "share" / "locale" / "fr" / "LC_MESSAGES");
    const fs::path program = prefix.Path() / "bin" / "pairvex-cli";
    fs::copy_file(ChildProcess::Program(), program);
    const fs::path catalogue =
        fs::path(PAIRVEX_TEST_LOCALEDIR) / "fr" / "LC_MESSAGES" / "pairvex-cli.mo";
    // A usage error: the system's reasons would come from the C library's own catalogue.
    const std::string french = "Lancez avec --help pour en savoir plus.\n";
    const std::string english = "Run with --help for more information.\n";
    struct Case {
        const char* name;
        std::string program;
        std::string localeDir;  // PAIRVEX_LOCALEDIR; empty: unset
        bool installed;         // the catalogue is in the prefix
        const std::string& expected;
    };
    const Case cases[] = {
        {"build tree", ChildProcess::Program(), PAIRVEX_TEST_LOCALEDIR, false, french},
        {"installed", program.string(), "", true, french},
        {"installed without its catalogue", program.string(), "", false, english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path installed =
            prefix.Path() / "share" / "locale" / "fr" / "LC_MESSAGES" / "pairvex-cli.mo";
        fs::remove(installed);
        if (c.installed) fs::copy_file(catalogue, installed);
        ChildProcess::Streams streams;
        streams.program = c.program;
        ChildProcess child({"hash"}, streams,
                           {"LANG=fr_FR.UTF-8", "PAIRVEX_LOCALEDIR=" + c.localeDir});
        EXPECT_EQ(child.Wait(), 2);
        const std::string err = child.Err();
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), c.expected.size())), c.expected)
            << err;
    }
}
#endif
}  // namespace
