// Hashing on several threads for a folder walk, with the results handed back strictly in
// the order the walk met the files: the walk adds files, worker threads hash them, and the
// walk's own thread records each one once it and every file before it are done.
//
// The threads meet in batches, not file by file: the walk hands files on a few dozen at a
// time, and once the limit stops it, sleeps until a quarter of that limit is done; a thread
// woken for every file costs more than hashing a small one.
//
// Work in flight is bounded (Limits): a number of files wait or are hashed ahead of the
// oldest one not yet recorded, and workers take no new file while the files done ahead add
// up to a number of bytes. A worker holds one read-ahead block, never a whole file.
//
// On stop nothing more is recorded: files hashed ahead are dropped, and those being hashed
// stop at their next block.
//
// Workers open files through folder readers of their own (FolderReader), so a file is
// opened inside the folder the walk listed, never by a path that may lead elsewhere by now.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "CxtMd5Files.h"
#include "CxtMd5Lanes.h"
#include "DigestMemo.h"
#include "FolderMap.h"

class CxtSeenFiles;
class FolderReader;

class HashPipeline {
public:
    struct Job {
        uint32_t folder = 0;  // the folder's number in the folder map
        std::string name;
        int64_t size = -1;
        bool hashed = false;
        bool changed = false;  // failed because it changed while read, twice
        unsigned char digest[16] = {};
        // Handed on done: its digest was remembered, it is not read.
        bool done = false;
        FileStamp stamp;  // the file as it was opened (or looked at, when done)
        // Another path to the same file was being read: the walk's thread takes its digest
        // (or reads it) before recording it.
        bool busy = false;
    };
    // Records one finished file; runs on the thread that calls Add and Finish, in walk order.
    using Record = std::function<void(Job&)>;

    // How far the workers may run ahead of the oldest file not recorded. A file done ahead
    // holds only its name and digest, so the window is wide: while a large file holds the
    // front in its lane, the other lanes stay fed with the files behind it (a full scan of
    // /usr, 2 cores: 4,096 files 5.5 s; 16,384: 4.8 s; 32,768: 4.4 s and 4 MB more; 65,536:
    // 4.2 s and 13 MB more). The bytes only bound how far the shown count of bytes may lag
    // behind what was read.
    struct Limits {
        size_t files = 32768;               // files queued, in hand or done
        int64_t bytes = int64_t{16} << 30;  // sizes of the files done
        unsigned batch = 0;  // files a worker takes at once; 0: as many as the MD5 lanes
    };

    // Workers open files through readers over map; once stop is requested nothing more is
    // recorded.
    HashPipeline(unsigned threads, const FolderMap& map, std::stop_token stop, Record record);
    HashPipeline(unsigned threads, const FolderMap& map, std::stop_token stop, Record record,
                 Limits limits);
    // Every file hashed is remembered there, on the recording thread, as it is recorded
    // (kept by the caller; may be null).
    void RememberIn(DigestMemo* memo) { m_memo = memo; }
    // Files already read are not read again through another path, and every file read is
    // noted there (kept by the caller; may be null).
    void ReadOnceWith(CxtSeenFiles* seen) { m_seen = seen; }
    // Drops whatever is not recorded yet and ends the workers.
    ~HashPipeline();
    HashPipeline(const HashPipeline&) = delete;
    HashPipeline& operator=(const HashPipeline&) = delete;

    // Queues a file. Files are handed to the workers in small batches, each hand-over first
    // recording the files at the front that are done (and waiting while the limit of files
    // is in flight). False once a stop ended the recording: nothing more will be recorded.
    bool Add(uint32_t folder, std::string name);
    // Queues a file already done (its digest remembered): recorded in its turn, not read.
    bool AddDone(Job job);
    // Records every queued file in order, up to a stop.
    void Finish();
    // True when a worker could not get the memory it needed: the recording ended there.
    bool OutOfMemory() const { return m_outOfMemory.load(); }
    // Files the workers have finished hashing so far (for tests of the limits).
    size_t HashedCount() const { return m_hashed.load(); }
    // Run by a worker with each file's name before hashing it (a seam for tests; set it
    // before the first Add).
    std::function<void(const std::string&)> m_beforeHash;

    // Under a tight limit of open files (ulimit -n), fewer workers and fewer files open in
    // each, so that no open fails for want of a handle: each worker's folder reader keeps up
    // to FolderReader::kKeptFolders folders open, each lane one file, and the walk's reader
    // and the rest of the program keep theirs.
    static void FitHandles(size_t& workers, size_t& lanes);

    // One file: its digest and its size, the size from the open file where it opens, from
    // its folder's listing otherwise (-1 when unreadable). A file that changed while read is
    // read once more; changed again, it fails. False when stop() ended it. With seen, a file
    // read before through another path is not read again, and one being read through
    // another is waited for: the caller must hold no claim of seen.
    static bool HashFile(FolderReader& reader, const std::function<bool()>& stop, Job& job,
                         CxtSeenFiles* seen = nullptr);

private:
    enum class State { Queued, Running, Done };
    struct Slot {
        Job job;
        State state = State::Queued;
    };

    void Work();
    void WorkOn(FolderReader& reader);
    // Ends and joins the workers.
    void End();
    // Remembers a hashed job's digest in the memo, when there is one.
    void Remember(const Job& job) const;
    // A job's outcome from its file's result; false when the result says it was stopped.
    static bool Fill(FolderReader& reader, const std::function<bool()>& stop, Job& job,
                     const CxtMd5Files::Result& result, CxtSeenFiles* seen);
    // Hands the files the walk gathered to the workers and records the files at the front
    // that are done, waiting while the limit of files is in flight; with finish, until
    // every file is recorded. False once a cancel ended the recording.
    bool Publish(bool finish);
    // Under the lock: the walk sleeps until this holds, so that it wakes to record a batch
    // of files, not one at a time.
    bool WalkMayGoOn() const;
    // Under the lock, after a file is done: wakes the walk when it waits and may go on.
    void WakeWalk();
    bool MayTake() const;
    // Under the lock: moves the first untaken place past files already done.
    void SkipDone();

    const FolderMap& m_map;
    DigestMemo* m_memo = nullptr;
    CxtSeenFiles* m_seen = nullptr;
    std::stop_token m_cancel;
    Record m_record;
    const Limits m_limits;
    const size_t m_inFlight;                  // files queued, in hand or done at most (at least 1)
    const size_t m_publishAt;                 // files the walk gathers before it hands them on
    const size_t m_wakeAt;                    // files done ahead that wake a waiting walk
    size_t m_threads;                         // workers
    size_t m_lanes = CxtMd5Lanes::kMaxLanes;  // files a worker holds open at most
    std::atomic<size_t> m_hashed{0};

    // The walk's thread alone: files gathered and not handed on; files taken from the front
    // to be recorded outside the lock.
    std::vector<Job> m_gathered;
    std::vector<Job> m_toRecord;
    std::unique_ptr<FolderReader> m_walkReader;  // for busy files, made when first needed

    std::mutex m_mutex;
    std::condition_variable m_workReady;  // a file to take, or the end
    std::condition_variable m_jobDone;    // the walk's thread waits for the front here
    std::deque<Slot> m_slots;             // the front is the oldest file not recorded
    size_t m_taken = 0;                   // slots from the front already taken by workers
    size_t m_running = 0;                 // slots in a worker's hands
    size_t m_doneAhead = 0;               // slots done and not recorded
    int64_t m_bytesAhead = 0;             // sizes of done files not yet recorded
    unsigned m_idle = 0;                  // workers waiting for a file
    // Workers not yet at their first wait: each is owed a file as much as a waiting one is.
    size_t m_unstarted = 0;
    bool m_walkWaiting = false;
    bool m_stop = false;
    bool m_ended = false;  // a cancel ended the recording
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_outOfMemory{false};
    std::vector<std::thread> m_workers;
};
