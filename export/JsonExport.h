// A search's rows as one JSON document (RFC 8259, UTF-8, one object per line), written row
// by row so that no more than one row is ever held as text.
//
// Every row:       {"files":[
//                  {"id":0,"folder":"/d/","name":"a","path":"/d/a","size":5,
//                   "digest":"<32 lower-case hex digits>","reference":false},
//                  ...]}
// A duplicates-only selection, group by group:
//                  {"groups":[
//                  {"id":0,"digest":"...","size":5,"files":[
//                  {"folder":"/d/","name":"a","path":"/d/a","reference":false},
//                  ...]},
//                  ...]}
//
// What is not known is null: the id and the digest of a file that could not be hashed, the
// size of a file whose size could not be read.
//
// Names are bytes, JSON texts are Unicode. A folder, name or path that is valid UTF-8 is
// written as it is. One that is not is written with each invalid byte shown as U+FFFD, and
// beside it a second member with "_base64" after its key ("name_base64", ...) holds its exact
// bytes in base64 (RFC 4648, with padding): a reader takes that member's bytes when it is
// there, and the text's UTF-8 bytes otherwise. Every JSON reader reads the document.
#pragma once

#include <functional>
#include <string_view>

#include "ExportRow.h"

class JsonExport {
public:
    // Hands the document to write piece by piece, in order; stops at the first piece it
    // refuses. groups: the rows are a duplicates-only selection, written as groups (a new
    // group wherever the id changes; a row without a digest is a group of its own). True
    // when every piece was taken.
    static bool Write(const ExportRows& rows, bool groups,
                      const std::function<bool(std::string_view)>& write);
};
