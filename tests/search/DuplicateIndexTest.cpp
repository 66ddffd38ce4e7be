#include <gtest/gtest.h>

#include "DuplicateIndex.h"

namespace {
const std::string kDigestA = "0cc175b9c0f1b6a831c399e269772661";
const std::string kDigestB = "900150983cd24fb0d6963f7d28e17f72";
}  // namespace

TEST(DuplicateIndex, MissLeavesTheGroupIdAsItWas) {
    DuplicateIndex index;
    int32_t group = 42;
    EXPECT_FALSE(index.Find(kDigestA, group));
    EXPECT_EQ(group, 42);
    EXPECT_TRUE(index.Empty());
}

TEST(DuplicateIndex, KeyKeepsItsFirstValue) {
    DuplicateIndex index;
    EXPECT_TRUE(index.Insert(kDigestA, 3));
    EXPECT_FALSE(index.Insert(kDigestA, 7));
    int32_t group = -5;
    EXPECT_TRUE(index.Find(kDigestA, group));
    EXPECT_EQ(group, 3);
    EXPECT_EQ(index.Size(), 1u);
}

// Digests are kept packed; every other text must still be an exact, byte-for-byte key.
TEST(DuplicateIndex, KeysMatchExactly) {
    DuplicateIndex index;
    index.Insert(kDigestA, 0);
    index.Insert(kDigestB, 1);
    const std::string upper = "0CC175B9C0F1B6A831C399E269772661";
    const std::string withZero = std::string(
        "0cc175b9c0f1b6a8\0"
        "1c399e269772661",
        32);
    struct Case {
        std::string key;
        bool found;
        int32_t group;
    };
    const Case cases[] = {
        {kDigestA, true, 0},
        {kDigestB, true, 1},
        {upper, false, -1},
        {kDigestA.substr(0, 31), false, -1},
        {kDigestA + "0", false, -1},
        {withZero, false, -1},
        {"", false, -1},
        {"Error", false, -1},
    };
    for (const Case& c : cases) {
        int32_t group = -1;
        EXPECT_EQ(index.Find(c.key, group), c.found) << c.key;
        EXPECT_EQ(group, c.group) << c.key;
    }

    // Texts that are not digests are keys of their own, next to the packed ones.
    const std::string others[] = {upper, "", "abc", kDigestA.substr(0, 31), withZero};
    int32_t next = 10;
    for (const std::string& key : others) EXPECT_TRUE(index.Insert(key, next++)) << key;
    EXPECT_EQ(index.Size(), 7u);
    next = 10;
    for (const std::string& key : others) {
        int32_t group = -1;
        EXPECT_TRUE(index.Find(key, group)) << key;
        EXPECT_EQ(group, next++) << key;
    }
    int32_t group = -1;
    EXPECT_TRUE(index.Find(kDigestA, group));
    EXPECT_EQ(group, 0);
}

TEST(DuplicateIndex, ClearRemovesEveryKey) {
    DuplicateIndex index;
    index.Insert(kDigestA, 0);
    index.Insert("other", 1);
    index.Clear();
    EXPECT_TRUE(index.Empty());
    int32_t group = -1;
    EXPECT_FALSE(index.Find(kDigestA, group));
    EXPECT_FALSE(index.Find("other", group));
    EXPECT_TRUE(index.Insert(kDigestA, 5));
    EXPECT_TRUE(index.Find(kDigestA, group));
    EXPECT_EQ(group, 5);
}
