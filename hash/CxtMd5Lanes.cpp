#include "CxtMd5Lanes.h"

#include "CxtCpuFeatures.h"
#include "CxtHashMD5.h"

bool CxtMd5Lanes::Runs(unsigned width) {
    switch (width) {
        case 1:
            return true;
#ifdef PAIRVEX_HASH_X86_64
        case 8:
            return CxtCpuFeatures::HasAvx2();
        case 16:
            return CxtCpuFeatures::HasAvx512();
#endif
        default:
            return false;
    }
}

unsigned CxtMd5Lanes::Width() {
    static const unsigned width = Runs(16) ? 16 : Runs(8) ? 8 : 1;
    return width;
}

void CxtMd5Lanes::Compress(State& state, const unsigned char* const* data, size_t blocks,
                           unsigned width) {
    if (blocks == 0) return;
#ifdef PAIRVEX_HASH_X86_64
    if (width == 16) return CompressAvx512(state, data, blocks);
    if (width == 8) return CompressAvx2(state, data, blocks);
#endif
    CompressPortable(state, data, blocks, width);
}

void CxtMd5Lanes::CompressPortable(State& state, const unsigned char* const* data, size_t blocks,
                                   unsigned lanes) {
    // The engine's own compression, reached through Update on whole blocks: nothing is
    // buffered and the count is not read.
    for (unsigned lane = 0; lane < lanes; ++lane) {
        CxtHashMD5 md5{};
        md5.Init();
        for (int w = 0; w < 4; ++w) md5.m_state[w] = state.word[w][lane];
        size_t left = blocks * 64;
        const unsigned char* p = data[lane];
        while (left > 0) {
            const uint32_t piece = left > (1u << 30) ? (1u << 30) : static_cast<uint32_t>(left);
            md5.Update(p, piece);
            p += piece;
            left -= piece;
        }
        for (int w = 0; w < 4; ++w) state.word[w][lane] = md5.m_state[w];
    }
}

#ifndef PAIRVEX_HASH_X86_64
void CxtMd5Lanes::CompressAvx2(State& state, const unsigned char* const* data, size_t blocks) {
    CompressPortable(state, data, blocks, 8);
}
void CxtMd5Lanes::CompressAvx512(State& state, const unsigned char* const* data, size_t blocks) {
    CompressPortable(state, data, blocks, 16);
}
#endif
