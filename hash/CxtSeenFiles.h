// The files a search or a `hash` of several paths has read, by device and inode: a second
// path to one of them (a symbolic link, a hard link, a name given twice) opens the same
// file, and when the open file's size and times are those it had when read, its digest is
// taken from here instead of reading every byte again.
//
// Only files worth it take part: files of kMinSize bytes or more (a record is tiny beside
// the read it saves) and files with several names; a small file reached again through a
// symbolic link is read again. A file being read is claimed, so that a second path to it met
// meanwhile waits for its digest rather than reading it alongside. Safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "FileStamp.h"

class CxtSeenFiles {
public:
    static constexpr int64_t kMinSize = 64 * 1024;

    enum class Look {
        Found,  // read before as it is now: digest given
        Mine,   // read it, then Add its digest or Drop the claim
        Busy,   // being read through another path: Await it (holding no claim of one's own)
        Free,   // read it; nothing to tell afterwards
    };
    // What to do with the file an open gave this stamp.
    Look Claim(const FileStamp& stamp, unsigned char digest[16]);
    // The digest of a file claimed (Mine), read whole and unchanged from its open to its end.
    void Add(const FileStamp& stamp, const unsigned char digest[16]);
    // A file claimed whose read failed, changed or stopped.
    void Drop(const FileStamp& stamp);
    // Waits while the file is being read elsewhere, or until stop() says so; true with the
    // digest when it was read as it is now. The caller must hold no claim: the reader it
    // waits for may be waiting for one of them.
    bool Await(const FileStamp& stamp, unsigned char digest[16],
               const std::function<bool()>& stop = nullptr);

private:
    struct Key {
        uint64_t device;
        uint64_t inode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return static_cast<size_t>(key.inode * 0x9e3779b97f4a7c15ULL ^ key.device);
        }
    };
    struct Seen {
        int64_t size;
        int64_t mtimeNs;
        int64_t ctimeNs;
        bool reading;
        unsigned char digest[16];
        bool Matches(const FileStamp& stamp) const {
            return size == stamp.size && mtimeNs == stamp.mtimeNs && ctimeNs == stamp.ctimeNs;
        }
    };
    static bool Takes(const FileStamp& stamp);

    std::mutex m_mutex;
    std::condition_variable m_ended;  // a claim ended
    std::unordered_map<Key, Seen, KeyHash> m_seen;
};
