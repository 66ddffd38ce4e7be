/*
 * Runs the shell folder browser and passes this object to the callback, which preselects
 * m_initialFolder. The returned item list is turned into a path and then freed with the shell
 * allocator.
 */
#include "CDirDialog.h"

#include <shlobj.h>

bool CDirDialog::DoBrowse(HWND parent) {
    IMalloc* allocator = nullptr;
    // The item list SHBrowseForFolderA returns must be freed with the shell allocator, so no
    // browser is opened without one.
    if (FAILED(SHGetMalloc(&allocator)) || allocator == nullptr) return false;

    char buffer[MAX_PATH] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = parent;
    info.pidlRoot = nullptr;
    info.pszDisplayName = buffer;
    info.lpszTitle = m_title.empty() ? nullptr : m_title.c_str();
    // Only file-system folders can be chosen; a virtual item such as a printer folder cannot be
    // confirmed.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    info.lpfn = BrowseCallbackProc;
    info.lParam = reinterpret_cast<LPARAM>(this);

    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
    if (list == nullptr) {
        allocator->Release();
        return false;
    }
    // A chosen item with no file-system path leaves m_path as it was and returns false.
    const bool found = SHGetPathFromIDListA(list, buffer) != FALSE;
    allocator->Free(list);
    allocator->Release();
    if (!found) return false;
    m_path = buffer;
    return true;
}

int CALLBACK CDirDialog::BrowseCallbackProc(HWND hwnd, UINT message, LPARAM /*parameter*/,
                                            LPARAM data) {
    if (message != BFFM_INITIALIZED) return 0;
    std::string folder = reinterpret_cast<const CDirDialog*>(data)->m_initialFolder;
    // The browser knows "C:\" but not "C:\Data\": drop one trailing backslash past a root.
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    if (!folder.empty()) {
        SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
    }
    return 0;
}
