// A search's rows as comma-separated values (RFC 4180) for spreadsheets and other programs:
// a header line, then one record per row in order, every line ending in CR LF.
//
//   id,folder,name,path,size,digest,reference
//   0,/d/,a,/d/a,5,<32 lower-case hex digits>,false
//
// A field holding a comma, a double quote, a CR or an LF is enclosed in double quotes, its
// double quotes doubled; every other field is written as it is. Names are written as the
// bytes they are, whether UTF-8 or not, so a reader that keeps bytes (Python's csv over a
// file opened with errors="surrogateescape", then os.fsencode) gets them back exactly.
// What is not known is an empty field: the id and the digest of a file that could not be
// hashed, the size of a file whose size could not be read. In a duplicates-only selection
// the rows of a group are consecutive and share their id.
#pragma once

#include <functional>
#include <string_view>

#include "ExportRow.h"

class CsvExport {
public:
    // Hands the header and every record to write, in order; stops at the first one it
    // refuses. groups changes nothing: a group is the records that share an id. True when
    // every record was taken.
    static bool Write(const ExportRows& rows, bool groups,
                      const std::function<bool(std::string_view)>& write);
};
