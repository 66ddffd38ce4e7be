#include "CPairvexDlg.h"

#include <commdlg.h>

#include <array>

#include "CAboutDlg.h"
#include "CDirDialog.h"
#include "CMessageBox.h"
#include "CResString.h"
#include "CWaitCursor.h"
#include "ResultsExport.h"
#include "resource.h"

namespace {
struct Column {
    const char* text;
    int format;
    int width;
};
constexpr Column kColumns[] = {
    {"Id", LVCFMT_RIGHT, 45},     {"Dossier", LVCFMT_LEFT, 100}, {"Fichier", LVCFMT_LEFT, 195},
    {"Taille", LVCFMT_RIGHT, 70}, {"Hash", LVCFMT_LEFT, 210},
};
const int kSearchButtons[] = {IDC_BROWSE, IDC_SEARCH, IDC_EXPORT};
}  // namespace

CPairvexDlg::CPairvexDlg(HWND parent)
    : CDialogBase(IDD_MAIN_DIALOG, parent),
      m_hIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_search(*this) {}

CPairvexDlg::~CPairvexDlg() {
    // Every way the dialog closes waits for the worker; this covers a dialog that failed
    // to open after all.
    if (m_worker.Running()) {
        m_search.m_cancel = true;
        m_worker.WaitServingSentMessages();
    }
}

std::span<const CDialogBase::Entry> CPairvexDlg::MessageTable() const {
    using D = CPairvexDlg;
    static const Entry table[] = {
        OnSysCommandMessage(&D::OnSysCommand),
        OnPaintMessage(&D::OnPaint),
        OnQueryDragIconMessage(&D::OnQueryDragIcon),
        OnClicked(IDC_BROWSE, &D::OnBrowse),
        OnClicked(IDC_SEARCH, &D::OnSearch),
        OnClicked(IDC_EXPORT, &D::OnExport),
        OnClicked(IDOK, &D::OnQuit),
        OnMessage(WM_SEARCH_START, &D::OnSearchStart),
        OnMessage(WM_SEARCH_DONE, &D::OnSearchDone),
        OnTimerMessage(&D::OnTimer),
        // Closing while a search runs must first stop the worker.
        OnClicked(IDCANCEL, &D::OnCancel),
        OnMessage(WM_ROWS_READY, &D::OnRowsReady),
        OnMessage(WM_SETCURSOR, &D::OnSetCursor),
        OnNotify(IDC_RESULTS, LVN_GETDISPINFOA, &D::OnGetDispInfo),
    };
    return table;
}

BOOL CPairvexDlg::OnInitDialog() {
    m_resultList = GetDlgItem(IDC_RESULTS);

    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    if (menu != nullptr) {
        const std::string about = CResString::Load(IDS_ABOUTBOX);
        if (!about.empty()) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    InitResultColumns();
    SendMessageA(m_hWnd, DM_SETDEFID, IDOK, 0);
    return TRUE;
}

void CPairvexDlg::InitResultColumns() {
    int index = 0;
    for (const Column& column : kColumns) {
        LVCOLUMNA info = {};
        info.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        info.fmt = column.format;
        info.cx = column.width;
        info.pszText = const_cast<char*>(column.text);
        SendMessageA(m_resultList, LVM_INSERTCOLUMNA, index++, reinterpret_cast<LPARAM>(&info));
    }
}

void CPairvexDlg::OnSysCommand(UINT id, LPARAM /*lParam*/) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(m_hWnd);
        about.DoModal();
    } else {
        Default();
    }
}

void CPairvexDlg::OnPaint() {
    if (!IsIconic(m_hWnd)) {
        Default();
        return;
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int x = (client.right - client.left - cx + 1) / 2;
    const int y = (client.bottom - client.top - cy + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &paint);
}

HCURSOR CPairvexDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

LRESULT CPairvexDlg::OnSetCursor(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    if (!CWaitCursor::IsRaised()) {
        Default();
        return FALSE;
    }
    SetCursor(CWaitCursor::Cursor());
    return TRUE;
}

void CPairvexDlg::OnBrowse() {
    CDirDialog chooser;
    chooser.m_initialFolder = ItemText(IDC_FOLDER);
    chooser.m_title = CResString::Load(IDS_SELECT_FOLDER);
    if (chooser.DoBrowse(m_hWnd)) SetDlgItemTextA(m_hWnd, IDC_FOLDER, chooser.m_path.c_str());
}

void CPairvexDlg::OnSearch() {
    PostMessageA(m_hWnd, WM_SEARCH_START, 0, 0);
}

LRESULT CPairvexDlg::OnSearchStart(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // A start that was queued twice must not run a second worker on the same search.
    if (m_worker.Running()) return 0;
    if (!DuplicateSearch::IsFolder(ItemText(IDC_FOLDER))) {
        CMessageBox::Show(m_hWnd, CResString::Load(IDS_INVALID_FOLDER), MB_OK);
        return 0;
    }
    m_search.m_fileCount = 0;
    m_search.m_byteCount = 0;
    ClearResults();
    SetTimer(m_hWnd, IDT_PROGRESS, kProgressPeriod, nullptr);
    EnableSearchButtons(FALSE);
    if (!m_worker.Start(SearchThreadProc, this)) {
        // No worker means no end message: undo the start so the dialog stays usable.
        KillTimer(m_hWnd, IDT_PROGRESS);
        m_showEntries = true;
        EnableSearchButtons(TRUE);
    }
    return 0;
}

unsigned __stdcall CPairvexDlg::SearchThreadProc(void* parameter) {
    CPairvexDlg* dialog = static_cast<CPairvexDlg*>(parameter);
    {
        CWaitCursor wait;
        dialog->m_search.RunSearch();
    }
    PostMessageA(dialog->m_hWnd, WM_SEARCH_DONE, 1, 0);
    return 0;
}

std::string CPairvexDlg::FolderText() {
    return ItemText(IDC_FOLDER);
}

void CPairvexDlg::AddEntryRow(const FileEntry& entry) {
    bool first;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        first = m_pending.empty();
        m_pending.push_back(entry);
    }
    // One notice per batch: the list catches up with every row handed over so far.
    if (first) PostMessageA(m_hWnd, WM_ROWS_READY, 0, 0);
}

LRESULT CPairvexDlg::OnRowsReady(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    DrainPendingRows();
    return 0;
}

void CPairvexDlg::DrainPendingRows() {
    std::vector<FileEntry> batch;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        batch.swap(m_pending);
    }
    if (batch.empty() || m_showEntries) return;
    if (m_rows.empty()) {
        m_rows.swap(batch);
    } else {
        m_rows.insert(m_rows.end(), std::make_move_iterator(batch.begin()),
                      std::make_move_iterator(batch.end()));
    }
    SetRowCount(m_rows.size());
}

void CPairvexDlg::SetRowCount(size_t count) {
    SendMessageA(m_resultList, LVM_SETITEMCOUNT, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    InvalidateRect(m_resultList, nullptr, FALSE);
}

size_t CPairvexDlg::RowCount() const {
    return m_showEntries ? m_search.Entries().size() : m_rows.size();
}

const FileEntry& CPairvexDlg::RowAt(size_t row) const {
    return m_showEntries ? m_search.Entries()[row] : m_rows[row];
}

LRESULT CPairvexDlg::OnGetDispInfo(NMHDR* header) {
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return 0;
    if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= RowCount()) {
        item.pszText[0] = '\0';
        return 0;
    }
    const FileEntry& entry = RowAt(static_cast<size_t>(item.iItem));
    std::string text;
    switch (item.iSubItem) {
        case 0:
            text = std::to_string(entry.groupId);
            break;
        case 1:
            text = entry.folder;
            break;
        case 2:
            text = entry.fileName;
            break;
        case 3:
            text = std::to_string(entry.size);
            break;
        case 4:
            text = entry.hash;
            break;
        default:
            break;
    }
    lstrcpynA(item.pszText, text.c_str(), item.cchTextMax);
    return 0;
}

void CPairvexDlg::ClearResults() {
    SendMessageA(m_resultList, LVM_DELETEALLITEMS, 0, 0);
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending.clear();
    }
    std::vector<FileEntry>().swap(m_rows);
    m_showEntries = false;
    m_search.ClearResults();
    SetRowCount(0);
}

void CPairvexDlg::OnTimer(UINT_PTR /*id*/) {
    const std::string status =
        CResString::Format(IDS_PROGRESS, static_cast<long>(m_search.m_fileCount.load()),
                           static_cast<long long>(m_search.m_byteCount.load()));
    SetDlgItemTextA(m_hWnd, IDC_STATUS, status.c_str());
    Default();
}

LRESULT CPairvexDlg::OnSearchDone(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    if (m_worker.Started()) m_worker.WaitServingSentMessages();
    KillTimer(m_hWnd, IDT_PROGRESS);
    if (!m_showEntries) {
        // The worker has ended: the list may now read the entry list itself.
        DrainPendingRows();
        std::vector<FileEntry>().swap(m_rows);
        m_showEntries = true;
        SetRowCount(m_search.Entries().size());
    }

    if (m_search.m_cancel) {
        EndDialog(-1);
    } else {
        CMessageBox::Show(m_hWnd, CResString::Load(IDS_SCAN_DONE), MB_OK);
    }
    const std::string status =
        CResString::Format(IDS_FINISHED, static_cast<long>(m_search.m_fileCount.load()),
                           static_cast<long long>(m_search.m_byteCount.load()));
    SetDlgItemTextA(m_hWnd, IDC_STATUS, status.c_str());
    EnableSearchButtons(TRUE);
    return 0;
}

void CPairvexDlg::OnQuit() {
    if (CMessageBox::Show(m_hWnd, CResString::Load(IDS_CONFIRM_QUIT), MB_YESNO) != IDYES) return;
    m_search.m_cancel = true;
    PostMessageA(m_hWnd, WM_SEARCH_DONE, 1, 1);
}

void CPairvexDlg::OnCancel() {
    if (m_worker.Running()) {
        m_search.m_cancel = true;
        m_worker.WaitServingSentMessages();
    }
    KillTimer(m_hWnd, IDT_PROGRESS);
    EndDialog(IDCANCEL);
}

void CPairvexDlg::OnExport() {
    char path[MAX_PATH] = "*.txt";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = "txt \0*.txt\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    // The folder chosen here must not become the current one: a relative folder text
    // would then name another folder.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&dialog)) return;

    const bool written = ExportResults(path, m_search.Entries());
    CMessageBox::Show(m_hWnd, CResString::Load(written ? IDS_EXPORT_DONE : IDS_EXPORT_ERROR),
                      MB_OK);
}

void CPairvexDlg::EnableSearchButtons(BOOL enable) {
    for (int id : kSearchButtons) EnableWindow(GetDlgItem(id), enable);
}

std::string CPairvexDlg::ItemText(int id) const {
    HWND item = GetDlgItem(id);
    const int length = GetWindowTextLengthA(item);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(item, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}
