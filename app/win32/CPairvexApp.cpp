#include "CPairvexApp.h"

#include <windows.h>

#include <commctrl.h>

#include "CPairvexDlg.h"

bool CPairvexApp::InitInstance() {
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CPairvexDlg dialog;
    dialog.DoModal();
    return false;
}
