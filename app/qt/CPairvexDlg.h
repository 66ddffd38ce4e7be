// The main dialog: folder field, search, result list, export and quit. The search's rules
// are its session's; the dialog shows what the session asks (SearchView) and runs its
// worker on a std::thread. The worker never touches a widget or waits for this thread: the
// rows it hands over are taken on a short timer.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <string>

#include "CSearchThread.h"
#include "SearchSession.h"
#include "SearchView.h"

class CDialogUnits;
class CResultModel;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

class CPairvexDlg : public QDialog, private SearchView {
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

    explicit CPairvexDlg(QWidget* parent = nullptr);
    ~CPairvexDlg() override;

    // Fills the folder field, as the command line asks at start; nothing is searched yet.
    void SetStartFolder(const QString& folder);

    // Every way the dialog ends comes here: a worker still running is stopped and waited
    // for first, so nothing it uses goes away under it.
    void done(int result) override;

    const SearchSession& Session() const { return m_session; }
    const CResultModel& Model() const { return *m_model; }
    QMenu* SystemMenu() const { return m_systemMenu; }
    // A worker was started and its end has not been handled yet.
    bool WorkerRunning() const { return m_session.Searching(); }
    bool ProgressTimerActive() const { return m_progressTimer.isActive(); }
    // Replaces how the worker thread is started (std::thread by default).
    void SetThreadStarter(CSearchThread::ThreadStarter starter) {
        m_worker.SetThreadStarter(std::move(starter));
    }

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnAbout();
    void OnBrowse();
    void OnSearch();
    void OnExport();

    void InitResultColumns(const CDialogUnits& units);
    // Moves the rows the worker handed over into the list, paced by what the last batch
    // cost the view.
    void TakeRows();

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

    QIcon m_icon;
    // Declared before the session, which waits for it when it goes.
    CSearchThread m_worker;
    SearchSession m_session;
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

    bool m_waitCursor = false;
};
