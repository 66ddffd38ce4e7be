/*
 * Append puts copies into fixed-size blocks. ShowEntries switches to the entry list and frees the
 * copies, and after that Append refuses batches until Clear.
 */
#include "SearchRows.h"

#include <utility>

void SearchRows::Clear() {
    // Swapping with an empty vector releases the blocks' memory, which clear() would keep.
    std::vector<std::vector<FileEntry>>().swap(m_blocks);
    m_copyCount = 0;
    m_entries = nullptr;
}

bool SearchRows::Append(std::vector<FileEntry>&& batch) {
    if (batch.empty() || m_entries != nullptr) return false;
    for (FileEntry& entry : batch) {
        if (m_blocks.empty() || m_blocks.back().size() == kBlockRows) {
            m_blocks.emplace_back().reserve(kBlockRows);
        }
        m_blocks.back().push_back(std::move(entry));
    }
    m_copyCount += batch.size();
    return true;
}

bool SearchRows::ShowEntries(const std::vector<FileEntry>& entries) {
    const bool continues = entries.size() >= Count();
    m_entries = &entries;
    std::vector<std::vector<FileEntry>>().swap(m_blocks);
    m_copyCount = 0;
    return continues;
}
