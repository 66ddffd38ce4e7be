// A front end for tests: runs a search over an entry store, keeps a copy of every row as it
// is recorded and of every folder or file the search reports, and lets a test act from
// inside the row sink (stop the search, change the tree).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "DuplicateSearch.h"
#include "EntryStore.h"
#include "SearchObserver.h"

// A row as the lists and the export show it, owning its texts.
struct Row {
    int32_t groupId = -1;
    std::string folder;
    std::string fileName;
    int64_t size = -1;
    std::string hash;
    bool reference = false;
    bool operator==(const Row&) const = default;
};
Row RowOf(const FileEntry& entry);
void PrintTo(const Row& row, std::ostream* out);

class SearchHarness : public SearchObserver {
public:
    EntryStore store;
    SearchRequest request;
    std::vector<Row> rows;                  // as recorded, in order
    std::function<void(const Row&)> onRow;  // run after the row was kept
    std::vector<std::pair<std::string, int>> skipped;
    std::vector<std::string> changed;  // folder + name
    // The counters as a front end keeps them, readable from another thread.
    std::atomic<int32_t> fileCount{0};
    std::atomic<int64_t> byteCount{0};

    // Walks one folder (or, with several, all of them as one search) with the request's
    // threads and links; clears what the last run kept.
    DuplicateSearch::Outcome Run(const std::string& folder);
    DuplicateSearch::Outcome Run(const std::vector<SearchRoot>& roots);
    // Asks the running search to stop (from the row sink).
    void Cancel() { m_stop.request_stop(); }
    // Every entry of the store, as rows.
    const std::vector<Row>& Entries();

    // The MD5 text of some bytes, through the hash request.
    static std::string Md5(const std::string& bytes);
    // The invariants of the entries and the index: a group id is -1 exactly when there is
    // no digest, names an earlier entry with the same digest, is the first such position,
    // and the index holds exactly one key per group.
    static testing::AssertionResult Consistent(const EntryStore& store);
    // The counters cover exactly the first `counted` entries.
    testing::AssertionResult Counted(size_t counted) const;

    void Recorded(size_t count, int64_t bytes) override;
    void FolderSkipped(std::string_view folder, int error) override;
    void FileChanged(std::string_view folder, std::string_view name) override;

private:
    std::stop_source m_stop;
    std::vector<Row> m_entries;
};
