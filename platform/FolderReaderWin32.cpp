// Win32 side of FolderReader: FindFirstFileA / FindNextFileA on the folder's text and "*.*",
// in the system's order; files opened by their whole path.
#include <windows.h>

#include "CxtFileIO.h"
#include "FolderReader.h"
#include "PathInfo.h"
#include "SystemError.h"

struct FolderReader::State {};

FolderReader::FolderReader(const FolderMap& map) : m_map(map), m_state(std::make_unique<State>()) {}

FolderReader::~FolderReader() = default;

void FolderReader::CloseAll() {}

namespace {
// Access refused: no identity.
bool IdentityOf(const std::string& folder, FolderIdentity& identity) {
    return PathInfo::FileIdentity(folder, identity.device, identity.inode);
}
}  // namespace

FolderReader::Outcome FolderReader::List(uint32_t folder, const Item* /*asListed*/,
                                         Listing& listing, int& error) {
    listing.items.clear();
    listing.identity = FolderIdentity();
    error = 0;
    const std::string text(m_map.Text(folder));
    const std::string search = text + "*.*";
    if (search.size() >= MAX_PATH) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return Outcome::Failed;
    }
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(search.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        error = static_cast<int>(GetLastError());
        // A drive's root lists no "." or "..": nothing found there is an empty folder.
        if (error == ERROR_FILE_NOT_FOUND) {
            error = 0;
            IdentityOf(text, listing.identity);
            return Outcome::Listed;
        }
        return Outcome::Failed;
    }
    do {
        const char* name = data.cFileName;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        Item item;
        item.name = name;
        item.kind =
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder : Kind::File;
        item.size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 |
                                         data.nFileSizeLow);
        listing.items.push_back(std::move(item));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // Without an identity the walk goes on as without one.
    IdentityOf(text, listing.identity);
    return Outcome::Listed;
}

bool FolderReader::Open(uint32_t folder, std::string_view name, CxtFileIO& file, int& error) {
    std::string path(m_map.Text(folder));
    path.append(name);
    if (file.Open(path, CXT_READ | CXT_SHARE_READ)) {
        error = 0;
        return true;
    }
    error = file.SystemErrorCode();
    return false;
}

bool FolderReader::Stat(uint32_t folder, std::string_view name, FileStamp& stamp, int& error) {
    std::string path(m_map.Text(folder));
    path.append(name);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        error = static_cast<int>(GetLastError());
        return false;
    }
    error = 0;
    stamp = FileStamp();
    stamp.size =
        static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    const auto ns = [](const FILETIME& t) {
        const int64_t ticks =
            static_cast<int64_t>(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
        return (ticks - 116444736000000000LL) * 100;
    };
    stamp.mtimeNs = ns(data.ftLastWriteTime);
    stamp.ctimeNs = stamp.mtimeNs;
    stamp.regular = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return true;
}
