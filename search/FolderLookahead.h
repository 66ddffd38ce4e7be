// The walk's folders listed ahead of it, on threads of their own.
//
// A walk's own thread would list every folder, then hand its files to others to look at
// (a second opening of the folder each time) and record them: on a tree whose digests are
// remembered, that thread alone set the pace. Here each folder is listed by whichever thread
// gets to it first, its files are looked at through the handle that listed it (their stamps,
// and the memo asked for their digests), and its subfolders are added to the store and
// queued at once, the first on top: the threads go through the tree in the order the walk
// will, a bounded number of folders ahead of it. The walk takes each listing in its turn and
// lists on its own thread a folder no other has begun, so it never waits on a queue; while
// one it wants is being listed, it lists the next ones rather than sleep.
//
// What the walk takes is decided here: what the filter leaves out (names, hidden ones, links
// to folders not followed) is no part of a listing, and a loop ends where it closes: a folder
// that is one of its own ancestors offers no subfolders. The walk may still turn a folder down (one
// walked from another folder given): Drop tells, and nothing below it is listed any more.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DigestMemo.h"
#include "EntryStore.h"
#include "FileStamp.h"
#include "FolderReader.h"
#include "SearchRequest.h"

class FolderLookahead {
public:
    // A file as its folder's lister looked at it (links followed).
    struct Look {
        bool found = false;
        int error = 0;
        FileStamp stamp;
        bool recalled = false;  // the memo gave its digest
        unsigned char digest[16] = {};
    };
    struct Task;
    using TaskRef = std::shared_ptr<Task>;
    // A folder listed: its items in order; with looks, one per item (files only filled in);
    // one subfolder to enter per item, null for a file or a folder not to enter.
    struct Listing {
        FolderReader::Outcome outcome = FolderReader::Outcome::Failed;
        int error = 0;
        FolderIdentity identity;
        std::vector<FolderReader::Item> items;
        std::vector<Look> looks;
        std::vector<TaskRef> folders;
    };
    // Listing threads at most: a few already list as fast as the system gives out listings.
    // Each keeps up to FolderReader::kKeptFolders folders open. The Windows walk lists by
    // whole paths and remembers no digests: it lists on its own thread, as it always has.
#ifdef _WIN32
    static constexpr unsigned kMostThreads = 0;
#else
    static constexpr unsigned kMostThreads = 3;
#endif

    struct Options {
        unsigned threads = 0;  // listing threads besides the walk's (0: the walk lists alone)
        bool look = false;     // look at every file
        // Asked for the whole digest of every regular file looked at that the filter keeps.
        DigestMemo* recall = nullptr;
        // How far ahead: listings done and not taken, and the items they hold.
        size_t aheadFolders = 256;
        size_t aheadItems = 16384;
    };
    // One folder to list; its state belongs to the lookahead.
    struct Task {
        uint32_t folder = 0;
        uint32_t root = 0;     // the folder given it lies in
        std::string relative;  // its path below the folder given, ending in '/' (with excludes)
        bool hasItem = false;  // listed by its parent (else a folder given, opened by its text)
        FolderReader::Item item;
        // Its parent (weak: a parent holds its subfolders); gone only once dropped.
        std::weak_ptr<Task> parent;
        FolderIdentity identity;  // once listed
        uint64_t generation = 0;  // the walk of a folder given it belongs to
        enum class State { Pending, Running, Done, Taken, Dropped } state = State::Pending;
        bool outOfMemory = false;
        Listing listing;
    };

    FolderLookahead(EntryStore& store, const SearchRequest& request, Options options);
    // Ends the threads; whatever was not taken is dropped.
    ~FolderLookahead();
    FolderLookahead(const FolderLookahead&) = delete;
    FolderLookahead& operator=(const FolderLookahead&) = delete;

    // A folder given, added to the store already: the task to take first.
    TaskRef Root(uint32_t folder, uint32_t root);
    // The task's listing, once: lists it with reader when no thread has begun it, else lists
    // the next pending ones with reader until it is done. Throws std::bad_alloc when its
    // listing ran out of memory.
    Listing Take(const TaskRef& task, FolderReader& reader);
    // Folders the walk will not enter: nothing below them is listed any more.
    void Drop(const std::vector<TaskRef>& tasks);
    // Drops every task not taken (the walk of a folder given ended).
    void Clear();
    // Listings made by Take on the walk's thread (for tests).
    size_t ListedByTake() const;

private:
    // Whether the filter leaves a file or folder out: its name, hidden, or its path below the
    // folder given (relative: its folder's, ending in '/').
    static bool LeftOut(const SearchFilter& filter, const std::string& relative,
                        const std::string& name, bool folder);
    void Run();
    // Lists a task (no lock held) and fills its listing.
    void List(FolderReader& reader, const TaskRef& task);
    // Under the lock: the task listed; queues its subfolders unless it was dropped.
    void FinishLocked(const TaskRef& task);
    void DropLocked(const TaskRef& task);
    // Under the lock: the next pending task in walk order, or null.
    TaskRef NextLocked();
    // Under the lock: lists that task, the top of the stack, with the lock let go meanwhile.
    void ListTopLocked(std::unique_lock<std::mutex>& lock, FolderReader& reader,
                       const TaskRef& task);
    // Under the lock: listings taken; wakes the listers waiting for room once half is free.
    void TakenLocked(size_t items);

    EntryStore& m_store;
    const SearchRequest& m_request;
    const Options m_options;
    uint64_t m_generation = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_work;   // listers: a task to take, room ahead, or the end
    std::condition_variable m_ready;  // the walk: a task it waits for is done
    std::vector<TaskRef> m_stack;     // pending tasks, the next in walk order on top
    size_t m_doneFolders = 0;         // done and not taken
    size_t m_doneItems = 0;
    unsigned m_idle = 0;              // listers waiting
    bool m_roomWanted = false;        // a lister waits for the walk to take listings
    const Task* m_awaited = nullptr;  // the task the walk sleeps for
    bool m_ending = false;
    size_t m_listedByTake = 0;
    std::vector<std::thread> m_threads;
};
