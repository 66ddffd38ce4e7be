#include <unistd.h>

#include <filesystem>

#include "CacheTestUtil.h"

namespace fs = std::filesystem;

namespace {
using Kind = DigestCache::Kind;

void Put(DigestCache& cache, const std::string& file, unsigned n, const std::string& folder,
         Kind kind = Kind::Whole, uint32_t tag = 0) {
    cache.Store(StampOf(file), kind, tag, DigestOf(n).data(), folder);
}

bool Has(DigestCache& cache, const FileStamp& stamp, Kind kind = Kind::Whole, uint32_t tag = 0) {
    Digest digest{};
    return cache.Lookup(stamp, kind, tag, digest.data());
}

// Prune lists each recorded folder once and keeps a record only if a file there still has
// its device, inode and whole stamp.
TEST(CacheUpkeepTest, PruneKeepsTheRecordsOfFilesStillThereUnchanged) {
    TempDir dir;
    const std::string cachePath = dir.Str() + "/cache/digests.sqlite";
    const std::string a = dir.MakeDir("a") + "/";
    const std::string b = dir.MakeDir("b") + "/";
    const std::string c = dir.MakeDir("c") + "/";
    const std::string same = dir.Write("a/same", "same");
    const std::string changed = dir.Write("a/changed", "before");
    const std::string removed = dir.Write("a/removed", "gone");
    const std::string renamed = dir.Write("a/renamed", "moved");
    ASSERT_EQ(::symlink(same.c_str(), (b + "link").c_str()), 0);
    const std::string inGoneFolder = dir.Write("c/x", "x");
    const std::string alsoInGoneFolder = dir.Write("c/y", "y");

    auto cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    Put(*cache, same, 1, a);
    Put(*cache, same, 2, a, Kind::Partial, 7);
    Put(*cache, b + "link", 1, b);  // a link is its target's stamp, met in the link's folder
    const std::string lost[] = {changed, removed, renamed, inGoneFolder, alsoInGoneFolder};
    std::vector<FileStamp> lostStamps;
    for (const std::string& file : lost) {
        Put(*cache, file, 3, fs::path(file).parent_path().string() + "/");
        lostStamps.push_back(StampOf(file));
    }
    DigestCache::Counts counts;
    ASSERT_TRUE(cache->GetCounts(counts));
    // The link and its target are one file: one record.
    EXPECT_EQ(counts.records, 7);
    EXPECT_EQ(counts.folders, 3);

    WaitPastChangeTime(dir, StampOf(changed).ctimeNs);
    dir.Write("a/changed", "AFTERS");
    ASSERT_EQ(::unlink(removed.c_str()), 0);
    ASSERT_EQ(::rename(renamed.c_str(), (a + "renamed.2").c_str()), 0);
    fs::remove_all(c);

    DigestCache::PruneResult result;
    ASSERT_TRUE(cache->Prune(result));
    EXPECT_EQ(result.dropped, 5);
    EXPECT_EQ(result.kept, 2);
    EXPECT_TRUE(Has(*cache, StampOf(same)));
    EXPECT_TRUE(Has(*cache, StampOf(same), Kind::Partial, 7));
    for (const FileStamp& stamp : lostStamps) EXPECT_FALSE(Has(*cache, stamp));
    // The whole-file record was last met through the link (folder b), the partial one in a.
    ASSERT_TRUE(cache->GetCounts(counts));
    EXPECT_EQ(counts.records, 2);
    EXPECT_EQ(counts.folders, 2);

    // The records were taken out of the file, not only out of this object's memory.
    cache.reset();
    RawDatabase raw(cachePath);
    EXPECT_EQ(raw.Int("SELECT count(*) FROM digests"), 2);
    EXPECT_EQ(raw.Int("SELECT count(*) FROM folders"), 2);
}

// A folder that is now a file holds none of its files; one that exists but cannot be listed
// may still hold them all: its records stay.
TEST(CacheUpkeepTest, PruneDropsAFolderThatIsGoneAndKeepsOneThatCannotBeListed) {
    TempDir dir;
    const std::string cachePath = dir.Str() + "/cache/digests.sqlite";
    const std::string nowAFile = dir.MakeDir("file");
    const std::string nowALoop = dir.MakeDir("loop");
    const FileStamp first = StampOf(dir.Write("file/1", "1"));
    const FileStamp second = StampOf(dir.Write("loop/2", "2"));
    auto cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    cache->Store(first, Kind::Whole, 0, DigestOf(1).data(), nowAFile + "/");
    cache->Store(second, Kind::Whole, 0, DigestOf(2).data(), nowALoop + "/");

    fs::remove_all(nowAFile);
    dir.Write("file", "now a file");
    fs::remove_all(nowALoop);
    ASSERT_EQ(::symlink("loop", nowALoop.c_str()), 0);  // opening it fails: too many levels

    DigestCache::PruneResult result;
    ASSERT_TRUE(cache->Prune(result));
    EXPECT_EQ(result.dropped, 1);
    EXPECT_EQ(result.kept, 1);
    EXPECT_FALSE(Has(*cache, first));
    EXPECT_TRUE(Has(*cache, second));
}

TEST(CacheUpkeepTest, ClearRemovesEveryRecordAndLeavesAWorkingCache) {
    TempDir dir;
    const std::string cachePath = dir.Str() + "/digests.sqlite";
    const auto stamp = [](unsigned n) { return FileStamp{2, n, n, n, n + 1}; };
    auto cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    for (unsigned n = 0; n < 3000; ++n)
        cache->Store(stamp(n), Kind::Whole, 0, DigestOf(n).data(),
                     "/folder" + std::to_string(n % 10) + "/");
    DigestCache::Counts before;
    ASSERT_TRUE(cache->GetCounts(before));
    EXPECT_EQ(before.records, 3000);
    EXPECT_EQ(before.folders, 10);
    EXPECT_EQ(before.bytesOnDisk, static_cast<int64_t>(ReadBytes(cachePath).size() +
                                                       ReadBytes(cachePath + "-wal").size()));

    int64_t removed = 0;
    ASSERT_TRUE(cache->Clear(removed));
    EXPECT_EQ(removed, 3000);
    DigestCache::Counts after;
    ASSERT_TRUE(cache->GetCounts(after));
    EXPECT_EQ(after.records, 0);
    EXPECT_EQ(after.folders, 0);
    EXPECT_LT(after.bytesOnDisk, before.bytesOnDisk / 4);  // the pages went back
    EXPECT_FALSE(Has(*cache, stamp(1)));

    cache->Store(stamp(1), Kind::Whole, 0, DigestOf(1).data(), "/again/");
    cache.reset();
    cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    EXPECT_TRUE(Has(*cache, stamp(1)));
    EXPECT_FALSE(Has(*cache, stamp(2)));
}
}  // namespace
