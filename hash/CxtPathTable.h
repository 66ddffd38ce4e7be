// The one way the library picks a processor-specific path. Each operation that has such paths
// (the CRC-32 update; the SHA-1, SHA-256 and SHA-512 compressions; the MD5 lanes) lists the
// paths built into this program in one table, best first, each row with the processor features
// it needs (CxtCpuFeatures) and its function; the last row is portable and needs none. A path
// this architecture does not build is simply not listed.
//
// The best row this processor runs is chosen once, at the operation's first use rather than at
// start-up: a function-local static is initialised exactly once even when threads reach it
// together, and no start-up order is involved (a static object of another file that hashes
// while it is built still finds its path chosen).
#pragma once

#include <cstdint>
#include <span>

#include "CxtCpuFeatures.h"

// One row: the name tests and benchmarks show, the features the path needs, its function.
template <class Fn>
struct CxtPath {
    const char* name;
    uint32_t needs;
    Fn run;
};

class CxtPathTable {
public:
    // The first row whose needs are all among the present features; the last row if none is
    // (it needs nothing in a well-formed table).
    template <class Path>
    static const Path& Best(std::span<const Path> paths, uint32_t present) {
        for (const Path& path : paths) {
            if ((path.needs & present) == path.needs) return path;
        }
        return paths.back();
    }

    // Whether this processor runs the row.
    template <class Path>
    static bool Runs(const Path& path) {
        return CxtCpuFeatures::Has(path.needs);
    }

    // The best row this processor runs of the table kPaths() lists, chosen at the first call.
    template <auto kPaths>
    static const auto& Chosen() {
        static const auto& chosen = Best(kPaths(), CxtCpuFeatures::Present());
        return chosen;
    }
};
