// SHA-512 in pairs (CxtSha512Pairs.h) on AVX2; this file alone is built with AVX2 and BMI2
// (hash/CMakeLists.txt), and its row of CxtHashSHA2's SHA-512 path table needs them.
#include "CxtHashSHA2.h"
#include "CxtSha512Pairs.h"

namespace {
struct SigmaAvx2 {
    static __m256i Rotr(__m256i x, int n) {
        return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
    }
    // Rotating a word by 8 moves whole bytes: one shuffle.
    static __m256i Small0(__m256i x) {
        const __m256i rotr8 = _mm256_set_epi64x(0x080f0e0d0c0b0a09LL, 0x0007060504030201LL,
                                                0x080f0e0d0c0b0a09LL, 0x0007060504030201LL);
        return _mm256_xor_si256(_mm256_xor_si256(Rotr(x, 1), _mm256_shuffle_epi8(x, rotr8)),
                                _mm256_srli_epi64(x, 7));
    }
    static __m256i Small1(__m256i x) {
        return _mm256_xor_si256(_mm256_xor_si256(Rotr(x, 19), Rotr(x, 61)),
                                _mm256_srli_epi64(x, 6));
    }
};
}  // namespace

void CxtHashSHA2::Compress512Avx2(uint64_t* state, const unsigned char* blocks, size_t count) {
    CompressPairs<SigmaAvx2>(state, blocks, count);
}
