// The digest cache of `scan --cache` as the search's memo: a file is looked up by its stamp,
// and every file read is recorded. A file system whose time stamps cannot be trusted to tell
// a change (DigestCache::TrustsTimes, asked once per device) is read whatever the cache
// holds, and nothing of it is recorded.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "DigestCache.h"
#include "DigestMemo.h"

class CacheMemo : public DigestMemo {
public:
    explicit CacheMemo(DigestCache& cache) : m_cache(cache) {}

    bool Recall(const FileStamp& stamp, Kind kind, std::string_view folder,
                unsigned char digest[16]) override;
    void RecallAll(Query* queries, size_t count, Kind kind, std::string_view folder) override;
    void Remember(const FileStamp& stamp, Kind kind, std::string_view folder,
                  const unsigned char digest[16]) override;
    // A new or emptied cache: nothing in it to find.
    bool Empty() const override { return m_cache.WasEmpty(); }

private:
    bool Trusted(uint64_t device, std::string_view folder);

    DigestCache& m_cache;
    std::mutex m_mutex;
    std::unordered_map<uint64_t, bool> m_trusted;  // by device
};
