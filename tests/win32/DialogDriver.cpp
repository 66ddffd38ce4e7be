/*
 * Runs the main dialog modally on a thread of its own and gives the test's thread ways to find it,
 * read and set its controls, and post clicks and keys to it. The constructor starts Run, waits
 * until Run publishes its thread id, and then polls that thread's top-level windows for the main
 * caption; boxes are looked up later by the same thread enumeration through MatchWindow. Run alone
 * writes the result and the values read at close, and it sets m_closed after them, so once Closed
 * is true they hold. The destructor posts dismissals to leftover boxes, asks the dialog to close,
 * and joins the thread, or detaches it when the thread never ends.
 */
#include "DialogDriver.h"

#include <commctrl.h>

#include <chrono>
#include <new>
#include <vector>

#include "CPairvexDlg.h"
#include "HighMemory.h"
#include "resource.h"

namespace {
const char kMainCaption[] = "Pairvex - Chercheur de fichiers doublons";

struct Search {
    std::string caption;
    HWND skip;
    HWND found;
};

// Returns FALSE to stop the enumeration at the first visible dialog-class window whose caption
// equals the wanted one, other than skip; TRUE keeps it going, so found stays null when nothing
// matches. The zero-filled name compares as empty if GetClassNameA fails.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
    Search& search = *reinterpret_cast<Search*>(data);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (window != search.skip && std::string(className) == "#32770" && IsWindowVisible(window) &&
        DialogDriver::Text(window) == search.caption) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// EnumChildWindows also visits children of children, so BoxText and BoxIcon take the first match
// in the order the system reports them.
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

bool IsStatic(HWND window) {
    char className[32] = {};
    GetClassNameA(window, className, sizeof className);
    return lstrcmpiA(className, "Static") == 0;
}
}  // namespace

DialogDriver::DialogDriver() {
    m_thread = std::thread([this] { Run(); });
    // Run stores its id only after registering the common controls, so a nonzero id means the
    // thread got that far. If the second wait times out, m_dialog stays null.
    WaitUntil([this] { return m_threadId.load() != 0; });
    WaitUntil([this] {
        // No window to skip yet, since the main dialog is what is being looked for.
        Search search{kMainCaption, nullptr, nullptr};
        EnumThreadWindows(m_threadId.load(), MatchWindow, reinterpret_cast<LPARAM>(&search));
        m_dialog = search.found;
        return m_dialog != nullptr || m_closed.load();
    });
}

namespace {
// Posts, never sends, a click on the first of Cancel, No or OK that a box has, so the destructor's
// thread cannot block inside that box's handler. The main dialog arrives in lParam and is left
// alone, windows of other classes are passed over, and TRUE keeps every window of the thread in
// the walk.
BOOL CALLBACK DismissWindow(HWND window, LPARAM mainDialog) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (window != reinterpret_cast<HWND>(mainDialog) && std::string(className) == "#32770") {
        // Whatever a box offers to get out: Cancel, No or OK.
        for (int button : {IDCANCEL, IDNO, IDOK}) {
            if (GetDlgItem(window, button) != nullptr) {
                PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
                break;
            }
        }
    }
    return TRUE;
}
}  // namespace

DialogDriver::~DialogDriver() {
    // A test that stopped half-way may leave boxes open: close them, then the dialog.
    for (int round = 0; round < 20 && !m_closed.load(); ++round) {
        EnumThreadWindows(m_threadId.load(), DismissWindow, reinterpret_cast<LPARAM>(m_dialog));
        // Escape in the folder field closes the dialog, as the layout test shows; it is not posted
        // when the dialog was never found.
        if (m_dialog != nullptr) PostKey(IDC_FOLDER, VK_ESCAPE);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m_closed.load() && std::chrono::steady_clock::now() < deadline) Sleep(10);
    }
    if (!m_thread.joinable()) return;
    if (m_closed.load()) {
        m_thread.join();
    } else {
        m_thread.detach();  // stuck: leave it to the end of the process
    }
}

void DialogDriver::Run() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // The common controls are registered on this thread before the dialog creates its list view.
    m_threadId = GetCurrentThreadId();
    // In a 64-bit build the dialog lives above 4 GiB, so its address, which reaches the
    // dialog procedure through the window's data, must survive whole.
    void* high = HighMemory::Allocate(sizeof(CPairvexDlg));
    // Placement new into the high block when one was got; otherwise the ordinary heap, as in a
    // 32-bit build or when no high range could be taken. The cleanup below must pair with
    // whichever way was used: explicit destructor and Free, or delete.
    CPairvexDlg* dialog = high != nullptr ? new (high) CPairvexDlg : new CPairvexDlg;
    m_dialogObject = dialog;
    m_result = dialog->DoModal();
    // Read while the object still lives, after DoModal has returned.
    m_entriesAtClose = dialog->Session().Store().Count();
    m_workerRunningAtClose = dialog->WorkerRunning();
    if (high != nullptr) {
        dialog->~CPairvexDlg();
        HighMemory::Free(high);
    } else {
        delete dialog;
    }
    // Stored last: WaitClosed and the destructor take it to mean that the fields above are written
    // and the object is gone.
    m_closed = true;
}

std::string DialogDriver::Text(HWND window) {
    const int length = GetWindowTextLengthA(window);
    // The length can be larger than what GetWindowTextA copies, so the string is cut to the copied
    // count; a window that fails gives an empty string.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

void DialogDriver::SetFolder(const std::string& folder) const {
    // Sent, not posted, because folder's buffer must stay valid until the edit control has copied
    // it, and a cross-thread SendMessage returns only after the dialog's thread has handled the
    // message.
    SendMessageA(Item(IDC_FOLDER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
}

void DialogDriver::Click(int id) const {
    // lParam carries the button's own handle, as a real notification from the button would.
    PostMessageA(m_dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(id)));
}

void DialogDriver::PostKey(int id, WORD key) const {
    // Posted to the control, so the keys go through the dialog thread's message loop as input to
    // that control rather than straight to a handler.
    PostMessageA(Item(id), WM_KEYDOWN, key, 1);
    PostMessageA(Item(id), WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
}

HWND DialogDriver::WaitForWindow(const std::string& caption) const {
    HWND found = nullptr;
    // Enumerates again every 10 ms and gives up early, with null, once the dialog has closed.
    WaitUntil([&] {
        Search search{caption, m_dialog, nullptr};
        EnumThreadWindows(m_threadId.load(), MatchWindow, reinterpret_cast<LPARAM>(&search));
        found = search.found;
        return found != nullptr || m_closed.load();
    });
    return found;
}

std::string DialogDriver::BoxText(HWND box) {
    for (HWND child : Children(box)) {
        if (!IsStatic(child)) continue;
        // SS_TYPEMASK isolates the type field, because SS_ICON is a value in that field and not a
        // single flag bit.
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
        const std::string text = Text(child);
        if (!text.empty()) return text;
    }
    return {};
}

HICON DialogDriver::BoxIcon(HWND box) {
    for (HWND child : Children(box)) {
        if (IsStatic(child) && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            return reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        }
    }
    return nullptr;
}

bool DialogDriver::Press(HWND window, int button) {
    HWND control = GetDlgItem(window, button);
    if (control == nullptr) return false;
    // Posted so the test's thread never waits on a handler; false when the button is missing or
    // the window is still there after kTimeoutMs.
    PostMessageA(control, BM_CLICK, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (IsWindow(window)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(10);
    }
    return true;
}

int DialogDriver::RowCount() const {
    return static_cast<int>(SendMessageA(Item(IDC_RESULTS), LVM_GETITEMCOUNT, 0, 0));
}

std::string DialogDriver::Cell(int row, int column) const {
    // Zero-filled, so the result is empty when the control writes nothing; longer texts are cut to
    // 1023 characters.
    char buffer[1024] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(Item(IDC_RESULTS), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
    return buffer;
}

bool DialogDriver::WaitUntil(const std::function<bool()>& condition) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    // The condition is checked before any sleep, so one that already holds costs nothing; it runs
    // on the caller's thread every 10 ms until kTimeoutMs.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(10);
    }
    return true;
}

bool DialogDriver::WaitClosed() {
    return WaitUntil([this] { return m_closed.load(); });
}
