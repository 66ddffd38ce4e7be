/*
 * Binds the About box to its dialog template; OK and Cancel end it through the base's default
 * handling.
 */
#include "CAboutDlg.h"

#include "resource.h"

CAboutDlg::CAboutDlg(HWND parent) : CDialogBase(IDD_ABOUTBOX, parent) {}
