#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DuplicateGroups.h"

namespace {
constexpr int64_t kFiveGiB = int64_t{5} << 30;

// An entry with only what the groups read: its group id and size.
FileEntry Entry(int32_t group, int64_t size) {
    FileEntry entry;
    entry.groupId = group;
    entry.folder = "/f/";
    entry.size = size;
    entry.hash = group < 0 ? "Error" : "g" + std::to_string(group);
    return entry;
}

struct Case {
    const char* name;
    std::vector<FileEntry> entries;
    std::vector<size_t> rows;
    DuplicateGroups::Summary summary;
};

TEST(DuplicateGroupsTest, RowsAndSummary) {
    const Case cases[] = {
        {"nothing recorded", {}, {}, {}},
        {"singles only", {Entry(0, 3), Entry(1, 4)}, {}, {}},
        // Failures share the group id -1 and are no group of theirs.
        {"failures only", {Entry(-1, 5), Entry(-1, 5), Entry(-1, -1)}, {}, {}},
        {"a pair", {Entry(0, 10), Entry(0, 10)}, {0, 1}, {1, 2, 1, 10}},
        // Groups come in the order of their first file; within one, walk order.
        {"interleaved groups, singles and failures",
         {Entry(0, 7), Entry(1, 100), Entry(-1, 9), Entry(1, 100), Entry(4, 1), Entry(0, 7),
          Entry(1, 100), Entry(-1, 9), Entry(8, 0), Entry(8, 0), Entry(8, 0)},
         {0, 5, 1, 3, 6, 8, 9, 10},
         {3, 8, 5, 7 + 200}},
        // Zero-length files form one group that frees nothing.
        {"zero-length group", {Entry(0, 0), Entry(1, 2), Entry(0, 0)}, {0, 2}, {1, 2, 1, 0}},
        // A size that could not be read counts nothing; the first file is the one kept.
        {"unreadable sizes", {Entry(0, -1), Entry(0, 6), Entry(0, -1)}, {0, 1, 2}, {1, 3, 2, 6}},
        // Sizes and sums past 32 bits.
        {"sizes over 4 GiB",
         {Entry(0, kFiveGiB), Entry(0, kFiveGiB), Entry(0, kFiveGiB), Entry(3, 1), Entry(3, 1)},
         {0, 1, 2, 3, 4},
         {2, 5, 3, 2 * uint64_t{kFiveGiB} + 1}},
        // A group whose first entry is not in the list (hand-made entries): still a group.
        {"group id past the list", {Entry(40, 2), Entry(40, 2)}, {0, 1}, {1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DuplicateGroups::Rows(c.entries), c.rows);
        const std::vector<FileEntry> selected = DuplicateGroups::Select(c.entries);
        ASSERT_EQ(selected.size(), c.rows.size());
        for (size_t i = 0; i < selected.size(); ++i) {
            EXPECT_EQ(selected[i].groupId, c.entries[c.rows[i]].groupId);
            EXPECT_EQ(selected[i].hash, c.entries[c.rows[i]].hash);
        }
        const DuplicateGroups::Summary sum = DuplicateGroups::Summarize(c.entries);
        EXPECT_EQ(sum.groups, c.summary.groups);
        EXPECT_EQ(sum.files, c.summary.files);
        EXPECT_EQ(sum.duplicates, c.summary.duplicates);
        EXPECT_EQ(sum.freedBytes, c.summary.freedBytes);
    }
}
}  // namespace
