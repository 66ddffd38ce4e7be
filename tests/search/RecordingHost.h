// A front end for tests: hands out a folder text, keeps every row it is given and lets a
// test act from inside the row sink.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DuplicateSearch.h"
#include "SearchHost.h"

class RecordingHost : public SearchHost {
public:
    std::string folder;
    std::vector<FileEntry> rows;
    std::function<void(const FileEntry&)> onRow;  // run after the row was kept

    std::string FolderText() override { return folder; }
    void AddEntryRow(const FileEntry& entry) override {
        rows.push_back(entry);
        if (onRow) onRow(entry);
    }

    // The MD5 text of some bytes, through the hash request.
    static std::string Md5(const std::string& bytes);
    // The five invariants of the entry list and the index.
    static testing::AssertionResult Consistent(const DuplicateSearch& search);
    // The counters cover exactly the first `counted` entries (a row sink sees one entry
    // more than is counted, since the counters change after the row).
    static testing::AssertionResult Counted(const DuplicateSearch& search, size_t counted);
};
