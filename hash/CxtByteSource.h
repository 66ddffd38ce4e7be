// A message handed out piece by piece by whoever holds it (the file routine, CxtFileHash): the
// engines' drivers pull the pieces and never learn where they come from.
#pragma once

#include <cstdint>

class CxtByteSource {
public:
    virtual ~CxtByteSource() = default;

    // The next piece, valid until the next call: true with length 0 at the end of the message;
    // false when the rest of it cannot be had, which is never an end.
    virtual bool Next(const unsigned char*& data, uint32_t& length) = 0;
};
