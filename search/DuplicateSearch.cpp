#include "DuplicateSearch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "CxtFileIO.h"
#include "CxtSeenFiles.h"
#include "FolderLookahead.h"
#include "FolderReader.h"
#include "HashPipeline.h"
#include "PathInfo.h"
#include "StagedSearch.h"

namespace {
struct IdentityHash {
    size_t operator()(const FolderIdentity& id) const {
        return static_cast<size_t>(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

bool Known(const FolderIdentity& id) {
    return id.device != 0 || id.inode != 0;
}

// The walk: folders depth-first, each listing whole before its entries are taken in order;
// files go to the hashing pipeline, or are hashed on this thread when there is none. Folders
// are listed ahead of it on threads of their own (FolderLookahead) when there are several.
class Walk {
public:
    Walk(const SearchRequest& request, EntryStore& store, SearchObserver& observer,
         std::stop_token stop)
        : m_request(request),
          m_store(store),
          m_observer(observer),
          m_stop(std::move(stop)),
          m_reader(store),
          m_lookUp(request.memo != nullptr && !request.memo->Empty()) {}

    DuplicateSearch::Outcome Run();

private:
    using Task = FolderLookahead::TaskRef;
    struct Frame {
        Task task;  // kept while below it is walked: the lookahead knows its ancestors by it
        uint32_t folder;
        FolderIdentity identity;
        FolderLookahead::Listing listing;
        size_t next = 0;
    };

    void WalkRoots(const std::vector<std::string>& texts);
    void WalkRoot(uint32_t root, const std::string& text);
    // Takes a folder's listing into a new frame, unless it contributes nothing.
    void Enter(const Task& task);
    // False once nothing more will be recorded.
    bool File(uint32_t folder, std::string name, const FolderLookahead::Look* look);
    void Record(HashPipeline::Job& job);
    // Listing threads besides this one: none when the system is short of handles.
    static unsigned Listers(unsigned threads);

    const SearchRequest& m_request;
    EntryStore& m_store;
    SearchObserver& m_observer;
    std::stop_token m_stop;
    FolderReader m_reader;
    // A memo worth asking: one that remembers anything (a new cache is only told).
    const bool m_lookUp;
    FolderLookahead* m_lookahead = nullptr;
    HashPipeline* m_pipeline = nullptr;
    // Files read so far: a link or hard link to one of them is not read again.
    CxtSeenFiles m_seen;
    StagedSearch* m_staged = nullptr;
    std::vector<Frame> m_frames;
    // With several folders given: every folder walked so far, so that none is walked twice.
    std::unordered_set<FolderIdentity, IdentityHash> m_walked;
    bool m_severalRoots = false;
    bool m_ended = false;  // nothing more is recorded
    int64_t m_bytes = 0;
};

unsigned Walk::Listers(unsigned threads) {
    // Only where handles are plenty: under a tight limit every one goes to the hashing.
    constexpr size_t kHandlesWanted = 128;
    if (threads < 2 || CxtFileIO::SpareHandles() < kHandlesWanted) return 0;
    // The walk's own thread lists too, while it waits for a folder being listed.
    return std::min(threads - 1, FolderLookahead::kMostThreads);
}

DuplicateSearch::Outcome Walk::Run() {
    m_store.Clear();
    std::vector<std::string> texts;
    for (const SearchRoot& root : m_request.roots)
        texts.push_back(root.folder.empty() ? std::string()
                                            : PathInfo::AbsoluteFolder(root.folder));
    m_severalRoots = texts.size() > 1;
    unsigned threads =
        m_request.threads != 0 ? m_request.threads : std::thread::hardware_concurrency();
    threads = std::clamp(threads, 1u, 64u);
    FolderLookahead::Options ahead;
    ahead.threads = Listers(threads);
    if (m_request.duplicatesOnly) {
        // Sizes and memo are looked at by the staged search itself.
        FolderLookahead lookahead(m_store, m_request, ahead);
        m_lookahead = &lookahead;
        StagedSearch staged(m_store, m_observer, m_stop, threads, m_request.filter, m_request.memo);
        m_staged = &staged;
        WalkRoots(texts);
        m_staged = nullptr;
        m_lookahead = nullptr;
        m_reader.CloseAll();
        const bool finished = !m_stop.stop_requested() && staged.Finish();
        return finished ? DuplicateSearch::Outcome::Done : DuplicateSearch::Outcome::Stopped;
    }
    std::optional<HashPipeline> pipeline;
    if (threads > 1) {
        try {
            pipeline.emplace(threads, m_store, m_stop,
                             [this](HashPipeline::Job& job) { Record(job); });
            pipeline->RememberIn(m_request.memo);
            pipeline->ReadOnceWith(&m_seen);
            m_pipeline = &*pipeline;
        } catch (const std::system_error&) {
            // No thread to be had: the walk hashes on its own.
        }
    }
    // Each file is looked at as it is listed when its size or its remembered digest decides.
    ahead.look = m_request.filter.BySize() || m_lookUp;
    ahead.recall = m_lookUp ? m_request.memo : nullptr;
    {
        FolderLookahead lookahead(m_store, m_request, ahead);
        m_lookahead = &lookahead;
        WalkRoots(texts);
        m_lookahead = nullptr;
    }
    if (m_pipeline != nullptr) {
        m_pipeline->Finish();
        const bool outOfMemory = m_pipeline->OutOfMemory();
        m_pipeline = nullptr;
        pipeline.reset();
        if (outOfMemory) return DuplicateSearch::Outcome::OutOfMemory;
    }
    m_reader.CloseAll();
    return m_stop.stop_requested() ? DuplicateSearch::Outcome::Stopped
                                   : DuplicateSearch::Outcome::Done;
}

void Walk::WalkRoots(const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size() && !m_ended; ++i) {
        if (m_stop.stop_requested()) break;
        const std::string& text = texts[i];
        // A folder given again, or inside a folder given before it, is walked already.
        bool inside = false;
        for (size_t j = 0; j < i; ++j)
            if (!texts[j].empty() && text.compare(0, texts[j].size(), texts[j]) == 0) inside = true;
        if (inside) continue;
        if (text.empty()) {
            m_observer.FolderSkipped(m_request.roots[i].folder, ENOENT);
            continue;
        }
        const uint32_t root = m_store.AddRoot(text, m_request.roots[i].reference);
        WalkRoot(root, text);
    }
}

void Walk::WalkRoot(uint32_t root, const std::string& text) {
    const uint32_t folder = m_store.AddFolder(text, EntryStore::kNoFolder, root, {});
    Enter(m_lookahead->Root(folder, root));
    while (!m_frames.empty() && !m_ended) {
        if (m_stop.stop_requested()) break;
        Frame& frame = m_frames.back();
        FolderLookahead::Listing& listing = frame.listing;
        if (frame.next == listing.items.size()) {
            m_frames.pop_back();
            continue;
        }
        const size_t at = frame.next++;
        FolderReader::Item& item = listing.items[at];
        if (item.kind != FolderReader::Kind::File) {
            // Entered when the listing says so (the filter and loops decided there).
            if (Task child = std::move(listing.folders[at])) Enter(child);
            continue;
        }
        const FolderLookahead::Look* look = listing.looks.empty() ? nullptr : &listing.looks[at];
        if (!File(frame.folder, std::move(item.name), look)) break;
    }
    m_frames.clear();
    m_lookahead->Clear();
}

void Walk::Enter(const Task& task) {
    FolderLookahead::Listing listing = m_lookahead->Take(task, m_reader);
    if (listing.outcome == FolderReader::Outcome::Skipped) return;
    if (listing.outcome == FolderReader::Outcome::Failed) {
        m_observer.FolderSkipped(m_store.FolderText(task->folder), listing.error);
        return;
    }
    const FolderIdentity& id = listing.identity;
    if (Known(id)) {
        // A folder already standing on the current path is not entered again, so a loop
        // through a link ends where it closes.
        bool again = false;
        for (const Frame& frame : m_frames)
            if (frame.identity == id) again = true;
        if (again || (m_severalRoots && !m_walked.insert(id).second)) {
            m_lookahead->Drop(listing.folders);
            return;
        }
    }
    m_frames.push_back(Frame{task, task->folder, id, std::move(listing), 0});
}

bool Walk::File(uint32_t folder, std::string name, const FolderLookahead::Look* look) {
    if (m_staged != nullptr) {
        m_staged->Add(m_reader, folder, name);
        return true;
    }
    HashPipeline::Job job;
    job.folder = folder;
    job.name = std::move(name);
    if (look != nullptr && look->found) {
        if (!m_request.filter.SizeKept(look->stamp.size)) return true;
        // A file remembered as it is now is not read.
        if (look->recalled) {
            job.done = true;
            job.hashed = true;
            job.stamp = look->stamp;
            job.size = look->stamp.size;
            std::memcpy(job.digest, look->digest, sizeof job.digest);
        }
    }
    if (m_pipeline != nullptr) {
        const bool added = job.done ? m_pipeline->AddDone(std::move(job))
                                    : m_pipeline->Add(folder, std::move(job.name));
        if (!added) m_ended = true;
        return !m_ended;
    }
    if (!job.done) {
        const auto stop = [this] { return m_stop.stop_requested(); };
        if (!HashPipeline::HashFile(m_reader, stop, job, &m_seen)) {
            m_ended = true;
            return false;
        }
        if (m_request.memo != nullptr && job.hashed)
            m_request.memo->Remember(job.stamp, DigestMemo::Kind::Whole, m_store.FolderText(folder),
                                     job.digest);
    }
    Record(job);
    return !m_ended;
}

void Walk::Record(HashPipeline::Job& job) {
    m_store.AddFile(job.folder, job.name, job.size, job.hashed ? job.digest : nullptr);
    m_store.Publish();
    if (job.changed) m_observer.FileChanged(m_store.FolderText(job.folder), job.name);
    // An unreadable size (-1) is recorded but not summed.
    if (job.size > 0) m_bytes += job.size;
    m_observer.Recorded(m_store.Count(), m_bytes);
}
}  // namespace

DuplicateSearch::Outcome DuplicateSearch::Run(const SearchRequest& request, EntryStore& store,
                                              SearchObserver& observer, std::stop_token stop) {
    try {
        Walk walk(request, store, observer, std::move(stop));
        return walk.Run();
    } catch (const std::bad_alloc&) {
        // Whatever was recorded stays; the entry that wanted the memory was not kept.
        store.Publish();
        return Outcome::OutOfMemory;
    }
}

bool DuplicateSearch::IsFolder(const std::string& path) {
    return PathInfo::IsFolder(path);
}
