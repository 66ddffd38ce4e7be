// The rows a result list shows. While a search runs, the worker appends to the search's
// entry list, which the user-interface thread may not read; the rows shown then are copies
// handed over in batches. Once the worker has ended, the rows are the entry list itself and
// the copies go, so a finished search is held in memory once.
#pragma once

#include <cstddef>
#include <vector>

#include "FileEntry.h"

class SearchRows {
public:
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
    size_t Count() const { return m_entries != nullptr ? m_entries->size() : m_copies.size(); }
    const FileEntry& Row(size_t row) const {
        return m_entries != nullptr ? (*m_entries)[row] : m_copies[row];
    }

private:
    std::vector<FileEntry> m_copies;
    const std::vector<FileEntry>* m_entries = nullptr;
};
