// The processor-specific paths against the portable ones they stand in for.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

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

TEST(VectorSchedule, Sha512MatchesThePortableCompression) {
    if (!CxtHashSHA2::VectorAvailable()) {
        GTEST_SKIP() << "no AVX2 and BMI2 on this processor, or not an x86-64 build";
    }
    CompareCompressions<uint64_t, 8>(128, CxtHashSHA2::Compress512Vector,
                                     CxtHashSHA2::Compress512Portable);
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

TEST(Crc32Paths, SlicedAndFoldedEqualTheTableMethod) {
    std::mt19937 random(3);
    const std::string data = RandomBytes(5000, 11);
    const bool clmul = CxtHashCRC32::ClmulAvailable();
    for (size_t length = 0; length <= 1100; length += length < 300 ? 1 : 37) {
        for (size_t misalign : {0u, 5u}) {
            const uint32_t start = random();
            const unsigned char* p = Bytes(data) + misalign;
            const uint32_t expected = CxtHashCRC32::UpdateBytewise(start, p, length);
            ASSERT_EQ(CxtHashCRC32::UpdateSliced(start, p, length), expected) << length;
            if (clmul) {
                ASSERT_EQ(CxtHashCRC32::UpdateClmul(start, p, length), expected) << length;
            }
            ASSERT_EQ(CxtHashCRC32::Update(start, p, length), expected) << length;
        }
    }
    if (!clmul) GTEST_SKIP() << "this processor has no carry-less multiply; folding not run";
}
}  // namespace
