// Every file a search met, kept as data: the digest as its 16 bytes, each folder's text once
// for all its files, names one after another behind their lengths. About 40 bytes a file
// besides its name, where three strings per file took over 250.
//
// One thread (the search's) adds files; entries below Count() are final and may be read from
// any thread while it goes on: records and texts live in chunks that never move, and Publish()
// makes the entries added so far visible with release order. Folders may be added from any
// thread (the walk lists folders ahead of itself on several): a folder's number is given to
// other threads through a lock or a publication, never read before. Every block comes from the
// store's MemoryBudget: when none can be had, the call that wanted it throws std::bad_alloc
// and everything published stays as it was.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ChunkedArray.h"
#include "DuplicateIndex.h"
#include "FileEntry.h"
#include "FolderMap.h"
#include "MemoryBudget.h"
#include "TextStore.h"

class EntryStore : public FolderMap {
public:
    // A folder's place on its device (device and inode, or volume and file index), as the
    // walk saw it; zero when the system gave none.
    using FolderId = FolderIdentity;
    static constexpr uint32_t kNoFolder = FolderMap::kNone;

    explicit EntryStore(size_t memoryLimit = MemoryBudget::kUnlimited);
    ~EntryStore() override;
    EntryStore(const EntryStore&) = delete;
    EntryStore& operator=(const EntryStore&) = delete;

    // Writer side --------------------------------------------------------------------------
    // A folder given to the search; its folders carry its number.
    uint32_t AddRoot(std::string_view text, bool reference);
    // A folder: its full text (ending in the separator), the folder holding it (kNoFolder for
    // a root's own), the root it belongs to and where its name starts in the text. Any thread.
    uint32_t AddFolder(std::string_view text, uint32_t parent, uint32_t root, FolderId id);
    // The identity a folder turned out to have once opened (before any of its files or folders
    // is added), by the thread that listed it.
    void SetFolderId(uint32_t folder, FolderId id) { m_folders[folder].id = id; }
    // A hashed file, or a failed one (digest nullptr): its group id is decided now, in the
    // order files are added. Returns its position.
    size_t AddFile(uint32_t folder, std::string_view name, int64_t size,
                   const unsigned char* digest);
    // A file whose content is not read yet: it has no group until SetResult and AssignGroups.
    size_t AddUnread(uint32_t folder, std::string_view name, int64_t size);
    // The size of an unread file, once looked at.
    void SetSize(size_t position, int64_t size) { m_records[position].size = size; }
    // The outcome of reading an unread file (digest nullptr: failed).
    void SetResult(size_t position, int64_t size, const unsigned char* digest);
    // Gives an entry the outcome another one read (another path to the same file).
    void CopyResult(size_t to, size_t from);
    // Which file an unread entry is (device and inode, links followed), noted by the walk in
    // the place its digest will take: no memory of its own. Read back until SetResult.
    void NoteIdentity(size_t position, uint64_t device, uint64_t inode);
    void NotedIdentity(size_t position, uint64_t& device, uint64_t& inode) const;
    // Gives every file read since `from` its group, in position order.
    void AssignGroups(size_t from);
    // Every file added so far, published or not (the writer's count).
    size_t Added() const { return m_records.Size(); }
    // Makes every file added so far visible to readers.
    void Publish() { m_published.store(m_records.Size(), std::memory_order_release); }
    // Gives everything back. No reader may be looking.
    void Clear();

    // Reader side (any thread, positions below Count()) -----------------------------------
    size_t Count() const { return m_published.load(std::memory_order_acquire); }
    FileEntry Entry(size_t position) const;
    int32_t GroupId(size_t position) const { return m_records[position].groupId; }
    int64_t Size(size_t position) const { return m_records[position].size; }
    // Nullptr when the file failed or was not read.
    const unsigned char* Digest(size_t position) const;
    bool Read(size_t position) const { return m_records[position].groupId != kUnread; }
    uint32_t FolderOf(size_t position) const { return m_records[position].folder; }
    std::string_view FileName(size_t position) const {
        return m_texts.Get(m_records[position].name);
    }

    // Folders and roots (the writer's thread, or any thread once the search has ended).
    size_t FolderCount() const { return m_folders.Size(); }
    std::string_view FolderText(uint32_t folder) const;
    // The folder's own name: the text's last part, without separators.
    std::string_view FolderName(uint32_t folder) const;
    uint32_t FolderParent(uint32_t folder) const { return m_folders[folder].parent; }
    uint32_t FolderRoot(uint32_t folder) const { return m_folders[folder].root; }
    FolderId FolderIdOf(uint32_t folder) const { return m_folders[folder].id; }

    // FolderMap, for the platform's folder reader.
    std::string_view Text(uint32_t folder) const override { return FolderText(folder); }
    std::string_view Name(uint32_t folder) const override { return FolderName(folder); }
    uint32_t Parent(uint32_t folder) const override { return FolderParent(folder); }
    FolderIdentity Identity(uint32_t folder) const override { return FolderIdOf(folder); }
    size_t RootCount() const { return m_roots.size(); }
    std::string_view RootText(uint32_t root) const { return m_roots[root].text; }
    bool RootIsReference(uint32_t root) const { return m_roots[root].reference; }

    const DuplicateIndex& Index() const { return m_index; }
    // Bytes the store holds (records, texts, folders, index), for the memory benchmark.
    size_t HeldBytes() const;
    const MemoryBudget& Budget() const { return m_budget; }
    // The most the store may hold from now on; what it holds already stays.
    void SetMemoryLimit(size_t bytes) { m_budget.SetLimit(bytes); }

private:
    static constexpr int32_t kFailed = -1;
    static constexpr int32_t kUnread = -2;
    static constexpr int32_t kUngrouped = -3;  // read, group not yet assigned

    struct Record {
        unsigned char digest[16];
        int64_t size;
        uint64_t name;  // TextStore reference
        int32_t groupId;
        uint32_t folder;
    };
    struct FolderRecord {
        uint64_t text;  // TextStore reference
        FolderId id;
        uint32_t parent;
        uint32_t root;
        uint32_t nameStart;
        uint32_t nameEnd;
    };
    struct Root {
        std::string text;
        bool reference;
    };
    friend class DuplicateIndex;
    const unsigned char* RawDigest(size_t position) const { return m_records[position].digest; }
    Record& NewRecord(uint32_t folder, std::string_view name, int64_t size);

    MemoryBudget m_budget;
    ChunkedArray<Record, 14> m_records;
    ChunkedArray<FolderRecord, 10> m_folders;
    TextStore m_texts;
    // Folders are added from several threads: every text is added under it (uncontended
    // for files, which only the search's thread adds).
    std::mutex m_textLock;
    DuplicateIndex m_index;
    std::vector<Root> m_roots;
    std::atomic<size_t> m_published{0};
};
