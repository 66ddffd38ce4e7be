// What each algorithm gives back when it cannot hash, the output styles on every digest
// length, and the file routine's failures: the open, the seek, a read part-way, the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "CxtAlgorithms.h"
#include "CxtDriver.h"
#include "CxtFileHash.h"
#include "CxtHash.h"
#include "EngineAdapters.h"
#include "FailingFile.h"
#include "TempDir.h"

namespace {
class EngineFailure : public testing::TestWithParam<EngineAdapter> {
protected:
    bool IsCrc() const { return GetParam().algorithm == CXT_ALGO_CRC32; }
};

TEST_P(EngineFailure, BadSourceKind) {
    for (int32_t source : {0, 3, -1}) {
        CxtHash request = MakeRequest(GetParam(), source, "abc");
        std::string result = "stale";
        EXPECT_FALSE(request.Compute(result));
        // CRC-32 prints its untouched register; the drivers give an empty text.
        EXPECT_EQ(result, IsCrc() ? "ffffffff" : "") << "source " << source;
    }
}

TEST_P(EngineFailure, FileThatCannotBeHashed) {
    TempDir dir;
    const std::string file = dir.Write("data", std::string(100, 'x'));
    struct Case {
        std::string name;
        int64_t offset;
    };
    const std::vector<Case> cases = {
        {"", 0},                      // no name
        {dir.Str() + "/missing", 0},  // no such file
        {dir.MakeDir("folder"), 0},   // a folder
        {file, -1},                   // a negative offset fails the seek
    };
    for (const Case& c : cases) {
        CxtHash request = MakeRequest(GetParam(), CXT_SOURCE_FILE, c.name);
        request.m_offset = c.offset;
        std::string result = "stale";
        EXPECT_FALSE(request.Compute(result)) << c.name;
        // CRC-32 complements the start value whatever failed.
        EXPECT_EQ(result, IsCrc() ? "00000000" : "") << c.name << " at " << c.offset;
    }
}

// The file routine each request and caller goes through: every way a file can fail (the
// open, the seek, a read part-way) gives CXT_E_HASH, writes no digest byte and leaves the
// file closed, whatever the close then answers.
TEST_P(EngineFailure, FileRoutineFailsWholeAndWritesNothing) {
    const EngineAdapter& engine = GetParam();
    TempDir dir;
    const std::string path = dir.Write("data", RandomBytes(10000, 5));
    struct Case {
        const char* what;
        std::string name;
        int64_t offset;
        uint32_t failAfter;  // bytes read before reads fail
        bool failClose;
    };
    const std::vector<Case> cases = {
        {"no name", "", 0, 20000, false},
        {"no such file", dir.Str() + "/missing", 0, 20000, false},
        {"a folder", dir.MakeDir("folder"), 0, 20000, false},
        {"a negative offset fails the seek", path, -1, 20000, false},
        {"the seek fails, then the close", path, -4096, 20000, true},
        {"the first read fails", path, 0, 0, false},
        {"a read fails after 100 bytes", path, 0, 100, false},
        {"a read fails after a whole piece", path, 0, 4096, false},
        {"a read fails before the last byte", path, 0, 9999, false},
        {"a read fails past the offset", path, 5000, 100, false},
        {"a read fails, then the close", path, 0, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingFile file(c.failAfter, c.failClose);
        unsigned char digest[CXT_MAX_DIGEST];
        std::memset(digest, 0xA5, sizeof digest);
        EXPECT_EQ(CxtFileHash::Hash(*engine.row, file, c.name, c.offset, digest), CXT_E_HASH);
        EXPECT_EQ(static_cast<size_t>(std::count(std::begin(digest), std::end(digest), 0xA5)),
                  CXT_MAX_DIGEST);
        EXPECT_FALSE(file.IsOpen());
    }
}

// Read to its end, the same file gives the digest of its bytes, once the failures above are
// past (no engine state outlives a failed file) and when the close fails (every byte was
// read); the file goes back to the system once.
TEST_P(EngineFailure, FileRoutineDigestStandsWhenOnlyTheCloseFails) {
    const EngineAdapter& engine = GetParam();
    TempDir dir;
    const std::string bytes = RandomBytes(10000, 5);
    const std::string path = dir.Write("data", bytes);
    for (bool failClose : {false, true}) {
        SCOPED_TRACE(failClose ? "the close fails" : "the close succeeds");
        FailingFile failing(100);
        unsigned char digest[CXT_MAX_DIGEST] = {};
        ASSERT_EQ(CxtFileHash::Hash(*engine.row, failing, path, 0, digest), CXT_E_HASH);
        FailingFile file(20000, failClose);
        EXPECT_EQ(CxtFileHash::Hash(*engine.row, file, path, 0, digest), CXT_OK);
        EXPECT_EQ(CxtHash::DigestText(digest, engine.digestSize), engine.hashPieces({bytes}));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.SystemCloses(), 1);
    }
}

std::string Spaced(const std::string& text) {
    std::string spaced;
    for (size_t i = 0; i < text.size(); i += 2) spaced += text.substr(i, 2) + " ";
    return spaced;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST_P(EngineFailure, OutputStylesOnTheDigestLength) {
    const EngineAdapter& engine = GetParam();
    CxtHash request = MakeRequest(engine, CXT_SOURCE_TEXT, "The quick brown fox");
    std::string plain;
    request.m_style = CXT_STYLE_PLAIN;
    ASSERT_TRUE(request.Compute(plain));
    ASSERT_EQ(plain.size(), 2 * engine.digestSize);
    ASSERT_NE(plain.find_first_of("abcdef"), std::string::npos) << "no letter to case";
    struct Case {
        int32_t style;
        std::string expected;
    };
    for (const Case& c :
         {Case{CXT_STYLE_SPACED, Spaced(plain)}, Case{CXT_STYLE_UPPER, Upper(plain)},
          Case{CXT_STYLE_UPPER_SPACED, Upper(Spaced(plain))}, Case{0, plain}, Case{5, plain},
          Case{-3, plain}}) {
        request.m_style = c.style;
        std::string result;
        EXPECT_TRUE(request.Compute(result));
        EXPECT_EQ(result, c.expected) << "style " << c.style;
    }
    EXPECT_EQ(Spaced(plain).size(), 3 * engine.digestSize);
}

INSTANTIATE_TEST_SUITE_P(AllEngines, EngineFailure, testing::ValuesIn(AllEngines()), EngineName);

CxtHash Sha2Request(int32_t sha2Size, int32_t source, const std::string& input) {
    return HashRequest::Make(CXT_ALGO_SHA2, sha2Size, source, input);
}

TEST(Sha2Size, ZeroSelectsNoVariantYetSucceeds) {
    TempDir dir;
    const std::string file = dir.Write("data", "abc");
    std::string result = "stale";
    CxtHash text = Sha2Request(0, CXT_SOURCE_TEXT, "abc");
    EXPECT_TRUE(text.Compute(result));
    EXPECT_EQ(result, "");

    result = "stale";
    CxtHash existing = Sha2Request(0, CXT_SOURCE_FILE, file);
    EXPECT_TRUE(existing.Compute(result));
    EXPECT_EQ(result, "");

    result = "stale";
    CxtHash missing = Sha2Request(0, CXT_SOURCE_FILE, dir.Str() + "/missing");
    EXPECT_FALSE(missing.Compute(result));
    EXPECT_EQ(result, "");

    // The file is still read through to its end: a read error fails it, and no digest
    // byte is written either way.
    for (uint32_t failAfter : {1u, 100u}) {
        FailingFile failing(failAfter);
        unsigned char digest[4] = {0xA5, 0xA5, 0xA5, 0xA5};
        EXPECT_EQ(
            CxtFileHash::Hash(*CxtAlgorithms::Find(CXT_ALGO_SHA2, 0), failing, file, 0, digest),
            failAfter < 3 ? CXT_E_HASH : CXT_OK);
        EXPECT_EQ(digest[0], 0xA5);
    }
}

TEST(Sha2Size, OutsideTheTableIsRefused) {
    TempDir dir;
    const std::string file = dir.Write("data", "abc");
    for (int32_t size : {-1, 4, 100}) {
        for (int32_t source : {CXT_SOURCE_TEXT, CXT_SOURCE_FILE}) {
            CxtHash request = Sha2Request(size, source, source == CXT_SOURCE_TEXT ? "abc" : file);
            std::string result = "stale";
            EXPECT_FALSE(request.Compute(result)) << "size " << size << ", source " << source;
            EXPECT_EQ(result, "");
        }
    }
}

TEST(Sha2Size, IndexPicksTheVariant) {
    const std::vector<std::pair<int32_t, size_t>> sizes = {{1, 64}, {2, 96}, {3, 128}};
    for (const auto& [index, characters] : sizes) {
        CxtHash request = Sha2Request(index, CXT_SOURCE_TEXT, "abc");
        std::string result;
        EXPECT_TRUE(request.Compute(result));
        EXPECT_EQ(result.size(), characters) << "index " << index;
    }
}
}  // namespace
