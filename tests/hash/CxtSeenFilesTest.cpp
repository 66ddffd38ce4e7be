#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "CxtSeenFiles.h"

namespace {
using Look = CxtSeenFiles::Look;

FileStamp Stamp(int64_t size = CxtSeenFiles::kMinSize, uint32_t links = 1) {
    FileStamp s;
    s.device = 7;
    s.inode = 42;
    s.size = size;
    s.mtimeNs = 1000;
    s.ctimeNs = 2000;
    s.links = links;
    return s;
}
const unsigned char kDigest[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// A seen-files table that read the file of Stamp() whole.
void ReadOnce(CxtSeenFiles& seen) {
    unsigned char digest[16] = {};
    ASSERT_EQ(seen.Claim(Stamp(), digest), Look::Mine);
    seen.Add(Stamp(), kDigest);
}
}  // namespace

// A file read once is found again only while it is the same file with the same size and
// times: any difference means its bytes may differ, and it is read again.
TEST(CxtSeenFilesTest, FoundOnlyAsItWasRead) {
    struct Case {
        const char* what;
        void (*change)(FileStamp&);
        Look look;
    };
    const Case cases[] = {
        {"the same", [](FileStamp&) {}, Look::Found},
        {"more names now", [](FileStamp& s) { s.links = 3; }, Look::Found},
        {"another inode", [](FileStamp& s) { ++s.inode; }, Look::Mine},
        {"another device", [](FileStamp& s) { ++s.device; }, Look::Mine},
        {"another size", [](FileStamp& s) { ++s.size; }, Look::Mine},
        {"written since", [](FileStamp& s) { ++s.mtimeNs; }, Look::Mine},
        {"old time put back", [](FileStamp& s) { ++s.ctimeNs; }, Look::Mine},
        {"not a regular file", [](FileStamp& s) { s.regular = false; }, Look::Free},
    };
    for (const Case& c : cases) {
        CxtSeenFiles seen;
        ReadOnce(seen);
        FileStamp now = Stamp();
        c.change(now);
        unsigned char digest[16] = {};
        EXPECT_EQ(seen.Claim(now, digest), c.look) << c.what;
        if (c.look == Look::Found) {
            EXPECT_EQ(std::memcmp(digest, kDigest, 16), 0) << c.what;
        }
    }
}

// Small files take part only when another name can lead to them; files without an
// identity never.
TEST(CxtSeenFilesTest, TakesWhatIsWorthIt) {
    FileStamp noIdentity = Stamp(1 << 20);
    noIdentity.inode = 0;
    struct Case {
        const char* what;
        FileStamp stamp;
        Look look;
    };
    const Case cases[] = {
        {"small, one name", Stamp(100), Look::Free},
        {"small, two names", Stamp(100, 2), Look::Mine},
        {"empty, two names", Stamp(0, 2), Look::Mine},
        {"large, one name", Stamp(CxtSeenFiles::kMinSize), Look::Mine},
        {"no identity", noIdentity, Look::Free},
    };
    for (const Case& c : cases) {
        CxtSeenFiles seen;
        unsigned char digest[16] = {};
        EXPECT_EQ(seen.Claim(c.stamp, digest), c.look) << c.what;
    }
}

// While one path's read is in hand, another path to the file is told to wait, or to read it
// on its own when the file changed since; a read that failed leaves the file to the next.
TEST(CxtSeenFilesTest, ClaimsWhileRead) {
    CxtSeenFiles seen;
    unsigned char digest[16] = {};
    ASSERT_EQ(seen.Claim(Stamp(), digest), Look::Mine);
    EXPECT_EQ(seen.Claim(Stamp(), digest), Look::Busy);
    FileStamp grown = Stamp();
    ++grown.size;
    EXPECT_EQ(seen.Claim(grown, digest), Look::Free);
    seen.Drop(Stamp());
    EXPECT_FALSE(seen.Await(Stamp(), digest));
    EXPECT_EQ(seen.Claim(Stamp(), digest), Look::Mine);
    seen.Add(Stamp(), kDigest);
    EXPECT_TRUE(seen.Await(Stamp(), digest));
    EXPECT_EQ(std::memcmp(digest, kDigest, 16), 0);
}

// A path waiting for another thread's read gets its digest when it ends, or gives up on stop.
TEST(CxtSeenFilesTest, AwaitEndsWithTheRead) {
    CxtSeenFiles seen;
    unsigned char digest[16] = {};
    ASSERT_EQ(seen.Claim(Stamp(), digest), Look::Mine);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
    });
    EXPECT_FALSE(seen.Await(Stamp(), digest, [&] { return stop.load(); }));
    stopper.join();
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seen.Add(Stamp(), kDigest);
    });
    EXPECT_TRUE(seen.Await(Stamp(), digest));
    reader.join();
    EXPECT_EQ(std::memcmp(digest, kDigest, 16), 0);
}
