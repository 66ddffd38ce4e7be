/*
 * Compiles a shell-style pattern into tokens (one byte, any character, any run, or a reference to
 * a character set) and a table of sets, then matches entry paths against them. Compile strips a
 * leading '/' (anchored) and an unescaped trailing '/' (folders only). It then reads the rest
 * character by character and reports the first error with its position counted from 1. Matching
 * reads the text as UTF-8 characters: literal tokens compare single bytes, while '?' and sets take
 * a whole character, and the path separator reads as '/'. Matches tries the whole relative path,
 * then, unless the pattern is anchored, the last name alone.
 */
#include "GlobPattern.h"

#include <array>
#include <cstdint>

#include "PathInfo.h"

namespace {
// The byte at i of a path or a name, the system's path separator read as '/'. The
// pattern's own bytes are read with separator '/', which changes nothing.
unsigned char ByteAt(std::string_view text, size_t i, char separator = PathInfo::kSeparator) {
    const char c = text[i];
    return static_cast<unsigned char>(c == separator ? '/' : c);
}

// A byte that is not part of a well-formed UTF-8 sequence stands for itself as U+DC00 plus
// its value: no well-formed sequence decodes to a surrogate, so the two never meet.
constexpr char32_t kLoneByte = 0xDC00;

// The character that starts at i and, in length, how many bytes it takes (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF).
char32_t CharAt(std::string_view text, size_t i, size_t& length,
                char separator = PathInfo::kSeparator) {
    // Example: "é" is C3 A9. The lead C3 gives size 2 and c = 0x03, A9 is in 80..BF, and c becomes
    // (0x03 << 6) | 0x29 = 0xE9 with length 2.
    const unsigned char lead = ByteAt(text, i, separator);
    length = 1;
    if (lead < 0x80) return lead;
    size_t size;
    char32_t c;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        c = lead & 0x0Fu;
        // The second byte's range narrows after four leads: after E0 it must be A0..BF (no
        // overlong form), after ED 80..9F (no surrogate), after F0 90..BF (no overlong form), and
        // after F4 80..8F (nothing above U+10FFFF).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        c = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // C0, C1, F5..FF and a continuation byte met as a lead start no sequence: 0xFF gives
        // U+DCFF, with length 1.
        return kLoneByte + lead;
    }
    // A sequence cut off by the end of the text is a lone byte, so decoding never reads past the
    // text.
    if (text.size() - i < size) return kLoneByte + lead;
    for (size_t k = 1; k < size; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // Any bad continuation makes only the lead byte a lone byte; the next call starts again at
        // the byte after it.
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return kLoneByte + lead;
        c = (c << 6) | (next & 0x3Fu);
    }
    length = size;
    return c;
}

// The classes a set may name, in the order of their bits.
constexpr std::array<std::string_view, 12> kClassNames = {"alnum", "alpha", "blank", "cntrl",
                                                          "digit", "graph", "lower", "print",
                                                          "punct", "space", "upper", "xdigit"};

// Only ASCII is in any class: every character from 0x80 up and every lone byte is in none, so
// [[:alpha:]] never matches é.
bool InClass(size_t index, char32_t c) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    const bool graph = c > 0x20 && c < 0x7F;
    switch (index) {
        case 0:
            return lower || upper || digit;
        case 1:
            return lower || upper;
        case 2:
            return c == ' ' || c == '\t';
        case 3:
            return c < 0x20 || c == 0x7F;
        case 4:
            return digit;
        case 5:
            return graph;
        case 6:
            return lower;
        case 7:
            return graph || c == ' ';
        case 8:
            return graph && !lower && !upper && !digit;
        case 9:
            return c == ' ' || (c >= '\t' && c <= '\r');
        case 10:
            return upper;
        default:
            return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
}

// Positions shown in reasons count from 1.
std::string Position(size_t index) {
    return "position " + std::to_string(index + 1);
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}
}  // namespace

std::optional<GlobPattern> GlobPattern::Compile(std::string_view text, std::string& reason) {
    if (text.empty()) {
        reason = "an empty pattern matches nothing";
        return std::nullopt;
    }
    GlobPattern pattern;
    // m_text keeps the text as given, slashes included, for Text().
    pattern.m_text = text;
    size_t begin = 0;
    size_t end = text.size();
    // A leading '/' anchors the pattern and is not matched itself: "/build" matches the relative
    // path "build".
    if (text[0] == '/') {
        pattern.m_anchored = true;
        begin = 1;
    }
    if (end > begin && text[end - 1] == '/') {
        // Unless the backslashes before it escape it.
        size_t backslashes = 0;
        while (end - 1 - backslashes > begin && text[end - 2 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 0) {
            pattern.m_folderOnly = true;
            --end;
        }
    }
    // Nothing is left once the slashes are taken off, as with "/" or "//".
    if (end == begin) {
        reason = "a pattern of '/' alone matches nothing: give a name or a path";
        return std::nullopt;
    }

    // A Byte token matches exactly one byte, so a multibyte character outside a set becomes one
    // token per byte.
    auto addByte = [&pattern](char c) {
        Token token;
        token.kind = Kind::Byte;
        token.byte = static_cast<unsigned char>(c);
        pattern.m_tokens.push_back(token);
    };
    size_t i = begin;
    while (i < end) {
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 == end) {
                reason = "the backslash at " + Position(i) + " escapes nothing";
                return std::nullopt;
            }
            // Escapes one byte; the rest of an escaped multibyte character follows as plain bytes
            // and matches the same way.
            addByte(text[i + 1]);
            i += 2;
        } else if (c == '*') {
            // A run of stars matches what one does.
            if (pattern.m_tokens.empty() || pattern.m_tokens.back().kind != Kind::AnyRun)
                pattern.m_tokens.push_back({Kind::AnyRun, 0, 0});
            ++i;
        } else if (c == '?') {
            pattern.m_tokens.push_back({Kind::AnyChar, 0, 0});
            ++i;
        } else if (c != '[') {
            addByte(c);
            ++i;
        } else {
            const size_t open = i;
            const std::string unclosed = "the '[' at " + Position(open) + " is never closed by ']'";
            CharSet set;
            size_t j = i + 1;
            // '!' or '^' right after '[' negates the set.
            if (j < end && (text[j] == '!' || text[j] == '^')) {
                set.negated = true;
                ++j;
            }
            // One member of the set at j: an escaped or a plain character.
            auto member = [&](size_t& at, char32_t& value) {
                if (text[at] == '\\') {
                    if (at + 1 == end) return false;
                    ++at;
                }
                size_t length;
                // Decoded only up to the pattern's end, with '/' as the separator, so a set reads
                // characters as MatchesText does and never reads a folder-only '/' that was taken
                // off.
                value = CharAt(text.substr(0, end), at, length, '/');
                at += length;
                return true;
            };
            bool first = true;
            for (;;) {
                if (j >= end) {
                    reason = unclosed;
                    return std::nullopt;
                }
                // A ']' that comes first in the set, even after the negation, is a member: "[]a]"
                // holds ']' and 'a'.
                if (text[j] == ']' && !first) {
                    ++j;
                    break;
                }
                first = false;
                if (text[j] == '[' && j + 1 < end &&
                    (text[j + 1] == ':' || text[j + 1] == '.' || text[j + 1] == '=')) {
                    const char kind = text[j + 1];
                    if (kind != ':') {
                        reason = "the '[" + std::string(1, kind) + "' at " + Position(j) +
                                 ": collating symbols and equivalence classes are not "
                                 "supported";
                        return std::nullopt;
                    }
                    // The class name runs to the first ":]" in the pattern: "[[:digit:]]" gives
                    // "digit", which is bit 4.
                    const size_t close = text.substr(0, end).find(":]", j + 2);
                    if (close == std::string_view::npos) {
                        reason = unclosed;
                        return std::nullopt;
                    }
                    const std::string_view name = text.substr(j + 2, close - j - 2);
                    size_t index = 0;
                    while (index < kClassNames.size() && kClassNames[index] != name) ++index;
                    if (index == kClassNames.size()) {
                        reason = "the class " + Quoted(text.substr(j, close + 2 - j)) + " at " +
                                 Position(j) +
                                 " is none of alnum, alpha, blank, cntrl, digit, graph, lower, "
                                 "print, punct, space, upper, xdigit";
                        return std::nullopt;
                    }
                    set.classes |= 1u << index;
                    j = close + 2;
                    continue;
                }
                const size_t start = j;
                char32_t low;
                if (!member(j, low)) {
                    reason = unclosed;
                    return std::nullopt;
                }
                char32_t high = low;
                // A '-' between two members makes a range; before the closing ']' it is itself.
                if (j + 1 < end && text[j] == '-' && text[j + 1] != ']') {
                    ++j;
                    if (!member(j, high)) {
                        reason = unclosed;
                        return std::nullopt;
                    }
                    // Bounds compare as code points: "[z-a]" is rejected, naming the position of
                    // z.
                    if (high < low) {
                        reason = "the range " + Quoted(text.substr(start, j - start)) + " at " +
                                 Position(start) + " runs backwards";
                        return std::nullopt;
                    }
                }
                // A single member is stored as a range of one.
                set.ranges.emplace_back(low, high);
            }
            Token token;
            token.kind = Kind::Set;
            token.set = static_cast<uint32_t>(pattern.m_sets.size());
            pattern.m_sets.push_back(std::move(set));
            pattern.m_tokens.push_back(token);
            i = j;
        }
    }
    return pattern;
}

bool GlobPattern::SetHas(const CharSet& set, char32_t c) {
    bool found = false;
    // The classes are tried only when no range holds c.
    for (const auto& [low, high] : set.ranges)
        if (c >= low && c <= high) found = true;
    for (size_t index = 0; !found && index < kClassNames.size(); ++index)
        if ((set.classes >> index) & 1u) found = InClass(index, c);
    // Negation flips the answer: [!a-c] finds 'b' in its range and returns false.
    return found != set.negated;
}

bool GlobPattern::MatchesText(std::string_view text) const {
    // Greedy with one way back: on a mismatch the last star takes one more character and
    // the rest starts again behind it. As a star matches anything, an earlier star never
    // needs to give back what it took, so this is at worst tokens x bytes steps.
    size_t t = 0;
    size_t p = 0;
    constexpr size_t kNoStar = SIZE_MAX;
    size_t starToken = kNoStar;  // the token after the last star met
    size_t starText = 0;
    for (;;) {
        if (p < m_tokens.size()) {
            const Token& token = m_tokens[p];
            // A star records where to resume: the token after it, and the text position reached,
            // so it first takes nothing.
            if (token.kind == Kind::AnyRun) {
                starToken = ++p;
                starText = t;
                continue;
            }
            if (t < text.size()) {
                size_t length = 1;
                bool matched;
                // A Byte token takes one byte and the others one whole character, so '?' matches é
                // as one character.
                if (token.kind == Kind::Byte) {
                    matched = ByteAt(text, t) == token.byte;
                } else {
                    const char32_t c = CharAt(text, t, length);
                    matched = token.kind == Kind::AnyChar || SetHas(m_sets[token.set], c);
                }
                if (matched) {
                    t += length;
                    ++p;
                    continue;
                }
            }
        } else if (t == text.size()) {
            return true;
        }
        // With no star to give more to, or a star that already took the rest, there is no match.
        if (starToken == kNoStar || starText >= text.size()) return false;
        size_t length;
        // "*b" on "ab": b fails on 'a', the star takes 'a', and b is tried again at 1, where it
        // matches.
        CharAt(text, starText, length);
        starText += length;
        t = starText;
        p = starToken;
    }
}

bool GlobPattern::Matches(std::string_view relativePath, bool folder) const {
    // Checked first, so a folders-only pattern never leaves out a file.
    if (m_folderOnly && !folder) return false;
    if (MatchesText(relativePath)) return true;
    // An anchored pattern is tried against the whole relative path only.
    if (m_anchored) return false;
    size_t nameStart = relativePath.size();
    while (nameStart > 0 && ByteAt(relativePath, nameStart - 1) != '/') --nameStart;
    // A top-level entry's name is its path, already tried.
    return nameStart > 0 && MatchesText(relativePath.substr(nameStart));
}
