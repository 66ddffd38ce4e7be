/*
 * Makes reads fail once an allowance of bytes is spent. Each read asks the base class for no more
 * than what is left, and the first read after that sets CXT_E_READ and fails.
 */
#include "FailingFile.h"

#include "CxtDefs.h"

bool FailingFile::Read(void* buffer, uint32_t size, uint32_t& got) {
    if (m_left == 0) {
        got = 0;
        m_status = CXT_E_READ;
        return false;
    }
    // With 10 bytes left and 4096 asked, the base reads 10; the next read fails.
    const uint32_t want = size < m_left ? size : m_left;
    if (!CxtFileIO::Read(buffer, want, got)) return false;
    m_left -= got;
    return true;
}

bool FailingFile::ReadView(const unsigned char*& data, uint32_t size, uint32_t& got) {
    if (m_left == 0) {
        got = 0;
        data = nullptr;
        m_status = CXT_E_READ;
        return false;
    }
    const uint32_t want = size < m_left ? size : m_left;
    if (!CxtFileIO::ReadView(data, want, got)) return false;
    m_left -= got;
    return true;
}

uint32_t FailingFile::SystemClose(Handle handle) {
    ++m_closes;
    // The real close runs before any forced failure is reported.
    const uint32_t error = CxtFileIO::SystemClose(handle);
    // EIO; ERROR_ACCESS_DENIED on Windows.
    return m_failClose ? 5 : error;
}
