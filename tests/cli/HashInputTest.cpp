#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ChildProcess.h"
#include "CliTestUtil.h"
#include "HashCommand.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
const std::string kMd5Abc = "900150983cd24fb0d6963f7d28e17f72";

// The working folder for one test.
class ScopedCurrentPath {
public:
    explicit ScopedCurrentPath(const std::filesystem::path& path)
        : m_saved(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedCurrentPath() { std::filesystem::current_path(m_saved); }
    ScopedCurrentPath(const ScopedCurrentPath&) = delete;
    ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

private:
    std::filesystem::path m_saved;
};

// "--" ends the options of every subcommand: a name that looks like an option is a name.
TEST(HashInputTest, DoubleDashEndsTheOptions) {
    TempDir dir;
    dir.Write("-x", "abc");
    dir.Write("--text", "abc");
    dir.MakeDir("-d");
    dir.Write("-d/f", "abc");
    const ScopedCurrentPath cwd(dir.Path());
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"hash", "--", "-x"}, 0, kMd5Abc + "  -x\n"},
        {{"hash", "--", "-x", "--text"}, 0, kMd5Abc + "  -x\n" + kMd5Abc + "  --text\n"},
        {{"hash", "-a", "md5", "--", "-x"}, 0, kMd5Abc + "  -x\n"},
        {{"hash", "-x"}, 2, ""},  // without "--", an unknown option
        {{"scan", "-q", "--", "-d"}, 0, ""},
        {{"scan", "-d"}, 2, ""},  // -d is --duplicates: no folder is left
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        const CliResult run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.args[0] == "hash") {
            EXPECT_EQ(run.out, c.out);
        } else if (c.status == 0) {
            EXPECT_NE(run.out.find("\tf\t3\t" + kMd5Abc + "\r\n"), std::string::npos) << run.out;
        }
    }
}

// The check's options: --quiet drops the lines of the files that passed, --status prints
// nothing at all, --ignore-missing passes over files that are not there.
TEST(HashInputTest, CheckOptions) {
    TempDir dir;
    const std::string good = dir.Write("good", "abc");
    const std::string changed = dir.Write("changed", "abd");
    const std::string missing = (dir.Path() / "missing").string();
    const std::string mixed =
        dir.Write("mixed", kMd5Abc + "  " + good + "\n" + kMd5Abc + "  " + changed + "\n" +
                               kMd5Abc + "  " + missing + "\nnot a line\n");
    const std::string passing =
        dir.Write("passing", kMd5Abc + "  " + good + "\n" + kMd5Abc + "  " + missing + "\n");
    const std::string onlyMissing = dir.Write("only-missing", kMd5Abc + "  " + missing + "\n");
    const std::string okLine = good + ": OK\n";
    const std::string failedLine = changed + ": FAILED\n";
    const std::string unreadLine = missing + ": FAILED open or read\n";
#ifdef _WIN32
    const std::string noFile = "pairvex-cli: " + missing + ": ";
#else
    const std::string noFile = "pairvex-cli: " + missing + ": No such file or directory\n";
#endif
    const std::string malformed = "pairvex-cli: " + mixed + ": line 4 is malformed\n";
    struct Case {
        std::vector<std::string> options;
        std::string list;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{},
         mixed,
         1,
         okLine + failedLine + unreadLine,
         noFile + malformed + "Lines checked: 4 - Failures: 3\n"},
        {{"--quiet"},
         mixed,
         1,
         failedLine + unreadLine,
         noFile + malformed + "Lines checked: 4 - Failures: 3\n"},
        {{"--status"}, mixed, 1, "", ""},
        {{"--status"}, dir.Write("all-good", kMd5Abc + "  " + good + "\n"), 0, "", ""},
        {{"--ignore-missing"},
         mixed,
         1,
         okLine + failedLine,
         malformed + "Lines checked: 3 - Failures: 2\n"},
        {{"--ignore-missing"}, passing, 0, okLine, "Lines checked: 1 - Failures: 0\n"},
        {{"--ignore-missing", "--quiet"}, passing, 0, "", "Lines checked: 1 - Failures: 0\n"},
        {{}, passing, 1, okLine + unreadLine, noFile + "Lines checked: 2 - Failures: 1\n"},
        // Nothing checked is no success.
        {{"--ignore-missing"},
         onlyMissing,
         1,
         "",
         "pairvex-cli: " + onlyMissing + ": no file was checked\n"},
        {{"--ignore-missing", "--status"}, onlyMissing, 1, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"hash", "-c", c.list};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string trace = c.list + " ";
        for (const std::string& o : c.options) trace += o + " ";
        SCOPED_TRACE(trace);
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
#ifdef _WIN32
        if (c.err.find(noFile) == 0) {
            EXPECT_EQ(run.err.find(noFile), 0u) << run.err;
            continue;
        }
#endif
        EXPECT_EQ(run.err, c.err);
    }
}

// Tagged lines: the tag names the algorithm -a chose (in either case), else the line is
// malformed; the name runs to the last ") = ".
TEST(HashInputTest, TaggedLines) {
    TempDir dir;
    const std::string file = dir.Write("abc", "abc");
    const std::string odd = dir.Write("a) = b", "abc");
    const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    struct Case {
        std::string algorithm;
        std::string line;
        bool passes;
    };
    const Case cases[] = {
        {"md5", "MD5 (" + file + ") = " + kMd5Abc, true},
        {"md5", "md5 (" + file + ") = " + kMd5Abc, true},
        {"md5", "MD5 (" + odd + ") = " + kMd5Abc, true},
        {"sha256", "SHA256 (" + file + ") = " + sha256, true},
        {"crc32", "CRC32 (" + file + ") = 352441C2", true},
        {"md5", "SHA1 (" + file + ") = " + kMd5Abc, false},   // another algorithm's tag
        {"sha256", "MD5 (" + file + ") = " + sha256, false},  // the same
        {"md5", "MD5 (" + file + ") = " + sha256, false},     // a digest of another length
        {"md5", "MD5 (" + file + ") = " + std::string(32, '0'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string list = dir.Write("list", c.line + "\n");
        const CliResult run = RunCli({"hash", "-a", c.algorithm, "-c", list});
        EXPECT_EQ(run.status, c.passes ? 0 : 1) << run.err;
        EXPECT_EQ(run.out.find(": OK\n") != std::string::npos, c.passes) << run.out;
    }
    const std::string mismatch = dir.Write("mismatch", "SHA1 (" + file + ") = " + kMd5Abc + "\n");
    EXPECT_EQ(RunCli({"hash", "-c", mismatch}).err, "pairvex-cli: " + mismatch +
                                                        ": line 1 is malformed\n"
                                                        "Lines checked: 1 - Failures: 1\n");
}

#ifndef _WIN32
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What the system's own tools write with --tag reads back.
TEST(HashInputTest, TaggedListsOfOtherTools) {
    TempDir dir;
    const std::string file = dir.Write("a file", "abc");
    const std::string odd = dir.Write("line\nfeed", "xyz");
    for (const auto& [tool, algorithm] : {std::pair<const char*, const char*>{"md5sum", "md5"},
                                          {"sha1sum", "sha1"},
                                          {"sha256sum", "sha256"},
                                          {"sha512sum", "sha512"}}) {
        SCOPED_TRACE(tool);
        const std::string list = (dir.Path() / (std::string(tool) + ".list")).string();
        const std::string command = std::string(tool) + " --tag " + Quoted(file) + " " +
                                    Quoted(odd) + " > " + Quoted(list) + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no " << tool;
        const CliResult run = RunCli({"hash", "-a", algorithm, "-c", list});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out, file + ": OK\n\\" + dir.Str() + "/line\\nfeed: OK\n");
    }
}

// A descriptor reading the bytes: a file, or a pipe fed by the test.
class Input {
public:
    Input(bool pipe, const std::string& bytes) {
        if (pipe) {
            int ends[2];
            EXPECT_EQ(::pipe(ends), 0);
            // Small inputs fit the pipe's buffer: no writer thread needed.
            EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
            ::close(ends[1]);
            m_fd = ends[0];
        } else {
            const std::string path = m_dir.Write("input", bytes);
            m_fd = ::open(path.c_str(), O_RDONLY);
        }
    }
    ~Input() { ::close(m_fd); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    int Fd() const { return m_fd; }

private:
    TempDir m_dir;
    int m_fd = -1;
};

ChildProcess::Streams StdinFrom(const Input& input) {
    ChildProcess::Streams streams;
    streams.in = input.Fd();
    return streams;
}

// "-" is standard input, for every algorithm, from a file or a pipe, with an offset too.
TEST(HashInputTest, DashIsStandardInput) {
    struct Known {
        const char* algorithm;
        const char* digest;  // of "abc"
    };
    const Known known[] = {
        {"crc32", "352441c2"},
        {"md2", "da853b0d3f88d99b30283a69e6ded6bb"},
        {"md4", "a448017aaf21d8525fc10ae87aa6729d"},
        {"md5", "900150983cd24fb0d6963f7d28e17f72"},
        {"sha1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha384",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
         "34c825a7"},
        {"sha512",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
         "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"gost", "f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d"},
    };
    for (const bool pipe : {false, true}) {
        for (const Known& k : known) {
            SCOPED_TRACE(std::string(k.algorithm) + (pipe ? " pipe" : " file"));
            const Input plain(pipe, "abc");
            ChildProcess child({"hash", "-a", k.algorithm, "-"}, StdinFrom(plain));
            EXPECT_EQ(child.Wait(), 0) << child.Err();
            EXPECT_EQ(child.Out(), std::string(k.digest) + "  -\n");
            const Input shifted(pipe, "xxabc");
            ChildProcess offset({"hash", "-a", k.algorithm, "--offset", "2", "-"},
                                StdinFrom(shifted));
            EXPECT_EQ(offset.Wait(), 0) << offset.Err();
            EXPECT_EQ(offset.Out(), std::string(k.digest) + "  -\n");
        }
    }
    // An offset past the end leaves what a file that short leaves.
    {
        TempDir dir;
        const std::string file = dir.Write("abc", "abc");
        const CliResult fromFile = RunCli({"hash", "--offset", "10", file});
        const Input input(false, "abc");
        ChildProcess child({"hash", "--offset", "10", "-"}, StdinFrom(input));
        EXPECT_EQ(child.Wait(), fromFile.status);
        EXPECT_EQ(child.Out(), fromFile.out.substr(0, fromFile.out.find(' ')) + "  -\n");
    }
    // Longer than a read, beside files; the input is read once.
    TempDir dir;
    const std::string file = dir.Write("abc", "abc");
    const std::string big(300000, 'q');
    const std::string bigFile = dir.Write("big", big);
    const Input input(false, big);
    ChildProcess child({"hash", file, "-", "-", bigFile}, StdinFrom(input));
    EXPECT_EQ(child.Wait(), 0) << child.Err();
    const CliResult expected = RunCli({"hash", bigFile});
    const std::string bigDigest = expected.out.substr(0, 32);
    EXPECT_EQ(child.Out(), kMd5Abc + "  " + file + "\n" + bigDigest + "  -\n" +
                               "d41d8cd98f00b204e9800998ecf8427e  -\n" + expected.out);
}

// "-c -" reads the list from standard input.
TEST(HashInputTest, ListFromStandardInput) {
    TempDir dir;
    const std::string file = dir.Write("abc", "abc");
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "file");
        const Input list(pipe,
                         kMd5Abc + "  " + file + "\n" + std::string(32, 'f') + "  " + file + "\n");
        ChildProcess child({"hash", "-c", "-"}, StdinFrom(list));
        EXPECT_EQ(child.Wait(), 1);
        EXPECT_EQ(child.Out(), file + ": OK\n" + file + ": FAILED\n");
        EXPECT_EQ(child.Err(), "Lines checked: 2 - Failures: 1\n");
    }
}

// Standard output on a full device: the program says so and fails, as run from a shell.
TEST(HashInputTest, FullStandardOutputFailsTheProgram) {
    TempDir dir;
    const std::string file = dir.Write("abc", "abc");
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ChildProcess::Streams streams;
    streams.out = full;
    ChildProcess child({"hash", file}, streams);
    EXPECT_EQ(child.Wait(), 1);
    EXPECT_EQ(child.Err(), "pairvex-cli: write error: No space left on device\n");
    ::close(full);
}

// A list that never ends a line (a link to /dev/zero): the line is told malformed as soon as
// it is longer than any list line can be, and memory stays bounded (the program runs under a
// bound of its address space, except where a sanitizer reserves its own).
TEST(HashInputTest, EndlessLineIsToldWithBoundedMemory) {
    TempDir dir;
    const std::string link = (dir.Path() / "endless").string();
    ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);
    ChildProcess::Streams streams;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    streams.memoryMiB = 512;
#endif
    ChildProcess child({"hash", "-c", link}, streams);
    EXPECT_TRUE(child.WaitForErr("pairvex-cli: " + link + ": line 1 is malformed\n"))
        << child.Err();
    // It reads on, for a line end that never comes, until it is stopped.
    child.Signal(SIGKILL);
    child.Wait();
    EXPECT_TRUE(child.EndedBySignal());
}
#endif

// A line longer than any list line is malformed; reading goes on from its end.
TEST(HashInputTest, HugeLineThenGoodLine) {
    TempDir dir;
    const std::string file = dir.Write("abc", "abc");
    const std::string list =
        dir.Write("list", std::string(1 << 20, 'a') + "\n" + kMd5Abc + "  " + file + "\n" +
                              std::string(32, 'b') + "  " + std::string(20000, 'n') + "\n" +
                              kMd5Abc + "  " + file);
    const CliResult run = RunCli({"hash", "-c", list});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, file + ": OK\n" + file + ": OK\n");
    EXPECT_EQ(run.err, "pairvex-cli: " + list + ": line 1 is malformed\npairvex-cli: " + list +
                           ": line 3 is malformed\nLines checked: 4 - Failures: 2\n");
}
}  // namespace
