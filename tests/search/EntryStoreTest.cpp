// The entry store: group ids, texts kept byte for byte, results set after the walk, and a
// store that runs out of memory keeping what it had.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <string>
#include <vector>

#include "EntryStore.h"
#include "PathInfo.h"
#include "SearchHarness.h"

namespace {
using Digest = std::array<unsigned char, 16>;

// Distinct digests for distinct n.
Digest DigestOf(int n) {
    Digest d{};
    const auto u = static_cast<uint32_t>(n);
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = static_cast<unsigned char>((u >> (8 * (i % 4))) ^ (i * 37));
    return d;
}

struct File {
    int content;  // -1: failed
    int32_t group;
};

// Adds the files under one folder, checking each as it comes.
void AddAll(EntryStore& store, const std::vector<File>& files) {
    const uint32_t root = store.AddRoot("/f/", false);
    const uint32_t folder = store.AddFolder("/f/", EntryStore::kNoFolder, root, {});
    const size_t base = store.Count();
    for (size_t i = 0; i < files.size(); ++i) {
        const Digest d = DigestOf(files[i].content);
        const size_t at = store.AddFile(folder, "n" + std::to_string(i), static_cast<int64_t>(i),
                                        files[i].content < 0 ? nullptr : d.data());
        store.Publish();
        ASSERT_EQ(at, base + i);
        const FileEntry e = store.Entry(at);
        EXPECT_EQ(e.groupId, files[i].group) << "file " << i;
        EXPECT_EQ(e.fileName, "n" + std::to_string(i));
        EXPECT_EQ(e.folder, "/f/");
        EXPECT_EQ(e.size, static_cast<int64_t>(i));
        if (files[i].content < 0) {
            EXPECT_EQ(e.digest, nullptr);
            EXPECT_EQ(e.HashText(), "Error");
        } else {
            ASSERT_NE(e.digest, nullptr);
            EXPECT_TRUE(std::equal(d.begin(), d.end(), e.digest));
        }
        EXPECT_TRUE(SearchHarness::Consistent(store));
    }
}
}  // namespace

TEST(EntryStore, GroupIdIsThePositionOfTheFirstWithTheDigest) {
    EntryStore store;
    // A, B = A, C fails, D, E = D, F = A.
    AddAll(store, {{1, 0}, {1, 0}, {-1, -1}, {4, 3}, {4, 3}, {1, 0}});
    EXPECT_EQ(store.Index().Size(), 2u);
    EXPECT_EQ(store.Index().Find(DigestOf(1).data()), 0);
    EXPECT_EQ(store.Index().Find(DigestOf(4).data()), 3);
    EXPECT_EQ(store.Index().Find(DigestOf(9).data()), -1);
}

TEST(EntryStore, ClearStartsAgainAtZero) {
    EntryStore store;
    AddAll(store, {{1, 0}, {4, 1}});
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.Index().Size(), 0u);
    EXPECT_EQ(store.FolderCount(), 0u);
    EXPECT_EQ(store.RootCount(), 0u);
    AddAll(store, {{4, 0}, {1, 1}, {4, 0}});
}

TEST(EntryStore, DigestTextIsLowerCaseHex) {
    EntryStore store;
    const uint32_t folder = store.AddFolder("/f/", EntryStore::kNoFolder, 0, {});
    const unsigned char digest[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                      0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    store.AddFile(folder, "abc", 3, digest);
    store.Publish();
    EXPECT_EQ(store.Entry(0).HashText(), "900150983cd24fb0d6963f7d28e17f72");
}

// Folder texts once per folder, names byte for byte (any byte, empty, long), a folder deeper
// than a text chunk holds, the reference mark from the folder's root.
TEST(EntryStore, TextsComeBackByteForByte) {
    EntryStore store;
    const std::string s(1, PathInfo::kSeparator);
    const uint32_t plain = store.AddRoot(s + "a" + s, false);
    const uint32_t kept = store.AddRoot(s + "ref" + s, true);
    std::string deep = s;
    while (deep.size() < 600000) deep += "level-" + std::to_string(deep.size()) + s;
    // Bytes no Windows name holds are no trouble to the store either.
    const std::string odd = "\xff\xfe\t\n\r\\";
    const std::vector<std::string> folders = {s + "a" + s, s + "ref" + s, s + "a" + s + odd + s,
                                              deep};
    const std::vector<std::string> names = {"x", std::string("nul\0in", 6), "\xc3\xa9t\xc3\xa9",
                                            std::string(255, 'n'), std::string(300, '\x80')};
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < folders.size(); ++i)
        ids.push_back(store.AddFolder(folders[i], i == 0 ? EntryStore::kNoFolder : 0,
                                      i == 1 ? kept : plain, {i, i + 1}));
    for (uint32_t id : ids)
        for (const std::string& name : names) store.AddFile(id, name, 1, nullptr);
    store.Publish();
    ASSERT_EQ(store.Count(), folders.size() * names.size());
    for (size_t f = 0; f < folders.size(); ++f) {
        EXPECT_EQ(store.FolderText(ids[f]), folders[f]);
        EXPECT_EQ(store.FolderIdOf(ids[f]), (FolderIdentity{f, f + 1}));
        for (size_t n = 0; n < names.size(); ++n) {
            const FileEntry e = store.Entry(f * names.size() + n);
            EXPECT_EQ(e.folder, folders[f]);
            EXPECT_EQ(e.fileName, names[n]);
            EXPECT_EQ(e.reference, f == 1);
            // The same folder text is shared, not copied per file.
            EXPECT_EQ(e.folder.data(), store.FolderText(ids[f]).data());
        }
    }
#ifndef _WIN32
    EXPECT_EQ(store.FolderName(ids[2]), odd);
#endif
    EXPECT_EQ(store.FolderName(ids[0]), "a");
}

// The staged search records files before reading them, reads them in any order and gives
// the groups once: in position order, so a group's id is still its first file's position.
TEST(EntryStore, GroupsOfFilesReadOutOfOrder) {
    EntryStore store;
    const uint32_t folder = store.AddFolder("/f/", EntryStore::kNoFolder, 0, {});
    for (int i = 0; i < 6; ++i) store.AddUnread(folder, "n" + std::to_string(i), 10);
    // Read backwards: 5 and 3 share a digest with 1; 4 fails; 0 and 2 stay unread.
    const Digest shared = DigestOf(7);
    store.SetResult(5, 10, shared.data());
    store.SetResult(4, -1, nullptr);
    store.SetResult(3, 10, shared.data());
    store.SetResult(1, 10, shared.data());
    store.AssignGroups(0);
    store.Publish();
    const int32_t groups[] = {-1, 1, -1, 1, -1, 1};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(store.Entry(i).groupId, groups[i]) << i;
        EXPECT_EQ(store.Read(i), i != 0 && i != 2) << i;
    }
    EXPECT_EQ(store.Entry(4).size, -1);
    EXPECT_TRUE(SearchHarness::Consistent(store));
}

// Past its limit the store refuses the next block as the system would, and everything it
// published stays as it was; the entry that wanted the memory is not half kept.
TEST(EntryStore, RunningOutOfMemoryKeepsWhatWasThere) {
    EntryStore store(4 << 20);
    const uint32_t folder = store.AddFolder("/f/", EntryStore::kNoFolder, 0, {});
    size_t added = 0;
    bool refused = false;
    for (int i = 0; i < 1000000 && !refused; ++i) {
        const Digest d = DigestOf(i % 1000);
        try {
            store.AddFile(folder, "file-" + std::to_string(i), i, d.data());
            store.Publish();
            ++added;
        } catch (const std::bad_alloc&) {
            refused = true;
        }
    }
    ASSERT_TRUE(refused);
    ASSERT_GT(added, 1000u);
    EXPECT_EQ(store.Count(), added);
    EXPECT_LE(store.Budget().Used(), store.Budget().Limit());
    for (size_t i = 0; i < added; i += 97) {
        const FileEntry e = store.Entry(i);
        EXPECT_EQ(e.fileName, "file-" + std::to_string(i));
        EXPECT_EQ(e.groupId, static_cast<int32_t>(i % 1000));
    }
    EXPECT_TRUE(SearchHarness::Consistent(store));
    // A store that was refused still gives everything back and starts again.
    store.Clear();
    EXPECT_EQ(store.Budget().Used(), 0u);
}
