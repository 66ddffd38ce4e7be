// What a search tells the front end that runs it, on the search's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class SearchObserver {
public:
    virtual ~SearchObserver() = default;
    // The entries below `count` are recorded and final: any thread may read them from the
    // store now. `bytes` sums their sizes (an unreadable size, -1, counts nothing).
    virtual void Recorded(size_t count, int64_t bytes) = 0;
    // A folder that could not be listed, or that is no longer the one its parent listed: it
    // contributes nothing. error: the system's code, or one of SystemError's.
    virtual void FolderSkipped(std::string_view folder, int error) {
        (void)folder;
        (void)error;
    }
    // A search that reads only what can be a duplicate: how far its reading stage has come
    // (stage 1, the start of each file that shares its size with another; stage 2, whole
    // files that still may be duplicates). Told as files are done.
    struct Reading {
        int stage = 0;
        uint64_t filesDone = 0;
        uint64_t files = 0;
        uint64_t bytesDone = 0;
        uint64_t bytes = 0;
    };
    virtual void Read(const Reading& reading) { (void)reading; }
    // A file that changed while it was read, and again when read once more: it is recorded
    // as failed.
    virtual void FileChanged(std::string_view folder, std::string_view name) {
        (void)folder;
        (void)name;
    }
};
