/*
 * Lists a walk's folders ahead of it on worker threads that share one mutex-guarded stack of
 * pending tasks, with the next folder in walk order on top. Root pushes a folder given. Each Run
 * thread takes the top task, lists it with the lock let go, and FinishLocked pushes its subfolders
 * last to first. Take hands the walk one listing: it lists the task itself while the task is still
 * pending, or lists further stack tasks while another thread finishes it. m_doneFolders and
 * m_doneItems bound how far ahead listers run, and TakenLocked or Clear lets them go on. Drop and
 * Clear mark tasks dropped, and the generation number makes FinishLocked discard listings of a
 * walk that ended.
 */
#include "FolderLookahead.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "PathInfo.h"

FolderLookahead::FolderLookahead(EntryStore& store, const SearchRequest& request, Options options)
    : m_store(store), m_request(request), m_options(options) {
    // At most kMostThreads listers, and none on Windows where it is 0; with none, every Take finds
    // its task pending and lists it on the walk's thread.
    const unsigned threads = std::min(options.threads, kMostThreads);
    m_threads.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked: the walk lists whatever none of them gets to.
    }
}

FolderLookahead::~FolderLookahead() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_ending makes every waiting lister's predicate true, and the cleared stack leaves no
        // task to start; a lister in the middle of List finishes that folder, then returns at its
        // next wait, so join can end.
        m_ending = true;
        m_stack.clear();
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

FolderLookahead::TaskRef FolderLookahead::Root(uint32_t folder, uint32_t root) {
    auto task = std::make_shared<Task>();
    task->folder = folder;
    task->root = root;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The generation is read under the lock, so a Clear that comes before this task is listed
    // makes FinishLocked drop it.
    task->generation = m_generation;
    m_stack.push_back(task);
    // Only an idle lister needs waking; a busy one looks at the stack again before it waits.
    if (m_idle > 0) m_work.notify_one();
    return task;
}

FolderLookahead::Listing FolderLookahead::Take(const TaskRef& task, FolderReader& reader) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (task->state == Task::State::Pending) {
        // No thread has begun it: listed here rather than waited for. It stays on the stack,
        // where the listers pass over it.
        task->state = Task::State::Running;
        lock.unlock();
        List(reader, task);
        lock.lock();
        ++m_listedByTake;
        // FinishLocked queues the subfolders for the listers, so they start on the level below
        // while the walk handles this one.
        FinishLocked(task);
    } else {
        // Being listed: the walk lists the next folders meanwhile rather than sleep.
        while (task->state == Task::State::Running) {
            // While listers wait for room the walk takes nothing more either, keeping the bound;
            // it sleeps until the task's lister is done.
            const TaskRef next = m_roomWanted ? nullptr : NextLocked();
            if (next == nullptr) {
                // m_awaited tells FinishLocked whose finish must wake this wait on m_ready.
                m_awaited = task.get();
                m_ready.wait(lock, [&] { return task->state != Task::State::Running; });
                m_awaited = nullptr;
                break;
            }
            // ListTopLocked lets the lock go while it lists, so the awaited task can finish
            // meanwhile; the loop checks its state again before taking another.
            ListTopLocked(lock, reader, next);
            ++m_listedByTake;
        }
    }
    // Not Done here means dropped (by Drop, or by Clear's generation change) or already taken, so
    // a second Take of one task also gets Skipped.
    if (task->state != Task::State::Done) {
        Listing dropped;  // nothing to walk, nothing to tell
        dropped.outcome = FolderReader::Outcome::Skipped;
        return dropped;
    }
    task->state = Task::State::Taken;
    Listing listing = std::move(task->listing);
    // The moved-from listing is reset so the task holds nothing more.
    task->listing = Listing();
    // Room is freed before an out-of-memory listing throws, so the counters stay in step either
    // way.
    TakenLocked(listing.items.size());
    if (task->outOfMemory) throw std::bad_alloc();
    return listing;
}

void FolderLookahead::Drop(const std::vector<TaskRef>& tasks) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const TaskRef& task : tasks)
        if (task != nullptr) DropLocked(task);
}

void FolderLookahead::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tasks of the walk that ended are let go: those being listed are dropped once listed.
    ++m_generation;
    m_stack.clear();
    // Listings done and not taken no longer count against the bound.
    m_doneFolders = 0;
    m_doneItems = 0;
    if (m_roomWanted) {
        m_roomWanted = false;
        m_work.notify_all();
    }
}

size_t FolderLookahead::ListedByTake() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listedByTake;
}

bool FolderLookahead::LeftOut(const SearchFilter& filter, const std::string& relative,
                              const std::string& name, bool folder) {
    // A hidden entry is judged by its name alone (a leading '.'), at any depth.
    if (filter.skipHidden && !name.empty() && name[0] == '.') return true;
    if (filter.excludes.empty()) return false;
    // relative ends in '/', so relative "sub/" and name "x.tmp" give "sub/x.tmp", the form
    // GlobPattern::Matches reads.
    const std::string path = relative + name;
    for (const GlobPattern& pattern : filter.excludes)
        if (pattern.Matches(path, folder)) return true;
    return false;
}

void FolderLookahead::Run() {
    // Each lister has its own reader, so no reader is shared between threads.
    FolderReader reader(m_store);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Counted as idle while it waits, so Root and FinishLocked know to notify.
        ++m_idle;
        TaskRef task;
        m_work.wait(lock, [&] {
            if (m_ending) return true;
            // While room is wanted no lister takes a task, and the task stays on the stack.
            if (m_roomWanted) return false;
            task = NextLocked();
            return task != nullptr;
        });
        --m_idle;
        if (m_ending) return;
        // Checked after a task is found and before it is popped: with aheadFolders 256, the lister
        // that finds 256 listings waiting stops every lister until TakenLocked brings the count
        // down to 128 folders and at most aheadItems/2 items.
        if (m_doneFolders >= m_options.aheadFolders || m_doneItems >= m_options.aheadItems) {
            // Far enough ahead: on again once the walk has taken half of it.
            m_roomWanted = true;
            continue;
        }
        ListTopLocked(lock, reader, task);
    }
}

void FolderLookahead::ListTopLocked(std::unique_lock<std::mutex>& lock, FolderReader& reader,
                                    const TaskRef& task) {
    // Running is set before the pop and the unlock, so a Take of this task lists others or waits
    // rather than listing it twice. The caller has held the lock since NextLocked returned this
    // task, so it is still the top.
    task->state = Task::State::Running;
    m_stack.pop_back();
    lock.unlock();
    List(reader, task);
    lock.lock();
    FinishLocked(task);
}

FolderLookahead::TaskRef FolderLookahead::NextLocked() {
    while (!m_stack.empty() && m_stack.back()->state != Task::State::Pending) m_stack.pop_back();
    return m_stack.empty() ? nullptr : m_stack.back();
}

void FolderLookahead::TakenLocked(size_t items) {
    // Clamped at zero: Clear zeroes the counters while older listings may still be taken or
    // dropped.
    if (m_doneFolders > 0) --m_doneFolders;
    m_doneItems -= std::min(m_doneItems, items);
    // Listers go on only once half the bound is free: with aheadFolders 256 and aheadItems 16384,
    // that means at most 128 folders and 8192 items, so each wake-up leaves a batch of room.
    if (m_roomWanted && m_doneFolders <= m_options.aheadFolders / 2 &&
        m_doneItems <= m_options.aheadItems / 2) {
        m_roomWanted = false;
        m_work.notify_all();
    }
}

void FolderLookahead::List(FolderReader& reader, const TaskRef& task) {
    Listing& out = task->listing;
    try {
        FolderReader::Listing listed;
        // A folder given has no item, and null is passed for it.
        out.outcome =
            reader.List(task->folder, task->hasItem ? &task->item : nullptr, listed, out.error);
        // A failed or skipped folder keeps only its outcome and error, with no items and no
        // subfolders.
        if (out.outcome != FolderReader::Outcome::Listed) return;
        out.identity = listed.identity;
        out.items = std::move(listed.items);
        m_store.SetFolderId(task->folder, out.identity);
        // One of its own ancestors: the loop ends here (the walk turns it down).
        bool loop = false;
        // Each ancestor's identity was set before its subfolders' tasks existed, so it is known
        // here; the check runs only for a nonzero identity.
        if (out.identity.device != 0 || out.identity.inode != 0) {
            for (TaskRef up = task->parent.lock(); up != nullptr && !loop; up = up->parent.lock())
                loop = up->identity == out.identity;
        }
        task->identity = out.identity;
        const SearchFilter& filter = m_request.filter;
        const std::string_view text = m_store.FolderText(task->folder);
        // Only what the walk takes stays: files kept, subfolders to enter.
        size_t kept = 0;
        for (size_t i = 0; i < out.items.size(); ++i) {
            FolderReader::Item& item = out.items[i];
            const bool file = item.kind == FolderReader::Kind::File;
            // Compaction in place keeps the items in their order. Only folders are turned down for
            // a loop or an unfollowed link; the files of such a folder are kept.
            if (LeftOut(filter, task->relative, item.name, !file)) continue;
            if (!file &&
                (loop || (item.kind == FolderReader::Kind::FolderLink && !m_request.followLinks)))
                continue;
            if (kept != i) out.items[kept] = std::move(item);
            ++kept;
        }
        out.items.resize(kept);
        // looks and folders run parallel to items, index for index.
        if (m_options.look) out.looks.resize(kept);
        out.folders.resize(kept);
        // The memo is asked once for the folder's files.
        std::vector<DigestMemo::Query> queries;
        std::vector<size_t> asked;  // the look of each query
        for (size_t i = 0; i < kept; ++i) {
            const FolderReader::Item& item = out.items[i];
            if (item.kind == FolderReader::Kind::File) {
                if (!m_options.look) continue;
                Look& look = out.looks[i];
                look.found = reader.Stat(task->folder, item.name, look.stamp, look.error);
                if (look.found && look.stamp.regular && m_options.recall != nullptr &&
                    filter.SizeKept(look.stamp.size)) {
                    // Each query points into looks, which is not resized after this, so the
                    // pointers stay valid through RecallAll.
                    queries.push_back({&look.stamp, look.digest, false});
                    asked.push_back(i);
                }
                continue;
            }
            auto child = std::make_shared<Task>();
            // The child's text is the parent's text plus the name and the separator: "src/" and
            // "lib" give "src/lib/" where the separator is '/'.
            std::string childText(text);
            childText += item.name;
            childText += PathInfo::kSeparator;
            child->folder = m_store.AddFolder(childText, task->folder, task->root, {});
            child->root = task->root;
            // relative is read only for exclude patterns, so it is built only when there are some.
            if (!filter.excludes.empty()) child->relative = task->relative + item.name + '/';
            child->hasItem = true;
            child->item = item;
            // A weak link, so a child does not keep its parent alive; the loop check above climbs
            // these links.
            child->parent = task;
            child->generation = task->generation;
            out.folders[i] = std::move(child);
        }
        if (!queries.empty()) {
            // One call covers all of the folder's files; each found flag is copied back to its
            // look through asked.
            m_options.recall->RecallAll(queries.data(), queries.size(), DigestMemo::Kind::Whole,
                                        text);
            for (size_t q = 0; q < queries.size(); ++q)
                out.looks[asked[q]].recalled = queries[q].found;
        }
    } catch (const std::bad_alloc&) {
        // A fresh listing has outcome Failed and no items; Take throws std::bad_alloc for it on
        // the walk's thread.
        out = Listing();
        task->outOfMemory = true;
    }
}

void FolderLookahead::FinishLocked(const TaskRef& task) {
    // Dropped while running, or part of a walk that ended: its listing and the subfolder tasks in
    // it are let go and never queued.
    if (task->state == Task::State::Dropped || task->generation != m_generation) {
        task->state = Task::State::Dropped;
        task->listing = Listing();
        if (m_awaited == task.get()) m_ready.notify_one();
        return;
    }
    task->state = Task::State::Done;
    // A done listing counts against the bound until it is taken or dropped.
    ++m_doneFolders;
    m_doneItems += task->listing.items.size();
    // The first subfolder on top: the next the walk will enter.
    bool queued = false;
    const std::vector<TaskRef>& folders = task->listing.folders;
    try {
        // Pushed last to first so the first subfolder ends on top: folders [a, null, b] push b
        // then a, and a is listed next.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            if (*it == nullptr) continue;
            m_stack.push_back(*it);
            queued = true;
        }
    } catch (const std::bad_alloc&) {
        // Not queued: the walk lists them itself when it gets to them.
    }
    // Each finish wakes at most one more lister.
    if (queued && m_idle > 0 && !m_roomWanted) m_work.notify_one();
    if (m_awaited == task.get()) m_ready.notify_one();
}

void FolderLookahead::DropLocked(const TaskRef& first) {
    // An explicit vector, not recursion, walks the dropped subtree, so a deep tree needs no deep
    // call stack.
    std::vector<TaskRef> tasks{first};
    while (!tasks.empty()) {
        const TaskRef task = std::move(tasks.back());
        tasks.pop_back();
        switch (task->state) {
            case Task::State::Pending:
            case Task::State::Running:
                // Left on the stack, or let go once its lister is done.
                task->state = Task::State::Dropped;
                break;
            case Task::State::Done:
                task->state = Task::State::Dropped;
                // Its subfolders are dropped too, listed or not; the nulls are files or folders
                // not entered.
                for (const TaskRef& child : task->listing.folders)
                    if (child != nullptr) tasks.push_back(child);
                // Dropping a done listing frees its room as a take would.
                TakenLocked(task->listing.items.size());
                task->listing = Listing();
                break;
            case Task::State::Taken:
            // A taken task's subfolders are left alone; they are dropped only when passed to Drop
            // themselves.
            case Task::State::Dropped:
                break;
        }
    }
}
