// A file whose reads fail once a given number of bytes has been read: a read error part-way
// through, which the tests cannot make a real file give.
#pragma once

#include <cstdint>

#include "CxtFileIO.h"

class FailingFile : public CxtFileIO {
public:
    explicit FailingFile(uint32_t failAfter) : m_left(failAfter) {}
    bool Read(void* buffer, uint32_t size, uint32_t& got) override;
    bool ReadView(const unsigned char*& data, uint32_t size, uint32_t& got) override;

private:
    uint32_t m_left;
};
