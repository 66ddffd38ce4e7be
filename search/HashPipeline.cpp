#include "HashPipeline.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>

#include "CxtFileIO.h"
#include "CxtMd5Files.h"
#include "CxtMd5Lanes.h"
#include "CxtSeenFiles.h"
#include "FolderLookahead.h"
#include "FolderReader.h"

HashPipeline::HashPipeline(unsigned threads, const FolderMap& map, std::stop_token stop,
                           Record record)
    : HashPipeline(threads, map, std::move(stop), std::move(record), Limits()) {}

namespace {
// Files the walk gathers before handing them on: enough that the threads meet rarely, few
// enough that the workers are never long without work.
constexpr size_t kPublishBatch = 32;
// The longest a waiting walk sleeps between looks at the front, so that a done file behind
// which the others are still busy is shown soon, and a cancel with nothing in hand is seen
// without a notice.
constexpr auto kWalkNap = std::chrono::milliseconds(5);
// Handles kept for the rest of the program: its streams, an export, a cache, and the folders
// the listing threads keep open.
constexpr size_t kOtherHandles =
    8 + size_t{FolderLookahead::kMostThreads} * FolderReader::kKeptFolders;

}  // namespace

void HashPipeline::FitHandles(size_t& workers, size_t& lanes) {
    const size_t spare = CxtFileIO::SpareHandles();
    if (spare == SIZE_MAX) return;
    const size_t reader = FolderReader::kKeptFolders;
    const size_t walk = reader + kOtherHandles;
    const size_t left = spare > walk ? spare - walk : 0;
    workers = std::clamp<size_t>(left / (reader + 1), 1, workers);
    const size_t each = left / workers;
    lanes = std::clamp<size_t>(each > reader ? each - reader : 1, 1, lanes);
}

HashPipeline::HashPipeline(unsigned threads, const FolderMap& map, std::stop_token stop,
                           Record record, Limits limits)
    : m_map(map),
      m_cancel(std::move(stop)),
      m_record(std::move(record)),
      m_limits(limits),
      m_inFlight(std::max<size_t>(limits.files, 1)),
      m_publishAt(std::min(kPublishBatch, m_inFlight)),
      m_wakeAt(std::max<size_t>(m_inFlight / 4, 1)),
      m_threads(threads) {
    FitHandles(m_threads, m_lanes);
    m_gathered.reserve(m_publishAt);
    m_workers.reserve(threads);
    m_unstarted = m_threads;
    try {
        for (size_t i = 0; i < m_threads; ++i) m_workers.emplace_back([this] { Work(); });
    } catch (...) {
        // No thread to be had: the workers started end, and the caller hashes without them.
        End();
        throw;
    }
}

void HashPipeline::End() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_abort = true;
    m_workReady.notify_all();
    for (std::thread& worker : m_workers)
        if (worker.joinable()) worker.join();
}

HashPipeline::~HashPipeline() {
    End();
}

bool HashPipeline::Add(uint32_t folder, std::string name) {
    if (m_ended) return false;
    Job& job = m_gathered.emplace_back();
    job.folder = folder;
    job.name = std::move(name);
    return m_gathered.size() < m_publishAt || Publish(false);
}

bool HashPipeline::AddDone(Job job) {
    if (m_ended) return false;
    job.done = true;
    m_gathered.push_back(std::move(job));
    return m_gathered.size() < m_publishAt || Publish(false);
}

void HashPipeline::SkipDone() {
    while (m_taken < m_slots.size() && m_slots[m_taken].state == State::Done) ++m_taken;
}

void HashPipeline::Finish() {
    Publish(true);
}

bool HashPipeline::MayTake() const {
    return !m_ended && !m_cancel.stop_requested() && m_taken < m_slots.size() &&
           (m_taken == 0 || m_bytesAhead < m_limits.bytes);
}

bool HashPipeline::WalkMayGoOn() const {
    if (m_slots.empty() || m_cancel.stop_requested() || m_outOfMemory.load()) return true;
    const State front = m_slots.front().state;
    if (front != State::Done) return false;
    // The front is done: worth waking for once a batch is done too, or once nothing more
    // will be done before the walk records (the workers stopped at a limit or ran out).
    return m_doneAhead >= m_wakeAt || m_running == 0;
}

void HashPipeline::WakeWalk() {
    if (m_walkWaiting && WalkMayGoOn()) m_jobDone.notify_one();
}

bool HashPipeline::Publish(bool finish) {
    size_t handed = 0;  // files of m_gathered in the slots
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_ended) return false;
        if (m_cancel.stop_requested() || m_outOfMemory.load()) {
            m_ended = true;
            return false;
        }
        // The done files at the front, to record outside the lock.
        while (!m_slots.empty() && m_slots.front().state == State::Done) {
            Job& job = m_toRecord.emplace_back(std::move(m_slots.front().job));
            m_bytesAhead -= job.size > 0 ? job.size : 0;
            m_slots.pop_front();
            --m_taken;
            --m_doneAhead;
        }
        size_t added = 0;
        for (; handed < m_gathered.size() && m_slots.size() < m_inFlight; ++handed, ++added) {
            Slot& slot = m_slots.emplace_back();
            slot.job = std::move(m_gathered[handed]);
            if (slot.job.done) {
                slot.state = State::Done;
                m_bytesAhead += slot.job.size > 0 ? slot.job.size : 0;
                m_hashed.fetch_add(1);
                ++m_doneAhead;
            }
        }
        SkipDone();
        if (m_idle > 0 && MayTake()) {
            if (added > 1 && m_idle > 1)
                m_workReady.notify_all();
            else
                m_workReady.notify_one();
        }
        if (!m_toRecord.empty()) {
            lock.unlock();
            for (Job& job : m_toRecord) {
                if (m_cancel.stop_requested()) break;
                if (job.busy) {
                    // The walk's thread holds no claim: it may wait for the other path.
                    if (!m_walkReader) m_walkReader = std::make_unique<FolderReader>(m_map);
                    job.busy = false;
                    const auto stop = [this] { return m_cancel.stop_requested(); };
                    if (!HashFile(*m_walkReader, stop, job, m_seen)) break;
                }
                // Remembered here, on the walk's thread, which mostly waits: a memo's
                // writes (a cache's transactions) never hold up the workers.
                if (!job.done) Remember(job);
                m_record(job);
            }
            m_toRecord.clear();
            lock.lock();
            continue;
        }
        if (handed == m_gathered.size() && (!finish || m_slots.empty())) break;
        m_walkWaiting = true;
        m_jobDone.wait_for(lock, kWalkNap, [this] { return WalkMayGoOn(); });
        m_walkWaiting = false;
    }
    m_gathered.clear();
    return true;
}

void HashPipeline::Work() {
    try {
        FolderReader reader(m_map);
        WorkOn(reader);
    } catch (const std::bad_alloc&) {
        // The recording ends here, as it would on stop; the walk's thread tells the caller.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outOfMemory = true;
        m_abort = true;
        if (m_walkWaiting) m_jobDone.notify_one();
    }
}

void HashPipeline::WorkOn(FolderReader& reader) {
    const auto stop = [this] {
        return m_abort.load(std::memory_order_relaxed) || m_cancel.stop_requested();
    };
    // The MD5 lanes, as many files at once as there are lanes (or the batch limit), each
    // lane taking the next file as soon as its own ends.
    const unsigned width = CxtMd5Lanes::Width();
    const unsigned most = std::min(m_limits.batch != 0 ? std::min(m_limits.batch, width) : width,
                                   static_cast<unsigned>(m_lanes));
    std::vector<Slot*> inHand(CxtMd5Lanes::kMaxLanes, nullptr);
    unsigned holding = 0;
    // Under the lock: takes the next file into a free place.
    const auto take = [&](size_t& id) {
        for (id = 0; inHand[id] != nullptr; ++id) {
        }
        // References into the deque stay valid while the walk adds and removes at its
        // ends; a slot in a worker's hands is never removed.
        Slot& slot = m_slots[m_taken++];
        SkipDone();
        slot.state = State::Running;
        ++m_running;
        inHand[id] = &slot;
        ++holding;
    };
    // Under the lock: the file in place id is done.
    const auto finished = [&](size_t id) {
        Slot& slot = *inHand[id];
        slot.state = State::Done;
        m_bytesAhead += slot.job.size > 0 ? slot.job.size : 0;
        m_hashed.fetch_add(1);
        --m_running;
        ++m_doneAhead;
        inHand[id] = nullptr;
        --holding;
        WakeWalk();
    };
    const auto next = [&](size_t& id, CxtFileIO& file) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A worker waiting for work gets the next file rather than a lane here, and a lane
            // takes a file only while one is left for every other worker: a few large files go
            // one to a worker (a lane hashes a file slower than a thread alone), not all into
            // the lanes of one.
            const size_t untaken = m_slots.size() - m_taken;
            if (m_idle + m_unstarted > 0 && MayTake()) {
                // The waiting worker is woken now, not at the walk's next look; one not started
                // yet takes the file at its first look.
                m_workReady.notify_one();
                return false;
            }
            if (holding >= most || untaken < m_threads || !MayTake()) return false;
            take(id);
        }
        Job& job = inHand[id]->job;
        if (m_beforeHash) m_beforeHash(job.name);
        int error = 0;
        reader.Open(job.folder, job.name, file, error);
        return true;
    };
    const auto done = [&](size_t id, const CxtMd5Files::Result& result) {
        Job& job = inHand[id]->job;
        Fill(reader, stop, job, result, m_seen);
        std::lock_guard<std::mutex> lock(m_mutex);
        finished(id);
    };
    std::unique_lock<std::mutex> lock(m_mutex);
    --m_unstarted;
    for (;;) {
        ++m_idle;
        m_workReady.wait(lock, [&] { return m_stop || MayTake(); });
        --m_idle;
        if (m_stop) return;
        const bool alone = m_taken + 1 >= m_slots.size() || most == 1;
        size_t id = 0;
        take(id);
        lock.unlock();
        Job& job = inHand[id]->job;
        if (m_beforeHash) m_beforeHash(job.name);
        if (alone) {
            // One file waiting: the plain way, without the lanes' buffers.
            HashFile(reader, stop, job, m_seen);
            lock.lock();
            finished(id);
            continue;
        }
        bool first = true;
        CxtMd5Files::HashStream(
            [&](size_t& given, CxtFileIO& file) {
                if (first) {
                    first = false;
                    given = id;
                    int error = 0;
                    reader.Open(job.folder, job.name, file, error);
                    return true;
                }
                return next(given, file);
            },
            done, stop, width, m_seen);
        lock.lock();
        // Stopped before the lanes took it: the file is done with, unhashed.
        if (first) finished(id);
    }
}

void HashPipeline::Remember(const Job& job) const {
    if (m_memo != nullptr && job.hashed)
        m_memo->Remember(job.stamp, DigestMemo::Kind::Whole, m_map.Text(job.folder), job.digest);
}

bool HashPipeline::HashFile(FolderReader& reader, const std::function<bool()>& stop, Job& job,
                            CxtSeenFiles* seen) {
    // One block per thread, read into straight from the system: no copy through the file's
    // own read-ahead.
    thread_local std::unique_ptr<unsigned char[]> block(
        new unsigned char[CxtFileIO::kReadAheadBlock]);
    CxtMd5Files::Result result;
    CxtFileIO file;
    int error = 0;
    if (reader.Open(job.folder, job.name, file, error))
        result =
            CxtMd5Files::HashOpenFile(file, block.get(), CxtFileIO::kReadAheadBlock, stop, seen);
    if (result.stopped) return false;
    if (result.busy) {
        if (!seen->Await(result.stamp, result.digest, stop)) {
            if (stop()) return false;
            return HashFile(reader, stop, job, seen);  // the other read failed: read it here
        }
        result.busy = false;
        result.hashed = true;
    }
    if (result.changed && !job.changed) {
        // Read once more: a file that was being written to may be whole by now.
        job.changed = true;
        return HashFile(reader, stop, job, seen);
    }
    return Fill(reader, stop, job, result, seen);
}

bool HashPipeline::Fill(FolderReader& reader, const std::function<bool()>& stop, Job& job,
                        const CxtMd5Files::Result& result, CxtSeenFiles* seen) {
    if (result.stopped) return false;
    if (result.busy) {
        job.busy = true;
        return true;
    }
    if (result.changed && !job.changed) {
        job.changed = true;
        return HashFile(reader, stop, job, seen);
    }
    job.hashed = result.hashed;
    job.stamp = result.stamp;
    // Changed twice: a failed file whose size tells nothing either.
    job.changed = result.changed;
    if (result.hashed) std::memcpy(job.digest, result.digest, sizeof job.digest);
    if (result.changed) {
        job.size = -1;
    } else if (result.size >= 0) {
        job.size = result.size;
    } else {
        // A file that does not open (a FIFO, a dangling link, a file held elsewhere) is sized
        // as its folder lists it.
        FileStamp stamp;
        int error = 0;
        job.size = reader.Stat(job.folder, job.name, stamp, error) ? stamp.size : -1;
    }
    return true;
}
