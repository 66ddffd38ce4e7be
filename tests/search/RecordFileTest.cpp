/*
 * Checks DuplicateSearch::RecordFile through a RecordingHost. Each recorded file must be appended
 * to Entries() and take the position of the first earlier entry with the same digest as its group
 * id, or -1 with hash "Error" when hashing failed. After every call, the entries and the index
 * must still pass RecordingHost::Consistent.
 */
#include <gtest/gtest.h>

#include "DuplicateSearch.h"
#include "RecordingHost.h"

namespace {
// Two different digest texts; only whether they are equal matters here.
const std::string kDigestA = "0cc175b9c0f1b6a831c399e269772661";
const std::string kDigestD = "900150983cd24fb0d6963f7d28e17f72";

// A file to record: whether hashing succeeded, the text passed in, and the group id expected.
struct Recorded {
    bool hashed;
    std::string hash;
    int32_t group;
};

class RecordFileTest : public testing::Test {
protected:
    RecordingHost host;
    DuplicateSearch search{host};

    void RecordAll(const std::vector<Recorded>& files) {
        for (size_t i = 0; i < files.size(); ++i) {
            const FileEntry& e =
                search.RecordFile("/f/", "n" + std::to_string(i), static_cast<int64_t>(i),
                                  files[i].hashed, files[i].hash);
            // The returned reference must be the entry just appended, not a copy.
            EXPECT_EQ(&e, &search.Entries().back());
            EXPECT_EQ(e.groupId, files[i].group) << "file " << i;
            // A failed file keeps "Error" in place of whatever text was passed.
            EXPECT_EQ(e.hash, files[i].hashed ? files[i].hash : "Error") << "file " << i;
            EXPECT_EQ(e.fileName, "n" + std::to_string(i));
            EXPECT_EQ(e.size, static_cast<int64_t>(i));
            EXPECT_TRUE(RecordingHost::Consistent(search));
        }
    }
};
}  // namespace

// Positions 0 to 4: entry 1 joins group 0, entry 2 gets -1, entry 3 starts group 3 and entry 4
// joins it, which leaves two index keys.
TEST_F(RecordFileTest, GroupIdIsThePositionOfTheFirstWithTheDigest) {
    // A, B = A, C fails (its leftover text is dropped), D, E = D.
    RecordAll({{true, kDigestA, 0},
               {true, kDigestA, 0},
               {false, "partial leftover", -1},
               {true, kDigestD, 3},
               {true, kDigestD, 3}});
    EXPECT_EQ(search.Index().Size(), 2u);
    int32_t group = -1;
    EXPECT_TRUE(search.FindGroup(kDigestA, group));
    EXPECT_EQ(group, 0);
    EXPECT_TRUE(search.FindGroup(kDigestD, group));
    EXPECT_EQ(group, 3);
}

TEST_F(RecordFileTest, FailedDigestsNeverEnterTheIndex) {
    // Even a failure that left a real digest text behind stays out of the index.
    RecordAll({{false, "", -1}, {false, kDigestA, -1}, {true, kDigestA, 2}});
    EXPECT_EQ(search.Index().Size(), 1u);
    int32_t group = 9;
    EXPECT_FALSE(search.FindGroup("Error", group));
    // A lookup that misses leaves its output argument as it was.
    EXPECT_EQ(group, 9);
}

TEST_F(RecordFileTest, ClearResultsStartsAgainAtZero) {
    RecordAll({{true, kDigestA, 0}, {true, kDigestD, 1}});
    search.ClearResults();
    EXPECT_TRUE(search.Entries().empty());
    EXPECT_TRUE(search.Index().Empty());
    // After clearing, positions restart at 0, so the digest order swaps leaders and the third file
    // joins group 0.
    RecordAll({{true, kDigestD, 0}, {true, kDigestA, 1}, {true, kDigestD, 0}});
}
