#include "CxtMd5Files.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "CxtDefs.h"
#include "CxtFileIO.h"
#include "CxtHashMD5.h"
#include "CxtSeenFiles.h"

namespace {
// Below this many busy lanes the portable path is faster (measured: a lane of 16 runs at
// about 0.4 of its speed, a lane of 8 at about a third).
unsigned FewestLanes(unsigned width) {
    return width >= 16 ? 3 : 4;
}
constexpr uint32_t kInit[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

struct Lane {
    int file = -1;  // 0: a file in hand; -1: none
    size_t id = 0;  // the caller's name for it
    CxtFileIO io;
    unsigned char* buffer = nullptr;
    uint32_t pos = 0;  // buffer[pos, end) not yet compressed
    uint32_t end = 0;
    uint64_t done = 0;     // bytes compressed
    bool claimed = false;  // the seen files must hear how it ends
};

// Looks an open file up in seen: true when its outcome is known without reading it (read
// before through another path, or being read through one: busy), the file closed; otherwise
// claimed tells whether seen must hear how the read ends.
bool Known(CxtSeenFiles* seen, CxtFileIO& file, CxtMd5Files::Result& r, bool& claimed) {
    claimed = false;
    if (seen == nullptr) return false;
    switch (seen->Claim(file.OpenStamp(), r.digest)) {
        case CxtSeenFiles::Look::Mine:
            claimed = true;
            return false;
        case CxtSeenFiles::Look::Free:
            return false;
        case CxtSeenFiles::Look::Found:
            r.hashed = true;
            break;
        case CxtSeenFiles::Look::Busy:
            r.busy = true;
            break;
    }
    file.Close();
    r.size = file.OpenSize();
    r.stamp = file.OpenStamp();
    return true;
}

// Tells seen how the read of a file claimed ended.
void Tell(CxtSeenFiles* seen, bool claimed, const CxtMd5Files::Result& r) {
    if (!claimed) return;
    if (r.hashed)
        seen->Add(r.stamp, r.digest);
    else
        seen->Drop(r.stamp);
}
}  // namespace

std::vector<CxtMd5Files::Result> CxtMd5Files::Hash(const std::vector<std::string>& paths,
                                                   const std::function<bool()>& stop,
                                                   unsigned width, const Done& done,
                                                   CxtSeenFiles* seen) {
    std::vector<Result> results(paths.size());
    std::vector<size_t> busy;  // held back until the lanes hold no claim
    size_t next = 0;
    // Each lane holds its file open: under a tight limit of open files, fewer at once.
    const size_t spare = CxtFileIO::SpareHandles();
    const size_t most = spare > 16 ? spare - 8 : 1;
    size_t open = 0;
    HashStream(
        [&](size_t& id, CxtFileIO& file) {
            if (next >= paths.size() || open >= most) return false;
            ++open;
            id = next++;
            file.Open(paths[id], CXT_READ | CXT_SHARE_READ);
            return true;
        },
        [&](size_t id, const Result& result) {
            --open;
            results[id] = result;
            if (result.busy) {
                busy.push_back(id);
            } else if (done) {
                done(id, result);
            }
        },
        stop, width, seen);
    std::unique_ptr<unsigned char[]> buffer;
    for (const size_t id : busy) {
        Result& r = results[id];
        while (r.busy) {
            r.busy = false;
            if (seen->Await(r.stamp, r.digest, stop)) {
                r.hashed = true;
                break;
            }
            if (!buffer) buffer.reset(new unsigned char[kLaneBuffer]);
            CxtFileIO file;
            file.Open(paths[id], CXT_READ | CXT_SHARE_READ);
            r = file.IsOpen() ? HashOpenFile(file, buffer.get(), kLaneBuffer, stop, seen)
                              : Result();
        }
        if (done) done(id, r);
    }
    // Stopped: the files not begun are stopped too.
    for (; next < paths.size(); ++next) {
        results[next].stopped = true;
        if (done) done(next, results[next]);
    }
    return results;
}

CxtMd5Files::Result CxtMd5Files::HashOpenFile(CxtFileIO& file, unsigned char* buffer,
                                              uint32_t bufferSize,
                                              const std::function<bool()>& stop,
                                              CxtSeenFiles* seen) {
    Result r;
    bool claimed = false;
    if (Known(seen, file, r, claimed)) return r;
    CxtHashMD5 md5{};
    md5.Init();
    bool read = true;
    for (;;) {
        uint32_t got = 0;
        if (stop && stop()) {
            read = false;
            r.stopped = true;
            break;
        }
        if (!file.Read(buffer, bufferSize, got)) {
            read = false;
            break;
        }
        if (got == 0) break;
        md5.Update(buffer, got);
    }
    // Bytes read while the file was written to are no state it ever had.
    if (read && !file.StillAsOpened()) {
        read = false;
        r.changed = true;
    }
    file.Close();
    r.size = file.OpenSize();
    r.stamp = file.OpenStamp();
    if (read) {
        md5.Final(r.digest);
        r.hashed = true;
    }
    Tell(seen, claimed, r);
    return r;
}

void CxtMd5Files::HashStream(const Next& next, const Done& done, const std::function<bool()>& stop,
                             unsigned width, CxtSeenFiles* seen) {
    if (!CxtMd5Lanes::Runs(width)) width = 1;
    // Lane buffers kept by the thread: a worker hashes batch after batch.
    thread_local std::unique_ptr<unsigned char[]> storage;
    thread_local unsigned storageLanes = 0;
    // Buffers a little more than their size apart: at exactly 64 KiB the lanes' blocks
    // would all fall in the same sets of the processor's cache and evict each other.
    constexpr size_t kStride = kLaneBuffer + 192;
    if (storageLanes < width) {
        storage.reset(new unsigned char[kStride * width]);
        storageLanes = width;
    }
    std::vector<Lane> lanes(width);
    for (unsigned i = 0; i < width; ++i) lanes[i].buffer = storage.get() + kStride * i;
    CxtMd5Lanes::State state{};

    enum class End { Read, Failed, Stopped };
    const auto finish = [&](Lane& lane, unsigned index, End end) {
        Result r;
        bool read = end == End::Read;
        r.stopped = end == End::Stopped;
        if (read && !lane.io.StillAsOpened()) {
            read = false;
            r.changed = true;
        }
        lane.io.Close();
        r.size = lane.io.OpenSize();
        r.stamp = lane.io.OpenStamp();
        if (read) {
            CxtHashMD5 md5{};
            md5.Init();
            for (int w = 0; w < 4; ++w) md5.m_state[w] = state.word[w][index];
            const uint64_t bits = lane.done * 8;
            md5.m_count[0] = static_cast<uint32_t>(bits);
            md5.m_count[1] = static_cast<uint32_t>(bits >> 32);
            md5.Update(lane.buffer + lane.pos, lane.end - lane.pos);
            md5.Final(r.digest);
            r.hashed = true;
        }
        Tell(seen, lane.claimed, r);
        lane.file = -1;
        done(lane.id, r);
    };
    // Gives the lane a file with at least one whole block waiting, or no file when none is
    // left; files that end or fail on the way are finished.
    const auto prime = [&](Lane& lane, unsigned index) {
        for (;;) {
            if (lane.file < 0) {
                size_t id = 0;
                if (!next(id, lane.io)) return;
                if (!lane.io.IsOpen()) {
                    done(id, Result());
                    continue;
                }
                if (Result r; Known(seen, lane.io, r, lane.claimed)) {
                    done(id, r);
                    continue;
                }
                lane.file = 0;
                lane.id = id;
                lane.pos = lane.end = 0;
                lane.done = 0;
                for (int w = 0; w < 4; ++w) state.word[w][index] = kInit[w];
            }
            if (lane.end - lane.pos >= 64) return;
            std::memmove(lane.buffer, lane.buffer + lane.pos, lane.end - lane.pos);
            lane.end -= lane.pos;
            lane.pos = 0;
            uint32_t got = 0;
            if (!lane.io.Read(lane.buffer + lane.end, kLaneBuffer - lane.end, got)) {
                finish(lane, index, End::Failed);
            } else if (got == 0) {
                finish(lane, index, End::Read);
            } else {
                lane.end += got;
            }
        }
    };

    const unsigned char* data[CxtMd5Lanes::kMaxLanes] = {};
    for (;;) {
        if (stop && stop()) break;
        unsigned busy = 0;
        size_t blocks = SIZE_MAX;
        for (unsigned i = 0; i < width; ++i) {
            prime(lanes[i], i);
            if (lanes[i].file < 0) continue;
            ++busy;
            blocks = std::min<size_t>(blocks, (lanes[i].end - lanes[i].pos) / 64);
        }
        if (busy == 0) break;
        if (busy < FewestLanes(width)) {
            // A lane costs less than the portable path per byte, but the vector
            // costs the same however few lanes are busy: few messages go one by one.
            for (unsigned i = 0; i < width; ++i) {
                Lane& lane = lanes[i];
                if (lane.file < 0) continue;
                CxtMd5Lanes::State one{};
                for (int w = 0; w < 4; ++w) one.word[w][0] = state.word[w][i];
                data[0] = lane.buffer + lane.pos;
                const size_t own = (lane.end - lane.pos) / 64;
                CxtMd5Lanes::Compress(one, data, own, 1);
                for (int w = 0; w < 4; ++w) state.word[w][i] = one.word[w][0];
                lane.pos += static_cast<uint32_t>(own * 64);
                lane.done += own * 64;
            }
            continue;
        }
        // Idle lanes read their own buffer and their results are never used.
        for (unsigned i = 0; i < width; ++i)
            data[i] = lanes[i].buffer + (lanes[i].file >= 0 ? lanes[i].pos : 0);
        CxtMd5Lanes::Compress(state, data, blocks, width);
        for (Lane& lane : lanes) {
            if (lane.file < 0) continue;
            lane.pos += static_cast<uint32_t>(blocks * 64);
            lane.done += blocks * 64;
        }
    }
    // Stopped: whatever is in hand is stopped.
    for (unsigned i = 0; i < width; ++i)
        if (lanes[i].file >= 0) finish(lanes[i], i, End::Stopped);
}
