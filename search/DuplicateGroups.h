// The groups of duplicates among a search's recorded entries: which entries share their
// digest with at least one other, and how many bytes all but one copy of each group take.
// Read from the group ids alone, after the search; an entry whose digest failed (group id
// -1) belongs to no group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FileEntry.h"

class DuplicateGroups {
public:
    struct Summary {
        int64_t groups = 0;      // groups of two entries or more
        int64_t files = 0;       // entries in those groups
        int64_t duplicates = 0;  // files less one per group
        // The sizes of every entry of a group but its first, summed over the groups; an
        // unreadable size (-1) counts nothing.
        uint64_t freedBytes = 0;
    };

    // The positions of the entries whose group has two entries or more: groups in the order
    // of their first entry, entries in walk order within a group.
    static std::vector<size_t> Rows(const std::vector<FileEntry>& entries);
    // The entries at Rows(entries), in that order.
    static std::vector<FileEntry> Select(const std::vector<FileEntry>& entries);
    static Summary Summarize(const std::vector<FileEntry>& entries);
};
