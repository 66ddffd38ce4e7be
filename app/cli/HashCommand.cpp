/*
 * Runs the hash command. Run makes one OutputStream over out and hands it to Hash, or to Check
 * when a list is given, and turns a failed final flush into exit status 1. Hash prints one
 * DigestLine per input. It sends many MD5 files through HashMd5Files and every other input through
 * HashInput, which hashes a named file through a CxtHash request or standard input through
 * StdinFile. Check reads the list with ListReader, splits each line with DigestLine::Parse and
 * hashes the named file again with HashInput. The out stream is flushed before each message on
 * err, so the two streams stay in order.
 */
#include "HashCommand.h"

#include <cctype>
#include <cerrno>
#include <optional>

#include "CliError.h"
#include "CxtAlgorithms.h"
#include "CxtDriver.h"
#include "CxtFileHash.h"
#include "CxtHash.h"
#include "CxtMd5Files.h"
#include "CxtMd5Lanes.h"
#include "CxtSeenFiles.h"
#include "DigestLine.h"
#include "ListReader.h"
#include "OutputStream.h"
#include "StdinFile.h"
#include "Translation.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
constexpr const char* kStdin = "-";

// Why a file could not be hashed: the status word of opening it again, or of the read
// that failed once it opened.
uint32_t FailureStatus(const std::string& name) {
    CxtFileIO file;
    // Opening the file again tells a missing or forbidden file apart. When it does open, the
    // earlier failure is reported as a read error with EIO in the upper 16 bits, where IsMissing
    // looks for the system code.
    if (!file.Open(name, CXT_READ | CXT_SHARE_READ)) return file.Status();
    file.Close();
    return CXT_E_READ | (uint32_t{EIO} << 16);
}

bool IsMissing(uint32_t status) {
    const uint32_t code = status >> 16;
#ifdef _WIN32
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
#else
    return code == ENOENT;
#endif
}

// The digest of one input in the request's style; on failure, false with the status word
// that tells why.
bool HashInput(const CxtAlgorithm* algorithm, CxtHash& request, const std::string& name,
               std::string& digest, uint32_t& failure) {
    // An unknown -a name gives a null algorithm, and then every input fails with CXT_E_ARGUMENT.
    if (algorithm == nullptr) {
        failure = CXT_E_ARGUMENT;
        return false;
    }
    if (name != kStdin) {
        // The same request serves every input, so its source and file name are set anew each time.
        request.m_source = CXT_SOURCE_FILE;
        request.m_fileName = name;
        if (request.Compute(digest)) return true;
        failure = FailureStatus(name);
        return false;
    }
    StdinFile input;
    unsigned char bytes[CXT_MAX_DIGEST] = {};
    // An input shorter than the offset leaves nothing to hash, as a short file does.
    input.Skip(request.m_offset);
    // Skip has already consumed the offset, so the hash itself starts at 0; a failed skip is
    // reported without hashing.
    if (input.Error() != 0 || CxtFileHash::Hash(*algorithm, input, kStdin, 0, bytes) != CXT_OK) {
        failure = input.Status() != 0 ? input.Status() : CXT_E_READ | (uint32_t{EIO} << 16);
        return false;
    }
    digest =
        CxtHash::ApplyStyle(CxtHash::DigestText(bytes, algorithm->digestSize), request.m_style);
    return true;
}

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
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
    const CxtAlgorithm* algorithm = CxtAlgorithms::Find(m_algorithm);
    OutputStream output(out);
    const int status = m_check ? Check(algorithm, output, err) : Hash(algorithm, output, err);
    // A write error on out overrides the command's own status: every hash may pass and the exit
    // status still be 1.
    return output.Finish(err) ? status : 1;
}

int HashCommand::Hash(const CxtAlgorithm* algorithm, OutputStream& out, std::FILE* err) const {
    CxtHash request;
    request.m_algorithm = algorithm ? algorithm->code : 0;  // an unknown name fails
    request.m_sha2Size = algorithm ? algorithm->sha2Size : 0;
    request.m_style = m_style;
    request.m_offset = m_offset;
    std::string digest;
    // A text gives the digest alone, without a name, and ends the command.
    if (m_text) {
        request.m_source = CXT_SOURCE_TEXT;
        request.m_text = *m_text;
        if (!request.Compute(digest)) {
            CliError::Print(err, _("cannot hash the text"));
            return 1;
        }
        out.WriteLine(digest);
        return 0;
    }
    bool stdinNamed = false;
    for (const std::string& file : m_files) stdinNamed = stdinNamed || file == kStdin;
    // The lane path is taken only for MD5 with no offset, more than one file and none of them "-".
    // Every other case goes one input at a time.
    if (algorithm != nullptr && algorithm->code == CXT_ALGO_MD5 && m_offset == 0 &&
        m_files.size() > 1 && !stdinNamed)
        return HashMd5Files(out, err);
    int status = 0;
    for (const std::string& file : m_files) {
        uint32_t failure = 0;
        if (HashInput(algorithm, request, file, digest, failure)) {
            out.WriteLine(DigestLine::Format(digest, file));
        } else {
            out.Flush();  // the lines before the message stay before it
            CliError::PrintStatus(err, file, failure);
            // A failed input sets the status, but the loop goes on with the remaining files.
            status = 1;
        }
    }
    return status;
}

int HashCommand::HashMd5Files(OutputStream& out, std::FILE* err) const {
    std::vector<std::optional<CxtMd5Files::Result>> results(m_files.size());
    size_t printed = 0;
    int status = 0;
    // A file named twice, or through a link, is read once.
    CxtSeenFiles seen;
    CxtMd5Files::Hash(
        m_files, nullptr, CxtMd5Lanes::Width(),
        [&](size_t id, const CxtMd5Files::Result& result) {
            // Results may arrive out of order, and printed only moves past finished slots counted
            // from the front. Example with three files: file 2 finishing prints nothing; file 0
            // finishing then prints file 0; file 1 finishing prints files 1 and 2.
            results[id] = result;
            for (; printed < results.size() && results[printed]; ++printed) {
                const std::string& file = m_files[printed];
                if (!results[printed]->hashed) {
                    out.Flush();
                    // The lane hash gives no reason for a failure, so the file is opened again to
                    // find one.
                    CliError::PrintStatus(err, file, FailureStatus(file));
                    status = 1;
                    continue;
                }
                const std::string digest = CxtHash::ApplyStyle(
                    CxtHash::DigestText(results[printed]->digest, sizeof results[printed]->digest),
                    m_style);
                out.WriteLine(DigestLine::Format(digest, file));
            }
        },
        &seen);
    return status;
}

int HashCommand::Check(const CxtAlgorithm* algorithm, OutputStream& out, std::FILE* err) const {
    const std::string& listName = *m_check;
    const bool fromStdin = listName == kStdin;
    std::FILE* list = fromStdin ? stdin : std::fopen(listName.c_str(), "rb");
    if (list == nullptr) {
        CliError::PrintErrno(err, listName, errno);
        return 1;
    }
    // What -a names, as tagged lines write it ("SHA256").
    const std::string tag = Lowered(m_algorithm);
    // Two hex digits are expected per digest byte, so MD5's 16 bytes give 32. With an unknown
    // algorithm this is 0, and since a parsed digest is never empty, every parsed line is then
    // refused for its length.
    const size_t digits = algorithm ? 2 * algorithm->digestSize : 0;
    CxtHash request;
    request.m_algorithm = algorithm ? algorithm->code : 0;
    request.m_sha2Size = algorithm ? algorithm->sha2Size : 0;
    // The computed digest is compared as it is, while each list digit is lowered first, so plain
    // style is asked for here instead of the user's style.
    request.m_style = CXT_STYLE_PLAIN;
    request.m_offset = m_offset;
    // Notes on the list's lines go to err; --status keeps every one of them back.
    const auto note = [&](const std::string& text) {
        if (m_status) return;
        out.Flush();
        CliError::Print(err, text);
    };
    ListReader reader(list);
    int64_t lines = 0;     // lines checked
    int64_t failures = 0;  // of them, and of the refused lines
    int64_t number = 0;
    int64_t missing = 0;
    bool readFailed = false;
    std::string line;
    for (;;) {
        const ListReader::Next next = reader.Read(line);
        if (next == ListReader::Next::End) break;
        if (next == ListReader::Next::Error) {
            readFailed = true;
            break;
        }
        ++number;
        // The number grows for every line read, blank and too-long ones included, so it matches
        // the line's place in the list.
        const std::string at = std::to_string(number);
        if (next == ListReader::Next::TooLong) {
            ++lines;
            ++failures;
            note(Translation::Fill(_("%s: line %s is malformed"), {listName, at}));
            continue;
        }
        // Lists written on Windows end their lines in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A blank line is skipped and counted neither as checked nor as failed.
        if (line.empty()) continue;
        std::string digest;
        std::string name;
        std::string lineTag;
        // The tag is compared case-insensitively with -a, so "SHA256 (f) = ..." is accepted under
        // -a sha256 and refused under -a md5.
        if (!DigestLine::Parse(line, digest, name, lineTag) ||
            (!lineTag.empty() && Lowered(lineTag) != tag)) {
            ++lines;
            ++failures;
            note(Translation::Fill(_("%s: line %s is malformed"), {listName, at}));
            continue;
        }
        // A digest of another length was made with another algorithm.
        if (digest.size() != digits) {
            ++lines;
            ++failures;
            note(Translation::Fill(_("%s: line %s: the digest is not as long as a %s digest"),
                                   {listName, at, m_algorithm}));
            continue;
        }
        std::string actual;
        uint32_t failure = 0;
        // The words stay English whatever the language: scripts read them.
        const char* result = "%s: FAILED open or read";
        bool passed = false;
        if (HashInput(algorithm, request, name, actual, failure)) {
            passed = actual.size() == digest.size();
            for (size_t i = 0; passed && i < digest.size(); ++i)
                passed = std::tolower(static_cast<unsigned char>(digest[i])) == actual[i];
            result = passed ? "%s: OK" : "%s: FAILED";
        } else if (m_ignoreMissing && IsMissing(failure)) {
            ++missing;
            // An ignored missing file only adds to missing; it is neither counted as checked nor
            // shown.
            continue;
        } else if (!m_status) {
            out.Flush();
            CliError::PrintStatus(err, DigestLine::ShownName(name), failure);
        }
        ++lines;
        if (!passed) ++failures;
        // --quiet drops only the OK lines; --status drops every result line.
        if (!m_status && !(passed && m_quiet))
            out.WriteLine(Translation::Fill(result, {DigestLine::ShownName(name)}));
    }
    // The read error is taken before the list is closed; standard input is left open.
    const int readError = reader.Error();
    if (!fromStdin) std::fclose(list);
    out.Flush();
    // A list that could not be read to its end fails the check, whatever its lines gave.
    if (readFailed) {
        CliError::PrintErrno(err, listName, readError);
        return 1;
    }
    // Nothing checked fails too. The message tells whether every named file was missing and
    // ignored, or whether the list had no line to check.
    if (lines == 0) {
        if (!m_status)
            CliError::Print(err, Translation::Fill(missing > 0 ? _("%s: no file was checked")
                                                               : _("%s: no line to check"),
                                                   {listName}));
        return 1;
    }
    if (!m_status)
        std::fprintf(err, "%s\n",
                     Translation::Fill(_("Lines checked: %s - Failures: %s"),
                                       {std::to_string(lines), std::to_string(failures)})
                         .c_str());
    return failures == 0 ? 0 : 1;
}
