// Standard input as the file the hashing engines read: "-" names it on the command line. It
// is read as it comes (a pipe cannot seek), so a start offset is skipped by reading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CxtFileIO.h"

class StdinFile : public CxtFileIO {
public:
    StdinFile();
    ~StdinFile() override;

    // Reads and drops the first bytes; false when the input ends before or a read fails.
    bool Skip(int64_t bytes);
    // The name is not looked at: the object always reads standard input, which it never
    // closes.
    bool Open(const std::string& name, uint32_t flags) override;
    bool Close() override;
    bool Read(void* buffer, uint32_t size, uint32_t& got) override;
    bool ReadView(const unsigned char*& data, uint32_t size, uint32_t& got) override;
    // errno of a failed read, 0 when none failed.
    int Error() const { return m_error; }

private:
    static constexpr uint32_t kBlock = 64 * 1024;
    std::unique_ptr<unsigned char[]> m_block;
    int m_error = 0;
};
