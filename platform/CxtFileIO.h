// One open file for the engines' file routines: open for shared reading, seek to a
// 64-bit position, read, close. The system calls behind it are chosen by the build
// (CxtFileIOPosix.cpp or CxtFileIOWin32.cpp).
//
// A file opened for reading only is read ahead: the object takes large blocks from the
// system and hands each Read its piece from them, so hashing a file in 4,096-byte pieces
// costs one system call per block, not per piece. A read error still surfaces at the Read
// that reaches it, after every byte before it was handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CxtStatus.h"
#include "FileStamp.h"

class CxtFileIO {
public:
    CxtFileIO() = default;
    virtual ~CxtFileIO();
    CxtFileIO(const CxtFileIO&) = delete;
    CxtFileIO& operator=(const CxtFileIO&) = delete;

    virtual bool Open(const std::string& name, uint32_t flags);
    // Opens a file of an open folder for shared reading (POSIX: relative to the folder's
    // handle, following a link the name is; Windows: folder is kNoFile and name the whole
    // path).
    bool OpenIn(intptr_t folder, const std::string& name);
    virtual bool Close();
    virtual bool SeekToBegin() { return Seek(0, CXT_SEEK_BEGIN); }
    virtual bool SeekToEnd() { return Seek(0, CXT_SEEK_END); }
    bool Seek(int64_t offset, int32_t origin);
    // Virtual so that tests can stand in a file whose reads fail part-way.
    virtual bool Read(void* buffer, uint32_t size, uint32_t& got);
    // Reads up to size bytes at a position of the file, without the read-ahead and without
    // moving the position Read goes on from; got < size only at the end of the file.
    bool ReadAt(int64_t offset, void* buffer, uint32_t size, uint32_t& got);
    // As Read, without the copy: data points at the next got bytes (at most size) inside the
    // object's own block, valid until the next call on the object.
    virtual bool ReadView(const unsigned char*& data, uint32_t size, uint32_t& got);

    bool IsOpen() const { return m_handle != kNoFile; }
    uint32_t Status() const { return m_status; }
    // The size the system gave for the file when it was opened (a regular file's length),
    // kept after Close; -1 before the first successful Open or when the system gave none.
    int64_t OpenSize() const { return m_stamp.size; }
    // The file as it was opened (a read-only open): identity, size and times.
    const FileStamp& OpenStamp() const { return m_stamp; }
    // True while the open file's size and times are those it was opened with: false once it
    // was written to, truncated or grown since, or when the system cannot tell.
    bool StillAsOpened() const;
    // The system's error code of the last failure, 0 when there was none.
    int SystemErrorCode() const { return static_cast<int>(m_status >> 16); }

    // The largest block a read-ahead takes from the system.
    static constexpr uint32_t kReadAheadBlock = 256 * 1024;
    // A Read of this many bytes or more, with nothing read ahead, goes straight into the
    // caller's buffer: it gains nothing from the block.
    static constexpr uint32_t kDirectRead = 32 * 1024;

    // True when the flags pass the combination check of Open.
    static bool FlagsAllowed(uint32_t flags);
    // How many more files this process may hold open now (POSIX: the soft limit of
    // descriptors less those open); SIZE_MAX where the system sets no such limit.
    static size_t SpareHandles();

protected:
    // A file descriptor on POSIX, a HANDLE on Windows.
    using Handle = intptr_t;
    static constexpr Handle kNoFile = -1;

    Handle m_handle = kNoFile;
    uint32_t m_status = 0;

    // Platform part: opens or closes m_handle; on failure returns the system error code.
    // SystemOpen opens name inside the open folder (kNoFile: as a path) and fills the stamp;
    // a stamp's size is -1 when the system gives none.
    static uint32_t SystemOpen(intptr_t folder, const std::string& name, uint32_t flags,
                               Handle& handle, FileStamp& stamp);
    static bool SystemStamp(Handle handle, FileStamp& stamp);
    // The handle is gone afterwards whatever the answer. Virtual so that tests can stand in
    // a close that fails.
    virtual uint32_t SystemClose(Handle handle);
    static uint32_t SystemSeek(Handle handle, int64_t offset, int32_t origin);
    static uint32_t SystemRead(Handle handle, void* buffer, uint32_t size, uint32_t& got);
    static uint32_t SystemReadAt(Handle handle, int64_t offset, void* buffer, uint32_t size,
                                 uint32_t& got);

private:
    // One read from the system at the file's position; answers 0 bytes without asking once
    // the end was met at the open length.
    bool ReadFromSystem(void* buffer, uint32_t size, uint32_t& got);
    // Reads up to size bytes into the block (made that large if it is smaller), from its
    // start.
    bool FillBlock(uint32_t size);
    bool OpenWith(intptr_t folder, const std::string& name, uint32_t flags);

    // Bytes read ahead, m_block[m_blockPos, m_blockEnd) not yet handed out; the system's file
    // position stands at m_blockEnd.
    std::unique_ptr<unsigned char[]> m_block;
    uint32_t m_blockSize = 0;  // what m_block holds
    uint32_t m_blockPos = 0;
    uint32_t m_blockEnd = 0;
    uint32_t m_readAheadSize = 0;  // the block this open reads ahead with; 0: no read-ahead
    FileStamp m_stamp;
    int64_t m_systemPos = 0;  // where the system stands in the file; -1 when not known
    bool m_atEnd = false;     // a short read ended at the open size
};
