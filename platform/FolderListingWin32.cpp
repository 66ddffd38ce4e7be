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

bool FolderListing::FindFile(const std::string& searchText, const FolderId*) {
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

bool FolderListing::GetFolderId(FolderId& id) const {
    if (!m_state) return false;
    // Opened for its attributes alone and shared in every way, so that it disturbs nobody;
    // a folder takes FILE_FLAG_BACKUP_SEMANTICS. Access refused: no identity, and the walk
    // goes on as without one.
    HANDLE folder = CreateFileA(m_root.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(folder, &info) != 0;
    CloseHandle(folder);
    if (!known) return false;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}
