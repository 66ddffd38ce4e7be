// What the request layer and every caller that enumerates the algorithms use of an engine: a
// message given as pieces in memory or pulled piece by piece from a source (CxtFileHash reads a
// file that way), and the request rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "CxtByteSource.h"

struct CxtAlgorithm;

// A request's input, as the request holds it.
struct CxtInput {
    int32_t source;
    const std::string& text;
    const std::string& fileName;
    int64_t offset;
};

// The largest digest of any algorithm, in bytes.
inline constexpr size_t CXT_MAX_DIGEST = 64;

struct CxtDriver {
    // Hashes the pieces, joined, as one message (bytes of value 0 included) into digest.
    void (*hashPieces)(std::span<const std::string_view> pieces, unsigned char* digest);
    // Hashes the message the source hands out, to its end, into digest. False when the source
    // fails part-way: nothing is then written to digest, and the engine is dropped unfinished.
    bool (*hashSource)(CxtByteSource& source, unsigned char* digest);
    // A request's status and unstyled digest text.
    int32_t (*compute)(const CxtAlgorithm& algorithm, const CxtInput& input, std::string& text);
};

// Each byte as two lower-case hexadecimal digits, high nibble first.
std::string CxtDigestText(const unsigned char* digest, size_t length);

// The request rules most algorithms share: a text is hashed whole; a file source goes through
// CxtFileHash; anything else, or a failed file, gives CXT_E_HASH and an empty text.
int32_t CxtDriveRequest(const CxtAlgorithm& algorithm, const CxtInput& input, std::string& text);

// The driver of an engine with Init, Update(data, uint32_t length) and Final(digest).
template <class Engine>
struct CxtEngineDriver {
    static void HashPieces(std::span<const std::string_view> pieces, unsigned char* digest) {
        Engine engine{};
        engine.Init();
        for (std::string_view piece : pieces) {
            // Updates take 32-bit lengths: a longer piece goes in parts.
            while (!piece.empty()) {
                const size_t part = piece.size() > 0x40000000u ? 0x40000000u : piece.size();
                engine.Update(piece.data(), static_cast<uint32_t>(part));
                piece.remove_prefix(part);
            }
        }
        engine.Final(digest);
    }
    static bool HashSource(CxtByteSource& source, unsigned char* digest) {
        Engine engine{};
        engine.Init();
        for (;;) {
            const unsigned char* data = nullptr;
            uint32_t length = 0;
            if (!source.Next(data, length)) return false;
            if (length == 0) break;
            engine.Update(data, length);
        }
        engine.Final(digest);
        return true;
    }
    static constexpr CxtDriver kDriver = {&HashPieces, &HashSource, &CxtDriveRequest};
};
