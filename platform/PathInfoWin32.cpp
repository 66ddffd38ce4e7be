// Win32 side of PathInfo: GetFileAttributesA and GetFileAttributesExA.
#include <windows.h>

#include <vector>

#include "PathInfo.h"

const char PathInfo::kSeparator = '\\';

bool PathInfo::IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int64_t PathInfo::FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 |
                                data.nFileSizeLow);
}

bool PathInfo::FileIdentity(const std::string& path, uint64_t& device, uint64_t& inode) {
    FileStamp stamp;
    if (!Stamp(path, stamp)) return false;
    device = stamp.device;
    inode = stamp.inode;
    return true;
}

bool PathInfo::Stamp(const std::string& path, FileStamp& stamp) {
    // Opened for its attributes alone and shared in every way, so that it disturbs nobody; a
    // folder takes FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return false;
    stamp = FileStamp();
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size =
        static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    const int64_t ticks =
        static_cast<int64_t>(static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                             info.ftLastWriteTime.dwLowDateTime);
    stamp.mtimeNs = (ticks - 116444736000000000LL) * 100;
    stamp.ctimeNs = stamp.mtimeNs;
    stamp.links = info.nNumberOfLinks;
    stamp.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return true;
}

bool PathInfo::IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string PathInfo::AbsoluteFolder(const std::string& folder) {
    // The search text made absolute as the listing will see it: '/' turned into '\', cut
    // after its last '\' once "*.*" is appended.
    const std::string search = AddTrailingSeparator(folder) + "*.*";
    // A text the system cannot make absolute (one past MAX_PATH) stays as given: its listing
    // then fails on its length. An empty text would be the current folder.
    const std::string asGiven = AddTrailingSeparator(folder);
    const DWORD needed = GetFullPathNameA(search.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return asGiven;
    std::vector<char> full(needed + 1);
    const DWORD length =
        GetFullPathNameA(search.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return asGiven;
    std::string root(full.data(), length);
    const size_t cut = root.rfind('\\');
    if (cut == std::string::npos) return asGiven;
    root.resize(cut + 1);
    return root;
}
