// A shell-style pattern, compiled once, that tells which entries a walk leaves out. It reads
// as find's -name and -path patterns do:
//
//   *               any run of characters, '/' included (as find -path lets it)
//   ?               any one character
//   [abc] [a-z]     one character of the set; [!...] or [^...]: one character not in it;
//   [[:digit:]]     a class: alnum alpha blank cntrl digit graph lower print punct space
//                   upper xdigit (ASCII letters and digits only); ']' first in a set and
//                   '-' first or last stand for themselves
//   \c              the character c itself, also inside a set
//   anything else   itself, case counting, on every system
//
// A character is a well-formed UTF-8 sequence, or any other byte on its own.
//
// An entry matches when the pattern matches its name whole or its path relative to the
// folder searched whole ("sub/x.tmp", '/' between the parts): "*.tmp" and "cache" match at
// any depth, "sub/cache" and "sub/*/old" only there. A pattern that starts with '/' matches
// the relative path only ("/build": the top-level build alone); one that ends in '/' matches
// folders only. On Windows a path's '\' counts as '/': patterns separate with '/' everywhere
// and '\' always escapes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class GlobPattern {
public:
    // The pattern of text, or nothing when text is not a valid pattern: then reason says
    // why (an empty pattern, a '[' never closed, a trailing backslash, a range that runs
    // backwards, an unknown class), naming the position (from 1) where it can.
    static std::optional<GlobPattern> Compile(std::string_view text, std::string& reason);

    // True when the pattern leaves out the entry at relativePath (the system's separators
    // between its parts); folder: the entry is a folder.
    bool Matches(std::string_view relativePath, bool folder) const;
    // True when the pattern, leading and trailing '/' aside, matches text whole: what
    // `find -name` does with a name and `find -path` with a path.
    bool MatchesText(std::string_view text) const;

    const std::string& Text() const { return m_text; }

private:
    enum class Kind : uint8_t { Byte, AnyChar, AnyRun, Set };
    struct Token {
        Kind kind = Kind::Byte;
        unsigned char byte = 0;  // Byte: the byte
        uint32_t set = 0;        // Set: its position in m_sets
    };
    struct CharSet {
        bool negated = false;
        uint32_t classes = 0;                               // bit per class
        std::vector<std::pair<char32_t, char32_t>> ranges;  // inclusive
    };

    GlobPattern() = default;
    static bool SetHas(const CharSet& set, char32_t c);

    std::string m_text;
    std::vector<Token> m_tokens;
    std::vector<CharSet> m_sets;
    bool m_anchored = false;    // a leading '/': the relative path only
    bool m_folderOnly = false;  // a trailing '/': folders only
};
