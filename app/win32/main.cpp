// Entry point of Pairvex.exe.
#include <windows.h>

#include "CPairvexApp.h"

CPairvexApp theApp;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    theApp.InitInstance();
    return 0;
}
