/*
 * Dispatches MD5 compression of several independent messages to a vector path by lane count.
 * Paths() lists the built-in rows, Width() and Runs() check them against this processor through
 * CxtPathTable, and Compress runs the row whose width matches. When no runnable row matches, each
 * lane is fed separately through CxtHashMD5's own block compression.
 */
#include "CxtMd5Lanes.h"

#include "CxtHashMD5.h"

std::span<const CxtMd5Lanes::Path> CxtMd5Lanes::Paths() {
    static constexpr Path kPaths[] = {
#ifdef PAIRVEX_HASH_X86_64
        {"avx512", CxtCpuFeatures::kAvx512, 16, &CompressAvx512},
        {"avx2", CxtCpuFeatures::kAvx2, 8, &CompressAvx2},
#endif
        {"portable", 0, 1, &CompressPortable},
    };
    return kPaths;
}

unsigned CxtMd5Lanes::Width() {
    return CxtPathTable::Chosen<&Paths>().width;
}

bool CxtMd5Lanes::Runs(unsigned width) {
    for (const Path& path : Paths()) {
        if (path.width == width && CxtPathTable::Runs(path)) return true;
    }
    return false;
}

void CxtMd5Lanes::Compress(State& state, const unsigned char* const* data, size_t blocks,
                           unsigned width) {
    // Zero blocks leave every lane's state untouched, whichever path would have run.
    if (blocks == 0) return;
    for (const Path& path : Paths()) {
        if (path.width == width && CxtPathTable::Runs(path)) return path.run(state, data, blocks);
    }
    // Reached for a width no runnable row has, e.g. 3, or 16 on a processor without AVX-512.
    CompressLanes(state, data, blocks, width);
}

void CxtMd5Lanes::CompressPortable(State& state, const unsigned char* const* data, size_t blocks) {
    CompressLanes(state, data, blocks, 1);
}

void CxtMd5Lanes::CompressLanes(State& state, const unsigned char* const* data, size_t blocks,
                                unsigned lanes) {
    // The engine's own compression, reached through Update on whole blocks: nothing is
    // buffered and the count is not read.
    for (unsigned lane = 0; lane < lanes; ++lane) {
        CxtHashMD5 md5{};
        md5.Init();
        // Init only readies the engine; the lane's saved A..D then replace its starting words.
        for (int w = 0; w < 4; ++w) md5.m_state[w] = state.word[w][lane];
        size_t left = blocks * 64;
        const unsigned char* p = data[lane];
        while (left > 0) {
            // Update takes a 32-bit length, so a lane is fed in pieces of at most 1 GiB: 3 GiB of
            // blocks goes as three calls.
            const uint32_t piece = left > (1u << 30) ? (1u << 30) : static_cast<uint32_t>(left);
            md5.Update(p, piece);
            p += piece;
            left -= piece;
        }
        for (int w = 0; w < 4; ++w) state.word[w][lane] = md5.m_state[w];
    }
}
