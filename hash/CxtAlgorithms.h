// The one table of the algorithms the library computes. The request dispatches through it;
// the command line, the engine tests and the engine benchmark enumerate it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct CxtDriver;

struct CxtAlgorithm {
    int32_t code;         // the request's algorithm code (CXT_ALGO_*)
    const char* name;     // the command line's name
    int32_t sha2Size;     // the request's SHA-2 size this row answers (code 7 only)
    uint32_t digestSize;  // bytes
    uint32_t blockSize;   // bytes the engine compresses at a time
    const CxtDriver* driver;
};

class CxtAlgorithms {
public:
    // Every algorithm, in the order of their codes.
    static std::span<const CxtAlgorithm> All();
    // The row a request's code and SHA-2 size select (the size counts for code 7 only; its
    // size 0 selects a variant with an empty digest), or nullptr for an unknown code or size.
    static const CxtAlgorithm* Find(int32_t code, int32_t sha2Size);
    static const CxtAlgorithm* Find(std::string_view name);
};
