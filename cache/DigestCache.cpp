#include "DigestCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>
#include <tuple>
#include <utility>

namespace {
// "PVDC" in the database header, so a file of another program is never taken for ours.
constexpr int32_t kApplicationId = 0x50564443;

constexpr const char* kSchema =
    "CREATE TABLE folders(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE);"
    "CREATE TABLE digests(device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " kind INTEGER NOT NULL, tag INTEGER NOT NULL, size INTEGER NOT NULL,"
    " mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, digest BLOB NOT NULL,"
    " folder INTEGER NOT NULL, PRIMARY KEY(device, inode, kind, tag)) WITHOUT ROWID;";

constexpr const char* kLeftAsItIs = " (left as it is)";

// SQLite stores signed 64-bit integers; device and inode numbers go in as their bit pattern.
int64_t AsInt(uint64_t value) {
    return static_cast<int64_t>(value);
}
uint64_t AsUint(int64_t value) {
    return static_cast<uint64_t>(value);
}

std::string Message(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) text += kLeftAsItIs;
    return text;
}

// Makes the folders above path that are missing, readable by the user alone (the cache names
// the folders scanned).
bool MakeParentFolders(const std::string& path, std::string& why) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    const std::string parent = path.substr(0, slash);
    struct stat st;
    if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    for (size_t end = path.find('/', 1); end != std::string::npos && end <= slash;
         end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            why = "cannot make the folder " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    const bool exists = ::stat(parent.c_str(), &st) == 0;
    if (!exists || !S_ISDIR(st.st_mode)) {
        why = "cannot make the folder " + parent + ": " + std::strerror(exists ? ENOTDIR : errno);
        return false;
    }
    return true;
}

// Makes the file readable by the user alone if it is new (SQLite would make it readable by
// all), and refuses what is not a regular file or cannot be written.
bool PrepareFile(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) why = "not a regular file";
    return regular;
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t FileBytes(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// What the header says: whose file it is, which schema, how many tables.
struct Header {
    int64_t applicationId = 0;
    int64_t version = 0;
    int64_t tables = 0;
};

// One statement, so one read transaction: another process making the cache meanwhile is
// seen whole or not at all.
int ReadHeader(sqlite3* db, Header& header) {
    SqliteStatement query;
    int rc = query.Prepare(db,
                           "SELECT (SELECT application_id FROM pragma_application_id),"
                           " (SELECT user_version FROM pragma_user_version),"
                           " (SELECT count(*) FROM sqlite_master)");
    if (rc != SQLITE_OK) return rc;
    rc = query.Step();
    if (rc != SQLITE_ROW) return rc;
    header.applicationId = query.Int(0);
    header.version = query.Int(1);
    header.tables = query.Int(2);
    return SQLITE_OK;
}

// Empty when the header is ours or a new file's; otherwise why it cannot be used.
std::string Refusal(const Header& header) {
    if (header.applicationId == kApplicationId && header.version == DigestCache::kVersion)
        return {};
    if (header.applicationId == 0 && header.version == 0 && header.tables == 0) return {};
    if (header.applicationId == kApplicationId)
        return "made by another version of pairvex-cli (cache version " +
               std::to_string(header.version) + ", this one reads " +
               std::to_string(DigestCache::kVersion) + ")" + kLeftAsItIs;
    return std::string("not a pairvex-cli cache") + kLeftAsItIs;
}

// Runs one statement of sql, retrying while another connection holds the lock that the
// busy handler does not wait for (switching to the write-ahead log). The first row's text,
// if any, goes to result.
int RunPatiently(sqlite3* db, const char* sql, int timeoutMs, std::string* result) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        SqliteStatement statement;
        int rc = statement.Prepare(db, sql);
        if (rc == SQLITE_OK) {
            rc = statement.Step();
            if (rc == SQLITE_ROW && result) result->assign(statement.Blob(0));
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) return SQLITE_OK;
        }
        if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

struct Row {
    int64_t device, inode, kind, tag, size, mtime, ctime;
};

// The stamps of the files in folder, by device and inode (following links, as a search
// does). listed is false when the folder exists but could not be read: its records are kept.
std::unordered_map<uint64_t, std::vector<FileStamp>> ListFolder(const std::string& folder,
                                                                bool& listed) {
    std::unordered_map<uint64_t, std::vector<FileStamp>> stamps;
    listed = true;
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir) {
        listed = folder.empty() || errno == ENOENT || errno == ENOTDIR;
        return stamps;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        stamps[static_cast<uint64_t>(st.st_ino)].push_back(FileStamp::FromStat(st));
    }
    ::closedir(dir);
    return stamps;
}
}  // namespace

size_t DigestCache::KeyHash::operator()(const Key& key) const {
    uint64_t h = key.inode * 0x9E3779B97F4A7C15ull;
    h ^= (key.device + (uint64_t{key.tag} << 8) + static_cast<uint64_t>(key.kind)) *
         0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
}

size_t DigestCache::BlockKeyHash::operator()(const BlockKey& key) const {
    const uint64_t h = (key.block * 0x9E3779B97F4A7C15ull) ^ (key.device * 0xC2B2AE3D27D4EB4Full);
    return static_cast<size_t>(h ^ (h >> 31));
}

size_t DigestCache::StringHash::operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
}

std::unique_ptr<DigestCache> DigestCache::Open(const std::string& path, std::string& warning) {
    return Open(path, warning, Options{});
}

std::unique_ptr<DigestCache> DigestCache::Open(const std::string& path, std::string& warning,
                                               const Options& options) {
    warning.clear();
    const auto refuse = [&](const std::string& why) -> std::unique_ptr<DigestCache> {
        warning = "pairvex-cli: cache " + path + " set aside: " + why;
        return nullptr;
    };
    if (path.empty()) {
        warning = "pairvex-cli: cache set aside: no place for it (HOME is not set)";
        return nullptr;
    }
    try {
        std::string why;
        if (!MakeParentFolders(path, why) || !PrepareFile(path, why)) return refuse(why);

        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // The object owns the connection from here, whatever happens next.
        std::unique_ptr<DigestCache> cache(new DigestCache(db, path, options));
        if (rc != SQLITE_OK) return refuse(Message(db, rc));
        sqlite3_busy_timeout(db, options.busyTimeoutMs);
        sqlite3_extended_result_codes(db, 1);

        // Look before changing anything: a file that is not ours is left untouched.
        Header header;
        int step = ReadHeader(db, header);
        if (step != SQLITE_OK) return refuse(Message(db, step));
        if (why = Refusal(header); !why.empty()) return refuse(why);
        // A database is whole pages; SQLite itself takes a file cut inside its last page
        // for whole, and would read that page's lost end as zeros.
        SqliteStatement pageSize;
        step = pageSize.Prepare(db, "PRAGMA page_size");
        if (step == SQLITE_OK) step = pageSize.Step();
        if (step != SQLITE_ROW) return refuse(Message(db, step));
        if (pageSize.Int(0) > 0 && FileBytes(path) % pageSize.Int(0) != 0)
            return refuse(std::string("file is cut short") + kLeftAsItIs);
        pageSize.Finalize();

        std::string mode;
        step = RunPatiently(db, "PRAGMA journal_mode=WAL", options.busyTimeoutMs, &mode);
        if (step != SQLITE_OK) return refuse(Message(db, step));
        if (mode != "wal")
            return refuse("cannot use a write-ahead log (journal mode " + mode + ")");
        // A commit is not waited for on disk: a crash may lose the last batches, never
        // leave a damaged file. Reads go through a memory map.
        for (const char* pragma : {"PRAGMA synchronous=NORMAL", "PRAGMA mmap_size=1073741824",
                                   "PRAGMA cache_size=-16384"}) {
            step = RunPatiently(db, pragma, options.busyTimeoutMs, nullptr);
            if (step != SQLITE_OK) return refuse(Message(db, step));
        }

        // Taking the write lock at once tells a read-only place or a lock held too long now,
        // not in the middle of a scan. Another process may have made the schema meanwhile.
        const auto refuseAsSetAside = [&] {
            warning = cache->TakeWarning();
            return nullptr;
        };
        if (!cache->Exec("BEGIN IMMEDIATE")) return refuseAsSetAside();
        step = ReadHeader(db, header);
        if (step != SQLITE_OK) return refuse(Message(db, step));
        if (why = Refusal(header); !why.empty()) return refuse(why);
        if (header.tables != 0) {
            SqliteStatement any;
            step = any.Prepare(db, "SELECT EXISTS(SELECT 1 FROM digests)");
            if (step == SQLITE_OK) step = any.Step();
            if (step != SQLITE_ROW) return refuse(Message(db, step));
            cache->m_heldRecords = any.Int(0) != 0;
        } else {
            const std::string create = std::string(kSchema) +
                                       "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                       ";PRAGMA user_version=" + std::to_string(kVersion) + ";";
            if (!cache->Exec(create.c_str())) return refuseAsSetAside();
        }
        if (!cache->Exec("COMMIT")) return refuseAsSetAside();
        if (!cache->PrepareStatements(why)) return refuse(why);
        return cache;
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
}

DigestCache::DigestCache(sqlite3* db, std::string path, const Options& options)
    : m_db(db), m_path(std::move(path)), m_options(options), m_settleNs(NowNs() - kSettleNs) {
    if (m_options.batch == 0) m_options.batch = 1;
}

DigestCache::~DigestCache() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_setAside) FlushLocked();
    }
    // Statements go before the connection.
    for (SqliteStatement* statement : {&m_readBlock, &m_insert, &m_addFolder, &m_folderId})
        statement->Finalize();
    sqlite3_close_v2(m_db);
}

bool DigestCache::PrepareStatements(std::string& why) {
    const std::pair<SqliteStatement*, const char*> statements[] = {
        {&m_readBlock,
         "SELECT inode, kind, tag, size, mtime, ctime, digest FROM digests"
         " WHERE device=?1 AND inode BETWEEN ?2 AND ?3"},
        {&m_insert,
         "INSERT OR REPLACE INTO digests(device, inode, kind, tag, size, mtime, ctime, digest,"
         " folder) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"},
        {&m_addFolder, "INSERT OR IGNORE INTO folders(path) VALUES(?1)"},
        {&m_folderId, "SELECT id FROM folders WHERE path=?1"},
    };
    for (const auto& [statement, sql] : statements) {
        const int rc = statement->Prepare(m_db, sql);
        if (rc != SQLITE_OK) {
            why = Message(m_db, rc);
            return false;
        }
    }
    return true;
}

std::string DigestCache::DefaultPath() {
    const auto under = [](std::string base, const char* rest) {
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base + rest;
    };
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return under(xdg, "/pairvex/digests.sqlite");
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return under(home, "/.cache/pairvex/digests.sqlite");
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] != '\0')
        return under(found->pw_dir, "/.cache/pairvex/digests.sqlite");
    return {};
}

bool DigestCache::TrustsTimes(const char* path) {
    struct statfs info;
    if (::statfs(path, &info) != 0) return false;
    return TrustsFileSystemType(static_cast<int64_t>(info.f_type));
}

bool DigestCache::TrustsFileSystemType(int64_t type) {
    // statfs f_type values (linux/magic.h and the file systems' own sources).
    static constexpr uint32_t kUntrusted[] = {
        0x4d44,      // FAT (msdos, vfat): 2-second times; its "change time" is the creation
        0x2011BAB0,  // exFAT: 10 ms times, no change time
        0x9660,      // ISO 9660: seconds
        0x15013346,  // UDF
        0x4244,      // HFS: seconds
        0x482b,      // HFS+: seconds
        0x73717368,  // squashfs: seconds, images swapped on the same loop device
        0xE0F5E1E2,  // EROFS: images, like squashfs
        0x28cd3d45,  // cramfs: no times
        0x7275,      // romfs: no times
        0x6969,      // NFS: attributes cached by the client, the server's clock
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2/3
        0x564c,      // NCP
        0x65735546,  // FUSE (sshfs, virtiofs, ntfs-3g...): whatever the daemon reports
        0x01021997,  // 9P
        0x73757245,  // Coda
        0x5346414F,  // AFS
        0x6B414653,  // kAFS
        0x00c36400,  // Ceph
        0x0BD00BD0,  // Lustre
        0x01161970,  // GFS2: times from the clocks of several machines
        0x7461636f,  // OCFS2: likewise
        0x786f4256,  // VirtualBox shared folders
    };
    const uint32_t value = static_cast<uint32_t>(type);
    return std::find(std::begin(kUntrusted), std::end(kUntrusted), value) == std::end(kUntrusted);
}

bool DigestCache::EntryBefore(const Entry& a, const Entry& b) {
    return std::tie(a.inode, a.kind, a.tag) < std::tie(b.inode, b.kind, b.tag);
}

std::vector<DigestCache::Entry>* DigestCache::BlockLocked(uint64_t device, uint64_t inode) {
    const BlockKey key{device, inode >> kBlockBits};
    const auto found = m_blocks.find(key);
    if (found != m_blocks.end()) return &found->second;
    // One range of the key: a block never straddles the sign bit the database sees.
    const uint64_t first = key.block << kBlockBits;
    m_readBlock.Bind(1, AsInt(device));
    m_readBlock.Bind(2, AsInt(first));
    m_readBlock.Bind(3, AsInt(first + ((uint64_t{1} << kBlockBits) - 1)));
    std::vector<Entry> entries;
    int rc;
    while ((rc = m_readBlock.Step()) == SQLITE_ROW) {
        const std::string_view digest = m_readBlock.Blob(6);
        const int64_t kind = m_readBlock.Int(1);
        if (digest.size() != 16 || (kind != 0 && kind != 1)) {
            rc = SQLITE_CORRUPT;
            break;
        }
        Entry& entry = entries.emplace_back();
        entry.inode = AsUint(m_readBlock.Int(0));
        entry.kind = static_cast<Kind>(kind);
        entry.tag = static_cast<uint32_t>(m_readBlock.Int(2));
        entry.size = m_readBlock.Int(3);
        entry.mtimeNs = m_readBlock.Int(4);
        entry.ctimeNs = m_readBlock.Int(5);
        std::memcpy(entry.digest, digest.data(), 16);
    }
    m_readBlock.Reset();
    if (rc != SQLITE_DONE) {
        if (rc == SQLITE_CORRUPT)
            SetAsideLocked(std::string("a record is damaged") + kLeftAsItIs);
        else
            Fail(rc);
        return nullptr;
    }
    if (!std::is_sorted(entries.begin(), entries.end(), EntryBefore))
        std::sort(entries.begin(), entries.end(), EntryBefore);
    return &m_blocks.emplace(key, std::move(entries)).first->second;
}

void DigestCache::UpdateBlockLocked(uint64_t device, const Entry& entry) {
    const auto found = m_blocks.find(BlockKey{device, entry.inode >> kBlockBits});
    if (found == m_blocks.end()) return;
    std::vector<Entry>& entries = found->second;
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry, EntryBefore);
    if (at != entries.end() && !EntryBefore(entry, *at))
        *at = entry;
    else
        entries.insert(at, entry);
}

DigestCache::Found DigestCache::FindLocked(const FileStamp& stamp, Kind kind, uint32_t tag,
                                           unsigned char digest[16]) {
    if (m_setAside) return Found::No;
    if (!m_pending.empty()) {
        const auto found = m_pending.find(Key{stamp.device, stamp.inode, tag, kind});
        if (found != m_pending.end()) {
            // What is pending is newer than anything written.
            if (!(found->second.stamp == stamp)) return Found::No;
            std::memcpy(digest, found->second.digest, 16);
            return Found::Yes;
        }
    }
    const auto block = m_blocks.find(BlockKey{stamp.device, stamp.inode >> kBlockBits});
    if (block == m_blocks.end()) return Found::BlockNotRead;
    const std::vector<Entry>& entries = block->second;
    Entry wanted{};
    wanted.inode = stamp.inode;
    wanted.kind = kind;
    wanted.tag = tag;
    const auto at = std::lower_bound(entries.begin(), entries.end(), wanted, EntryBefore);
    if (at == entries.end() || EntryBefore(wanted, *at)) return Found::No;
    if (at->size != stamp.size || at->mtimeNs != stamp.mtimeNs || at->ctimeNs != stamp.ctimeNs)
        return Found::No;
    std::memcpy(digest, at->digest, 16);
    return Found::Yes;
}

bool DigestCache::Lookup(const FileStamp& stamp, Kind kind, uint32_t tag,
                         unsigned char digest[16]) {
    std::lock_guard lock(m_mutex);
    return LookupLocked(stamp, kind, tag, digest);
}

bool DigestCache::LookupLocked(const FileStamp& stamp, Kind kind, uint32_t tag,
                               unsigned char digest[16]) {
    Found found = FindLocked(stamp, kind, tag, digest);
    if (found == Found::BlockNotRead && BlockLocked(stamp.device, stamp.inode))
        found = FindLocked(stamp, kind, tag, digest);
    return found == Found::Yes;
}

void DigestCache::Store(const FileStamp& stamp, Kind kind, uint32_t tag,
                        const unsigned char digest[16], std::string_view folder) {
    std::lock_guard lock(m_mutex);
    if (m_setAside || stamp.ctimeNs >= m_settleNs) return;
    uint32_t slot;
    const auto known = m_batchFolderSlots.find(folder);
    if (known != m_batchFolderSlots.end()) {
        slot = known->second;
    } else {
        slot = static_cast<uint32_t>(m_batchFolders.size());
        m_batchFolders.emplace_back(folder);
        m_batchFolderSlots.emplace(m_batchFolders.back(), slot);
    }
    Pending& record = m_pending[Key{stamp.device, stamp.inode, tag, kind}];
    record.stamp = stamp;
    std::memcpy(record.digest, digest, 16);
    record.folderSlot = slot;
    if (m_pending.size() >= m_options.batch) FlushLocked();
}

void DigestCache::Flush() {
    std::lock_guard lock(m_mutex);
    if (!m_setAside) FlushLocked();
}

bool DigestCache::FlushLocked() {
    if (m_pending.empty()) return true;
    if (!Exec("BEGIN IMMEDIATE")) return false;
    // The batch's folders get their ids inside the transaction, so a prune running at the
    // same time cannot drop a folder between its lookup and the records that name it.
    std::vector<int64_t> folderIds(m_batchFolders.size());
    for (size_t i = 0; i < m_batchFolders.size(); ++i) {
        const std::string& folder = m_batchFolders[i];
        for (SqliteStatement* statement : {&m_addFolder, &m_folderId})
            statement->BindBlob(1, folder.data(), folder.size());
        int rc = m_addFolder.Step();
        m_addFolder.Reset();
        if (rc != SQLITE_DONE) return Fail(rc);
        rc = m_folderId.Step();
        if (rc == SQLITE_ROW) folderIds[i] = m_folderId.Int(0);
        m_folderId.Reset();
        if (rc != SQLITE_ROW) return Fail(rc == SQLITE_DONE ? SQLITE_CORRUPT : rc);
    }
    // In key order: each leaf page of the table is visited once.
    std::vector<std::pair<const Key*, const Pending*>> records;
    records.reserve(m_pending.size());
    for (const auto& [key, record] : m_pending) records.emplace_back(&key, &record);
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        const Key& x = *a.first;
        const Key& y = *b.first;
        return std::make_tuple(AsInt(x.device), AsInt(x.inode), x.kind, x.tag) <
               std::make_tuple(AsInt(y.device), AsInt(y.inode), y.kind, y.tag);
    });
    for (const auto& [key, record] : records) {
        m_insert.Bind(1, AsInt(key->device));
        m_insert.Bind(2, AsInt(key->inode));
        m_insert.Bind(3, static_cast<int64_t>(key->kind));
        m_insert.Bind(4, key->tag);
        m_insert.Bind(5, record->stamp.size);
        m_insert.Bind(6, record->stamp.mtimeNs);
        m_insert.Bind(7, record->stamp.ctimeNs);
        m_insert.BindBlob(8, record->digest, 16);
        m_insert.Bind(9, folderIds[record->folderSlot]);
        const int rc = m_insert.Step();
        m_insert.Reset();
        if (rc != SQLITE_DONE) return Fail(rc);
    }
    if (!Exec("COMMIT")) return false;
    // Blocks read before now lack what was pending: from here on they are the only view.
    for (const auto& [key, record] : m_pending) {
        Entry entry{key.inode,
                    key.tag,
                    key.kind,
                    record.stamp.size,
                    record.stamp.mtimeNs,
                    record.stamp.ctimeNs,
                    {}};
        std::memcpy(entry.digest, record.digest, 16);
        UpdateBlockLocked(key.device, entry);
    }
    m_pending.clear();
    m_batchFolderSlots.clear();
    m_batchFolders.clear();
    return true;
}

bool DigestCache::Exec(const char* sql) {
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || Fail(rc);
}

bool DigestCache::Fail(int rc) {
    SetAsideLocked(Message(m_db, rc));
    return false;
}

void DigestCache::SetAsideLocked(const std::string& why) {
    if (m_setAside) return;
    m_setAside = true;
    m_warning = "pairvex-cli: cache " + m_path + " set aside: " + why;
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_pending.clear();
    m_batchFolderSlots.clear();
    m_batchFolders.clear();
    m_blocks.clear();
}

std::string DigestCache::TakeWarning() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_warning, std::string());
}

bool DigestCache::IsSetAside() const {
    std::lock_guard lock(m_mutex);
    return m_setAside;
}

void DigestCache::SetSettleTime(int64_t unixNs) {
    std::lock_guard lock(m_mutex);
    m_settleNs = unixNs;
}

bool DigestCache::GetCounts(Counts& counts) {
    std::lock_guard lock(m_mutex);
    counts = Counts{};
    if (m_setAside || !FlushLocked()) return false;
    for (const auto& [sql, value] : {std::pair{"SELECT count(*) FROM digests", &counts.records},
                                     std::pair{"SELECT count(*) FROM folders", &counts.folders}}) {
        SqliteStatement query;
        int rc = query.Prepare(m_db, sql);
        if (rc == SQLITE_OK) rc = query.Step();
        if (rc != SQLITE_ROW) return Fail(rc);
        *value = query.Int(0);
    }
    counts.bytesOnDisk = FileBytes(m_path) + FileBytes(m_path + "-wal");
    return true;
}

bool DigestCache::Prune(PruneResult& result) {
    std::lock_guard lock(m_mutex);
    result = PruneResult{};
    if (m_setAside || !FlushLocked()) return false;

    std::unordered_map<int64_t, std::string> folders;
    SqliteStatement query;
    int rc = query.Prepare(m_db, "SELECT id, path FROM folders");
    while (rc == SQLITE_OK && (rc = query.Step()) == SQLITE_ROW) {
        folders.emplace(query.Int(0), std::string(query.Blob(1)));
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE) return Fail(rc);

    // Folder by folder: each is listed once, and a record stays only if a file there has
    // its device, inode and stamp.
    std::vector<Row> dropped;
    rc = query.Prepare(m_db,
                       "SELECT folder, device, inode, kind, tag, size, mtime, ctime FROM digests"
                       " ORDER BY folder");
    int64_t current = 0;
    bool first = true;
    bool listed = true;
    std::unordered_map<uint64_t, std::vector<FileStamp>> present;
    while (rc == SQLITE_OK && (rc = query.Step()) == SQLITE_ROW) {
        rc = SQLITE_OK;
        const int64_t folder = query.Int(0);
        if (first || folder != current) {
            first = false;
            current = folder;
            const auto path = folders.find(folder);
            present = ListFolder(path == folders.end() ? std::string() : path->second, listed);
        }
        const Row row{query.Int(1), query.Int(2), query.Int(3), query.Int(4),
                      query.Int(5), query.Int(6), query.Int(7)};
        const FileStamp stamp{AsUint(row.device), AsUint(row.inode), row.size, row.mtime,
                              row.ctime};
        bool keep = !listed;
        if (const auto found = present.find(stamp.inode); !keep && found != present.end())
            keep =
                std::find(found->second.begin(), found->second.end(), stamp) != found->second.end();
        if (keep)
            ++result.kept;
        else
            dropped.push_back(row);
    }
    if (rc != SQLITE_DONE) return Fail(rc);
    query.Finalize();

    if (!Exec("BEGIN IMMEDIATE")) return false;
    // Only the record as it was read: one a scan replaced meanwhile stays.
    rc = query.Prepare(m_db,
                       "DELETE FROM digests WHERE device=?1 AND inode=?2 AND kind=?3 AND tag=?4"
                       " AND size=?5 AND mtime=?6 AND ctime=?7");
    for (size_t i = 0; rc == SQLITE_OK && i < dropped.size(); ++i) {
        const Row& row = dropped[i];
        const int64_t values[] = {row.device, row.inode, row.kind, row.tag,
                                  row.size,   row.mtime, row.ctime};
        for (int k = 0; k < 7; ++k) query.Bind(k + 1, values[k]);
        rc = query.Step();
        query.Reset();
        if (rc != SQLITE_DONE) break;
        result.dropped += sqlite3_changes(m_db);
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) return Fail(rc);
    query.Finalize();
    if (!Exec("DELETE FROM folders WHERE id NOT IN (SELECT folder FROM digests);COMMIT"))
        return false;
    if (result.dropped > 0) Compact();
    return true;
}

bool DigestCache::Clear(int64_t& removed) {
    std::lock_guard lock(m_mutex);
    removed = 0;
    if (m_setAside || !FlushLocked()) return false;
    if (!Exec("BEGIN IMMEDIATE;DELETE FROM digests")) return false;
    removed = sqlite3_changes(m_db);
    if (!Exec("DELETE FROM folders;COMMIT")) return false;
    Compact();
    return true;
}

bool DigestCache::Compact() {
    // Gives the freed pages back to the file system. Failing here loses nothing (another
    // process may be reading): the records are gone either way.
    return sqlite3_exec(m_db, "VACUUM;PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr,
                        nullptr) == SQLITE_OK;
}
