// One hash request: which algorithm, over which input (a text, or a file from a start
// offset to its end), and in which hexadecimal style the digest is wanted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CxtDefs.h"

class CxtHash {
public:
    std::string m_text;      // input when m_source is CXT_SOURCE_TEXT
    std::string m_fileName;  // input when m_source is CXT_SOURCE_FILE, passed on unchanged
    int32_t m_algorithm = 0;
    int32_t m_style = 0;
    int32_t m_source = 0;
    int32_t m_sha2Size = 0;  // 1..3: SHA-256, SHA-384, SHA-512; 0 selects none
    int64_t m_offset = 0;    // where reading starts; reading always runs to the end

    // Fills result in every case and returns true exactly when the computation succeeded.
    bool Compute(std::string& result);

    // Each byte as two lower-case hexadecimal digits, high nibble first.
    static std::string DigestText(const unsigned char* digest, size_t length);
    // Applies an output style to a digest text: blanks after each pair (2, 4), upper case
    // (3, 4); any other style leaves the text as it is.
    static std::string ApplyStyle(std::string text, int32_t style);

private:
    // Drivers: CXT_OK with the digest text, or CXT_E_HASH with an empty text.
    int32_t HashGOST(std::string& text);
    int32_t HashMD2(std::string& text);
    int32_t HashMD4(std::string& text);
    int32_t HashMD5(std::string& text);
    int32_t HashSHA1(std::string& text);
    // Also CXT_E_HASH, touching no file, for an m_sha2Size outside 0..3.
    int32_t HashSHA2(std::string& text);
    // CRC-32 has no driver: its own failure texts and its text source stopping at the first
    // byte 0 set it apart.
    int32_t ComputeCRC32(std::string& text) const;

    // The contract every driver keeps. hashText(data, length) hashes the whole text (bytes
    // of value 0 included); hashFile(name, offset) runs the engine's file routine and
    // returns its status. Either leaves the digest in digest[0..length).
    template <class HashText, class HashFile>
    int32_t Drive(std::string& text, HashText&& hashText, HashFile&& hashFile,
                  const unsigned char* digest, size_t length) const {
        if (m_source == CXT_SOURCE_TEXT) {
            hashText(reinterpret_cast<const unsigned char*>(m_text.data()), m_text.size());
        } else if (m_source != CXT_SOURCE_FILE || m_fileName.empty() ||
                   hashFile(m_fileName, m_offset) != CXT_OK) {
            text.clear();
            return CXT_E_HASH;
        }
        text = DigestText(digest, length);
        return CXT_OK;
    }

    // Drive for an engine with Init, Update, Final, kDigestSize and the file routine
    // HashFile(name, offset, digest).
    template <class Engine>
    int32_t DriveEngine(std::string& text) const {
        Engine engine{};
        unsigned char digest[Engine::kDigestSize] = {};
        return Drive(
            text,
            [&](const unsigned char* data, size_t length) {
                engine.Init();
                FeedText(data, length, [&engine](const unsigned char* piece, uint32_t n) {
                    engine.Update(piece, n);
                });
                engine.Final(digest);
            },
            [&](const std::string& name, int64_t offset) {
                return engine.HashFile(name, offset, digest);
            },
            digest, sizeof digest);
    }

    // Feeds a text of any length to an engine whose update takes 32-bit lengths.
    template <class Update>
    static void FeedText(const unsigned char* data, size_t length, Update&& update) {
        while (length > 0) {
            const uint32_t piece =
                length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
            update(data, piece);
            data += piece;
            length -= piece;
        }
    }
};
