// A file whose reads fail once a given number of bytes has been read: a read error part-way
// through, which the tests cannot make a real file give. Its close may be made to fail too,
// after releasing the file, as Linux does on EIO.
#pragma once

#include <cstdint>

#include "CxtFileIO.h"

class FailingFile : public CxtFileIO {
public:
    explicit FailingFile(uint32_t failAfter, bool failClose = false)
        : m_left(failAfter), m_failClose(failClose) {}
    bool Read(void* buffer, uint32_t size, uint32_t& got) override;
    bool ReadView(const unsigned char*& data, uint32_t size, uint32_t& got) override;

    // How many times the file was handed back to the system.
    int SystemCloses() const { return m_closes; }

protected:
    uint32_t SystemClose(Handle handle) override;

private:
    uint32_t m_left;
    bool m_failClose;
    int m_closes = 0;
};
