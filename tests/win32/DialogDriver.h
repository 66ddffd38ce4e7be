// Runs the real main dialog modally on a thread of its own and works it from the test's
// thread through window messages, as a user would: clicks, keys, message boxes.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class DialogDriver {
public:
    // Every wait gives up after this long; generous, for a loaded machine.
    static constexpr DWORD kTimeoutMs = 120000;

    DialogDriver();
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    HWND Dialog() const { return m_dialog; }
    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }
    static std::string Text(HWND window);
    std::string ItemText(int id) const { return Text(Item(id)); }
    void SetFolder(const std::string& folder) const;

    // A button click as the button itself reports it, posted so the test never waits on
    // a handler that opens a modal window.
    void Click(int id) const;
    void PostKey(int id, WORD key) const;

    // A top-level dialog-class window of the dialog's thread with this caption, other
    // than the main dialog; nullptr when none came in time.
    HWND WaitForWindow(const std::string& caption) const;
    HWND WaitForBox() const { return WaitForWindow("Pairvex"); }
    static std::string BoxText(HWND box);
    static HICON BoxIcon(HWND box);
    // Clicks a button of a box or dialog and waits until the window is gone.
    static bool Press(HWND window, int button);

    int RowCount() const;
    std::string Cell(int row, int column) const;

    bool WaitUntil(const std::function<bool()>& condition) const;
    // Waits for the dialog to close; false when it did not in time.
    bool WaitClosed();
    bool Closed() const { return m_closed.load(); }
    // Read on the dialog's thread as DoModal returned, before the dialog object ended.
    INT_PTR Result() const { return m_result; }
    size_t EntriesAtClose() const { return m_entriesAtClose; }
    bool WorkerRunningAtClose() const { return m_workerRunningAtClose; }
    const void* DialogObject() const { return m_dialogObject.load(); }

private:
    void Run();

    std::thread m_thread;
    std::atomic<DWORD> m_threadId{0};
    std::atomic<bool> m_closed{false};
    HWND m_dialog = nullptr;
    INT_PTR m_result = 0;
    size_t m_entriesAtClose = 0;
    bool m_workerRunningAtClose = false;
    std::atomic<const void*> m_dialogObject{nullptr};
};
