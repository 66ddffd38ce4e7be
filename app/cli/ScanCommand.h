// `pairvex-cli scan`: validates the folders and the output, runs the search with a progress
// line, writes the export (or only its groups of duplicates) to a stream or a file, and
// sums up the duplicates.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "EntryStore.h"
#include "ExportRow.h"
#include "FileEntry.h"
#include "MemoryBudget.h"
#include "ResultsExport.h"
#include "SearchObserver.h"
#include "SearchRequest.h"

class ScanCommand {
public:
    std::vector<std::string> m_folders;  // walked in this order as one search
    // Folders whose files are kept: walked first, marked, and with -d only groups with a
    // file inside and one outside are written.
    std::vector<std::string> m_references;
    std::string m_minSize;  // --min-size and --max-size as given (empty: none)
    std::string m_maxSize;
    std::vector<std::string> m_excludes;
    bool m_skipHidden = false;
    std::string m_format = "tsv";  // tsv, json, csv or fdupes
    // With -d: write a sh script that removes or links the extra copies (remove, hardlink,
    // symlink) instead of the list; empty: the list. m_keep picks the file kept of a group.
    std::string m_script;
    std::string m_keep = "first";
    // Digests remembered from earlier scans (Linux): --cache, and --cache-file PATH (which
    // implies it; empty: the default place).
    bool m_cache = false;
    std::string m_cacheFile;
    std::string m_output;  // the export file; empty: the out stream
    bool m_quiet = false;
    bool m_duplicates = false;   // write only the entries of groups of two or more
    bool m_followLinks = false;  // walk links to folders too
    unsigned m_threads = 0;      // hashing threads; 0: one per processor
    // The most memory the search's records may take (a seam for tests of running out).
    size_t m_memoryLimit = MemoryBudget::kUnlimited;
    // Run for every recorded file, on the search's thread (a seam for tests).
    std::function<void(const FileEntry&)> m_onRow;
    // Run as a duplicates search's reading goes on, on the search's thread (a seam for
    // tests).
    std::function<void(const SearchObserver::Reading&)> m_onRead;

    // The exit status: 0 done; 2 a size, pattern or option that does not hold; 1 a folder
    // or the output refused, a folder that could not be
    // searched, memory run out or a failed export; 128 + the signal when a signal stopped the
    // search (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).
    int Run(std::FILE* out, std::FILE* err, bool errIsTerminal);

    // The results of the last Run.
    const EntryStore& Store() const { return m_store; }
    int32_t FileCount() const { return m_fileCount.load(); }
    int64_t ByteCount() const { return m_byteCount.load(); }

private:
    // The filter the options give; false, with a message, when one does not hold.
    bool Filter(SearchFilter& filter, std::FILE* err) const;
    // The reclaim script of the groups (rows as DuplicateGroups gives them).
    DocumentWriter Script(const std::vector<size_t>& rows) const;

    EntryStore m_store;
    std::atomic<int32_t> m_fileCount{0};
    std::atomic<int64_t> m_byteCount{0};
};
