// The digest cache of `pairvex-cli scan --cache`: an SQLite file of digests already computed,
// so that a file whose stamp (device, inode, size, modification and change times) has not
// moved since is not read again.
//
// A record is keyed by device, inode, kind and tag, and holds the stamp, the 16 bytes of the
// digest and the folder the file was met in (an id into a table of folders: prune lists
// those folders to find what is gone, at a few bytes a record instead of a whole path).
//
// Nothing here fails a scan: any trouble sets the cache aside with one line of warning, after
// which every lookup misses and every store is dropped. A file that is not a cache of ours
// (random bytes, a truncated file, another program's database, another version's cache) is
// left exactly as it is: the user may want it, and renaming or removing a database that
// another process has open is itself a way to damage it.
//
// Lookups: records are read a block of inode numbers at a time (all the records of one device
// whose inodes share the bits above kBlockBits), into memory, on the first lookup that needs
// the block; further lookups there are a hash and a binary search. A file system hands out
// the inodes of one folder's files close together, so a scan reads about the records it
// needs, in a few range queries, instead of one query per file (each a transaction with its
// own file locking calls; even within one read transaction a point query per file took five
// times as long on /usr). Memory: about 60 bytes for each record of a block read.
//
// Threads: every call may come from any thread. One mutex guards the connection, its prepared
// statements, the blocks read and the records not yet written; a lookup holds it for a hash
// and a binary search, or for the range query of a block not yet read. (A shared mutex, with
// lookups in blocks already read side by side, measured no faster with two threads doing
// nothing but lookups: the cost is the lock's cache line going from core to core either way.)
// Two processes, or two objects in one process, share a file through SQLite's write-ahead
// log and busy timeout; each batch of stores is one transaction.
//
// When a stamp is trusted: the caller asks TrustsTimes() once per file system and reads the
// files of one it refuses. Elsewhere a file is recorded only when its change time lies
// kSettleNs before the opening of the cache. Every change after that instant gets a later
// change time, even where times are kept to the second (ext2/3 inodes) and even within one
// tick of the kernel's clock; so a file changed during the scan, or again in the same tick
// as the change its stamp shows, is never recorded with a digest of what it held before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileStamp.h"
#include "SqliteStatement.h"

struct sqlite3;

class DigestCache {
public:
    enum class Kind : uint8_t { Whole = 0, Partial = 1 };  // whole-file MD5; a partial digest

    struct Options {
        int busyTimeoutMs = 5000;  // how long to wait for another process's write
        // Records written per transaction: every commit writes the pages it touched again,
        // so a first scan of /usr took 1.57 times as long as without the cache at 1,024 and
        // 1.28 times at 16,384 (65,536: 1.22, with 5 MB more held).
        size_t batch = 16384;
    };
    struct Counts {
        int64_t records = 0;
        int64_t folders = 0;
        int64_t bytesOnDisk = 0;  // the database and its write-ahead log
    };
    struct PruneResult {
        int64_t dropped = 0;
        int64_t kept = 0;
    };

    static constexpr int kVersion = 1;  // the schema's user_version
    // A file changed less than this before the cache was opened is not recorded (Store): a
    // second of time granularity, and the tick of the clock file times are taken from.
    static constexpr int64_t kSettleNs = 2'000'000'000;
    // Records are read by blocks of 2^kBlockBits inode numbers.
    static constexpr int kBlockBits = 12;

    // Opens or creates the cache (and the folders above it, private to the user). On any
    // trouble returns nullptr and sets warning to one line for stderr, e.g.
    // "pairvex-cli: cache /x/digests.sqlite set aside: file is not a database". Never throws.
    static std::unique_ptr<DigestCache> Open(const std::string& path, std::string& warning);
    static std::unique_ptr<DigestCache> Open(const std::string& path, std::string& warning,
                                             const Options& options);

    // $XDG_CACHE_HOME/pairvex/digests.sqlite, or ~/.cache/pairvex/digests.sqlite when that
    // variable is unset, empty or not an absolute path; empty when there is no home either.
    static std::string DefaultPath();

    // Whether the time stamps of the file system holding path (or of this statfs f_type) are
    // sure to move at every change of a file. Not on FAT and exFAT (times of 2 s or 10 ms, and
    // a "change time" that is the creation time, so a modification time put back hides a
    // rewrite), HFS and HFS+ (seconds), read-only images and discs (ISO 9660, UDF, squashfs,
    // EROFS, cramfs, romfs: coarse times or none, and the next disc or image in the same
    // drive or loop device comes with the same device and inode numbers), network file
    // systems (a client may show the old stamp of a file changed elsewhere for a while, and
    // times come from another machine's clock) and FUSE (whatever its daemon reports). The
    // caller reads the files of a file system refused here whatever the cache holds. A path
    // that cannot be examined is not trusted.
    static bool TrustsTimes(const char* path);
    static bool TrustsFileSystemType(int64_t type);

    // Writes what is pending; a failure here goes untold: call Flush and TakeWarning first.
    ~DigestCache();
    DigestCache(const DigestCache&) = delete;
    DigestCache& operator=(const DigestCache&) = delete;

    // True, with the 16 bytes in digest, when a record matches every field of the stamp, the
    // kind and the tag (for a partial digest, what the caller hashed: its offsets or size).
    bool Lookup(const FileStamp& stamp, Kind kind, uint32_t tag, unsigned char digest[16]);
    // Lookups one after another under one lock (a folder's files): other threads' calls wait
    // until it ends.
    class Batch {
    public:
        explicit Batch(DigestCache& cache) : m_cache(cache), m_lock(cache.m_mutex) {}
        bool Lookup(const FileStamp& stamp, Kind kind, uint32_t tag, unsigned char digest[16]) {
            return m_cache.LookupLocked(stamp, kind, tag, digest);
        }

    private:
        DigestCache& m_cache;
        std::lock_guard<std::mutex> m_lock;
    };
    // Records (replaces) a digest of the file met in folder; written in batches. A file whose
    // change time is not a settle time older than the opening of the cache is not recorded:
    // it may change again within the same tick of the clock without its stamp showing it.
    // So the cache is opened before the stamps it is given are taken.
    void Store(const FileStamp& stamp, Kind kind, uint32_t tag, const unsigned char digest[16],
               std::string_view folder);
    // Writes what is pending (also done by the destructor).
    void Flush();

    // True when the cache held no record as it was opened: nothing can be found in it but
    // what this object stores, so a caller may skip looking files up.
    bool WasEmpty() const { return !m_heldRecords; }

    // The line that set the cache aside, once (then empty): the caller prints it once.
    std::string TakeWarning();
    bool IsSetAside() const;

    // Upkeep. Each writes what is pending first; false when the cache is or gets set aside
    // (TakeWarning says why).
    bool GetCounts(Counts& counts);
    // Drops the records whose file is no longer in its folder with the same device, inode
    // and stamp, and the folders left without records.
    bool Prune(PruneResult& result);
    // Removes every record and folder; the file stays a valid, empty cache.
    bool Clear(int64_t& removed);

    // The instant before which a file's change time must lie for Store to record it
    // (Open sets it to the opening time less kSettleNs). For tests of files just made.
    void SetSettleTime(int64_t unixNs);

private:
    struct Key {
        uint64_t device;
        uint64_t inode;
        uint32_t tag;
        Kind kind;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Pending {
        FileStamp stamp;
        unsigned char digest[16];
        uint32_t folderSlot;  // index into m_batchFolders
    };
    // A record as held in memory, in a block sorted by inode, kind and tag.
    struct Entry {
        uint64_t inode;
        uint32_t tag;
        Kind kind;
        int64_t size;
        int64_t mtimeNs;
        int64_t ctimeNs;
        unsigned char digest[16];
    };
    static bool EntryBefore(const Entry& a, const Entry& b);
    struct BlockKey {
        uint64_t device;
        uint64_t block;  // inode >> kBlockBits
        bool operator==(const BlockKey&) const = default;
    };
    struct BlockKeyHash {
        size_t operator()(const BlockKey& key) const;
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const;
    };

    DigestCache(sqlite3* db, std::string path, const Options& options);

    bool PrepareStatements(std::string& why);
    // The block holding the stamp's records, read if it was not; nullptr when the reading
    // failed and set the cache aside.
    std::vector<Entry>* BlockLocked(uint64_t device, uint64_t inode);
    enum class Found { Yes, No, BlockNotRead };
    // The lookup in what is in memory: pending records, then the block if it was read.
    Found FindLocked(const FileStamp& stamp, Kind kind, uint32_t tag, unsigned char digest[16]);
    // Puts a record just written in its block if that block is in memory.
    void UpdateBlockLocked(uint64_t device, const Entry& entry);
    // Bodies of the public calls, for a caller holding the mutex.
    bool LookupLocked(const FileStamp& stamp, Kind kind, uint32_t tag, unsigned char digest[16]);
    bool FlushLocked();
    void SetAsideLocked(const std::string& why);
    // Sets the cache aside with SQLite's message for rc; false for convenience.
    bool Fail(int rc);
    bool Exec(const char* sql);
    bool Compact();

    mutable std::mutex m_mutex;
    sqlite3* m_db;
    std::string m_path;
    Options m_options;
    int64_t m_settleNs;
    bool m_setAside = false;
    bool m_heldRecords = false;  // as opened; set before any other thread sees the object
    std::string m_warning;

    SqliteStatement m_readBlock;
    SqliteStatement m_insert;
    SqliteStatement m_addFolder;
    SqliteStatement m_folderId;

    std::unordered_map<BlockKey, std::vector<Entry>, BlockKeyHash> m_blocks;
    std::unordered_map<Key, Pending, KeyHash> m_pending;
    std::vector<std::string> m_batchFolders;
    std::unordered_map<std::string, uint32_t, StringHash, std::equal_to<>> m_batchFolderSlots;
};
