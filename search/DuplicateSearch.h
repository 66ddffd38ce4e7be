// The state and operations of one duplicate search: the entry list, the duplicate index,
// the cancel flag and the two counters, and the folder walk that fills them. Owned by a
// front end (a dialog or the command line); the walk runs on whatever thread calls
// RunSearch.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "DuplicateIndex.h"
#include "FileEntry.h"
#include "FolderListing.h"
#include "HashPipeline.h"
#include "SearchHost.h"

class DuplicateSearch {
public:
    explicit DuplicateSearch(SearchHost& host);

    // Entries and index.
    bool FindGroup(const std::string& hash, int32_t& groupId) const;
    const FileEntry& RecordFile(const std::string& folder, const std::string& fileName,
                                int64_t size, bool hashed, const std::string& hash);
    // Empties the entry list and the index (a front end empties its own view first).
    void ClearResults();

    // The walk.
    void RunSearch();
    void ScanFolder(const std::string& folder, const std::string& pattern);
    static bool ComputeFileHash(const std::string& path, std::string& text);
    static int64_t QueryFileSize(const std::string& path);
    // True when the path names an existing folder: the test a start applies to the text.
    static bool IsFolder(const std::string& path);

    const std::vector<FileEntry>& Entries() const { return m_entries; }
    const DuplicateIndex& Index() const { return m_index; }

    // Hashing threads: 0, as many as the machine has; 1, the walk's own thread alone.
    // Whatever the number, rows, group ids, counters and cancel come out as with one.
    unsigned m_threads = 0;

    // Whether the POSIX walk enters symbolic links to folders (a loop still ends where it
    // closes). Off, such a link contributes nothing. The Windows walk enters them always, as
    // the system lists them as folders.
    bool m_followLinks = false;

    std::atomic<bool> m_cancel{false};
    std::atomic<int32_t> m_fileCount{0};
    std::atomic<int64_t> m_byteCount{0};

private:
    // Appends a hashed file, hands it to the host and counts it.
    void RecordJob(HashPipeline::Job& job);

    SearchHost& m_host;
    HashPipeline* m_pipeline = nullptr;  // while a search hashes on several threads
    std::vector<FileEntry> m_entries;
    DuplicateIndex m_index;
    // The folders the walk stands in, outermost first, where the system names them: a
    // folder already among them is not entered again, so a link loop ends at once.
    std::vector<FolderListing::FolderId> m_openFolders;
};
