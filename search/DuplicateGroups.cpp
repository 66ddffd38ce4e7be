/*
 * Reads the group ids in the store after a search and turns them into row lists and a summary.
 * Rows is a counting sort: it counts each group's members, gives each group of two or more a start
 * in the output, then places entries. AcrossReference and Summarize walk those rows one group at a
 * time, and depend on each group's rows lying together as Rows puts them. Summarize also asks the
 * system which file each row is, so its result follows the files as they stand when it runs.
 */
#include "DuplicateGroups.h"

#include <algorithm>
#include <utility>

#include "EntryStore.h"
#include "PathInfo.h"

std::vector<size_t> DuplicateGroups::Rows(const EntryStore& store) {
    const size_t count = store.Count();
    // How many entries each group has; a group id is the position of its first entry.
    std::vector<uint32_t> members(count, 0);
    // An id outside [0, count) is ignored, the same as -1.
    for (size_t i = 0; i < count; ++i) {
        const int32_t group = store.GroupId(i);
        if (group >= 0 && static_cast<size_t>(group) < count) ++members[static_cast<size_t>(group)];
    }
    // Where each group of two or more starts in the output, in the order of first entries.
    std::vector<size_t> start(count, 0);
    size_t total = 0;
    // Example: group 0 with 3 entries and group 4 with 2 get starts 0 and 3, and total becomes 5;
    // groups with one entry get no place.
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
        // start[g] moves on as each slot is filled, so entries keep walk order inside their group.
        rows[start[g]++] = i;
    }
    return rows;
}

namespace {
// Calls visit(first, last) for every run [first, last) of rows of one group.
template <typename Visit>
void ForEachGroup(const EntryStore& store, const std::vector<size_t>& rows, Visit visit) {
    // A run ends where the group id changes, so rows must be sorted by group as Rows gives them.
    for (size_t first = 0; first < rows.size();) {
        const int32_t group = store.GroupId(rows[first]);
        size_t last = first + 1;
        while (last < rows.size() && store.GroupId(rows[last]) == group) ++last;
        visit(first, last);
        first = last;
    }
}
}  // namespace

std::vector<size_t> DuplicateGroups::AcrossReference(const EntryStore& store,
                                                     const std::vector<size_t>& rows) {
    std::vector<size_t> kept;
    ForEachGroup(store, rows, [&](size_t first, size_t last) {
        bool inside = false;
        bool outside = false;
        for (size_t i = first; i < last; ++i) {
            const bool reference = store.Entry(rows[i]).reference;
            inside = inside || reference;
            outside = outside || !reference;
        }
        // Only groups mixing reference and other files are kept; groups of only one kind are
        // dropped.
        if (inside && outside)
            kept.insert(kept.end(), rows.begin() + static_cast<std::ptrdiff_t>(first),
                        rows.begin() + static_cast<std::ptrdiff_t>(last));
    });
    return kept;
}

DuplicateGroups::Summary DuplicateGroups::Summarize(const EntryStore& store,
                                                    const std::vector<size_t>& rows) {
    Summary summary;
    struct Member {
        FileEntry entry;
        bool known;  // the system told which file it is
        std::pair<uint64_t, uint64_t> id;
    };
    std::vector<Member> members;
    std::vector<std::pair<uint64_t, uint64_t>> counted;  // files of the group kept or counted
    ForEachGroup(store, rows, [&](size_t first, size_t last) {
        ++summary.groups;
        summary.files += static_cast<int64_t>(last - first);
        summary.duplicates += static_cast<int64_t>(last - first - 1);
        members.clear();
        bool anyReference = false;
        for (size_t i = first; i < last; ++i) {
            Member m{store.Entry(rows[i]), false, {}};
            // A file whose identity cannot be read is still counted but never matched with
            // another.
            m.known = PathInfo::FileIdentity(m.entry.Path(), m.id.first, m.id.second);
            anyReference = anyReference || m.entry.reference;
            members.push_back(m);
        }
        // The files kept: every one under a reference folder, else the first.
        counted.clear();
        // First pass: the identities of the kept files go into counted, so a copy that is the same
        // file as a kept one frees nothing.
        bool keptOne = false;
        for (const Member& m : members) {
            if (anyReference ? !m.entry.reference : keptOne) continue;
            keptOne = true;
            if (m.known) counted.push_back(m.id);
        }
        keptOne = false;
        // Example: a (reference, inode 5), b (inode 5), c (inode 7, 100 bytes): a is kept, b
        // matches a and frees nothing, and c frees 100.
        for (const Member& m : members) {
            const bool kept = anyReference ? m.entry.reference : !keptOne;
            // Set after the first member, so with no reference file only the first member is kept.
            keptOne = true;
            if (kept) continue;
            if (m.known) {
                // A second name for a file already counted, such as a hard link or a followed
                // link, adds no bytes.
                if (std::find(counted.begin(), counted.end(), m.id) != counted.end()) continue;
                counted.push_back(m.id);
            }
            if (m.entry.size > 0) summary.freedBytes += static_cast<uint64_t>(m.entry.size);
        }
    });
    return summary;
}
