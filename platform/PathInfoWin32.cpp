// Win32 side of PathInfo: GetFileAttributesA and GetFileAttributesExA.
#include <windows.h>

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
