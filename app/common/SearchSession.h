// One search as a dialog runs it, whatever toolkit draws the dialog: the rules of starting
// a search, its progress line, its end, "Quitter", closing during a search and the
// export's outcome, and the hand-off of rows from the worker to the list. The dialog wires
// its controls to a SearchView and its thread to a SearchWorker, and calls the handlers
// below on its user-interface thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "DuplicateSearch.h"
#include "SearchHost.h"
#include "SearchRows.h"

class SearchView;
class SearchWorker;

class SearchSession : public SearchHost {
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
    // worker, then reports, or closes the dialog when the search was cancelled.
    void Done();
    // "Quitter": asks, and on Yes cancels the search and posts its end.
    void Quit();
    // The dialog closes another way (Escape, the close box) or goes away: a running worker
    // is cancelled and waited for first, since it uses the session.
    void Abandon();
    // Writes the results to a file the user chose and tells how that went.
    void Export(const std::string& path);

    // Moves the rows the worker handed over into the rows shown. False when none came.
    bool TakeRows();

    // SearchHost, called on the worker thread.
    std::string FolderText() override;
    void AddEntryRow(const FileEntry& entry) override;

    // A worker was started and its end has not been handled yet.
    bool Searching() const { return m_searching; }
    const DuplicateSearch& Search() const { return m_search; }
    const SearchRows& Rows() const { return m_rows; }

private:
    void Run();
    // Waits for the worker and shows the search's own entries instead of the copies.
    void EndWorker();
    void ShowStatus(int stringId);

    SearchView& m_view;
    SearchWorker& m_worker;
    DuplicateSearch m_search;
    SearchRows m_rows;
    bool m_searching = false;
    // The folder the worker walks, taken on the user-interface thread before it starts.
    std::string m_folderText;
    // Rows handed from the worker to the user-interface thread, touched under the lock only.
    std::mutex m_pendingLock;
    std::vector<FileEntry> m_pending;
    // This thread's: an empty list with room for as many rows as the last batch held,
    // within bounds, to become the next m_pending.
    static constexpr size_t kMinRoom = 1024;
    static constexpr size_t kMaxRoom = 65536;
    std::vector<FileEntry> m_room;
};
