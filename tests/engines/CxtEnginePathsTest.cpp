// The processor-specific paths against the portable ones they stand in for: every row of each
// operation's path table that this processor runs, with no path named here, so a row added to
// a table is tested as it is listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "CxtHashCRC32.h"
#include "CxtHashSHA1.h"
#include "CxtHashSHA2.h"
#include "CxtPathTable.h"
#include "EngineAdapters.h"

namespace {
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The rows before the last, the portable one, that this processor runs.
template <class Path>
std::vector<const Path*> FastRowsRun(std::span<const Path> paths) {
    std::vector<const Path*> run;
    for (const Path& path : paths.first(paths.size() - 1)) {
        if (CxtPathTable::Runs(path)) run.push_back(&path);
    }
    return run;
}

// Says which rows were left out: none on a processor with every feature, all but the portable
// one where this architecture builds no other.
template <class Path>
void NoteRowsNotRun(std::span<const Path> paths) {
    std::string notRun;
    for (const Path& path : paths) {
        if (!CxtPathTable::Runs(path)) notRun += std::string(" ") + path.name;
    }
    if (!notRun.empty()) testing::Test::RecordProperty("not_run_on_this_processor", notRun);
}

template <class Word, size_t N, class Path>
void CompareCompressions(size_t blockSize, std::span<const Path> paths) {
    const Path& portable = paths.back();
    ASSERT_EQ(portable.needs, 0u) << "the last row must be the portable one";
    const std::vector<const Path*> fast = FastRowsRun(paths);
    NoteRowsNotRun(paths);
    if (fast.empty()) GTEST_SKIP() << "no path but the portable one runs in this build here";
    std::mt19937 random(77);
    for (const Path* path : fast) {
        SCOPED_TRACE(path->name);
        // Offsets 1 and 3 put the blocks off any alignment.
        for (size_t count : {1u, 2u, 3u, 7u, 64u}) {
            for (size_t misalign : {0u, 1u, 3u}) {
                const std::string data = RandomBytes(count * blockSize + misalign, random());
                Word a[N], b[N];
                for (size_t i = 0; i < N; ++i) a[i] = b[i] = static_cast<Word>(random());
                path->run(a, Bytes(data) + misalign, count);
                portable.run(b, Bytes(data) + misalign, count);
                ASSERT_EQ(std::memcmp(a, b, sizeof a), 0)
                    << count << " blocks, offset " << misalign;
            }
        }
    }
}

TEST(CompressPaths, Sha1RowsMatchThePortableCompression) {
    CompareCompressions<uint32_t, 5>(64, CxtHashSHA1::CompressPaths());
}

TEST(CompressPaths, Sha256RowsMatchThePortableCompression) {
    CompareCompressions<uint32_t, 8>(64, CxtHashSHA2::Compress256Paths());
}

// The two-block paths among them with odd counts leaving a block to run alone, and the state
// carried from pair to pair.
TEST(CompressPaths, Sha512RowsMatchThePortableCompression) {
    CompareCompressions<uint64_t, 8>(128, CxtHashSHA2::Compress512Paths());
}

// Whole messages through Update and Final on each row of a table put in the engine's place
// (nullptr: the engine as constructed, on the chosen row), fed in one piece and in random
// pieces (so that runs of blocks start on odd and even counts and on the pending buffer),
// against the portable row fed whole; the portable row itself in pieces.
template <class Path>
void CompareMessages(
    std::span<const Path> paths,
    const std::function<std::string(const Path*, const std::string&, std::mt19937*)>& digest) {
    const Path& portable = paths.back();
    ASSERT_EQ(portable.needs, 0u) << "the last row must be the portable one";
    std::vector<const Path*> rows = FastRowsRun(paths);
    rows.push_back(&portable);
    rows.push_back(nullptr);
    std::mt19937 random(512);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 520; ++n) lengths.push_back(n);  // every padding case, 4+ blocks
    for (size_t n : {1023u, 1024u, 1025u, 2047u, 4096u, 16385u, 100000u}) lengths.push_back(n);
    for (size_t length : lengths) {
        const std::string data = RandomBytes(length, random());
        const std::string expected = digest(&portable, data, nullptr);
        for (const Path* row : rows) {
            const char* name = row ? row->name : "chosen";
            if (row != &portable) {
                ASSERT_EQ(digest(row, data, nullptr), expected)
                    << name << ", " << length << " whole";
            }
            ASSERT_EQ(digest(row, data, &random), expected)
                << name << ", " << length << " bytes in pieces";
        }
    }
}

template <class Engine>
void Feed(Engine& engine, const std::string& data, std::mt19937* pieces) {
    size_t at = 0;
    while (at < data.size()) {
        size_t n = data.size() - at;
        if (pieces != nullptr) n = std::min<size_t>(n, (*pieces)() % 700);
        engine.Update(data.data() + at, static_cast<uint32_t>(n));
        at += n;
    }
}

TEST(MessagePaths, Sha1MessagesOnEveryRowMatchThePortableOne) {
    CompareMessages<CxtHashSHA1::Path>(
        CxtHashSHA1::CompressPaths(),
        [](const CxtHashSHA1::Path* row, const std::string& data, std::mt19937* pieces) {
            CxtHashSHA1 sha1;
            if (row != nullptr) sha1.m_compress = row->run;
            sha1.Init();
            Feed(sha1, data, pieces);
            unsigned char out[CxtHashSHA1::kDigestSize] = {};
            sha1.Final(out);
            return std::string(reinterpret_cast<const char*>(out), sizeof out);
        });
}

TEST(MessagePaths, Sha256MessagesOnEveryRowMatchThePortableOne) {
    CompareMessages<CxtHashSHA2::Path256>(
        CxtHashSHA2::Compress256Paths(),
        [](const CxtHashSHA2::Path256* row, const std::string& data, std::mt19937* pieces) {
            CxtHashSHA2 sha2;
            if (row != nullptr) sha2.m_compress256 = row->run;
            EXPECT_EQ(sha2.Init(256), 0);
            Feed(sha2, data, pieces);
            unsigned char out[32] = {};
            sha2.Final(out);
            return std::string(reinterpret_cast<const char*>(out), sizeof out);
        });
}

TEST(MessagePaths, Sha384And512MessagesOnEveryRowMatchThePortableOne) {
    for (uint32_t bits : {384u, 512u}) {
        SCOPED_TRACE(bits);
        CompareMessages<CxtHashSHA2::Path512>(
            CxtHashSHA2::Compress512Paths(),
            [bits](const CxtHashSHA2::Path512* row, const std::string& data, std::mt19937* pieces) {
                CxtHashSHA2 sha2;
                if (row != nullptr) sha2.m_compress512 = row->run;
                EXPECT_EQ(sha2.Init(bits), 0);
                Feed(sha2, data, pieces);
                unsigned char out[CxtHashSHA2::kMaxDigestSize] = {};
                sha2.Final(out);
                return std::string(reinterpret_cast<const char*>(out), bits / 8);
            });
    }
}

// Every row against the table method, and Update on the chosen row. Every length to 300
// (each remainder of every fold width, with and without a whole wide step), then longer runs
// up to several of the widest steps plus a remainder, each from several offsets so the loads
// are misaligned.
TEST(UpdatePaths, Crc32RowsEqualTheTableMethod) {
    const std::span<const CxtHashCRC32::Path> paths = CxtHashCRC32::UpdatePaths();
    ASSERT_EQ(paths.back().needs, 0u) << "the last row must be the portable one";
    std::vector<CxtHashCRC32::Path> rows;
    for (const CxtHashCRC32::Path& path : paths) {
        if (CxtPathTable::Runs(path)) rows.push_back(path);
    }
    rows.push_back({"chosen", 0, &CxtHashCRC32::Update});
    NoteRowsNotRun(paths);
    std::mt19937 random(3);
    const std::string data = RandomBytes(70000, 11);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n = 301; n <= 1100; n += 37) lengths.push_back(n);
    for (size_t n : {1023u, 1024u, 1039u, 4096u, 4111u, 65536u, 65551u, 69000u}) {
        lengths.push_back(n);
    }
    for (size_t length : lengths) {
        for (size_t misalign : {0u, 1u, 5u, 17u, 63u}) {
            if (misalign + length > data.size()) continue;
            const uint32_t start = random();
            const unsigned char* p = Bytes(data) + misalign;
            const uint32_t expected = CxtHashCRC32::UpdateBytewise(start, p, length);
            for (const CxtHashCRC32::Path& row : rows) {
                ASSERT_EQ(row.run(start, p, length), expected)
                    << row.name << ", " << length << " bytes at offset " << misalign;
            }
        }
    }
}
}  // namespace
