#include "HashCommand.h"

#include "CxtAlgorithms.h"
#include "CxtHash.h"

const std::vector<std::string>& HashCommand::AlgorithmNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const CxtAlgorithm& a : CxtAlgorithms::All()) list.emplace_back(a.name);
        return list;
    }();
    return names;
}

int HashCommand::Run(std::FILE* out, std::FILE* err) const {
    CxtHash request;
    request.m_algorithm = 0;  // an unknown name fails every request
    if (const CxtAlgorithm* a = CxtAlgorithms::Find(m_algorithm)) {
        request.m_algorithm = a->code;
        request.m_sha2Size = a->sha2Size;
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
