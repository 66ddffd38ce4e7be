/*
 * Tests what opening and using a digest cache does when its file or its place is wrong. The cases
 * are damaged and foreign files, an empty file, a lock held past the timeout, a batch that cannot
 * be written, folders that cannot be made, a read-only mount, two openings interleaved step by
 * step, and two writers at once. The helpers make stamps that differ for each number, fill a cache
 * with them, and count lookups that give a digest other than the one stored. Most cases check the
 * exact "set aside" warning, and that a file the cache did not open keeps its bytes.
 */
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <latch>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "CacheTestUtil.h"

namespace fs = std::filesystem;

namespace {
using Kind = DigestCache::Kind;

FileStamp SyntheticStamp(unsigned n) {
    // Each field but the first grows with n, so every n gives a stamp of its own.
    return FileStamp{5, 1000 + n * 3u, n, n * 7, n * 9 + 1};
}

// A cache holding count records, SyntheticStamp(n) -> DigestOf(n), closed.
void FillCache(const std::string& path, unsigned count, unsigned first = 0) {
    // A failed ASSERT here returns from this helper only; the cache is destroyed when the helper
    // returns.
    auto cache = OpenRecordingAll(path);
    ASSERT_TRUE(cache);
    for (unsigned n = first; n < first + count; ++n)
        cache->Store(SyntheticStamp(n), Kind::Whole, 0, DigestOf(n).data(), "/data/");
}

std::string Prefix(const std::string& path) {
    return "pairvex-cli: cache " + path + " set aside: ";
}

// No lookup of the cache ever gives a digest other than the one stored.
unsigned WrongDigests(DigestCache& cache, unsigned count) {
    // A record not found is not counted: only one found with a wrong digest is.
    unsigned wrong = 0;
    for (unsigned n = 0; n < count; ++n) {
        Digest digest{};
        if (cache.Lookup(SyntheticStamp(n), Kind::Whole, 0, digest.data()) && digest != DigestOf(n))
            ++wrong;
    }
    return wrong;
}

TEST(CacheTroubleTest, ADamagedFileIsSetAsideAndLeftAsItIs) {
    const struct {
        // Each case: its name for the trace, what becomes of the whole file's bytes, and the
        // reason the warning must give.
        const char* what;
        std::function<std::string(const std::string& cache)> damaged;  // the bytes left
        const char* why;
    } cases[] = {
        {"random bytes",
         [](const std::string&) {
             // A fixed seed gives the same bytes on every run.
             std::mt19937 random(11);
             std::string bytes(8192, '\0');
             for (char& c : bytes) c = static_cast<char>(random());
             return bytes;
         },
         "file is not a database (left as it is)"},
        {"cut inside the header", [](const std::string& c) { return c.substr(0, 50); },
         "database disk image is malformed (left as it is)"},
        {"cut after the first page", [](const std::string& c) { return c.substr(0, 4096); },
         "database disk image is malformed (left as it is)"},
        {"cut in half",
         [](const std::string& c) { return c.substr(0, c.size() / 2 / 4096 * 4096); },
         "database disk image is malformed (left as it is)"},
        {"cut inside a page", [](const std::string& c) { return c.substr(0, c.size() - 1000); },
         "file is cut short (left as it is)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.Str() + "/digests.sqlite";
        // 3000 records make the file larger than 16384 bytes, so each cut falls past the header
        // and the first 4096 bytes.
        FillCache(path, 3000);
        const std::string whole = ReadBytes(path);
        ASSERT_GT(whole.size(), 16384u);
        const std::string damaged = c.damaged(whole);
        dir.Write("digests.sqlite", damaged);

        std::string warning;
        std::unique_ptr<DigestCache> cache = DigestCache::Open(path, warning);
        EXPECT_FALSE(cache);
        EXPECT_EQ(warning, Prefix(path) + c.why);
        // Should the opening succeed anyway, it must still give no wrong digest, and is closed
        // before the bytes are compared.
        if (cache) {
            EXPECT_EQ(WrongDigests(*cache, 3000), 0u);
            cache.reset();
        }
        EXPECT_EQ(ReadBytes(path), damaged);
    }
}

// An empty file is an empty cache: there is nothing in it to keep.
TEST(CacheTroubleTest, AnEmptyFileBecomesACache) {
    TempDir dir;
    const std::string path = dir.Write("digests.sqlite", "");
    auto cache = OpenRecordingAll(path);
    ASSERT_TRUE(cache);
    cache->Store(SyntheticStamp(1), Kind::Whole, 0, DigestOf(1).data(), "/d/");
    cache.reset();
    cache = OpenRecordingAll(path);
    ASSERT_TRUE(cache);
    // Stamp 0 was never stored, so this checks stamp 1; the next lines check that it is found at
    // all.
    EXPECT_EQ(WrongDigests(*cache, 2), 0u);
    Digest digest{};
    EXPECT_TRUE(cache->Lookup(SyntheticStamp(1), Kind::Whole, 0, digest.data()));
}

TEST(CacheTroubleTest, ADatabaseThatIsNotThisVersionsCacheIsLeftUntouched) {
    const struct {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* why;
    } cases[] = {
        {"another version's cache",
         [](const std::string& path) {
             FillCache(path, 10);
             RawDatabase raw(path);
             // Another version number on a valid cache must name both versions in the warning.
             ASSERT_EQ(raw.Exec("PRAGMA user_version=2"), SQLITE_OK);
         },
         "made by another version of pairvex-cli (cache version 2, this one reads 1) (left as "
         "it is)"},
        {"another program's database",
         [](const std::string& path) {
             RawDatabase raw(path);
             ASSERT_EQ(raw.Exec("CREATE TABLE notes(text);INSERT INTO notes VALUES('mine')"),
                       SQLITE_OK);
         },
         "not a pairvex-cli cache (left as it is)"},
        {"another program's database with a version of its own",
         [](const std::string& path) {
             RawDatabase raw(path);
             // The right version number and a table named digests are not enough: a table of
             // another shape is still refused.
             ASSERT_EQ(raw.Exec("PRAGMA user_version=1;CREATE TABLE digests(x)"), SQLITE_OK);
         },
         "not a pairvex-cli cache (left as it is)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.Str() + "/digests.sqlite";
        c.make(path);
        const std::string before = ReadBytes(path);

        std::string warning;
        EXPECT_FALSE(DigestCache::Open(path, warning));
        EXPECT_EQ(warning, Prefix(path) + c.why);
        EXPECT_EQ(ReadBytes(path), before);
    }
}

TEST(CacheTroubleTest, ACacheLockedPastTheTimeoutIsSetAsideAtOpening) {
    TempDir dir;
    const std::string path = dir.Str() + "/digests.sqlite";
    FillCache(path, 10);
    DigestCache::Options options;
    options.busyTimeoutMs = 100;
    RawDatabase other(path);
    // The other connection holds the write lock; with a 100 ms wait, the opening gives up and sets
    // the cache aside.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    std::string warning;
    EXPECT_FALSE(DigestCache::Open(path, warning, options));
    EXPECT_EQ(warning, Prefix(path) + "database is locked");

    // Once the lock is let go, the same options open it and the ten records are intact.
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
    auto cache = DigestCache::Open(path, warning, options);
    ASSERT_TRUE(cache) << warning;
    EXPECT_EQ(WrongDigests(*cache, 10), 0u);
}

// A batch that cannot be written sets the cache aside: one warning, taken once; from then
// on nothing is found or stored; what was written before stays.
TEST(CacheTroubleTest, AWriteThatFailsDuringAScanSetsTheCacheAsideOnce) {
    TempDir dir;
    const std::string path = dir.Str() + "/digests.sqlite";
    DigestCache::Options options;
    options.busyTimeoutMs = 100;
    // With batches of four, the test expects each loop's fourth Store to write its batch: the
    // first write succeeds, the second meets the lock.
    options.batch = 4;
    auto cache = OpenRecordingAll(path, options);
    ASSERT_TRUE(cache);
    for (unsigned n = 0; n < 4; ++n)
        cache->Store(SyntheticStamp(n), Kind::Whole, 0, DigestOf(n).data(), "/d/");
    Digest digest{};
    ASSERT_TRUE(cache->Lookup(SyntheticStamp(0), Kind::Whole, 0, digest.data()));

    RawDatabase other(path);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    for (unsigned n = 4; n < 8; ++n)
        cache->Store(SyntheticStamp(n), Kind::Whole, 0, DigestOf(n).data(), "/d/");
    EXPECT_TRUE(cache->IsSetAside());
    EXPECT_EQ(cache->TakeWarning(), Prefix(path) + "database is locked");
    // The warning is handed out once; taking it again gives nothing.
    EXPECT_EQ(cache->TakeWarning(), "");
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);

    // Once set aside, the cache finds nothing, even a record it wrote, and Store, Flush and
    // GetCounts give no new warning.
    EXPECT_FALSE(cache->Lookup(SyntheticStamp(0), Kind::Whole, 0, digest.data()));
    cache->Store(SyntheticStamp(9), Kind::Whole, 0, DigestOf(9).data(), "/d/");
    cache->Flush();
    DigestCache::Counts counts;
    EXPECT_FALSE(cache->GetCounts(counts));
    EXPECT_EQ(cache->TakeWarning(), "");
    cache.reset();

    RawDatabase after(path);
    // Only the first batch reached the file.
    EXPECT_EQ(after.Int("SELECT count(*) FROM digests"), 4);
    cache = OpenRecordingAll(path);
    ASSERT_TRUE(cache);
    for (unsigned n = 0; n < 10; ++n)
        EXPECT_EQ(cache->Lookup(SyntheticStamp(n), Kind::Whole, 0, digest.data()), n < 4) << n;
}

TEST(CacheTroubleTest, AFolderThatCannotBeMadeSetsTheCacheAside) {
    TempDir dir;
    const std::string file = dir.Write("file", "x");
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {file + "/pairvex/digests.sqlite",
         "cannot make the folder " + file + "/pairvex: Not a directory"},
        {file + "/digests.sqlite", "cannot make the folder " + file + ": Not a directory"},
        {"/proc/pairvex-cache-test/digests.sqlite",
         "cannot make the folder /proc/pairvex-cache-test: No such file or directory"},
        {dir.Str(), "Is a directory"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& c : cases) {
        std::string warning;
        EXPECT_FALSE(DigestCache::Open(c.path, warning)) << c.path;
        EXPECT_EQ(warning, Prefix(c.path) + c.why);
    }
}

// Runs body in a child process with a mount namespace of its own, in which folder is
// read-only (root writes through file modes, not through a read-only mount). The child's
// exit status, or nothing when no such namespace can be made here.
std::optional<int> InReadOnlyFolder(const std::string& folder, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // A mount namespace of its own is tried first, then one inside a new user namespace for a
        // user without the right to mount; 77 tells the parent none could be made.
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
        // Mounts are made private so the next ones stay in the child; the folder is bind-mounted
        // onto itself, then that mount is made read-only.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
                0)
            ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    // -1 when the child could not be made, waited for, or did not exit normally; the caller's
    // check of 0 then fails.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    if (WEXITSTATUS(status) == 77) return std::nullopt;
    return WEXITSTATUS(status);
}

TEST(CacheTroubleTest, AReadOnlyPlaceSetsTheCacheAside) {
    TempDir dir;
    const std::string existing = dir.Str() + "/old/digests.sqlite";
    FillCache(existing, 10);
    const std::string before = ReadBytes(existing);
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {dir.Str() + "/new/digests.sqlite",
         "cannot make the folder " + dir.Str() + "/new: Read-only file system"},
        {dir.Str() + "/old/digests.sqlite", "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The child writes its warning in a file outside the read-only folder.
        TempDir out;
        const std::string report = out.Str() + "/warning";
        const std::optional<int> status = InReadOnlyFolder(dir.Str(), [&] {
            std::string warning;
            const bool opened = DigestCache::Open(c.path, warning) != nullptr;
            std::ofstream(report) << warning;
            // 0 when Open refused, as expected; 1 when it opened anyway.
            return opened ? 1 : 0;
        });
        if (!status)
            GTEST_SKIP() << "no mount namespace can be made here to mount a folder read-only";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(ReadBytes(report), Prefix(c.path) + c.why);
    }
    // Seen from outside the child's namespace: the old cache is untouched and no new folder was
    // made.
    EXPECT_EQ(ReadBytes(existing), before);
    EXPECT_FALSE(fs::exists(dir.Str() + "/new"));
}

// Runs a whole opening of a cache, on a connection of its own, when the first connection
// made while this object lives starts its Nth statement: one opening interleaved with another
// at a chosen step, as two scans starting at once may be.
class InterleavedOpening {
public:
    InterleavedOpening(std::string path, int at) : m_path(std::move(path)), m_at(at) {
        s_current = this;
        // Watch is called for every connection opened while this object lives; s_current is
        // static, so one object watches at a time.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Watch));
    }
    ~InterleavedOpening() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Watch));
        s_current = nullptr;
    }
    InterleavedOpening(const InterleavedOpening&) = delete;
    InterleavedOpening& operator=(const InterleavedOpening&) = delete;

    int statements = 0;          // statements the watched connection started
    std::optional<bool> opened;  // what the interleaved opening gave, once it ran
    std::string warning;

private:
    static int Watch(sqlite3* db, const char**, const sqlite3_api_routines*) {
        // Only the first connection is traced: the openings started from Started open connections
        // of their own, and those are not watched, so they do not interleave again.
        if (s_current && !s_current->m_watching) {
            s_current->m_watching = true;
            sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Started, s_current);
        }
        return SQLITE_OK;
    }
    static int Started(unsigned, void* context, void*, void*) {
        auto* self = static_cast<InterleavedOpening*>(context);
        // Counting starts at 1, so an m_at of 0 never opens and only counts the steps.
        if (++self->statements == self->m_at) {
            DigestCache::Options options;
            options.busyTimeoutMs = 50;
            // The second opening runs whole, on this thread, before the watched connection's Nth
            // statement runs; its cache is dropped at once, keeping only whether it opened. The
            // short wait matters because the watched opening cannot move on while this one waits
            // for its lock.
            self->opened = DigestCache::Open(self->m_path, self->warning, options) != nullptr;
        }
        return 0;
    }

    static inline InterleavedOpening* s_current = nullptr;
    std::string m_path;
    int m_at;
    bool m_watching = false;
};

// Two scans starting at once on a cache not made yet: whatever step of the one the other
// makes the whole cache at, both open it, or the second is told the first holds the lock.
// The one that comes second must see either nothing or the whole cache, never a part.
TEST(CacheTroubleTest, TwoOpeningsOfANewCacheAtOnceBothSucceed) {
    // A lone opening is run first to count its statements; the loop below then interleaves the
    // second opening before each of them in turn.
    int steps = 0;
    {
        TempDir dir;
        InterleavedOpening count(dir.Str() + "/digests.sqlite", 0);
        std::string warning;
        ASSERT_TRUE(DigestCache::Open(dir.Str() + "/digests.sqlite", warning)) << warning;
        steps = count.statements;
    }
    ASSERT_GT(steps, 3);
    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE(at);
        TempDir dir;
        const std::string path = dir.Str() + "/digests.sqlite";
        std::string warning;
        bool opened;
        std::optional<bool> otherOpened;
        std::string otherWarning;
        {
            InterleavedOpening other(path, at);
            opened = DigestCache::Open(path, warning) != nullptr;
            otherOpened = other.opened;
            otherWarning = other.warning;
        }
        EXPECT_TRUE(opened) << warning;
        ASSERT_TRUE(otherOpened.has_value());
        // The second may fail only because the first holds the lock.
        if (!*otherOpened) {
            EXPECT_EQ(otherWarning, Prefix(path) + "database is locked");
        }
        // Whoever made it, it is one whole cache.
        auto cache = OpenRecordingAll(path);
        ASSERT_TRUE(cache);
        cache->Store(SyntheticStamp(1), Kind::Whole, 0, DigestOf(1).data(), "/d/");
        EXPECT_EQ(WrongDigests(*cache, 2), 0u);
    }
}

// Two scans at once on one cache file, each with its own connection: threads of one process
// or two processes. Both finish without a warning; every record of both is there, right.
TEST(CacheTroubleTest, TwoWritersAtOnceBothFinishRight) {
    constexpr unsigned kOwn = 1500;
    constexpr unsigned kShared = 500;  // stored by both, with the same digests
    // Each writer's own records, then the shared ones; every lookup on the way is absent or
    // right. 0 when all went well.
    const auto write = [&](const std::string& path, unsigned writer, std::latch* start) {
        DigestCache::Options options;
        options.batch = 64;
        // The latch makes both threads open the cache at the same moment; the processes just start
        // at once.
        if (start) start->arrive_and_wait();
        std::string warning;
        auto cache = DigestCache::Open(path, warning, options);
        if (!cache) return 1;
        cache->SetSettleTime(std::numeric_limits<int64_t>::max());
        unsigned wrong = 0;
        const unsigned first = writer * kOwn;
        Digest digest{};
        for (unsigned n = first; n < first + kOwn; ++n) {
            cache->Store(SyntheticStamp(n), Kind::Whole, 0, DigestOf(n).data(), "/w/");
            if (!cache->Lookup(SyntheticStamp(n), Kind::Whole, 0, digest.data()) ||
                digest != DigestOf(n))
                ++wrong;
            // Writer 0 looks at n + 1500, writer 1 at n - 1500: the other writer's record at the
            // same step, which may be absent but never wrong.
            const unsigned other = writer ? n - kOwn : n + kOwn;  // the other writer's
            if (cache->Lookup(SyntheticStamp(other), Kind::Whole, 0, digest.data()) &&
                digest != DigestOf(other))
                ++wrong;
        }
        // Both writers store 3000 to 3499 with the same digests, so records written twice must end
        // up right.
        for (unsigned n = 2 * kOwn; n < 2 * kOwn + kShared; ++n)
            cache->Store(SyntheticStamp(n), Kind::Whole, 0, DigestOf(n).data(), "/shared/");
        wrong += WrongDigests(*cache, 2 * kOwn + kShared);
        cache->Flush();
        if (!cache->TakeWarning().empty() || cache->IsSetAside()) return 2;
        return wrong == 0 ? 0 : 3;
    };
    for (const bool processes : {false, true}) {
        SCOPED_TRACE(processes ? "two processes" : "two threads");
        TempDir dir;
        const std::string path = dir.Str() + "/digests.sqlite";  // made by whichever comes first
        int results[2] = {-1, -1};
        if (processes) {
            const pid_t child = ::fork();
            // _exit ends the child without running the parent's exit handlers or static
            // destructors.
            if (child == 0) ::_exit(write(path, 1, nullptr));
            ASSERT_GT(child, 0);
            results[0] = write(path, 0, nullptr);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            results[1] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else {
            std::latch start(2);
            std::thread other([&] { results[1] = write(path, 1, &start); });
            results[0] = write(path, 0, &start);
            other.join();
        }
        EXPECT_EQ(results[0], 0);
        EXPECT_EQ(results[1], 0);
        auto cache = OpenRecordingAll(path);
        ASSERT_TRUE(cache);
        Digest digest{};
        unsigned found = 0;
        // Every record of both writers, 3500 in all, must be found with its digest.
        for (unsigned n = 0; n < 2 * kOwn + kShared; ++n)
            found += cache->Lookup(SyntheticStamp(n), Kind::Whole, 0, digest.data()) &&
                     digest == DigestOf(n);
        EXPECT_EQ(found, 2 * kOwn + kShared);
    }
}
}  // namespace
