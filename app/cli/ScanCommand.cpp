/*
 * Runs the scan command. Run checks the options with Filter, then the folders and the export
 * target, all before searching, and then runs DuplicateSearch with a ScanObserver that reports
 * progress, skipped folders and changed files on err. After the search the store's rows are
 * grouped, narrowed to duplicates or across reference folders as asked, and written through
 * OutputTarget, either as a document or, with --script, as a reclaim script from Script. A summary
 * of the groups is computed alongside the export when a thread can be started. The exit status
 * tells usage errors (2) apart from failures (1) and interrupts.
 */
#include "ScanCommand.h"

#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <system_error>
#include <tuple>

#include "CancelOnInterrupt.h"
#ifndef _WIN32
#include "CacheMemo.h"
#include "DigestCache.h"
#endif
#include "CliError.h"
#include "CliTexts.h"
#include "CsvExport.h"
#include "DuplicateGroups.h"
#include "DuplicateSearch.h"
#include "FdupesExport.h"
#include "JsonExport.h"
#include "OutputTarget.h"
#include "PathInfo.h"
#include "ReclaimScript.h"
#include "SizeArgument.h"
#include "StatusLine.h"
#include "StoreRows.h"
#include "SystemError.h"
#include "Translation.h"

namespace {
// What the search tells: counts for the progress line, folders and files it could not take
// (told on the error stream as they come), and a stop on the row after an interrupt that
// comes while rows are being recorded.
class ScanObserver : public SearchObserver {
public:
    ScanObserver(ScanCommand& scan, std::FILE* err, std::atomic<int32_t>& files,
                 std::atomic<int64_t>& bytes, const CancelOnInterrupt& interrupt,
                 std::stop_source stop)
        : m_scan(scan),
          m_err(err),
          m_files(files),
          m_bytes(bytes),
          m_interrupt(interrupt),
          m_stop(std::move(stop)) {}

    // count is the number of rows recorded so far, so the newest row is count - 1. An interrupt
    // seen here asks the search to stop after this row.
    void Recorded(size_t count, int64_t bytes) override {
        if (m_scan.m_onRow) m_scan.m_onRow(m_scan.Store().Entry(count - 1));
        m_files = static_cast<int32_t>(count);
        m_bytes = bytes;
        if (m_interrupt.Raised()) m_stop.request_stop();
    }
    void FolderSkipped(std::string_view folder, int error) override {
        ++m_skipped;
        std::string reason;
        // kReplaced is the search's own code, not a system error, so it gets a text of its own.
        if (error == SystemError::kReplaced) {
            reason = _("replaced during the search, not searched");
        } else {
#ifdef _WIN32
            reason = SystemError::Text(error);
#else
            reason = CliError::ErrnoText(error);
#endif
        }
        CliError::Print(m_err, std::string(folder) + ": " + reason);
    }
    // Folder and name are joined as given, with no separator added.
    void FileChanged(std::string_view folder, std::string_view name) override {
        CliError::Print(m_err, std::string(folder) + std::string(name) + ": " +
                                   _("changed while read, listed as failed"));
    }
    void Read(const Reading& reading) override {
        if (m_scan.m_onRead) m_scan.m_onRead(reading);
        // A new stage restarts the clock that the time left is estimated from.
        if (reading.stage != m_stage.load()) {
            m_stageStart = std::chrono::steady_clock::now();
            m_stage = reading.stage;
        }
        // Progress reads these values through atomics.
        m_filesDone = reading.filesDone;
        m_filesToRead = reading.files;
        m_bytesDone = reading.bytesDone;
        m_bytesToRead = reading.bytes;
        if (m_interrupt.Raised()) m_stop.request_stop();
    }

    int Skipped() const {
        return m_skipped;
    }
    // The progress line: the walk's counts, or once a duplicates search reads, how far its
    // reading has come and the time it may take yet.
    std::string Progress() const {
        const int stage = m_stage.load();
        // Stage 0 is the walk, which shows only the files and bytes recorded.
        if (stage == 0) return CliTexts::FormatStatus(CliTexts::Status::Progress, m_files, m_bytes);
        const uint64_t done = m_bytesDone.load();
        const uint64_t all = m_bytesToRead.load();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_stageStart).count();
        int64_t left = -1;
        // The time left scales the time spent by the bytes still to read over the bytes already
        // read. Example: 10 s for 100 MB of 400 MB gives 10 * 300 / 100 = 30 s. Before half a
        // second has passed, or while nothing has been read, it stays -1.
        if (done > 0 && all >= done && seconds > 0.5)
            left = static_cast<int64_t>(seconds * static_cast<double>(all - done) /
                                        static_cast<double>(done));
        return CliTexts::FormatReading(stage, m_filesDone, m_filesToRead, done, all, left);
    }

private:
    ScanCommand& m_scan;
    std::FILE* m_err;
    std::atomic<int32_t>& m_files;
    std::atomic<int64_t>& m_bytes;
    const CancelOnInterrupt& m_interrupt;
    std::stop_source m_stop;
    int m_skipped = 0;
    std::atomic<int> m_stage{0};
    std::atomic<uint64_t> m_filesDone{0};
    std::atomic<uint64_t> m_filesToRead{0};
    std::atomic<uint64_t> m_bytesDone{0};
    std::atomic<uint64_t> m_bytesToRead{0};
    std::chrono::steady_clock::time_point m_stageStart;
};
}  // namespace

namespace {
// The document of the rows in the chosen format.
DocumentWriter Document(const std::string& format, const ExportRows& rows, bool groups) {
    // Rows are captured by reference, so the rows must outlive the returned writer. Any other
    // format name gives TSV.
    if (format == "json")
        return
            [&rows, groups](const auto& write) { return JsonExport::Write(rows, groups, write); };
    if (format == "csv")
        return [&rows, groups](const auto& write) { return CsvExport::Write(rows, groups, write); };
    if (format == "fdupes")
        return
            [&rows, groups](const auto& write) { return FdupesExport::Write(rows, groups, write); };
    return TsvDocument(rows);
}
}  // namespace

bool ScanCommand::Filter(SearchFilter& filter, std::FILE* err) const {
    std::string message;
    // Each size option is parsed into its own filter field; an empty option leaves the field as it
    // was.
    for (const auto& [option, text, size] :
         {std::tuple{"--min-size", &m_minSize, &filter.minSize},
          std::tuple{"--max-size", &m_maxSize, &filter.maxSize}}) {
        if (text->empty()) continue;
        const std::optional<int64_t> bytes = SizeArgument::Parse(option, *text, message);
        if (!bytes) {
            std::fprintf(err, "%s\n", message.c_str());
            return false;
        }
        *size = *bytes;
    }
    // This is checked only after both sizes are parsed; a minimum above the maximum is refused,
    // quoting both options as typed.
    if (filter.minSize > filter.maxSize) {
        CliError::Print(err, Translation::Fill(_("--min-size %s is larger than --max-size %s"),
                                               {m_minSize, m_maxSize}));
        return false;
    }
    // The first pattern that fails to compile stops the check with its reason.
    for (const std::string& text : m_excludes) {
        std::string reason;
        std::optional<GlobPattern> pattern = GlobPattern::Compile(text, reason);
        if (!pattern) {
            CliError::Print(err, Translation::Fill(_("--exclude: '%s' is not a valid pattern: %s"),
                                                   {text, reason}));
            return false;
        }
        filter.excludes.push_back(std::move(*pattern));
    }
    filter.skipHidden = m_skipHidden;
    if (!m_references.empty() && !m_duplicates) {
        CliError::Print(err, _("--reference goes with --duplicates (-d)"));
        return false;
    }
    if (!m_script.empty() && !m_duplicates) {
        CliError::Print(err, _("--script goes with --duplicates (-d)"));
        return false;
    }
#ifdef _WIN32
    if (!m_script.empty()) {
        CliError::Print(err, _("--script writes a POSIX sh script: not on Windows"));
        return false;
    }
#endif
    // Any --keep other than first needs --script.
    if (m_script.empty() && m_keep != "first") {
        CliError::Print(err, _("--keep goes with --script"));
        return false;
    }
    return true;
}

DocumentWriter ScanCommand::Script(const std::vector<size_t>& rows) const {
    auto groups = std::make_shared<std::vector<ReclaimGroup>>();
    for (size_t i = 0; i < rows.size(); ++i) {
        const FileEntry entry = m_store.Entry(rows[i]);
        // Rows come group by group. A new group starts wherever the group id differs from the row
        // before, and it takes the digest of its first row.
        if (i == 0 || m_store.GroupId(rows[i - 1]) != entry.groupId) {
            groups->emplace_back();
            groups->back().digest = entry.HashText();
        }
        ReclaimFile file;
        file.path = entry.Path();
        file.size = entry.size;
        file.reference = entry.reference;
        FileStamp stamp;
        // Without a stamp, the device, inode and time stay at their defaults.
        if (PathInfo::Stamp(file.path, stamp)) {
            file.device = stamp.device;
            file.inode = stamp.inode;
            file.mtimeNs = stamp.mtimeNs;
        }
        file.isSymlink = PathInfo::IsLink(file.path);
        groups->back().files.push_back(std::move(file));
    }
    ReclaimScript::Origin origin;
    const std::time_t now = std::time(nullptr);
    char made[64];
    // The time is written in UTC, formatted from gmtime.
    std::strftime(made, sizeof made, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    origin.made = made;
    origin.folders = m_folders;
    origin.referenceFolders = m_references;
    const ReclaimAction action = *ReclaimScript::ParseAction(m_script);
    const KeepRule keep = *ReclaimScript::ParseKeepRule(m_keep);
    // A shared pointer holds the groups, so the writer owns them and every copy of it shares them.
    return [groups, action, keep, origin](const std::function<bool(std::string_view)>& write) {
        return ReclaimScript::Write(*groups, action, keep, origin, write);
    };
}

int ScanCommand::Run(std::FILE* out, std::FILE* err, bool errIsTerminal) {
    SearchRequest request;
    if (!Filter(request.filter, err)) {
        std::fprintf(err, "%s\n", _("Run with --help for more information."));
        // Status 2 marks a usage error, apart from the 1 of a failed run.
        return 2;
    }
    // Reference folders are checked first, and the first one that is not a folder ends the run.
    for (const std::vector<std::string>* folders : {&m_references, &m_folders}) {
        for (const std::string& folder : *folders) {
            if (!DuplicateSearch::IsFolder(folder)) {
                CliError::PrintErrno(err, folder, CliError::FolderError(folder));
                return 1;
            }
        }
    }
    // A target that cannot be written fails now, not after a search of hours.
    const OutputTarget target(m_output);
    if (!target.Check(err)) return 1;
    // Reference folders first: the file kept of a group is its first.
    for (const std::string& folder : m_references)
        request.roots.push_back(SearchRoot{folder, true});
    for (const std::string& folder : m_folders) request.roots.push_back(SearchRoot{folder, false});
    request.threads = m_threads;
    request.followLinks = m_followLinks;
    request.duplicatesOnly = m_duplicates;
    // The counters are reset here because the observer writes them during the search and the final
    // status line reads them.
    m_fileCount = 0;
    m_byteCount = 0;

#ifndef _WIN32
    // Opened before any file is looked at: a file changed after the opening is never
    // recorded with what it held before (DigestCache's settle time).
    std::unique_ptr<DigestCache> cache;
    std::optional<CacheMemo> memo;
    // Either --cache or a --cache-file turns the cache on, and --cache-file chooses its path.
    if (m_cache || !m_cacheFile.empty()) {
        const std::string path = m_cacheFile.empty() ? DigestCache::DefaultPath() : m_cacheFile;
        std::string warning;
        if (path.empty()) {
            CliError::Print(err, _("no place for the cache: HOME is not set (use --cache-file)"));
        } else {
            cache = DigestCache::Open(path, warning);
            if (!warning.empty()) std::fprintf(err, "%s\n", warning.c_str());
        }
        // When the cache does not open, the search runs without a memo after the warning.
        if (cache) {
            memo.emplace(*cache);
            request.memo = &*memo;
        }
    }
#endif
    // One stop source is shared by the interrupt handler, the observer and the search's token.
    std::stop_source stop;
    // Kept until the export is written: a request to stop ends the search, never the writing.
    CancelOnInterrupt interrupt(stop);
    ScanObserver observer(*this, err, m_fileCount, m_byteCount, interrupt, stop);
    DuplicateSearch::Outcome outcome;
    {
        std::optional<StatusLine> progress;
        // The progress line is drawn only when err is a terminal, and never with --quiet.
        if (!m_quiet && errIsTerminal)
            progress.emplace(err, [&observer] { return observer.Progress(); });
        m_store.Clear();
        m_store.SetMemoryLimit(m_memoryLimit);
        outcome = DuplicateSearch::Run(request, m_store, observer, stop.get_token());
        const CliTexts::Status end = outcome == DuplicateSearch::Outcome::Stopped
                                         ? CliTexts::Status::Interrupted
                                         : CliTexts::Status::Finished;
        const std::string last = CliTexts::FormatStatus(end, m_fileCount, m_byteCount);
        // Ending the progress line replaces it with the last status. Without a progress line, that
        // status is printed on a line of its own unless --quiet is set.
        if (progress)
            progress->Finish(last);
        else if (!m_quiet)
            std::fprintf(err, "%s\n", last.c_str());
    }
#ifndef _WIN32
    if (cache) {
        // The cache is flushed once the search is over, and any warning it gives goes to err.
        cache->Flush();
        const std::string warning = cache->TakeWarning();
        if (!warning.empty()) std::fprintf(err, "%s\n", warning.c_str());
    }
#endif
    std::vector<size_t> groups = DuplicateGroups::Rows(m_store);
    if (!m_references.empty()) groups = DuplicateGroups::AcrossReference(m_store, groups);
    // With -d only the grouped rows are exported; otherwise every row of the store is exported.
    const StoreRows rows = m_duplicates ? StoreRows(m_store, groups) : StoreRows(m_store);
    // The summary looks at every duplicate's file again: beside the export, not after it.
    std::future<DuplicateGroups::Summary> summary;
    if (!m_quiet) {
        const auto summarize = [this, &groups] {
            return DuplicateGroups::Summarize(m_store, groups);
        };
        // std::async throws system_error when no thread can be started. The deferred task then
        // runs inside summary.get(), after the export.
        try {
            summary = std::async(std::launch::async, summarize);
        } catch (const std::system_error&) {
            summary = std::async(std::launch::deferred, summarize);
        }
    }
    const bool exported = target.Write(
        m_script.empty() ? Document(m_format, rows, m_duplicates) : Script(groups), out, err);
    if (!m_quiet) {
        // get waits for the summary when it ran beside the export.
        const DuplicateGroups::Summary sum = summary.get();
        std::fprintf(
            err, "%s\n",
            CliTexts::FormatDuplicates(sum.groups, sum.files, sum.duplicates, sum.freedBytes)
                .c_str());
        if (observer.Skipped() > 0)
            std::fprintf(err, "%s\n", CliTexts::FormatSkipped(observer.Skipped()).c_str());
    }
    if (outcome == DuplicateSearch::Outcome::OutOfMemory)
        CliError::Print(err, _("out of memory: the search was stopped; the rows found until "
                               "then are written"));
    // A failed export or an out-of-memory stop gives 1 ahead of an interrupt's status, and an
    // interrupt's status comes ahead of skipped folders.
    if (!exported || outcome == DuplicateSearch::Outcome::OutOfMemory) return 1;
    if (const int signal = interrupt.ExitStatus(); signal != 0) return signal;
    return observer.Skipped() > 0 ? 1 : 0;
}
