// Memory per recorded file: records synthetic entries through RecordFile, as a walk over
// a large tree would, and reports what the entry list and the index hold.
//
// usage: search_memory [ENTRIES] [DUPLICATE_PERCENT]   (defaults 1000000 and 25)
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "DuplicateSearch.h"
#include "SearchHost.h"

namespace {
class NullHost : public SearchHost {
public:
    std::string FolderText() override { return std::string(); }
    void AddEntryRow(const FileEntry&) override {}
};

// Bytes handed out by the allocator, including its per-block overhead.
size_t HeapInUse() {
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

std::string DigestText(uint64_t n) {
    // Distinct digests for distinct n, shaped like the real thing.
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    uint64_t a = n * 0x9E3779B97F4A7C15ull + 1, b = ~n * 0xC2B2AE3D27D4EB4Full;
    for (int i = 0; i < 16; ++i) {
        text[i] = kHex[(a >> (4 * i)) & 15];
        text[16 + i] = kHex[(b >> (4 * i)) & 15];
    }
    return text;
}
}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long duplicatePercent = argc > 2 ? std::atol(argv[2]) : 25;
    NullHost host;
    DuplicateSearch search(host);

    // 1,000 files per folder; folder paths of 40 bytes, file names of 12 (held inside the
    // string objects) as in a photo or source tree.
    const size_t heapBefore = HeapInUse();
    const size_t rssBefore = ResidentBytes();
    size_t folderBytes = 0;
    std::string folder;
    for (long i = 0; i < count; ++i) {
        if (i % 1000 == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "/home/user/pictures/2023/album-%06ld/", i / 1000);
            folder = text;
        }
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%06ld.jpg", i % 1000000);
        // Every duplicatePercent-th in a hundred repeats an earlier digest.
        const bool duplicate = i > 0 && (i % 100) < duplicatePercent;
        const std::string hash = DigestText(duplicate ? static_cast<uint64_t>(i / 2) : i);
        search.RecordFile(folder, name, 4096 + i, true, hash);
        folderBytes += folder.size();
    }
    const size_t heap = HeapInUse() - heapBefore;
    const size_t rss = ResidentBytes() - rssBefore;
    const auto& entries = search.Entries();
    const double n = static_cast<double>(count);
    std::printf("entries %ld, distinct digests %zu (%ld%% duplicates)\n", count,
                search.Index().Size(), duplicatePercent);
    std::printf("heap in use   %.1f bytes per entry (%.1f MiB)\n", heap / n, heap / 1048576.0);
    std::printf("resident set  %.1f bytes per entry (%.1f MiB)\n", rss / n, rss / 1048576.0);
    std::printf("  FileEntry object   %zu bytes; list capacity %zu (%.1f bytes per entry)\n",
                sizeof(FileEntry), entries.capacity(),
                static_cast<double>(entries.capacity() * sizeof(FileEntry)) / n);
    std::printf("  folder text        %.1f bytes average, on the heap per entry\n",
                static_cast<double>(folderBytes) / n);

    // The index alone: what clearing it gives back.
    const size_t withIndex = HeapInUse();
    const size_t keys = search.Index().Size();
    const_cast<DuplicateIndex&>(search.Index()).Clear();
    const size_t indexBytes = withIndex - HeapInUse();
    std::printf("  index              %.1f bytes per key, %.1f per entry\n",
                static_cast<double>(indexBytes) / static_cast<double>(keys),
                static_cast<double>(indexBytes) / n);
    return 0;
}
