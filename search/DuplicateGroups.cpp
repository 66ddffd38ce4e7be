#include "DuplicateGroups.h"

#include <algorithm>
#include <utility>

#include "EntryStore.h"
#include "PathInfo.h"

std::vector<size_t> DuplicateGroups::Rows(const EntryStore& store) {
    const size_t count = store.Count();
    // How many entries each group has; a group id is the position of its first entry.
    std::vector<uint32_t> members(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const int32_t group = store.GroupId(i);
        if (group >= 0 && static_cast<size_t>(group) < count) ++members[static_cast<size_t>(group)];
    }
    // Where each group of two or more starts in the output, in the order of first entries.
    std::vector<size_t> start(count, 0);
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        if (members[i] < 2) continue;
        start[i] = total;
        total += members[i];
    }
    std::vector<size_t> rows(total);
    for (size_t i = 0; i < count; ++i) {
        const int32_t group = store.GroupId(i);
        if (group < 0 || static_cast<size_t>(group) >= count) continue;
        const size_t g = static_cast<size_t>(group);
        if (members[g] < 2) continue;
        rows[start[g]++] = i;
    }
    return rows;
}

DuplicateGroups::Summary DuplicateGroups::Summarize(const EntryStore& store,
                                                    const std::vector<size_t>& rows) {
    Summary summary;
    std::vector<std::pair<uint64_t, uint64_t>> seen;  // the files of the group at hand
    for (size_t first = 0; first < rows.size();) {
        const int32_t group = store.GroupId(rows[first]);
        size_t last = first + 1;
        while (last < rows.size() && store.GroupId(rows[last]) == group) ++last;
        ++summary.groups;
        summary.files += static_cast<int64_t>(last - first);
        summary.duplicates += static_cast<int64_t>(last - first - 1);
        seen.clear();
        bool keptOne = false;
        for (size_t i = first; i < last; ++i) {
            const FileEntry entry = store.Entry(rows[i]);
            uint64_t device = 0;
            uint64_t inode = 0;
            if (PathInfo::FileIdentity(entry.Path(), device, inode)) {
                const std::pair<uint64_t, uint64_t> id{device, inode};
                if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
                seen.push_back(id);
            }
            // The first distinct file of the group is the one kept.
            if (!keptOne) {
                keptOne = true;
                continue;
            }
            if (entry.size > 0) summary.freedBytes += static_cast<uint64_t>(entry.size);
        }
        first = last;
    }
    return summary;
}
