// MD5 compression of several independent messages at once, one per vector lane: one
// message cannot go faster than its chain of dependent steps, several side by side can.
// The width is chosen at run time from the processor: 16 lanes with AVX-512, 8 with AVX2,
// else 1 (the portable compression, lane by lane), the reference the others are tested
// against.
#pragma once

#include <cstddef>
#include <cstdint>

class CxtMd5Lanes {
public:
    static constexpr unsigned kMaxLanes = 16;

    // The states of up to kMaxLanes messages: word[0..3][lane] are A, B, C, D.
    struct State {
        alignas(64) uint32_t word[4][kMaxLanes];
    };

    // The widest path this processor runs.
    static unsigned Width();
    // The widths built into this program, widest first (for tests: each is compared with
    // width 1 where the processor runs it).
    static bool Runs(unsigned width);

    // Advances lanes 0..width-1 by `blocks` 64-byte blocks each, lane i reading from
    // data[i]. width must be one Runs accepts.
    static void Compress(State& state, const unsigned char* const* data, size_t blocks,
                         unsigned width);

private:
    static void CompressPortable(State& state, const unsigned char* const* data, size_t blocks,
                                 unsigned lanes);
    static void CompressAvx2(State& state, const unsigned char* const* data, size_t blocks);
    static void CompressAvx512(State& state, const unsigned char* const* data, size_t blocks);
};
