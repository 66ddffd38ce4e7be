#include "DigestLine.h"

namespace {
#ifdef _WIN32
constexpr const char* kBreaking = "\r\n";
#else
constexpr const char* kBreaking = "\\\r\n";
#endif

bool NeedsEscape(const std::string& name) {
    return name.find_first_of(kBreaking) != std::string::npos;
}

std::string Escaped(const std::string& name) {
    std::string text;
    text.reserve(name.size() + 8);
    for (const char c : name) {
        switch (c) {
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            default:
                text += c;
        }
    }
    return text;
}

bool Unescape(const std::string& text, std::string& name) {
    name.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            name += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\':
                name += '\\';
                break;
            case 'n':
                name += '\n';
                break;
            case 'r':
                name += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
}  // namespace

std::string DigestLine::Format(const std::string& digest, const std::string& name) {
    if (!NeedsEscape(name)) return digest + "  " + name;
    return "\\" + digest + "  " + Escaped(name);
}

std::string DigestLine::ShownName(const std::string& name) {
    return NeedsEscape(name) ? "\\" + Escaped(name) : name;
}

bool DigestLine::Parse(const std::string& line, std::string& digest, std::string& name) {
    if (line.find('\0') != std::string::npos) return false;
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    const bool escaped = line[at] == '\\';
    if (escaped) ++at;
    const size_t start = at;
    while (at < line.size() && IsHex(line[at])) ++at;
    if (at == start || at + 2 >= line.size() || line[at] != ' ' ||
        (line[at + 1] != ' ' && line[at + 1] != '*'))
        return false;
    const std::string text = line.substr(at + 2);
    if (escaped) {
        if (!Unescape(text, name)) return false;
    } else {
        name = text;
    }
    digest = line.substr(start, at - start);
    return true;
}
