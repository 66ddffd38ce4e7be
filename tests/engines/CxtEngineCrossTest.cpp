// One table over every engine: a message split anywhere gives the digest of the whole, a
// file gives the digest of the same bytes from its start offset, and the request's text
// source gives what the engine gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CxtHash.h"
#include "EngineAdapters.h"
#include "TempDir.h"

namespace {
class EngineCross : public testing::TestWithParam<EngineAdapter> {};

// Lengths around every block and padding boundary of the first three blocks.
std::vector<size_t> BoundaryLengths(uint32_t block) {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 3 * block + 2; ++n) lengths.push_back(n);
    return lengths;
}

// Splits a message at random places (empty pieces included).
std::vector<std::string_view> RandomPieces(std::string_view message, std::mt19937& random) {
    std::vector<std::string_view> pieces;
    size_t at = 0;
    while (at < message.size()) {
        const size_t room = message.size() - at;
        const size_t n = random() % 4 == 0 ? 0 : 1 + random() % room;
        pieces.push_back(message.substr(at, n));
        at += n;
    }
    pieces.push_back(message.substr(at));
    return pieces;
}

std::string Request(const EngineAdapter& engine, int32_t source, const std::string& input,
                    int64_t offset, bool& ok) {
    CxtHash request = MakeRequest(engine, source, input);
    request.m_offset = offset;
    std::string result;
    ok = request.Compute(result);
    return result;
}

TEST_P(EngineCross, AnySplitGivesTheDigestOfTheWhole) {
    const EngineAdapter& engine = GetParam();
    std::mt19937 random(1234);
    for (size_t length : BoundaryLengths(engine.blockSize)) {
        const std::string message = RandomBytes(length, static_cast<uint32_t>(length));
        const std::string whole = engine.hashPieces({message});
        ASSERT_EQ(whole.size(), 2 * engine.digestSize);
        for (int trial = 0; trial < 3; ++trial) {
            ASSERT_EQ(engine.hashPieces(RandomPieces(message, random)), whole)
                << "length " << length << ", trial " << trial;
        }
        // Byte by byte: every pending count is passed through.
        if (length <= 2 * engine.blockSize + 1) {
            std::vector<std::string_view> bytes;
            for (size_t i = 0; i < length; ++i)
                bytes.push_back(std::string_view(message).substr(i, 1));
            ASSERT_EQ(engine.hashPieces(bytes), whole) << "length " << length << ", byte by byte";
        }
    }
}

TEST_P(EngineCross, TextSourceGivesTheEngineDigest) {
    const EngineAdapter& engine = GetParam();
    for (size_t length :
         {size_t{0}, size_t{1}, size_t{engine.blockSize - 1}, size_t{engine.blockSize},
          size_t{2 * engine.blockSize + 1}, size_t{5000}}) {
        std::string message = RandomBytes(length, 99 + static_cast<uint32_t>(length));
        if (length > 2) message[length / 2] = '\0';  // a byte 0 in the middle
        bool ok = false;
        const std::string text = Request(engine, CXT_SOURCE_TEXT, message, 0, ok);
        EXPECT_TRUE(ok);
        // CRC-32 takes its text up to the first byte 0; the others take the whole text.
        const std::string_view hashed = engine.algorithm == CXT_ALGO_CRC32
                                            ? std::string_view(message.c_str())
                                            : std::string_view(message);
        EXPECT_EQ(text, engine.hashPieces({hashed})) << "length " << length;
    }
}

TEST_P(EngineCross, FileFromAnOffsetGivesTheDigestOfTheRest) {
    const EngineAdapter& engine = GetParam();
    TempDir dir;
    for (size_t size :
         {size_t{0}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{8192}, size_t{10000}}) {
        const std::string bytes = RandomBytes(size, 7 + static_cast<uint32_t>(size));
        const std::string path = dir.Write("f" + std::to_string(size), bytes);
        for (int64_t offset : {int64_t{0}, int64_t{1}, static_cast<int64_t>(size / 2),
                               static_cast<int64_t>(size), static_cast<int64_t>(size) + 100}) {
            const size_t from = std::min(size, static_cast<size_t>(offset));
            bool ok = false;
            const std::string text = Request(engine, CXT_SOURCE_FILE, path, offset, ok);
            EXPECT_TRUE(ok);
            EXPECT_EQ(text, engine.hashPieces({std::string_view(bytes).substr(from)}))
                << "size " << size << ", offset " << offset;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllEngines, EngineCross, testing::ValuesIn(AllEngines()), EngineName);
}  // namespace
