// The ids of the program's texts, read by the code and by the Windows resource compiler
// (hence plain definitions).
#pragma once

#define IDS_ABOUTBOX 101
#define IDS_SELECT_FOLDER 102
#define IDS_INVALID_FOLDER 103
#define IDS_SCAN_DONE 104
#define IDS_CONFIRM_QUIT 105
#define IDS_PROGRESS 106
#define IDS_FINISHED 107
#define IDS_EXPORT_DONE 108
#define IDS_EXPORT_ERROR 109
#define IDS_OUT_OF_MEMORY 110
