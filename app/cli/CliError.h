// pairvex-cli's messages about failures, on the error stream: the program's name first, then
// what failed, then the system's reason in the user's language, as
// "pairvex-cli: /x: No such file or directory".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CliError {
public:
    static constexpr const char* kProgram = "pairvex-cli";

    // "pairvex-cli: MESSAGE".
    static void Print(std::FILE* err, const std::string& message);
    // "pairvex-cli: SUBJECT: REASON" with the system's text for an errno value.
    static void PrintErrno(std::FILE* err, const std::string& subject, int error);
    // The same with the system code a file class keeps in the high 16 bits of its status
    // word (errno on POSIX, GetLastError() on Windows).
    static void PrintStatus(std::FILE* err, const std::string& subject, uint32_t status);

    // Why a path is no folder to search, as an errno value: ENOENT, ENOTDIR, EACCES...
    static int FolderError(const std::string& path);

    // The system's text for an errno value, in the user's language.
    static std::string ErrnoText(int error);
    // The system's text for a file class's status word.
    static std::string StatusText(uint32_t status);
};
