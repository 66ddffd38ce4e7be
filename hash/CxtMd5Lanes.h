// MD5 compression of several independent messages at once, one per vector lane: one
// message cannot go faster than its chain of dependent steps, several side by side can.
// The paths, one per width, are a table of CxtPathTable: 16 lanes with AVX-512, 8 with AVX2
// (x86-64 builds), and 1 (the portable compression, lane by lane), the reference the others
// are tested against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "CxtPathTable.h"

class CxtMd5Lanes {
public:
    static constexpr unsigned kMaxLanes = 16;

    // The states of up to kMaxLanes messages: word[0..3][lane] are A, B, C, D.
    struct State {
        alignas(64) uint32_t word[4][kMaxLanes];
    };

    // Advances lanes 0..width-1 of state by `blocks` 64-byte blocks each, lane i reading from
    // data[i], where width is the path's.
    using CompressFn = void (*)(State& state, const unsigned char* const* data, size_t blocks);
    // A row of the table: a CxtPath with the number of lanes the path takes.
    struct Path {
        const char* name;
        uint32_t needs;
        unsigned width;
        CompressFn run;
    };

    // The paths built into this program, widest (best) first; the last is portable.
    static std::span<const Path> Paths();
    // The widest width this processor runs: the chosen path's.
    static unsigned Width();
    // Whether this processor runs a path of this width.
    static bool Runs(unsigned width);

    // Advances lanes 0..width-1 by `blocks` 64-byte blocks each, lane i reading from data[i],
    // through the path of that width. width should be one Runs accepts; any other (up to
    // kMaxLanes) goes lane by lane through the portable compression.
    static void Compress(State& state, const unsigned char* const* data, size_t blocks,
                         unsigned width);

private:
    static void CompressLanes(State& state, const unsigned char* const* data, size_t blocks,
                              unsigned lanes);
    static void CompressPortable(State& state, const unsigned char* const* data, size_t blocks);
    // CxtMd5LanesAvx2.cpp and CxtMd5LanesAvx512.cpp, built for x86-64 only.
    static void CompressAvx2(State& state, const unsigned char* const* data, size_t blocks);
    static void CompressAvx512(State& state, const unsigned char* const* data, size_t blocks);
};
