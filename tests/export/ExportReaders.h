// Reads the exports back as other programs read them, and brings every reading to one form
// that a test compares with what the rows hold:
//
//   one line per file: "ID FOLDER NAME PATH SIZE DIGEST REFERENCE", the texts' bytes in
//   hexadecimal, "null" for what is not known; before each group's files, in a reading of
//   groups, a line "group".
#pragma once

#include <string>
#include <vector>

#include "TestRows.h"

class ExportReaders {
public:
    // What a reading of rows must give. groups: the rows are a selection read as groups (a
    // new group wherever the id changes or a row has no digest).
    static std::string Expected(const std::vector<TestRow>& rows, bool groups);

    // The JSON document read by nlohmann-json, the bytes of a name taken from its
    // "_base64" member where there is one. A member missing or of the wrong type shows as
    // a line starting "bad".
    static std::string FromJson(const std::string& document);

    // The document read by Python's json module (format "json") or csv module ("csv") from
    // a file, the script's errors included. status: the script's exit status.
    static std::string FromPython(const std::string& format, const std::string& document,
                                  int& status);

    // The groups of full paths of an fdupes-style text, escaped lines unescaped; a line
    // that breaks the documented rules is returned as "bad: LINE".
    static std::vector<std::vector<std::string>> FdupesGroups(const std::string& text);

    // Runs a shell command; its standard output in output, its exit status returned
    // (-1 where commands cannot be run).
    static int Run(const std::string& command, std::string& output);
    // text in single quotes for the shell.
    static std::string Quote(const std::string& text);

    // The bytes as lower-case hexadecimal digits.
    static std::string HexBytes(const std::string& bytes);
};
