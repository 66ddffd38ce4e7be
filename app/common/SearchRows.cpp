#include "SearchRows.h"

#include <iterator>

void SearchRows::Clear() {
    std::vector<FileEntry>().swap(m_copies);
    m_entries = nullptr;
}

bool SearchRows::Append(std::vector<FileEntry>&& batch) {
    if (batch.empty() || m_entries != nullptr) return false;
    if (m_copies.empty()) {
        m_copies.swap(batch);
    } else {
        m_copies.insert(m_copies.end(), std::make_move_iterator(batch.begin()),
                        std::make_move_iterator(batch.end()));
    }
    return true;
}

bool SearchRows::ShowEntries(const std::vector<FileEntry>& entries) {
    const bool continues = entries.size() >= Count();
    m_entries = &entries;
    std::vector<FileEntry>().swap(m_copies);
    return continues;
}
