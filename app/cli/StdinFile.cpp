/*
 * Reads standard input through one 64 KiB block. ReadView hands out a pointer into the block, Read
 * copies from it, and Skip drops bytes by reading them. A failed read keeps its errno and status,
 * and Close then reports false.
 */
#include "StdinFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

StdinFile::StdinFile() : m_block(new unsigned char[kBlock]) {
#ifdef _WIN32
    // The bytes as they are: text mode would drop the CR of each CR LF.
    ::_setmode(::_fileno(stdin), _O_BINARY);
#endif
}

StdinFile::~StdinFile() = default;

bool StdinFile::Skip(int64_t bytes) {
    while (bytes > 0) {
        const unsigned char* data = nullptr;
        uint32_t got = 0;
        // Asks for at most one block per read: skipping 100000 bytes asks for 65536, then 34464.
        const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(bytes, kBlock));
        if (!ReadView(data, want, got) || got == 0) return false;
        bytes -= got;
    }
    return true;
}

bool StdinFile::Open(const std::string&, uint32_t) {
    m_status = 0;
    return true;
}

bool StdinFile::Close() {
    return m_error == 0;
}

bool StdinFile::Read(void* buffer, uint32_t size, uint32_t& got) {
    const unsigned char* data = nullptr;
    if (!ReadView(data, size, got)) return false;
    if (got > 0) std::memcpy(buffer, data, got);
    return true;
}

bool StdinFile::ReadView(const unsigned char*& data, uint32_t size, uint32_t& got) {
    errno = 0;
    got = static_cast<uint32_t>(std::fread(m_block.get(), 1, std::min(size, kBlock), stdin));
    // data points into the one block even on a short read; the next read overwrites it.
    data = m_block.get();
    if (got == 0 && std::ferror(stdin)) {
        // fread may leave errno unset, and EIO is used then; the status carries the error code in
        // its upper 16 bits.
        m_error = errno != 0 ? errno : EIO;
        m_status = CXT_E_READ | (static_cast<uint32_t>(m_error) << 16);
        return false;
    }
    return true;
}
