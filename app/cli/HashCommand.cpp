#include "HashCommand.h"

#include "CxtHash.h"

namespace {
struct Algorithm {
    const char* name;
    int32_t code;
    int32_t sha2Size;
};

constexpr Algorithm kAlgorithms[] = {
    {"crc32", CXT_ALGO_CRC32, 0}, {"gost", CXT_ALGO_GOST, 0},   {"md2", CXT_ALGO_MD2, 0},
    {"md4", CXT_ALGO_MD4, 0},     {"md5", CXT_ALGO_MD5, 0},     {"sha1", CXT_ALGO_SHA1, 0},
    {"sha256", CXT_ALGO_SHA2, 1}, {"sha384", CXT_ALGO_SHA2, 2}, {"sha512", CXT_ALGO_SHA2, 3},
};
}  // namespace

const std::vector<std::string>& HashCommand::AlgorithmNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Algorithm& a : kAlgorithms) list.emplace_back(a.name);
        return list;
    }();
    return names;
}

int HashCommand::Run(std::FILE* out, std::FILE* err) const {
    CxtHash request;
    request.m_algorithm = 0;  // an unknown name fails every request
    for (const Algorithm& a : kAlgorithms) {
        if (m_algorithm == a.name) {
            request.m_algorithm = a.code;
            request.m_sha2Size = a.sha2Size;
        }
    }
    request.m_style = m_style;
    request.m_offset = m_offset;

    std::string digest;
    if (m_text) {
        request.m_source = CXT_SOURCE_TEXT;
        request.m_text = *m_text;
        if (!request.Compute(digest)) {
            std::fprintf(err, "pairvex-cli: cannot hash the text\n");
            return 1;
        }
        std::fprintf(out, "%s\n", digest.c_str());
        return 0;
    }
    int status = 0;
    request.m_source = CXT_SOURCE_FILE;
    for (const std::string& file : m_files) {
        request.m_fileName = file;
        if (request.Compute(digest)) {
            std::fprintf(out, "%s  %s\n", digest.c_str(), file.c_str());
        } else {
            std::fprintf(err, "pairvex-cli: %s: cannot be read\n", file.c_str());
            status = 1;
        }
    }
    return status;
}
