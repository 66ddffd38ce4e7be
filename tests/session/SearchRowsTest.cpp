// The rows a list shows: copies appended batch after batch, then the search's own entry
// list in their place, and a clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SearchRows.h"

namespace {
FileEntry Entry(int32_t id, std::string name) {
    FileEntry entry;
    entry.groupId = id;
    entry.folder = "/d/";
    entry.fileName = std::move(name);
    entry.size = 1;
    entry.hash = "900150983cd24fb0d6963f7d28e17f72";
    return entry;
}

TEST(SearchRows, AppendsBatchesAfterTheRowsShown) {
    SearchRows rows;
    EXPECT_TRUE(rows.Append({Entry(0, "a"), Entry(1, "b")}));
    EXPECT_FALSE(rows.Append({})) << "an empty batch changes nothing";
    EXPECT_TRUE(rows.Append({Entry(0, "c")}));
    ASSERT_EQ(rows.Count(), 3u);
    EXPECT_EQ(rows.Row(0).fileName, "a");
    EXPECT_EQ(rows.Row(1).fileName, "b");
    EXPECT_EQ(rows.Row(2).fileName, "c");
    EXPECT_FALSE(rows.ShowsEntries());
}

TEST(SearchRows, BatchesNeverMoveTheRowsAlreadyHeld) {
    // A growing array would copy every row held each time it outgrew itself: with a few
    // hundred thousand rows, a stall of the user-interface thread. Batches of several sizes
    // fill one block, cross into the next and fill several at once.
    const size_t block = SearchRows::kBlockRows;
    SearchRows rows;
    size_t next = 0;
    const auto batch = [&next](size_t count) {
        std::vector<FileEntry> entries;
        for (size_t i = 0; i < count; ++i, ++next)
            entries.push_back(Entry(static_cast<int32_t>(next), std::to_string(next)));
        return entries;
    };
    ASSERT_TRUE(rows.Append(batch(1)));
    const FileEntry* first = &rows.Row(0);
    ASSERT_TRUE(rows.Append(batch(block - 2)));
    const FileEntry* lastOfBlock = &rows.Row(block - 2);
    for (size_t count : {size_t{3}, 2 * block + 5, size_t{1}}) {
        ASSERT_TRUE(rows.Append(batch(count)));
        EXPECT_EQ(&rows.Row(0), first);
        EXPECT_EQ(&rows.Row(block - 2), lastOfBlock);
    }
    ASSERT_EQ(rows.Count(), next);
    for (size_t i = 0; i < next; ++i) {
        ASSERT_EQ(rows.Row(i).fileName, std::to_string(i)) << "row " << i;
        ASSERT_EQ(rows.Row(i).groupId, static_cast<int32_t>(i));
    }
}

TEST(SearchRows, HandsOverToTheEntryListAndClears) {
    const std::vector<FileEntry> entries{Entry(0, "a"), Entry(1, "b"), Entry(0, "c")};
    SearchRows rows;
    rows.Append({entries[0]});
    // The entry list holds the row shown and two more, which follow it.
    EXPECT_TRUE(rows.ShowEntries(entries));
    ASSERT_EQ(rows.Count(), 3u);
    EXPECT_EQ(&rows.Row(1), &entries[1]);
    // Copies handed over late are ignored: the entry list is read itself.
    EXPECT_FALSE(rows.Append({Entry(5, "late")}));
    EXPECT_EQ(rows.Count(), 3u);

    rows.Clear();
    EXPECT_EQ(rows.Count(), 0u);
    EXPECT_FALSE(rows.ShowsEntries());

    // A list shorter than the rows shown is another list: shown afresh.
    rows.Append({Entry(0, "a"), Entry(1, "b")});
    const std::vector<FileEntry> one{Entry(0, "only")};
    EXPECT_FALSE(rows.ShowEntries(one));
    ASSERT_EQ(rows.Count(), 1u);
    EXPECT_EQ(rows.Row(0).fileName, "only");
}
}  // namespace
