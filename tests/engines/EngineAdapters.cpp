#include "EngineAdapters.h"

#include <random>

#include "CxtHash.h"
#include "CxtHashCRC32.h"
#include "CxtHashGOST.h"
#include "CxtHashMD2.h"
#include "CxtHashMD4.h"
#include "CxtHashMD5.h"
#include "CxtHashSHA1.h"
#include "CxtHashSHA2.h"

namespace {
const unsigned char* Bytes(std::string_view piece) {
    return reinterpret_cast<const unsigned char*>(piece.data());
}

std::string Hex(const unsigned char* digest, size_t length) {
    return CxtHash::DigestText(digest, length);
}

std::string CrcText(uint32_t reg) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(reg >> 24), static_cast<unsigned char>(reg >> 16),
        static_cast<unsigned char>(reg >> 8), static_cast<unsigned char>(reg)};
    return Hex(bytes, 4);
}

// For the engines whose state is a record with Init/Update/Final(digest).
template <class Engine, uint32_t DigestSize>
EngineAdapter Record(const std::string& name, int32_t algorithm, uint32_t blockSize) {
    return {name,
            algorithm,
            0,
            blockSize,
            DigestSize,
            [](const std::vector<std::string_view>& pieces) {
                Engine engine;
                unsigned char digest[DigestSize];
                engine.Init();
                for (auto piece : pieces) {
                    engine.Update(Bytes(piece), static_cast<uint32_t>(piece.size()));
                }
                engine.Final(digest);
                return Hex(digest, DigestSize);
            },
            [](CxtFileIO& file, const std::string& path, int64_t offset, std::string& text) {
                Engine engine;
                unsigned char digest[DigestSize];
                const int32_t status = engine.HashFile(file, path, offset, digest);
                text = status == 0 ? Hex(digest, DigestSize) : "";
                return status;
            }};
}

EngineAdapter Sha2(const std::string& name, int32_t sha2Size, uint32_t bits) {
    const uint32_t block = bits == 256 ? 64 : 128;
    return {name,
            CXT_ALGO_SHA2,
            sha2Size,
            block,
            bits / 8,
            [bits](const std::vector<std::string_view>& pieces) {
                CxtHashSHA2 sha2;
                unsigned char digest[64];
                sha2.Init(bits);
                for (auto piece : pieces) {
                    sha2.Update(Bytes(piece), static_cast<uint32_t>(piece.size()));
                }
                sha2.Final(digest);
                return Hex(digest, bits / 8);
            },
            [bits](CxtFileIO& file, const std::string& path, int64_t offset, std::string& text) {
                CxtHashSHA2 sha2;
                unsigned char digest[64];
                const int32_t status = sha2.HashFile(file, path, bits, offset, digest);
                text = status == 0 ? Hex(digest, bits / 8) : "";
                return status;
            }};
}

std::vector<EngineAdapter> MakeEngines() {
    std::vector<EngineAdapter> engines;
    engines.push_back(
        {"CRC32", CXT_ALGO_CRC32, 0, 64, 4,
         [](const std::vector<std::string_view>& pieces) {
             uint32_t reg = 0xFFFFFFFFu;
             for (auto piece : pieces) reg = CxtHashCRC32::Update(reg, Bytes(piece), piece.size());
             return CrcText(~reg);
         },
         [](CxtFileIO& file, const std::string& path, int64_t offset, std::string& text) {
             uint32_t reg = 0;
             const int32_t status = CxtHashCRC32().FromFile(file, path, reg, offset);
             text = CrcText(reg);
             return status;
         }});
    engines.push_back(Record<CxtHashGOST, 32>("GOST", CXT_ALGO_GOST, 32));
    engines.push_back(Record<CxtHashMD2, 16>("MD2", CXT_ALGO_MD2, 16));
    engines.push_back(Record<CxtHashMD4, 16>("MD4", CXT_ALGO_MD4, 64));
    engines.push_back(
        {"MD5", CXT_ALGO_MD5, 0, 64, 16,
         [](const std::vector<std::string_view>& pieces) {
             CxtHashMD5 md5;
             md5.Init();
             for (auto piece : pieces)
                 md5.Update(piece.data(), static_cast<uint32_t>(piece.size()));
             md5.Final();
             return Hex(md5.m_digest, 16);
         },
         [](CxtFileIO& file, const std::string& path, int64_t offset, std::string& text) {
             CxtHashMD5 md5;
             const int32_t status = md5.HashFile(file, path, offset);
             text = status == 0 ? Hex(md5.m_digest, 16) : "";
             return status;
         }});
    engines.push_back(Record<CxtHashSHA1, 20>("SHA1", CXT_ALGO_SHA1, 64));
    engines.push_back(Sha2("SHA256", 1, 256));
    engines.push_back(Sha2("SHA384", 2, 384));
    engines.push_back(Sha2("SHA512", 3, 512));
    return engines;
}
}  // namespace

const std::vector<EngineAdapter>& AllEngines() {
    static const std::vector<EngineAdapter> engines = MakeEngines();
    return engines;
}

std::string RandomBytes(size_t length, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

CxtHash MakeRequest(int32_t algorithm, int32_t sha2Size, int32_t source, const std::string& input) {
    CxtHash request;
    request.m_algorithm = algorithm;
    request.m_sha2Size = sha2Size;
    request.m_style = CXT_STYLE_PLAIN;
    request.m_source = source;
    if (source == CXT_SOURCE_TEXT) {
        request.m_text = input;
    } else {
        request.m_fileName = input;
    }
    return request;
}
