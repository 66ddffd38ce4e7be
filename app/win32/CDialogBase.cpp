/*
 * Routes a template dialog's messages to member handlers. DoModal passes this object as the
 * creation parameter, DialogProc stores it in the window's user slot at WM_INITDIALOG and reads it
 * back for every later message, and Dispatch finds the table entry and calls the handler in the
 * shape its variant holds. A handler calls Default to ask for the system's handling as well.
 * m_default points at the current message's flag and is saved and restored around each call, so a
 * message sent during a handler keeps its own flag.
 */
#include "CDialogBase.h"

#include <type_traits>

CDialogBase::CDialogBase(UINT templateId, HWND parent)
    : m_templateId(templateId), m_parent(parent) {}

CDialogBase::~CDialogBase() = default;

INT_PTR CDialogBase::DoModal() {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId), m_parent,
                           DialogProc, reinterpret_cast<LPARAM>(this));
}

void CDialogBase::EndDialog(INT_PTR result) {
    ::EndDialog(m_hWnd, result);
}

INT_PTR CALLBACK CDialogBase::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialogBase* self;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialogBase*>(lParam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        self->m_hWnd = hwnd;
    } else {
        self = reinterpret_cast<CDialogBase*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (self == nullptr) return FALSE;  // messages before WM_INITDIALOG
    const INT_PTR result = self->Dispatch(message, wParam, lParam);
    // The handle is cleared after the window's last message, so EndDialog or a stored result never
    // reaches a destroyed window.
    if (message == WM_NCDESTROY) self->m_hWnd = nullptr;
    return result;
}

const CDialogBase::Entry* CDialogBase::FindEntry(UINT message, WPARAM wParam, LPARAM lParam) const {
    // The first matching entry wins, so table order decides between duplicates.
    for (const Entry& entry : MessageTable()) {
        if (entry.message != message) continue;
        // For WM_COMMAND the low word of wParam is the control id and the high word is the
        // notification code.
        if (message == WM_COMMAND) {
            if (entry.id != LOWORD(wParam) || entry.code != HIWORD(wParam)) continue;
        } else if (message == WM_NOTIFY) {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            if (entry.id != header->idFrom || entry.code != header->code) continue;
        }
        return &entry;
    }
    return nullptr;
}

INT_PTR CDialogBase::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();

    // Only control notifications carry a window in lParam; a menu or accelerator command has 0 and
    // is never dropped here.
    if (message == WM_COMMAND && lParam != 0 && !IsWindowEnabled(reinterpret_cast<HWND>(lParam))) {
        // A click that was queued before its button was disabled.
        return TRUE;
    }

    const Entry* entry = FindEntry(message, wParam, lParam);
    if (entry == nullptr) {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
            (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            EndDialog(LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }

    bool useDefault = false;
    // A message sent during the handler enters Dispatch again and points m_default at its own
    // flag; restoring the outer pointer afterwards keeps this message's flag.
    bool* const outer = m_default;
    m_default = &useDefault;
    LRESULT result = 0;
    bool direct = false;  // the dialog procedure itself returns the value
    std::visit(
        [&](auto handler) {
            using H = decltype(handler);
            if constexpr (std::is_same_v<H, CommandHandler>) {
                (this->*handler)();
            } else if constexpr (std::is_same_v<H, MessageHandler>) {
                result = (this->*handler)(wParam, lParam);
            } else if constexpr (std::is_same_v<H, SysCommandHandler>) {
                (this->*handler)(static_cast<UINT>(wParam), lParam);
            } else if constexpr (std::is_same_v<H, DragIconHandler>) {
                // WM_QUERYDRAGICON is one of the messages whose answer a dialog procedure returns
                // itself instead of storing it in DWLP_MSGRESULT.
                result = reinterpret_cast<LRESULT>((this->*handler)());
                direct = true;
            } else if constexpr (std::is_same_v<H, TimerHandler>) {
                (this->*handler)(static_cast<UINT_PTR>(wParam));
            } else {
                result = (this->*handler)(reinterpret_cast<NMHDR*>(lParam));
            }
        },
        entry->handler);
    m_default = outer;
    // FALSE tells the dialog manager that the message was not handled, so it runs its own
    // handling.
    if (useDefault) return FALSE;
    if (direct) return result;
    // Other results are stored in DWLP_MSGRESULT, and TRUE marks the message handled.
    if (m_hWnd != nullptr) SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}
