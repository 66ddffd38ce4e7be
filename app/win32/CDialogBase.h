// A dialog window run from a template, whose messages go to member handlers listed in a
// table. Whatever the table does not list gets the default dialog handling, except IDOK
// and IDCANCEL, which end the dialog with their own id.
#pragma once

// windows.h must come first.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <span>
#include <variant>

class CDialogBase {
public:
    using CommandHandler = void (CDialogBase::*)();
    using MessageHandler = LRESULT (CDialogBase::*)(WPARAM, LPARAM);
    using SysCommandHandler = void (CDialogBase::*)(UINT, LPARAM);
    using DragIconHandler = HCURSOR (CDialogBase::*)();
    using TimerHandler = void (CDialogBase::*)(UINT_PTR);
    using NotifyHandler = LRESULT (CDialogBase::*)(NMHDR*);
    using Handler = std::variant<CommandHandler, MessageHandler, SysCommandHandler, DragIconHandler,
                                 TimerHandler, NotifyHandler>;

    // One line of a message table. For WM_COMMAND and WM_NOTIFY, id and code name the
    // control and its notification; for other messages they are not looked at.
    struct Entry {
        UINT message;
        UINT id;
        UINT code;
        Handler handler;
    };

    // Table lines, from a derived class's member functions.
    template <class T>
    static Entry OnClicked(UINT id, void (T::*fn)()) {
        return {WM_COMMAND, id, BN_CLICKED, static_cast<CommandHandler>(fn)};
    }
    template <class T>
    static Entry OnNotify(UINT id, UINT code, LRESULT (T::*fn)(NMHDR*)) {
        return {WM_NOTIFY, id, code, static_cast<NotifyHandler>(fn)};
    }
    template <class T>
    static Entry OnMessage(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM)) {
        return {message, 0, 0, static_cast<MessageHandler>(fn)};
    }
    template <class T>
    static Entry OnSysCommandMessage(void (T::*fn)(UINT, LPARAM)) {
        return {WM_SYSCOMMAND, 0, 0, static_cast<SysCommandHandler>(fn)};
    }
    template <class T>
    static Entry OnPaintMessage(void (T::*fn)()) {
        return {WM_PAINT, 0, 0, static_cast<CommandHandler>(fn)};
    }
    template <class T>
    static Entry OnQueryDragIconMessage(HCURSOR (T::*fn)()) {
        return {WM_QUERYDRAGICON, 0, 0, static_cast<DragIconHandler>(fn)};
    }
    template <class T>
    static Entry OnTimerMessage(void (T::*fn)(UINT_PTR)) {
        return {WM_TIMER, 0, 0, static_cast<TimerHandler>(fn)};
    }

    CDialogBase(UINT templateId, HWND parent);
    virtual ~CDialogBase();
    CDialogBase(const CDialogBase&) = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;

    // Runs the dialog modally; its result, or -1 when it could not be created.
    INT_PTR DoModal();
    void EndDialog(INT_PTR result);
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

protected:
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual std::span<const Entry> MessageTable() const { return {}; }
    // Called from a handler: the message also gets the default dialog handling.
    void Default() {
        if (m_default != nullptr) *m_default = true;
    }

    HWND m_hWnd = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    const Entry* FindEntry(UINT message, WPARAM wParam, LPARAM lParam) const;

    UINT m_templateId;
    HWND m_parent;
    bool* m_default = nullptr;  // the flag of the message being handled (they nest)
};
