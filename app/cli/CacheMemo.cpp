#include "CacheMemo.h"

#include <string>

#include "StagedSearch.h"

namespace {
DigestCache::Kind CacheKind(DigestMemo::Kind kind) {
    return kind == DigestMemo::Kind::Whole ? DigestCache::Kind::Whole : DigestCache::Kind::Partial;
}

// What a partial digest covers, so that a cache kept by another version never mixes them.
uint32_t Tag(DigestMemo::Kind kind) {
    return kind == DigestMemo::Kind::Whole ? 0 : StagedSearch::kEndBlock;
}
}  // namespace

bool CacheMemo::Trusted(uint64_t device, std::string_view folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto known = m_trusted.find(device);
    if (known != m_trusted.end()) return known->second;
    const bool trusted = DigestCache::TrustsTimes(std::string(folder).c_str());
    m_trusted.emplace(device, trusted);
    return trusted;
}

bool CacheMemo::Recall(const FileStamp& stamp, Kind kind, std::string_view folder,
                       unsigned char digest[16]) {
    return Trusted(stamp.device, folder) &&
           m_cache.Lookup(stamp, CacheKind(kind), Tag(kind), digest);
}

void CacheMemo::RecallAll(Query* queries, size_t count, Kind kind, std::string_view folder) {
    // The devices are asked about first, outside the cache's lock: a folder's files lie on
    // one, a mount point's on two.
    uint64_t device = 0;
    bool trusted = false;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t on = queries[i].stamp->device;
        if (i == 0 || on != device) {
            device = on;
            trusted = Trusted(device, folder);
        }
        queries[i].found = trusted;
    }
    DigestCache::Batch batch(m_cache);
    for (size_t i = 0; i < count; ++i) {
        Query& query = queries[i];
        if (query.found)
            query.found = batch.Lookup(*query.stamp, CacheKind(kind), Tag(kind), query.digest);
    }
}

void CacheMemo::Remember(const FileStamp& stamp, Kind kind, std::string_view folder,
                         const unsigned char digest[16]) {
    if (Trusted(stamp.device, folder))
        m_cache.Store(stamp, CacheKind(kind), Tag(kind), digest, folder);
}
