/*
 * Runs the Win32 main dialog: it feeds its table's messages into the search session and answers
 * the session's SearchView calls. The search button, RowsPending and PostSearchDone post private
 * messages to the dialog itself, so Start, TakeRows and Done run later from its message loop. The
 * result list is virtual: each cell is drawn from the session's store on LVN_GETDISPINFOA, and
 * RowsChanged only sets the item count. A progress timer drives the session's Tick, and the wait
 * cursor lives while a search runs.
 */
#include "CPairvexDlg.h"

#include <commdlg.h>

#include <array>

#include "CAboutDlg.h"
#include "CDirDialog.h"
#include "CMessageBox.h"
#include "CResString.h"
#include "CWaitCursor.h"
#include "ResultColumns.h"
#include "resource.h"

namespace {
// These buttons are enabled and disabled together by EnableSearchButtons.
const int kSearchButtons[] = {IDC_BROWSE, IDC_SEARCH, IDC_EXPORT};
}  // namespace

CPairvexDlg::CPairvexDlg(HWND parent)
    : CDialogBase(IDD_MAIN_DIALOG, parent),
      m_hIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_session(*this, m_worker) {}

// Every way the dialog closes waits for the worker (the session's own end sees to a dialog
// that failed to open after all).
CPairvexDlg::~CPairvexDlg() = default;

std::span<const CDialogBase::Entry> CPairvexDlg::MessageTable() const {
    using D = CPairvexDlg;
    // IDOK and IDCANCEL have entries of their own, so they reach the session instead of ending the
    // dialog through the base's default.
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
        // The About item and its separator are added only when the string loads.
        if (!about.empty()) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    InitResultColumns();
    // Makes IDOK the default button, so Enter goes to OnQuit.
    SendMessageA(m_hWnd, DM_SETDEFID, IDOK, 0);
    return TRUE;
}

void CPairvexDlg::InitResultColumns() {
    int index = 0;
    // Each column's index is its position in kColumns, and OnGetDispInfo's sub-item numbers read
    // them in that order.
    for (const ResultColumn& column : ResultColumns::kColumns) {
        LVCOLUMNA info = {};
        info.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        info.fmt = column.rightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT;
        info.cx = column.width;
        info.pszText = const_cast<char*>(column.title);
        SendMessageA(m_resultList, LVM_INSERTCOLUMNA, index++, reinterpret_cast<LPARAM>(&info));
    }
}

void CPairvexDlg::OnSysCommand(UINT id, LPARAM /*lParam*/) {
    // The system uses the low four bits of its command ids, so they are masked off before the
    // comparison.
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
    // This centres the icon in the minimized window. With a client width of 40 and an icon width
    // of 32, x = (40 - 32 + 1) / 2 = 4.
    const int x = (client.right - client.left - cx + 1) / 2;
    const int y = (client.bottom - client.top - cy + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &paint);
}

HCURSOR CPairvexDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

LRESULT CPairvexDlg::OnSetCursor(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // TRUE keeps the default handling from putting the class cursor back over the wait cursor.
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
    // Start runs once the click's handling has returned, from the message loop.
    PostMessageA(m_hWnd, WM_SEARCH_START, 0, 0);
}

LRESULT CPairvexDlg::OnSearchStart(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    m_session.Start();
    return 0;
}

LRESULT CPairvexDlg::OnRowsReady(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    m_session.TakeRows();
    return 0;
}

LRESULT CPairvexDlg::OnGetDispInfo(NMHDR* header) {
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    // There is nothing to fill when the list asks for no text or gives no buffer to write into.
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return 0;
    // A row past the session's count is shown empty instead of read from the store.
    if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= m_session.RowCount()) {
        item.pszText[0] = '\0';
        return 0;
    }
    const FileEntry entry = m_session.Store().Entry(static_cast<size_t>(item.iItem));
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
            text = entry.HashText();
            break;
        default:
            break;
    }
    // Text is cut to fit the buffer with room for its terminator: a 64-character hash in a
    // 32-character buffer shows its first 31 characters.
    lstrcpynA(item.pszText, text.c_str(), item.cchTextMax);
    return 0;
}

void CPairvexDlg::OnTimer(UINT_PTR /*id*/) {
    m_session.Tick();
    // The timer message also gets the default dialog handling.
    Default();
}

LRESULT CPairvexDlg::OnSearchDone(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    m_session.Done();
    return 0;
}

void CPairvexDlg::OnQuit() {
    m_session.Quit();
}

void CPairvexDlg::OnCancel() {
    // The session is told first, so the dialog ends only after the search has been dealt with.
    m_session.Abandon();
    EndDialog(IDCANCEL);
}

void CPairvexDlg::OnExport() {
    // The name field opens holding "*.txt", and the single filter entry lists only .txt files.
    char path[MAX_PATH] = "*.txt";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_hWnd;
    // The literal's own terminator supplies the second nul that ends the filter list.
    dialog.lpstrFilter = "txt \0*.txt\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    // The folder chosen here must not become the current one: a relative folder text
    // would then name another folder.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&dialog)) return;
    m_session.Export(path);
}

std::string CPairvexDlg::ItemText(int id) const {
    HWND item = GetDlgItem(id);
    const int length = GetWindowTextLengthA(item);
    // One extra byte makes room for the terminator. The final length is the number of characters
    // actually copied, which can be fewer than the length first reported.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(item, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

std::string CPairvexDlg::FolderFieldText() {
    return ItemText(IDC_FOLDER);
}

void CPairvexDlg::Inform(int stringId) {
    CMessageBox::Show(m_hWnd, CResString::Load(static_cast<UINT>(stringId)), MB_OK);
}

bool CPairvexDlg::Ask(int stringId) {
    return CMessageBox::Show(m_hWnd, CResString::Load(static_cast<UINT>(stringId)), MB_YESNO) ==
           IDYES;
}

void CPairvexDlg::ShowStatus(int stringId, int32_t fileCount, int64_t byteCount) {
    // The formats come from the resources, in the ANSI code page.
    const std::string status =
        CResString::Format(static_cast<UINT>(stringId), static_cast<long>(fileCount),
                           static_cast<long long>(byteCount));
    SetDlgItemTextA(m_hWnd, IDC_STATUS, status.c_str());
}

void CPairvexDlg::EnableSearchButtons(bool enable) {
    for (int id : kSearchButtons) EnableWindow(GetDlgItem(id), enable ? TRUE : FALSE);
}

void CPairvexDlg::StartProgressTimer() {
    SetTimer(m_hWnd, IDT_PROGRESS, kProgressPeriod, nullptr);
}

void CPairvexDlg::StopProgressTimer() {
    KillTimer(m_hWnd, IDT_PROGRESS);
}

void CPairvexDlg::SearchRunning(bool running) {
    if (running) {
        // One wait cursor is kept per search; a second call while running creates no other, and
        // reset destroys it, which ends the wait cursor.
        if (!m_waitCursor) m_waitCursor = std::make_unique<CWaitCursor>();
    } else {
        m_waitCursor.reset();
    }
}

void CPairvexDlg::RowsChanged(size_t count, bool reset) {
    // A reset empties the list before the new count is set, so no rows from the last search stay
    // on screen.
    if (reset) SendMessageA(m_resultList, LVM_DELETEALLITEMS, 0, 0);
    // The flags keep the scroll position and avoid repainting every item; the invalidation that
    // follows repaints the list without erasing it.
    SendMessageA(m_resultList, LVM_SETITEMCOUNT, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    InvalidateRect(m_resultList, nullptr, FALSE);
}

void CPairvexDlg::Close(int result) {
    EndDialog(result);
}

void CPairvexDlg::RowsPending() {
    // Posting leaves the rows to OnRowsReady, which takes them on the dialog's own thread.
    PostMessageA(m_hWnd, WM_ROWS_READY, 0, 0);
}

void CPairvexDlg::PostSearchDone() {
    // OnSearchDone then calls the session's Done from the dialog's message loop.
    PostMessageA(m_hWnd, WM_SEARCH_DONE, 0, 0);
}
