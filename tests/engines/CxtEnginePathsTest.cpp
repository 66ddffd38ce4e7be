// The processor-specific paths against the portable ones they stand in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CxtHashCRC32.h"
#include "CxtHashSHA1.h"
#include "CxtHashSHA2.h"
#include "EngineAdapters.h"

namespace {
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

template <class Word, size_t N, class Fast, class Portable>
void CompareCompressions(size_t blockSize, Fast fast, Portable portable) {
    std::mt19937 random(77);
    // Offsets 1 and 3 put the blocks off any alignment.
    for (size_t count : {1u, 2u, 3u, 7u, 64u}) {
        for (size_t misalign : {0u, 1u, 3u}) {
            const std::string data = RandomBytes(count * blockSize + misalign, random());
            Word a[N], b[N];
            for (size_t i = 0; i < N; ++i) a[i] = b[i] = static_cast<Word>(random());
            fast(a, Bytes(data) + misalign, count);
            portable(b, Bytes(data) + misalign, count);
            ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << count << " blocks, offset " << misalign;
        }
    }
}

TEST(ShaInstructions, Sha1MatchesThePortableCompression) {
    if (!CxtHashSHA1::ShaNiAvailable()) GTEST_SKIP() << "this processor has no SHA instructions";
    CompareCompressions<uint32_t, 5>(64, CxtHashSHA1::CompressShaNi, CxtHashSHA1::CompressPortable);
}

TEST(ShaInstructions, Sha256MatchesThePortableCompression) {
    if (!CxtHashSHA2::ShaNiAvailable()) GTEST_SKIP() << "this processor has no SHA instructions";
    CompareCompressions<uint32_t, 8>(64, CxtHashSHA2::Compress256ShaNi,
                                     CxtHashSHA2::Compress256Portable);
}

// The two-block paths, with odd counts leaving a block to run alone, and the state carried
// from pair to pair.
TEST(VectorSchedule, Sha512PairPathsMatchThePortableCompression) {
    struct Path {
        const char* name;
        void (*compress)(uint64_t*, const unsigned char*, size_t);
        bool available;
    };
    const Path paths[] = {
        {"AVX2 pairs", CxtHashSHA2::Compress512Pairs, CxtHashSHA2::VectorAvailable()},
        {"AVX-512 pairs", CxtHashSHA2::Compress512Avx512, CxtHashSHA2::Avx512Available()},
    };
    int run = 0;
    for (const Path& path : paths) {
        if (!path.available) continue;
        SCOPED_TRACE(path.name);
        CompareCompressions<uint64_t, 8>(128, path.compress, CxtHashSHA2::Compress512Portable);
        ++run;
    }
    if (run == 0) GTEST_SKIP() << "no AVX2 and BMI2 on this processor, or not an x86-64 build";
}

// Whole messages through Update and Final on each forced SHA-384/512 path, fed in one piece
// and in random pieces (so that runs of blocks start on odd and even counts and on the
// pending buffer), against the portable path fed whole.
TEST(VectorSchedule, Sha512MessagesOnEveryPathMatchThePortableOne) {
    struct Path {
        const char* name;
        CxtHashSHA2::Compress512Fn compress;
        bool available;
    };
    const Path paths[] = {
        {"portable", CxtHashSHA2::Compress512Portable, true},
        {"AVX2 pairs", CxtHashSHA2::Compress512Pairs, CxtHashSHA2::VectorAvailable()},
        {"AVX-512 pairs", CxtHashSHA2::Compress512Avx512, CxtHashSHA2::Avx512Available()},
        {"chosen", CxtHashSHA2::Compress512Chosen(), true},
    };
    auto digest = [](CxtHashSHA2::Compress512Fn compress, uint32_t bits, const std::string& data,
                     std::mt19937* pieces) {
        CxtHashSHA2 sha2;
        sha2.m_compress512 = compress;
        EXPECT_EQ(sha2.Init(bits), 0);
        size_t at = 0;
        while (at < data.size()) {
            size_t n = data.size() - at;
            if (pieces != nullptr) n = std::min<size_t>(n, (*pieces)() % 700);
            sha2.Update(data.data() + at, static_cast<uint32_t>(n));
            at += n;
        }
        unsigned char out[CxtHashSHA2::kMaxDigestSize] = {};
        sha2.Final(out);
        return std::string(reinterpret_cast<const char*>(out), bits / 8);
    };
    std::mt19937 random(512);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 520; ++n) lengths.push_back(n);  // every padding case, 0-4 blocks
    for (size_t n : {1023u, 1024u, 1025u, 2047u, 4096u, 16385u, 100000u}) lengths.push_back(n);
    for (uint32_t bits : {384u, 512u}) {
        for (size_t length : lengths) {
            const std::string data = RandomBytes(length, random());
            const std::string expected =
                digest(CxtHashSHA2::Compress512Portable, bits, data, nullptr);
            for (const Path& path : paths) {
                if (!path.available) continue;
                ASSERT_EQ(digest(path.compress, bits, data, nullptr), expected)
                    << path.name << ", SHA-" << bits << ", " << length << " bytes whole";
                ASSERT_EQ(digest(path.compress, bits, data, &random), expected)
                    << path.name << ", SHA-" << bits << ", " << length << " bytes in pieces";
            }
        }
    }
}

// Every length to 300 (each remainder of every fold width, with and without a whole
// wide step), then longer runs up to several of the widest steps plus a remainder, each
// from several offsets so the loads are misaligned.
TEST(Crc32Paths, SlicedAndFoldedEqualTheTableMethod) {
    struct Path {
        const char* name;
        uint32_t (*update)(uint32_t, const unsigned char*, size_t);
        bool available;
    };
    const Path paths[] = {
        {"sliced", CxtHashCRC32::UpdateSliced, true},
        {"clmul", CxtHashCRC32::UpdateClmul, CxtHashCRC32::ClmulAvailable()},
        {"vpclmul512", CxtHashCRC32::UpdateVpclmul512, CxtHashCRC32::Vpclmul512Available()},
        {"chosen", CxtHashCRC32::Update, true},
    };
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
            for (const Path& path : paths) {
                if (!path.available) continue;
                ASSERT_EQ(path.update(start, p, length), expected)
                    << path.name << ", " << length << " bytes at offset " << misalign;
            }
        }
    }
    std::string notRun;
    for (const Path& path : paths) {
        if (!path.available) notRun += std::string(" ") + path.name;
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run on this processor or build:" << notRun;
}
}  // namespace
