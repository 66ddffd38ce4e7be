// `scan --cache` as a user meets it: the same rows, ids and summary as without the cache,
// a second scan of an unchanged tree that reads no file, a changed file read again, and a
// cache that cannot serve set aside with one warning, the scan going on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "CacheTestUtil.h"
#include "CliTestUtil.h"

namespace fs = std::filesystem;

namespace {
std::string Random(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// The last line of a text (the summary of a scan's stderr).
std::string LastLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// A tree with what a staged search and a cache must keep apart: large files of one size
// that differ only in their middle or only at their ends, copies, empty files, a hard link,
// a symbolic link, a name with a tab, a file no other shares the size of. Made once, then
// left to age past the cache's settle time, so that its files are recorded.
class ScanCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_tree = new TempDir;
        const TempDir& t = *s_tree;
        const std::string big = Random(300 * 1024, 1);
        std::string middle = big;
        middle[150 * 1024] ^= 1;
        std::string end = big;
        end.back() ^= 1;
        t.Write("a/big", big);
        t.Write("b/big copy", big);
        t.Write("b/middle", middle);
        t.Write("c/end", end);
        t.Write("c/empty1", "");
        t.Write("c/empty2", "");
        t.Write("d/tab\tname", "small");
        t.Write("d/small", "small");
        t.Write("d/alone", Random(70 * 1024, 2));
        for (int i = 0; i < 20; ++i) t.Write("e/f" + std::to_string(i), std::to_string(i % 7));
        fs::create_hard_link(t.Path() / "a" / "big", t.Path() / "e" / "hard");
        fs::create_symlink(t.Path() / "a" / "big", t.Path() / "e" / "soft");
        std::this_thread::sleep_for(std::chrono::nanoseconds(DigestCache::kSettleNs + 100'000'000));
    }
    static void TearDownTestSuite() {
        delete s_tree;
        s_tree = nullptr;
    }
    static TempDir* s_tree;
};
TempDir* ScanCacheTest::s_tree = nullptr;

const std::vector<std::vector<std::string>> kScans = {
    {"scan"}, {"scan", "-j", "1"}, {"scan", "-d"}, {"scan", "-d", "-j", "1"}};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}
}  // namespace

// Without a cache, with an empty one, with a full one: every byte of the list and the
// summary the same; and the scan with a full cache reads no file.
TEST_F(ScanCacheTest, TheSameOutputWithAndWithoutTheCache) {
    for (const std::vector<std::string>& scan : kScans) {
        std::string shown;
        for (const std::string& a : scan) shown += a + " ";
        TempDir place;
        const std::string cache = place.Str() + "/digests.sqlite";
        const CliResult plain = RunCli(With(scan, {s_tree->Str()}));
        ASSERT_EQ(plain.status, 0) << shown << plain.err;
        for (const char* run : {"first", "second"}) {
            const long long before = BytesRead();
            const CliResult cached = RunCli(With(scan, {"--cache-file", cache, s_tree->Str()}));
            const long long read = BytesRead() - before;
            EXPECT_EQ(cached.status, 0) << shown << run;
            EXPECT_EQ(cached.out, plain.out) << shown << run;
            EXPECT_EQ(LastLine(cached.err), LastLine(plain.err)) << shown << run;
            // The files hold over a MiB; the cache's own pages are a few KiB.
            if (std::string(run) == "second") {
                EXPECT_LT(read, 256 * 1024) << shown;
            }
        }
    }
}

// A file changed since it was recorded, even with its modification time put back, is read
// again: the list shows its new digest, as a scan without the cache does.
TEST_F(ScanCacheTest, AFileChangedSinceIsReadAgain) {
    TempDir tree;
    const std::string path = tree.Write("f", Random(100 * 1024, 3));
    tree.Write("g", Random(100 * 1024, 4));
    std::this_thread::sleep_for(std::chrono::nanoseconds(DigestCache::kSettleNs + 100'000'000));
    TempDir place;
    const std::string cache = place.Str() + "/digests.sqlite";
    ASSERT_EQ(RunCli({"scan", "-q", "--cache-file", cache, tree.Str()}).status, 0);
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(50 * 1024);
        f.put('x');
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const CliResult plain = RunCli({"scan", "-q", tree.Str()});
    const CliResult cached = RunCli({"scan", "-q", "--cache-file", cache, tree.Str()});
    EXPECT_EQ(cached.out, plain.out);
    const CliResult first =
        RunCli({"scan", "-q", "--cache-file", place.Str() + "/other", tree.Str()});
    EXPECT_EQ(first.out, plain.out);
}

// A cache that is not one (random bytes) is set aside with one warning; the scan goes on
// and writes what it writes without a cache, and the file is left as it was.
TEST_F(ScanCacheTest, ADamagedCacheIsSetAsideAndTheScanGoesOn) {
    TempDir place;
    const std::string cache = place.Str() + "/digests.sqlite";
    const std::string junk = Random(8192, 5);
    { std::ofstream(cache, std::ios::binary) << junk; }
    const CliResult plain = RunCli({"scan", "-d", s_tree->Str()});
    const CliResult cached = RunCli({"scan", "-d", "--cache-file", cache, s_tree->Str()});
    EXPECT_EQ(cached.status, 0);
    EXPECT_EQ(cached.out, plain.out);
    const std::string prefix = "pairvex-cli: cache " + cache + " set aside: ";
    EXPECT_EQ(cached.err.find(prefix), 0u) << cached.err;
    EXPECT_EQ(cached.err.find(prefix, 1), std::string::npos) << cached.err;
    EXPECT_EQ(LastLine(cached.err), LastLine(plain.err));
    EXPECT_EQ(ReadBytes(cache), junk);
}
