#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DuplicateGroups.h"
#include "EntryStore.h"
#include "TempDir.h"

namespace {
constexpr int64_t kFiveGiB = int64_t{5} << 30;

struct File {
    int content;  // -1: failed
    int64_t size;
};

struct Case {
    const char* name;
    std::vector<File> files;
    std::vector<size_t> rows;
    DuplicateGroups::Summary summary;
};

// Files under a folder that does not exist: the system tells no identity, so every file is
// one of its own.
void Fill(EntryStore& store, const std::vector<File>& files) {
    const uint32_t folder = store.AddFolder("/nowhere/", EntryStore::kNoFolder, 0, {});
    for (size_t i = 0; i < files.size(); ++i) {
        std::array<unsigned char, 16> digest{};
        digest[0] = static_cast<unsigned char>(files[i].content);
        digest[9] = static_cast<unsigned char>(files[i].content * 3);
        store.AddFile(folder, "n" + std::to_string(i), files[i].size,
                      files[i].content < 0 ? nullptr : digest.data());
    }
    store.Publish();
}

TEST(DuplicateGroupsTest, RowsAndSummary) {
    const Case cases[] = {
        {"nothing recorded", {}, {}, {}},
        {"singles only", {{0, 3}, {1, 4}}, {}, {}},
        // Failures have the group id -1 and are no group of theirs.
        {"failures only", {{-1, 5}, {-1, 5}, {-1, -1}}, {}, {}},
        {"a pair", {{0, 10}, {0, 10}}, {0, 1}, {1, 2, 1, 10}},
        // Groups come in the order of their first file; within one, walk order.
        {"interleaved groups, singles and failures",
         {{0, 7},
          {1, 100},
          {-1, 9},
          {1, 100},
          {4, 1},
          {0, 7},
          {1, 100},
          {-1, 9},
          {8, 0},
          {8, 0},
          {8, 0}},
         {0, 5, 1, 3, 6, 8, 9, 10},
         {3, 8, 5, 7 + 200}},
        // Zero-length files form one group that frees nothing.
        {"zero-length group", {{0, 0}, {1, 2}, {0, 0}}, {0, 2}, {1, 2, 1, 0}},
        // A size that could not be read counts nothing; the first file is the one kept.
        {"unreadable sizes", {{0, -1}, {0, 6}, {0, -1}}, {0, 1, 2}, {1, 3, 2, 6}},
        // Sizes and sums past 32 bits.
        {"sizes over 4 GiB",
         {{0, kFiveGiB}, {0, kFiveGiB}, {0, kFiveGiB}, {3, 1}, {3, 1}},
         {0, 1, 2, 3, 4},
         {2, 5, 3, 2 * uint64_t{kFiveGiB} + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryStore store;
        Fill(store, c.files);
        const std::vector<size_t> rows = DuplicateGroups::Rows(store);
        EXPECT_EQ(rows, c.rows);
        const DuplicateGroups::Summary sum = DuplicateGroups::Summarize(store, rows);
        EXPECT_EQ(sum.groups, c.summary.groups);
        EXPECT_EQ(sum.files, c.summary.files);
        EXPECT_EQ(sum.duplicates, c.summary.duplicates);
        EXPECT_EQ(sum.freedBytes, c.summary.freedBytes);
    }
}

// Removing a hard link or a symbolic link to a file of the group gives no byte back: the
// space counts once per distinct file, whichever of its names comes first.
TEST(DuplicateGroupsTest, LinksToOneFileFreeNothing) {
    TempDir dir;
    const std::string a = dir.Write("a", "0123456789abcde");  // 15 bytes
    const std::string b = dir.Write("b", "0123456789abcde");  // a real copy
    std::filesystem::create_hard_link(a, dir.Path() / "a-hard1");
    std::filesystem::create_hard_link(a, dir.Path() / "a-hard2");
    std::vector<std::string> names = {"a", "a-hard1", "a-hard2"};
#ifndef _WIN32
    std::filesystem::create_symlink(a, dir.Path() / "a-soft");
    names.push_back("a-soft");
#endif
    struct LinkCase {
        const char* name;
        std::vector<std::string> members;
        uint64_t freed;
    };
    std::vector<std::string> withCopy = names;
    withCopy.push_back("b");
    std::vector<std::string> copyFirst = names;
    copyFirst.insert(copyFirst.begin(), "b");
    const LinkCase cases[] = {
        {"one file under several names", names, 0},
        {"and one real copy", withCopy, 15},
        {"the copy first", copyFirst, 15},
    };
    const std::string folderText =
        dir.Str() + std::string(1, std::filesystem::path::preferred_separator);
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        EntryStore store;
        const uint32_t folder = store.AddFolder(folderText, EntryStore::kNoFolder, 0, {});
        const unsigned char digest[16] = {1, 2, 3};
        for (const std::string& name : c.members) store.AddFile(folder, name, 15, digest);
        store.Publish();
        const std::vector<size_t> rows = DuplicateGroups::Rows(store);
        ASSERT_EQ(rows.size(), c.members.size());
        const DuplicateGroups::Summary sum = DuplicateGroups::Summarize(store, rows);
        EXPECT_EQ(sum.groups, 1);
        EXPECT_EQ(sum.files, static_cast<int64_t>(c.members.size()));
        EXPECT_EQ(sum.freedBytes, c.freed);
    }
}
}  // namespace
