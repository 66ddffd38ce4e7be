// `pairvex-cli hash`: one hash request per file ("-" is standard input), or one over a
// text, or the check of a list of digests it printed before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class CxtHash;
class OutputStream;
struct CxtAlgorithm;

class HashCommand {
public:
    std::string m_algorithm = "md5";
    int32_t m_style = 1;
    int64_t m_offset = 0;
    std::optional<std::string> m_text;
    std::vector<std::string> m_files;
    std::optional<std::string> m_check;  // the list to check; "-": standard input
    bool m_status = false;               // check: print nothing, the exit status tells
    bool m_quiet = false;                // check: no line for a file that passed
    bool m_ignoreMissing = false;        // check: a missing file is no failure, nor shown

    // The names -a takes, in the order --help lists them.
    static const std::vector<std::string>& AlgorithmNames();

    // Prints a DigestLine per file (or the digest alone for a text) on out and a message
    // per failed request on err. With m_check, checks the list instead: "NAME: OK",
    // "NAME: FAILED" or "NAME: FAILED open or read" per line on out; a refused line and the
    // count of failures on err. The exit status: 0, or 1 when any request or line failed or
    // out could not be written.
    int Run(std::FILE* out, std::FILE* err) const;

private:
    int Hash(const CxtAlgorithm* algorithm, OutputStream& out, std::FILE* err) const;
    // Many files in MD5: hashed several at once in the vector lanes, printed in the order
    // given as soon as each and those before it are done.
    int HashMd5Files(OutputStream& out, std::FILE* err) const;
    int Check(const CxtAlgorithm* algorithm, OutputStream& out, std::FILE* err) const;
};
