// The main dialog: folder field, search, result list, export and quit. The search's rules
// are its session's; the dialog shows what the session asks (SearchView). The list has no
// data of its own (owner data): it reads the session's rows, fed in batches.
#pragma once

#include <memory>
#include <string>

#include "CDialogBase.h"
#include "CWaitCursor.h"
#include "CWorkerThread.h"
#include "SearchSession.h"
#include "SearchView.h"

class CPairvexDlg : public CDialogBase, private SearchView {
public:
    static constexpr UINT WM_SEARCH_START = 5028;
    static constexpr UINT WM_SEARCH_DONE = 5029;
    // Posted by the worker when rows wait in the hand-off list and none was pending.
    static constexpr UINT WM_ROWS_READY = 5030;
    static constexpr UINT_PTR IDT_PROGRESS = 5;
    static constexpr UINT kProgressPeriod = 1000;  // ms

    explicit CPairvexDlg(HWND parent = nullptr);
    ~CPairvexDlg() override;

    const SearchSession& Session() const { return m_session; }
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

    void InitResultColumns();
    std::string ItemText(int id) const;

    // SearchView.
    std::string FolderFieldText() override;
    void Inform(int stringId) override;
    bool Ask(int stringId) override;
    void ShowStatus(int stringId, int32_t fileCount, int64_t byteCount) override;
    void EnableSearchButtons(bool enable) override;
    void StartProgressTimer() override;
    void StopProgressTimer() override;
    void SearchRunning(bool running) override;
    void RowsChanged(size_t count, bool reset) override;
    void Close(int result) override;
    void RowsPending() override;
    void PostSearchDone() override;

    HICON m_hIcon;
    HWND m_resultList = nullptr;
    // Declared before the session, which waits for it when it goes.
    CWorkerThread m_worker;
    SearchSession m_session;
    // Raised while a worker runs.
    std::unique_ptr<CWaitCursor> m_waitCursor;
};
