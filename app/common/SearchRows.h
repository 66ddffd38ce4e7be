// The rows a result list shows. While a search runs, the worker appends to the search's
// entry list, which the user-interface thread may not read; the rows shown then are copies
// handed over in batches. Once the worker has ended, the rows are the entry list itself and
// the copies go, so a finished search is held in memory once.
//
// The copies are kept in blocks of a fixed number of rows, so that a batch never moves the
// rows already held: one growing array would copy them all each time it outgrew itself,
// which with a few hundred thousand rows held up the user-interface thread for tens of
// milliseconds.
#pragma once

#include <cstddef>
#include <vector>

#include "FileEntry.h"

class SearchRows {
public:
    static constexpr size_t kBlockRows = 4096;

    // Removes every row and forgets the entry list shown, if any.
    void Clear();
    // Appends copies after the rows already shown; ignored once the entry list is shown.
    // False when nothing was added.
    bool Append(std::vector<FileEntry>&& batch);
    // Shows the entry list itself, which must stay unchanged until the next Clear. True
    // when the rows shown so far are its first entries (it may hold more, which follow
    // them); false when it is another list and the rows are shown afresh.
    bool ShowEntries(const std::vector<FileEntry>& entries);

    bool ShowsEntries() const { return m_entries != nullptr; }
    size_t Count() const { return m_entries != nullptr ? m_entries->size() : m_copyCount; }
    const FileEntry& Row(size_t row) const {
        return m_entries != nullptr ? (*m_entries)[row]
                                    : m_blocks[row / kBlockRows][row % kBlockRows];
    }

private:
    // Every block but the last holds kBlockRows rows; none is ever reallocated.
    std::vector<std::vector<FileEntry>> m_blocks;
    size_t m_copyCount = 0;
    const std::vector<FileEntry>* m_entries = nullptr;
};
