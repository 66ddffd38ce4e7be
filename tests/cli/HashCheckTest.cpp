/*
 * Tests `hash --check` end to end. A fixture writes files with awkward names into a temporary
 * folder, and MakeList runs `hash` over them to produce a digest list. Each test then runs `hash
 * -c` on such a list, or on a hand-written one, and compares the exit status, stdout and stderr
 * exactly. Stdout gets one "name: OK" or "name: FAILED" line per file, in list order. Stderr gets
 * the per-line problems and a closing totals line, worded per the language under test. Windows
 * builds skip the names Windows refuses and loosen comparisons of system error texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "CliTestUtil.h"
#include "HashCommand.h"

namespace {
// Files of awkward names in a folder, and a list of them made by `hash`.
class CheckTree : public testing::Test {
protected:
    // Holds every file and list of one test; each path in files starts with its path, which the
    // md5sum test relies on when it strips it.
    TempDir dir;
    // Full paths in the order of names, so files[0] is plain.txt and files[1] is the name with two
    // spaces.
    std::vector<std::string> files;
    void SetUp() override {
        // The double space must survive a list line unchanged, and "empty" gives a digest of no
        // bytes at all.
        std::vector<std::string> names = {"plain.txt", "with  two spaces", "empty"};
#ifndef _WIN32
        // Names Windows refuses.
        for (const char* name :
             {"tab\tname", "back\\slash", "line\nfeed", "carriage\rreturn", "\\\n\r"})
            names.emplace_back(name);
#endif
        // Every file but "empty" holds text built from its own name, so no two files share
        // content.
        for (const std::string& name : names)
            files.push_back(dir.Write(name, name == "empty" ? "" : "content of " + name));
    }
    // Runs `hash` over the files and writes what it printed to a list.
    std::string MakeList(const std::string& algorithm, const std::string& listName) {
        std::vector<std::string> args = {"hash", "-a", algorithm};
        args.insert(args.end(), files.begin(), files.end());
        const CliResult made = RunCli(args);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a value; on failure the list still gets whatever was printed.
        EXPECT_EQ(made.status, 0);
        EXPECT_EQ(made.err, "");
        // The list is written under listName inside dir and its path returned, ready to pass to
        // -c.
        return dir.Write(listName, made.out);
    }
    // Builds the totals line that check ends stderr with; for example Totals(8, 6) gives "Lines
    // checked: 8 - Failures: 6" and a line feed, and french selects the French wording as UTF-8
    // bytes.
    static std::string Totals(size_t lines, size_t failures, bool french = false) {
        if (!french)
            return "Lines checked: " + std::to_string(lines) +
                   " - Failures: " + std::to_string(failures) + "\n";
        // The literal is split after each hex escape because the letters that follow are hex
        // digits and would otherwise be read as part of the escape.
        return "Lignes v\xc3\xa9rifi\xc3\xa9"
               "es : " +
               std::to_string(lines) + " - \xc3\x89" + "checs : " + std::to_string(failures) + "\n";
    }
};

// Round trip for each algorithm: a list that `hash` wrote must check OK, line for line and in the
// same order, with no failures.
TEST_F(CheckTree, ListsMadeByHashCheckOkForEveryAlgorithm) {
    for (const std::string& algorithm : HashCommand::AlgorithmNames()) {
        SCOPED_TRACE(algorithm);
        const std::string list = MakeList(algorithm, "list." + algorithm);
        const CliResult run = RunCli({"hash", "-a", algorithm, "--check", list});
        EXPECT_EQ(run.status, 0);
        std::string expected;
        for (const std::string& file : files) {
            // A name is shown escaped when it holds a backslash or a line break; on Windows only
            // line breaks count.
            const bool escaped = file.find_first_of(
#ifdef _WIN32
                                     "\r\n"
#else
                                     "\\\r\n"
#endif
                                     ) != std::string::npos;
            std::string shown = file;
            if (escaped) {
                shown.clear();
                // Backslash, LF and CR become two-character escapes, and everything else, tab
                // included, is kept; for example the file line<LF>feed is expected as a backslash,
                // then the folder path, then "/line\nfeed: OK".
                for (const char c : file)
                    shown += c == '\\'   ? "\\\\"
                             : c == '\n' ? "\\n"
                             : c == '\r' ? "\\r"
                                         : std::string(1, c);
                shown = "\\" + shown;
            }
            expected += shown + ": OK\n";
        }
        // Exact match, so nothing beyond the per-file lines may appear on stdout.
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, Totals(files.size(), 0));
    }
}

// A file changed after its list was made fails only its own line; the rest are still checked, and
// the exit status becomes 1.
TEST_F(CheckTree, ChangedByteFailsAndOthersStillPass) {
    const std::string list = MakeList("sha256", "list");
    // Same length as before with one byte changed, so only the content differs.
    dir.Write("plain.txt", "content of plain.tx_");
    const CliResult run = RunCli({"hash", "-a", "sha256", "-c", list});
    EXPECT_EQ(run.status, 1);
    // The list follows files' order, so plain.txt's result is the first line of stdout.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), files[0] + ": FAILED\n");
    EXPECT_NE(run.out.find(files[1] + ": OK\n"), std::string::npos);
    // Every line is still counted, with only plain.txt failing.
    EXPECT_EQ(run.err, Totals(files.size(), 1));
}

// Each bad line is told on stderr with its number and counts as a failure; the good lines
// around it are checked as usual.
TEST_F(CheckTree, MissingFileMalformedLineAndWrongLength) {
    const std::string md5Abc = "900150983cd24fb0d6963f7d28e17f72";
    const std::string abc = dir.Write("abc", "abc");
    const std::string missing = (dir.Path() / "missing").string();
    // Nine lines, numbered at their ends: 1 and 7 pass (7 with the binary mark and a CRLF end), 2
    // and 8 cannot be opened, 3 and 6 are malformed (6 has an escape that is not accepted), 5 and
    // 9 have a digest of the wrong length (9 also lacks a final line feed), and 4 is empty. The
    // empty line is not counted, which gives totals of 8 lines and 6 failures.
    const std::string list = dir.Write("list",
                                       md5Abc + "  " + abc + "\n" +                    // 1
                                           md5Abc + "  " + missing + "\n" +            // 2
                                           "not a digest line\n" +                     // 3
                                           "\n" +                                      // 4
                                           "352441c2  " + abc + "\n" +                 // 5
                                           "\\" + md5Abc + "  bad\\escape\n" +         // 6
                                           md5Abc + " *" + abc + "\r\n" +              // 7
                                           std::string(32, '0') + "  " + dir.Str() +   // 8
                                           "\n" + md5Abc.substr(0, 31) + "  " + abc);  // 9
    // Once per language, so the diagnostics can be compared in each locale; the ScopedLocale lasts
    // one iteration only.
    for (const Language& language : Languages()) {
        SCOPED_TRACE(language.lang);
        const ScopedLocale locale(language.lang);
        const CliResult run = RunCli({"hash", "-c", list});
        EXPECT_EQ(run.status, 1);
        // The words of the results stay English: scripts read them.
        EXPECT_EQ(run.out, abc + ": OK\n" + missing + ": FAILED open or read\n" + abc + ": OK\n" +
                               dir.Str() + ": FAILED open or read\n");
        // Prefix of each per-line diagnostic: the program name, then the list's path.
        const std::string p = "pairvex-cli: " + list;
        const std::string malformed = language.Pick(" is malformed\n",
                                                    " mal form\xc3\xa9"
                                                    "e\n");
        const std::string wrongLength =
            language.Pick(": the digest is not as long as a md5 digest\n",
                          " : l'empreinte n'a pas la longueur d'une empreinte md5\n");
        // The French forms put a space before the colon.
        const std::string line = language.Pick(": line ", " : ligne ");
#ifndef _WIN32
        EXPECT_EQ(run.err, "pairvex-cli: " + missing + ": " +
                               language.Pick("No such file or directory",
                                             "Aucun fichier ou dossier de ce type") +
                               "\n" +                                                      //
                               p + line + "3" + malformed +                                //
                               p + line + "5" + wrongLength +                              //
                               p + line + "6" + malformed +                                //
                               "pairvex-cli: " + dir.Str() + ": " +                        //
                               language.Pick("Is a directory", "est un dossier") + "\n" +  //
                               p + line + "9" + wrongLength + Totals(8, 6, language.french));
#else
        EXPECT_NE(run.err.find(p + line + "3" + malformed + p + line + "5" + wrongLength + p +
                               line + "6" + malformed),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - Totals(8, 6).size()), Totals(8, 6));
#endif
    }

    // The same crc32 line passes once -a says crc32.
    const std::string crc = dir.Write("crc", "352441C2  " + abc + "\n");
    // The digest is written in upper case here, so upper-case hex is accepted as well.
    EXPECT_EQ(RunCli({"hash", "-a", "crc32", "-c", crc}).out, abc + ": OK\n");
    // Under sha1 the 8-digit digest is the wrong length again, so the check fails.
    EXPECT_EQ(RunCli({"hash", "-a", "sha1", "-c", crc}).status, 1);
}

// A list that checks nothing is no success; a list that cannot be read is named with the
// system's reason.
TEST_F(CheckTree, EmptyOrUnreadableListFails) {
    // Holds only a bare LF and a CRLF; blank lines are not counted, so the list has no line to
    // check, and that alone fails with status 1 and an empty stdout.
    const std::string empty = dir.Write("empty.list", "\n\r\n");
    const std::string nothing = (dir.Path() / "nothing").string();
    for (const Language& language : Languages()) {
        SCOPED_TRACE(language.lang);
        const ScopedLocale locale(language.lang);
        const CliResult none = RunCli({"hash", "-c", empty});
        EXPECT_EQ(none.status, 1);
        EXPECT_EQ(none.out, "");
        EXPECT_EQ(none.err, "pairvex-cli: " + empty +
                                language.Pick(": no line to check\n",
                                              " : aucune ligne \xc3\xa0 v\xc3\xa9rifier\n"));
        // Both a missing path and a folder fail to open as a list, each expected with the system's
        // reason in the current language.
        const std::pair<std::string, std::string> unreadable[] = {
            {nothing,
             language.Pick("No such file or directory", "Aucun fichier ou dossier de ce type")},
            {dir.Str(), language.Pick("Is a directory", "est un dossier")},
        };
        for (const auto& [list, reason] : unreadable) {
            const CliResult run = RunCli({"hash", "-c", list});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
#ifdef _WIN32
            // Windows reasons are not compared; only the prefix naming the list must start stderr.
            EXPECT_EQ(run.err.find("pairvex-cli: " + list + ": "), 0u) << run.err;
#else
            EXPECT_EQ(run.err, "pairvex-cli: " + list + ": " + reason + "\n");
#endif
        }
    }
}

// The offset applies to the checked files as to the hashed ones.
TEST_F(CheckTree, OffsetApplies) {
    // Past its first two bytes the file holds "abc", so only --offset 2 makes its digest match the
    // list's; without it the leading "xx" makes the check fail.
    const std::string file = dir.Write("xxabc", "xxabc");
    const std::string list = dir.Write("list", "900150983cd24fb0d6963f7d28e17f72  " + file + "\n");
    EXPECT_EQ(RunCli({"hash", "--offset", "2", "-c", list}).status, 0);
    EXPECT_EQ(RunCli({"hash", "-c", list}).status, 1);
}

// Lines as another tool writes them: escaped names behind a leading backslash, the binary
// mark, upper-case digits.
TEST_F(CheckTree, OtherToolsLines) {
    const std::string file = dir.Write("abc", "abc");
    // Upper-case hex and the " *" binary mark before the name.
    std::string list = "900150983CD24FB0D6963F7D28E17F72 *" + file + "\n";
#ifndef _WIN32
    const std::string odd = dir.Write("a\\b\nc", "abc");
    // The leading backslash marks the line as escaped; in the name, a doubled backslash stands for
    // one backslash and backslash-n for a line feed, which gives the file written just above.
    list += "\\900150983cd24fb0d6963f7d28e17f72  " + dir.Str() + "/a\\\\b\\nc\n";
#endif
    const CliResult run = RunCli({"hash", "-c", dir.Write("list", list)});
    // Status 0 means every line passed; stdout and stderr are printed only to explain a failure.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

#ifndef _WIN32
// Reads a whole file in binary mode, so line ends and other bytes come back unchanged.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks compatibility both ways with the system md5sum, and is skipped when md5sum is not
// installed.
TEST_F(CheckTree, ListWrittenByMd5sumChecksOk) {
    if (std::system("md5sum --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no md5sum";
    // md5sum runs inside dir and gets bare names, so the list it writes holds relative names.
    std::string command = "cd '" + dir.Str() + "' && md5sum";
    for (const std::string& file : files) {
        // Strips dir's path and the separator after it, leaving the name given in SetUp.
        std::string name = file.substr(dir.Str().size() + 1);
        // Quoted for the shell: each ' closes, is escaped, and reopens.
        std::string quoted;
        // For example, it's becomes it'\''s, which the surrounding quotes turn into 'it'\''s'.
        for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += " '" + quoted + "'";
    }
    command += " > md5sum.list";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // md5sum names the files relative to the folder it ran in.
    const std::string list = dir.Str() + "/md5sum.list";
    // The names with a backslash or a line break make md5sum escape their lines, so this list
    // exercises the escaped form.
    EXPECT_NE(ReadAll(list).find("\\"), std::string::npos) << "some names were escaped";
    // The relative names resolve against the working folder, so the run happens inside dir and the
    // old folder is restored right after for later tests.
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.Path());
    const CliResult run = RunCli({"hash", "-c", list});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The totals must count every file, with no failures.
    EXPECT_EQ(run.err, Totals(files.size(), 0));

    // And md5sum checks what `hash` wrote.
    const std::string ours = MakeList("md5", "ours.list");
    // With --quiet, md5sum prints only failures; a zero status means it accepted every line `hash`
    // wrote.
    EXPECT_EQ(std::system(("md5sum --check --quiet '" + ours + "'").c_str()), 0);
}
#endif

// Each case misuses --check: no list, a file besides the list, --text, -s, or a second -c. Each
// must exit with 2 and leave stdout empty.
TEST(HashCheckUsage, CheckTakesOneListAndNoStyle) {
    const std::vector<std::vector<std::string>> cases = {
        {"hash", "-c"},
        {"hash", "-c", "list", "file"},
        {"hash", "-c", "list", "--text", "abc"},
        {"hash", "-c", "list", "-s", "3"},
        {"hash", "-c", "list", "-c", "other"},
    };
    for (const auto& args : cases) {
        // The last argument tells the cases apart in a failure message.
        SCOPED_TRACE(args.back());
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
    }
}
}  // namespace
