/*
 * Runs the command line's cache action through RunCli and checks its exact output, error text and
 * exit status. The cases cover stats, prune and clear on a missing cache, a filled one, and a file
 * that is no cache. They also cover the default cache place under XDG_CACHE_HOME, usage errors and
 * help. Stats builds the report that stats must print, and FileSize gives the size on disk to
 * compare with it.
 */
#include <filesystem>
#include <regex>

#include "CacheTestUtil.h"
#include "CliTestUtil.h"

namespace fs = std::filesystem;

namespace {
std::string Stats(const std::string& path, int64_t records, int64_t folders, int64_t bytes,
                  bool made = true) {
    // With made false the path is followed by " (not made yet)"; Stats("/c", 2, 1, 8192) gives
    // "Cache: /c\nRecords: 2\nFolders: 1\nSize on disk: 8192 bytes\n".
    return "Cache: " + path + (made ? "" : " (not made yet)") +
           "\nRecords: " + std::to_string(records) + "\nFolders: " + std::to_string(folders) +
           "\nSize on disk: " + std::to_string(bytes) + " bytes\n";
}

int64_t FileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // A file that cannot be looked at counts as 0 bytes, which is what stats prints for a cache
    // not made yet.
    return error ? 0 : static_cast<int64_t>(size);
}

// A cache that does not exist is an empty one, and stays unmade.
TEST(CacheCommandTest, AMissingCacheIsEmptyAndNotMade) {
    TempDir dir;
    const std::string path = dir.Str() + "/sub/digests.sqlite";
    const std::pair<const char*, std::string> cases[] = {
        {"stats", Stats(path, 0, 0, 0, false)},
        {"prune", "Records dropped: 0 - kept: 0\n"},
        {"clear", "Records removed: 0\n"},
    };
    for (const auto& [action, expected] : cases) {
        const CliResult result = RunCli({"cache", action, "--cache-file", path});
        EXPECT_EQ(result.status, 0) << action;
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.err, "");
    }
    // None of the three actions may make the cache's folder when the cache does not exist.
    EXPECT_FALSE(fs::exists(dir.Str() + "/sub"));
}

TEST(CacheCommandTest, StatsPruneAndClearACache) {
    TempDir dir;
    const std::string path = dir.Str() + "/cache/digests.sqlite";
    const std::string folder = dir.MakeDir("files") + "/";
    {
        // The cache object is destroyed at the end of this block, before the command-line runs
        // open the same file.
        auto cache = OpenRecordingAll(path);
        ASSERT_TRUE(cache);
        // All three files are stored under one folder, which is why stats reports one folder.
        for (const char* name : {"a", "b", "c"})
            cache->Store(StampOf(dir.Write(std::string("files/") + name, name)),
                         DigestCache::Kind::Whole, 0, DigestOf(1).data(), folder);
    }
    // With b gone, its record no longer matches a file: prune drops that one and keeps the other
    // two.
    ASSERT_EQ(::unlink((folder + "b").c_str()), 0);

    CliResult result = RunCli({"cache", "stats", "--cache-file", path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Stats(path, 3, 1, FileSize(path)));
    EXPECT_EQ(result.err, "");

    // The option comes before the action here, after it elsewhere: both orders must be taken.
    result = RunCli({"cache", "--cache-file", path, "prune"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Records dropped: 1 - kept: 2\n");
    result = RunCli({"cache", "stats", "--cache-file", path});
    EXPECT_EQ(result.out, Stats(path, 2, 1, FileSize(path)));

    result = RunCli({"cache", "clear", "--cache-file", path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Records removed: 2\n");
    result = RunCli({"cache", "stats", "--cache-file", path});
    // After clear the file is still there: stats reads its size again, and the next line checks it
    // still opens as a cache.
    EXPECT_EQ(result.out, Stats(path, 0, 0, FileSize(path)));
    std::string warning;
    EXPECT_TRUE(DigestCache::Open(path, warning)) << warning;
}

TEST(CacheCommandTest, TheDefaultCacheIsUnderXdgCacheHome) {
    TempDir dir;
    // The caller's value is kept, or its absence, so that it can be put back after the
    // command-line runs.
    const char* kept = std::getenv("XDG_CACHE_HOME");
    const std::optional<std::string> xdg = kept ? std::optional<std::string>(kept) : std::nullopt;
    ::setenv("XDG_CACHE_HOME", dir.Str().c_str(), 1);
    const std::string path = dir.Str() + "/pairvex/digests.sqlite";
    // Run before anything is stored, so the default place must be reported as not made yet.
    const CliResult missing = RunCli({"cache", "stats"});
    {
        auto cache = OpenRecordingAll(path);
        ASSERT_TRUE(cache);
        cache->Store(FileStamp{1, 2, 3, 4, 5}, DigestCache::Kind::Whole, 0, DigestOf(1).data(),
                     "/somewhere/");
    }
    const CliResult made = RunCli({"cache", "stats"});
    // Puts back the caller's value, or unsets the variable if it was unset before.
    xdg ? ::setenv("XDG_CACHE_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(missing.out, Stats(path, 0, 0, 0, false));
    EXPECT_EQ(made.out, Stats(path, 1, 1, FileSize(path)));
}

// A file that is not a cache of ours: status 1, the reason, and the file as it was, even
// when asked to clear it.
TEST(CacheCommandTest, ACacheThatCannotBeOpenedIsToldAndLeftAsItIs) {
    TempDir dir;
    const std::string garbage(5000, '\x5a');
    const std::string path = dir.Write("digests.sqlite", garbage);
    for (const char* action : {"stats", "prune", "clear"}) {
        // The same refusal holds for each action, clear included: the file's bytes are compared
        // after every run.
        const CliResult result = RunCli({"cache", action, "--cache-file", path});
        EXPECT_EQ(result.status, 1) << action;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "pairvex-cli: cache " + path +
                                  " set aside: file is not a database (left as it is)\n");
        EXPECT_EQ(ReadBytes(path), garbage);
    }
}

TEST(CacheCommandTest, UsageErrorsExitWithTwo) {
    // No action, an unknown action, an extra word, an unknown option, an option without its value,
    // and two actions: each must exit 2, print nothing, and give some error text.
    const std::vector<std::vector<std::string>> cases = {
        {"cache"},
        {"cache", "frob"},
        {"cache", "stats", "extra"},
        {"cache", "--bogus", "stats"},
        {"cache", "stats", "--cache-file"},
        {"cache", "stats", "prune"},
    };
    for (const auto& args : cases) {
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 2) << args.back();
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
}

TEST(CacheCommandTest, HelpNamesTheActions) {
    const CliResult top = RunCli({"--help"});
    EXPECT_EQ(top.status, 0);
    // Looks for a line of the top help that starts with spaces, then the word cache, then spaces
    // and the action's summary.
    EXPECT_TRUE(std::regex_search(top.out, std::regex("\n +cache +Keep up the digest cache")));
    const CliResult cache = RunCli({"cache", "--help"});
    EXPECT_EQ(cache.status, 0);
    for (const char* action : {"prune", "clear", "stats"})
        EXPECT_TRUE(
            std::regex_search(cache.out, std::regex(std::string("\n +") + action + " +[A-Z]")))
            << action;
    EXPECT_NE(cache.out.find("--cache-file PATH"), std::string::npos);
}
}  // namespace
