// One open file for the engines' file routines: open for shared reading, seek to a
// 64-bit position, read, close. The system calls behind it are chosen by the build
// (CxtFileIOPosix.cpp or CxtFileIOWin32.cpp).
//
// A file opened for reading only is read ahead: the object takes large blocks from the
// system and hands each Read its piece from them, so hashing a file in 4,096-byte pieces
// costs one system call per block, not per piece. A read error still surfaces at the Read
// that reaches it, after every byte before it was handed out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CxtStatus.h"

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
    // As Read, without the copy: data points at the next got bytes (at most size) inside the
    // object's own block, valid until the next call on the object.
    virtual bool ReadView(const unsigned char*& data, uint32_t size, uint32_t& got);

    bool IsOpen() const { return m_handle != kNoFile; }
    uint32_t Status() const { return m_status; }
    // The size the system gave for the file when it was opened (a regular file's length),
    // kept after Close; -1 before the first successful Open or when the system gave none.
    int64_t OpenSize() const { return m_openSize; }

    // The largest block a read-ahead takes from the system.
    static constexpr uint32_t kReadAheadBlock = 256 * 1024;
    // A Read of this many bytes or more, with nothing read ahead, goes straight into the
    // caller's buffer: it gains nothing from the block.
    static constexpr uint32_t kDirectRead = 32 * 1024;

    // True when the flags pass the combination check of Open.
    static bool FlagsAllowed(uint32_t flags);

protected:
    // A file descriptor on POSIX, a HANDLE on Windows.
    using Handle = intptr_t;
    static constexpr Handle kNoFile = -1;

    Handle m_handle = kNoFile;
    uint32_t m_status = 0;

    // Platform part: opens or closes m_handle; on failure returns the system error code.
    // SystemOpen sets size to the open file's length, or -1 when the system gives none.
    static uint32_t SystemOpen(const std::string& name, uint32_t flags, Handle& handle,
                               int64_t& size);
    // The handle is gone afterwards whatever the answer. Virtual so that tests can stand in
    // a close that fails.
    virtual uint32_t SystemClose(Handle handle);
    static uint32_t SystemSeek(Handle handle, int64_t offset, int32_t origin);
    static uint32_t SystemRead(Handle handle, void* buffer, uint32_t size, uint32_t& got);

private:
    // One read from the system at the file's position; answers 0 bytes without asking once
    // the end was met at the open length.
    bool ReadFromSystem(void* buffer, uint32_t size, uint32_t& got);
    // Reads up to size bytes into the block (made that large if it is smaller), from its
    // start.
    bool FillBlock(uint32_t size);

    // Bytes read ahead, m_block[m_blockPos, m_blockEnd) not yet handed out; the system's file
    // position stands at m_blockEnd.
    std::unique_ptr<unsigned char[]> m_block;
    uint32_t m_blockSize = 0;  // what m_block holds
    uint32_t m_blockPos = 0;
    uint32_t m_blockEnd = 0;
    uint32_t m_readAheadSize = 0;  // the block this open reads ahead with; 0: no read-ahead
    int64_t m_openSize = -1;
    int64_t m_systemPos = 0;  // where the system stands in the file; -1 when not known
    bool m_atEnd = false;     // a short read ended at m_openSize
};
