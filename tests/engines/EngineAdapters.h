// Every engine behind one small face for the table-driven tests: hash a message given as
// pieces (Init, one Update per piece, Final); its row of the algorithm table for the file
// routine (CxtFileHash).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "CxtAlgorithms.h"
#include "CxtHash.h"
#include "HashRequest.h"

struct EngineAdapter {
    std::string name;
    int32_t algorithm;  // request code
    int32_t sha2Size;   // read by code 7 only
    uint32_t blockSize;
    uint32_t digestSize;
    // The digest text of the pieces joined.
    std::function<std::string(const std::vector<std::string_view>&)> hashPieces;
    const CxtAlgorithm* row;
};

const std::vector<EngineAdapter>& AllEngines();

inline std::string EngineName(const testing::TestParamInfo<EngineAdapter>& info) {
    return info.param.name;
}

// Random bytes of every value, 0 included.
std::string RandomBytes(size_t length, uint32_t seed);

// A plain-style request for an engine's algorithm over a text or a file.
inline CxtHash MakeRequest(const EngineAdapter& engine, int32_t source, const std::string& input) {
    return HashRequest::Make(engine.algorithm, engine.sha2Size, source, input);
}
