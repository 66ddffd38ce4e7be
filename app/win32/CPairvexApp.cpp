#include "CPairvexApp.h"

#include <commctrl.h>
#include <windows.h>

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
