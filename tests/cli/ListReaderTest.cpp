/*
 * Tests ListReader, which returns a file's lines one per Read call under a bound on line length.
 * ReadAll writes the bytes to a file, calls Read until it returns End and records each result.
 * With a bound of 8, the cases cover splitting, kept empty lines, a missing final line feed, NUL
 * bytes, and overlong lines that come back as TooLong before reading resumes after them.
 */
#include <gtest/gtest.h>

#include "CliTestUtil.h"
#include "ListReader.h"

namespace {
// One Read result; line is kept only for Next::Line and is empty otherwise, so a TooLong entry is
// compared with an empty string whatever the buffer held.
struct Read {
    ListReader::Next next;
    std::string line;
};

std::vector<Read> ReadAll(const std::string& bytes, size_t longest) {
    TempDir dir;
    const std::string path = dir.Write("list", bytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    ListReader reader(file, longest);
    std::vector<Read> reads;
    std::string line;
    for (;;) {
        const ListReader::Next next = reader.Read(line);
        if (next == ListReader::Next::End) break;
        reads.push_back({next, next == ListReader::Next::Line ? line : std::string()});
        // Stops a reader that never returns End: after 101 results the loop ends, and the size
        // check fails instead of the test hanging.
        if (reads.size() > 100) break;
    }
    std::fclose(file);
    return reads;
}

TEST(ListReaderTest, LinesUpToTheBoundAndPastIt) {
    using N = ListReader::Next;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Read> reads;
    };
    const std::string block(70000, 'z');  // longer than the reader's block
    // With bound 8, an 8-byte line comes back whole while a 9-byte one gives TooLong, and the next
    // line is read as usual; the 140000-byte line across many blocks gives a single TooLong.
    const Case cases[] = {
        {"empty", "", {}},
        {"one line", "abc\n", {{N::Line, "abc"}}},
        {"no last line feed", "abc\ndef", {{N::Line, "abc"}, {N::Line, "def"}}},
        {"empty lines kept", "\n\nx\n", {{N::Line, ""}, {N::Line, ""}, {N::Line, "x"}}},
        {"at the bound", "12345678\nx\n", {{N::Line, "12345678"}, {N::Line, "x"}}},
        {"one past the bound", "123456789\nx\n", {{N::TooLong, ""}, {N::Line, "x"}}},
        {"long last line", "x\n123456789", {{N::Line, "x"}, {N::TooLong, ""}}},
        {"over many blocks",
         "a\n" + block + block + "\nb\n",
         {{N::Line, "a"}, {N::TooLong, ""}, {N::Line, "b"}}},
        {"byte 0 kept", std::string("a\0b\n", 4), {{N::Line, std::string("a\0b", 3)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Read> reads = ReadAll(c.bytes, 8);
        ASSERT_EQ(reads.size(), c.reads.size());
        for (size_t i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i].next, c.reads[i].next) << i;
            EXPECT_EQ(reads[i].line, c.reads[i].line) << i;
        }
    }
    // A line across the reader's blocks, within the bound.
    const std::vector<Read> across = ReadAll("a\n" + block + "\n", block.size());
    ASSERT_EQ(across.size(), 2u);
    EXPECT_EQ(across[1].line, block);
}
}  // namespace
