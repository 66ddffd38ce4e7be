// Resource ids of the Windows program, shared by the resource script and the code.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 100
#define IDD_MAIN_DIALOG 102

// The string ids: the code takes them from the shared table, the resource compiler from here.
#ifdef RC_INVOKED
#define IDS_ABOUTBOX 101
#define IDS_SELECT_FOLDER 102
#define IDS_INVALID_FOLDER 103
#define IDS_SCAN_DONE 104
#define IDS_CONFIRM_QUIT 105
#define IDS_PROGRESS 106
#define IDS_FINISHED 107
#define IDS_EXPORT_DONE 108
#define IDS_EXPORT_ERROR 109
#else
#include "StringTable.h"
#endif

#define IDC_EXPORT 110
#define IDC_BROWSE 1000
#define IDC_FOLDER 1001
#define IDC_SEARCH 1002
#define IDC_STATUS 1004
#define IDC_RESULTS 1005

#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
