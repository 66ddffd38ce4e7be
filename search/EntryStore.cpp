/*
 * Builds and reads the store's flat records. Files and folders go into chunked arrays, and their
 * texts go into one shared text store. A file added with a digest gets its group from the
 * duplicate index at once. An unread file is added first, filled in later by SetResult or
 * CopyResult, and grouped by AssignGroups in position order. Until its result arrives, an unread
 * file's digest slot holds its device and inode. One lock serializes text appends, because folders
 * arrive from several threads.
 */
#include "EntryStore.h"

#include <cstring>
#include <new>

#include "PathInfo.h"

// Every container draws on m_budget. Members are initialised in declaration order, which puts
// m_budget first, so it exists before anything takes a block from it.
EntryStore::EntryStore(size_t memoryLimit)
    : m_budget(memoryLimit),
      m_records(m_budget),
      m_folders(m_budget),
      m_texts(m_budget),
      m_index(*this, m_budget) {}

EntryStore::~EntryStore() {
    Clear();
}

uint32_t EntryStore::AddRoot(std::string_view text, bool reference) {
    m_roots.push_back(Root{std::string(text), reference});
    return static_cast<uint32_t>(m_roots.size() - 1);
}

uint32_t EntryStore::AddFolder(std::string_view text, uint32_t parent, uint32_t root, FolderId id) {
    const std::lock_guard<std::mutex> lock(m_textLock);
    // kNoFolder marks a missing parent, so no folder may take that number. Running out of numbers
    // is reported the same way as running out of memory.
    if (m_folders.Size() >= kNoFolder) throw std::bad_alloc();
    FolderRecord record{};
    record.text = m_texts.Add(text);
    record.id = id;
    record.parent = parent;
    record.root = root;
    // The name is the last part between separators.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == PathInfo::kSeparator) --end;
    // Example: "/a/bc/" skips the trailing '/' to end 5, then walks back to start 3, so the name
    // is "bc". A text made only of separators gives an empty name at 0.
    size_t start = end;
    while (start > 0 && text[start - 1] != PathInfo::kSeparator) --start;
    record.nameStart = static_cast<uint32_t>(start);
    record.nameEnd = static_cast<uint32_t>(end);
    m_folders.Append(record);
    return static_cast<uint32_t>(m_folders.Size() - 1);
}

EntryStore::Record& EntryStore::NewRecord(uint32_t folder, std::string_view name, int64_t size) {
    // Group ids are 32-bit positions.
    if (m_records.Size() >= static_cast<size_t>(INT32_MAX)) throw std::bad_alloc();
    Record record{};
    {
        // Only the text append is locked. Records are appended only by the search's thread, but
        // folder texts may be added at the same time from others.
        const std::lock_guard<std::mutex> lock(m_textLock);
        record.name = m_texts.Add(name);
    }
    record.size = size;
    record.folder = folder;
    return m_records.Append(record);
}

size_t EntryStore::AddFile(uint32_t folder, std::string_view name, int64_t size,
                           const unsigned char* digest) {
    Record& record = NewRecord(folder, name, size);
    const size_t position = m_records.Size() - 1;
    // A file that could not be read is kept as kFailed and never enters the index.
    if (digest == nullptr) {
        record.groupId = kFailed;
        return position;
    }
    std::memcpy(record.digest, digest, sizeof record.digest);
    record.groupId = kUngrouped;
    // The digest is already in place, because FindOrInsert is given only the position.
    try {
        record.groupId = m_index.FindOrInsert(static_cast<int32_t>(position));
    } catch (...) {
        // Without a group the file cannot be shown truly: it is not kept.
        m_records.DropLast();
        // Dropping the record first puts Added() back where it was before the call, so the caller
        // sees a clean failure.
        throw;
    }
    return position;
}

size_t EntryStore::AddUnread(uint32_t folder, std::string_view name, int64_t size) {
    NewRecord(folder, name, size).groupId = kUnread;
    return m_records.Size() - 1;
}

// Used on unread entries. It overwrites the noted identity in the digest slot, or zeroes it on
// failure, and the group stays pending until AssignGroups.
void EntryStore::SetResult(size_t position, int64_t size, const unsigned char* digest) {
    Record& record = m_records[position];
    record.size = size;
    if (digest == nullptr) {
        record.groupId = kFailed;
        std::memset(record.digest, 0, sizeof record.digest);
        return;
    }
    std::memcpy(record.digest, digest, sizeof record.digest);
    record.groupId = kUngrouped;
}

void EntryStore::CopyResult(size_t to, size_t from) {
    const Record& source = m_records[from];
    Record& target = m_records[to];
    target.size = source.size;
    std::memcpy(target.digest, source.digest, sizeof target.digest);
    // A read source leaves the target kUngrouped, so AssignGroups looks the target up in its own
    // place in position order. A negative state (failed, unread or ungrouped) is copied as it is.
    target.groupId = source.groupId >= 0 ? kUngrouped : source.groupId;
}

// The device goes into bytes 0 to 7 and the inode into bytes 8 to 15, in the machine's byte order.
// SetResult or CopyResult overwrites both later.
void EntryStore::NoteIdentity(size_t position, uint64_t device, uint64_t inode) {
    Record& record = m_records[position];
    std::memcpy(record.digest, &device, 8);
    std::memcpy(record.digest + 8, &inode, 8);
}

void EntryStore::NotedIdentity(size_t position, uint64_t& device, uint64_t& inode) const {
    const Record& record = m_records[position];
    std::memcpy(&device, record.digest, 8);
    std::memcpy(&inode, record.digest + 8, 8);
}

void EntryStore::AssignGroups(size_t from) {
    // Only kUngrouped records are looked up; failed, unread and already grouped ones are skipped.
    // Ascending order groups files as if they had been added one by one.
    for (size_t i = from; i < m_records.Size(); ++i) {
        Record& record = m_records[i];
        if (record.groupId == kUngrouped)
            record.groupId = m_index.FindOrInsert(static_cast<int32_t>(i));
    }
}

void EntryStore::Clear() {
    // The published count drops to zero before anything is freed, so Count() never offers
    // positions whose memory is gone.
    m_published.store(0, std::memory_order_release);
    m_index.Clear();
    m_records.Clear();
    m_folders.Clear();
    m_texts.Clear();
    m_roots.clear();
}

const unsigned char* EntryStore::Digest(size_t position) const {
    const Record& record = m_records[position];
    // Any negative state hides the slot, so a noted device and inode is never handed out as a
    // digest.
    return record.groupId >= 0 ? record.digest : nullptr;
}

FileEntry EntryStore::Entry(size_t position) const {
    const Record& record = m_records[position];
    const FolderRecord& folder = m_folders[record.folder];
    FileEntry entry;
    // Failed, unread and ungrouped all show as -1.
    entry.groupId = record.groupId >= 0 ? record.groupId : -1;
    entry.folder = m_texts.Get(folder.text);
    entry.fileName = m_texts.Get(record.name);
    entry.size = record.size;
    entry.digest = record.groupId >= 0 ? record.digest : nullptr;
    // A root number outside the roots list counts as not a reference.
    entry.reference = folder.root < m_roots.size() && m_roots[folder.root].reference;
    return entry;
}

std::string_view EntryStore::FolderText(uint32_t folder) const {
    return m_texts.Get(m_folders[folder].text);
}

std::string_view EntryStore::FolderName(uint32_t folder) const {
    const FolderRecord& record = m_folders[folder];
    // Cuts the text with the offsets AddFolder found in that same text.
    return FolderText(folder).substr(record.nameStart, record.nameEnd - record.nameStart);
}

size_t EntryStore::HeldBytes() const {
    return m_records.HeldBytes() + m_folders.HeldBytes() + m_texts.HeldBytes() +
           m_index.HeldBytes();
}
