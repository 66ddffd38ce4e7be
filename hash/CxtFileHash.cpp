/*
 * Hashes a file through an algorithm's driver. Hash opens and positions the file, and FilePieces
 * passes each read view to the driver as a piece. The file is closed before the status is chosen.
 * The second overload only supplies a file object of its own.
 */
#include "CxtFileHash.h"

#include "CxtAlgorithms.h"
#include "CxtByteSource.h"
#include "CxtDefs.h"
#include "CxtDriver.h"
#include "CxtFileIO.h"

namespace {
// The open file's pieces, each straight from its read-ahead block rather than copied out.
class FilePieces : public CxtByteSource {
public:
    explicit FilePieces(CxtFileIO& file) : m_file(file) {}
    bool Next(const unsigned char*& data, uint32_t& length) override {
        return m_file.ReadView(data, CXT_READ_CHUNK, length);
    }

private:
    CxtFileIO& m_file;
};
}  // namespace

int32_t CxtFileHash::Hash(const CxtAlgorithm& algorithm, CxtFileIO& file, const std::string& name,
                          int64_t offset, unsigned char* digest) {
    if (!file.Open(name, CXT_READ | CXT_SHARE_READ)) return CXT_E_HASH;
    // Offset 0 skips the seek. A failed seek skips hashing, so the digest is left untouched and
    // the file is still closed.
    bool whole = offset == 0 || file.Seek(offset, CXT_SEEK_BEGIN);
    if (whole) {
        FilePieces pieces(file);
        whole = algorithm.driver->hashSource(pieces, digest);
    }
    file.Close();
    return whole ? CXT_OK : CXT_E_HASH;
}

int32_t CxtFileHash::Hash(const CxtAlgorithm& algorithm, const std::string& name, int64_t offset,
                          unsigned char* digest) {
    CxtFileIO file;
    return Hash(algorithm, file, name, offset, digest);
}
