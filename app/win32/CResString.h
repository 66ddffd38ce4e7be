// Texts from the program's string table, in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>

class CResString {
public:
    // The string resource, or an empty text when there is none.
    static std::string Load(UINT id);
    // The string resource used as a printf format.
    static std::string Format(UINT id, ...);
};
