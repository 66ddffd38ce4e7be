// The search for the duplicates report: it reads only what can be a duplicate. The walk
// records every file unread with its size (and notes which file it is); then, each stage
// dropping the files left alone:
//   - sizes: a size no other file has cannot be a duplicate; paths to one file (hard
//     links, symbolic links) count once;
//   - the start and the end of each larger file: a file whose first and last blocks no
//     other file of its size has cannot be a duplicate;
//   - whole files: the MD5 digest of every byte, as the full list gives it.
// Group ids are then given in walk order, so the duplicates come out as the full list
// filtered to groups of two or more. Reads within a stage go in the order of the files on
// their device (inode numbers), which a disk reads faster than walk order; the whole files
// of many megabytes go first, the largest first, so that none is left to finish alone.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "EntryStore.h"
#include "FileStamp.h"
#include "SearchObserver.h"
#include "SearchRequest.h"

class FolderReader;

class StagedSearch {
public:
    // Files at most this long are read whole at once: reading their start costs as much.
    static constexpr int64_t kWholeAtOnce = 64 * 1024;
    // The block read at each end of a larger file.
    static constexpr uint32_t kEndBlock = 4096;
    // Files at least this long are read whole before the others, the largest first.
    static constexpr int64_t kLargeFile = 8 * 1024 * 1024;

    StagedSearch(EntryStore& store, SearchObserver& observer, std::stop_token stop,
                 unsigned threads, const SearchFilter& filter, DigestMemo* memo = nullptr);

    // The walk met a file: records it unread with its size, or failed when it is no regular
    // file or cannot be looked at; a file whose size the filter leaves out is not recorded.
    // Without a filter by size, the file is looked at later, by every thread at once.
    void Add(FolderReader& reader, uint32_t folder, std::string_view name);
    // After the walk: reads what can be a duplicate and gives the groups. False when stopped
    // on the way (the files read whole by then have their groups).
    bool Finish();

private:
    // One file that may have a duplicate, reached by one path or more (its first in walk
    // order stands for them all).
    struct Candidate {
        int64_t size;
        uint64_t device;
        uint64_t inode;
        uint32_t position;  // the first path's
        uint32_t paths;     // how many paths lead to it
        bool failed = false;
        unsigned char ends[16] = {};  // a digest of its first and last blocks
    };
    // What the memo held of a file when the walk met it.
    struct Remembered {
        bool whole = false;
        bool ends = false;
        unsigned char wholeDigest[16] = {};
        unsigned char endsDigest[16] = {};
    };

    // What looking at a file told: its stamp (links followed), and what the memo holds.
    struct Look {
        bool found = false;
        int error = 0;
        FileStamp stamp;
        Remembered known;
    };
    // Fills in what the memo holds of a file looked at.
    void Recall(size_t position, Look& look) const;
    // Gives an unread file what looking at it told: its size and identity, or its failure.
    void Note(size_t position, const Look& look);
    // Looks at every file the walk added without looking; false when stopped.
    bool LookAtAll();
    // The files of the sizes two paths share, each once, the other paths to a file noted in
    // m_followers.
    std::vector<Candidate> SharedSizes();
    // Reads the ends of the candidates that need it; false when stopped.
    bool ReadEnds(std::vector<Candidate>& candidates);
    // Keeps the candidates that another shares its size and ends with, or that several
    // paths lead to.
    static void KeepShared(std::vector<Candidate>& candidates);
    // Reads the candidates whole; false when stopped.
    bool ReadWhole(std::vector<Candidate>& candidates);
    // Gives a candidate's outcome to the other paths to it.
    void Spread(const Candidate& candidate);
    void Tell(int stage, uint64_t filesDone, uint64_t files, uint64_t bytesDone, uint64_t bytes);

    EntryStore& m_store;
    SearchObserver& m_observer;
    std::stop_token m_stop;
    unsigned m_threads;
    const SearchFilter& m_filter;
    DigestMemo* m_memo;
    const bool m_lookUp;  // a memo worth asking: one that remembers anything
    // By position, the files the memo knew.
    std::unordered_map<uint32_t, Remembered> m_remembered;
    int64_t m_bytes = 0;  // sizes of every file recorded, for the counters
    // (path, first path) for every path to a candidate but its first, ordered by first.
    std::vector<std::pair<uint32_t, uint32_t>> m_followers;
};
