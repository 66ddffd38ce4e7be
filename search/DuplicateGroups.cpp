#include "DuplicateGroups.h"

#include <algorithm>

namespace {
// The positions of the entries with a group, sorted by group id, walk order kept within a
// group. Sorting rather than indexing by group id keeps hand-made entries safe too.
std::vector<size_t> ByGroup(const std::vector<FileEntry>& entries) {
    std::vector<size_t> positions;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].groupId >= 0) positions.push_back(i);
    std::stable_sort(positions.begin(), positions.end(), [&entries](size_t a, size_t b) {
        return entries[a].groupId < entries[b].groupId;
    });
    return positions;
}

// Calls visit(first, last) for every run [first, last) of positions of one group that holds
// two entries or more.
template <typename Visit>
void ForEachGroup(const std::vector<FileEntry>& entries, const std::vector<size_t>& positions,
                  Visit visit) {
    for (size_t first = 0; first < positions.size();) {
        size_t last = first + 1;
        while (last < positions.size() &&
               entries[positions[last]].groupId == entries[positions[first]].groupId)
            ++last;
        if (last - first >= 2) visit(first, last);
        first = last;
    }
}
}  // namespace

std::vector<size_t> DuplicateGroups::Rows(const std::vector<FileEntry>& entries) {
    const std::vector<size_t> positions = ByGroup(entries);
    std::vector<size_t> rows;
    ForEachGroup(entries, positions, [&](size_t first, size_t last) {
        rows.insert(rows.end(), positions.begin() + static_cast<std::ptrdiff_t>(first),
                    positions.begin() + static_cast<std::ptrdiff_t>(last));
    });
    return rows;
}

std::vector<FileEntry> DuplicateGroups::Select(const std::vector<FileEntry>& entries) {
    std::vector<FileEntry> selected;
    for (const size_t row : Rows(entries)) selected.push_back(entries[row]);
    return selected;
}

DuplicateGroups::Summary DuplicateGroups::Summarize(const std::vector<FileEntry>& entries) {
    const std::vector<size_t> positions = ByGroup(entries);
    Summary summary;
    ForEachGroup(entries, positions, [&](size_t first, size_t last) {
        ++summary.groups;
        summary.files += static_cast<int64_t>(last - first);
        summary.duplicates += static_cast<int64_t>(last - first - 1);
        for (size_t i = first + 1; i < last; ++i) {
            const int64_t size = entries[positions[i]].size;
            if (size > 0) summary.freedBytes += static_cast<uint64_t>(size);
        }
    });
    return summary;
}
