#include "CxtAlgorithms.h"

#include "CxtDefs.h"
#include "CxtDriver.h"
#include "CxtFileHash.h"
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
};

// CRC-32 keeps request rules of its own: a text is read up to its first byte 0, and every
// outcome, failures included, is the register's text, most significant byte first.
constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

void StoreRegister(uint32_t reg, unsigned char* digest) {
    digest[0] = static_cast<unsigned char>(reg >> 24);
    digest[1] = static_cast<unsigned char>(reg >> 16);
    digest[2] = static_cast<unsigned char>(reg >> 8);
    digest[3] = static_cast<unsigned char>(reg);
}

// The register form as an engine, for the drivers' loops.
struct Crc32Register {
    uint32_t reg;
    void Init() { reg = kCrc32Start; }
    void Update(const void* data, uint32_t length) {
        reg = CxtHashCRC32::Update(reg, static_cast<const unsigned char*>(data), length);
    }
    void Final(unsigned char* digest) const { StoreRegister(~reg, digest); }
};
using Crc32Driver = CxtEngineDriver<Crc32Register>;

int32_t Crc32Request(const CxtAlgorithm& algorithm, const CxtInput& input, std::string& text) {
    unsigned char digest[4];
    int32_t status = CXT_OK;
    if (input.source == CXT_SOURCE_TEXT) {
        const std::string_view upToZero(input.text.c_str());
        Crc32Driver::HashPieces({&upToZero, 1}, digest);
    } else if (input.source == CXT_SOURCE_FILE) {
        status = CxtFileHash::Hash(algorithm, input.fileName, input.offset, digest);
        // A failure gives the same register whether it came at the open, the seek or a read.
        if (status != CXT_OK) StoreRegister(~kCrc32Start, digest);
    } else {
        // No source to read: the register as it starts.
        status = CXT_E_ARGUMENT;
        StoreRegister(kCrc32Start, digest);
    }
    text = CxtDigestText(digest, algorithm.digestSize);
    return status;
}

constexpr CxtDriver kCrc32Driver = {&Crc32Driver::HashPieces, &Crc32Driver::HashSource,
                                    &Crc32Request};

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
