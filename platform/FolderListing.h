// One listing of a folder's entries, for the walk: start it with a search text (folder,
// separator, pattern), then advance entry by entry. FolderListingPosix.cpp or
// FolderListingWin32.cpp is chosen by the build.
//
// POSIX: every entry but "." and ".." in byte order of the names, read at the start; the
// root is the folder made absolute with "." and ".." resolved lexically, links left alone.
// A folder on a pseudo file system (proc, sysfs, ...) met below another device is not listed.
// Windows: FindFirstFileA / FindNextFileA, search texts of 260 bytes or more refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class FolderListing {
public:
    // Where a folder lives on its device; the walk keeps those of the folders it stands in.
    struct FolderId {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const FolderId&) const = default;
    };

    FolderListing();
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Starts the listing; false when the folder cannot be listed or nothing matches. Given
    // the identity of the folder that holds this one, a folder on another device that is a
    // pseudo file system (proc, sysfs, devtmpfs, cgroup, ...) counts as one that cannot be
    // listed (POSIX only): its files are no data, and some never end.
    bool FindFile(const std::string& searchText, const FolderId* outer = nullptr);
    // Makes the next entry the current one and returns whether yet another follows. Called
    // once before the first entry is looked at.
    bool FindNext();
    // Ends the listing (also done when the object ends).
    void Close();

    bool IsDots() const { return m_name == "." || m_name == ".."; }
    // The current entry is a folder, or a link to one.
    bool IsDirectory() const { return m_isDirectory; }
    // The current entry is a symbolic link to a folder (POSIX only: Windows lists a link to a
    // folder as the folder it names).
    bool IsFolderLink() const { return m_isFolderLink; }
    const std::string& GetFileName() const { return m_name; }
    // The listed folder, absolute and ending in the separator.
    const std::string& GetRoot() const { return m_root; }
    std::string GetFilePath() const { return m_root + m_name; }
    // The listed folder's identity (device and inode, or volume serial number and file
    // index); false when the system does not give it.
    bool GetFolderId(FolderId& id) const;

private:
    struct State;  // the platform's part
    std::unique_ptr<State> m_state;
    std::string m_root;
    std::string m_name;
    bool m_isDirectory = false;
    bool m_isFolderLink = false;
};
