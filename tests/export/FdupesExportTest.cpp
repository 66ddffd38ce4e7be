#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ExportReaders.h"
#include "ExportTestUtil.h"
#include "FdupesExport.h"
#include "TempDir.h"
#include "TestRows.h"

namespace fs = std::filesystem;

namespace {
std::string Text(const TestRows& rows, bool groups) {
    std::string text;
    EXPECT_TRUE(FdupesExport::Write(rows, groups, [&text](std::string_view piece) {
        text += piece;
        return true;
    }));
    return text;
}

TEST(FdupesExportTest, PathsThatWouldBreakALineAreEscaped) {
    struct Case {
        std::string folder;
        std::string name;
        std::string line;  // without its LF
    };
    const Case cases[] = {
        {"/d/", "plain", "/d/plain"},
        {"/d/", "sp ace", "/d/sp ace"},
        {"/d/", "tab\tname", "/d/tab\tname"},
        // A backslash alone breaks nothing: the path is written as fdupes writes it.
        {"/d/", "back\\slash", "/d/back\\slash"},
        {"/d/", "\\n", "/d/\\n"},
        {"/d/", "bytes\xff\xfe", "/d/bytes\xff\xfe"},
        {"/d/", "line\nfeed", "\\/d/line\\nfeed"},
        {"/d/", "carriage\rreturn", "\\/d/carriage\\rreturn"},
        {"/d/", "both\\\n", "\\/d/both\\\\\\n"},
        {"/we\nird/", "x", "\\/we\\nird/x"},
        {"/a\\b/", "c\r\n", "\\/a\\\\b/c\\r\\n"},
    };
    const auto d = TestRows::Digest(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TestRows rows({{1, c.folder, c.name, 3, d, false}, {1, "/e/", "other", 3, d, false}});
        const std::string text = Text(rows, true);
        EXPECT_EQ(text, c.line + "\n/e/other\n\n");
        const auto groups = ExportReaders::FdupesGroups(text);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0], (std::vector<std::string>{c.folder + c.name, "/e/other"}));
    }
}

// The groups of a full list are those of its duplicates-only selection, in the order of
// their first file; files alone and files that could not be hashed are left out.
TEST(FdupesExportTest, AFullListIsWrittenAsItsGroups) {
    const auto d0 = TestRows::Digest(0);
    const auto d1 = TestRows::Digest(1);
    const auto d3 = TestRows::Digest(3);
    const TestRows full({
        {0, "/d/", "a", 1, d0, false},
        {1, "/d/", "b", 2, d1, false},
        {-1, "/d/", "gone", -1, std::nullopt, false},
        {3, "/d/", "c", 3, d3, false},
        {-1, "/d/", "gone too", -1, std::nullopt, false},
        {1, "/d/", "b2", 2, d1, false},
        {0, "/e/", "a2", 1, d0, true},
        {7, "/d/", "alone", 4, TestRows::Digest(7), false},
        {0, "/f/", "a3", 1, d0, false},
        {1, "/e/", "b3", 2, d1, false},
    });
    const TestRows selection({
        {0, "/d/", "a", 1, d0, false},
        {0, "/e/", "a2", 1, d0, true},
        {0, "/f/", "a3", 1, d0, false},
        {1, "/d/", "b", 2, d1, false},
        {1, "/d/", "b2", 2, d1, false},
        {1, "/e/", "b3", 2, d1, false},
    });
    EXPECT_EQ(Text(full, false), "/d/a\n/e/a2\n/f/a3\n\n/d/b\n/d/b2\n/e/b3\n\n");
    EXPECT_EQ(Text(full, false), Text(selection, true));
    EXPECT_EQ(Text(TestRows({}), false), "");
    EXPECT_EQ(Text(TestRows({}), true), "");
}

// Ids that name no first row of a group (damaged input) group nothing and mix no groups.
TEST(FdupesExportTest, IdsThatNameNoFirstRowGroupNothing) {
    const auto d0 = TestRows::Digest(0);
    const auto d1 = TestRows::Digest(1);
    const TestRows full({
        {0, "/d/", "a", 1, d0, false},
        {0, "/d/", "a2", 1, d0, false},
        {-1, "/d/", "gone", -1, std::nullopt, false},
        {1, "/d/", "names a member", 2, d1, false},
        {2, "/d/", "names a failed row", 2, d1, false},
        {2, "/d/", "names it too", 2, d1, false},
        {9, "/d/", "names a later row", 2, d1, false},
        {0, "/d/", "a3", 1, d0, false},
    });
    EXPECT_EQ(Text(full, false), "/d/a\n/d/a2\n/d/a3\n\n");
}

#ifndef _WIN32
// One file per group of the same content, in name order; group ids as the search gives
// them (the position of the first file with the same content).
std::vector<TestRow> TreeRows(const fs::path& root) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::map<std::string, int32_t> firstOfContent;
    std::vector<TestRow> rows;
    for (const std::string& path : paths) {
        const int32_t index = static_cast<int32_t>(rows.size());
        const int32_t id = firstOfContent.emplace(ReadBytes(path), index).first->second;
        const size_t slash = path.rfind('/');
        rows.push_back({id, path.substr(0, slash + 1), path.substr(slash + 1),
                        static_cast<int64_t>(fs::file_size(path)), TestRows::Digest(id), false});
    }
    return rows;
}

// A small tree of duplicates: names with blanks, a TAB, a backslash, bytes that are not
// UTF-8, empty files, groups of two and three at several depths.
void MakeTree(const TempDir& dir) {
    dir.Write("a", "hello");
    dir.Write("sub/b", "hello");
    dir.Write("back\\slash", "hello");
    dir.Write("c", "world");
    dir.Write("sub/d", "world");
    dir.Write("sp ace", "world");
    dir.Write("unique", "only one");
    dir.Write("e1", "");
    dir.Write("sub/deep/e2", "");
    dir.Write("tab\tname", "x1");
    dir.Write("sub/\xff\xfe", "x1");
    dir.Write("sub/deep/caf\xc3\xa9, \"quoted\"", "x1");
    dir.Write("sub/deep/other", "world!");
}

#endif

// What the real programs print for the tree is what the export writes for the same
// groups: the same groups, each the same lines and separators, fdupes's text byte for byte
// (its own order of groups and files given to the writer), jdupes's the same less the last
// blank line.
TEST(FdupesExportTest, SameGroupsAndShapeAsTheRealPrograms) {
#ifdef _WIN32
    GTEST_SKIP() << "fdupes and jdupes run on the Linux build only";
#else
    struct Case {
        std::string program;
        std::string options;
        std::string lastBlankLine;  // what the program leaves out at the end
    };
    // jdupes counts empty files as duplicates only when asked to, as fdupes and the
    // search do anyway.
    const Case cases[] = {{"fdupes", "-r -q", ""}, {"jdupes", "-r -q -z", "\n"}};
    TempDir dir;
    MakeTree(dir);
    const std::vector<TestRow> rows = TreeRows(dir.Path());
    const std::string ours = Text(TestRows(rows), false);
    const auto ourGroups = ExportReaders::FdupesGroups(ours);
    ASSERT_EQ(ourGroups.size(), 4u) << ours;
    size_t ourFiles = 0;
    for (const auto& group : ourGroups) ourFiles += group.size();

    std::string missing;
    size_t compared = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string output;
        if (ExportReaders::Run("command -v " + c.program, output) != 0) {
            missing += " " + c.program;
            continue;
        }
        ASSERT_EQ(ExportReaders::Run(c.program + " " + c.options + " " +
                                         ExportReaders::Quote(dir.Str()) + " 2>/dev/null",
                                     output),
                  0);
        output += c.lastBlankLine;
        const auto theirGroups = ExportReaders::FdupesGroups(output);
        std::set<std::set<std::string> > theirs, mine;
        for (const auto& group : theirGroups) theirs.emplace(group.begin(), group.end());
        for (const auto& group : ourGroups) mine.emplace(group.begin(), group.end());
        EXPECT_EQ(mine, theirs) << output;

        // The rows in the program's order, as a selection.
        std::vector<TestRow> selection;
        for (const auto& group : theirGroups)
            for (const std::string& path : group)
                for (const TestRow& row : rows)
                    if (row.folder + row.fileName == path) selection.push_back(row);
        ASSERT_EQ(selection.size(), ourFiles);
        EXPECT_EQ(Text(TestRows(selection), true), output);
        ++compared;
    }
    if (compared == 0)
        GTEST_SKIP() << "neither fdupes nor jdupes is installed (scripts/setup.sh installs them)";
    if (!missing.empty()) std::cout << "not compared, not installed:" << missing << "\n";
#endif
}
}  // namespace
