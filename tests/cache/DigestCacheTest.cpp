#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "CacheTestUtil.h"

namespace {
using Kind = DigestCache::Kind;

struct CacheFixture : ::testing::Test {
    TempDir dir;
    std::string cachePath = (dir.Path() / "cache" / "digests.sqlite").string();
    std::string folder = dir.Str() + "/";

    // The digest the cache holds for the stamp, or nothing.
    static std::optional<Digest> Find(DigestCache& cache, const FileStamp& stamp,
                                      Kind kind = Kind::Whole, uint32_t tag = 0) {
        Digest digest{};
        if (!cache.Lookup(stamp, kind, tag, digest.data())) return std::nullopt;
        return digest;
    }
    static void Put(DigestCache& cache, const FileStamp& stamp, unsigned n, Kind kind = Kind::Whole,
                    uint32_t tag = 0, std::string_view where = "/x/") {
        cache.Store(stamp, kind, tag, DigestOf(n).data(), where);
    }
};

using DigestCacheTest = CacheFixture;

TEST_F(DigestCacheTest, AnUnchangedFileIsFoundAfterReopeningWithItsKindAndTag) {
    const std::string file = dir.Write("a.txt", "hello");
    {
        auto cache = OpenRecordingAll(cachePath);
        ASSERT_TRUE(cache);
        Put(*cache, StampOf(file), 1, Kind::Whole, 0, folder);
        Put(*cache, StampOf(file), 2, Kind::Partial, 4096, folder);
    }
    std::string warning;
    auto cache = DigestCache::Open(cachePath, warning);
    ASSERT_TRUE(cache) << warning;
    const struct {
        Kind kind;
        uint32_t tag;
        std::optional<Digest> expected;
    } cases[] = {
        {Kind::Whole, 0, DigestOf(1)},       {Kind::Partial, 4096, DigestOf(2)},
        {Kind::Partial, 8192, std::nullopt},  // another part of the file
        {Kind::Partial, 0, std::nullopt},    {Kind::Whole, 4096, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(*cache, StampOf(file), c.kind, c.tag), c.expected)
            << "kind " << int(c.kind) << " tag " << c.tag;
    EXPECT_EQ(cache->TakeWarning(), "");
}

// Whether a cache held records is told as it was opened: a scan looks nothing up in a new or
// emptied cache, and looks files up again as soon as one was recorded.
TEST_F(DigestCacheTest, TellsWhetherItHeldRecordsWhenOpened) {
    const std::string file = dir.Write("a.txt", "hello");
    const auto reopen = [&] {
        auto cache = OpenRecordingAll(cachePath);
        EXPECT_TRUE(cache);
        return cache;
    };
    auto cache = reopen();
    EXPECT_TRUE(cache->WasEmpty());  // made now
    Put(*cache, StampOf(file), 1, Kind::Whole, 0, folder);
    EXPECT_TRUE(cache->WasEmpty());  // as opened
    EXPECT_EQ(Find(*cache, StampOf(file)), DigestOf(1));
    cache.reset();
    cache = reopen();
    EXPECT_FALSE(cache->WasEmpty());
    int64_t removed = 0;
    ASSERT_TRUE(cache->Clear(removed));
    cache.reset();
    cache = reopen();
    EXPECT_TRUE(cache->WasEmpty());  // made before, emptied since
    EXPECT_EQ(cache->TakeWarning(), "");
}

TEST_F(DigestCacheTest, AStampThatDiffersInAnyFieldMisses) {
    const std::string file = dir.Write("a.txt", "hello");
    const FileStamp stored = StampOf(file);
    auto cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    Put(*cache, stored, 1);
    cache->Flush();
    const std::pair<const char*, std::function<void(FileStamp&)>> cases[] = {
        {"size", [](FileStamp& s) { s.size += 1; }},
        {"modification time", [](FileStamp& s) { s.mtimeNs += 1; }},
        {"change time", [](FileStamp& s) { s.ctimeNs += 1; }},
        {"device", [](FileStamp& s) { s.device += 1; }},
        {"inode", [](FileStamp& s) { s.inode += 1; }},
    };
    for (const auto& [field, change] : cases) {
        FileStamp other = stored;
        change(other);
        EXPECT_EQ(Find(*cache, other), std::nullopt) << field;
    }
    EXPECT_EQ(Find(*cache, stored), DigestOf(1));
}

// Each change made to a real file leaves a stamp the record does not match, and the digest
// stored for the new stamp replaces the old one.
TEST_F(DigestCacheTest, RealChangesToAFileAreSeen) {
    const auto putMtimeBack = [](const std::string& path, int64_t mtimeNs) {
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {mtimeNs / 1'000'000'000, mtimeNs % 1'000'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const std::pair<const char*, std::function<void(const std::string&, const FileStamp&)>>
        cases[] = {
            {"appended to",
             [&](const std::string& path, const FileStamp&) {
                 std::ofstream(path, std::ios::app | std::ios::binary) << "!";
             }},
            {"rewritten with as many bytes",
             [&](const std::string&, const FileStamp&) { dir.Write("f", "HELLO"); }},
            {"rewritten, modification time put back",
             [&](const std::string& path, const FileStamp& before) {
                 dir.Write("f", "HELLO");
                 putMtimeBack(path, before.mtimeNs);
             }},
            {"replaced by a rename",
             [&](const std::string& path, const FileStamp& before) {
                 const std::string other = dir.Write("f.new", "HELLO");
                 putMtimeBack(other, before.mtimeNs);
                 ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
             }},
            {"removed and made anew",
             [&](const std::string& path, const FileStamp& before) {
                 ASSERT_EQ(::unlink(path.c_str()), 0);
                 dir.Write("f", "HELLO");
                 putMtimeBack(path, before.mtimeNs);
             }},
            {"given another mode",
             [&](const std::string& path, const FileStamp&) {
                 ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
             }},
        };
    auto cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    unsigned n = 0;
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        const std::string file = dir.Write("f", "hello");
        const FileStamp before = StampOf(file);
        Put(*cache, before, ++n, Kind::Whole, 0, folder);
        cache->Flush();
        ASSERT_EQ(Find(*cache, before), DigestOf(n));
        WaitPastChangeTime(dir, before.ctimeNs);

        change(file, before);
        const FileStamp after = StampOf(file);
        EXPECT_FALSE(after == before);
        EXPECT_EQ(Find(*cache, after), std::nullopt);

        Put(*cache, after, ++n, Kind::Whole, 0, folder);
        cache->Flush();
        EXPECT_EQ(Find(*cache, after), DigestOf(n));
        ::unlink(file.c_str());
    }
}

// A file made after another was removed may get its inode number, with the same size and,
// put back by hand, the same modification time: only the change time, set by the system to
// the time of the making, tells them apart.
TEST_F(DigestCacheTest, ANewFileGivenTheInodeNumberOfARemovedOneMisses) {
    const std::string file = dir.Write("old", "first content");
    const FileStamp old = StampOf(file);
    auto cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    Put(*cache, old, 1, Kind::Whole, 0, folder);
    cache->Flush();
    WaitPastChangeTime(dir, old.ctimeNs);

    ASSERT_EQ(::unlink(file.c_str()), 0);
    std::string reused;
    for (int i = 0; i < 64 && reused.empty(); ++i) {
        const std::string candidate = dir.Write("new" + std::to_string(i), "other content");
        if (StampOf(candidate).inode == old.inode) reused = candidate;
    }
    if (reused.empty()) GTEST_SKIP() << "this file system gave no freed inode number back";
    const timespec times[2] = {{0, UTIME_OMIT},
                               {old.mtimeNs / 1'000'000'000, old.mtimeNs % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, reused.c_str(), times, 0), 0);
    const FileStamp now = StampOf(reused);
    ASSERT_EQ(now.device, old.device);
    ASSERT_EQ(now.inode, old.inode);
    ASSERT_EQ(now.size, old.size);
    ASSERT_EQ(now.mtimeNs, old.mtimeNs);
    EXPECT_GT(now.ctimeNs, old.ctimeNs);
    EXPECT_EQ(Find(*cache, now), std::nullopt);
}

// A file whose change time is not older than the opening of the cache less the settle time
// could change again within the same tick of the clock without its stamp showing it: it is
// not recorded, so the next scan reads it.
TEST_F(DigestCacheTest, AFileChangedJustBeforeTheCacheOpenedIsNotRecorded) {
    const std::string file = dir.Write("fresh", "hello");
    const FileStamp stamp = StampOf(file);
    std::string warning;
    auto cache = DigestCache::Open(cachePath, warning);
    ASSERT_TRUE(cache) << warning;
    Put(*cache, stamp, 1, Kind::Whole, 0, folder);
    EXPECT_EQ(Find(*cache, stamp), std::nullopt);

    cache->SetSettleTime(stamp.ctimeNs);  // changed at the very instant: still too late
    Put(*cache, stamp, 2, Kind::Whole, 0, folder);
    EXPECT_EQ(Find(*cache, stamp), std::nullopt);

    cache->SetSettleTime(stamp.ctimeNs + 1);
    Put(*cache, stamp, 3, Kind::Whole, 0, folder);
    EXPECT_EQ(Find(*cache, stamp), DigestOf(3));
    DigestCache::Counts counts;
    ASSERT_TRUE(cache->GetCounts(counts));
    EXPECT_EQ(counts.records, 1);
}

// Stores wait in memory until a batch is full, then go in one transaction; lookups see
// them all along.
TEST_F(DigestCacheTest, StoresAreWrittenABatchAtATimeAndFoundBeforeThat) {
    DigestCache::Options options;
    options.batch = 3;
    auto cache = OpenRecordingAll(cachePath, options);
    ASSERT_TRUE(cache);
    RawDatabase raw(cachePath);
    for (unsigned i = 1; i <= 7; ++i) {
        const FileStamp stamp{7, i, 10, 1000 + i, 2000 + i};
        Put(*cache, stamp, i);
        EXPECT_EQ(Find(*cache, stamp), DigestOf(i));
        EXPECT_EQ(raw.Int("SELECT count(*) FROM digests"), i / 3 * 3) << i;
    }
    cache->Flush();
    EXPECT_EQ(raw.Int("SELECT count(*) FROM digests"), 7);
    for (unsigned i = 1; i <= 7; ++i)
        EXPECT_EQ(Find(*cache, FileStamp{7, i, 10, 1000 + i, 2000 + i}), DigestOf(i));
}

// Lookups read a block of inode numbers into memory; what is stored afterwards in that
// block must be found there, in its place among the records read.
TEST_F(DigestCacheTest, StoresReachABlockAlreadyRead) {
    DigestCache::Options options;
    options.batch = 1;  // every store written at once: nothing left pending to look into
    auto cache = OpenRecordingAll(cachePath, options);
    ASSERT_TRUE(cache);
    const auto stamp = [](uint64_t inode) { return FileStamp{9, inode, 5, 100, 200}; };
    for (uint64_t inode : {4100u, 4200u}) Put(*cache, stamp(inode), static_cast<unsigned>(inode));
    EXPECT_EQ(Find(*cache, stamp(4100)), DigestOf(4100));  // the block is read

    std::vector<uint64_t> inodes = {4096, 8191, 4150, 4099, 4101, 5000, 4300, 4200};
    std::shuffle(inodes.begin(), inodes.end(), std::mt19937(7));
    for (uint64_t inode : inodes) Put(*cache, stamp(inode), static_cast<unsigned>(inode + 1));
    for (uint64_t inode : inodes)
        EXPECT_EQ(Find(*cache, stamp(inode)), DigestOf(static_cast<unsigned>(inode + 1))) << inode;
    EXPECT_EQ(Find(*cache, stamp(4100)), DigestOf(4100));
    for (uint64_t inode : {4095u, 4098u, 8192u})
        EXPECT_EQ(Find(*cache, stamp(inode)), std::nullopt);
}

// A block read while some of its records wait to be written: once written, they are found
// there too.
TEST_F(DigestCacheTest, ABlockReadWhileItsRecordsArePendingGetsThemWhenTheyAreWritten) {
    auto cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    const auto stamp = [](uint64_t inode) { return FileStamp{9, inode, 5, 100, 200}; };
    Put(*cache, stamp(4100), 1);                         // pending
    EXPECT_EQ(Find(*cache, stamp(4101)), std::nullopt);  // reads the block without it
    cache->Flush();
    EXPECT_EQ(Find(*cache, stamp(4100)), DigestOf(1));
}

// Device and inode numbers use all 64 bits; the database holds signed integers.
TEST_F(DigestCacheTest, NumbersAtTheEdgesOfTheirRangesKeepTheirRecords) {
    constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();
    constexpr uint64_t kSign = uint64_t{1} << 63;
    const FileStamp stamps[] = {
        {0, 0, 0, 0, 1},
        {0, 4095, 1, 2, 3},
        {0, 4096, 1, 2, 3},
        {kTop, kSign - 1, std::numeric_limits<int64_t>::max(), -5, -7},
        {kTop, kSign, 1, 2, 3},
        {kSign, kTop, 1, 2, 3},
        {kSign, kTop - 4095, 1, 2, 3},
    };
    {
        auto cache = OpenRecordingAll(cachePath);
        ASSERT_TRUE(cache);
        for (unsigned i = 0; i < std::size(stamps); ++i) Put(*cache, stamps[i], i);
    }
    auto cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    for (unsigned i = 0; i < std::size(stamps); ++i)
        EXPECT_EQ(Find(*cache, stamps[i]), DigestOf(i)) << i;
    const FileStamp absent[] = {{0, 1, 0, 0, 1}, {kSign, 0, 1, 2, 3}, {kTop, kTop, 1, 2, 3}};
    for (const FileStamp& stamp : absent) EXPECT_EQ(Find(*cache, stamp), std::nullopt);
}

// Several search threads share one cache: each finds what it and the others stored, one
// lookup at a time or a batch under one lock.
TEST_F(DigestCacheTest, ThreadsLookUpAndStoreAtOnce) {
    constexpr unsigned kThreads = 4;
    constexpr unsigned kEach = 3000;
    DigestCache::Options options;
    options.batch = 100;
    auto cache = OpenRecordingAll(cachePath, options);
    ASSERT_TRUE(cache);
    const auto stamp = [](unsigned n) { return FileStamp{3, n * 37u, n, n * 11, n * 13 + 1}; };
    std::vector<unsigned> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (unsigned i = 0; i < kEach; ++i) {
                const unsigned n = i * kThreads + t;
                Put(*cache, stamp(n), n, Kind::Whole, 0, "/folder" + std::to_string(t) + "/");
                if (Find(*cache, stamp(n)) != DigestOf(n)) ++wrong[t];
                // Another thread's record: absent yet, or right.
                const unsigned other = (n + 1) % (kThreads * kEach);
                const std::optional<Digest> found = Find(*cache, stamp(other));
                if (found && *found != DigestOf(other)) ++wrong[t];
            }
            // Its own records again under one lock, as a folder's files are looked up.
            DigestCache::Batch batch(*cache);
            for (unsigned i = 0; i < kEach; ++i) {
                const unsigned n = i * kThreads + t;
                Digest digest{};
                if (!batch.Lookup(stamp(n), Kind::Whole, 0, digest.data()) || digest != DigestOf(n))
                    ++wrong[t];
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<unsigned>(kThreads, 0));
    EXPECT_EQ(cache->TakeWarning(), "");
    cache.reset();
    cache = OpenRecordingAll(cachePath);
    ASSERT_TRUE(cache);
    for (unsigned n = 0; n < kThreads * kEach; ++n)
        ASSERT_EQ(Find(*cache, stamp(n)), DigestOf(n)) << n;
}

// The cache names the folders scanned: the folders made for it and its files are the user's
// alone, whatever the umask.
TEST(DigestCachePlaceTest, ANewCacheAndItsFoldersAreTheUsersAlone) {
    TempDir dir;
    const std::string path = dir.Str() + "/made/here/digests.sqlite";
    const mode_t umask = ::umask(0);
    std::string warning;
    auto cache = DigestCache::Open(path, warning);
    ::umask(umask);
    ASSERT_TRUE(cache) << warning;
    cache->SetSettleTime(std::numeric_limits<int64_t>::max());
    cache->Store(FileStamp{1, 2, 3, 4, 5}, DigestCache::Kind::Whole, 0, DigestOf(1).data(), "/");
    cache->Flush();
    const auto mode = [](const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    EXPECT_EQ(mode(dir.Str() + "/made"), 0700u);
    EXPECT_EQ(mode(dir.Str() + "/made/here"), 0700u);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(path + "-wal"), 0600u);
}

TEST(DigestCachePlaceTest, DefaultPathFollowsXdgCacheHomeThenHome) {
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> xdg = keep("XDG_CACHE_HOME");
    const std::optional<std::string> home = keep("HOME");
    const struct {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* expected;
    } cases[] = {
        {"/var/cache/me", "/home/me", "/var/cache/me/pairvex/digests.sqlite"},
        {"/var/cache/me/", "/home/me", "/var/cache/me/pairvex/digests.sqlite"},
        {"", "/home/me", "/home/me/.cache/pairvex/digests.sqlite"},
        {nullptr, "/home/me", "/home/me/.cache/pairvex/digests.sqlite"},
        {"relative/cache", "/home/me", "/home/me/.cache/pairvex/digests.sqlite"},
        {nullptr, "/", "/.cache/pairvex/digests.sqlite"},
    };
    for (const auto& c : cases) {
        if (c.xdg)
            ::setenv("XDG_CACHE_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(DigestCache::DefaultPath(), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << c.home;
    }
    // No HOME: the home folder of the user's account.
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("HOME");
    const passwd* account = ::getpwuid(::getuid());
    if (account && account->pw_dir && account->pw_dir[0]) {
        EXPECT_EQ(DigestCache::DefaultPath(),
                  std::string(account->pw_dir) + "/.cache/pairvex/digests.sqlite");
    }
    xdg ? ::setenv("XDG_CACHE_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

TEST(DigestCachePlaceTest, FileSystemsWithTimesThatCannotTellAChangeAreNotTrusted) {
    const std::pair<int64_t, bool> cases[] = {
        {0xEF53, true},                                     // ext2/3/4
        {0x58465342, true},                                 // XFS
        {0x9123683E, true},                                 // Btrfs
        {0x01021994, true},                                 // tmpfs
        {0xF2F52010, true},                                 // F2FS
        {0x794c7630, true},                                 // overlayfs
        {0x4d44, false},                                    // FAT
        {0x2011BAB0, false},                                // exFAT
        {0x9660, false},                                    // ISO 9660
        {0x73717368, false},                                // squashfs
        {0x6969, false},                                    // NFS
        {0xFF534D42, false},                                // CIFS
        {0xFE534D42, false},                                // SMB2
        {0x65735546, false},                                // FUSE
        {0x01021997, false},                                // 9P
        {int64_t{0xFF534D42} - (int64_t{1} << 32), false},  // CIFS, f_type sign-extended
    };
    for (const auto& [type, trusted] : cases)
        EXPECT_EQ(DigestCache::TrustsFileSystemType(type), trusted) << std::hex << type;
    EXPECT_FALSE(DigestCache::TrustsTimes("/no/such/folder/anywhere"));
}
}  // namespace
