/*
 * Gives the program's own two codes fixed words and passes every other code to strerror.
 */
#include <cstring>

#include "SystemError.h"

std::string SystemError::Text(int code) {
    if (code == kReplaced) return "folder replaced during the search";
    if (code == kChanged) return "changed while read";
    return std::strerror(code);
}
