// The About box.
#pragma once

#include "CDialogBase.h"

class CAboutDlg : public CDialogBase {
public:
    explicit CAboutDlg(HWND parent);
};
