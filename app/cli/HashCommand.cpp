#include "HashCommand.h"

#include <cctype>

#include "CxtAlgorithms.h"
#include "CxtHash.h"
#include "CxtMd5Files.h"
#include "CxtMd5Lanes.h"
#include "DigestLine.h"
#include "StringTable.h"

namespace {
// The whole list, read as bytes. False when it cannot be opened or read (a folder fails
// here too).
bool ReadList(const std::string& path, std::string& list) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) list.append(buffer, got);
    const bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}
}  // namespace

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
    const CxtAlgorithm* algorithm = CxtAlgorithms::Find(m_algorithm);
    if (algorithm) {
        request.m_algorithm = algorithm->code;
        request.m_sha2Size = algorithm->sha2Size;
    }
    request.m_style = m_style;
    request.m_offset = m_offset;

    if (m_check) return Check(request, algorithm ? 2 * algorithm->digestSize : 0, out, err);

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
    if (algorithm != nullptr && algorithm->code == CXT_ALGO_MD5 && m_offset == 0 &&
        m_files.size() > 1)
        return RunMd5Files(out, err);
    int status = 0;
    request.m_source = CXT_SOURCE_FILE;
    for (const std::string& file : m_files) {
        request.m_fileName = file;
        if (request.Compute(digest)) {
            std::fprintf(out, "%s\n", DigestLine::Format(digest, file).c_str());
        } else {
            std::fprintf(err, "pairvex-cli: %s: cannot be read\n", file.c_str());
            status = 1;
        }
    }
    return status;
}

int HashCommand::RunMd5Files(std::FILE* out, std::FILE* err) const {
    std::vector<std::optional<CxtMd5Files::Result>> results(m_files.size());
    size_t printed = 0;
    int status = 0;
    CxtMd5Files::Hash(
        m_files, nullptr, CxtMd5Lanes::Width(), [&](size_t id, const CxtMd5Files::Result& result) {
            results[id] = result;
            for (; printed < results.size() && results[printed]; ++printed) {
                const std::string& file = m_files[printed];
                if (!results[printed]->hashed) {
                    std::fprintf(err, "pairvex-cli: %s: cannot be read\n", file.c_str());
                    status = 1;
                    continue;
                }
                const std::string digest = CxtHash::ApplyStyle(
                    CxtHash::DigestText(results[printed]->digest, sizeof results[printed]->digest),
                    m_style);
                std::fprintf(out, "%s\n", DigestLine::Format(digest, file).c_str());
            }
        });
    return status;
}

int HashCommand::Check(CxtHash& request, size_t digits, std::FILE* out, std::FILE* err) const {
    const auto print = [](std::FILE* stream, const std::string& line) {
        std::fprintf(stream, "%s\n", line.c_str());
    };
    std::string list;
    if (!ReadList(*m_check, list)) {
        print(err, StringTable::Fill(IDS_CHECK_LIST_ERROR, {*m_check}));
        return 1;
    }
    request.m_source = CXT_SOURCE_FILE;
    request.m_style = CXT_STYLE_PLAIN;
    int64_t lines = 0;
    int64_t failures = 0;
    int64_t number = 0;
    for (size_t from = 0; from < list.size();) {
        size_t end = list.find('\n', from);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(from, end - from);
        from = end + 1;
        ++number;
        // Lists written on Windows end their lines in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        ++lines;
        std::string digest;
        std::string name;
        if (!DigestLine::Parse(line, digest, name)) {
            print(err, StringTable::Fill(IDS_CHECK_MALFORMED, {*m_check, std::to_string(number)}));
            ++failures;
            continue;
        }
        // A digest of another length was made with another algorithm.
        if (digest.size() != digits) {
            print(err, StringTable::Fill(IDS_CHECK_WRONG_LENGTH,
                                         {*m_check, std::to_string(number), m_algorithm}));
            ++failures;
            continue;
        }
        request.m_fileName = name;
        std::string actual;
        int result = IDS_CHECK_UNREADABLE;
        if (request.Compute(actual)) {
            bool same = actual.size() == digest.size();
            for (size_t i = 0; same && i < digest.size(); ++i)
                same = std::tolower(static_cast<unsigned char>(digest[i])) == actual[i];
            result = same ? IDS_CHECK_OK : IDS_CHECK_FAILED;
        }
        if (result != IDS_CHECK_OK) ++failures;
        print(out, StringTable::Fill(result, {DigestLine::ShownName(name)}));
    }
    std::fflush(out);
    if (lines == 0) {
        print(err, StringTable::Fill(IDS_CHECK_NO_LINE, {*m_check}));
        return 1;
    }
    print(err,
          StringTable::Fill(IDS_CHECK_TOTALS, {std::to_string(lines), std::to_string(failures)}));
    return failures == 0 ? 0 : 1;
}
