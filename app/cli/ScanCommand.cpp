#include "ScanCommand.h"

#include <optional>

#include "CancelOnInterrupt.h"
#include "DuplicateGroups.h"
#include "ResultsExport.h"
#include "StatusLine.h"
#include "StringTable.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {
void PrintLine(std::FILE* stream, int id) {
    std::fprintf(stream, "%s\n", StringTable::Load(id).c_str());
}
}  // namespace

int ScanCommand::Run(std::FILE* out, std::FILE* err, bool errIsTerminal) {
    if (!DuplicateSearch::IsFolder(m_folder)) {
        PrintLine(err, IDS_INVALID_FOLDER);
        return 1;
    }
    m_search.m_followLinks = m_followLinks;
    // Kept until the export is written: an interrupt stops the walk, never the writing.
    CancelOnInterrupt interrupt(m_search.m_cancel);
    {
        std::optional<StatusLine> progress;
        const auto status = [this](int id) {
            return StringTable::FormatStatus(id, m_search.m_fileCount, m_search.m_byteCount);
        };
        if (!m_quiet && errIsTerminal)
            progress.emplace(err, [&status] { return status(IDS_PROGRESS); });
        m_search.m_threads = m_threads;
        m_search.RunSearch();
        if (progress)
            progress->Finish(status(IDS_FINISHED));
        else if (!m_quiet)
            std::fprintf(err, "%s\n", status(IDS_FINISHED).c_str());
    }
    const std::vector<FileEntry>& all = m_search.Entries();
    std::vector<FileEntry> duplicates;
    if (m_duplicates) duplicates = DuplicateGroups::Select(all);
    const std::vector<FileEntry>& entries = m_duplicates ? duplicates : all;
    const bool exported =
        m_output.empty() ? WriteExport(out, entries) : ExportResults(m_output, entries);
    if (!m_quiet) {
        const DuplicateGroups::Summary sum = DuplicateGroups::Summarize(all);
        std::fprintf(
            err, "%s\n",
            StringTable::FormatDuplicates(sum.groups, sum.files, sum.duplicates, sum.freedBytes)
                .c_str());
    }
    if (!exported) {
        PrintLine(err, IDS_EXPORT_ERROR);
        return 1;
    }
    return m_search.m_cancel ? 130 : 0;
}

bool ScanCommand::WriteExport(std::FILE* out, const std::vector<FileEntry>& entries) {
#ifdef _WIN32
    // The export carries its own CR LF; text mode would double the CR.
    std::fflush(out);
    ::_setmode(::_fileno(out), _O_BINARY);
#endif
    const bool written = WriteExportLines(entries, [out](const std::string& line) {
        return std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
               std::fwrite("\r\n", 1, 2, out) == 2;
    });
    return std::fflush(out) == 0 && written && !std::ferror(out);
}
