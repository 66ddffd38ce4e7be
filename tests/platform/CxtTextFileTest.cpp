/*
 * Tests CxtTextFile, which turns access flags into a standard C stream mode, refuses other flag
 * sets without touching the stream it holds, and writes lines that reach disk ended by CR LF.
 * Status() keeps a library code in the low 16 bits and, for a failed open, the system errno in the
 * high 16 bits. Each test works in a TempDir and checks the disk through ReadBytes, which gives
 * "<missing>" for an absent file.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "CxtTextFile.h"
#include "ExportTestUtil.h"
#include "TempDir.h"

namespace {
// Replace-or-create ("wt"), the good open each refused case starts from.
const uint32_t kWriteTruncate = CXT_WRITE | CXT_TRUNCATE;

struct FlagCase {
    uint32_t flags;
    bool allowed;
    const char* mode;  // for allowed flags
};

// In these rows write needs truncate ("wt", which wins over create) or create ("at"). Create
// without write gives "a+t", and any other allowed set reads with "rt". Share-write is refused in
// every row, and share-read only with write.
const FlagCase kFlagCases[] = {
    {CXT_READ | CXT_WRITE | CXT_TRUNCATE, false, nullptr},
    {CXT_READ | CXT_SHARE_WRITE, false, nullptr},
    {CXT_WRITE, false, nullptr},
    {CXT_WRITE | CXT_SHARE_READ, false, nullptr},
    {CXT_WRITE | CXT_TRUNCATE | CXT_SHARE_READ, false, nullptr},
    {CXT_WRITE | CXT_CREATE | CXT_SHARE_WRITE, false, nullptr},
    {CXT_WRITE | CXT_TRUNCATE, true, "wt"},
    {CXT_WRITE | CXT_TRUNCATE | CXT_CREATE, true, "wt"},
    {CXT_WRITE | CXT_CREATE, true, "at"},
    {CXT_READ | CXT_CREATE, true, "a+t"},
    {CXT_CREATE, true, "a+t"},
    {CXT_READ, true, "rt"},
    {CXT_READ | CXT_SHARE_READ, true, "rt"},
    {CXT_TRUNCATE, true, "rt"},  // neither read nor write: opens for reading
    {0, true, "rt"},
};

TEST(CxtTextFileTest, FlagCheckAndModes) {
    TempDir dir;
    for (const FlagCase& c : kFlagCases) {
        SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags);
        EXPECT_EQ(CxtTextFile::FlagsAllowed(c.flags), c.allowed);
        if (c.allowed) {
            EXPECT_STREQ(CxtTextFile::ModeFor(c.flags), c.mode);
            continue;
        }
        // Refused: status 1, no file touched, the flags of the last good open kept.
        const std::string path = (dir.Path() / "refused.txt").string();
        CxtTextFile file;
        ASSERT_TRUE(file.Open(path, kWriteTruncate));
        ASSERT_EQ(file.WriteLine("kept"), 0);
        EXPECT_FALSE(file.Open((dir.Path() / "never.txt").string(), c.flags));
        EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_ARGUMENT));
        EXPECT_EQ(file.Flags(), kWriteTruncate);
        EXPECT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ReadBytes(path), "kept\r\n");
        EXPECT_EQ(ReadBytes((dir.Path() / "never.txt").string()), "<missing>");
    }
}

TEST(CxtTextFileTest, WriteTruncateEmptiesOrCreates) {
    TempDir dir;
    const std::string existing = dir.Write("existing.txt", "old content\r\n");
    const std::string missing = (dir.Path() / "missing.txt").string();
    for (const std::string& path : {existing, missing}) {
        CxtTextFile file;
        ASSERT_TRUE(file.Open(path, kWriteTruncate)) << path;
        EXPECT_EQ(file.Status(), 0u);
        EXPECT_EQ(file.WriteLine("new"), 0);
        EXPECT_EQ(file.WriteLine(""), 0);
        // Bytes above 0x7F and the tab pass through as written, and only the line end is added.
        EXPECT_EQ(file.WriteLine("\xe9t\xe9\tfin"), 0);  // bytes pass unchanged
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ReadBytes(path), "new\r\n\r\n\xe9t\xe9\tfin\r\n");
    }
}

TEST(CxtTextFileTest, AppendAndReadModes) {
    TempDir dir;
    const std::string path = dir.Write("log.txt", "one\r\n");
    {
        CxtTextFile file;
        ASSERT_TRUE(file.Open(path, CXT_WRITE | CXT_CREATE));
        EXPECT_EQ(file.WriteLine("two"), 0);
    }  // the destructor closes
    EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\n");

    // Read modes: "rt" needs the file, "a+t" makes it; neither lets WriteLine write.
    CxtTextFile file;
    const std::string absent = (dir.Path() / "absent.txt").string();
    EXPECT_FALSE(file.Open(absent, CXT_READ));
    // "rt" needs the file, so the missing path gives ENOENT in the high word and CXT_E_OPEN in the
    // low.
    EXPECT_EQ(file.Status(), (static_cast<uint32_t>(ENOENT) << 16) | CXT_E_OPEN);
    ASSERT_TRUE(file.Open(absent, CXT_READ | CXT_CREATE));
    EXPECT_EQ(ReadBytes(absent), "");
    ASSERT_TRUE(file.Open(path, CXT_READ));
    // WriteLine returns 1 and sets CXT_E_ARGUMENT on a stream opened for reading, and the file
    // keeps its two lines.
    EXPECT_EQ(file.WriteLine("three"), 1);
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_ARGUMENT));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\n");
}

// With no stream, WriteLine fails with CXT_E_NOT_OPEN, while Close succeeds, both before any open
// and after a real close.
TEST(CxtTextFileTest, ClosedObject) {
    CxtTextFile file;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.WriteLine("x"), 1);
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_NOT_OPEN));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close());

    TempDir dir;
    ASSERT_TRUE(file.Open((dir.Path() / "f.txt").string(), kWriteTruncate));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close());  // the second close does nothing
    EXPECT_EQ(file.WriteLine("late"), 1);
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_NOT_OPEN));
}

TEST(CxtTextFileTest, OpenClosesTheStreamItHas) {
    TempDir dir;
    const std::string first = (dir.Path() / "first.txt").string();
    const std::string second = (dir.Path() / "second.txt").string();
    CxtTextFile file;
    ASSERT_TRUE(file.Open(first, kWriteTruncate));
    EXPECT_EQ(file.WriteLine("first"), 0);
    ASSERT_TRUE(file.Open(second, kWriteTruncate));
    // The first stream was flushed and closed, so another object can replace its file.
    EXPECT_EQ(ReadBytes(first), "first\r\n");
    EXPECT_EQ(file.WriteLine("second"), 0);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(second), "second\r\n");
}

TEST(CxtTextFileTest, OpenFailureKeepsTheSystemError) {
    TempDir dir;
    CxtTextFile file;
    EXPECT_FALSE(file.Open((dir.Path() / "no" / "such" / "f.txt").string(), kWriteTruncate));
    EXPECT_EQ(file.Status() & 0xFFFF, static_cast<uint32_t>(CXT_E_OPEN));
    EXPECT_EQ(file.Status() >> 16, static_cast<uint32_t>(ENOENT));
    // Opening a folder as a file fails in the open itself: CXT_E_OPEN with a non-zero system code.
    EXPECT_FALSE(file.Open(dir.Str(), kWriteTruncate));  // a folder
    EXPECT_EQ(file.Status() & 0xFFFF, static_cast<uint32_t>(CXT_E_OPEN));
    EXPECT_NE(file.Status() >> 16, 0u);
    EXPECT_FALSE(file.IsOpen());
}

#ifndef _WIN32
// /dev/full opens but refuses every write for lack of space. A small buffered line is accepted,
// and the failure appears at Close as CXT_E_CLOSE. The object drops the stream anyway.
TEST(CxtTextFileTest, FullDeviceFailsAtTheLatestOnClose) {
    CxtTextFile file;
    ASSERT_TRUE(file.Open("/dev/full", kWriteTruncate));
    // The stream buffers small lines, so the error first shows at the close.
    EXPECT_EQ(file.WriteLine("line"), 0);
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_CLOSE));
    EXPECT_FALSE(file.IsOpen());  // forgotten even though the close failed

    // Enough bytes to overflow any stream buffer make WriteLine itself fail.
    ASSERT_TRUE(file.Open("/dev/full", kWriteTruncate));
    // A one-mebibyte line makes WriteLine return 1 itself.
    const std::string big(1 << 20, 'x');
    EXPECT_EQ(file.WriteLine(big), 1);
    file.Close();
}
#endif
}  // namespace
