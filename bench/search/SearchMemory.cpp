// Memory per recorded file: records synthetic files into an entry store as a walk over a
// large tree would, and reports what the store (entries, folder texts, names, index) holds.
//
// usage: search_memory [ENTRIES] [DUPLICATE_PERCENT] [FILES_PER_FOLDER] [FOLDER_LENGTH]
//                      [NAME_LENGTH]
// The defaults are /usr's (measured on the benchmark machine: 184,925 files in 17,817
// folders, folder texts of 62.1 bytes and names of 19.0 bytes on average), a million files
// and a quarter of them duplicates.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "EntryStore.h"

namespace {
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

// Distinct digests for distinct n, shaped like the real thing.
void DigestOf(uint64_t n, unsigned char* digest) {
    uint64_t a = n * 0x9E3779B97F4A7C15ull + 1, b = ~n * 0xC2B2AE3D27D4EB4Full;
    for (int i = 0; i < 8; ++i) {
        digest[i] = static_cast<unsigned char>(a >> (8 * i));
        digest[8 + i] = static_cast<unsigned char>(b >> (8 * i));
    }
}

// A text of exactly `length` bytes that starts with `stem`.
std::string Padded(std::string stem, size_t length) {
    if (stem.size() < length) stem.append(length - stem.size(), 'x');
    stem.resize(length);
    return stem;
}
}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long duplicatePercent = argc > 2 ? std::atol(argv[2]) : 25;
    const double perFolder = argc > 3 ? std::atof(argv[3]) : 184925.0 / 17817.0;
    const size_t folderLength = argc > 4 ? static_cast<size_t>(std::atol(argv[4])) : 62;
    const size_t nameLength = argc > 5 ? static_cast<size_t>(std::atol(argv[5])) : 19;

    const size_t heapBefore = HeapInUse();
    const size_t rssBefore = ResidentBytes();
    EntryStore store;
    store.AddRoot("/usr/", false);
    uint32_t folder = 0;
    long folders = 0;
    size_t nameBytes = 0;
    unsigned char digest[16];
    for (long i = 0; i < count; ++i) {
        if (i >= static_cast<long>(static_cast<double>(folders) * perFolder)) {
            const std::string text =
                Padded("/usr/share/" + std::to_string(folders) + "/", folderLength - 1) + "/";
            folder = store.AddFolder(text, 0, 0, {1, static_cast<uint64_t>(folders)});
            ++folders;
        }
        const std::string name = Padded("file-" + std::to_string(i) + ".", nameLength);
        nameBytes += name.size();
        // Every duplicatePercent-th in a hundred repeats an earlier digest.
        const bool duplicate = i > 0 && (i % 100) < duplicatePercent;
        DigestOf(duplicate ? static_cast<uint64_t>(i / 2) : static_cast<uint64_t>(i), digest);
        store.AddFile(folder, name, 4096 + i, digest);
    }
    store.Publish();
    const size_t heap = HeapInUse() - heapBefore;
    const size_t rss = ResidentBytes() - rssBefore;
    const double n = static_cast<double>(count);
    std::printf(
        "entries %ld in %ld folders (%.1f per folder), distinct digests %zu (%ld%% "
        "duplicates)\n",
        count, folders, n / static_cast<double>(folders), store.Index().Size(), duplicatePercent);
    std::printf("folder text %zu bytes, name %.1f bytes on average\n", folderLength,
                static_cast<double>(nameBytes) / n);
    std::printf("heap in use   %.1f bytes per entry (%.1f MiB)\n", heap / n, heap / 1048576.0);
    std::printf("resident set  %.1f bytes per entry (%.1f MiB)\n", rss / n, rss / 1048576.0);
    std::printf("  store holds %.1f bytes per entry; index %.1f bytes per entry\n",
                static_cast<double>(store.HeldBytes()) / n,
                static_cast<double>(store.Index().HeldBytes()) / n);
    return 0;
}
