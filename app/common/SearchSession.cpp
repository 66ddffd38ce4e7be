#include "SearchSession.h"

#include <algorithm>

#include "ResultsExport.h"
#include "SearchView.h"
#include "SearchWorker.h"
#include "StringTable.h"

SearchSession::SearchSession(SearchView& view, SearchWorker& worker)
    : m_view(view), m_worker(worker), m_search(*this) {}

SearchSession::~SearchSession() {
    if (m_searching) {
        m_search.m_cancel = true;
        m_worker.Join();
    }
}

void SearchSession::Start() {
    if (m_searching) return;
    const std::string folder = m_view.FolderFieldText();
    if (!DuplicateSearch::IsFolder(folder)) {
        m_view.Inform(IDS_INVALID_FOLDER);
        return;
    }
    m_search.m_fileCount = 0;
    m_search.m_byteCount = 0;
    m_rows.Clear();
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        std::vector<FileEntry>().swap(m_pending);
    }
    std::vector<FileEntry>().swap(m_room);
    // The last search's results are left to the worker to free (Run): with a few hundred
    // thousand entries, freeing them here held this thread up for 50 to 110 ms. Nothing
    // here reads them once the rows are cleared, until the worker has ended.
    m_view.RowsChanged(0, true);
    m_view.StartProgressTimer();
    m_view.EnableSearchButtons(false);
    m_folderText = folder;
    m_searching = true;
    m_view.SearchRunning(true);
    if (!m_worker.Start([this] { Run(); })) {
        // No worker means no end to come: undo the start so the dialog stays usable.
        m_search.ClearResults();
        m_searching = false;
        m_view.SearchRunning(false);
        m_view.StopProgressTimer();
        m_rows.ShowEntries(m_search.Entries());
        m_view.EnableSearchButtons(true);
    }
}

void SearchSession::Run() {
    m_search.ClearResults();
    m_search.RunSearch();
    // The worker's last act: nothing of the session is touched after it.
    m_view.PostSearchDone();
}

void SearchSession::Tick() {
    ShowStatus(IDS_PROGRESS);
}

void SearchSession::EndWorker() {
    if (!m_searching) return;
    m_worker.Join();
    m_searching = false;
    {
        // The rows still waiting are the entry list's last ones, shown with it below.
        std::lock_guard<std::mutex> lock(m_pendingLock);
        std::vector<FileEntry>().swap(m_pending);
    }
    std::vector<FileEntry>().swap(m_room);
    // The entry list is this thread's again: show it instead of the copies.
    const bool continues = m_rows.ShowEntries(m_search.Entries());
    m_view.RowsChanged(m_rows.Count(), !continues);
    m_view.SearchRunning(false);
}

void SearchSession::Done() {
    EndWorker();
    m_view.StopProgressTimer();
    if (m_search.m_cancel) {
        m_view.Close(-1);
    } else {
        m_view.Inform(IDS_SCAN_DONE);
    }
    ShowStatus(IDS_FINISHED);
    m_view.EnableSearchButtons(true);
}

void SearchSession::Quit() {
    if (!m_view.Ask(IDS_CONFIRM_QUIT)) return;
    m_search.m_cancel = true;
    m_view.PostSearchDone();
}

void SearchSession::Abandon() {
    if (m_searching) {
        m_search.m_cancel = true;
        EndWorker();
    }
    m_view.StopProgressTimer();
}

void SearchSession::Export(const std::string& path) {
    const bool written = ExportResults(path, m_search.Entries());
    m_view.Inform(written ? IDS_EXPORT_DONE : IDS_EXPORT_ERROR);
}

bool SearchSession::TakeRows() {
    std::vector<FileEntry> batch;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        if (m_pending.empty()) return false;
        batch.swap(m_pending);
        m_pending.swap(m_room);
    }
    // Room for the next batch, made on this thread: the worker then adds rows under the
    // lock without moving those already added, so this thread seldom waits for it.
    m_room.reserve(std::clamp(batch.size(), kMinRoom, kMaxRoom));
    if (!m_rows.Append(std::move(batch))) return false;
    m_view.RowsChanged(m_rows.Count(), false);
    return true;
}

std::string SearchSession::FolderText() {
    return m_folderText;
}

void SearchSession::AddEntryRow(const FileEntry& entry) {
    bool first;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        first = m_pending.empty();
        m_pending.push_back(entry);
    }
    // One notice per batch: the list catches up with every row handed over so far.
    if (first) m_view.RowsPending();
}

void SearchSession::ShowStatus(int stringId) {
    m_view.ShowStatus(stringId, m_search.m_fileCount.load(), m_search.m_byteCount.load());
}
