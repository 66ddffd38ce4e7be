// Every operation's processor path is chosen at its first use: threads that all start hashing
// at once must each run a path that is whole and gives the right digest. Its own executable
// with the GOST tables' test, so that the first use of the process happens here (run under
// the thread sanitizer in CI).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CxtHash.h"
#include "CxtMd5Lanes.h"

TEST(PathTables, FirstUseFromManyThreadsAtOnce) {
    // Published digests of "abc" (FIPS 180-2; CRC-32 of ITU-T V.42, as zlib gives it).
    struct Case {
        int32_t algorithm;
        int32_t sha2Size;
        const char* digest;
    };
    const Case cases[] = {
        {CXT_ALGO_CRC32, 0, "352441c2"},
        {CXT_ALGO_SHA1, 0, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {CXT_ALGO_SHA2, 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {CXT_ALGO_SHA2, 3,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<std::vector<std::string>> results(kThreads);
    std::vector<unsigned> widths(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            // Each thread starts on another operation, so that every one is first reached by
            // several threads together.
            for (size_t n = 0; n < std::size(cases); ++n) {
                const Case& c = cases[(i + n) % std::size(cases)];
                CxtHash request;
                request.m_algorithm = c.algorithm;
                request.m_sha2Size = c.sha2Size;
                request.m_source = CXT_SOURCE_TEXT;
                request.m_text = "abc";
                std::string digest;
                request.Compute(digest);
                results[i].push_back(digest);
            }
            widths[i] = CxtMd5Lanes::Width();
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        for (size_t n = 0; n < std::size(cases); ++n) {
            EXPECT_EQ(results[i][n], cases[(i + n) % std::size(cases)].digest)
                << "thread " << i << ", request " << n;
        }
        EXPECT_EQ(widths[i], widths[0]) << "thread " << i;
        EXPECT_TRUE(CxtMd5Lanes::Runs(widths[i]));
    }
}
