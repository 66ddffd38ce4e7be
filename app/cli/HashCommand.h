// `pairvex-cli hash`: one hash request per file, or one over a text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class HashCommand {
public:
    std::string m_algorithm = "md5";
    int32_t m_style = 1;
    int64_t m_offset = 0;
    std::optional<std::string> m_text;
    std::vector<std::string> m_files;

    // The names -a takes, in the order --help lists them.
    static const std::vector<std::string>& AlgorithmNames();

    // Prints "DIGEST  FILE" per file (or the digest alone for a text) on out and a message
    // per failed request on err. The exit status: 0, or 1 when any request failed.
    int Run(std::FILE* out, std::FILE* err) const;
};
