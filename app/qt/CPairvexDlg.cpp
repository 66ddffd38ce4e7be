#include "CPairvexDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <system_error>

#include "CAboutDlg.h"
#include "CDialogUnits.h"
#include "CDirDialog.h"
#include "CMessageBox.h"
#include "CPairvexApp.h"
#include "CResultModel.h"
#include "ResultsExport.h"
#include "StringTable.h"

namespace {
QString Text(int stringId) {
    return QString::fromStdString(StringTable::Load(stringId));
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text,
                        const QRect& geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}
}  // namespace

CPairvexDlg::CPairvexDlg(QWidget* parent)
    : QDialog(parent),
      m_icon(CPairvexApp::Icon()),
      m_search(*this),
      m_model(new CResultModel(this)) {
    setObjectName(QStringLiteral("IDD_MAIN_DIALOG"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(m_icon);

    const CDialogUnits units = CDialogUnits::FromFont(fontMetrics());
    setFixedSize(units.Size(450, 250));

    // Created in the template's order, which is also the tab order.
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("IDC_FOLDER"));
    m_folder->setGeometry(units.Rect(7, 7, 410, 14));

    m_browse = MakeButton(this, "IDC_BROWSE", QStringLiteral("..."), units.Rect(423, 7, 20, 14));
    connect(m_browse, &QPushButton::clicked, this, &CPairvexDlg::OnBrowse);

    m_searchButton =
        MakeButton(this, "IDC_SEARCH", QStringLiteral("Chercher !"), units.Rect(199, 26, 50, 14));
    connect(m_searchButton, &QPushButton::clicked, this, &CPairvexDlg::OnSearch);

    m_status = new QLabel(QStringLiteral("..."), this);
    m_status->setObjectName(QStringLiteral("IDC_STATUS"));
    m_status->setGeometry(units.Rect(7, 45, 436, 8));
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_status->setTextFormat(Qt::PlainText);

    m_resultList = new QTreeView(this);
    m_resultList->setObjectName(QStringLiteral("IDC_RESULTS"));
    m_resultList->setGeometry(units.Rect(7, 63, 436, 161));

    m_export =
        MakeButton(this, "IDC_EXPORT", QStringLiteral("Exporter"), units.Rect(7, 229, 50, 14));
    connect(m_export, &QPushButton::clicked, this, &CPairvexDlg::OnExport);

    // The template keeps a cancel button that is never shown; Escape and the close box do
    // its work.
    QPushButton* cancel =
        MakeButton(this, "IDCANCEL", QStringLiteral("&Quit"), units.Rect(199, 229, 50, 14));
    cancel->setVisible(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_quit = MakeButton(this, "IDOK", QStringLiteral("Quitter"), units.Rect(393, 229, 50, 14));
    connect(m_quit, &QPushButton::clicked, this, &CPairvexDlg::OnQuit);
    // Enter anywhere but on another button asks whether to quit.
    m_quit->setDefault(true);

    // Linux window managers own the title bar's menu: the About item goes in the dialog's
    // context menu instead.
    m_systemMenu = new QMenu(this);
    m_systemMenu->setObjectName(QStringLiteral("IDM_SYSMENU"));
    const QString about = Text(IDS_ABOUTBOX);
    if (!about.isEmpty()) {
        m_systemMenu->addSeparator();
        QAction* item = m_systemMenu->addAction(about);
        item->setObjectName(QStringLiteral("IDM_ABOUTBOX"));
        connect(item, &QAction::triggered, this, &CPairvexDlg::OnAbout);
    }

    InitResultColumns();

    m_progressTimer.setInterval(kProgressPeriod);
    connect(&m_progressTimer, &QTimer::timeout, this, &CPairvexDlg::OnTimer);
    m_rowsTimer.setInterval(kRowsPeriod);
    connect(&m_rowsTimer, &QTimer::timeout, this, &CPairvexDlg::DrainPendingRows);

    m_folder->setFocus();
}

CPairvexDlg::~CPairvexDlg() {
    // Every way the dialog closes waits for the worker; this covers a dialog destroyed
    // without being closed.
    if (m_worker.joinable()) {
        m_search.m_cancel = true;
        m_worker.join();
    }
    if (m_waitCursor) QApplication::restoreOverrideCursor();
    // The list must not outlive the entry list it shows.
    m_model->Clear();
}

void CPairvexDlg::InitResultColumns() {
    m_model->ShowEntries(m_search.Entries());
    m_resultList->setModel(m_model);
    m_resultList->setRootIsDecorated(false);
    m_resultList->setItemsExpandable(false);
    m_resultList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultList->setSortingEnabled(false);
    m_resultList->setUniformRowHeights(true);
    m_resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = m_resultList->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    for (int column = 0; column < CResultModel::kColumnCount; ++column)
        header->resizeSection(column, CResultModel::kColumnWidths[column]);
}

bool CPairvexDlg::event(QEvent* event) {
    if (event->type() == WM_SEARCH_START) {
        OnSearchStart();
        return true;
    }
    if (event->type() == WM_SEARCH_DONE) {
        OnSearchDone();
        return true;
    }
    return QDialog::event(event);
}

void CPairvexDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_systemMenu->exec(event->globalPos());
}

void CPairvexDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CPairvexDlg::OnBrowse() {
    CDirDialog chooser;
    chooser.m_initialFolder = m_folder->text();
    chooser.m_title = Text(IDS_SELECT_FOLDER);
    if (chooser.DoBrowse(this)) m_folder->setText(chooser.m_path);
}

void CPairvexDlg::OnSearch() {
    QCoreApplication::postEvent(this, new QEvent(WM_SEARCH_START));
}

void CPairvexDlg::OnSearchStart() {
    // A second press can be queued before the first start disables the button: a search
    // already under way is never restarted (it would be cleared under its worker).
    if (m_worker.joinable()) return;
    const std::string folder = FolderFieldText();
    if (!DuplicateSearch::IsFolder(folder)) {
        CMessageBox::Show(this, StringTable::Load(IDS_INVALID_FOLDER), CMessageBox::Kind::kNotice);
        return;
    }
    m_search.m_fileCount = 0;
    m_search.m_byteCount = 0;
    ClearResults();
    m_progressTimer.start();
    EnableSearchButtons(false);
    m_folderText = folder;
    m_rowsTimer.start(kRowsPeriod);
    if (!StartWorker()) {
        // No worker means no end message: undo the start so the dialog stays usable.
        m_rowsTimer.stop();
        m_progressTimer.stop();
        m_model->ShowEntries(m_search.Entries());
        EnableSearchButtons(true);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
}

bool CPairvexDlg::StartWorker() {
    if (m_worker.joinable()) m_worker.join();
    std::function<void()> proc = [this] { SearchThreadProc(); };
    try {
        m_worker =
            m_threadStarter ? m_threadStarter(std::move(proc)) : std::thread(std::move(proc));
    } catch (const std::system_error&) {
        return false;
    }
    return m_worker.joinable();
}

void CPairvexDlg::SearchThreadProc() {
    m_search.RunSearch();
    // The worker's last act: nothing of the dialog is touched after it.
    QCoreApplication::postEvent(this, new QEvent(WM_SEARCH_DONE));
}

std::string CPairvexDlg::FolderText() {
    return m_folderText;
}

void CPairvexDlg::AddEntryRow(const FileEntry& entry) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_pending.push_back(entry);
}

void CPairvexDlg::DrainPendingRows() {
    std::vector<FileEntry> batch;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        batch.swap(m_pending);
    }
    if (batch.empty()) return;
    QElapsedTimer cost;
    cost.start();
    m_model->AppendRows(std::move(batch));
    // Laid out now rather than on the view's own later pass, so the cost is known here.
    m_resultList->doItemsLayout();
    m_rowsTimer.setInterval(static_cast<int>(
        std::clamp<qint64>(cost.elapsed() * kRowsCostFactor, kRowsPeriod, kRowsMaxPeriod)));
}

void CPairvexDlg::ClearResults() {
    m_model->Clear();
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        std::vector<FileEntry>().swap(m_pending);
    }
    m_search.ClearResults();
}

void CPairvexDlg::EndWorker() {
    if (!m_worker.joinable()) return;
    m_worker.join();
    m_rowsTimer.stop();
    // The entry list is this thread's again: show it instead of the copies.
    DrainPendingRows();
    m_model->ShowEntries(m_search.Entries());
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

void CPairvexDlg::OnTimer() {
    SetStatus(IDS_PROGRESS);
}

void CPairvexDlg::OnSearchDone() {
    EndWorker();
    m_progressTimer.stop();
    if (m_search.m_cancel) {
        done(-1);
    } else {
        CMessageBox::Show(this, StringTable::Load(IDS_SCAN_DONE), CMessageBox::Kind::kNotice);
    }
    SetStatus(IDS_FINISHED);
    EnableSearchButtons(true);
}

void CPairvexDlg::OnQuit() {
    if (CMessageBox::Show(this, StringTable::Load(IDS_CONFIRM_QUIT),
                          CMessageBox::Kind::kQuestion) != QMessageBox::Yes)
        return;
    m_search.m_cancel = true;
    QCoreApplication::postEvent(this, new QEvent(WM_SEARCH_DONE));
}

void CPairvexDlg::done(int result) {
    if (m_worker.joinable()) {
        m_search.m_cancel = true;
        EndWorker();
    }
    m_progressTimer.stop();
    // A worker's end notice still queued has nothing left to end.
    QCoreApplication::removePostedEvents(this, WM_SEARCH_DONE);
    QDialog::done(result);
}

void CPairvexDlg::OnExport() {
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), QString(), QStringLiteral("txt (*.txt)"), nullptr,
        QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) return;
    const bool written = ExportResults(QFile::encodeName(path).toStdString(), m_search.Entries());
    CMessageBox::Show(this, StringTable::Load(written ? IDS_EXPORT_DONE : IDS_EXPORT_ERROR),
                      CMessageBox::Kind::kPlain);
}

void CPairvexDlg::EnableSearchButtons(bool enable) {
    for (QPushButton* button : {m_browse, m_searchButton, m_export}) button->setEnabled(enable);
}

void CPairvexDlg::SetStatus(int stringId) {
    m_status->setText(QString::fromStdString(StringTable::FormatStatus(
        stringId, m_search.m_fileCount.load(), m_search.m_byteCount.load())));
}

std::string CPairvexDlg::FolderFieldText() const {
    return QFile::encodeName(m_folder->text()).toStdString();
}
