#include <gtest/gtest.h>

#include "DigestLine.h"

namespace {
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";

TEST(DigestLineTest, FormatEscapesWhatWouldBreakTheLine) {
    struct Case {
        std::string name;
        std::string line;
        std::string shown;
    };
    const Case cases[] = {
        {"plain.txt", kMd5 + "  plain.txt", "plain.txt"},
        {"with space", kMd5 + "  with space", "with space"},
        // A TAB keeps the line whole: the name runs to the line's end.
        {"tab\there", kMd5 + "  tab\there", "tab\there"},
#ifdef _WIN32
        {"C:\\dir\\file", kMd5 + "  C:\\dir\\file", "C:\\dir\\file"},
        {"odd\nname\\x", "\\" + kMd5 + "  odd\\nname\\\\x", "\\odd\\nname\\\\x"},
#else
        {"back\\slash", "\\" + kMd5 + "  back\\\\slash", "\\back\\\\slash"},
        {"line\nfeed", "\\" + kMd5 + "  line\\nfeed", "\\line\\nfeed"},
        {"carriage\rreturn", "\\" + kMd5 + "  carriage\\rreturn", "\\carriage\\rreturn"},
        {"/a\\b\nc\r", "\\" + kMd5 + "  /a\\\\b\\nc\\r", "\\/a\\\\b\\nc\\r"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(DigestLine::Format(kMd5, c.name), c.line);
        EXPECT_EQ(DigestLine::ShownName(c.name), c.shown);
        std::string digest, name, tag;
        ASSERT_TRUE(DigestLine::Parse(c.line, digest, name, tag));
        EXPECT_EQ(digest, kMd5);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(tag, "");
    }
}

TEST(DigestLineTest, ParseAcceptsOtherToolsLines) {
    struct Case {
        std::string line;
        std::string digest;
        std::string name;
        std::string tag;
    };
    const Case cases[] = {
        {kMd5 + " *binary.iso", kMd5, "binary.iso", ""},
        {"ABCDEF01  upper", "ABCDEF01", "upper", ""},
        {"  " + kMd5 + "  indented", kMd5, "indented", ""},
        // Only the first two bytes after the digest separate: the rest is the name.
        {kMd5 + "    two leading blanks", kMd5, "  two leading blanks", ""},
        {kMd5 + " * star and blank", kMd5, " star and blank", ""},
        {"\\" + kMd5 + " *esc\\\\aped", kMd5, "esc\\aped", ""},
        // Unescaped, a backslash is the name's own.
        {kMd5 + "  not\\nescaped", kMd5, "not\\nescaped", ""},
        // Tagged lines; the name runs to the last ") = ".
        {"MD5 (file) = " + kMd5, kMd5, "file", "MD5"},
        {"SHA256 (a b.iso) = ABCDEF", "ABCDEF", "a b.iso", "SHA256"},
        {"CRC32 (x) = (y) = 352441c2", "352441c2", "x) = (y", "CRC32"},
        {"MD5 ( lead) = " + kMd5, kMd5, " lead", "MD5"},
        {"\\MD5 (a\\nb\\\\c) = " + kMd5, kMd5, "a\nb\\c", "MD5"},
        {"  md5 (low) = " + kMd5, kMd5, "low", "md5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string digest, name, tag;
        ASSERT_TRUE(DigestLine::Parse(c.line, digest, name, tag));
        EXPECT_EQ(digest, c.digest);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(tag, c.tag);
    }
}

TEST(DigestLineTest, ParseRefusesMalformedLines) {
    const std::string refused[] = {
        "",
        "   ",
        kMd5,
        kMd5 + " ",
        kMd5 + "  ",               // no name
        kMd5 + " name",            // one blank only
        kMd5 + "\tname",           // another separator
        kMd5 + "x  name",          // not hexadecimal
        "  name",                  // no digest
        "\\  name",                // escaped, no digest
        "\\" + kMd5 + "  a\\tb",   // an escape of no kind
        "\\" + kMd5 + "  ends\\",  // a lone backslash at the end
        kMd5 + "  nul" + std::string(1, '\0') + "byte",
        "MD5 (file) = ",               // tagged, no digest
        "MD5 (file) = " + kMd5 + "x",  // not hexadecimal
        "MD5 (file)= " + kMd5,         // another separator
        "MD5 () = " + kMd5,            // no name
        "MD5(file) = " + kMd5,         // no blank after the tag
        " (file) = " + kMd5,           // no tag
        "MD_5 (file) = " + kMd5,       // not a tag
        "\\MD5 (a\\tb) = " + kMd5,     // an escape of no kind
    };
    for (const std::string& line : refused) {
        SCOPED_TRACE(line);
        std::string digest = "kept", name = "kept", tag;
        EXPECT_FALSE(DigestLine::Parse(line, digest, name, tag));
    }
}
}  // namespace
