/*
 * Opens C runtime streams for the text file class and writes lines or raw text through them. Open
 * checks the flag combination, closes any stream still open, picks a mode with ModeFor and opens
 * through OpenStream, which on Windows adds a share mode. The writing calls refuse a closed
 * stream, or one opened without CXT_WRITE, and set the status word when they do.
 */
#include "CxtTextFile.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#endif

namespace {
#ifdef _WIN32
constexpr const char* kLineEnd = "\n";  // text mode stores it as CR LF
#else
constexpr const char* kLineEnd = "\r\n";
#endif

std::FILE* OpenStream(const std::string& path, const char* mode, bool write) {
#ifdef _WIN32
    // Written files are shared with nobody while open, read ones with readers only.
    return ::_fsopen(path.c_str(), mode, write ? _SH_DENYRW : _SH_DENYWR);
#else
    (void)write;
    return std::fopen(path.c_str(), mode);
#endif
}
}  // namespace

CxtTextFile::~CxtTextFile() {
    CxtTextFile::Close();
}

// Example: CXT_WRITE|CXT_CREATE passes and opens "at"; CXT_WRITE alone, CXT_READ|CXT_WRITE or
// CXT_READ|CXT_SHARE_WRITE fail.
bool CxtTextFile::FlagsAllowed(uint32_t flags) {
    const bool read = flags & CXT_READ;
    const bool write = flags & CXT_WRITE;
    if (read && write) return false;
    if (read && (flags & CXT_SHARE_WRITE)) return false;
    if (write && !(flags & (CXT_CREATE | CXT_TRUNCATE))) return false;
    if (write && (flags & (CXT_SHARE_READ | CXT_SHARE_WRITE))) return false;
    return true;
}

const char* CxtTextFile::ModeFor(uint32_t flags) {
    if (flags & CXT_WRITE) return (flags & CXT_TRUNCATE) ? "wt" : "at";
    return (flags & CXT_CREATE) ? "a+t" : "rt";
}

bool CxtTextFile::Open(const std::string& path, uint32_t flags) {
    if (!FlagsAllowed(flags)) {
        m_status = CXT_E_ARGUMENT;
        return false;
    }
    if (m_stream) Close();
    m_flags = flags;
    // Cleared so that a failure which sets no errno leaves 0 in the high bits: ENOENT (2) gives a
    // status of 0x00020002, no errno gives 0x00000002.
    errno = 0;
    m_stream = OpenStream(path, ModeFor(flags), (flags & CXT_WRITE) != 0);
    if (!m_stream) {
        m_status = (static_cast<uint32_t>(errno) << 16) | CXT_E_OPEN;
        return false;
    }
    m_status = 0;
    return true;
}

bool CxtTextFile::Close() {
    if (!m_stream) return true;
    const int result = std::fclose(m_stream);
    m_stream = nullptr;  // gone even when fclose failed
    if (result != 0) {
        m_status = CXT_E_CLOSE;
        return false;
    }
    return true;
}

int32_t CxtTextFile::WriteLine(const std::string& line) {
    if (!m_stream) {
        m_status = CXT_E_NOT_OPEN;
        return 1;
    }
    if (!(m_flags & CXT_WRITE)) {
        m_status = CXT_E_ARGUMENT;
        return 1;
    }
    // fputs stops at the first byte 0, and the line end is a second call, so a failure of that
    // call can leave the line without its end.
    if (std::fputs(line.c_str(), m_stream) < 0 || std::fputs(kLineEnd, m_stream) < 0) return 1;
    return 0;
}

int32_t CxtTextFile::Write(std::string_view text) {
    if (!m_stream) {
        m_status = CXT_E_NOT_OPEN;
        return 1;
    }
    if (!(m_flags & CXT_WRITE)) {
        m_status = CXT_E_ARGUMENT;
        return 1;
    }
#ifdef _WIN32
    // Text mode would turn each LF into CR LF, and a CR LF into CR CR LF.
    std::fflush(m_stream);
    ::_setmode(::_fileno(m_stream), _O_BINARY);
#endif
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), m_stream) != text.size())
        return 1;
    return 0;
}
