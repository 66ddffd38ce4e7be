#include "ScanCommand.h"

#include <optional>

#include "CancelOnInterrupt.h"
#include "CliError.h"
#include "CliTexts.h"
#include "DuplicateGroups.h"
#include "OutputTarget.h"
#include "ResultsExport.h"
#include "StatusLine.h"

int ScanCommand::Run(std::FILE* out, std::FILE* err, bool errIsTerminal) {
    if (!DuplicateSearch::IsFolder(m_folder)) {
        CliError::PrintErrno(err, m_folder, CliError::FolderError(m_folder));
        return 1;
    }
    // A target that cannot be written fails now, not after a search of hours.
    const OutputTarget target(m_output);
    if (!target.Check(err)) return 1;
    m_search.m_followLinks = m_followLinks;
    // Kept until the export is written: a request to stop ends the walk, never the writing.
    CancelOnInterrupt interrupt(m_search.m_cancel);
    {
        std::optional<StatusLine> progress;
        const auto status = [this](CliTexts::Status kind) {
            return CliTexts::FormatStatus(kind, m_search.m_fileCount, m_search.m_byteCount);
        };
        if (!m_quiet && errIsTerminal)
            progress.emplace(err, [&status] { return status(CliTexts::Status::Progress); });
        m_search.m_threads = m_threads;
        m_search.RunSearch();
        const CliTexts::Status end =
            m_search.m_cancel ? CliTexts::Status::Interrupted : CliTexts::Status::Finished;
        if (progress)
            progress->Finish(status(end));
        else if (!m_quiet)
            std::fprintf(err, "%s\n", status(end).c_str());
    }
    const std::vector<FileEntry>& all = m_search.Entries();
    std::vector<FileEntry> duplicates;
    if (m_duplicates) duplicates = DuplicateGroups::Select(all);
    const std::vector<FileEntry>& entries = m_duplicates ? duplicates : all;
    const bool exported = target.Write(entries, out, err);
    if (!m_quiet) {
        const DuplicateGroups::Summary sum = DuplicateGroups::Summarize(all);
        std::fprintf(
            err, "%s\n",
            CliTexts::FormatDuplicates(sum.groups, sum.files, sum.duplicates, sum.freedBytes)
                .c_str());
    }
    if (!exported) return 1;
    return interrupt.ExitStatus();
}
