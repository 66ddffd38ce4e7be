/*
 * Sends an export to the out stream, to a descriptor the path names, or to a file through
 * ExportDocument. The descriptor is resolved once in the constructor, so Check, run before the
 * search, and Write, run after it, agree on which of the three ways a name takes.
 */
#include "OutputTarget.h"

#include <cerrno>
#include <utility>

#include "CliError.h"
#include "ExportTarget.h"
#include "OutputStream.h"
#include "ResultsExport.h"
#include "Translation.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
#ifndef _WIN32
// The number after prefix, when the rest of the name is one.
int NumberAfter(const std::string& path, const std::string& prefix) {
    // At most nine digits are taken, so the number fits an int. Example: /dev/fd/3 gives 3, while
    // /dev/fd/ and /dev/fd/3a give -1.
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() > prefix.size() + 9)
        return -1;
    int number = 0;
    for (size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') return -1;
        number = number * 10 + (path[i] - '0');
    }
    return number;
}
#endif
}  // namespace

OutputTarget::OutputTarget(std::string path)
    : m_path(std::move(path)), m_descriptor(DescriptorOf(m_path)) {}

int OutputTarget::DescriptorOf(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return -1;
#else
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    const int fd = NumberAfter(path, "/dev/fd/");
    return fd >= 0 ? fd : NumberAfter(path, "/proc/self/fd/");
#endif
}

bool OutputTarget::Check(std::FILE* err) const {
    if (m_path.empty()) return true;
    int error = 0;
#ifndef _WIN32
    if (m_descriptor >= 0) {
        const int flags = ::fcntl(m_descriptor, F_GETFL);
        // A closed descriptor makes F_GETFL fail, and one open only for reading cannot take the
        // export; both cases give EBADF.
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) error = EBADF;
    } else
#endif
    {
        error = ExportTarget::Writable(ExportTarget::Resolve(m_path));
    }
    if (error == 0) return true;
    CliError::PrintErrno(err, m_path, error);
    return false;
}

bool OutputTarget::Write(const DocumentWriter& document, std::FILE* out, std::FILE* err) const {
    const auto into = [&document](OutputStream& stream) {
        return document([&stream](std::string_view piece) { return stream.Write(piece); });
    };
    if (m_path.empty()) {
#ifdef _WIN32
        // The export carries its own CR LF; text mode would double the CR.
        std::fflush(out);
        ::_setmode(::_fileno(out), _O_BINARY);
#endif
        OutputStream stream(out);
        into(stream);
        return stream.Finish(err);
    }
#ifndef _WIN32
    if (m_descriptor >= 0) {
        // Bytes the program already wrote to that stream stay before the export.
        std::fflush(out);
        std::fflush(err);
        // The export goes through a copy numbered 3 or higher, so closing that copy later leaves
        // the named descriptor open. The copy is closed on exec.
        const int copy = ::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 3);
        std::FILE* stream = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
        if (stream == nullptr) {
            // errno is taken here, before close can change it.
            const int error = errno;
            if (copy >= 0) ::close(copy);
            CliError::PrintErrno(err, m_path, error);
            return false;
        }
        OutputStream target(stream);
        into(target);
        if (!target.Finish(err)) {
            std::fclose(stream);
            return false;
        }
        // fclose can still fail on bytes it held back in its buffer.
        if (std::fclose(stream) == 0) return true;
        CliError::PrintErrno(err, _("write error"), errno);
        return false;
    }
#endif
    if (ExportDocument(m_path, document)) return true;
    // ExportDocument gives no reason, so the message names only the path.
    CliError::Print(err, Translation::Fill(_("%s: the export could not be written"), {m_path}));
    return false;
}
