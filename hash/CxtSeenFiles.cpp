/*
 * Records live in one map keyed by device and inode, under one mutex. Claim returns a stored
 * digest, claims the record for the caller, or sends the caller to Await. The claimer ends the
 * claim with Add or Drop, and each wakes the waiters.
 */
#include "CxtSeenFiles.h"

#include <chrono>
#include <cstring>

// A 4096-byte regular file is Free with one link and taken with two.
bool CxtSeenFiles::Takes(const FileStamp& stamp) {
    // Without an identity (a system that gave none) two files cannot be told apart.
    return stamp.inode != 0 && stamp.regular && stamp.size >= 0 &&
           (stamp.size >= kMinSize || stamp.links > 1);
}

CxtSeenFiles::Look CxtSeenFiles::Claim(const FileStamp& stamp, unsigned char digest[16]) {
    if (!Takes(stamp)) return Look::Free;
    std::lock_guard<std::mutex> lock(m_mutex);
    // An existing record is kept as it is for the checks below.
    const auto [it, added] = m_seen.try_emplace(Key{stamp.device, stamp.inode});
    Seen& seen = it->second;
    if (!added) {
        if (seen.Matches(stamp)) {
            if (seen.reading) return Look::Busy;
            std::memcpy(digest, seen.digest, sizeof seen.digest);
            return Look::Found;
        }
        // Changed since: read again by whoever met it, the reader before it unaware.
        if (seen.reading) return Look::Free;
    }
    // A new record, or a changed one nobody is reading, becomes this caller's claim.
    seen = Seen{stamp.size, stamp.mtimeNs, stamp.ctimeNs, true, {}};
    return Look::Mine;
}

void CxtSeenFiles::Add(const FileStamp& stamp, const unsigned char digest[16]) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_seen.find(Key{stamp.device, stamp.inode});
        // Only a live claim takes the digest; a record gone or already finished is left as it is.
        if (it == m_seen.end() || !it->second.reading) return;
        it->second.reading = false;
        std::memcpy(it->second.digest, digest, sizeof it->second.digest);
    }
    m_ended.notify_all();
}

void CxtSeenFiles::Drop(const FileStamp& stamp) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_seen.find(Key{stamp.device, stamp.inode});
        // Erased, so the next Claim starts afresh and every waiter returns false.
        if (it == m_seen.end() || !it->second.reading) return;
        m_seen.erase(it);
    }
    m_ended.notify_all();
}

bool CxtSeenFiles::Await(const FileStamp& stamp, unsigned char digest[16],
                         const std::function<bool()>& stop) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto it = m_seen.find(Key{stamp.device, stamp.inode});
        // Gone or changed since it was claimed: the caller reads the file itself.
        if (it == m_seen.end() || !it->second.Matches(stamp)) return false;
        if (!it->second.reading) {
            std::memcpy(digest, it->second.digest, sizeof it->second.digest);
            return true;
        }
        if (stop && stop()) return false;
        // Naps, so that a stop is seen even when no claim ends.
        m_ended.wait_for(lock, std::chrono::milliseconds(5));
    }
}
