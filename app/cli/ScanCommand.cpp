#include "ScanCommand.h"

#include <optional>
#include <stop_token>

#include "CancelOnInterrupt.h"
#include "DuplicateGroups.h"
#include "DuplicateSearch.h"
#include "ResultsExport.h"
#include "StatusLine.h"
#include "StoreRows.h"
#include "StringTable.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {
void PrintLine(std::FILE* stream, int id) {
    std::fprintf(stream, "%s\n", StringTable::Load(id).c_str());
}

// Counts what the search records for the progress line, and stops the search on the row
// after an interrupt when the interrupt comes while rows are being recorded.
class ScanObserver : public SearchObserver {
public:
    ScanObserver(const EntryStore& store, std::atomic<int32_t>& files, std::atomic<int64_t>& bytes,
                 const CancelOnInterrupt& interrupt, std::stop_source stop,
                 const std::function<void(const FileEntry&)>& onRow,
                 const std::function<void(const Reading&)>& onRead)
        : m_store(store),
          m_files(files),
          m_bytes(bytes),
          m_interrupt(interrupt),
          m_stop(std::move(stop)),
          m_onRow(onRow),
          m_onRead(onRead) {}

    void Recorded(size_t count, int64_t bytes) override {
        if (m_onRow) m_onRow(m_store.Entry(count - 1));
        m_files = static_cast<int32_t>(count);
        m_bytes = bytes;
        if (m_interrupt.Raised()) m_stop.request_stop();
    }
    void Read(const Reading& reading) override {
        if (m_onRead) m_onRead(reading);
        if (m_interrupt.Raised()) m_stop.request_stop();
    }

private:
    const EntryStore& m_store;
    std::atomic<int32_t>& m_files;
    std::atomic<int64_t>& m_bytes;
    const CancelOnInterrupt& m_interrupt;
    std::stop_source m_stop;
    const std::function<void(const FileEntry&)>& m_onRow;
    const std::function<void(const Reading&)>& m_onRead;
};
}  // namespace

int ScanCommand::Run(std::FILE* out, std::FILE* err, bool errIsTerminal) {
    for (const std::string& folder : m_folders) {
        if (!DuplicateSearch::IsFolder(folder)) {
            PrintLine(err, IDS_INVALID_FOLDER);
            return 1;
        }
    }
    SearchRequest request;
    for (const std::string& folder : m_folders) request.roots.push_back(SearchRoot{folder, false});
    request.threads = m_threads;
    request.followLinks = m_followLinks;
    request.duplicatesOnly = m_duplicates;
    m_fileCount = 0;
    m_byteCount = 0;

    std::stop_source stop;
    DuplicateSearch::Outcome outcome;
    {
        // Kept until the search ends: an interrupt stops the walk, never the writing.
        CancelOnInterrupt interrupt(stop);
        ScanObserver observer(m_store, m_fileCount, m_byteCount, interrupt, stop, m_onRow,
                              m_onRead);
        std::optional<StatusLine> progress;
        const auto status = [this](int id) {
            return StringTable::FormatStatus(id, m_fileCount, m_byteCount);
        };
        if (!m_quiet && errIsTerminal)
            progress.emplace(err, [&status] { return status(IDS_PROGRESS); });
        m_store.Clear();
        m_store.SetMemoryLimit(m_memoryLimit);
        outcome = DuplicateSearch::Run(request, m_store, observer, stop.get_token());
        if (progress)
            progress->Finish(status(IDS_FINISHED));
        else if (!m_quiet)
            std::fprintf(err, "%s\n", status(IDS_FINISHED).c_str());
    }
    const std::vector<size_t> groups = DuplicateGroups::Rows(m_store);
    const StoreRows rows = m_duplicates ? StoreRows(m_store, groups) : StoreRows(m_store);
    const bool exported = m_output.empty() ? WriteExport(out, rows) : ExportResults(m_output, rows);
    if (!m_quiet) {
        const DuplicateGroups::Summary sum = DuplicateGroups::Summarize(m_store, groups);
        std::fprintf(
            err, "%s\n",
            StringTable::FormatDuplicates(sum.groups, sum.files, sum.duplicates, sum.freedBytes)
                .c_str());
    }
    if (outcome == DuplicateSearch::Outcome::OutOfMemory)
        std::fprintf(err, "pairvex-cli: out of memory: the search was stopped\n");
    if (!exported) {
        PrintLine(err, IDS_EXPORT_ERROR);
        return 1;
    }
    if (outcome == DuplicateSearch::Outcome::OutOfMemory) return 1;
    return outcome == DuplicateSearch::Outcome::Stopped ? 130 : 0;
}

bool ScanCommand::WriteExport(std::FILE* out, const ExportRows& rows) {
#ifdef _WIN32
    // The export carries its own CR LF; text mode would double the CR.
    std::fflush(out);
    ::_setmode(::_fileno(out), _O_BINARY);
#endif
    const bool written = WriteExportLines(rows, [out](const std::string& line) {
        return std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
               std::fwrite("\r\n", 1, 2, out) == 2;
    });
    return std::fflush(out) == 0 && written && !std::ferror(out);
}
