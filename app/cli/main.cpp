// pairvex-cli: the duplicate search and the hashing library from the command line.
#include <cstdio>

#include "CliApp.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    ::SetConsoleOutputCP(CP_UTF8);  // the program's own texts are UTF-8
#endif
    return CliApp::Run(argc, argv, stdout, stderr, isatty(fileno(stderr)) != 0);
}
