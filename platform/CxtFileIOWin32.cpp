// Win32 side of CxtFileIO.
#include <windows.h>

#include <cstdint>

#include "CxtFileIO.h"

namespace {
// The class keeps a HANDLE as intptr_t; this turns it back for the Win32 calls.
HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// 100-nanosecond intervals since 1601 to nanoseconds since 1970.
int64_t UnixNs(const LARGE_INTEGER& time) {
    // Example: a time equal to the constant gives 0, one tick more gives 100 ns, and times before
    // 1970 come out negative.
    return (time.QuadPart - 116444736000000000LL) * 100;
}
}  // namespace

// Fills identity, size and link count from one call and the two times from a second call. When
// that second call fails, the times are left as the stamp held them and the stamp still counts as
// taken.
bool CxtFileIO::SystemStamp(Handle handle, FileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(AsHandle(handle), &info)) return false;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size =
        static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    stamp.links = info.nNumberOfLinks;
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(AsHandle(handle), FileBasicInfo, &basic, sizeof basic)) {
        stamp.mtimeNs = UnixNs(basic.LastWriteTime);
        stamp.ctimeNs = UnixNs(basic.ChangeTime);
    }
    return true;
}

// The folder is not used, so name must be the whole path. Flags map onto access, share mode and
// disposition as the POSIX side maps them onto open modes: CXT_WRITE|CXT_CREATE gives
// CREATE_ALWAYS, and CXT_READ alone gives OPEN_EXISTING.
uint32_t CxtFileIO::SystemOpen(intptr_t /*folder*/, const std::string& name, uint32_t flags,
                               Handle& handle, FileStamp& stamp) {
    DWORD access = 0;
    if (flags & CXT_READ) access |= GENERIC_READ;
    if (flags & CXT_WRITE) access |= GENERIC_WRITE;
    DWORD share = 0;
    if (flags & CXT_SHARE_READ) share |= FILE_SHARE_READ;
    if (flags & CXT_SHARE_WRITE) share |= FILE_SHARE_WRITE;
    const bool write = (flags & CXT_WRITE) != 0;
    const bool create = (flags & CXT_CREATE) != 0;
    const bool truncate = (flags & CXT_TRUNCATE) != 0;
    DWORD disposition = OPEN_EXISTING;
    if (write && create) {
        disposition = CREATE_ALWAYS;
    } else if (write && truncate) {
        disposition = TRUNCATE_EXISTING;
    } else if (write) {
        disposition = CREATE_NEW;
    } else if (create) {
        disposition = OPEN_ALWAYS;
    }
    // No "insert a disk" box for a missing drive; the process keeps this mode.
    SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HANDLE h = CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    handle = reinterpret_cast<intptr_t>(h);
    // When the information call fails, the size comes from GetFileSizeEx, or is -1 if that fails
    // too; the open still succeeds.
    if (!SystemStamp(handle, stamp)) {
        LARGE_INTEGER length{};
        stamp.size = GetFileSizeEx(h, &length) ? static_cast<int64_t>(length.QuadPart) : -1;
    }
    return 0;
}

uint32_t CxtFileIO::SystemClose(Handle handle) {
    return CloseHandle(AsHandle(handle)) ? 0 : GetLastError();
}

uint32_t CxtFileIO::SystemSeek(Handle handle, int64_t offset, int32_t origin) {
    static constexpr DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    // The 64-bit offset goes in two halves, so 0x100000010 becomes low 0x10 and high 1. Origin
    // indexes the table directly, so it must be 0, 1 or 2.
    LONG high = static_cast<LONG>(offset >> 32);
    const DWORD low = SetFilePointer(AsHandle(handle), static_cast<LONG>(offset & 0xFFFFFFFF),
                                     &high, kMethod[origin]);
    if (low == INVALID_SET_FILE_POINTER) return GetLastError();
    return 0;
}

uint32_t CxtFileIO::SystemReadAt(Handle handle, int64_t offset, void* buffer, uint32_t size,
                                 uint32_t& got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD n = 0;
    if (!ReadFile(AsHandle(handle), buffer, size, &n, &at)) {
        const DWORD error = GetLastError();
        // A read at or past the end reports ERROR_HANDLE_EOF here. It is turned into 0 bytes and
        // success, which is what pread gives.
        if (error == ERROR_HANDLE_EOF) {
            got = 0;
            return 0;
        }
        // A failure is never answered with 0, which callers take as success.
        return error != 0 ? error : ERROR_READ_FAULT;
    }
    got = n;
    return 0;
}

uint32_t CxtFileIO::SystemRead(Handle handle, void* buffer, uint32_t size, uint32_t& got) {
    DWORD n = 0;
    if (!ReadFile(AsHandle(handle), buffer, size, &n, nullptr)) {
        const DWORD error = GetLastError();
        return error != 0 ? error : ERROR_READ_FAULT;
    }
    got = n;
    return 0;
}

size_t CxtFileIO::SpareHandles() {
    // Handles from CreateFile are bounded by memory alone.
    return SIZE_MAX;
}
