// Small helpers shared by the hashing tests.
#pragma once

#include <cstdint>
#include <string>

#include "CxtHash.h"
#include "HashRequest.h"

// Deterministic bytes that differ from block to block.
inline std::string PatternBytes(size_t length, unsigned seed = 0) {
    // Each byte is the low 8 bits of the state after one xorshift step (shifts 13, 17, 5), so the
    // same length and seed always give the same bytes, and another seed starts from another state.
    std::string bytes(length, '\0');
    uint32_t x = 2463534242u + seed;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

// Pairs what Compute returned with the text it wrote; the defaulted == lets a test compare both at
// once.
struct Outcome {
    bool ok;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

// HashText and HashFile differ only in the source kind and, for files, the start offset.
inline Outcome HashText(int32_t algorithm, const std::string& text, int32_t style = 1) {
    CxtHash request = HashRequest::Make(algorithm, 0, CXT_SOURCE_TEXT, text, style);
    Outcome out{};
    out.ok = request.Compute(out.text);
    return out;
}

inline Outcome HashFile(int32_t algorithm, const std::string& path, int64_t offset = 0,
                        int32_t style = 1) {
    CxtHash request = HashRequest::Make(algorithm, 0, CXT_SOURCE_FILE, path, style, offset);
    Outcome out{};
    out.ok = request.Compute(out.text);
    return out;
}

// googletest finds this overload and prints a failing Outcome as, for example, false "".
inline void PrintTo(const Outcome& o, std::ostream* os) {
    *os << (o.ok ? "true" : "false") << " \"" << o.text << "\"";
}
