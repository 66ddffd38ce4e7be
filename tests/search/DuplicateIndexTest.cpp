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

namespace {
// A digest text from two 64-bit halves: the first half places a key in the table.
std::string DigestOf(uint64_t head, uint64_t tail) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (uint64_t half : {head, tail})
        for (int byte = 0; byte < 8; ++byte)
            for (int nibble : {4, 0}) text += kHex[(half >> (8 * byte + nibble)) & 15];
    return text;
}
}  // namespace

// Keys spread evenly, keys that all land on one place (the last, so probing wraps round),
// and enough of them that the table grows several times: each keeps its first group id.
TEST(DuplicateIndex, EveryKeyKeepsItsGroupThroughCollisionsAndGrowth) {
    struct Case {
        const char* name;
        uint64_t (*head)(uint64_t);
        uint64_t count;
    };
    const Case cases[] = {
        {"spread", [](uint64_t n) { return n * uint64_t{0x9E3779B97F4A7C15}; }, 50000},
        {"one place", [](uint64_t) { return ~uint64_t{0}; }, 3000},
        {"neighbours", [](uint64_t n) { return n % 7; }, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DuplicateIndex index;
        for (uint64_t n = 0; n < c.count; ++n) {
            const std::string key = DigestOf(c.head(n), n);
            ASSERT_EQ(index.FindOrInsert(key, static_cast<int32_t>(n)), static_cast<int32_t>(n));
        }
        EXPECT_EQ(index.Size(), c.count);
        for (uint64_t n = 0; n < c.count; ++n) {
            const std::string key = DigestOf(c.head(n), n);
            int32_t group = -1;
            ASSERT_TRUE(index.Find(key, group)) << key;
            ASSERT_EQ(group, static_cast<int32_t>(n));
            ASSERT_EQ(index.FindOrInsert(key, -7), static_cast<int32_t>(n));
        }
        // Near misses: the same place, another tail.
        int32_t group = -1;
        EXPECT_FALSE(index.Find(DigestOf(c.head(0), c.count + 1), group));
        EXPECT_EQ(index.Size(), c.count);
    }
}
