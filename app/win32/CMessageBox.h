// The program's message boxes: caption "Pairvex"; a box without an icon of its own gets an
// exclamation mark when it only informs (OK, OK/Cancel) and a question mark when it asks
// (Yes/No, Yes/No/Cancel).
#pragma once

#include <windows.h>

#include <string>

class CMessageBox {
public:
    static int Show(HWND owner, const std::string& text, UINT type);
    static UINT WithIcon(UINT type);
    static const char kCaption[];
};
