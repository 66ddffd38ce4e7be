/*
 * Builds one adapter for each row of CxtAlgorithms::All(), made on first call and then reused.
 * Each adapter hashes its pieces through that row's driver and returns hex text, and the file also
 * makes seeded random test bytes.
 */
#include "EngineAdapters.h"

#include <random>

#include "CxtAlgorithms.h"
#include "CxtDriver.h"
#include "CxtHash.h"

namespace {
// Raises only ASCII a to z; every other byte passes through.
std::string UpperName(const char* name) {
    std::string upper(name);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Every row of the library's table, through its driver.
std::vector<EngineAdapter> MakeEngines() {
    std::vector<EngineAdapter> engines;
    for (const CxtAlgorithm& row : CxtAlgorithms::All()) {
        const CxtAlgorithm* algorithm = &row;
        engines.push_back({UpperName(row.name), row.code, row.sha2Size, row.blockSize,
                           row.digestSize,
                           [algorithm](const std::vector<std::string_view>& pieces) {
                               // Zeroed and sized to the largest digest; only digestSize bytes are
                               // turned into text.
                               unsigned char digest[CXT_MAX_DIGEST] = {};
                               algorithm->driver->hashPieces(pieces, digest);
                               return CxtHash::DigestText(digest, algorithm->digestSize);
                           },
                           algorithm});
    }
    return engines;
}
}  // namespace

const std::vector<EngineAdapter>& AllEngines() {
    static const std::vector<EngineAdapter> engines = MakeEngines();
    return engines;
}

std::string RandomBytes(size_t length, uint32_t seed) {
    // A fixed seed gives the same bytes on every run, and each byte is the low 8 bits of one draw.
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}
