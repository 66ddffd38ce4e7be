// One open file for the engines' file routines: open for shared reading, seek to a
// 64-bit position, read, close. The system calls behind it are chosen by the build
// (CxtFileIOPosix.cpp or CxtFileIOWin32.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "CxtDefs.h"

class CxtFileIO {
public:
    CxtFileIO() = default;
    virtual ~CxtFileIO();
    CxtFileIO(const CxtFileIO&) = delete;
    CxtFileIO& operator=(const CxtFileIO&) = delete;

    virtual bool Open(const std::string& name, uint32_t flags);
    virtual bool Close();
    virtual bool SeekToBegin() { return Seek(0, CXT_SEEK_BEGIN); }
    virtual bool SeekToEnd() { return Seek(0, CXT_SEEK_END); }
    bool Seek(int64_t offset, int32_t origin);
    // Virtual so that tests can stand in a file whose reads fail part-way.
    virtual bool Read(void* buffer, uint32_t size, uint32_t& got);

    bool IsOpen() const { return m_handle != kNoFile; }
    uint32_t Status() const { return m_status; }

    // True when the flags pass the combination check of Open.
    static bool FlagsAllowed(uint32_t flags);

protected:
    // A file descriptor on POSIX, a HANDLE on Windows.
    using Handle = intptr_t;
    static constexpr Handle kNoFile = -1;

    Handle m_handle = kNoFile;
    uint32_t m_status = 0;

    // Platform part: opens or closes m_handle; on failure returns the system error code.
    static uint32_t SystemOpen(const std::string& name, uint32_t flags, Handle& handle);
    // The handle is gone afterwards whatever the answer. Virtual so that tests can stand in
    // a close that fails.
    virtual uint32_t SystemClose(Handle handle);
    static uint32_t SystemSeek(Handle handle, int64_t offset, int32_t origin);
    static uint32_t SystemRead(Handle handle, void* buffer, uint32_t size, uint32_t& got);
};
