// Lists the folders of a search and opens their files, one object per thread.
//
// POSIX: a folder is opened relative to the open folder that holds it, never by its whole
// path: a folder its parent listed is opened without following a link (with --follow-links,
// a listed link to a folder is followed), and must be the folder the listing named (same
// inode) unless it is a mount point; once known, a folder is opened again only if it still is
// the same folder (device and inode). A folder swapped for a link or another folder during the
// search is not walked, and its files are not opened, so the search never leaves the tree it
// was given; and no path is ever too long to open. Each reader keeps a few folders open
// (least recently used first to go), so the walk needs a handful of handles whatever the
// depth. Entries are sorted by name, byte order; pseudo file systems met below another device
// (proc, sysfs, devtmpfs, ...) are left alone.
//
// Windows: FindFirstFileA / FindNextFileA on the folder's text and "*.*" in the system's
// order (search texts of 260 bytes or more refused), files opened by their whole path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileStamp.h"
#include "FolderMap.h"

class CxtFileIO;

class FolderReader {
public:
    enum class Kind : uint8_t {
        File,        // anything that is not a folder: regular files, links to files, dangling
                     // links, devices, FIFOs (the last ones fail when opened)
        Folder,      // a folder
        FolderLink,  // a symbolic link to a folder (POSIX; Windows lists it as a folder)
    };
    struct Item {
        std::string name;
        Kind kind = Kind::File;
        uint64_t inode = 0;  // as listed (POSIX), 0 when unknown
        int64_t size = -1;   // as listed (Windows), -1 when unknown
    };
    struct Listing {
        FolderIdentity identity;
        std::vector<Item> items;
    };
    enum class Outcome { Listed, Skipped, Failed };

    explicit FolderReader(const FolderMap& map);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Lists a folder. With asListed (the item its parent's listing gave for it), it is opened
    // inside its parent as described above; without, by its text, links followed. Skipped: a
    // pseudo file system below another device (nothing to report). Failed: error holds the
    // system's code, or SystemError::kReplaced.
    Outcome List(uint32_t folder, const Item* asListed, Listing& listing, int& error);
    // Opens a file of a listed folder for reading. False with the file's status set, or
    // with error SystemError::kReplaced when the folder is no longer the one listed.
    bool Open(uint32_t folder, std::string_view name, CxtFileIO& file, int& error);
    // The file's stamp, links followed, without opening it.
    bool Stat(uint32_t folder, std::string_view name, FileStamp& stamp, int& error);
    // Closes every folder handle this reader keeps.
    void CloseAll();

    // Folder handles a reader keeps open at most.
    static constexpr unsigned kKeptFolders = 6;

private:
    struct State;  // the platform's part
    const FolderMap& m_map;
    std::unique_ptr<State> m_state;
};
