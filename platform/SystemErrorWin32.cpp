/*
 * Gives the program's own two codes fixed words, and asks the system for the message of any other
 * Windows error code, falling back to "error N".
 */
#include <windows.h>

#include "SystemError.h"

std::string SystemError::Text(int code) {
    if (code == kReplaced) return "folder replaced during the search";
    if (code == kChanged) return "changed while read";
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message =
        length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    // Trailing line breaks, periods and spaces are cut, so "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message;
}
