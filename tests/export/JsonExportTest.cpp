/*
 * Checks the JSON writer by gathering its pieces into one string, comparing it byte for byte in
 * small cases, then reading it back with nlohmann-json, Python's json module and jq. Two row sets
 * feed the read-backs: FullList, every kind of row, written as a flat files array, and Selection,
 * a duplicates-only list written as groups. Each reading is brought to ExportReaders' line form
 * and compared with Expected for the same rows, so the writer and Expected must split groups the
 * same way. Python and jq are run only on the Linux build.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ExportReaders.h"
#include "JsonExport.h"
#include "TempDir.h"
#include "TestRows.h"

namespace {
// The sink takes every piece and never refuses, so Write must report success; if it does not, the
// test fails there, but whatever text was gathered is still returned.
std::string Document(const TestRows& rows, bool groups) {
    std::string text;
    EXPECT_TRUE(JsonExport::Write(rows, groups, [&text](std::string_view piece) {
        text += piece;
        return true;
    }));
    return text;
}

// Every kind of row a search gives: duplicates, a file alone, a file that could not be
// hashed (and whose size could not be read), a reference file, a size past 32 bits.
std::vector<TestRow> FullList() {
    const auto d0 = TestRows::Digest(0);
    const auto d2 = TestRows::Digest(2);
    // The disk images' size, 5368709120, is five times 2^30 and above 2^32 (4294967296), so a size
    // kept in 32 bits would come out wrong. As ShapeOfEachDocument shows, an id of -1, a size of
    // -1 and a missing digest are written as null.
    return {
        {0, "/data/", "a.jpg", 1200, d0, false},
        {1, "/data/", "alone.txt", 0, TestRows::Digest(1), false},
        {-1, "/data/", "gone", -1, std::nullopt, false},
        {0, "/data/old/", "a copy.jpg", 1200, d0, true},
        {4, "/data/", "disk.img", 5368709120LL, d2, false},
        {-1, "/data/", "fifo", 0, std::nullopt, true},
        {4, "/backup/", "disk.img", 5368709120LL, d2, true},
    };
}

// A duplicates-only selection of the same kind: groups in order, ids their first files'.
std::vector<TestRow> Selection() {
    const auto d0 = TestRows::Digest(0);
    const auto d4 = TestRows::Digest(4);
    const auto d9 = TestRows::Digest(9);
    // Each group's rows lie next to each other and share an id, so a reading as groups splits
    // these seven rows into three groups of 3, 2 and 2 files.
    return {
        {0, "/data/", "a.jpg", 1200, d0, false},
        {0, "/data/old/", "a copy.jpg", 1200, d0, true},
        {0, "/data/old/", "a copy 2.jpg", 1200, d0, false},
        {4, "/data/", "disk.img", 5368709120LL, d4, false},
        {4, "/backup/", "disk.img", 5368709120LL, d4, true},
        {9, "/data/", "empty1", 0, d9, false},
        {9, "/data/", "empty2", 0, d9, false},
    };
}

TEST(JsonExportTest, ShapeOfEachDocument) {
    const auto d = TestRows::Digest(3);
    const std::string hex = TestRows::Hex(d);
    const TestRows rows({{3, "/a/", "x", 5, d, false}, {-1, "/a/", "y", -1, std::nullopt, true}});
    // A flat document gives each row all seven members, the path being folder and name joined; a
    // group gives id, digest and size once, and its files only folder, name, path and reference.
    EXPECT_EQ(Document(rows, false),
              "{\"files\":[\n"
              "{\"id\":3,\"folder\":\"/a/\",\"name\":\"x\",\"path\":\"/a/x\",\"size\":5,"
              "\"digest\":\"" +
                  hex +
                  "\",\"reference\":false},\n"
                  "{\"id\":null,\"folder\":\"/a/\",\"name\":\"y\",\"path\":\"/a/y\",\"size\":null,"
                  "\"digest\":null,\"reference\":true}\n"
                  "]}\n");

    const TestRows group({{3, "/a/", "x", 5, d, false}, {3, "/b/", "x", 5, d, true}});
    EXPECT_EQ(Document(group, true),
              "{\"groups\":[\n"
              "{\"id\":3,\"digest\":\"" +
                  hex +
                  "\",\"size\":5,\"files\":[\n"
                  "{\"folder\":\"/a/\",\"name\":\"x\",\"path\":\"/a/x\",\"reference\":false},\n"
                  "{\"folder\":\"/b/\",\"name\":\"x\",\"path\":\"/b/x\",\"reference\":true}]}\n"
                  "]}\n");

    const TestRows none({});
    EXPECT_EQ(Document(none, false), "{\"files\":[]}\n");
    EXPECT_EQ(Document(none, true), "{\"groups\":[]}\n");
    // An empty list reads back as no lines at all, not even a group line.
    EXPECT_EQ(ExportReaders::FromJson(Document(none, false)), "");
    EXPECT_EQ(ExportReaders::FromJson(Document(none, true)), "");
}

// nlohmann-json, here and on Windows, reads back exactly what the rows hold.
TEST(JsonExportTest, ReadBackInProcess) {
    for (const bool groups : {false, true}) {
        SCOPED_TRACE(groups ? "groups" : "every row");
        const TestRows rows(groups ? Selection() : FullList());
        const std::string expected = ExportReaders::Expected(rows.Rows(), groups);
        EXPECT_EQ(ExportReaders::FromJson(Document(rows, groups)), expected);
    }
}

// A failed file within a selection is a group of its own, whatever its neighbours' ids.
TEST(JsonExportTest, RowsWithoutDigestNeverJoinAGroup) {
    const auto d = TestRows::Digest(5);
    // Five groups, one per row: f1, f2 and y have no digest, so each stands alone; y also ends the
    // run of id 2, so z cannot join x though both carry id 2 and the same digest.
    const TestRows rows({{-1, "/a/", "f1", 0, std::nullopt, false},
                         {-1, "/a/", "f2", 0, std::nullopt, false},
                         {2, "/a/", "x", 5, d, false},
                         {2, "/a/", "y", 5, std::nullopt, false},
                         {2, "/a/", "z", 5, d, false}});
    const std::string read = ExportReaders::FromJson(Document(rows, true));
    EXPECT_EQ(read, ExportReaders::Expected(rows.Rows(), true));
    size_t groups = 0;
    for (size_t at = read.find("group\n"); at != std::string::npos;
         at = read.find("group\n", at + 1))
        ++groups;
    EXPECT_EQ(groups, 5u);
}

TEST(JsonExportTest, PythonReadsTheRowsBack) {
#ifdef _WIN32
    GTEST_SKIP() << "Python runs on the Linux build only";
#else
    for (const bool groups : {false, true}) {
        SCOPED_TRACE(groups ? "groups" : "every row");
        const TestRows rows(groups ? Selection() : FullList());
        int status = -1;
        // status starts at -1 so the check below fails unless FromPython stores an exit status of
        // 0.
        const std::string read = ExportReaders::FromPython("json", Document(rows, groups), status);
        EXPECT_EQ(status, 0) << read;
        EXPECT_EQ(read, ExportReaders::Expected(rows.Rows(), groups));
    }
#endif
}

TEST(JsonExportTest, JqReadsTheDocument) {
#ifdef _WIN32
    GTEST_SKIP() << "jq runs on the Linux build only";
#else
    struct Case {
        bool groups;
        std::string query;  // the paths, one a line, in order
    };
    const Case cases[] = {{false, ".files[].path"}, {true, ".groups[].files[].path"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const TestRows rows(c.groups ? Selection() : FullList());
        TempDir dir;
        const std::string file = dir.Write("doc.json", Document(rows, c.groups));
        std::string output;
        // This first jq run only has to succeed, showing that jq parses the whole document; the
        // paths are taken from the second run's output.
        ASSERT_EQ(ExportReaders::Run("jq . " + ExportReaders::Quote(file), output), 0);
        ASSERT_EQ(ExportReaders::Run(
                      "jq -r " + ExportReaders::Quote(c.query) + " " + ExportReaders::Quote(file),
                      output),
                  0);
        std::string paths;
        // Both lists are written in row order, the selection already in group order, so the paths
        // jq prints must follow the rows one for one.
        for (const TestRow& row : rows.Rows()) paths += row.folder + row.fileName + "\n";
        EXPECT_EQ(output, paths);
    }
#endif
}
}  // namespace
