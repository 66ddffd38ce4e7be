// The main dialog: folder field, search, result list, export and quit. It owns the search
// and is the search's host: the walk runs on a worker thread and reaches the dialog only
// through FolderText and AddEntryRow.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "CDialogBase.h"
#include "CWorkerThread.h"
#include "DuplicateSearch.h"
#include "SearchHost.h"

class CPairvexDlg : public CDialogBase, public SearchHost {
public:
    static constexpr UINT WM_SEARCH_START = 5028;
    static constexpr UINT WM_SEARCH_DONE = 5029;
    // Posted by the worker when rows wait in the hand-off list and none was pending.
    static constexpr UINT WM_ROWS_READY = 5030;
    static constexpr UINT_PTR IDT_PROGRESS = 5;
    static constexpr UINT kProgressPeriod = 1000;  // ms

    explicit CPairvexDlg(HWND parent = nullptr);
    ~CPairvexDlg() override;

    // SearchHost, called on the worker thread.
    std::string FolderText() override;
    void AddEntryRow(const FileEntry& entry) override;

    const DuplicateSearch& Search() const { return m_search; }
    bool WorkerRunning() const { return m_worker.Running(); }

protected:
    BOOL OnInitDialog() override;
    std::span<const Entry> MessageTable() const override;

private:
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBrowse();
    void OnSearch();
    void OnExport();
    void OnQuit();
    void OnCancel();
    LRESULT OnSearchStart(WPARAM wParam, LPARAM lParam);
    LRESULT OnSearchDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnRowsReady(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    LRESULT OnGetDispInfo(NMHDR* header);

    static unsigned __stdcall SearchThreadProc(void* parameter);

    void InitResultColumns();
    void ClearResults();
    // Moves the rows the worker handed over into the list.
    void DrainPendingRows();
    void SetRowCount(size_t count);
    const FileEntry& RowAt(size_t row) const;
    size_t RowCount() const;
    void EnableSearchButtons(BOOL enable);
    std::string ItemText(int id) const;

    HICON m_hIcon;
    CWorkerThread m_worker;
    HWND m_resultList = nullptr;
    // Entry list, index, cancel flag and counters.
    DuplicateSearch m_search;
    // The list has no data of its own (owner data). While the worker appends to the
    // search's entry list, the rows shown are copies handed over through m_pending and
    // kept in m_rows, both only touched under the lock or on this thread; once the worker
    // has ended, the list reads the entry list itself and the copies go.
    std::mutex m_pendingLock;
    std::vector<FileEntry> m_pending;
    std::vector<FileEntry> m_rows;
    bool m_showEntries = true;
};
