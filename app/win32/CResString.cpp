/*
 * Loads string-table texts, growing the buffer until one fits, and formats a loaded text
 * printf-style in two passes: one to measure, one to write.
 */
#include "CResString.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string CResString::Load(UINT id) {
    std::vector<char> buffer(256);
    for (;;) {
        const int length = LoadStringA(GetModuleHandleA(nullptr), id, buffer.data(),
                                       static_cast<int>(buffer.size()));
        if (length <= 0) return {};
        // A text that fills the buffer may have been cut: try again with more room.
        if (static_cast<size_t>(length) + 1 < buffer.size())
            return {buffer.data(), buffer.data() + length};
        // For example, 255 characters in the 256-char buffer count as cut, so the next try has
        // 512.
        buffer.resize(buffer.size() * 2);
    }
}

std::string CResString::Format(UINT id, ...) {
    const std::string format = Load(id);
    if (format.empty()) return {};
    va_list args;
    va_start(args, id);
    va_list again;
    // vsnprintf uses up its va_list, so the writing pass needs this copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format.c_str(), args);
    va_end(args);
    std::string text;
    // A zero or negative count leaves the text empty.
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format.c_str(), again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}
