// Win32 side of FolderListing: FindFirstFileA / FindNextFileA in the system's own order.
#include <windows.h>

#include <vector>

#include "FolderListing.h"

struct FolderListing::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA next{};  // the entry after the current one
    bool hasNext = false;
};

FolderListing::FolderListing() = default;

FolderListing::~FolderListing() {
    Close();
}

bool FolderListing::FindFile(const std::string& searchText) {
    Close();
    if (searchText.size() >= MAX_PATH) return false;
    // The root: the search text made absolute, '/' turned into '\', cut after its last '\'.
    const DWORD needed = GetFullPathNameA(searchText.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    std::vector<char> full(needed + 1);
    const DWORD length =
        GetFullPathNameA(searchText.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return false;
    std::string root(full.data(), length);
    const size_t cut = root.rfind('\\');
    if (cut == std::string::npos) return false;
    root.resize(cut + 1);

    auto state = std::make_unique<State>();
    state->handle = FindFirstFileA(searchText.c_str(), &state->next);
    if (state->handle == INVALID_HANDLE_VALUE) return false;
    state->hasNext = true;
    m_state = std::move(state);
    m_root = std::move(root);
    return true;
}

bool FolderListing::FindNext() {
    if (!m_state || !m_state->hasNext) return false;
    m_name = m_state->next.cFileName;
    m_isDirectory = (m_state->next.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    m_state->hasNext = FindNextFileA(m_state->handle, &m_state->next) != 0;
    return m_state->hasNext;
}

void FolderListing::Close() {
    if (m_state) FindClose(m_state->handle);
    m_state.reset();
    m_root.clear();
    m_name.clear();
    m_isDirectory = false;
}

bool FolderListing::GetFolderId(FolderId&) const {
    return false;  // a link loop ends at the 260-byte limit instead
}
