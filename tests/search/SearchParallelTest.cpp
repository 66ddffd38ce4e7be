// Several hashing threads against the walk's thread alone: the same rows, group ids,
// counters and export on trees where equal files finish out of walk order; cancel; the
// limits on work ahead. Run under TSan in CI.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "DigestMemo.h"
#include "DuplicateSearch.h"
#include "FolderReader.h"
#include "HashPipeline.h"
#include "PathInfo.h"
#include "ResultsExport.h"
#include "SearchHarness.h"
#include "StoreRows.h"
#include "TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {
const std::string kSep(1, PathInfo::kSeparator);

std::string Native(std::string relative) {
    for (char& c : relative)
        if (c == '/') c = PathInfo::kSeparator;
    return relative;
}

// Equal files far apart and close together, a large file in front of small copies of each
// other (they finish before it), empty files, failures and awkward names.
void MakeAwkwardTree(const TempDir& dir) {
    dir.Write(Native("a/big"), std::string(3 << 20, 'b'));
    for (int i = 0; i < 40; ++i) {
        dir.Write(Native("a/copy" + std::to_string(i)), std::string(100 + i % 3, 'c'));
        dir.Write(Native("b/f" + std::to_string(i)), std::to_string(i % 5));
    }
    dir.Write(Native("b/big-again"), std::string(3 << 20, 'b'));
    dir.Write(Native("c/empty1"), "");
    dir.Write(Native("c/sub/empty2"), "");
    dir.Write(Native("c/sub/deeper/last"), std::string(100, 'c'));
#ifndef _WIN32
    dir.Write(Native("d/tab\there"), "1");
    dir.Write(Native("d/line\nbreak \xe9"), "2");
    ::mkfifo((dir.Path() / "d" / "fifo").c_str(), 0600);
    std::filesystem::create_symlink(dir.Path() / "gone", dir.Path() / "d" / "dangling");
    std::filesystem::create_symlink(dir.Path() / "a" / "big", dir.Path() / "d" / "to-big");
#endif
}

struct Outcome {
    std::vector<Row> entries;
    std::vector<Row> rows;
    int32_t files = 0;
    int64_t bytes = 0;
    std::string exported;
};

Outcome Search(const std::string& folder, unsigned threads,
               const std::function<void(SearchHarness&, const Row&)>& onRow = {}) {
    SearchHarness search;
    search.request.threads = threads;
    if (onRow) search.onRow = [&](const Row& e) { onRow(search, e); };
    search.Run(folder);
    Outcome out;
    out.entries = search.Entries();
    out.rows = search.rows;
    out.files = search.fileCount.load();
    out.bytes = search.byteCount.load();
    WriteExportLines(StoreRows(search.store), [&out](const std::string& line) {
        out.exported += line + "\r\n";
        return true;
    });
    EXPECT_TRUE(SearchHarness::Consistent(search.store));
    EXPECT_TRUE(search.Counted(out.entries.size()));
    return out;
}

void ExpectSame(const Outcome& threaded, const Outcome& alone) {
    EXPECT_EQ(threaded.exported, alone.exported);
    ASSERT_EQ(threaded.entries.size(), alone.entries.size());
    ASSERT_EQ(threaded.rows.size(), alone.rows.size());
    for (size_t i = 0; i < alone.entries.size(); ++i) {
        const Row& t = threaded.entries[i];
        const Row& a = alone.entries[i];
        EXPECT_EQ(t.folder + t.fileName, a.folder + a.fileName) << i;
        EXPECT_EQ(t.groupId, a.groupId) << i;
        EXPECT_EQ(t.size, a.size) << i;
        EXPECT_EQ(t.hash, a.hash) << i;
        EXPECT_EQ(threaded.rows[i].fileName, a.fileName) << i;
        EXPECT_EQ(threaded.rows[i].groupId, a.groupId) << i;
    }
    EXPECT_EQ(threaded.files, alone.files);
    EXPECT_EQ(threaded.bytes, alone.bytes);
}
}  // namespace

TEST(SearchParallel, SameResultsAsTheWalksThreadAlone) {
    TempDir dir;
    MakeAwkwardTree(dir);
    const Outcome alone = Search(dir.Str(), 1);
    ASSERT_GT(alone.entries.size(), 80u);
    for (unsigned threads : {2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        ExpectSame(Search(dir.Str(), threads), alone);
    }
}

// The row that raises the flag is the last; nothing hashed ahead of it shows or counts.
TEST(SearchParallel, CancelFromTheRowSinkEndsAtThatRow) {
    TempDir dir;
    MakeAwkwardTree(dir);
    const Outcome whole = Search(dir.Str(), 1);
    const size_t last = whole.entries.size();
    for (size_t at : {size_t{1}, size_t{2}, size_t{41}, size_t{60}, last}) {
        SCOPED_TRACE(at);
        size_t seen = 0;
        const Outcome cut = Search(dir.Str(), 4, [&](SearchHarness& search, const Row&) {
            if (++seen == at) search.Cancel();
        });
        ASSERT_EQ(cut.entries.size(), at);
        EXPECT_EQ(cut.rows.size(), at);
        EXPECT_EQ(cut.files, static_cast<int32_t>(at));
        Outcome prefix = whole;
        prefix.entries.resize(at);
        prefix.rows.resize(at);
        int64_t bytes = 0;
        for (const Row& e : prefix.entries) bytes += e.size > 0 ? e.size : 0;
        EXPECT_EQ(cut.bytes, bytes);
        for (size_t i = 0; i < at; ++i) {
            EXPECT_EQ(cut.entries[i].fileName, whole.entries[i].fileName);
            EXPECT_EQ(cut.entries[i].groupId, whole.entries[i].groupId);
        }
    }
}

// A stop asked from another thread while a large file is in hand: that file is given up at
// its next block, and so are the small files hashed ahead of it; nothing after the last row.
TEST(SearchParallel, StopWhileALargeFileIsInHand) {
    TempDir dir;
    dir.Write("a", "first");
    // Far too long to hash before the stop lands (read as zeros, taking no disk).
    const std::string large = dir.Write("b", "");
    std::filesystem::resize_file(large, std::uintmax_t{1} << 30);
    for (int i = 0; i < 50; ++i) dir.Write("c" + std::to_string(i), "small");
    SearchHarness search;
    search.request.threads = 2;
    std::atomic<bool> firstRow{false};
    search.onRow = [&](const Row&) { firstRow = true; };
    std::thread canceller([&] {
        while (!firstRow.load()) std::this_thread::yield();
        search.Cancel();
    });
    EXPECT_EQ(search.Run(dir.Str()), DuplicateSearch::Outcome::Stopped);
    canceller.join();
    ASSERT_EQ(search.Entries().size(), 1u);
    EXPECT_EQ(search.Entries()[0].fileName, "a");
    EXPECT_EQ(search.rows, search.Entries());
    EXPECT_TRUE(search.Counted(1));
}

namespace {
// The folder of dir entered in store as a walk would have listed it; its id.
uint32_t ListedFolder(EntryStore& store, const TempDir& dir) {
    const std::string text = dir.Str() + kSep;
    const uint32_t folder =
        store.AddFolder(text, EntryStore::kNoFolder, store.AddRoot(text, false), {});
    FolderReader reader(store);
    FolderReader::Listing listing;
    int error = 0;
    EXPECT_EQ(reader.List(folder, nullptr, listing, error), FolderReader::Outcome::Listed);
    store.SetFolderId(folder, listing.identity);
    return folder;
}
}  // namespace

// While the oldest file is in a worker's hands, the others run ahead only as far as the
// limits let them; then every file is recorded in order.
TEST(SearchParallel, WorkAheadStaysWithinTheLimits) {
    TempDir dir;
    constexpr int kFiles = 60;
    constexpr int64_t kSize = 4096;
    for (int i = 0; i < kFiles; ++i)
        dir.Write("f" + std::to_string(100 + i), std::string(kSize, static_cast<char>(i)));
    constexpr unsigned kThreads = 3;
    struct Case {
        HashPipeline::Limits limits;
        size_t most;  // files hashed while the first is held
    };
    const Case cases[] = {
        // One file at a time. Eight in flight: the held one and seven done.
        {{8, int64_t{1} << 30, 1}, 7},
        // Five done ahead, plus what the free workers took before the fifth was done.
        {{1000, 5 * kSize, 1}, 5 + kThreads - 1},
        // Four at a time: the held file's batch waits with it; the others took a batch
        // each before the fifth was done.
        {{1000, 5 * kSize, 4}, 5 + (kThreads - 1) * 4},
    };
    EntryStore store;
    const uint32_t folder = ListedFolder(store, dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.most);
        std::stop_source stop;
        std::atomic<bool> holding{false};
        std::atomic<bool> release{false};
        std::vector<std::string> names;  // only the walk's thread records
        HashPipeline pipeline(
            kThreads, store, stop.get_token(),
            [&](HashPipeline::Job& job) { names.push_back(job.name); }, c.limits);
        pipeline.m_beforeHash = [&](const std::string& name) {
            if (name != "f100") return;
            holding = true;
            while (!release.load()) std::this_thread::yield();
        };
        std::thread walk([&] {
            for (int i = 0; i < kFiles; ++i)
                if (!pipeline.Add(folder, "f" + std::to_string(100 + i))) break;
            pipeline.Finish();
        });
        while (!holding.load()) std::this_thread::yield();
        // Let the workers run as far as they may: until the count stands still a while.
        size_t before = 0;
        for (int still = 0; still < 20;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const size_t now = pipeline.HashedCount();
            still = now == before ? still + 1 : 0;
            before = now;
        }
        EXPECT_LE(pipeline.HashedCount(), c.most);
        EXPECT_GE(pipeline.HashedCount(), 2u);  // they did run ahead
        EXPECT_TRUE(names.empty());
        release = true;
        walk.join();
        ASSERT_EQ(names.size(), static_cast<size_t>(kFiles));
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(names[static_cast<size_t>(i)], "f" + std::to_string(100 + i));
    }
}

namespace {
// Digests remembered in memory by stamp; Marked() changes every one it holds, so that a row
// showing a marked digest was taken from the memo, not read.
class MemoryMemo : public DigestMemo {
public:
    bool Recall(const FileStamp& stamp, Kind kind, std::string_view,
                unsigned char digest[16]) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_recalls;
        for (const auto& [key, value] : m_digests) {
            if (key.first == kind && key.second == stamp) {
                std::memcpy(digest, value.data(), 16);
                return true;
            }
        }
        return false;
    }
    void Remember(const FileStamp& stamp, Kind kind, std::string_view,
                  const unsigned char digest[16]) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::array<unsigned char, 16> value{};
        std::memcpy(value.data(), digest, 16);
        m_digests.emplace_back(std::make_pair(kind, stamp), value);
    }
    void Mark() {
        for (auto& entry : m_digests) entry.second[0] ^= 0xFF;
    }
    bool Empty() const override { return empty; }
    size_t Recalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_recalls;
    }
    size_t Remembered() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_digests.size();
    }

    bool empty = false;  // says it holds nothing, whatever it holds

private:
    std::mutex m_mutex;
    size_t m_recalls = 0;
    std::vector<std::pair<std::pair<Kind, FileStamp>, std::array<unsigned char, 16>>> m_digests;
};
}  // namespace

namespace {
// The rows of a whole search of dir on that many threads, with that memo (or none).
std::vector<Row> RowsOf(const TempDir& dir, unsigned threads, DigestMemo* memo) {
    SearchHarness search;
    search.request.threads = threads;
    search.request.memo = memo;
    EXPECT_EQ(search.Run(dir.Str()), DuplicateSearch::Outcome::Done);
    return search.rows;
}
}  // namespace

// With a memo, on the walk's thread alone or spread over the workers: a file remembered as it
// is now shows the remembered digest unread, a file changed since is read, and the rows and
// their order are those of the search without a memo.
TEST(SearchParallel, RememberedFilesAreTakenUnreadOnAnyThread) {
#ifdef _WIN32
    // A Windows listing's look at a file gives no volume and file index, by which digests are
    // remembered (the cache that remembers them is built for Linux only).
    GTEST_SKIP() << "no file identity from a Windows listing";
#endif
    TempDir dir;
    MakeAwkwardTree(dir);
    const std::string changed = dir.Write("zz/changed", "before");
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        MemoryMemo memo;
        RowsOf(dir, threads, &memo);
        memo.Mark();
        dir.Write("zz/changed", "after, and longer");
        const std::vector<Row> second = RowsOf(dir, threads, &memo);
        const std::vector<Row> plain = RowsOf(dir, threads, nullptr);
        ASSERT_EQ(second.size(), plain.size());
        size_t marked = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            const Row& with = second[i];
            const Row& without = plain[i];
            ASSERT_EQ(with.folder + with.fileName, without.folder + without.fileName) << i;
            EXPECT_EQ(with.size, without.size) << i;
            if (without.folder + without.fileName == changed || without.hash == "Error") {
                EXPECT_EQ(with.hash, without.hash) << i;
            } else if (with.hash != without.hash) {
                ++marked;
                // The remembered digest, marked in its first byte.
                EXPECT_EQ(with.hash.substr(2), without.hash.substr(2)) << i;
            }
        }
        // Every readable file but the changed one came from the memo.
        size_t readable = 0;
        for (const Row& row : plain)
            if (row.hash != "Error" && row.folder + row.fileName != changed) ++readable;
        EXPECT_EQ(marked, readable);
        dir.Write("zz/changed", "before");
    }
}

// A memo that holds nothing is never asked, on any thread: no file is looked at for it before
// its reading. What is read is still remembered, and the rows are those of the search
// without a memo.
TEST(SearchParallel, AnEmptyMemoIsOnlyToldWhatWasRead) {
    TempDir dir;
    MakeAwkwardTree(dir);
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        MemoryMemo memo;
        memo.empty = true;
        const std::vector<Row> with = RowsOf(dir, threads, &memo);
        const std::vector<Row> without = RowsOf(dir, threads, nullptr);
        EXPECT_EQ(memo.Recalls(), 0u);
        EXPECT_GT(memo.Remembered(), 0u);
        ASSERT_EQ(with.size(), without.size());
        for (size_t i = 0; i < with.size(); ++i) {
            EXPECT_EQ(with[i].folder + with[i].fileName, without[i].folder + without[i].fileName);
            EXPECT_EQ(with[i].hash, without[i].hash) << i;
        }
    }
}

// The first files go one to each worker, even to a worker that has not reached its first
// wait as they come: the lanes of the first one up do not take them all, or large files
// would be hashed one after another on one core while the other had nothing.
TEST(SearchParallel, EachWorkerTakesAFileBeforeAnyTakesASecond) {
    TempDir dir;
    // Large enough that the first worker cannot finish "a" before the other is scheduled,
    // however busy the machine; "c" keeps the first two from being the last.
    for (const char* name : {"a", "b"}) dir.Write(name, std::string(size_t{32} << 20, name[0]));
    dir.Write("c", "c");
    EntryStore store;
    const uint32_t folder = ListedFolder(store, dir);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::mutex mutex;
        std::map<std::string, std::thread::id> hashedOn;
        {
            std::stop_source stop;
            HashPipeline pipeline(2, store, stop.get_token(), [](HashPipeline::Job&) {});
            pipeline.m_beforeHash = [&](const std::string& name) {
                std::lock_guard<std::mutex> lock(mutex);
                hashedOn[name] = std::this_thread::get_id();
            };
            for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(pipeline.Add(folder, name));
            pipeline.Finish();
        }
        ASSERT_EQ(hashedOn.size(), 3u);
        EXPECT_NE(hashedOn.at("a"), hashedOn.at("b"));
    }
}
