#include "HashPipeline.h"

#include <chrono>
#include <memory>

#include "CxtDefs.h"
#include "CxtFileIO.h"
#include "CxtHash.h"
#include "CxtHashMD5.h"
#include "CxtMd5Files.h"
#include "CxtMd5Lanes.h"
#include "PathInfo.h"

HashPipeline::HashPipeline(unsigned threads, const std::atomic<bool>& cancel, Record record)
    : HashPipeline(threads, cancel, std::move(record), Limits()) {}

HashPipeline::HashPipeline(unsigned threads, const std::atomic<bool>& cancel, Record record,
                           Limits limits)
    : m_cancel(cancel), m_record(std::move(record)), m_limits(limits) {
    m_workers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { Work(); });
}

HashPipeline::~HashPipeline() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_abort = true;
    m_workReady.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

bool HashPipeline::Add(std::string folder, std::string fileName) {
    if (!RecordDone(m_limits.files > 0 ? m_limits.files - 1 : 0)) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Slot& slot = m_slots.emplace_back();
        slot.job.folder = std::move(folder);
        slot.job.fileName = std::move(fileName);
    }
    m_workReady.notify_one();
    return true;
}

void HashPipeline::Finish() {
    RecordDone(0);
}

bool HashPipeline::RecordDone(size_t keep) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_ended) return false;
        if (m_slots.empty()) return true;
        Slot& front = m_slots.front();
        if (front.state != State::Done) {
            // On cancel only a file a worker has in hand is still finished.
            if (m_cancel.load() && front.state == State::Queued) {
                m_ended = true;
                return false;
            }
            if (m_slots.size() <= keep && !m_cancel.load()) return true;
            // Timed, so that a cancel with nothing in hand is seen without a notice.
            m_jobDone.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        Job job = std::move(front.job);
        m_bytesAhead -= job.size > 0 ? job.size : 0;
        m_slots.pop_front();
        --m_taken;
        lock.unlock();
        m_workReady.notify_one();  // room ahead again
        m_record(job);
        lock.lock();
        if (m_cancel.load()) {
            m_ended = true;
            return false;
        }
    }
}

void HashPipeline::Work() {
    const auto stop = [this] { return m_abort.load(std::memory_order_relaxed); };
    // Several files at once fill the MD5 lanes; one alone goes the plain way.
    const unsigned width = CxtMd5Lanes::Width();
    const unsigned most = m_limits.batch != 0 ? m_limits.batch : width;
    std::vector<Slot*> batch;
    std::vector<std::string> paths;
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto mayTake = [this] {
        return !m_ended && m_taken < m_slots.size() &&
               (m_taken == 0 || m_bytesAhead < m_limits.bytes);
    };
    for (;;) {
        m_workReady.wait(lock, [&] { return m_stop || mayTake(); });
        if (m_stop) return;
        // References into the deque stay valid while the walk adds and removes at its ends;
        // a slot in a worker's hands is never removed.
        batch.clear();
        paths.clear();
        do {
            Slot& slot = m_slots[m_taken++];
            slot.state = State::Running;
            batch.push_back(&slot);
            paths.push_back(slot.job.folder + slot.job.fileName);
        } while (batch.size() < most && mayTake());
        lock.unlock();
        if (m_beforeHash)
            for (const std::string& path : paths) m_beforeHash(path);
        const auto finished = [&](Slot& slot) {
            lock.lock();
            slot.state = State::Done;
            m_bytesAhead += slot.job.size > 0 ? slot.job.size : 0;
            m_hashed.fetch_add(1);
            lock.unlock();
            m_jobDone.notify_one();
        };
        if (batch.size() == 1) {
            HashFile(paths[0], stop, batch[0]->job);
            finished(*batch[0]);
        } else {
            CxtMd5Files::Hash(paths, stop, width, [&](size_t i, const CxtMd5Files::Result& result) {
                Job& job = batch[i]->job;
                job.hashed = result.hashed;
                job.hash = result.hashed ? CxtHash::DigestText(result.digest, 16) : std::string();
                job.size = result.size >= 0 ? result.size : PathInfo::FileSize(paths[i]);
                finished(*batch[i]);
            });
        }
        lock.lock();
    }
}

void HashPipeline::HashFile(const std::string& path, const std::function<bool()>& stop, Job& job) {
    // One block per thread, read into straight from the system: no copy through the file's
    // own read-ahead.
    thread_local std::unique_ptr<unsigned char[]> block(
        new unsigned char[CxtFileIO::kReadAheadBlock]);
    job.hashed = false;
    job.hash.clear();
    job.size = -1;
    CxtFileIO file;
    if (file.Open(path, CXT_READ | CXT_SHARE_READ)) {
        CxtHashMD5 md5{};
        md5.Init();
        bool read = true;
        for (;;) {
            if (stop && stop()) {
                read = false;
                break;
            }
            uint32_t got = 0;
            if (!file.Read(block.get(), CxtFileIO::kReadAheadBlock, got)) {
                read = false;
                break;
            }
            if (got == 0) break;
            md5.Update(block.get(), got);
        }
        file.Close();
        if (read) {
            md5.Final();
            job.hash = CxtHash::DigestText(md5.m_digest, sizeof md5.m_digest);
            job.hashed = true;
        }
        job.size = file.OpenSize();
    }
    // A file that does not open (a FIFO, a dangling link, a file held elsewhere) is sized by
    // its path, as before any read-ahead.
    if (job.size < 0) job.size = PathInfo::FileSize(path);
}
