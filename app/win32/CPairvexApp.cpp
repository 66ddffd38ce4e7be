/*
 * Registers the common control classes, the list view among them, before the main dialog's
 * template creates its controls, then runs that dialog modally until it ends.
 */
#include "CPairvexApp.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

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
