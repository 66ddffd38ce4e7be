// The search on a worker thread while another thread reads the counters and the recorded
// entries and stops it, as the dialog programs do. Run under TSan in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "DuplicateSearch.h"
#include "PathInfo.h"
#include "SearchHarness.h"
#include "TempDir.h"

namespace {
constexpr int kFolders = 8;
constexpr int kFilesPerFolder = 40;
constexpr int64_t kFileSize = 8192;

void MakeTree(const TempDir& dir) {
    for (int f = 0; f < kFolders; ++f) {
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const std::string name =
                "d" + std::to_string(f) + PathInfo::kSeparator + "f" + std::to_string(i);
            dir.Write(name,
                      std::string(static_cast<size_t>(kFileSize), static_cast<char>('a' + i % 7)));
        }
    }
}

// Samples the counters and reads every entry recorded so far until the worker ends: the
// counters only grow and always agree, and a recorded entry never changes.
void Watch(SearchHarness& search, const std::atomic<bool>& done, int& samples) {
    int32_t lastFiles = 0;
    int64_t lastBytes = 0;
    std::vector<Row> seen;
    while (!done.load()) {
        const int64_t bytes = search.byteCount.load();
        const int32_t files = search.fileCount.load();
        const size_t count = search.store.Count();
        for (size_t i = 0; i < count; ++i) {
            const Row row = RowOf(search.store.Entry(i));
            if (i < seen.size()) {
                EXPECT_EQ(row, seen[i]);
            } else {
                EXPECT_EQ(row.size, kFileSize);
                EXPECT_EQ(row.hash.size(), 32u);
                seen.push_back(row);
            }
        }
        // Read in that order, the file counter is never behind the bytes it covers.
        EXPECT_GE(files * kFileSize, bytes);
        EXPECT_GE(files, lastFiles);
        EXPECT_GE(bytes, lastBytes);
        lastFiles = files;
        lastBytes = bytes;
        ++samples;
        std::this_thread::yield();
    }
}
}  // namespace

class SearchThreads : public testing::Test {
protected:
    TempDir dir;
    SearchHarness search;

    // Runs the walk on a worker and `other` on a third thread while this one samples the
    // counters; returns once both have ended.
    void RunWatched(const std::function<void()>& other) {
        MakeTree(dir);
        std::atomic<bool> done{false};
        std::thread worker([&] {
            search.Run(dir.Str());
            done = true;
        });
        std::thread third(other);
        int samples = 0;
        Watch(search, done, samples);
        worker.join();
        third.join();
        EXPECT_GT(samples, 0);
    }
};

TEST_F(SearchThreads, CountersReadWhileTheWalkRuns) {
    RunWatched([] {});
    EXPECT_EQ(search.fileCount.load(), kFolders * kFilesPerFolder);
    EXPECT_EQ(search.byteCount.load(), kFolders * kFilesPerFolder * kFileSize);
    EXPECT_EQ(search.Entries().size(), static_cast<size_t>(kFolders * kFilesPerFolder));
    EXPECT_EQ(search.store.Index().Size(), 7u);
}

TEST_F(SearchThreads, CancelFromAnotherThread) {
    // The worker waits in the tenth row until the stop is asked, so it surely lands there.
    std::atomic<bool> inTenthRow{false};
    std::atomic<bool> cancelled{false};
    search.onRow = [&](const Row&) {
        if (search.rows.size() == 10) {
            inTenthRow = true;
            while (!cancelled.load()) std::this_thread::yield();
        }
    };
    RunWatched([&] {
        while (!inTenthRow.load()) std::this_thread::yield();
        search.Cancel();
        cancelled = true;
    });
    // Nothing after the tenth row.
    EXPECT_EQ(search.fileCount.load(), 10);
    EXPECT_EQ(search.byteCount.load(), 10 * kFileSize);
    EXPECT_EQ(search.Entries().size(), 10u);
    EXPECT_EQ(search.rows.size(), 10u);
    EXPECT_TRUE(SearchHarness::Consistent(search.store));
    EXPECT_TRUE(search.Counted(10));
}
