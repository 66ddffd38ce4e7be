// The read loop every engine's file routine runs: open for shared reading, seek to the
// start offset, feed 4096-byte pieces to the engine until the end of the file, close.
#pragma once

#include <cstdint>
#include <string>

#include "CxtDefs.h"
#include "CxtFileIO.h"

// Returns CXT_OK, or CXT_E_HASH when the file cannot be opened, the seek fails or a read
// fails part-way: a damaged file must never pass for a shorter one.
template <class Update>
int32_t CxtReadLoop(CxtFileIO& file, const std::string& name, int64_t offset, Update&& update) {
    if (!file.Open(name, CXT_READ | CXT_SHARE_READ)) return CXT_E_HASH;
    if (offset != 0 && !file.Seek(offset, CXT_SEEK_BEGIN)) {
        file.Close();
        return CXT_E_HASH;
    }
    for (;;) {
        // Each piece straight from the file's read-ahead block, not copied out of it first.
        const unsigned char* piece = nullptr;
        uint32_t got = 0;
        if (!file.ReadView(piece, CXT_READ_CHUNK, got)) {
            file.Close();
            return CXT_E_HASH;
        }
        if (got == 0) break;
        update(piece, got);
    }
    file.Close();
    return CXT_OK;
}

// The file routine of an engine with Init, Update(data, uint32_t length) and Final(digest):
// the digest of the file from offset on, or CXT_E_HASH with the engine reset, so no
// half-hashed state is left for the next message.
template <class Engine>
int32_t CxtHashEngineFile(Engine& engine, CxtFileIO& file, const std::string& name, int64_t offset,
                          unsigned char* digest) {
    engine.Init();
    const int32_t status = CxtReadLoop(
        file, name, offset,
        [&engine](const unsigned char* data, uint32_t length) { engine.Update(data, length); });
    if (status == CXT_OK) {
        engine.Final(digest);
    } else {
        engine.Init();
    }
    return status;
}
