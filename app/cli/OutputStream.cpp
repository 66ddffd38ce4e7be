/*
 * Wraps a FILE* so that the first failure of a write or a flush is kept. Write and Flush record it
 * through Fail, and Finish reports it.
 */
#include "OutputStream.h"

#include <cerrno>

#include "CliError.h"
#include "Translation.h"

bool OutputStream::Write(std::string_view bytes) {
    if (bytes.empty()) return !m_failed;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) != bytes.size()) Fail();
    return !m_failed;
}

bool OutputStream::WriteLine(std::string_view text) {
    return Write(text) && Write("\n");
}

bool OutputStream::Flush() {
    errno = 0;
    if (std::fflush(m_stream) != 0 || std::ferror(m_stream)) Fail();
    return !m_failed;
}

void OutputStream::Fail() {
    // Only the first failure's errno is kept, and EIO when errno was not set.
    if (!m_failed) m_error = errno != 0 ? errno : EIO;
    m_failed = true;
}

bool OutputStream::Finish(std::FILE* err) {
    if (Flush()) return true;
    CliError::PrintErrno(err, _("write error"), m_error);
    return false;
}
