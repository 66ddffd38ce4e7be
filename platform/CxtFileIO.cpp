#include "CxtFileIO.h"

#include <algorithm>
#include <cstring>

namespace {
// A system error code goes in the high 16 bits of the status word.
uint32_t SystemStatus(uint32_t error) {
    return error << 16;
}
}  // namespace

CxtFileIO::~CxtFileIO() {
    Close();
}

bool CxtFileIO::FlagsAllowed(uint32_t flags) {
    if ((flags & (CXT_READ | CXT_WRITE)) == 0) return false;
    if ((flags & CXT_READ) && (flags & CXT_TRUNCATE)) return false;
    if ((flags & CXT_CREATE) && (flags & CXT_TRUNCATE)) return false;
    return true;
}

bool CxtFileIO::Open(const std::string& name, uint32_t flags) {
    return OpenWith(kNoFile, name, flags);
}

bool CxtFileIO::OpenIn(intptr_t folder, const std::string& name) {
    return OpenWith(folder, name, CXT_READ | CXT_SHARE_READ);
}

bool CxtFileIO::OpenWith(intptr_t folder, const std::string& name, uint32_t flags) {
    if (!FlagsAllowed(flags)) {
        m_status = CXT_E_ARGUMENT;
        return false;
    }
    Close();
    m_stamp = FileStamp();
    Handle handle = kNoFile;
    FileStamp stamp;
    const uint32_t error = SystemOpen(folder, name, flags, handle, stamp);
    if (error != 0) {
        m_status = SystemStatus(error);
        return false;
    }
    m_handle = handle;
    m_status = 0;
    m_stamp = stamp;
    const int64_t size = stamp.size;
    m_blockPos = m_blockEnd = 0;
    m_systemPos = 0;
    m_atEnd = false;
    m_readAheadSize = 0;
    if ((flags & CXT_WRITE) == 0) {
        // A block just over the file's length, so a small file takes one read (which comes
        // back short at the length, its end); large files take the largest block.
        const uint64_t wanted = size >= 0 ? static_cast<uint64_t>(size) + 1 : kReadAheadBlock;
        const uint64_t rounded = (wanted + CXT_READ_CHUNK - 1) / CXT_READ_CHUNK * CXT_READ_CHUNK;
        m_readAheadSize = static_cast<uint32_t>(std::min<uint64_t>(rounded, kReadAheadBlock));
    }
    return true;
}

bool CxtFileIO::StillAsOpened() const {
    if (m_handle == kNoFile) return false;
    FileStamp now;
    return SystemStamp(m_handle, now) && now.SameContentAs(m_stamp);
}

bool CxtFileIO::Close() {
    if (m_handle != kNoFile) {
        // Forgotten before the answer is looked at: a failed close has released the handle
        // all the same, and its number may already name another thread's file, which a
        // second close (from the destructor) would take away.
        const Handle handle = m_handle;
        m_handle = kNoFile;
        const uint32_t error = SystemClose(handle);
        if (error != 0) {
            m_status = SystemStatus(error);
            return false;
        }
    }
    m_blockPos = m_blockEnd = 0;
    m_status = 0;
    return true;
}

bool CxtFileIO::Seek(int64_t offset, int32_t origin) {
    if (m_handle == kNoFile) {
        m_status = CXT_E_NOT_OPEN;
        return false;
    }
    if (origin < CXT_SEEK_BEGIN || origin > CXT_SEEK_END) {
        m_status = CXT_E_ORIGIN;
        return false;
    }
    // The system stands past the bytes read ahead: a move from here starts where the reader
    // stands. Those bytes are dropped only once the move succeeded.
    if (origin == CXT_SEEK_CURRENT) offset -= static_cast<int64_t>(m_blockEnd - m_blockPos);
    const uint32_t error = SystemSeek(m_handle, offset, origin);
    m_status = error != 0 ? SystemStatus(error) : 0;
    if (error == 0) {
        m_blockPos = m_blockEnd = 0;
        m_atEnd = false;
        // Only a move from the beginning says where the system stands.
        m_systemPos = origin == CXT_SEEK_BEGIN ? offset : -1;
    }
    return error == 0;
}

bool CxtFileIO::Read(void* buffer, uint32_t size, uint32_t& got) {
    got = 0;
    if (m_handle == kNoFile) {
        m_status = CXT_E_NOT_OPEN;
        return false;
    }
    if (m_blockPos == m_blockEnd && size < m_readAheadSize && size < kDirectRead &&
        !FillBlock(m_readAheadSize))
        return false;
    if (m_blockPos < m_blockEnd) {
        got = std::min(size, m_blockEnd - m_blockPos);
        std::memcpy(buffer, m_block.get() + m_blockPos, got);
        m_blockPos += got;
    } else if (!ReadFromSystem(buffer, size, got)) {
        // Nothing read ahead and a large piece: straight into the caller's buffer.
        return false;
    }
    m_status = 0;
    return true;
}

bool CxtFileIO::ReadAt(int64_t offset, void* buffer, uint32_t size, uint32_t& got) {
    got = 0;
    if (m_handle == kNoFile) {
        m_status = CXT_E_NOT_OPEN;
        return false;
    }
    // A short answer is the end only when nothing more comes: read on until it does.
    auto* out = static_cast<unsigned char*>(buffer);
    while (got < size) {
        uint32_t part = 0;
        const uint32_t error = SystemReadAt(m_handle, offset + got, out + got, size - got, part);
        if (error != 0) {
            m_status = SystemStatus(error) | CXT_E_READ;
            return false;
        }
        if (part == 0) break;
        got += part;
    }
    m_status = 0;
    return true;
}

bool CxtFileIO::ReadView(const unsigned char*& data, uint32_t size, uint32_t& got) {
    got = 0;
    data = nullptr;
    if (m_handle == kNoFile) {
        m_status = CXT_E_NOT_OPEN;
        return false;
    }
    // A file open for writing reads no more ahead than it is asked for.
    if (m_blockPos == m_blockEnd && !FillBlock(std::max(m_readAheadSize, size))) return false;
    got = std::min(size, m_blockEnd - m_blockPos);
    data = m_block.get() + m_blockPos;
    m_blockPos += got;
    m_status = 0;
    return true;
}

bool CxtFileIO::FillBlock(uint32_t size) {
    if (m_blockSize < size) {
        m_block.reset(new unsigned char[size]);
        m_blockSize = size;
    }
    uint32_t filled = 0;
    if (!ReadFromSystem(m_block.get(), size, filled)) return false;
    m_blockPos = 0;
    m_blockEnd = filled;
    return true;
}

bool CxtFileIO::ReadFromSystem(void* buffer, uint32_t size, uint32_t& got) {
    got = 0;
    if (m_atEnd) return true;
    if (SystemRead(m_handle, buffer, size, got) != 0) {
        m_status = CXT_E_READ;
        return false;
    }
    if (m_systemPos >= 0) m_systemPos += got;
    // A short read that stops exactly at the length the open file gave is its end: the read
    // that would only confirm it is saved (one system call in two for a small file). Any
    // other short read (a file that grew or shrank, a file the system sizes as 0) goes on
    // until a read brings nothing.
    m_atEnd = got < size && m_systemPos >= 0 && m_systemPos == m_stamp.size;
    return true;
}
