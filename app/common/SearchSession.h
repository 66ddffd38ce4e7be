// One search as a dialog runs it, whatever toolkit draws the dialog: the rules of starting
// a search, its progress line, its end, "Quitter", closing during a search and the
// export's outcome, and the hand-off of rows from the worker to the list. The dialog wires
// its controls to a SearchView and its thread to a SearchWorker, and calls the handlers
// below on its user-interface thread.
//
// The list reads the entry store itself: entries the search has recorded are final and may
// be read while it goes on, so no row is copied on its way to the list.
#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>

#include "DuplicateSearch.h"
#include "EntryStore.h"
#include "SearchObserver.h"

class SearchView;
class SearchWorker;

class SearchSession : private SearchObserver {
public:
    SearchSession(SearchView& view, SearchWorker& worker);
    // Stops and waits for a worker still running, without a word to the view.
    ~SearchSession() override;
    SearchSession(const SearchSession&) = delete;
    SearchSession& operator=(const SearchSession&) = delete;

    // "Chercher !" after its posted start: checks the folder, clears the last search and
    // starts a worker. Ignored while a search runs (a second press may be queued before
    // the first start disables the button).
    void Start();
    // The progress timer's tick.
    void Tick();
    // The search's end, posted by the worker as its last act and by Quit: waits for the
    // worker, then reports, or closes the dialog when the user quit.
    void Done();
    // "Quitter": asks, and on Yes stops the search and posts its end.
    void Quit();
    // The dialog closes another way (Escape, the close box) or goes away: a running worker
    // is stopped and waited for first, since it uses the session. The file in hand is
    // given up at its next block.
    void Abandon();
    // Writes the results to a file the user chose and tells how that went.
    void Export(const std::string& path);

    // Tells the list of the rows recorded since it last heard. False when none came.
    bool TakeRows();

    // A worker was started and its end has not been handled yet.
    bool Searching() const { return m_searching; }
    // The rows: the list shows the first RowCount() entries.
    const EntryStore& Store() const { return m_store; }
    size_t RowCount() const { return m_shown; }
    int32_t FileCount() const { return m_fileCount.load(); }
    int64_t ByteCount() const { return m_byteCount.load(); }
    // The most memory a search's records may take (a seam for tests of running out).
    void SetMemoryLimit(size_t bytes) { m_memoryLimit = bytes; }

private:
    void Run();
    void EndWorker();
    void ShowStatus(int stringId);

    // SearchObserver, called on the worker thread.
    void Recorded(size_t count, int64_t bytes) override;

    SearchView& m_view;
    SearchWorker& m_worker;
    EntryStore m_store;
    std::stop_source m_stop;
    std::atomic<int32_t> m_fileCount{0};
    std::atomic<int64_t> m_byteCount{0};
    // The worker told the view of new rows, and the view has not taken them yet.
    std::atomic<bool> m_noticed{false};
    DuplicateSearch::Outcome m_outcome = DuplicateSearch::Outcome::Done;
    bool m_searching = false;
    bool m_quitting = false;
    size_t m_shown = 0;
    size_t m_memoryLimit = MemoryBudget::kUnlimited;
    // The folder the worker walks, taken on the user-interface thread before it starts.
    std::string m_folderText;
};
