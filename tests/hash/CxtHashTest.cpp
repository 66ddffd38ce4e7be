// The hash request: dispatch, output styles and the failure table.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "CxtHash.h"
#include "HashTestUtil.h"
#include "Md5KnownAnswers.h"
#include "TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

TEST(CxtHash, NewRequestHoldsTheDocumentedDefaults) {
    CxtHash request;
    // A request from the default constructor has empty texts and every number at zero; zero is not
    // a valid algorithm or source, so such a request fails until both are set.
    EXPECT_TRUE(request.m_text.empty());
    EXPECT_TRUE(request.m_fileName.empty());
    EXPECT_EQ(request.m_algorithm, 0);
    EXPECT_EQ(request.m_style, 0);
    EXPECT_EQ(request.m_source, 0);
    EXPECT_EQ(request.m_sha2Size, 0);
    EXPECT_EQ(request.m_offset, 0);
}

TEST(CxtHash, OutputStyles) {
    struct Case {
        int32_t style;
        const char* text;
    };
    // Styles 2 and 4 put a space after every pair of digits, the last one included; styles 3 and 4
    // use upper case.
    const Case cases[] = {
        {1, "900150983cd24fb0d6963f7d28e17f72"},
        {2, "90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72 "},
        {3, "900150983CD24FB0D6963F7D28E17F72"},
        {4, "90 01 50 98 3C D2 4F B0 D6 96 3F 7D 28 E1 7F 72 "},
        // Anything else is plain.
        {0, "900150983cd24fb0d6963f7d28e17f72"},
        {-1, "900150983cd24fb0d6963f7d28e17f72"},
        {5, "900150983cd24fb0d6963f7d28e17f72"},
        {7, "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const Outcome out = HashText(CXT_ALGO_MD5, "abc", c.style);
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(out.text, c.text);
    }
    // Sixteen bytes at three characters each, two digits and a space, make 48.
    EXPECT_EQ(HashText(CXT_ALGO_MD5, "abc", 4).text.size(), 48u);
}

TEST(CxtHash, ApplyStyleOnOddAndEmptyTexts) {
    EXPECT_EQ(CxtHash::ApplyStyle("", 4), "");
    // An odd length leaves the last lone digit without a following space.
    EXPECT_EQ(CxtHash::ApplyStyle("abc", 2), "ab c");
    EXPECT_EQ(CxtHash::ApplyStyle("ffffffff", 2), "ff ff ff ff ");
    // Upper-casing reaches letters beyond hexadecimal, and the space already in the text is kept.
    EXPECT_EQ(CxtHash::ApplyStyle("0a z9", 3), "0A Z9");
}

TEST(CxtHash, DigestTextIsLowerHexHighNibbleFirst) {
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    // Byte 0x0f becomes 0f, high nibble first; a length of zero gives empty text.
    EXPECT_EQ(CxtHash::DigestText(bytes, sizeof bytes), "000fa0ff");
    EXPECT_EQ(CxtHash::DigestText(bytes, 0), "");
}

TEST(CxtHash, UnknownAlgorithmFailsWithEmptyText) {
    TempDir dir;
    const std::string file = dir.Write("f", "abc");
    // Codes 0 and 8 are refused by the table too; each is tried with every source, so neither
    // valid text nor a valid file can rescue an unknown algorithm.
    for (int32_t code : {0, 8, -1, 100}) {
        for (int32_t source : {0, CXT_SOURCE_TEXT, CXT_SOURCE_FILE}) {
            CxtHash request;
            request.m_algorithm = code;
            request.m_source = source;
            request.m_text = "abc";
            request.m_fileName = file;
            request.m_style = 4;
            // Pre-filled so a failure that leaves the old text in place shows up.
            std::string result = "stale";
            EXPECT_FALSE(request.Compute(result)) << code << " " << source;
            EXPECT_EQ(result, "") << code << " " << source;
        }
    }
}

TEST(CxtHash, BadSourcesFailWithEmptyText) {
    TempDir dir;
    const std::string file = dir.Write("f", "abc");
    struct Case {
        const char* what;
        int32_t source;
        std::string fileName;
    };
    // Sources outside the text and file codes fail, as does a file source with no name even though
    // text is set.
    const Case cases[] = {
        {"source 0", 0, file},
        {"source 3", 3, file},
        {"negative source", -2, file},
        {"file source with empty name", CXT_SOURCE_FILE, ""},
    };
    for (const Case& c : cases) {
        CxtHash request;
        request.m_algorithm = CXT_ALGO_MD5;
        request.m_source = c.source;
        request.m_text = "abc";
        request.m_fileName = c.fileName;
        request.m_style = 2;
        std::string result = "stale";
        EXPECT_FALSE(request.Compute(result)) << c.what;
        EXPECT_EQ(result, "") << c.what;
    }
}

TEST(CxtHash, FilesThatCannotBeHashedFail) {
    TempDir dir;
    dir.MakeDir("folder");
    // A missing file, a folder and a path through a missing folder all fail with empty text.
    EXPECT_EQ(HashFile(CXT_ALGO_MD5, (dir.Path() / "missing").string()), (Outcome{false, ""}));
    EXPECT_EQ(HashFile(CXT_ALGO_MD5, (dir.Path() / "folder").string()), (Outcome{false, ""}));
    EXPECT_EQ(HashFile(CXT_ALGO_MD5, (dir.Path() / "missing" / "x").string()),
              (Outcome{false, ""}));
}

#ifndef _WIN32
TEST(CxtHash, FifoFailsWithoutHanging) {
    TempDir dir;
    const std::string fifo = (dir.Path() / "pipe").string();
    // mkfifo returns 0 on success; the pipe has no writer.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Run on another thread so a regression shows as a failure rather than a stuck suite.
    auto outcome = std::async(std::launch::async, [&] { return HashFile(CXT_ALGO_MD5, fifo); });
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "hashing a FIFO blocked";
    EXPECT_EQ(outcome.get(), (Outcome{false, ""}));
}
#endif

TEST(CxtHash, ComputeCanBeRepeatedOnOneRequest) {
    CxtHash request;
    request.m_algorithm = CXT_ALGO_MD5;
    request.m_source = CXT_SOURCE_TEXT;
    request.m_text = "abc";
    std::string first, second;
    EXPECT_TRUE(request.Compute(first));
    EXPECT_TRUE(request.Compute(second));
    EXPECT_EQ(first, kMd5Abc);
    EXPECT_EQ(second, kMd5Abc);
    // Clearing the text makes the next Compute hash the empty message, so nothing from the earlier
    // run carries over.
    request.m_text.clear();
    EXPECT_TRUE(request.Compute(second));
    EXPECT_EQ(second, kMd5Empty);
}

TEST(CxtHash, OffsetsSelectTheTailOfTheFile) {
    TempDir dir;
    const std::string bytes = PatternBytes(10000, 7);
    const std::string file = dir.Write("data", bytes);
    struct Case {
        int64_t offset;
        std::string expectedInput;
    };
    const Case cases[] = {
        {0, bytes},
        {1, bytes.substr(1)},
        {4096, bytes.substr(4096)},
        {5000, bytes.substr(5000)},
        {9999, bytes.substr(9999)},
        {10000, ""},             // at the end: the empty message
        {1 << 20, ""},           // past the end: still the empty message
        {int64_t{5} << 32, ""},  // far past the end, needs the high offset word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Each offset's digest must equal the text digest of the bytes from that offset on.
        const Outcome out = HashFile(CXT_ALGO_MD5, file, c.offset);
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(out.text, HashText(CXT_ALGO_MD5, c.expectedInput).text);
    }
    // A negative offset cannot be reached: the seek fails.
    EXPECT_EQ(HashFile(CXT_ALGO_MD5, file, -1), (Outcome{false, ""}));
    // With style 4 the failure still gives empty text, so no spacing is applied to a failed
    // result.
    EXPECT_EQ(HashFile(CXT_ALGO_MD5, file, -4096, 4), (Outcome{false, ""}));
}

}  // namespace
