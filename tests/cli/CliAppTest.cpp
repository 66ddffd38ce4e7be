/*
 * Drives pairvex-cli through RunCli, and once directly through CliApp::Run, checking exact stdout,
 * stderr and exit status in every language that Languages() lists. It covers scan output, with its
 * tab-separated export and summary, refused and missing folders, links, and a stdout that cannot
 * be written. It also covers hash for each algorithm, output style, offset and batch of files,
 * plus usage errors, help and version.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CliTestUtil.h"
#include "PathInfo.h"
#include "ResultsExport.h"

namespace {
// Expected paths are built with the separator PathInfo uses, so the same strings hold on each
// platform.
const std::string kSep(1, PathInfo::kSeparator);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CliScanTest : public testing::Test {
protected:
    TempDir tree;
    // Two files share the same four bytes, and one 9-byte file and one empty file stand alone.
    // That gives one duplicate group of two files.
    void SetUp() override {
        tree.Write("a.txt", "same");
        tree.Write("sub" + kSep + "b.txt", "same");
        tree.Write("sub" + kSep + "c.bin", "different");
        tree.Write("z", "");
    }
    // What "Exporter" writes after a search of the tree.
    std::string ExportOfTree() {
        TempDir out;
        const std::string path = (out.Path() / "dialog.txt").string();
        // -q keeps stderr empty, and -o sends the export to a file instead of stdout.
        const CliResult run = RunCli({"scan", "-q", "-o", path, tree.Str()});
        EXPECT_EQ(run.status, 0);
        return ReadFile(path);
    }
};

TEST_F(CliScanTest, StdoutAndFileHoldTheSameExport) {
    const std::string root = tree.Str() + kSep;
    const std::string same = "51037a4a37730f52c8732586d3aaa316";
    // Each row carries the id, the folder ending in the separator, the name, the size and the
    // digest, and ends in CRLF. The id appears to be the row of the group's first member: a.txt
    // and b.txt both get 0, while c.bin and z get their own rows, 2 and 3.
    const std::string expected =
        "Id\tDossier\tFichier\tTaille\tHash\r\n"
        "0\t" +
        root + "\ta.txt\t4\t" + same +
        "\r\n"
        "0\t" +
        root + "sub" + kSep + "\tb.txt\t4\t" + same +
        "\r\n"
        "2\t" +
        root + "sub" + kSep + "\tc.bin\t9\t" + "29e4b66fa8076de4d7a26c727b8dbdfa" +
        "\r\n"
        "3\t" +
        root + "\tz\t0\td41d8cd98f00b204e9800998ecf8427e\r\n";
    EXPECT_EQ(ExportOfTree(), expected);

    // The expected rows are the same in every locale; only the stderr summary is translated.
    for (const Language& language : Languages()) {
        SCOPED_TRACE(language.lang);
        const ScopedLocale locale(language.lang);
        const CliResult run = RunCli({"scan", tree.Str()});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected);
        // Not a terminal: no progress line, only the totals and the duplicates.
        EXPECT_EQ(run.err,
                  language.Pick("Files analysed: 4 - Bytes analysed: 17 - Done!\n"
                                "Duplicate groups: 1 - Files: 2 - Duplicates: 1 - Space to free: "
                                "4 bytes\n",
                                "Fichiers analys\xc3\xa9s : 4 - Octets analys\xc3\xa9s : 17 - "
                                "Op\xc3\xa9ration termin\xc3\xa9"
                                "e !\n"
                                "Groupes de doublons : 1 - Fichiers : 2 - Doublons : 1 - Espace "
                                "lib\xc3\xa9rable : 4 octets\n"));
    }
}

TEST_F(CliScanTest, QuietPrintsNothingOnStderr) {
    const CliResult run = RunCli({"scan", "--quiet", tree.Str()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out, "");
}

// A folder that cannot be searched is named with the system's reason, in the user's language.
TEST_F(CliScanTest, RefusedFolders) {
    struct Case {
        std::string folder;
        const char* english;
        const char* french;
    };
    // An empty folder argument is reported like a missing one, with its empty name in the message.
    const Case cases[] = {
        {tree.Str() + kSep + "a.txt", "Not a directory", "N'est pas un dossier"},
        {tree.Str() + kSep + "missing", "No such file or directory",
         "Aucun fichier ou dossier de ce type"},
        {"", "No such file or directory", "Aucun fichier ou dossier de ce type"},
    };
    for (const Language& language : Languages()) {
        const ScopedLocale locale(language.lang);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.folder + " " + language.lang);
            const CliResult run = RunCli({"scan", c.folder});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
#ifdef _WIN32
            // The reason is the C runtime's own text there.
            EXPECT_EQ(run.err.find("pairvex-cli: " + c.folder + ": "), 0u) << run.err;
#else
            // The message is the program name, the folder as given, then the system's reason in
            // the current language.
            EXPECT_EQ(run.err, "pairvex-cli: " + c.folder + ": " +
                                   language.Pick(c.english, c.french) + "\n");
#endif
        }
    }
}

// A folder for the export that does not exist is found before the search.
TEST_F(CliScanTest, MissingExportFolderIsReported) {
    TempDir out;
    const std::string path = (out.Path() / "no" / "such" / "folder.txt").string();
    const CliResult run = RunCli({"scan", "-o", path, tree.Str()});
    EXPECT_EQ(run.status, 1);
#ifdef _WIN32
    EXPECT_EQ(run.err.find("pairvex-cli: " + path + ": "), 0u) << run.err;
#else
    EXPECT_EQ(run.err, "pairvex-cli: " + path + ": No such file or directory\n");
#endif
    // The missing folders must not be created by the failed run.
    EXPECT_FALSE(std::filesystem::exists(out.Path() / "no"));
}

#ifndef _WIN32
// Links to folders are left alone unless --follow-links asks for them; a loop still ends.
TEST_F(CliScanTest, FollowLinksWalksLinksToFolders) {
    std::filesystem::create_directory_symlink(tree.Path() / "sub", tree.Path() / "also");
    // "also" reaches sub from the root, and "up" inside sub points back at the root, which makes a
    // loop.
    std::filesystem::create_directory_symlink(tree.Path(), tree.Path() / "sub" / "up");
    const std::string also = "\t" + tree.Str() + "/also/\t";
    const CliResult plain = RunCli({"scan", "-q", tree.Str()});
    EXPECT_EQ(plain.status, 0);
    // Two runs give identical output, so the order of rows is stable.
    EXPECT_EQ(plain.out, RunCli({"scan", "-q", tree.Str()}).out);
    EXPECT_EQ(plain.out.find(also), std::string::npos);
    const CliResult followed = RunCli({"scan", "-q", "--follow-links", tree.Str()});
    EXPECT_EQ(followed.status, 0);
    // The two files of sub/ once more, through the link (met first: "also" < "sub").
    EXPECT_EQ(std::count(followed.out.begin(), followed.out.end(), '\n'),
              std::count(plain.out.begin(), plain.out.end(), '\n') + 2);
    // The id 0 puts also/b.txt in the duplicate group, as its first row.
    EXPECT_NE(followed.out.find("0" + also + "b.txt\t4\t"), std::string::npos) << followed.out;
}

// Results that cannot be written are no success: every command says so and exits with 1.
TEST_F(CliScanTest, FullStdoutIsAFailure) {
    TempDir dir;
    const std::string file = dir.Write("abc", "abc");
    const std::string list = dir.Write("list", "900150983cd24fb0d6963f7d28e17f72  " + file + "\n");
    const std::vector<std::vector<std::string>> cases = {
        {"scan", "-q", tree.Str()},
        {"scan", tree.Str()},
        {"hash", file},
        {"hash", file, file},  // the MD5 lanes
        {"hash", "-a", "sha1", file},
        {"hash", "--text", "abc"},
        {"hash", "-c", list},
        {"--version"},
        {"hash", "--help"},
    };
    for (const Language& language : Languages()) {
        const ScopedLocale locale(language.lang);
        for (const auto& args : cases) {
            std::string trace = language.lang;
            for (const std::string& a : args) trace += " " + a;
            SCOPED_TRACE(trace);
            // /dev/full opens for writing, but each write fails with ENOSPC. CliApp::Run is called
            // in this process with it as stdout, and stderr is caught in a file.
            std::FILE* full = std::fopen("/dev/full", "w");
            ASSERT_NE(full, nullptr);
            CaughtStream err(dir, "err");
            std::vector<const char*> argv = {"pairvex-cli"};
            for (const std::string& a : args) argv.push_back(a.c_str());
            EXPECT_EQ(
                CliApp::Run(static_cast<int>(argv.size()), argv.data(), full, err.Stream(), false),
                1);
            std::fclose(full);
            const std::string text = err.Text();
            const std::string message = language.Pick(
                "pairvex-cli: write error: No space left on device\n",
                "pairvex-cli: erreur d'\xc3\xa9"
                "criture: Aucun espace disponible sur le p\xc3\xa9riph\xc3\xa9rique\n");
            // find rather than equality, since other lines may precede the write error on stderr.
            EXPECT_NE(text.find(message), std::string::npos) << text;
        }
    }
}
#endif

TEST(CliAppTest, UsageErrorsExitWithTwo) {
    // Each case is a usage error: no command, an unknown command or option, scan or hash without
    // input, text together with a file, an unknown algorithm, a style outside 1..4, a negative or
    // non-numeric offset, or a check option without a check.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"scan"},
        {"scan", "--bogus", "."},
        {"hash"},
        {"hash", "--text", "abc", "file"},
        {"hash", "-a", "sha3", "--text", "abc"},
        {"hash", "-s", "0", "--text", "abc"},
        {"hash", "-s", "5", "--text", "abc"},
        {"hash", "--offset", "-1", "file"},
        {"hash", "--offset", "x", "file"},
        // The check's options without a check.
        {"hash", "--status", "file"},
        {"hash", "--quiet", "--text", "abc"},
        {"hash", "--ignore-missing", "file"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        const CliResult run = RunCli(args);
        // Usage errors exit with 2, apart from the 1 used for failed searches or hashes, and print
        // nothing on stdout.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
}

TEST(CliAppTest, HelpAndVersion) {
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pairvex-cli 0.1.0.1\n");

    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    // One example per subcommand.
    for (const char* word :
         {"scan", "hash", "--version", "pairvex-cli scan --duplicates ", "pairvex-cli hash -c "})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const CliResult hashHelp = RunCli({"hash", "--help"});
    EXPECT_EQ(hashHelp.status, 0);
    for (const char* word :
         {"--algorithm", "--style", "--offset", "--text", "FILE", "sha384", "--check LIST",
          "FAILED open or read", "Example: pairvex-cli hash", "--status", "--quiet",
          "--ignore-missing", "MD5 (FILE) = DIGEST", "standard input"})
        EXPECT_NE(hashHelp.out.find(word), std::string::npos) << word;
    const CliResult scanHelp = RunCli({"scan", "--help"});
    for (const char* word :
         {"--output", "--quiet", "FOLDER", "--duplicates", "Examples: pairvex-cli scan",
          "130, 143 or 129", "--reference", "--min-size", "--max-size", "--exclude",
          "--skip-hidden", "--format", "name_base64", "jq"})
        EXPECT_NE(scanHelp.out.find(word), std::string::npos) << word;
}

struct Known {
    const char* algorithm;
    const char* digest;  // of "abc"
};

// The expected digest of the three bytes "abc" for each algorithm that -a accepts.
const Known kKnown[] = {
    {"crc32", "352441c2"},
    {"md2", "da853b0d3f88d99b30283a69e6ded6bb"},
    {"md4", "a448017aaf21d8525fc10ae87aa6729d"},
    {"md5", "900150983cd24fb0d6963f7d28e17f72"},
    {"sha1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha384",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded163"
     "1a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {"sha512",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"gost", "f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d"},
};

TEST(CliAppTest, HashEveryAlgorithmOverTextAndFile) {
    TempDir dir;
    const std::string file = dir.Write("abc.txt", "abc");
    // "xxabc" with --offset 2 leaves the bytes "abc", so it must give the same digest as the plain
    // file.
    const std::string shifted = dir.Write("xxabc.txt", "xxabc");
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.algorithm);
        const CliResult text = RunCli({"hash", "-a", k.algorithm, "--text", "abc"});
        EXPECT_EQ(text.status, 0);
        EXPECT_EQ(text.out, std::string(k.digest) + "\n");
        const CliResult files = RunCli({"hash", "-a", k.algorithm, file, shifted});
        EXPECT_EQ(files.status, 0);
        // Only the first line is compared, since the output lists both files.
        EXPECT_EQ(files.out.substr(0, files.out.find('\n')), std::string(k.digest) + "  " + file);
        const CliResult offset =
            RunCli({"hash", "--algorithm", k.algorithm, "--offset", "2", shifted});
        EXPECT_EQ(offset.out, std::string(k.digest) + "  " + shifted + "\n");
    }
    // Without -a, the output equals the md5 row of kKnown.
    EXPECT_EQ(RunCli({"hash", "--text", "abc"}).out, "900150983cd24fb0d6963f7d28e17f72\n");
}

TEST(CliAppTest, HashStyles) {
    // Styles 2 and 4 put a space after each byte, the last one included, while styles 3 and 4 use
    // upper-case hex.
    const std::pair<const char*, const char*> styles[] = {
        {"1", "352441c2\n"},
        {"2", "35 24 41 c2 \n"},
        {"3", "352441C2\n"},
        {"4", "35 24 41 C2 \n"},
    };
    for (const auto& [style, out] : styles)
        EXPECT_EQ(RunCli({"hash", "-a", "crc32", "-s", style, "--text", "abc"}).out, out) << style;
}

// MD5 of many files goes through the vector lanes: every line, style and failure as one
// file at a time gives them, in the order given. Lengths around the 64-byte block and the
// padding's edge, and past a lane's read buffer; more files than lanes.
TEST(CliAppTest, HashOfManyFilesMatchesOneAtATime) {
    TempDir dir;
    std::vector<std::string> files;
    // 55 is the longest length whose MD5 padding and 8-byte length fit in one 64-byte block, while
    // 56 needs a second block. 65535 to 200000 go past a lane's read buffer, and 3 and 64 repeat
    // so that there are more files than lanes.
    const size_t lengths[] = {0,   1,   55,   56,   63,    64,    65,    119,    120, 127,
                              128, 129, 1000, 4096, 65535, 65536, 70000, 200000, 3,   64};
    for (size_t i = 0; i < std::size(lengths); ++i) {
        std::string bytes(lengths[i], '\0');
        // Byte j of file i is (j*7 + i) mod 256, so files of equal length still differ.
        for (size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<char>(j * 7 + i);
        files.push_back(dir.Write("f" + std::to_string(i), bytes));
        // A missing file sits among the others, so a failure occurs in the middle of a batch.
        if (i == 5) files.push_back((dir.Path() / "missing").string());
    }
    for (const char* style : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(style);
        std::string out;
        std::string err;
        for (const std::string& file : files) {
            const CliResult one = RunCli({"hash", "-s", style, file});
            out += one.out;
            err += one.err;
        }
        std::vector<std::string> args = {"hash", "-s", style};
        args.insert(args.end(), files.begin(), files.end());
        const CliResult all = RunCli(args);
        // The missing file makes the run fail with 1, yet every other digest is still printed, in
        // argument order.
        EXPECT_EQ(all.status, 1);
        EXPECT_EQ(all.out, out);
        EXPECT_EQ(all.err, err);
    }
}

// Each file that cannot be hashed is named with the system's reason; the others are printed.
TEST(CliAppTest, FailedRequestsNameTheirFiles) {
    TempDir dir;
    const std::string good = dir.Write("good", "abc");
    const std::string missing = (dir.Path() / "missing").string();
    for (const Language& language : Languages()) {
        SCOPED_TRACE(language.lang);
        const ScopedLocale locale(language.lang);
        // One at a time (sha1) and through the MD5 lanes.
        for (const char* algorithm : {"sha1", "md5"}) {
            // The folder itself is the third argument and must be reported as a directory, not
            // hashed.
            const CliResult run = RunCli({"hash", "-a", algorithm, missing, good, dir.Str()});
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.out.find("  " + good + "\n"), std::string::npos);
            // A file that failed never appears on stdout; its name goes to stderr only.
            EXPECT_EQ(run.out.find(missing), std::string::npos);
#ifdef _WIN32
            EXPECT_NE(run.err.find("pairvex-cli: " + missing + ": "), std::string::npos);
            EXPECT_NE(run.err.find("pairvex-cli: " + dir.Str() + ": "), std::string::npos);
#else
            EXPECT_EQ(run.err, "pairvex-cli: " + missing + ": " +
                                   language.Pick("No such file or directory",
                                                 "Aucun fichier ou dossier de ce type") +
                                   "\npairvex-cli: " + dir.Str() + ": " +
                                   language.Pick("Is a directory", "est un dossier") + "\n");
#endif
        }
    }
}
}  // namespace
