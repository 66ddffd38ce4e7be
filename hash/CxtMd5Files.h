// The MD5 digests of many files, computed several at once in the lanes of CxtMd5Lanes: each
// lane takes the next file as soon as its own ends, whole blocks go through the lanes
// together, and each file's last bytes and padding through the portable engine. Large files
// share the lanes with small ones; while too few lanes are busy for the vector to pay (the
// last large files of a batch), the blocks go through the portable engine one file at a
// time, so one file alone is hashed as fast as one stream can be.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CxtMd5Lanes.h"
#include "FileStamp.h"

class CxtSeenFiles;

class CxtFileIO;

class CxtMd5Files {
public:
    struct Result {
        // Every byte read to the end, the file unchanged meanwhile. False: it did not open, a
        // read failed part-way, it changed while read, or it was stopped.
        bool hashed = false;
        bool stopped = false;  // stop() ended it before its end: no outcome at all
        bool changed = false;  // read to its end, but its size or times changed meanwhile
        // Not read: another path to the same file was being read (CxtSeenFiles::Await).
        bool busy = false;
        unsigned char digest[16] = {};
        int64_t size = -1;  // the size the open file gave; -1 when it did not open
        FileStamp stamp;    // the file as it was opened
    };

    // Bytes a lane reads at once; every lane holds one such buffer.
    static constexpr uint32_t kLaneBuffer = 64 * 1024;
    // Runs as soon as a file is finished, with its index in the paths.
    using Done = std::function<void(size_t, const Result&)>;

    // Hands out the next file to hash, with the caller's id for it, opened into file (a
    // file that failed to open is handed out closed, and fails); false when none is there
    // now.
    using Next = std::function<bool(size_t& id, CxtFileIO& file)>;
    // Hashes the files next() hands out, taking more whenever a lane is free, until next()
    // has none and every lane is done; done() runs for each, the failed included. Once
    // stop() returns true the files in hand fail and no more are taken. With seen, a file
    // read before (another path to it) is not read again, one being read through another
    // path comes back busy, and every file read is noted; nothing here waits for another.
    static void HashStream(const Next& next, const Done& done,
                           const std::function<bool()>& stop = nullptr,
                           unsigned width = CxtMd5Lanes::Width(), CxtSeenFiles* seen = nullptr);

    // One open file from where it stands to its end through the portable engine, read
    // through the caller's buffer; closes the file. Fails once a read fails or the file
    // changed while read; stops once stop() returns true. With seen, as HashStream.
    static Result HashOpenFile(CxtFileIO& file, unsigned char* buffer, uint32_t bufferSize,
                               const std::function<bool()>& stop, CxtSeenFiles* seen = nullptr);

    // One result per path, in order (never busy). Once stop() returns true the files not
    // finished are stopped.
    static std::vector<Result> Hash(const std::vector<std::string>& paths,
                                    const std::function<bool()>& stop = nullptr,
                                    unsigned width = CxtMd5Lanes::Width(),
                                    const Done& done = nullptr, CxtSeenFiles* seen = nullptr);
};
