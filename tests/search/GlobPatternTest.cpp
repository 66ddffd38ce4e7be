/*
 * Checks GlobPattern against three kinds of expectation: whole texts given to MatchesText,
 * relative paths given to Matches together with a folder flag, and patterns that Compile must
 * refuse with a reason. A last test builds a small real tree in a TempDir. On non-Windows builds
 * it checks that MatchesText, applied to each relative path and to each bare name, picks the same
 * sets as `find -path` and `find -name`, run through popen. Each table is walked with
 * SCOPED_TRACE, so a failing row names its own pattern and input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "GlobPattern.h"
#include "PathInfo.h"
#include "TempDir.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {
// Turns a refused pattern into a test failure that carries Compile's reason, but still returns a
// pattern, so the rest of a table keeps running.
GlobPattern Compiled(const std::string& text) {
    std::string reason;
    std::optional<GlobPattern> pattern = GlobPattern::Compile(text, reason);
    EXPECT_TRUE(pattern.has_value()) << text << ": " << reason;
    // Falls back to compiling "?" so that no empty optional is dereferenced; the row's answer is
    // then meaningless, but the EXPECT above has already marked it.
    return pattern ? *pattern : *GlobPattern::Compile("?", reason);
}

// A relative path with the system's separator between its parts.
std::string Native(std::string path) {
    // Only '/' characters are replaced, so a path without one comes back unchanged.
    std::replace(path.begin(), path.end(), '/', PathInfo::kSeparator);
    return path;
}

// Matching covers the whole text and is case-sensitive. '*' also crosses '/'. '?' takes one UTF-8
// character, or one byte that is not part of a valid sequence. A backslash makes the next
// character literal. The "*a*a*a*a*b" row gives four stars many split points to try over a long
// run of 'a', and it must still fail.
TEST(GlobPatternTest, MatchesWholeTexts) {
    struct Case {
        std::string pattern;
        std::string text;
        bool matches;
    };
    // In brackets, a ']' right after '[' or '[!' is a member rather than the close, and a '-' at
    // either end is literal. Both '!' and '^' negate, and POSIX classes may be mixed with plain
    // characters.
    const Case cases[] = {
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"abc", "ab", false},
        {"ABC", "abc", false},
        {"*", "", true},
        {"*", "anything/at all", true},
        {"*.tmp", "a.tmp", true},
        {"*.tmp", ".tmp", true},
        {"*.tmp", "a.tmp.bak", false},
        {"*.tmp", "sub/a.tmp", true},
        {"a*b*c", "a-b-b-c", true},
        {"a*b*c", "a-b-b-", false},
        {"a**c", "abc", true},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"?", "/", true},
        {"??", "\xc3\xa9", false},  // é is one character
        {"?", "\xc3\xa9", true},
        {"?", "\xff", true},  // a byte that is not UTF-8 is one
        {"??", "\xc3\xa9\xff", true},
        {"?", "\xf0\x9f\x98\x80", true},
        {"caf?", "caf\xc3\xa9", true},
        {"[abc]", "b", true},
        {"[abc]", "d", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]", "d", true},
        {"[!a-c]", "b", false},
        {"[^a-c]", "d", true},
        {"[^a-c]", "a", false},
        {"[]]", "]", true},
        {"[!]]", "]", false},
        {"[!]]", "a", true},
        {"[a-]", "-", true},
        {"[-a]", "-", true},
        {"[\\]]", "]", true},
        {"[\\!]", "!", true},
        {"[*?]", "?", true},
        {"[*?]", "x", false},
        {"[[]", "[", true},
        {"[/]", "/", true},
        {"[\xc3\xa9]", "\xc3\xa9", true},
        {"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true},
        {"[\xc3\xa0-\xc3\xbf]", "e", false},
        {"[\xff]", "\xff", true},
        {"[[:digit:]]", "7", true},
        {"[[:digit:]]", "x", false},
        {"[![:digit:]]", "x", true},
        {"[[:alpha:][:digit:]_]", "_", true},
        {"[[:upper:]]", "a", false},
        {"[[:space:]]", "\t", true},
        {"[[:punct:]]", "!", true},
        {"[[:punct:]]", "a", false},
        {"[[:xdigit:]]", "F", true},
        {"[[:xdigit:]]", "g", false},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"\\?", "?", true},
        {"\\[x]", "[x]", true},
#ifdef _WIN32
        // A Windows path's backslash is its separator, read as '/'; no name holds one.
        {"\\\\", "\\", false},
        {"a/b", "a\\b", true},
#else
        {"\\\\", "\\", true},
#endif
        {"a\\b", "ab", true},
        {"sub/*", "sub/a", true},
        {"sub/*", "sub/deep/a", true},
        {"sub/*", "sub", false},
        {"*/deep/*", "sub/deep/a", true},
        {"*/deep/*", "deep/a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " / " + c.text);
        // Each row builds a fresh pattern, so no state carries from one row to the next.
        EXPECT_EQ(Compiled(c.pattern).MatchesText(c.text), c.matches);
    }
}

// A pattern with no inner '/' matches the entry's own name at any depth, so "cache" fails on
// "sub/cache/x", whose name is "x". A pattern with an inner '/' must match the relative path from
// its start. A leading '/' also anchors a pattern that has no inner '/'.
TEST(GlobPatternTest, AnEntryMatchesByItsNameOrItsPath) {
    struct Case {
        std::string pattern;
        std::string path;  // relative to the folder searched, '/' between its parts
        bool folder;
        bool matches;
    };
    const Case cases[] = {
        {"*.tmp", "a.tmp", false, true},
        {"*.tmp", "sub/deep/a.tmp", false, true},
        {"cache", "cache", true, true},
        {"cache", "sub/cache", true, true},
        {"cache", "sub/cache/x", false, false},
        {"c?che", "sub/cache", true, true},
        {"sub/cache", "sub/cache", true, true},
        {"sub/cache", "other/sub/cache", true, false},
        {"sub/*/old", "sub/a/old", true, true},
        {"sub/*/old", "sub/a/b/old", true, true},
        {"sub/*/old", "x/sub/a/old", true, false},
        // A leading '/' ties the pattern to the folder searched.
        {"/build", "build", true, true},
        {"/build", "sub/build", true, false},
        {"/sub/*.o", "sub/a.o", false, true},
        {"/sub/*.o", "x/sub/a.o", false, false},
        // A trailing '/' matches folders only.
        {"logs/", "logs", true, true},
        {"logs/", "logs", false, false},
        {"logs/", "sub/logs", true, true},
        {"/logs/", "sub/logs", true, false},
        // An escaped '/' is a character of the name: no name or path ends in one.
        {"logs\\/", "logs", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " / " + c.path + (c.folder ? " (folder)" : ""));
        // Native gives each path the platform's separator, which is the form Matches is handed
        // here.
        EXPECT_EQ(Compiled(c.pattern).Matches(Native(c.path), c.folder), c.matches);
    }
#ifdef _WIN32
    // Either separator of a Windows path counts as '/'; in a pattern '\' escapes.
    EXPECT_TRUE(Compiled("sub/*.o").Matches("sub\\a.o", false));
    // A plain '/' in the path is also read as a separator on Windows.
    EXPECT_TRUE(Compiled("sub/*.o").Matches("sub/a.o", false));
    // A bare name pattern still matches at depth when the path uses the Windows separator.
    EXPECT_TRUE(Compiled("a.o").Matches("sub\\a.o", false));
    // In the pattern, "\\\\" is an escaped literal backslash rather than a separator, and no
    // Windows name contains one.
    EXPECT_FALSE(Compiled("sub\\\\a.o").Matches("sub\\a.o", false));
#endif
}

// Positions in the reasons count from 1, so in "x[" the bracket is at 2. "[]" and "[!]" never
// close, because a ']' right after them is taken as a member.
TEST(GlobPatternTest, InvalidPatternsAreRefusedWithAReason) {
    struct Case {
        std::string pattern;
        std::string reason;  // a part of it
    };
    const Case cases[] = {
        {"", "empty pattern"},
        {"/", "'/' alone"},
        {"//", "'/' alone"},
        {"[abc", "'[' at position 1 is never closed"},
        {"x[", "'[' at position 2 is never closed"},
        {"[]", "'[' at position 1 is never closed"},
        {"[!]", "'[' at position 1 is never closed"},
        {"[a-", "'[' at position 1 is never closed"},
        {"[a\\", "'[' at position 1 is never closed"},
        {"[[:digit:]", "'[' at position 1 is never closed"},
        {"[[:digit]", "'[' at position 1 is never closed"},
        {"abc\\", "backslash at position 4 escapes nothing"},
        {"\\", "backslash at position 1 escapes nothing"},
        {"a/\\", "backslash at position 3 escapes nothing"},
        {"[z-a]", "range 'z-a' at position 2 runs backwards"},
        {"x[ab9-0]", "range '9-0' at position 5 runs backwards"},
        {"[[:word:]]", "class '[:word:]' at position 2 is none of"},
        {"[[.a.]]", "not supported"},
        {"[[=a=]]", "not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string reason;
        EXPECT_FALSE(GlobPattern::Compile(c.pattern, reason).has_value());
        // The expected reason only has to appear somewhere inside the message, not equal it.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    std::string reason;
    const auto pattern = GlobPattern::Compile("ok[a-z]*", reason);
    ASSERT_TRUE(pattern.has_value());
    // Text() gives back the pattern exactly as it was written.
    EXPECT_EQ(pattern->Text(), "ok[a-z]*");
}

#ifndef _WIN32
// Wraps text in single quotes for the shell and writes each quote as '\'' (close, escaped quote,
// reopen). For example, a'b becomes 'a'\''b', so names with spaces, stars or backslashes reach
// find unchanged.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What find prints, NUL after each path, run in folder with arguments.
std::set<std::string> Find(const std::string& folder, const std::string& arguments) {
    // Runs through the shell from inside folder, with the locale fixed to C.UTF-8 for find.
    FILE* pipe =
        popen(("cd " + Quote(folder) + " && LC_ALL=C.UTF-8 find " + arguments).c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return {};
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    // pclose returns a wait status, which WIFEXITED and WEXITSTATUS decode; any nonzero exit fails
    // the test.
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments;
    std::set<std::string> paths;
    // With -print0, every path ends in a NUL, so splitting on NUL keeps names with spaces or
    // quotes whole.
    for (size_t start = 0; start < output.size();) {
        const size_t end = output.find('\0', start);
        paths.insert(output.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}
#endif

// Every pattern matches, in a small real tree, the paths `find -path` and the names
// `find -name` match.
TEST(GlobPatternTest, SameAnswersAsFind) {
#ifdef _WIN32
    GTEST_SKIP() << "find runs on the Linux build only";
#else
    TempDir dir;
    for (const char* file :
         {"a.txt",           "b.tmp",          ".hidden",         "Upper.TXT",    "data[1].csv",
          "star*name",       "q?mark",         "caf\xc3\xa9.txt", "\xff\xfe.bin", "back\\slash",
          "dash-1",          "dash-2",         "sp ace",          "sub/c.txt",    "sub/d.tmp",
          "sub/deep/e.txt",  "sub/deep/x.tmp", "sub/deep/old/f",  "cache/f.bin",  "cache/sub/g.bin",
          "sub/cache/h.bin", "7days",          "x/y/z/w.tmp"})
        dir.Write(file, "x");
    // Each top-level entry starts find, so it prints paths relative to the tree.
    std::string starts;
    // Relative strings use the same form as the paths find prints from these starts, so the sets
    // can be compared directly.
    std::vector<std::string> relatives;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        starts += " " + Quote(entry.path().filename().string());
    // The recursive walk also lists folders; find prints them too, so they must be in both sets.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        relatives.push_back(fs::relative(entry.path(), dir.Path()).string());

    // Escaped and bracketed forms of the same names are set side by side. Examples are
    // "star\\*name" against "star*name", and "data\\[1\\].csv" against "data[[]1[]].csv".
    const char* const patterns[] = {
        "*",
        "*.txt",
        "*.tmp",
        "?.txt",
        "*/*.tmp",
        "sub/*",
        "sub/*.tmp",
        "sub/deep/*",
        "*/deep/*",
        "sub*",
        "*sub*",
        "cache",
        "*cache*",
        "*/cache",
        "*/cache/*",
        "[a-c]*",
        "[!a-c]*",
        "[^a-c]*",
        "*[0-9]*",
        "dash-[12]",
        "dash-[!2]",
        "*[[:digit:]]*",
        "[[:upper:]]*",
        "[[:alpha:]]*",
        "[[:punct:]]*",
        "data\\[1\\].csv",
        "data[[]1[]].csv",
        "star\\*name",
        "star*name",
        "q\\?mark",
        "q?mark",
        "caf?.txt",
        "caf\xc3\xa9.*",
        "\xff\xfe.bin",
        "*.bin",
        "back\\\\slash",
        "back?slash",
        "sp ace",
        ".*",
        "*e",
        "*/*/*",
        "x/*/w.tmp",
        "*/y/*",
        "?/?",
        "[]a]*",
        "*.[tT][xX][tT]",
        "[.]*",
        "*[/]*",
        "sub/deep",
        "[!/]*",
    };
    for (const char* text : patterns) {
        SCOPED_TRACE(text);
        const GlobPattern pattern = Compiled(text);
        std::set<std::string> byPath, byName;
        for (const std::string& relative : relatives) {
            // Testing the whole relative path mirrors -path, where '*' may cross '/'.
            if (pattern.MatchesText(relative)) byPath.insert(relative);
            // Testing only the last component mirrors -name.
            if (pattern.MatchesText(fs::path(relative).filename().string()))
                byName.insert(relative);
        }
        EXPECT_EQ(byPath, Find(dir.Str(), starts + " -path " + Quote(text) + " -print0"));
        EXPECT_EQ(byName, Find(dir.Str(), starts + " -name " + Quote(text) + " -print0"));
    }
#endif
}
}  // namespace
