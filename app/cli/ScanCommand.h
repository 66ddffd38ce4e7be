// `pairvex-cli scan`: validates the folder, runs the search with a progress line, writes
// the export (or only its groups of duplicates) to a stream or a file, and sums up the
// duplicates.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "DuplicateSearch.h"
#include "SearchHost.h"

class ScanCommand : public SearchHost {
public:
    std::string m_folder;
    std::string m_output;  // the export file; empty: the out stream
    bool m_quiet = false;
    bool m_duplicates = false;   // write only the entries of groups of two or more
    bool m_followLinks = false;  // walk links to folders too
    unsigned m_threads = 0;      // hashing threads; 0: one per processor
    // Run for every recorded file, on the search's thread (a seam for tests).
    std::function<void(const FileEntry&)> m_onRow;

    ScanCommand() : m_search(*this) {}

    // The exit status: 0 done, 1 refused folder or output, or failed export; 128 + the
    // signal when a signal stopped the search (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).
    int Run(std::FILE* out, std::FILE* err, bool errIsTerminal);

    const DuplicateSearch& Search() const { return m_search; }

    std::string FolderText() override { return m_folder; }
    void AddEntryRow(const FileEntry& entry) override {
        if (m_onRow) m_onRow(entry);
    }

private:
    DuplicateSearch m_search;
};
