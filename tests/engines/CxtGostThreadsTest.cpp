// The GOST tables are built on first use: threads that all start hashing at once must see
// them built exactly once and complete. Its own executable, so that the first use of the
// process happens here (run under the thread sanitizer in CI).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CxtHash.h"

TEST(GostTables, FirstUseFromManyThreadsAtOnce) {
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            CxtHash request;
            request.m_algorithm = CXT_ALGO_GOST;
            request.m_source = CXT_SOURCE_TEXT;
            request.m_text = "This is message, length=32 bytes";
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            request.Compute(results[i]);
        });
    }
    for (auto& t : threads) t.join();
    for (const std::string& r : results) {
        EXPECT_EQ(r, "b1c466d37519b82e8319819ff32595e047a28cb6f83eff1c6916a815a637fffa");
    }
}
