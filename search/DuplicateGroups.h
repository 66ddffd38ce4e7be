// The groups of duplicates among a search's recorded entries: which entries share their
// digest with at least one other, and how much space the extra copies take. Read from the
// group ids after the search; an entry without a digest (group id -1) belongs to no group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class EntryStore;

class DuplicateGroups {
public:
    struct Summary {
        int64_t groups = 0;      // groups of two entries or more
        int64_t files = 0;       // entries in those groups
        int64_t duplicates = 0;  // files less one per group
        // Per group, the sizes of its distinct files (device and inode, links followed) but
        // the ones kept, summed: a hard link or a symbolic link to a file of its group frees
        // nothing, since removing it gives no byte back. The files kept are those under a
        // reference folder, or the group's first where it has none. An unreadable size (-1)
        // counts nothing.
        uint64_t freedBytes = 0;
    };

    // The positions of the entries whose group has two entries or more: groups in the order
    // of their first entry, entries in walk order within a group.
    static std::vector<size_t> Rows(const EntryStore& store);
    // The rows of the groups that hold a file under a reference folder and one outside (the
    // copies of kept files found elsewhere), in the order Rows gives.
    static std::vector<size_t> AcrossReference(const EntryStore& store,
                                               const std::vector<size_t>& rows);
    // The summary of those rows (as Rows gives them); asks the system which file each one is.
    static Summary Summarize(const EntryStore& store, const std::vector<size_t>& rows);
};
