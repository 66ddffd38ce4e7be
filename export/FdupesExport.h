// Groups of duplicates as the fdupes family prints them, for the scripts written for those
// programs: each file's full path (folder + name) on a line of its own ending in LF, and
// after each group a blank line, the last group's included (fdupes's shape; jdupes leaves
// out the last blank line).
//
// A path holding an LF or a CR would break its group or its line. Such a path is escaped as
// md5sum escapes a name: the line starts with a backslash, and in the path a backslash is
// written \\, an LF \n and a CR \r. Every other path is written as the bytes it is,
// backslashes included: a full path starts with '/' on POSIX and with a drive or '\\' on
// Windows (whose names hold no LF or CR), so a line that starts with a single backslash
// followed by '/' is always an escaped one.
#pragma once

#include <functional>
#include <string_view>

#include "ExportRow.h"

class FdupesExport {
public:
    // groups: the rows are a duplicates-only selection, written group by group as given (a
    // new group wherever the id changes; a row without a digest is a group of its own).
    // Otherwise the rows are every file in search order (each id the position of its
    // group's first row): the groups of two or more files are written, in the order of
    // their first file, files in row order; this takes 4 bytes per row. Hands the text to
    // write piece by piece and stops at the first piece it refuses; true when every piece
    // was taken.
    static bool Write(const ExportRows& rows, bool groups,
                      const std::function<bool(std::string_view)>& write);
};
