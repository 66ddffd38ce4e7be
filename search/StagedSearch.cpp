/*
 * Finds what can be a duplicate while reading as little as it can, in stages: the walk adds every
 * file unread, LookAtAll stats them (unless the walk already did so to filter by size),
 * SharedSizes keeps the files whose size another file shares and folds extra paths to one file
 * into followers, ReadEnds hashes each large candidate's first and last blocks, KeepShared drops
 * candidates left alone, and ReadWhole hashes the rest through a HashPipeline. Digests remembered
 * in the memo stand in for reads at both stages. Each candidate's result is copied to its
 * followers by Spread. Finish runs the stages in that order, skipping the later ones once a stop
 * is seen, and always assigns groups and publishes the store.
 */
#include "StagedSearch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "CxtFileIO.h"
#include "CxtHashMD5.h"
#include "FolderReader.h"
#include "HashPipeline.h"

// Lookups are made only when the memo has something in it; an empty or absent memo still receives
// every digest read.
StagedSearch::StagedSearch(EntryStore& store, SearchObserver& observer, std::stop_token stop,
                           unsigned threads, const SearchFilter& filter, DigestMemo* memo)
    : m_store(store),
      m_observer(observer),
      m_stop(std::move(stop)),
      m_threads(threads),
      m_filter(filter),
      m_memo(memo),
      m_lookUp(memo != nullptr && !memo->Empty()) {}

// Adds a file unread; with a size filter it is stat'ed now, so that a file outside the sizes is
// never added to the store.
void StagedSearch::Add(FolderReader& reader, uint32_t folder, std::string_view name) {
    // Without a size filter nothing needs the size yet, and the stat is left to LookAtAll, which
    // spreads it over threads.
    if (!m_filter.BySize()) {
        // Looked at after the walk, on every thread (LookAtAll).
        m_store.AddUnread(folder, name, 0);
        return;
    }
    Look look;
    look.found = reader.Stat(folder, name, look.stamp, look.error);
    if (look.found && !m_filter.SizeKept(look.stamp.size)) return;
    const size_t position = m_store.AddUnread(folder, name, 0);
    // Only regular files can have a remembered digest, since only they are ever read.
    if (look.found && look.stamp.regular) Recall(position, look);
    Note(position, look);
}

// Fills look.known from the memo, keyed by the file's stamp and its folder's text; both the whole
// and the ends digest are asked for, as either may spare a read.
void StagedSearch::Recall(size_t position, Look& look) const {
    if (!m_lookUp) return;
    const std::string_view text = m_store.FolderText(m_store.FolderOf(position));
    Remembered& known = look.known;
    known.whole = m_memo->Recall(look.stamp, DigestMemo::Kind::Whole, text, known.wholeDigest);
    known.ends = m_memo->Recall(look.stamp, DigestMemo::Kind::Ends, text, known.endsDigest);
}

// Turns a look into the file's entry; run only on the search's thread, as it adds to m_bytes and
// m_remembered.
void StagedSearch::Note(size_t position, const Look& look) {
    if (!look.found) {
        // Nothing to open behind it (a dangling link): failed, its size unknown.
        m_store.SetResult(position, -1, nullptr);
        return;
    }
    const FileStamp& stamp = look.stamp;
    // Only positive sizes are counted, so a failed file's -1 takes nothing off the total told to
    // the observer.
    if (stamp.size > 0) m_bytes += stamp.size;
    if (!stamp.regular) {
        // A FIFO, a device, a socket: it never opens for reading.
        m_store.SetResult(position, stamp.size, nullptr);
        return;
    }
    m_store.SetSize(position, stamp.size);
    m_store.NoteIdentity(position, stamp.device, stamp.inode);
    // Kept by position so that ReadEnds and ReadWhole can use a remembered digest in place of a
    // read.
    if (look.known.whole || look.known.ends)
        m_remembered.emplace(static_cast<uint32_t>(position), look.known);
}

// False when a stop came between batches; bad_alloc from any thread is thrown again here.
bool StagedSearch::LookAtAll() {
    if (m_filter.BySize()) return true;  // the walk looked
    // A batch at a time, so that the looks held stay few whatever the number of files;
    // each thread takes runs of neighbours (mostly one folder, whose handle its reader keeps).
    constexpr size_t kBatch = 16384;
    constexpr size_t kRun = 64;
    const size_t count = m_store.Added();
    std::vector<Look> looks;
    for (size_t from = 0; from < count; from += kBatch) {
        if (m_stop.stop_requested()) return false;
        const size_t n = std::min(kBatch, count - from);
        looks.assign(n, Look{});
        // The next index to claim: each thread takes kRun positions at a time, so every look is
        // written by exactly one thread.
        std::atomic<size_t> next{0};
        std::atomic<bool> outOfMemory{false};
        const auto work = [&] {
            try {
                FolderReader reader(m_store);
                // The claim comes before the check, so a thread may push next past n; that ends
                // every thread's loop.
                for (size_t run; (run = next.fetch_add(kRun)) < n;) {
                    for (size_t i = run; i < std::min(n, run + kRun); ++i) {
                        const size_t position = from + i;
                        Look& look = looks[i];
                        look.found =
                            reader.Stat(m_store.FolderOf(position), m_store.FileName(position),
                                        look.stamp, look.error);
                        if (look.found && look.stamp.regular) Recall(position, look);
                    }
                }
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
                // Setting next to n makes the other threads stop at their next claim instead of
                // finishing the batch.
                next = n;
            }
        };
        std::vector<std::thread> helpers;
        const size_t threads = std::clamp(m_threads, 1u, 64u);
        try {
            // A helper is started only while it would have a run of its own: with n = 100 and kRun
            // = 64, i = 1 starts one helper (64 < 100) and i = 2 stops (128 is not below 100).
            for (size_t i = 1; i < threads && i * kRun < n; ++i) helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads: this one does the rest.
        }
        work();
        for (std::thread& helper : helpers) helper.join();
        // Thrown here on the search's thread, after every helper has joined, so no thread still
        // writes into looks.
        if (outOfMemory) throw std::bad_alloc();
        // Noted serially and in position order, after the threads: Note changes shared state that
        // the workers never touch.
        for (size_t i = 0; i < n; ++i) Note(from + i, looks[i]);
    }
    return true;
}

void StagedSearch::Tell(int stage, uint64_t filesDone, uint64_t files, uint64_t bytesDone,
                        uint64_t bytes) {
    SearchObserver::Reading reading;
    reading.stage = stage;
    reading.filesDone = filesDone;
    reading.files = files;
    reading.bytesDone = bytesDone;
    reading.bytes = bytes;
    m_observer.Read(reading);
}

// Returns one candidate per file among the unread files whose size at least two paths share; the
// extra paths to a file go into m_followers as (follower, leader) pairs.
std::vector<StagedSearch::Candidate> StagedSearch::SharedSizes() {
    struct Sized {
        int64_t size;
        uint32_t position;
    };
    std::vector<Sized> sized;
    const size_t count = m_store.Added();
    // Files that already have a result (failed, not regular) take no part.
    for (size_t i = 0; i < count; ++i)
        if (!m_store.Read(i)) sized.push_back(Sized{m_store.Size(i), static_cast<uint32_t>(i)});
    std::sort(sized.begin(), sized.end(), [](const Sized& a, const Sized& b) {
        return a.size != b.size ? a.size < b.size : a.position < b.position;
    });
    // The paths of the sizes two paths share, with the file each leads to.
    std::vector<Candidate> paths;
    for (size_t first = 0; first < sized.size();) {
        size_t last = first + 1;
        while (last < sized.size() && sized[last].size == sized[first].size) ++last;
        // A size met once cannot be a duplicate: for sizes 10, 10 and 20, only the two paths of
        // size 10 go on.
        if (last - first >= 2) {
            for (size_t i = first; i < last; ++i) {
                Candidate path{};
                path.size = sized[i].size;
                path.position = sized[i].position;
                path.paths = 1;
                // The identity noted by Note lets two paths to one file (a hard link, a link) be
                // folded below.
                m_store.NotedIdentity(path.position, path.device, path.inode);
                paths.push_back(path);
            }
        }
        first = last;
    }
    // Frees the sized list before the candidate lists grow.
    std::vector<Sized>().swap(sized);
    // One candidate per file: paths to one file (hard links, links to it) are read once.
    std::sort(paths.begin(), paths.end(), [](const Candidate& a, const Candidate& b) {
        if (a.size != b.size) return a.size < b.size;
        if (a.device != b.device) return a.device < b.device;
        if (a.inode != b.inode) return a.inode < b.inode;
        return a.position < b.position;
    });
    std::vector<Candidate> files;
    for (const Candidate& path : paths) {
        // Without an identity (a system that gave none) a path is a file of its own.
        if (!files.empty() && path.inode != 0 && files.back().size == path.size &&
            files.back().device == path.device && files.back().inode == path.inode) {
            ++files.back().paths;
            // The follower takes no read of its own; Spread copies its leader's result to it once
            // the leader has one.
            m_followers.emplace_back(path.position, files.back().position);
            continue;
        }
        files.push_back(path);
    }
    // Sorted by leader so that Spread can find a leader's followers with lower_bound.
    std::sort(m_followers.begin(), m_followers.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return files;
}

// Groups candidates by size and ends digest and keeps each group of two or more; a lone file with
// several paths is kept too, as its paths are duplicates of each other. Candidates whose ends were
// not read share the same ends value, so they group by size alone.
void StagedSearch::KeepShared(std::vector<Candidate>& candidates) {
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.size != b.size) return a.size < b.size;
        const int ends = std::memcmp(a.ends, b.ends, sizeof a.ends);
        return ends != 0 ? ends < 0 : a.position < b.position;
    });
    const auto same = [](const Candidate& a, const Candidate& b) {
        return a.size == b.size && std::memcmp(a.ends, b.ends, sizeof a.ends) == 0;
    };
    std::vector<Candidate> kept;
    for (size_t first = 0; first < candidates.size();) {
        size_t last = first + 1;
        while (last < candidates.size() && same(candidates[first], candidates[last])) ++last;
        for (size_t i = first; i < last; ++i)
            if (last - first >= 2 || candidates[i].paths >= 2) kept.push_back(candidates[i]);
        first = last;
    }
    candidates.swap(kept);
}

// Hashes the first and last block of each candidate that needs it, on several threads, marking
// those that fail; false on a stop, bad_alloc rethrown after the threads end.
bool StagedSearch::ReadEnds(std::vector<Candidate>& candidates) {
    // Only files of a size that two files share need it, and only files longer than one
    // read: the others are read whole straight away.
    std::vector<size_t> wanted;
    for (size_t first = 0; first < candidates.size();) {
        size_t last = first + 1;
        while (last < candidates.size() && candidates[last].size == candidates[first].size) ++last;
        // Grouped by candidate, not path: a size shared only by two paths to one file has one
        // candidate here and needs no ends.
        if (last - first >= 2 && candidates[first].size > kWholeAtOnce) {
            for (size_t i = first; i < last; ++i) {
                const auto known = m_remembered.find(candidates[i].position);
                if (known != m_remembered.end() && known->second.ends) {
                    std::memcpy(candidates[i].ends, known->second.endsDigest, 16);
                    continue;
                }
                wanted.push_back(i);
            }
        }
        first = last;
    }
    // In the order of the files on their devices.
    std::sort(wanted.begin(), wanted.end(), [&](size_t a, size_t b) {
        const Candidate& x = candidates[a];
        const Candidate& y = candidates[b];
        return x.device != y.device ? x.device < y.device : x.inode < y.inode;
    });
    const uint64_t files = wanted.size();
    // The bytes told are an estimate of two blocks per file, not the bytes read.
    const uint64_t bytes = files * 2 * kEndBlock;
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> done{0};
    std::atomic<bool> outOfMemory{false};
    const auto work = [&](bool tells) {
        try {
            FolderReader reader(m_store);
            std::unique_ptr<unsigned char[]> block(new unsigned char[2 * kEndBlock]);
            // Each index is taken by one thread only, so each candidate is written by a single
            // thread.
            for (size_t at; !m_stop.stop_requested() && (at = next.fetch_add(1)) < wanted.size();) {
                Candidate& c = candidates[wanted[at]];
                CxtFileIO file;
                int error = 0;
                uint32_t head = 0;
                uint32_t tail = 0;
                // The tail never starts before the end of the head block: for a file of kEndBlock
                // + 100 bytes the tail is read from kEndBlock, so the two reads lie side by side
                // in block and no byte is hashed twice.
                const int64_t tailAt = std::max<int64_t>(c.size - kEndBlock, kEndBlock);
                if (!reader.Open(m_store.FolderOf(c.position), m_store.FileName(c.position), file,
                                 error) ||
                    !file.ReadAt(0, block.get(), kEndBlock, head) ||
                    !file.ReadAt(tailAt, block.get() + head, kEndBlock, tail)) {
                    c.failed = true;
                } else {
                    CxtHashMD5 md5{};
                    md5.Init();
                    md5.Update(block.get(), head + tail);
                    md5.Final(c.ends);
                    // Remembered only when the file is still as it was opened, so that a stamp
                    // never stands for ends that were read while it changed.
                    if (m_memo != nullptr && file.StillAsOpened())
                        m_memo->Remember(file.OpenStamp(), DigestMemo::Kind::Ends,
                                         m_store.FolderText(m_store.FolderOf(c.position)), c.ends);
                }
                const uint64_t finished = done.fetch_add(1) + 1;
                // Only the calling thread tells, keeping the observer on the search's own thread.
                if (tells) Tell(1, finished, files, finished * 2 * kEndBlock, bytes);
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };
    // With no file wanted, neither progress nor threads are needed.
    if (files > 0) {
        Tell(1, 0, files, 0, bytes);
        std::vector<std::thread> helpers;
        size_t threads = std::clamp(m_threads, 1u, 64u);
        size_t open = 1;  // a file at a time in each thread
        // With open = 1, FitHandles may lower the thread count under a tight limit on open files.
        HashPipeline::FitHandles(threads, open);
        try {
            for (size_t i = 1; i < threads && i < files; ++i) helpers.emplace_back(work, false);
        } catch (const std::system_error&) {
            // Fewer threads: this one does the rest.
        }
        work(true);
        for (std::thread& helper : helpers) helper.join();
        // The others may have taken every file before this thread told any.
        const uint64_t finished = done.load();
        if (!m_stop.stop_requested()) Tell(1, finished, files, finished * 2 * kEndBlock, bytes);
    }
    if (outOfMemory) throw std::bad_alloc();
    if (m_stop.stop_requested()) return false;
    // A failed candidate is recorded with its size and no digest, and its followers get the same.
    for (const Candidate& c : candidates)
        if (c.failed) {
            m_store.SetResult(c.position, m_store.Size(c.position), nullptr);
            Spread(c);
        }
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [](const Candidate& c) { return c.failed; }),
                     candidates.end());
    return true;
}

// Hashes every remaining candidate whole, through a HashPipeline when there are threads, and
// records each in order; false on a stop.
bool StagedSearch::ReadWhole(std::vector<Candidate>& candidates) {
    // The largest first, so that their lanes, each slower than one stream alone, run beside
    // the rest instead of after it; the others in the order of the disk.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        const bool largeA = a.size >= kLargeFile;
        const bool largeB = b.size >= kLargeFile;
        if (largeA != largeB) return largeA;
        if (largeA && a.size != b.size) return a.size > b.size;
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    uint64_t bytes = 0;
    for (const Candidate& c : candidates) bytes += static_cast<uint64_t>(c.size);
    const uint64_t files = candidates.size();
    uint64_t filesDone = 0;
    uint64_t bytesDone = 0;
    Tell(2, 0, files, 0, bytes);
    std::deque<size_t> order;  // the candidates handed on, in order
    // The pipeline records in the order files were added, so the front of order is always the
    // candidate this job belongs to.
    const auto record = [&](HashPipeline::Job& job) {
        const Candidate& c = candidates[order.front()];
        order.pop_front();
        m_store.SetResult(c.position, job.size, job.hashed ? job.digest : nullptr);
        if (job.changed)
            m_observer.FileChanged(m_store.FolderText(job.folder), m_store.FileName(c.position));
        Spread(c);
        ++filesDone;
        bytesDone += static_cast<uint64_t>(c.size);
        Tell(2, filesDone, files, bytesDone, bytes);
    };
    const unsigned threads = std::clamp(m_threads, 1u, 64u);
    std::optional<HashPipeline> pipeline;
    // With one thread, or when no thread can be started, every file is read on this thread below.
    if (threads > 1) {
        try {
            pipeline.emplace(threads, m_store, m_stop, record);
            pipeline->RememberIn(m_memo);
        } catch (const std::system_error&) {
            // No thread to be had: this one reads them.
        }
    }
    FolderReader reader(m_store);
    const auto stop = [this] { return m_stop.stop_requested(); };
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        // Pushed before Add, since Add may record done files, and so pop order, before it returns.
        order.push_back(i);
        std::string name(m_store.FileName(c.position));
        const auto known = m_remembered.find(c.position);
        // A remembered whole digest stands for the file: it is recorded in its turn without a
        // read.
        if (known != m_remembered.end() && known->second.whole) {
            HashPipeline::Job job;
            job.folder = m_store.FolderOf(c.position);
            job.name = std::move(name);
            job.hashed = true;
            job.size = c.size;
            std::memcpy(job.digest, known->second.wholeDigest, 16);
            // A false from the pipeline means a stop or a worker out of memory ended the
            // recording; the rest are not added.
            if (pipeline) {
                if (!pipeline->AddDone(std::move(job))) break;
            } else {
                record(job);
            }
            continue;
        }
        if (pipeline) {
            if (!pipeline->Add(m_store.FolderOf(c.position), std::move(name))) break;
            continue;
        }
        HashPipeline::Job job;
        job.folder = m_store.FolderOf(c.position);
        job.name = std::move(name);
        if (!HashPipeline::HashFile(reader, stop, job)) break;
        // The pipeline remembers through RememberIn; on this path the search remembers the digest
        // itself.
        if (m_memo != nullptr && job.hashed)
            m_memo->Remember(job.stamp, DigestMemo::Kind::Whole, m_store.FolderText(job.folder),
                             job.digest);
        record(job);
    }
    if (pipeline) {
        pipeline->Finish();
        // Thrown only after Finish, so that the workers have ended before the search unwinds.
        if (pipeline->OutOfMemory()) throw std::bad_alloc();
    }
    return !m_stop.stop_requested();
}

// Copies a leader's result to every path that SharedSizes folded into it, found as one run in
// m_followers sorted by leader.
void StagedSearch::Spread(const Candidate& candidate) {
    const auto first = std::lower_bound(m_followers.begin(), m_followers.end(), candidate.position,
                                        [](const std::pair<uint32_t, uint32_t>& f,
                                           uint32_t position) { return f.second < position; });
    for (auto it = first; it != m_followers.end() && it->second == candidate.position; ++it)
        m_store.CopyResult(it->first, candidate.position);
}

// Runs the stages in order, and returns false when a stop cut any of them short; groups are
// assigned and the store published either way, so the files recorded so far are shown.
bool StagedSearch::Finish() {
    bool whole = LookAtAll();
    std::vector<Candidate> candidates;
    if (whole) {
        candidates = SharedSizes();
        whole = ReadEnds(candidates);
    }
    if (whole) {
        KeepShared(candidates);
        whole = ReadWhole(candidates);
    }
    // Reached on a stop too, with the later stages skipped.
    m_store.AssignGroups(0);
    m_store.Publish();
    m_observer.Recorded(m_store.Count(), m_bytes);
    return whole;
}
