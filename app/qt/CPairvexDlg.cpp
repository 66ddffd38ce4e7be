#include "CPairvexDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>

#include "CAboutDlg.h"
#include "CDialogTexts.h"
#include "CDialogUnits.h"
#include "CDirDialog.h"
#include "CMessageBox.h"
#include "CPairvexApp.h"
#include "CResultModel.h"
#include "CSaveFileDialog.h"
#include "StringTable.h"

namespace {
QString Text(int stringId) {
    return QString::fromStdString(StringTable::Load(stringId));
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text,
                        const QRect& geometry) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}
}  // namespace

CPairvexDlg::CPairvexDlg(QWidget* parent)
    : QDialog(parent),
      m_icon(CPairvexApp::Icon()),
      m_session(*this, m_worker),
      m_model(new CResultModel(m_session.Store(), this)) {
    setObjectName(QStringLiteral("IDD_MAIN_DIALOG"));
    setWindowTitle(QString::fromUtf8(CDialogTexts::kMainCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(m_icon);

    const CDialogUnits units = CDialogUnits::FromFont(fontMetrics());
    setFixedSize(units.Size(450, 250));

    // Created in the template's order, which is also the tab order.
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("IDC_FOLDER"));
    m_folder->setGeometry(units.Rect(7, 7, 410, 14));

    m_browse = MakeButton(this, "IDC_BROWSE", CDialogTexts::kBrowse, units.Rect(423, 7, 20, 14));
    connect(m_browse, &QPushButton::clicked, this, &CPairvexDlg::OnBrowse);

    m_searchButton =
        MakeButton(this, "IDC_SEARCH", CDialogTexts::kSearch, units.Rect(199, 26, 50, 14));
    connect(m_searchButton, &QPushButton::clicked, this, &CPairvexDlg::OnSearch);

    m_status = new QLabel(QString::fromUtf8(CDialogTexts::kStatus), this);
    m_status->setObjectName(QStringLiteral("IDC_STATUS"));
    m_status->setGeometry(units.Rect(7, 45, 436, 8));
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_status->setTextFormat(Qt::PlainText);

    m_resultList = new QTreeView(this);
    m_resultList->setObjectName(QStringLiteral("IDC_RESULTS"));
    m_resultList->setGeometry(units.Rect(7, 63, 436, 161));

    m_export = MakeButton(this, "IDC_EXPORT", CDialogTexts::kExport, units.Rect(7, 229, 50, 14));
    connect(m_export, &QPushButton::clicked, this, &CPairvexDlg::OnExport);

    // The template keeps a cancel button that is never shown; Escape and the close box do
    // its work.
    QPushButton* cancel =
        MakeButton(this, "IDCANCEL", CDialogTexts::kCancel, units.Rect(199, 229, 50, 14));
    cancel->setVisible(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_quit = MakeButton(this, "IDOK", CDialogTexts::kQuit, units.Rect(393, 229, 50, 14));
    connect(m_quit, &QPushButton::clicked, this, [this] { m_session.Quit(); });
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

    InitResultColumns(units);

    m_progressTimer.setInterval(kProgressPeriod);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { m_session.Tick(); });
    m_rowsTimer.setInterval(kRowsPeriod);
    connect(&m_rowsTimer, &QTimer::timeout, this, &CPairvexDlg::TakeRows);

    m_folder->setFocus();
}

CPairvexDlg::~CPairvexDlg() {
    // Every way the dialog closes waits for the worker; this covers a dialog destroyed
    // without being closed.
    m_session.Abandon();
    // The list must not outlive the rows it shows.
    m_model->RowsChanged(0, true);
}

void CPairvexDlg::SetStartFolder(const QString& folder) {
    m_folder->setText(folder);
}

void CPairvexDlg::InitResultColumns(const CDialogUnits& units) {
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
    // The widths were measured with the original dialog font: scaled like the layout, so
    // the texts they were made for fit at this font too.
    for (int column = 0; column < ResultColumns::kCount; ++column) {
        header->resizeSection(column, units.ScaleWidth(ResultColumns::kColumns[column].width,
                                                       ResultColumns::kWidthBaseX));
    }
}

bool CPairvexDlg::event(QEvent* event) {
    if (event->type() == WM_SEARCH_START) {
        m_session.Start();
        return true;
    }
    if (event->type() == WM_SEARCH_DONE) {
        m_session.Done();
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

void CPairvexDlg::TakeRows() {
    QElapsedTimer cost;
    cost.start();
    if (!m_session.TakeRows()) return;
    // Laid out now rather than on the view's own later pass, so the cost is known here.
    m_resultList->doItemsLayout();
    m_rowsTimer.setInterval(static_cast<int>(
        std::clamp<qint64>(cost.elapsed() * kRowsCostFactor, kRowsPeriod, kRowsMaxPeriod)));
}

void CPairvexDlg::done(int result) {
    m_session.Abandon();
    // A worker's end notice still queued has nothing left to end.
    QCoreApplication::removePostedEvents(this, WM_SEARCH_DONE);
    QDialog::done(result);
}

void CPairvexDlg::OnExport() {
    // Opens on the name "*.txt", as the Windows program's save dialog does; a name the user
    // types is taken as it stands, with no extension added.
    CSaveFileDialog files(this, QString::fromUtf8(CDialogTexts::kExportName),
                          QString::fromUtf8(CDialogTexts::kExportFilter));
    if (files.exec() != QDialog::Accepted) return;
    const QString path = files.selectedFiles().value(0);
    if (path.isEmpty()) return;
    m_session.Export(QFile::encodeName(path).toStdString());
}

std::string CPairvexDlg::FolderFieldText() {
    return QFile::encodeName(m_folder->text()).toStdString();
}

void CPairvexDlg::Inform(int stringId) {
    CMessageBox::Show(this, StringTable::Load(stringId), CMessageBox::Kind::kNotice);
}

bool CPairvexDlg::Ask(int stringId) {
    return CMessageBox::Show(this, StringTable::Load(stringId), CMessageBox::Kind::kQuestion) ==
           QMessageBox::Yes;
}

void CPairvexDlg::ShowStatus(int stringId, int32_t fileCount, int64_t byteCount) {
    m_status->setText(
        QString::fromStdString(StringTable::FormatStatus(stringId, fileCount, byteCount)));
}

void CPairvexDlg::EnableSearchButtons(bool enable) {
    for (QPushButton* button : {m_browse, m_searchButton, m_export}) button->setEnabled(enable);
}

void CPairvexDlg::StartProgressTimer() {
    m_progressTimer.start();
}

void CPairvexDlg::StopProgressTimer() {
    m_progressTimer.stop();
}

void CPairvexDlg::SearchRunning(bool running) {
    if (running) {
        m_rowsTimer.start(kRowsPeriod);
        if (!m_waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    } else {
        m_rowsTimer.stop();
        if (m_waitCursor) QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

void CPairvexDlg::RowsChanged(size_t count, bool reset) {
    m_model->RowsChanged(count, reset);
}

void CPairvexDlg::Close(int result) {
    done(result);
}

void CPairvexDlg::RowsPending() {
    // Nothing to do: the rows timer takes the rows at its own pace.
}

void CPairvexDlg::PostSearchDone() {
    QCoreApplication::postEvent(this, new QEvent(WM_SEARCH_DONE));
}
