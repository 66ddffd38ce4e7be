// Resource ids of the Windows program, shared by the resource script and the code.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 100
#define IDD_MAIN_DIALOG 102

// The string ids, shared with the other front ends.
#include "StringIds.h"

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
