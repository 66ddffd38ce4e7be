#include "ResultsExport.h"

#include <atomic>
#include <cerrno>
#include <chrono>

#include "CxtTextFile.h"
#include "ExportTarget.h"
#include "ScratchFile.h"

namespace {
#ifdef _WIN32
// Windows names hold none of the bytes that would break a line.
std::string_view Field(std::string_view text) {
    return text;
}
#else
std::string Field(std::string_view text) {
    if (text.find_first_of("\\\t\r\n") == std::string_view::npos) return std::string(text);
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}
#endif

// Writes the export to path; openStatus, when given, gets the status of an open that failed.
bool WriteFile(const std::string& path, const DocumentWriter& entries,
               uint32_t* openStatus = nullptr) {
    CxtTextFile file;
    if (!file.Open(path, CXT_WRITE | CXT_TRUNCATE)) {
        if (openStatus != nullptr) *openStatus = file.Status();
        return false;
    }
    const bool written =
        entries([&file](std::string_view piece) { return file.Write(piece) == 0; });
    // Buffered bytes reach the file only at the close, so its failure is the export's too.
    return file.Close() && written;
}

// A file beside the target could not be made for want of room: the old file is better kept
// than emptied by a write in place that would fail too.
bool NoRoom(uint32_t openStatus) {
    const int error = static_cast<int>(openStatus >> 16);
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC;
}

// A name beside the target that nothing uses yet.
std::string FreeSiblingName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (;;) {
        std::string name = target + ".export-" + std::to_string(stamp % 1000000007ULL) + "-" +
                           std::to_string(counter++) + ".tmp";
        if (ExportTarget::KindOf(name) == ExportTarget::Kind::Missing) return name;
    }
}

// Writes the export to the free name beside the target and moves it over the target; where
// the move cannot be made as it should, writes the target in place.
bool WriteAndReplace(const std::string& written, const std::string& target, ExportTarget::Kind kind,
                     const DocumentWriter& entries) {
    uint32_t openStatus = 0;
    if (!WriteFile(written, entries, &openStatus)) {
        ExportTarget::Remove(written);
        // Nothing may be added to the folder (or the longer name is refused), yet the target
        // itself may be: write it as a plain export would.
        if (openStatus != 0 && !NoRoom(openStatus)) return WriteFile(target, entries);
        return false;
    }
    if (kind == ExportTarget::Kind::Regular && !ExportTarget::KeepRights(target, written)) {
        ExportTarget::Remove(written);
        return WriteFile(target, entries);
    }
    if (!ExportTarget::Replace(written, target)) {
        // The export was whole, so room was not wanting: the move alone was refused.
        ExportTarget::Remove(written);
        return WriteFile(target, entries);
    }
    return true;
}
}  // namespace

std::string ExportLine(const ExportRow& entry) {
    std::string line = std::to_string(entry.groupId);
    line += '\t';
    line += Field(entry.folder);
    line += '\t';
    line += Field(entry.fileName);
    line += '\t';
    line += std::to_string(entry.size);
    line += '\t';
    line += entry.HashText();
    return line;
}

bool WriteExportLines(const ExportRows& rows,
                      const std::function<bool(const std::string&)>& writeLine) {
    if (!writeLine(kExportHeader)) return false;
    const size_t count = rows.Count();
    for (size_t i = 0; i < count; ++i)
        if (!writeLine(ExportLine(rows.Row(i)))) return false;
    return true;
}

bool ExportResults(const std::string& path, const ExportRows& rows) {
    return ExportDocument(path, TsvDocument(rows));
}

DocumentWriter TsvDocument(const ExportRows& rows) {
    return [&rows](const std::function<bool(std::string_view)>& write) {
        return WriteExportLines(
            rows, [&write](const std::string& line) { return write(line) && write("\r\n"); });
    };
}

bool ExportDocument(const std::string& path, const DocumentWriter& entries) {
    const std::string target = ExportTarget::Resolve(path);
    const ExportTarget::Kind kind = ExportTarget::KindOf(target);
    if (kind == ExportTarget::Kind::Other) return WriteFile(target, entries);

    if (kind == ExportTarget::Kind::Regular) {
        // A file that may not be written (read-only, in use) is refused as a direct write
        // would be, instead of being replaced behind its owner's back. Appending nothing
        // leaves it as it is.
        CxtTextFile probe;
        if (!probe.Open(target, CXT_WRITE | CXT_CREATE) || !probe.Close()) return false;
        // A new file moved over it would lose its other names, its owner or its attributes.
        if (!ExportTarget::MayReplace(target)) return WriteFile(target, entries);
    }
    const std::string written = FreeSiblingName(target);
    // A program ended by a signal from here on removes the file on its way out.
    ScratchFile::Arm(written);
    const bool replaced = WriteAndReplace(written, target, kind, entries);
    ScratchFile::Disarm();
    return replaced;
}
