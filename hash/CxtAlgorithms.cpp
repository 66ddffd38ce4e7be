#include "CxtAlgorithms.h"

#include "CxtDriver.h"
#include "CxtHashCRC32.h"
#include "CxtHashGOST.h"
#include "CxtHashMD2.h"
#include "CxtHashMD4.h"
#include "CxtHashMD5.h"
#include "CxtHashSHA1.h"
#include "CxtHashSHA2.h"

namespace {
// One SHA-2 variant as an engine of its own; Bits 0 is the variant no size selects, whose
// digest is empty (the engine refuses that size and then does nothing).
template <uint32_t Bits>
struct Sha2Variant {
    CxtHashSHA2 engine;
    void Init() { engine.Init(Bits); }
    void Update(const void* data, uint32_t length) { engine.Update(data, length); }
    void Final(unsigned char* digest) { engine.Final(digest); }
    int32_t HashFile(CxtFileIO& file, const std::string& name, int64_t offset,
                     unsigned char* digest) {
        return engine.HashFile(file, name, Bits, offset, digest);
    }
};

// CRC-32 keeps request rules of its own: a text is read up to its first byte 0, and every
// outcome, failures included, is the register's text.
void StoreRegister(uint32_t reg, unsigned char* digest) {
    digest[0] = static_cast<unsigned char>(reg >> 24);
    digest[1] = static_cast<unsigned char>(reg >> 16);
    digest[2] = static_cast<unsigned char>(reg >> 8);
    digest[3] = static_cast<unsigned char>(reg);
}

void Crc32Pieces(std::span<const std::string_view> pieces, unsigned char* digest) {
    uint32_t reg = 0xFFFFFFFFu;
    for (std::string_view piece : pieces) {
        reg = CxtHashCRC32::Update(reg, reinterpret_cast<const unsigned char*>(piece.data()),
                                   piece.size());
    }
    StoreRegister(~reg, digest);
}

int32_t Crc32File(CxtFileIO& file, const std::string& name, int64_t offset, unsigned char* digest) {
    uint32_t reg = 0xFFFFFFFFu;
    const int32_t status = CxtHashCRC32().FromFile(file, name, reg, offset);
    StoreRegister(reg, digest);
    return status;
}

int32_t Crc32Request(const CxtAlgorithm& algorithm, const CxtInput& input, std::string& text) {
    uint32_t reg = 0xFFFFFFFFu;
    int32_t status = CXT_E_ARGUMENT;
    if (input.source == CXT_SOURCE_TEXT) {
        status = CxtHashCRC32().FromText(input.text.c_str(), reg);
    } else if (input.source == CXT_SOURCE_FILE) {
        status = CxtHashCRC32().FromFile(input.fileName, reg, input.offset);
    }
    unsigned char digest[4];
    StoreRegister(reg, digest);
    text = CxtDigestText(digest, algorithm.digestSize);
    return status;
}

constexpr CxtDriver kCrc32Driver = {&Crc32Pieces, &Crc32File, &Crc32Request};

template <class Engine>
constexpr const CxtDriver* Driver() {
    return &CxtEngineDriver<Engine>::kDriver;
}

// The algorithms by code, then the SHA-2 variant no size selects, which no caller lists.
constexpr CxtAlgorithm kTable[] = {
    {CXT_ALGO_CRC32, "crc32", 0, 4, 64, &kCrc32Driver},
    {CXT_ALGO_GOST, "gost", 0, 32, 32, Driver<CxtHashGOST>()},
    {CXT_ALGO_MD2, "md2", 0, 16, 16, Driver<CxtHashMD2>()},
    {CXT_ALGO_MD4, "md4", 0, 16, 64, Driver<CxtHashMD4>()},
    {CXT_ALGO_MD5, "md5", 0, 16, 64, Driver<CxtHashMD5>()},
    {CXT_ALGO_SHA1, "sha1", 0, 20, 64, Driver<CxtHashSHA1>()},
    {CXT_ALGO_SHA2, "sha256", 1, 32, 64, Driver<Sha2Variant<256>>()},
    {CXT_ALGO_SHA2, "sha384", 2, 48, 128, Driver<Sha2Variant<384>>()},
    {CXT_ALGO_SHA2, "sha512", 3, 64, 128, Driver<Sha2Variant<512>>()},
    {CXT_ALGO_SHA2, "", 0, 0, 0, Driver<Sha2Variant<0>>()},
};
constexpr size_t kListed = std::size(kTable) - 1;
}  // namespace

std::span<const CxtAlgorithm> CxtAlgorithms::All() {
    return std::span<const CxtAlgorithm>(kTable, kListed);
}

const CxtAlgorithm* CxtAlgorithms::Find(int32_t code, int32_t sha2Size) {
    for (const CxtAlgorithm& row : kTable) {
        if (row.code == code && (code != CXT_ALGO_SHA2 || row.sha2Size == sha2Size)) return &row;
    }
    return nullptr;
}

const CxtAlgorithm* CxtAlgorithms::Find(std::string_view name) {
    for (const CxtAlgorithm& row : All()) {
        if (name == row.name) return &row;
    }
    return nullptr;
}
