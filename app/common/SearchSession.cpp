/*
 * Runs one search for the dialog. Start checks the folder, clears the counts and the store, and
 * hands Run to the worker. The worker fills the store, reports its batches through Recorded and
 * posts its end. TakeRows brings the rows recorded so far into the list, Done joins the worker and
 * reports the outcome, and Quit and Abandon stop the search through the stop source.
 */
#include "SearchSession.h"

#include "ResultsExport.h"
#include "SearchView.h"
#include "SearchWorker.h"
#include "StoreRows.h"
#include "StringTable.h"

SearchSession::SearchSession(SearchView& view, SearchWorker& worker)
    : m_view(view), m_worker(worker) {}

SearchSession::~SearchSession() {
    if (m_searching) {
        // The worker runs this session's Run, so it is stopped and joined before the members go.
        m_stop.request_stop();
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
    m_fileCount = 0;
    m_byteCount = 0;
    // The list lets go of the rows before they go.
    m_shown = 0;
    m_view.RowsChanged(0, true);
    m_store.Clear();
    m_store.SetMemoryLimit(m_memoryLimit);
    m_noticed = false;
    // A fresh stop source, since Quit or Abandon may already have stopped the previous one.
    m_stop = std::stop_source();
    m_view.StartProgressTimer();
    m_view.EnableSearchButtons(false);
    m_folderText = folder;
    m_searching = true;
    m_view.SearchRunning(true);
    if (!m_worker.Start([this] { Run(); })) {
        // No worker means no end to come: undo the start so the dialog stays usable.
        m_searching = false;
        m_view.SearchRunning(false);
        m_view.StopProgressTimer();
        m_view.EnableSearchButtons(true);
    }
}

void SearchSession::Run() {
    SearchRequest request;
    request.roots.push_back(SearchRoot{m_folderText, false});
    m_outcome = DuplicateSearch::Run(request, m_store, *this, m_stop.get_token());
    // The worker's last act: nothing of the session is touched after it.
    m_view.PostSearchDone();
}

void SearchSession::Recorded(size_t count, int64_t bytes) {
    m_fileCount = static_cast<int32_t>(count);
    m_byteCount = bytes;
    // One notice per batch: the list catches up with every row recorded so far.
    if (!m_noticed.exchange(true)) m_view.RowsPending();
}

void SearchSession::Tick() {
    ShowStatus(IDS_PROGRESS);
}

void SearchSession::EndWorker() {
    if (!m_searching) return;
    m_worker.Join();
    m_searching = false;
    // Cleared so that the next search's first batch posts a notice again.
    m_noticed = false;
    const size_t count = m_store.Count();
    // Rows recorded after the last TakeRows reach the list here, and an unchanged count skips the
    // update.
    if (count != m_shown) {
        m_shown = count;
        m_view.RowsChanged(count, false);
    }
    m_view.SearchRunning(false);
}

void SearchSession::Done() {
    EndWorker();
    m_view.StopProgressTimer();
    if (m_quitting) {
        m_view.Close(-1);
    } else if (m_outcome == DuplicateSearch::Outcome::OutOfMemory) {
        m_view.Inform(IDS_OUT_OF_MEMORY);
    } else {
        m_view.Inform(IDS_SCAN_DONE);
    }
    ShowStatus(IDS_FINISHED);
    m_view.EnableSearchButtons(true);
}

void SearchSession::Quit() {
    // Stops the search and posts the end, so that Done closes the dialog; if a worker runs,
    // EndWorker joins it there first.
    if (!m_view.Ask(IDS_CONFIRM_QUIT)) return;
    m_quitting = true;
    m_stop.request_stop();
    m_view.PostSearchDone();
}

void SearchSession::Abandon() {
    if (m_searching) {
        m_stop.request_stop();
        // Joins at once instead of waiting for the posted end, so the worker is gone when this
        // returns.
        EndWorker();
    }
    m_view.StopProgressTimer();
}

void SearchSession::Export(const std::string& path) {
    const bool written = ExportResults(path, StoreRows(m_store));
    m_view.Inform(written ? IDS_EXPORT_DONE : IDS_EXPORT_ERROR);
}

bool SearchSession::TakeRows() {
    // Cleared before the count is read, so a batch recorded in between posts a new notice instead
    // of being missed.
    m_noticed = false;
    const size_t count = m_store.Count();
    if (count <= m_shown) return false;
    m_shown = count;
    m_view.RowsChanged(count, false);
    return true;
}

void SearchSession::ShowStatus(int stringId) {
    m_view.ShowStatus(stringId, m_fileCount.load(), m_byteCount.load());
}
