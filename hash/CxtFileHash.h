// A file's digest with an algorithm of the table: the one place the library reads a file to
// hash it. The request (CxtHash::Compute) comes here through its driver, and so does every
// caller that hashes a file with a chosen algorithm; the engines only ever see bytes.
#pragma once

#include <cstdint>
#include <string>

struct CxtAlgorithm;
class CxtFileIO;

class CxtFileHash {
public:
    // Opens name through file for shared reading, seeks to offset (0: no seek), hands the
    // algorithm every piece to the end of the file straight from the file's read-ahead block,
    // and closes the file. CXT_OK with the digest written; CXT_E_HASH when the open, the seek or
    // any read fails, with nothing written to digest and no engine left half-hashed: a damaged
    // file never passes for a shorter one. The file is closed whatever happens; a close that
    // fails after a whole read leaves the digest standing (every byte was read).
    static int32_t Hash(const CxtAlgorithm& algorithm, CxtFileIO& file, const std::string& name,
                        int64_t offset, unsigned char* digest);
    // The same through a file object of its own.
    static int32_t Hash(const CxtAlgorithm& algorithm, const std::string& name, int64_t offset,
                        unsigned char* digest);
};
