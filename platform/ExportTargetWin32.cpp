// Windows side of ExportTarget: file attributes and MoveFileExA.
#include <windows.h>

#include <cerrno>

#include "ExportTarget.h"

// Only the folder bit is looked at, so anything else that exists counts as Regular, and any
// failure of the call counts as Missing.
ExportTarget::Kind ExportTarget::KindOf(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Other : Kind::Regular;
}

std::string ExportTarget::Resolve(const std::string& path) {
    return path;
}

// An existing file is judged by its read-only attribute alone. For a missing one the folder keeps
// its trailing separator, so C:\out\a.txt gives C:\out\, and a bare name gives the current folder.
int ExportTarget::Writable(const std::string& target) {
    const DWORD attributes = ::GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
        return (attributes & FILE_ATTRIBUTE_READONLY) ? EACCES : 0;
    }
    const size_t slash = target.find_last_of("\\/");
    std::string folder =
        slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const DWORD folderAttributes = ::GetFileAttributesA(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES) return ENOENT;
    return (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

bool ExportTarget::MayReplace(const std::string& target) {
    // Only attributes are asked for and every kind of sharing is allowed, so a file open elsewhere
    // can still be checked. A file that cannot be opened, or whose information cannot be read, may
    // be replaced, and only its count of names is checked.
    HANDLE file = ::CreateFileA(target.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    return !known || info.nNumberOfLinks <= 1;
}

bool ExportTarget::KeepRights(const std::string& from, const std::string& written) {
    const DWORD attributes = ::GetFileAttributesA(from.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesA(written.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

bool ExportTarget::Replace(const std::string& written, const std::string& target) {
    return ::MoveFileExA(written.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void ExportTarget::Remove(const std::string& path) {
    ::DeleteFileA(path.c_str());
}
