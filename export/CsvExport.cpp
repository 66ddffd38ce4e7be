/*
 * Renders ExportRows as comma-separated values. Write hands the header, then one Record per row,
 * to the caller's write callback, stopping at the first piece it refuses. Record builds each line
 * from the row's fields, quoting only through AddField, and leaves the id, size and digest empty
 * where they are unknown.
 */
#include "CsvExport.h"

#include <string>

#include "CxtHash.h"

namespace {
constexpr size_t kDigestBytes = 16;

// Appends one field, quoted where it must be.
void AddField(std::string& record, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        record += field;
        return;
    }
    record += '"';
    for (const char c : field) {
        if (c == '"') record += '"';
        record += c;
    }
    record += '"';
}

std::string Record(const ExportRow& row) {
    std::string record;
    // An id is written only beside a digest: a row that was not hashed gets an empty id even when
    // its groupId is set.
    if (row.groupId >= 0 && row.digest != nullptr) record += std::to_string(row.groupId);
    record += ',';
    AddField(record, row.folder);
    record += ',';
    AddField(record, row.fileName);
    record += ',';
    std::string path(row.folder);
    path += row.fileName;
    AddField(record, path);
    record += ',';
    if (row.size >= 0) record += std::to_string(row.size);
    record += ',';
    if (row.digest != nullptr) record += CxtHash::DigestText(row.digest, kDigestBytes);
    record += row.reference ? ",true\r\n" : ",false\r\n";
    return record;
}
}  // namespace

bool CsvExport::Write(const ExportRows& rows, bool /*groups*/,
                      const std::function<bool(std::string_view)>& write) {
    if (!write("id,folder,name,path,size,digest,reference\r\n")) return false;
    const size_t count = rows.Count();
    for (size_t i = 0; i < count; ++i)
        if (!write(Record(rows.Row(i)))) return false;
    return true;
}
