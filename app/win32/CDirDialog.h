// The shell's folder browser: opens on m_initialFolder, shows m_title above the tree, and
// leaves the chosen folder's path in m_path.
#pragma once

#include <windows.h>

#include <string>

class CDirDialog {
public:
    CDirDialog() = default;
    virtual ~CDirDialog() = default;

    // True when the user chose a file-system folder; its path is then in m_path.
    bool DoBrowse(HWND parent);
    // Preselects m_initialFolder when the browser opens.
    static int CALLBACK BrowseCallbackProc(HWND hwnd, UINT message, LPARAM parameter, LPARAM data);

    std::string m_path;
    std::string m_initialFolder;
    std::string m_title;
};
