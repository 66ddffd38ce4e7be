// The tab-separated export of a search's entries: a header line, then one line per entry in
// search order, each ending in CR LF, with no byte-order mark.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ExportRow.h"

inline constexpr const char* kExportHeader = "Id\tDossier\tFichier\tTaille\tHash";

// One entry's line, without its line end. On POSIX, where names may hold them, a backslash,
// TAB, CR or LF in the folder or the file name is written as \\, \t, \r or \n, so every
// entry stays one line of five fields.
std::string ExportLine(const ExportRow& entry);

// Hands the header and every row's line, in order, to writeLine; stops at the first line
// it refuses. True when every line was taken.
bool WriteExportLines(const ExportRows& rows,
                      const std::function<bool(const std::string&)>& writeLine);

// Writes the export to the file at path. A regular file already there is replaced only
// when the whole export succeeded (it is written beside it and moved over it); anything
// else that stands there, such as a device, is written into directly. So is a file that a
// move would change beyond its content (other names, another owner, attributes, a group
// that cannot be kept), and a file in a folder where no file may be added. True on success.
bool ExportResults(const std::string& path, const ExportRows& rows);

// Writes a whole document through write, piece by piece; false once write refused a piece.
using DocumentWriter = std::function<bool(const std::function<bool(std::string_view)>& write)>;
// The tab-separated export of the rows as a document: every line ending in CR LF.
DocumentWriter TsvDocument(const ExportRows& rows);
// ExportResults for a document of any format: the same rules of replacing what stands at
// path; the document's bytes are written as they are.
bool ExportDocument(const std::string& path, const DocumentWriter& writer);
