/*
 * Formats pairvex-cli's failure messages, each prefixed with the program name and flushed at once,
 * and turns system error codes into text. Print is the single writer; PrintErrno and PrintStatus
 * add a subject and the reason from ErrnoText or StatusText. FolderError derives an errno value
 * from what the file system reports about a path.
 */
#include "CliError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

void CliError::Print(std::FILE* err, const std::string& message) {
    std::fprintf(err, "%s: %s\n", kProgram, message.c_str());
    // Flushing makes each message appear at once even when err is buffered.
    std::fflush(err);
}

void CliError::PrintErrno(std::FILE* err, const std::string& subject, int error) {
    Print(err, subject + ": " + ErrnoText(error));
}

void CliError::PrintStatus(std::FILE* err, const std::string& subject, uint32_t status) {
    Print(err, subject + ": " + StatusText(status));
}

int CliError::FolderError(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) {
        const std::error_condition condition = error.default_error_condition();
        // An error in the generic category gives its own errno value; any other category is
        // reported as ENOENT.
        return condition.category() == std::generic_category() ? condition.value() : ENOENT;
    }
    if (!std::filesystem::exists(status)) return ENOENT;
    // A path that exists and is a folder gives EACCES; one that exists but is not a folder, such
    // as a regular file, gives ENOTDIR.
    return std::filesystem::is_directory(status) ? EACCES : ENOTDIR;
}

std::string CliError::ErrnoText(int error) {
    // Called from the main thread only, as every message is printed.
    return std::strerror(error);
}

std::string CliError::StatusText(uint32_t status) {
    // The system code sits in the high 16 bits: a status of 0x00020000 gives code 2.
    const uint32_t code = status >> 16;
#ifdef _WIN32
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : "";
    if (text != nullptr) ::LocalFree(text);
    // Trailing line breaks, blanks and full stops are trimmed so the text fits after "subject: "
    // on one line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (!message.empty()) return message;
    return "error " + std::to_string(code);
#else
    // A status whose high bits hold no code is still given a reason, as EIO.
    return ErrnoText(code != 0 ? static_cast<int>(code) : EIO);
#endif
}
