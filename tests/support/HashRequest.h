// The one way the tests build a hash request: an algorithm over a text or a file (input
// is the text or the file's name, as source says), plain style unless told.
#pragma once

#include <cstdint>
#include <string>

#include "CxtHash.h"

class HashRequest {
public:
    static CxtHash Make(int32_t algorithm, int32_t sha2Size, int32_t source,
                        const std::string& input, int32_t style = CXT_STYLE_PLAIN,
                        int64_t offset = 0);
};
