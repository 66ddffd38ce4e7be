// One line of a digest list, "DIGEST  NAME", as `pairvex-cli hash` prints it and
// `hash --check` reads it back; the check also reads the tagged lines other tools write,
// "TAG (NAME) = DIGEST", whose tag names the algorithm ("MD5", "SHA256"). A name holding a byte
// that would break the line is escaped: the line starts with a backslash and the name writes a
// backslash as \\, a line feed as \n and a carriage return as \r. On Windows, where a backslash
// separates folders and no name holds a line break, names are written unchanged.
#pragma once

#include <string>

class DigestLine {
public:
    // The line for a digest and a file name, without its line end.
    static std::string Format(const std::string& digest, const std::string& name);
    // The name as the check results show it: unchanged, or escaped after a backslash as in
    // a list line.
    static std::string ShownName(const std::string& name);
    // Splits a line (without its line end) into its digest and the file name it names. The
    // digest is one or more hexadecimal digits (either case); one blank and a mode mark
    // follow it: a blank, or '*' for the binary mode of other tools (both read the same).
    // Blanks before the digest are skipped. A tagged line gives its tag, an untagged one an
    // empty tag; the name of a tagged line runs to its last ") = ", so it may hold those
    // bytes. False for anything else: no name, another separator, a byte 0, or an escaped
    // name with an escape other than \\, \n and \r.
    static bool Parse(const std::string& line, std::string& digest, std::string& name,
                      std::string& tag);
};
