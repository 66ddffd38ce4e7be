// `pairvex-cli hash`: one hash request per file, or one over a text, or the check of a list
// of digests it printed before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class CxtHash;

class HashCommand {
public:
    std::string m_algorithm = "md5";
    int32_t m_style = 1;
    int64_t m_offset = 0;
    std::optional<std::string> m_text;
    std::vector<std::string> m_files;
    std::optional<std::string> m_check;  // the list to check

    // The names -a takes, in the order --help lists them.
    static const std::vector<std::string>& AlgorithmNames();

    // Prints a DigestLine per file (or the digest alone for a text) on out and a message
    // per failed request on err. With m_check, checks the list instead: "NAME: OK",
    // "NAME: FAILED" or "NAME: FAILED open or read" per line on out; a refused line and the
    // count of failures on err. The exit status: 0, or 1 when any request or line failed.
    int Run(std::FILE* out, std::FILE* err) const;

private:
    // Many files in MD5: hashed several at once in the vector lanes, printed in the order
    // given as soon as each and those before it are done.
    int RunMd5Files(std::FILE* out, std::FILE* err) const;
    // digits: the length of the algorithm's digest in hexadecimal digits.
    int Check(CxtHash& request, size_t digits, std::FILE* out, std::FILE* err) const;
};
