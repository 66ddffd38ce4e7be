// Digests remembered from earlier searches, by the file's stamp (device, inode, size and
// times): a file whose stamp is the one remembered has the digest remembered, unread. The
// command line keeps them in a cache file; a search runs as well without any.
#pragma once

#include <cstddef>
#include <string_view>

#include "FileStamp.h"

class DigestMemo {
public:
    enum class Kind {
        Whole,  // the MD5 digest of every byte
        Ends,   // what a duplicates search reads of a file's first and last blocks
    };
    virtual ~DigestMemo() = default;
    // The digest of the file with this stamp met in folder; false when none is remembered
    // (or the memo cannot trust that folder's stamps). Called from any thread.
    virtual bool Recall(const FileStamp& stamp, Kind kind, std::string_view folder,
                        unsigned char digest[16]) = 0;
    // One file of several to recall at once.
    struct Query {
        const FileStamp* stamp = nullptr;
        unsigned char* digest = nullptr;  // 16 bytes, filled when found
        bool found = false;
    };
    // Recall for files met in one folder, all at once: a memo that locks may do so once.
    virtual void RecallAll(Query* queries, size_t count, Kind kind, std::string_view folder) {
        for (size_t i = 0; i < count; ++i)
            queries[i].found = Recall(*queries[i].stamp, kind, folder, queries[i].digest);
    }
    // True when nothing at all is remembered (a new cache): the search then looks no file up,
    // which spares a look at each file before its reading, and only remembers.
    virtual bool Empty() const { return false; }
    // The digest of the bytes a file with this stamp held from its opening to the end of
    // its reading. Called from any thread.
    virtual void Remember(const FileStamp& stamp, Kind kind, std::string_view folder,
                          const unsigned char digest[16]) = 0;
};
