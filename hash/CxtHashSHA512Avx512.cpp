// SHA-512 in pairs (CxtSha512Pairs.h) with AVX-512 rotates; this file alone is built with
// AVX-512 F and VL (hash/CMakeLists.txt), and its row of CxtHashSHA2's SHA-512 path table
// needs them.
#include "CxtHashSHA2.h"
#include "CxtSha512Pairs.h"

namespace {
// AVX-512 rotates each word in one instruction and merges three terms in one more.
struct SigmaAvx512 {
    static __m256i Small0(__m256i x) {
        return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 1), _mm256_ror_epi64(x, 8),
                                         _mm256_srli_epi64(x, 7), 0x96);
    }
    static __m256i Small1(__m256i x) {
        return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 19), _mm256_ror_epi64(x, 61),
                                         _mm256_srli_epi64(x, 6), 0x96);
    }
};
}  // namespace

void CxtHashSHA2::Compress512Avx512(uint64_t* state, const unsigned char* blocks, size_t count) {
    CompressPairs<SigmaAvx512>(state, blocks, count);
}
