#include "CxtFileIO.h"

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
    if (!FlagsAllowed(flags)) {
        m_status = CXT_E_ARGUMENT;
        return false;
    }
    Close();
    Handle handle = kNoFile;
    const uint32_t error = SystemOpen(name, flags, handle);
    if (error != 0) {
        m_status = SystemStatus(error);
        return false;
    }
    m_handle = handle;
    m_status = 0;
    return true;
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
    const uint32_t error = SystemSeek(m_handle, offset, origin);
    m_status = error != 0 ? SystemStatus(error) : 0;
    return error == 0;
}

bool CxtFileIO::Read(void* buffer, uint32_t size, uint32_t& got) {
    got = 0;
    if (m_handle == kNoFile) {
        m_status = CXT_E_NOT_OPEN;
        return false;
    }
    if (SystemRead(m_handle, buffer, size, got) != 0) {
        m_status = CXT_E_READ;
        return false;
    }
    m_status = 0;
    return true;
}
