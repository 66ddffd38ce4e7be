// The main dialog: folder field, search, result list, export and quit. It owns the search
// and is the search's host: the walk runs on a worker thread and reaches the dialog only
// through FolderText and AddEntryRow, neither of which touches a widget or waits for this
// thread: rows wait in a locked hand-off list that this thread empties on a short timer.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DuplicateSearch.h"
#include "SearchHost.h"

class CResultModel;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

class CPairvexDlg : public QDialog, public SearchHost {
    Q_OBJECT

public:
    static constexpr QEvent::Type WM_SEARCH_START = static_cast<QEvent::Type>(5028);
    static constexpr QEvent::Type WM_SEARCH_DONE = static_cast<QEvent::Type>(5029);
    static constexpr int kProgressPeriod = 1000;  // ms
    // How often the list takes the rows the worker handed over. Each batch costs the view
    // a pass over all its rows, so batches are paced rather than taken as they come: the
    // wait before the next one is kRowsCostFactor times what the last one cost, within
    // these bounds. So the view spends about a ninth of this thread's time on new rows
    // until the wait reaches its upper bound, with lists of several hundred thousand rows.
    static constexpr int kRowsPeriod = 100;     // ms
    static constexpr int kRowsMaxPeriod = 500;  // ms
    static constexpr int kRowsCostFactor = 8;
    static constexpr const char* kCaption = "Pairvex - Chercheur de fichiers doublons";

    // Starts a thread on a function. Throws std::system_error when no thread can be had,
    // as std::thread does.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

    explicit CPairvexDlg(QWidget* parent = nullptr);
    ~CPairvexDlg() override;

    // SearchHost, called on the worker thread.
    std::string FolderText() override;
    void AddEntryRow(const FileEntry& entry) override;

    // Every way the dialog ends comes here: a worker still running is stopped and waited
    // for first, so nothing it uses goes away under it.
    void done(int result) override;

    const DuplicateSearch& Search() const { return m_search; }
    const CResultModel& Model() const { return *m_model; }
    QMenu* SystemMenu() const { return m_systemMenu; }
    // A worker was started and has not been waited for yet.
    bool WorkerRunning() const { return m_worker.joinable(); }
    bool ProgressTimerActive() const { return m_progressTimer.isActive(); }
    // Replaces how the worker thread is started (std::thread by default).
    void SetThreadStarter(ThreadStarter starter) { m_threadStarter = std::move(starter); }

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnAbout();
    void OnBrowse();
    void OnSearch();
    void OnExport();
    void OnQuit();
    void OnSearchStart();
    void OnSearchDone();
    void OnTimer();

    void InitResultColumns();
    void ClearResults();
    bool StartWorker();
    void SearchThreadProc();
    // Waits for a started worker and hands its last rows to the list, which then shows the
    // entry list itself.
    void EndWorker();
    // Moves the rows the worker handed over into the list.
    void DrainPendingRows();
    void EnableSearchButtons(bool enable);
    void SetStatus(int stringId);
    std::string FolderFieldText() const;

    QIcon m_icon;
    std::thread m_worker;
    // Entry list, index, cancel flag and counters.
    DuplicateSearch m_search;
    CResultModel* m_model;

    QLineEdit* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_searchButton = nullptr;
    QLabel* m_status = nullptr;
    QTreeView* m_resultList = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_quit = nullptr;
    QMenu* m_systemMenu = nullptr;
    QTimer m_progressTimer;
    QTimer m_rowsTimer;

    // The folder text the worker walks, taken on this thread before it starts.
    std::string m_folderText;
    // Rows handed from the worker to this thread, only touched under the lock.
    std::mutex m_pendingLock;
    std::vector<FileEntry> m_pending;
    bool m_waitCursor = false;
    ThreadStarter m_threadStarter;
};
