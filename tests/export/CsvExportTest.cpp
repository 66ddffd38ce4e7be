/*
 * Checks CsvExport::Write's text exactly: a fixed header, CRLF line ends, quoting only where a
 * field needs it, empty fields for unknown values, and rows that Python's csv module reads back.
 * Document gathers the writer's pieces with a sink that accepts every piece.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "CsvExport.h"
#include "ExportReaders.h"
#include "TestRows.h"

namespace {
const std::string kHeader = "id,folder,name,path,size,digest,reference\r\n";

std::string Document(const TestRows& rows, bool groups) {
    std::string text;
    EXPECT_TRUE(CsvExport::Write(rows, groups, [&text](std::string_view piece) {
        text += piece;
        return true;
    }));
    return text;
}

TEST(CsvExportTest, FieldsAreQuotedExactlyWhereTheyMustBe) {
    struct Case {
        std::string name;
        std::string field;  // as the name's field reads
    };
    // Only a comma, a double quote, CR or LF forces quotes, and an inner quote is doubled: quo"te
    // becomes "quo""te". Spaces, tabs, semicolons, backslashes and non-UTF-8 bytes stay bare.
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"with space", "with space"},
        {" lead and trail ", " lead and trail "},
        {"comma,name", "\"comma,name\""},
        {"quo\"te", "\"quo\"\"te\""},
        {"\"", "\"\"\"\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"tab\tname", "tab\tname"},
        {"semi;colon", "semi;colon"},
        {"back\\slash", "back\\slash"},
        {"bytes\xff\xfe", "bytes\xff\xfe"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    const auto d = TestRows::Digest(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestRows rows({{7, "/d/", c.name, 12, d, false}});
        // The path holds the name, so it is quoted when the name is.
        std::string path = c.field;
        // For comma,name the field is "comma,name" in quotes, so /d/ goes after the opening quote:
        // "/d/comma,name".
        if (path[0] == '"')
            path.insert(1, "/d/");
        else
            path = "/d/" + path;
        EXPECT_EQ(Document(rows, false), kHeader + "7,/d/," + c.field + "," + path + ",12," +
                                             TestRows::Hex(d) + ",false\r\n");
    }
}

TEST(CsvExportTest, UnknownsAreEmptyFields) {
    // An id of -1, a size of -1 and a missing digest print as empty fields, while a size of 0
    // prints as 0.
    const TestRows rows(
        {{-1, "/d/", "gone", -1, std::nullopt, true}, {-1, "/d/", "fifo", 0, std::nullopt, false}});
    EXPECT_EQ(Document(rows, false),
              kHeader + ",/d/,gone,/d/gone,,,true\r\n" + ",/d/,fifo,/d/fifo,0,,false\r\n");
    // With no rows, the document is the header alone.
    EXPECT_EQ(Document(TestRows({}), false), kHeader);
}

TEST(CsvExportTest, PythonReadsTheRowsBack) {
#ifdef _WIN32
    GTEST_SKIP() << "Python runs on the Linux build only";
#else
    const auto d0 = TestRows::Digest(0);
    const auto d3 = TestRows::Digest(3);
    // Covers a size above 32 bits, a comma and quotes in a folder, line breaks in a folder and a
    // name, and bytes that are not UTF-8.
    const TestRows rows({
        {0, "/data/", "a.jpg", 1200, d0, false},
        {-1, "/data/", "gone", -1, std::nullopt, false},
        {0, "/data/old, new/", "a \"copy\".jpg", 1200, d0, true},
        {3, "/data/", "disk.img", 5368709120LL, d3, false},
        {3, "/back\nup/", "disk\r\n.img", 5368709120LL, d3, true},
        {5, "/\xff/", "\xc3(", 1, TestRows::Digest(5), false},
    });
    // A selection reads as the same records: its groups are the rows sharing an id.
    for (const bool groups : {false, true}) {
        int status = -1;
        const std::string read = ExportReaders::FromPython("csv", Document(rows, groups), status);
        // A nonzero status means Python failed; its output, stderr included, is then shown.
        EXPECT_EQ(status, 0) << read;
        EXPECT_EQ(read, ExportReaders::Expected(rows.Rows(), false));
    }
#endif
}
}  // namespace
