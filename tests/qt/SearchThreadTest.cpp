// The search's worker thread gives way to the user-interface thread: it runs nicer than
// the thread that starts it, and so do the hashing threads it starts in turn.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "CSearchThread.h"

namespace {
int OwnNiceness() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

TEST(SearchThread, WorkerAndTheThreadsItStartsRunNicer) {
    const int own = OwnNiceness();
    if (own >= 19) GTEST_SKIP() << "already as nice as a thread can be";
    int worker = own;
    int hashing = own;
    CSearchThread thread;
    ASSERT_TRUE(thread.Start([&] {
        worker = OwnNiceness();
        std::thread([&] { hashing = OwnNiceness(); }).join();
    }));
    thread.Join();
    const int expected = std::min(own + CSearchThread::kNiceIncrement, 19);
    EXPECT_EQ(worker, expected);
    EXPECT_EQ(hashing, expected) << "a thread the worker starts inherits its niceness";
    EXPECT_EQ(OwnNiceness(), own) << "the starting thread is left as it was";
}
}  // namespace
