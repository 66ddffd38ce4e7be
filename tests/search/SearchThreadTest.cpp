// The walk on a worker thread while another thread reads the counters and raises the
// cancel flag, as the dialog programs do. Run under TSan in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "DuplicateSearch.h"
#include "PathInfo.h"
#include "RecordingHost.h"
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

// Samples the counters until the worker ends: they only grow and always agree.
void Watch(const DuplicateSearch& search, const std::atomic<bool>& done, int& samples) {
    int32_t lastFiles = 0;
    int64_t lastBytes = 0;
    while (!done.load()) {
        const int64_t bytes = search.m_byteCount.load();
        const int32_t files = search.m_fileCount.load();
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
    RecordingHost host;
    DuplicateSearch search{host};

    // Runs the walk on a worker and `other` on a third thread while this one samples the
    // counters; returns once both have ended.
    void RunWatched(const std::function<void()>& other) {
        MakeTree(dir);
        host.folder = dir.Str();
        std::atomic<bool> done{false};
        std::thread worker([&] {
            search.RunSearch();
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
    EXPECT_EQ(search.m_fileCount.load(), kFolders * kFilesPerFolder);
    EXPECT_EQ(search.m_byteCount.load(), kFolders * kFilesPerFolder * kFileSize);
    EXPECT_EQ(search.Entries().size(), static_cast<size_t>(kFolders * kFilesPerFolder));
    EXPECT_EQ(search.Index().Size(), 7u);
}

TEST_F(SearchThreads, CancelFromAnotherThread) {
    // The worker waits in the tenth row until the flag is up, so the cancel surely lands
    // while that file is in hand.
    std::atomic<bool> inTenthRow{false};
    std::atomic<bool> cancelled{false};
    host.onRow = [&](const FileEntry&) {
        if (host.rows.size() == 10) {
            inTenthRow = true;
            while (!cancelled.load()) std::this_thread::yield();
        }
    };
    RunWatched([&] {
        while (!inTenthRow.load()) std::this_thread::yield();
        search.m_cancel = true;
        cancelled = true;
    });
    // The tenth file was in hand when the flag went up: it is finished, nothing after it.
    EXPECT_EQ(search.m_fileCount.load(), 10);
    EXPECT_EQ(search.m_byteCount.load(), 10 * kFileSize);
    EXPECT_EQ(search.Entries().size(), 10u);
    EXPECT_EQ(host.rows.size(), 10u);
    EXPECT_TRUE(RecordingHost::Consistent(search));
    EXPECT_TRUE(RecordingHost::Counted(search, 10));
}
