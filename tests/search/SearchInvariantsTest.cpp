// Random trees with many duplicates: the invariants of the entry list and the index hold
// after every recorded file, and the final groups match the files' contents.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "DuplicateSearch.h"
#include "PathInfo.h"
#include "SearchHarness.h"
#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include <filesystem>
#endif

namespace {
// A marker that none of the generated contents equals; a path mapped to it must end with the hash
// text "Error" and group id -1.
const std::string kFails = "\x01 fails";  // stands for a file whose digest fails

// Builds a random folder tree under the temp dir from a seed (the same seed gives the same tree)
// and keeps each file's full path with its content.
class RandomTree {
public:
    RandomTree(const TempDir& dir, unsigned seed) : m_dir(dir), m_rng(seed) {
        const std::string big(5000, 'x');
        // Only seven contents, picked with repetition, so most trees hold many equal files,
        // including empty ones and 4096 zero bytes.
        m_contents = {"", "a", "abc", big, big + "y", std::string(4096, '\0'), "dup"};
        Fill("", 0);
    }
    // The held handles stay open for the tree's whole life, so their files keep failing throughout
    // the search.
    ~RandomTree() {
#ifdef _WIN32
        for (HANDLE h : m_held) CloseHandle(h);
#endif
    }
    RandomTree(const RandomTree&) = delete;
    RandomTree& operator=(const RandomTree&) = delete;

    // Full path to content (kFails for a file whose digest must fail).
    const std::map<std::string, std::string>& Files() const {
        return m_files;
    }

private:
    // Each level gets 0 to 8 files and, while depth is below 3, 1 to 3 subfolders. The shared
    // m_next keeps every name unique: with two files at the top they are f0 and f1, and the first
    // folder is d2.
    void Fill(const std::string& relative, int depth) {
        const int files = Pick(0, 8);
        const int folders = depth < 3 ? Pick(1, 3) : 0;
        for (int i = 0; i < files; ++i) {
            const std::string name = relative + "f" + std::to_string(m_next++);
            const std::string& content =
                m_contents[Pick(0, static_cast<int>(m_contents.size()) - 1)];
            const std::string path = m_dir.Write(name, content);
            m_files[path] = content;
            // One file in ten, on average, is made to fail.
            if (Pick(0, 9) == 0) MakeFailing(path);
        }
        for (int i = 0; i < folders; ++i) {
            const std::string name =
                relative + "d" + std::to_string(m_next++) + PathInfo::kSeparator;
            m_dir.MakeDir(name);
            Fill(name, depth + 1);
        }
    }

    // A file whose digest fails: held without sharing on Windows; on POSIX replaced by a
    // FIFO or a dangling link (root reads any regular file).
    void MakeFailing(const std::string& path) {
#ifdef _WIN32
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        m_held.push_back(h);
#else
        // The regular file has to go first, because mkfifo and create_symlink fail on an existing
        // path.
        std::filesystem::remove(path);
        if (Pick(0, 1) == 0) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink(path + ".gone", path);
        }
#endif
        // Overwrites the content recorded by Fill, so the test expects a failure for this path.
        m_files[path] = kFails;
    }

    int Pick(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_rng);
    }

    const TempDir& m_dir;
    std::mt19937 m_rng;
    std::vector<std::string> m_contents;
    std::map<std::string, std::string> m_files;
    int m_next = 0;
#ifdef _WIN32
    std::vector<HANDLE> m_held;
#endif
};
}  // namespace

TEST(SearchInvariants, HoldAfterEveryRecordedFile) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        RandomTree tree(dir, seed);
        SearchHarness search;
        int failures = 0;
        // Runs after every recorded row: the row must equal the store's last entry, and the
        // invariants and counters must hold for the entries so far.
        search.onRow = [&](const Row& e) {
            EXPECT_EQ(e, RowOf(search.store.Entry(search.store.Count() - 1)));
            for (const testing::AssertionResult& ok :
                 {SearchHarness::Consistent(search.store), search.Counted(search.store.Count())}) {
                // Only the first three failures are reported to keep output short, but every one
                // is counted for the check after the run.
                if (!ok && failures++ < 3) ADD_FAILURE() << ok.message();
            }
        };
        search.Run(dir.Str());
        EXPECT_EQ(failures, 0);
        EXPECT_TRUE(SearchHarness::Consistent(search.store));
        EXPECT_TRUE(search.Counted(search.Entries().size()));

        // Every file once; groups as the contents say.
        const std::vector<Row>& entries = search.Entries();
        ASSERT_EQ(entries.size(), tree.Files().size());
        // emplace keeps the first index for a content, so when entries 2 and 5 both hold "dup",
        // entry 5 expects group id 2.
        std::map<std::string, int32_t> firstWithContent;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Row& e = entries[i];
            const auto it = tree.Files().find(e.folder + e.fileName);
            ASSERT_NE(it, tree.Files().end()) << e.folder + e.fileName;
            const std::string& content = it->second;
            if (content == kFails) {
                EXPECT_EQ(e.hash, "Error") << it->first;
                EXPECT_EQ(e.groupId, -1) << it->first;
                continue;
            }
            const int32_t first =
                firstWithContent.emplace(content, static_cast<int32_t>(i)).first->second;
            EXPECT_EQ(e.groupId, first) << it->first;
            EXPECT_EQ(e.hash, SearchHarness::Md5(content)) << it->first;
            EXPECT_EQ(e.size, static_cast<int64_t>(content.size())) << it->first;
        }
        // One index key per distinct readable content, since failing files never enter the map.
        EXPECT_EQ(search.store.Index().Size(), firstWithContent.size());
    }
}
