// What every writer shares: names of any bytes read back exactly, writing as rows are read,
// and stopping at the sink's first refusal.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "CsvExport.h"
#include "ExportReaders.h"
#include "FdupesExport.h"
#include "JsonExport.h"
#include "TestRows.h"

namespace {
using Writer = bool (*)(const ExportRows&, bool, const std::function<bool(std::string_view)>&);

struct Format {
    const char* name;
    Writer write;
};
const Format kFormats[] = {
    {"json", &JsonExport::Write}, {"csv", &CsvExport::Write}, {"fdupes", &FdupesExport::Write}};

std::string Written(Writer write, const TestRows& rows, bool groups) {
    std::string text;
    EXPECT_TRUE(write(rows, groups, [&text](std::string_view piece) {
        text += piece;
        return true;
    }));
    return text;
}

// Names a system may give: every byte but NUL and '/' can occur on POSIX.
const std::string kOddNames[] = {
    "tab\there",
    "lf\nhere",
    "cr\rhere",
    "crlf\r\n",
    "\n",
    "\r",
    "back\\slash",
    "\\",
    "\\n",
    "\\\\n",
    "\\\n",
    "quote\"d",
    "\"",
    "\"\"",
    "comma,name",
    ",",
    "'single'",
    " ",
    " lead",
    "trail ",
    "=1+1",
    "-dash",
    "\x01\x1f\x7f",
    "\xe2\x82\xac euro",
    "\xf0\x9f\x98\x80",
    "caf\xc3\xa9",
    "\xef\xbb\xbf"
    "bom",
    // Not UTF-8: lone bytes, an encoded surrogate, overlong forms, past U+10FFFF, cut short.
    "\xff\xfe",
    "\xff",
    "\x80",
    "\xed\xb2\x80",
    "\xed\xa0\x80\xed\xb0\x80",
    "\xc0\xaf",
    "\xe0\x80\xaf",
    "\xf0\x80\x80\xaf",
    "\xf4\x90\x80\x80",
    "\xf8\x88\x80\x80\x80",
    "\xe2\x82",
    "cut\xe2\x82",
    "\xc3\xa9\xff\xc3\xa9",
    // Texts that look like an escape of another format.
    "\\udc80",
    "\\udcff\\udcfe",
    "\\u00e9",
    "%ff",
    "=?utf-8?b?w6k=?=",
};

// Each odd name twice in a group of two: once in a plain folder, once in a folder named
// after it. The ids are those of a full list, which a selection of groups shares here.
std::vector<TestRow> OddRows() {
    std::vector<TestRow> rows;
    int32_t index = 0;
    for (const std::string& name : kOddNames) {
        const auto digest = TestRows::Digest(index);
        rows.push_back({index, "/odd/", name, index, digest, false});
        rows.push_back({index, "/odd/" + name + "/", name, index, digest, true});
        index += 2;
    }
    return rows;
}

TEST(ExportFormatsTest, AnyNameReadsBackExactly) {
    const TestRows rows(OddRows());
    struct Case {
        std::string reader;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"json by nlohmann-json",
         [&] {
             for (const bool groups : {false, true})
                 EXPECT_EQ(ExportReaders::FromJson(Written(&JsonExport::Write, rows, groups)),
                           ExportReaders::Expected(rows.Rows(), groups));
         }},
#ifndef _WIN32  // Python runs on the Linux build only
        {"json by Python",
         [&] {
             for (const bool groups : {false, true}) {
                 int status = -1;
                 const std::string read = ExportReaders::FromPython(
                     "json", Written(&JsonExport::Write, rows, groups), status);
                 EXPECT_EQ(status, 0) << read;
                 EXPECT_EQ(read, ExportReaders::Expected(rows.Rows(), groups));
             }
         }},
        {"csv by Python",
         [&] {
             int status = -1;
             const std::string read =
                 ExportReaders::FromPython("csv", Written(&CsvExport::Write, rows, false), status);
             EXPECT_EQ(status, 0) << read;
             EXPECT_EQ(read, ExportReaders::Expected(rows.Rows(), false));
         }},
#endif
        {"fdupes by its documented rule",
         [&] {
             std::vector<std::vector<std::string>> expected;
             for (size_t i = 0; i < rows.Count(); i += 2)
                 expected.push_back({rows.Rows()[i].folder + rows.Rows()[i].fileName,
                                     rows.Rows()[i + 1].folder + rows.Rows()[i + 1].fileName});
             for (const bool groups : {false, true})
                 EXPECT_EQ(ExportReaders::FdupesGroups(Written(&FdupesExport::Write, rows, groups)),
                           expected);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        c.check();
    }
}

// The writers hand each row on as they read it, so a long list is never held whole as
// text. The fdupes writer reads a full list through once first, to chain its groups.
TEST(ExportFormatsTest, RowsAreWrittenAsTheyAreRead) {
    std::vector<TestRow> list;
    for (int32_t i = 0; i < 40; ++i)
        list.push_back(
            {i / 2 * 2, "/d/", "f" + std::to_string(i), i, TestRows::Digest(i / 2), false});
    for (const Format& format : kFormats) {
        for (const bool groups : {false, true}) {
            if (std::string(format.name) == "fdupes" && !groups) continue;
            SCOPED_TRACE(std::string(format.name) + (groups ? " groups" : " every row"));
            const TestRows rows(list);
            // How many rows had been read at each piece handed on.
            std::vector<size_t> readAtPiece;
            ASSERT_TRUE(format.write(rows, groups, [&](std::string_view) {
                readAtPiece.push_back(rows.ReadSoFar());
                return true;
            }));
            ASSERT_FALSE(readAtPiece.empty());
            EXPECT_EQ(readAtPiece.back(), rows.Count());
            // Every row came in a piece of its own, read just before it.
            size_t rowPieces = 0;
            size_t before = 0;
            for (const size_t read : readAtPiece) {
                if (read == before + 1) ++rowPieces;
                before = read;
            }
            EXPECT_EQ(rowPieces, rows.Count());
        }
    }
}

TEST(ExportFormatsTest, WritingStopsAtTheFirstRefusal) {
    const TestRows rows(OddRows());
    for (const Format& format : kFormats) {
        for (const bool groups : {false, true}) {
            SCOPED_TRACE(std::string(format.name) + (groups ? " groups" : " every row"));
            size_t pieces = 0;
            ASSERT_TRUE(format.write(rows, groups, [&pieces](std::string_view) {
                ++pieces;
                return true;
            }));
            ASSERT_GT(pieces, rows.Count() / 2);
            for (size_t refused = 0; refused < pieces; ++refused) {
                size_t calls = 0;
                EXPECT_FALSE(format.write(rows, groups, [&](std::string_view) {
                    return calls++ != refused;
                })) << refused;
                EXPECT_EQ(calls, refused + 1);
            }
        }
    }
}
}  // namespace
