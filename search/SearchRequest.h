// What a search is asked to do: the folders to walk, in order, and how.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DigestMemo.h"
#include "GlobPattern.h"

struct SearchRoot {
    std::string folder;
    bool reference = false;  // a folder whose files are kept: marked in the results
};

// What a search leaves out: a file or folder left out is no row, and a folder left out is
// not entered.
struct SearchFilter {
    int64_t minSize = 0;          // files smaller are left out
    int64_t maxSize = INT64_MAX;  // files larger are left out
    // Matched against each entry's name and its path below the folder given.
    std::vector<GlobPattern> excludes;
    bool skipHidden = false;  // names starting with "."

    // A file whose size cannot be read is kept: it is listed as failed.
    bool SizeKept(int64_t size) const { return size < 0 || (size >= minSize && size <= maxSize); }
    bool BySize() const { return minSize > 0 || maxSize < INT64_MAX; }
};

struct SearchRequest {
    // Walked in this order as one search. A folder given twice, or inside another given
    // folder, is walked once.
    std::vector<SearchRoot> roots;
    // Hashing threads: 0, as many as the machine has; 1, the walk's own thread alone.
    // Whatever the number, rows, group ids and counters come out as with one.
    unsigned threads = 0;
    // Whether the POSIX walk enters symbolic links to folders (a loop still ends where it
    // closes). Off, such a link contributes nothing. The Windows walk enters them always,
    // as the system lists them as folders.
    bool followLinks = false;
    // Only the files that have a duplicate matter (the duplicates report): the search reads
    // only what can be one, in stages that each drop the files left alone, and records the
    // others unread. Every digest it gives is still that of the whole file.
    bool duplicatesOnly = false;
    SearchFilter filter;
    // Digests remembered from earlier searches: a file whose stamp is remembered is not
    // read, and every file read is remembered. None: every file is read.
    DigestMemo* memo = nullptr;
};
