// The duplicate index over the store's digests: a slot keeps a position and a few digest
// bytes, so digests that share those bytes, or land on one place, must still be told apart.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "EntryStore.h"

namespace {
using Digest = std::array<unsigned char, 16>;

// A digest from its place (bytes 0-7), its tag (bytes 8-11) and the rest.
Digest Make(uint64_t place, uint32_t tag, uint32_t rest) {
    Digest d{};
    std::memcpy(d.data(), &place, 8);
    std::memcpy(d.data() + 8, &tag, 4);
    std::memcpy(d.data() + 12, &rest, 4);
    return d;
}
}  // namespace

// Keys spread evenly, keys that all land on one place (the last, so probing wraps round),
// keys sharing place and tag that differ only in their last bytes, and enough of them that
// the table grows several times: each keeps its first group id.
TEST(DuplicateIndex, EveryKeyKeepsItsGroupThroughCollisionsAndGrowth) {
    struct Case {
        const char* name;
        Digest (*make)(uint64_t);
        uint64_t count;
    };
    const Case cases[] = {
        {"spread",
         [](uint64_t n) {
             return Make(n * uint64_t{0x9E3779B97F4A7C15}, static_cast<uint32_t>(n), 1);
         },
         50000},
        {"one place", [](uint64_t n) { return Make(~uint64_t{0}, static_cast<uint32_t>(n), 2); },
         3000},
        {"one place and tag",
         [](uint64_t n) { return Make(~uint64_t{0}, 77, static_cast<uint32_t>(n)); }, 2000},
        {"neighbours", [](uint64_t n) { return Make(n % 7, static_cast<uint32_t>(n / 7), 3); },
         3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryStore store;
        const uint32_t folder = store.AddFolder("/f/", EntryStore::kNoFolder, 0, {});
        // Each key twice: the second time it finds the first.
        for (uint64_t n = 0; n < c.count; ++n) {
            const Digest d = c.make(n);
            const size_t first = store.AddFile(folder, "a", 1, d.data());
            ASSERT_EQ(store.GroupId(first), static_cast<int32_t>(first));
        }
        for (uint64_t n = 0; n < c.count; ++n) {
            const Digest d = c.make(n);
            const size_t again = store.AddFile(folder, "b", 1, d.data());
            ASSERT_EQ(store.GroupId(again), static_cast<int32_t>(n));
            ASSERT_EQ(store.Index().Find(d.data()), static_cast<int32_t>(n));
        }
        EXPECT_EQ(store.Index().Size(), c.count);
        // Near misses: the same place and tag, another rest.
        const Digest miss = Make(0, 0, 0xFFFFFFF0u);
        EXPECT_EQ(store.Index().Find(miss.data()), -1);
        Digest almost = c.make(0);
        almost[15] ^= 0x80;
        EXPECT_EQ(store.Index().Find(almost.data()), -1);
    }
}

TEST(DuplicateIndex, ClearRemovesEveryKey) {
    EntryStore store;
    const uint32_t folder = store.AddFolder("/f/", EntryStore::kNoFolder, 0, {});
    const Digest d = Make(5, 6, 7);
    store.AddFile(folder, "a", 1, d.data());
    store.Clear();
    EXPECT_EQ(store.Index().Size(), 0u);
    EXPECT_EQ(store.Index().Find(d.data()), -1);
    const uint32_t again = store.AddFolder("/f/", EntryStore::kNoFolder, 0, {});
    store.AddFile(again, "x", 1, Make(1, 1, 1).data());
    EXPECT_EQ(store.GroupId(store.AddFile(again, "a", 1, d.data())), 1);
    EXPECT_EQ(store.Index().Find(d.data()), 1);
}
