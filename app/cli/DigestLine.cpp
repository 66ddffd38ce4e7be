/*
 * Writes and reads the lines of a digest list. Format and ShownName escape a name only when
 * NeedsEscape finds a byte of kBreaking in it, and then put a backslash in front. Parse undoes
 * that with Unescape. It tries the plain "DIGEST  NAME" form first and falls back to ParseTagged
 * for "TAG (NAME) = DIGEST", in both cases after an optional leading backslash.
 */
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
        // A backslash at the very end has no escape letter after it, so the whole name is refused.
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
    // Example: digest ab12 and a name of a, line feed, b give a backslash, ab12, two blanks, then
    // a, backslash, n, b. A name without such bytes gives ab12, two blanks and the name as it is.
    if (!NeedsEscape(name)) return digest + "  " + name;
    std::string line(1, '\\');  // built by appending: GCC 12 misreads "\\" + string at -O3
    line += digest;
    line += "  ";
    line += Escaped(name);
    return line;
}

std::string DigestLine::ShownName(const std::string& name) {
    if (!NeedsEscape(name)) return name;
    std::string shown(1, '\\');
    shown += Escaped(name);
    return shown;
}

namespace {
bool IsTagChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// "TAG (NAME) = DIGEST" from at on.
bool ParseTagged(const std::string& line, size_t at, std::string& digest, std::string& text,
                 std::string& tag) {
    const size_t start = at;
    while (at < line.size() && IsTagChar(line[at])) ++at;
    if (at == start || line.compare(at, 2, " (") != 0) return false;
    // rfind takes the last ") = ", so a name may hold that sequence; a close below at + 2 would
    // lie inside the tag part. Example: "SHA256 (a) = ff" gives tag SHA256, name a and digest ff.
    const size_t close = line.rfind(") = ");
    if (close == std::string::npos || close < at + 2) return false;
    const size_t first = close + 4;
    if (first == line.size()) return false;
    for (size_t i = first; i < line.size(); ++i)
        if (!IsHex(line[i])) return false;
    tag = line.substr(start, at - start);
    text = line.substr(at + 2, close - (at + 2));
    digest = line.substr(first);
    return !text.empty();
}
}  // namespace

bool DigestLine::Parse(const std::string& line, std::string& digest, std::string& name,
                       std::string& tag) {
    tag.clear();
    if (line.find('\0') != std::string::npos) return false;
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    const bool escaped = line[at] == '\\';
    if (escaped) ++at;
    const size_t start = at;
    while (at < line.size() && IsHex(line[at])) ++at;
    std::string text;
    // at + 2 < size keeps at least one name byte after the blank and the mode mark. A tag made
    // only of hex letters, such as ABC, stops at a blank followed by '(' and so falls through to
    // the tagged form.
    if (at != start && at + 2 < line.size() && line[at] == ' ' &&
        (line[at + 1] == ' ' || line[at + 1] == '*')) {
        text = line.substr(at + 2);
        digest = line.substr(start, at - start);
    } else if (!ParseTagged(line, start, digest, text, tag)) {
        return false;
    }
    if (escaped) return Unescape(text, name);
    name = text;
    return true;
}
