#include "FdupesExport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
// The line of one file, with its LF.
std::string Line(const ExportRow& row) {
    std::string path(row.folder);
    path += row.fileName;
    if (path.find_first_of("\r\n") == std::string::npos) {
        path += '\n';
        return path;
    }
    std::string line = "\\";
    line.reserve(path.size() + 8);
    for (const char c : path) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
        }
    }
    line += '\n';
    return line;
}

bool WriteSelection(const ExportRows& rows, const std::function<bool(std::string_view)>& write) {
    const size_t count = rows.Count();
    bool open = false;
    bool grouped = false;
    int32_t groupId = -1;
    for (size_t i = 0; i < count; ++i) {
        const ExportRow row = rows.Row(i);
        const bool sameGroup = open && grouped && row.digest != nullptr && row.groupId == groupId;
        std::string piece;
        if (open && !sameGroup) piece += '\n';
        piece += Line(row);
        if (!write(piece)) return false;
        open = true;
        grouped = row.digest != nullptr;
        groupId = row.groupId;
    }
    return !open || write("\n");
}

// True when the row is the first of a group: its id is its own position.
bool IsFirst(const ExportRow& row, size_t index) {
    return row.digest != nullptr && row.groupId >= 0 && static_cast<size_t>(row.groupId) == index;
}

// Index: the narrowest type that numbers every row and one more value.
template <typename Index>
bool WriteFullList(const ExportRows& rows, const std::function<bool(std::string_view)>& write) {
    const size_t count = rows.Count();
    // A group's id is the position of its first row, which comes before the others: each
    // group is a chain from that row through next, in row order. Filled backwards, every
    // later row is put right behind the first, so the chain ends up ascending.
    constexpr Index kNone = static_cast<Index>(-1);
    std::vector<Index> next(count, kNone);
    for (size_t i = count; i-- > 0;) {
        const ExportRow row = rows.Row(i);
        if (row.digest == nullptr || row.groupId < 0) continue;
        const auto first = static_cast<size_t>(row.groupId);
        if (first >= i) continue;  // a first row, or an id that names no earlier row
        // Should first not be a first row (damaged ids), its own turn, still to come,
        // overwrites next[first] if it is a member; if it is not, it is never written.
        next[i] = next[first];
        next[first] = static_cast<Index>(i);
    }
    for (size_t first = 0; first < count; ++first) {
        // Only a first row's chain starts there: a member's link belongs to its group.
        if (next[first] == kNone) continue;
        const ExportRow head = rows.Row(first);
        if (!IsFirst(head, first)) continue;
        if (!write(Line(head))) return false;
        for (Index i = next[first]; i != kNone; i = next[static_cast<size_t>(i)])
            if (!write(Line(rows.Row(static_cast<size_t>(i))))) return false;
        if (!write("\n")) return false;
    }
    return true;
}
}  // namespace

bool FdupesExport::Write(const ExportRows& rows, bool groups,
                         const std::function<bool(std::string_view)>& write) {
    if (groups) return WriteSelection(rows, write);
    if (rows.Count() < UINT32_MAX) return WriteFullList<uint32_t>(rows, write);
    return WriteFullList<uint64_t>(rows, write);
}
