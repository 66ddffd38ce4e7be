// The shared table's UTF-8 texts as the program shows them: in the ANSI code page, or as
// UTF-16 as the resources hold them.
#pragma once

#include <windows.h>

#include <string>

#include "StringTable.h"

inline std::wstring Wide(const std::string& utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

inline std::string Ansi(const std::string& utf8) {
    const std::wstring wide = Wide(utf8);
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), length,
                        nullptr, nullptr);
    return ansi;
}

inline std::string AnsiString(int id) {
    return Ansi(StringTable::Load(id));
}
