/*
 * Shows message boxes under one caption, adding an icon chosen from the button set when the caller
 * gave none.
 */
#include "CMessageBox.h"

const char CMessageBox::kCaption[] = "Pairvex";

UINT CMessageBox::WithIcon(UINT type) {
    // An icon the caller chose is kept, so MB_OK|MB_ICONERROR stays as given; a set not listed
    // below, such as MB_RETRYCANCEL, gets no icon.
    if ((type & MB_ICONMASK) != 0) return type;
    switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            return type | MB_ICONEXCLAMATION;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return type | MB_ICONQUESTION;
        default:
            return type;
    }
}

int CMessageBox::Show(HWND owner, const std::string& text, UINT type) {
    return MessageBoxA(owner, text.c_str(), kCaption, WithIcon(type));
}
