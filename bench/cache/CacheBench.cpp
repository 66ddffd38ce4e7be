// The digest cache against the files of a real tree: the time to record every file, to look
// every one up again (what a second scan adds to its walk), from one thread and from several
// at once, and the size on disk per record.
//
// usage: cache_bench [FOLDER] [THREADS]   (defaults /usr and 2; CACHE_BENCH_KEEP=1 keeps the
// cache made, in /tmp/pairvex-cache-bench-*)
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "DigestCache.h"

namespace fs = std::filesystem;

namespace {
struct File {
    std::string folder;
    FileStamp stamp;
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of this thread: the figure that stays put on a machine busy with
// other work, where the clock on the wall does not.
double CpuSeconds(clockid_t clock) {
    timespec now;
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
double ThreadSeconds() {
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}
double ProcessSeconds() {
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// Looks up files [begin, end) and counts the hits.
size_t LookUp(DigestCache& cache, const std::vector<File>& files, size_t begin, size_t end) {
    size_t hits = 0;
    unsigned char digest[16];
    for (size_t i = begin; i < end; ++i)
        hits += cache.Lookup(files[i].stamp, DigestCache::Kind::Whole, 0, digest);
    return hits;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "/usr";
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2;

    std::vector<File> files;
    auto start = std::chrono::steady_clock::now();
    std::error_code error;
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, error),
         end;
         it != end; it.increment(error)) {
        if (error) continue;
        struct stat st;
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files.push_back({it->path().parent_path().string() + "/", FileStamp::FromStat(st)});
    }
    std::printf("%zu files under %s walked and stat'ed in %.3f s\n", files.size(), root.c_str(),
                Seconds(start));

    char folder[] = "/tmp/pairvex-cache-bench-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const std::string path = std::string(folder) + "/digests.sqlite";
    std::string warning;
    unsigned char digest[16] = {};
    {
        // A first scan: every lookup misses, every file is then stored.
        auto cache = DigestCache::Open(path, warning);
        if (!cache) return std::fprintf(stderr, "%s\n", warning.c_str()), 1;
        cache->SetSettleTime(std::numeric_limits<int64_t>::max());
        start = std::chrono::steady_clock::now();
        const double cpu = ThreadSeconds();
        size_t hits = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            hits += cache->Lookup(files[i].stamp, DigestCache::Kind::Whole, 0, digest);
            digest[0] = static_cast<unsigned char>(i);
            cache->Store(files[i].stamp, DigestCache::Kind::Whole, 0, digest, files[i].folder);
        }
        cache->Flush();
        std::printf("first scan:  %zu hits; lookups and stores %.3f s (processor %.3f s)\n", hits,
                    Seconds(start), ThreadSeconds() - cpu);
    }
    {
        DigestCache::Counts counts;
        auto cache = DigestCache::Open(path, warning);
        if (!cache || !cache->GetCounts(counts)) return 1;
        cache.reset();  // the log goes back into the database
        struct stat st;
        ::stat(path.c_str(), &st);
        std::printf("on disk:     %lld records in %lld folders, %lld bytes: %.1f a record\n",
                    static_cast<long long>(counts.records), static_cast<long long>(counts.folders),
                    static_cast<long long>(st.st_size),
                    static_cast<double>(st.st_size) / static_cast<double>(counts.records));
    }
    for (int round = 0; round < 2; ++round) {
        // A second scan: every lookup hits.
        start = std::chrono::steady_clock::now();
        const double cpu = ThreadSeconds();
        auto cache = DigestCache::Open(path, warning);
        if (!cache) return std::fprintf(stderr, "%s\n", warning.c_str()), 1;
        const size_t hits = LookUp(*cache, files, 0, files.size());
        std::printf("second scan: %zu hits; open and lookups %.3f s (processor %.3f s)\n", hits,
                    Seconds(start), ThreadSeconds() - cpu);
    }
    {
        auto cache = DigestCache::Open(path, warning);
        if (!cache) return std::fprintf(stderr, "%s\n", warning.c_str()), 1;
        std::vector<std::thread> workers;
        std::vector<size_t> hits(threads);
        start = std::chrono::steady_clock::now();
        const double cpu = ProcessSeconds();
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                hits[t] = LookUp(*cache, files, files.size() * t / threads,
                                 files.size() * (t + 1) / threads);
            });
        for (std::thread& worker : workers) worker.join();
        size_t total = 0;
        for (size_t h : hits) total += h;
        std::printf("%u threads:   %zu hits in %.3f s (processor %.3f s)\n", threads, total,
                    Seconds(start), ProcessSeconds() - cpu);
    }
    if (!std::getenv("CACHE_BENCH_KEEP")) fs::remove_all(folder, error);
    return 0;
}
