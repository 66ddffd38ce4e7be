#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CliTestUtil.h"
#include "PathInfo.h"
#include "ResultsExport.h"

namespace {
const std::string kSep(1, PathInfo::kSeparator);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CliScanTest : public testing::Test {
protected:
    TempDir tree;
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
        const CliResult run = RunCli({"scan", "-q", "-o", path, tree.Str()});
        EXPECT_EQ(run.status, 0);
        return ReadFile(path);
    }
};

TEST_F(CliScanTest, StdoutAndFileHoldTheSameExport) {
    const std::string root = tree.Str() + kSep;
    const std::string same = "51037a4a37730f52c8732586d3aaa316";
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

    const CliResult run = RunCli({"scan", tree.Str()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
    // Not a terminal: no progress line, only the totals and the duplicates.
    EXPECT_EQ(run.err,
              "Fichiers analys\xc3\xa9s : 4 - Octets analys\xc3\xa9s : 17 - Op\xc3\xa9ration "
              "termin\xc3\xa9"
              "e !\n"
              "Groupes de doublons : 1 - Fichiers : 2 - Doublons : 1 - Espace lib\xc3\xa9rable : "
              "4 octets\n");
}

TEST_F(CliScanTest, QuietPrintsNothingOnStderr) {
    const CliResult run = RunCli({"scan", "--quiet", tree.Str()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out, "");
}

TEST_F(CliScanTest, RefusedFolders) {
    const std::string file = tree.Str() + kSep + "a.txt";
    for (const std::string& folder : {file, tree.Str() + kSep + "missing", std::string()}) {
        SCOPED_TRACE(folder);
        const CliResult run = RunCli({"scan", folder});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Le dossier est invalide\n");
    }
}

TEST_F(CliScanTest, FailedExportIsReported) {
    TempDir out;
    const CliResult run = RunCli(
        {"scan", "-q", "-o", (out.Path() / "no" / "such" / "folder.txt").string(), tree.Str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Erreur lors de l'export\n");
}

#ifndef _WIN32
// Links to folders are left alone unless --follow-links asks for them; a loop still ends.
TEST_F(CliScanTest, FollowLinksWalksLinksToFolders) {
    std::filesystem::create_directory_symlink(tree.Path() / "sub", tree.Path() / "also");
    std::filesystem::create_directory_symlink(tree.Path(), tree.Path() / "sub" / "up");
    const std::string also = "\t" + tree.Str() + "/also/\t";
    const CliResult plain = RunCli({"scan", "-q", tree.Str()});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, RunCli({"scan", "-q", tree.Str()}).out);
    EXPECT_EQ(plain.out.find(also), std::string::npos);
    const CliResult followed = RunCli({"scan", "-q", "--follow-links", tree.Str()});
    EXPECT_EQ(followed.status, 0);
    // The two files of sub/ once more, through the link (met first: "also" < "sub").
    EXPECT_EQ(std::count(followed.out.begin(), followed.out.end(), '\n'),
              std::count(plain.out.begin(), plain.out.end(), '\n') + 2);
    EXPECT_NE(followed.out.find("0" + also + "b.txt\t4\t"), std::string::npos) << followed.out;
}

TEST_F(CliScanTest, FullStdoutIsAFailure) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    TempDir dir;
    CaughtStream err(dir, "err");
    const char* argv[] = {"pairvex-cli", "scan", "-q", nullptr};
    const std::string folder = tree.Str();
    argv[3] = folder.c_str();
    EXPECT_EQ(CliApp::Run(4, argv, full, err.Stream(), false), 1);
    std::fclose(full);
    EXPECT_EQ(err.Text(), "Erreur lors de l'export\n");
}
#endif

TEST(CliAppTest, UsageErrorsExitWithTwo) {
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
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
}

TEST(CliAppTest, HelpAndVersion) {
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "0.1.0.1\n");

    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    // One example per subcommand.
    for (const char* word :
         {"scan", "hash", "--version", "pairvex-cli scan --duplicates ", "pairvex-cli hash -c "})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const CliResult hashHelp = RunCli({"hash", "--help"});
    EXPECT_EQ(hashHelp.status, 0);
    for (const char* word : {"--algorithm", "--style", "--offset", "--text", "FILE", "sha384",
                             "--check LIST", "FAILED open or read", "Example: pairvex-cli hash"})
        EXPECT_NE(hashHelp.out.find(word), std::string::npos) << word;
    const CliResult scanHelp = RunCli({"scan", "--help"});
    for (const char* word :
         {"--output", "--quiet", "FOLDER", "--duplicates", "Example: pairvex-cli scan"})
        EXPECT_NE(scanHelp.out.find(word), std::string::npos) << word;
}

struct Known {
    const char* algorithm;
    const char* digest;  // of "abc"
};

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
    const std::string shifted = dir.Write("xxabc.txt", "xxabc");
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.algorithm);
        const CliResult text = RunCli({"hash", "-a", k.algorithm, "--text", "abc"});
        EXPECT_EQ(text.status, 0);
        EXPECT_EQ(text.out, std::string(k.digest) + "\n");
        const CliResult files = RunCli({"hash", "-a", k.algorithm, file, shifted});
        EXPECT_EQ(files.status, 0);
        EXPECT_EQ(files.out.substr(0, files.out.find('\n')), std::string(k.digest) + "  " + file);
        const CliResult offset =
            RunCli({"hash", "--algorithm", k.algorithm, "--offset", "2", shifted});
        EXPECT_EQ(offset.out, std::string(k.digest) + "  " + shifted + "\n");
    }
    EXPECT_EQ(RunCli({"hash", "--text", "abc"}).out, "900150983cd24fb0d6963f7d28e17f72\n");
}

TEST(CliAppTest, HashStyles) {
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
    const size_t lengths[] = {0,   1,   55,   56,   63,    64,    65,    119,    120, 127,
                              128, 129, 1000, 4096, 65535, 65536, 70000, 200000, 3,   64};
    for (size_t i = 0; i < std::size(lengths); ++i) {
        std::string bytes(lengths[i], '\0');
        for (size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<char>(j * 7 + i);
        files.push_back(dir.Write("f" + std::to_string(i), bytes));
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
        EXPECT_EQ(all.status, 1);
        EXPECT_EQ(all.out, out);
        EXPECT_EQ(all.err, err);
    }
}

TEST(CliAppTest, FailedRequestsNameTheirFiles) {
    TempDir dir;
    const std::string good = dir.Write("good", "abc");
    const std::string missing = (dir.Path() / "missing").string();
    const CliResult run = RunCli({"hash", missing, good, dir.Str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "900150983cd24fb0d6963f7d28e17f72  " + good + "\n");
    EXPECT_NE(run.err.find(missing + ":"), std::string::npos);
    EXPECT_NE(run.err.find(dir.Str() + ":"), std::string::npos);
}
}  // namespace
