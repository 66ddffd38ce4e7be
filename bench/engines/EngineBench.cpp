// Throughput of each engine beside a reference implementation, on 16 KiB buffers in memory
// and on a large file through the hash request (the reference reading the same file in the
// same 4096-byte pieces).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/sha.h>
#include <rhash.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "CxtAlgorithms.h"
#include "CxtDriver.h"
#include "CxtHash.h"
#include "CxtHashCRC32.h"
#include "CxtHashSHA1.h"
#include "CxtHashSHA2.h"
#include "CxtPathTable.h"

namespace {
// Every buffer benchmark and the digest check hash this many bytes, and each buffer benchmark's
// throughput is its iterations times this.
constexpr size_t kBufferSize = 16 * 1024;
// 256 MiB, that is 268,435,456 bytes, written by MakeFile in 256 one-mebibyte blocks.
constexpr size_t kFileSize = 256u << 20;
// Set by MakeFile before any file benchmark runs, and removed at the end of main.
std::string g_fileName;

// Built once on first use from a fixed seed, so every run and every benchmark hashes the same
// bytes.
const std::vector<unsigned char>& Buffer() {
    static const std::vector<unsigned char> buffer = [] {
        std::vector<unsigned char> b(kBufferSize);
        std::mt19937 random(42);
        for (auto& c : b) c = static_cast<unsigned char>(random());
        return b;
    }();
    return buffer;
}

// For example, a register of 0x12345678 comes out as the bytes 12 34 56 78, from shifts of 24, 16,
// 8 and 0.
void ZlibCrc(const unsigned char* p, size_t n, unsigned char* out) {
    const uint32_t reg = static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
    // Most significant byte first, as the driver gives the register.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(reg >> (24 - 8 * i));
}
void SslMd4(const unsigned char* p, size_t n, unsigned char* out) {
    MD4(p, n, out);
}
void SslSha1(const unsigned char* p, size_t n, unsigned char* out) {
    SHA1(p, n, out);
}
void SslMd5(const unsigned char* p, size_t n, unsigned char* out) {
    MD5(p, n, out);
}
void SslSha256(const unsigned char* p, size_t n, unsigned char* out) {
    SHA256(p, n, out);
}
void SslSha384(const unsigned char* p, size_t n, unsigned char* out) {
    SHA384(p, n, out);
}
void SslSha512(const unsigned char* p, size_t n, unsigned char* out) {
    SHA512(p, n, out);
}
void RhashGost(const unsigned char* p, size_t n, unsigned char* out) {
    rhash_msg(RHASH_GOST94, p, n, out);
}
// Passing the librhash id as a template argument turns each algorithm into a plain function that
// fits Reference::theirs.
template <unsigned kId>
void Rhash(const unsigned char* p, size_t n, unsigned char* out) {
    rhash_msg(kId, p, n, out);
}

// Times one reference function over the shared buffer; the 64-byte digest fits the longest output
// listed here, SHA-512's.
void BufferBench(benchmark::State& state,
                 void (*hash)(const unsigned char*, size_t, unsigned char*)) {
    const auto& buffer = Buffer();
    unsigned char digest[64];
    for (auto _ : state) {
        hash(buffer.data(), buffer.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

// Our side of the file benchmark: the hash request with a file source.
void FileOurs(benchmark::State& state, int32_t algorithm, int32_t sha2Size) {
    // The request is filled once and computed anew each iteration over the whole file, so
    // throughput is iterations times kFileSize.
    CxtHash request;
    request.m_algorithm = algorithm;
    request.m_sha2Size = sha2Size;
    request.m_source = CXT_SOURCE_FILE;
    request.m_style = CXT_STYLE_PLAIN;
    request.m_fileName = g_fileName;
    std::string result;
    for (auto _ : state) {
        if (!request.Compute(result)) state.SkipWithError("hash request failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

// The reference side: the same file read in CXT_READ_CHUNK pieces, each given to the
// reference's incremental update.
template <class Ctx, class InitFn, class UpdateFn, class FinalFn>
void FileTheirs(benchmark::State& state, InitFn init, UpdateFn update, FinalFn final) {
    // The reference reads in CXT_READ_CHUNK pieces, the piece size the file comment gives for both
    // sides.
    unsigned char chunk[CXT_READ_CHUNK];
    for (auto _ : state) {
        // The file is opened anew each iteration, so the open's cost is in every timing; a failed
        // open ends this benchmark.
        const int fd = open(g_fileName.c_str(), O_RDONLY);
        if (fd < 0) {
            state.SkipWithError("cannot open the file");
            return;
        }
        Ctx ctx = init();
        ssize_t got;
        while ((got = read(fd, chunk, sizeof chunk)) > 0)
            update(ctx, chunk, static_cast<size_t>(got));
        close(fd);
        // Handing the final value to DoNotOptimize keeps the finishing step from being dropped.
        benchmark::DoNotOptimize(final(ctx));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

// With the init, update and final functions as template arguments, each OpenSSL algorithm gets its
// own function of the State-only shape that Reference::fileTheirs holds.
template <class Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, size_t),
          int (*Final)(unsigned char*, Ctx*)>
void FileOpenSsl(benchmark::State& state) {
    FileTheirs<Ctx>(
        state,
        [] {
            Ctx c;
            Init(&c);
            return c;
        },
        [](Ctx& c, const unsigned char* p, size_t n) { Update(&c, p, n); },
        [](Ctx& c) {
            unsigned char out[64];
            Final(out, &c);
            // Only the first byte is returned, which is enough to keep the digest observed.
            return out[0];
        });
}

void FileZlib(benchmark::State& state) {
    // crc32 with a null pointer gives the starting value, and each update feeds the running value
    // back in.
    FileTheirs<uLong>(
        state, [] { return crc32(0L, Z_NULL, 0); },
        [](uLong& c, const unsigned char* p, size_t n) { c = crc32(c, p, static_cast<uInt>(n)); },
        [](uLong& c) { return c; });
}

void FileRhash(benchmark::State& state) {
    // The rhash context is a handle: it is made in init and freed in the final step, once per
    // iteration.
    FileTheirs<rhash>(
        state, [] { return rhash_init(RHASH_GOST94); },
        [](rhash& c, const unsigned char* p, size_t n) { rhash_update(c, p, n); },
        [](rhash& c) {
            unsigned char out[64];
            rhash_final(c, out);
            rhash_free(c);
            return out[0];
        });
}

// The reference each algorithm of the library's table is weighed against, by name.
struct Reference {
    // Matched with strcmp against CxtAlgorithm::name.
    const char* algorithm;
    void (*theirs)(const unsigned char*, size_t, unsigned char*);
    // The label used in benchmark names and in the digest-mismatch message.
    const char* reference;
    // Null when the reference has no file benchmark, as in every kRhashReferences row.
    void (*fileTheirs)(benchmark::State&);
};

// SHA-384 uses OpenSSL's SHA512_CTX with its own init and final functions.
const Reference kReferences[] = {
    {"crc32", ZlibCrc, "zlib", FileZlib},
    {"gost", RhashGost, "librhash", FileRhash},
    {"md4", SslMd4, "OpenSSL", FileOpenSsl<MD4_CTX, MD4_Init, MD4_Update, MD4_Final>},
    {"md5", SslMd5, "OpenSSL", FileOpenSsl<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>},
    {"sha1", SslSha1, "OpenSSL", FileOpenSsl<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>},
    {"sha256", SslSha256, "OpenSSL",
     FileOpenSsl<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>},
    {"sha384", SslSha384, "OpenSSL",
     FileOpenSsl<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>},
    {"sha512", SslSha512, "OpenSSL",
     FileOpenSsl<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>},
};

// librhash, the library of the rhash command that compare.sh runs, for the algorithms it
// has besides GOST (in kReferences already); buffer benchmarks only.
const Reference kRhashReferences[] = {
    {"crc32", Rhash<RHASH_CRC32>, "librhash", nullptr},
    {"md4", Rhash<RHASH_MD4>, "librhash", nullptr},
    {"md5", Rhash<RHASH_MD5>, "librhash", nullptr},
    {"sha1", Rhash<RHASH_SHA1>, "librhash", nullptr},
    {"sha256", Rhash<RHASH_SHA256>, "librhash", nullptr},
    {"sha384", Rhash<RHASH_SHA384>, "librhash", nullptr},
    {"sha512", Rhash<RHASH_SHA512>, "librhash", nullptr},
};

// A linear search by name that returns the first match, or null when the table has no row. Main
// looks in both tables, so one algorithm can have two references.
template <size_t N>
const Reference* FindIn(const Reference (&table)[N], const CxtAlgorithm& algorithm) {
    for (const Reference& r : table) {
        if (std::strcmp(r.algorithm, algorithm.name) == 0) return &r;
    }
    return nullptr;
}

// Only kReferences rows have file functions, so file registration goes through this lookup alone.
const Reference* ReferenceOf(const CxtAlgorithm& algorithm) {
    return FindIn(kReferences, algorithm);
}

// Our side of the buffer benchmark: the algorithm's driver over the buffer.
void Ours(const CxtAlgorithm& algorithm, const unsigned char* p, size_t n, unsigned char* out) {
    // The buffer goes to the driver as a one-element span of pieces, so the whole 16 KiB is hashed
    // as one message.
    const std::string_view piece(reinterpret_cast<const char*>(p), n);
    algorithm.driver->hashPieces({&piece, 1}, out);
}

// Throughput counts kBufferSize per iteration, as BufferBench does, so the two rows compare
// directly.
void BufferOurs(benchmark::State& state, const CxtAlgorithm* algorithm) {
    const auto& buffer = Buffer();
    unsigned char digest[CXT_MAX_DIGEST];
    for (auto _ : state) {
        Ours(*algorithm, buffer.data(), buffer.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

// Each row of a compression's path table on its own, over the blocks of the buffer, so that
// a change to one can be weighed against the others in the same run.
template <class Word, class Path>
void CompressPath(benchmark::State& state, const Path* path, size_t blockSize) {
    if (!CxtPathTable::Runs(*path)) {
        state.SkipWithError("this processor lacks the instructions");
        return;
    }
    const auto& buffer = Buffer();
    // The eight words start at zero and carry over between iterations; only the time matters, not
    // a meaningful digest.
    Word words[8] = {};
    for (auto _ : state) {
        // The block count is the buffer size over the block size: 16384 / 64 = 256 blocks for
        // SHA-1 and SHA-256, and 16384 / 128 = 128 for SHA-512.
        path->run(words, buffer.data(), buffer.size() / blockSize);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

// Each row of the CRC-32 update's path table on its own, over the buffer.
void Crc32Path(benchmark::State& state, const CxtHashCRC32::Path* path) {
    if (!CxtPathTable::Runs(*path)) {
        state.SkipWithError("this processor lacks the instructions");
        return;
    }
    const auto& buffer = Buffer();
    // The register starts as all ones, and each iteration's result feeds the next, so no call can
    // be dropped as unused.
    uint32_t reg = 0xFFFFFFFFu;
    for (auto _ : state) {
        reg = path->run(reg, buffer.data(), buffer.size());
        benchmark::DoNotOptimize(reg);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

template <class Word, class Path>
void RegisterCompressPaths(const std::string& operation, std::span<const Path> paths,
                           size_t blockSize) {
    for (const Path& path : paths) {
        // A name comes out as, for instance, SHA256path/buffer16K/ followed by the path's own
        // name. The benchmark keeps &path, so the span's rows must stay alive until the run.
        benchmark::RegisterBenchmark((operation + "path/buffer16K/" + path.name).c_str(),
                                     CompressPath<Word, Path>, &path, blockSize);
    }
}

bool MakeFile() {
    char name[] = "/tmp/pairvex-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    g_fileName = name;
    // One mebibyte of random bytes from a fixed seed is written 256 times to reach kFileSize.
    std::vector<unsigned char> block(1 << 20);
    std::mt19937 random(7);
    for (auto& c : block) c = static_cast<unsigned char>(random());
    for (size_t written = 0; written < kFileSize; written += block.size()) {
        // A short or failed write returns false, and main then ends with status 1.
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
            close(fd);
            return false;
        }
        block[written % block.size() / 4096] ^= 0x5A;  // no two megabytes alike
    }
    close(fd);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    // librhash is set up before the first rhash call, which comes in the digest check.
    rhash_library_init();
    // Initialize takes the benchmark library's own flags, such as a filter, out of argc and argv.
    benchmark::Initialize(&argc, argv);
    if (!MakeFile()) {
        std::fprintf(stderr, "cannot write the benchmark file under /tmp\n");
        return 1;
    }
    // Each algorithm's digest of the buffer is checked against every reference it has before
    // anything is timed. Any mismatch means no benchmark runs and the exit status is 1.
    bool sane = true;
    for (const CxtAlgorithm& a : CxtAlgorithms::All()) {
        // Either lookup may give null. crc32, for instance, has a row in both tables and is
        // checked twice.
        for (const Reference* r : {ReferenceOf(a), FindIn(kRhashReferences, a)}) {
            if (r == nullptr) continue;
            unsigned char ours[CXT_MAX_DIGEST], theirs[CXT_MAX_DIGEST];
            Ours(a, Buffer().data(), Buffer().size(), ours);
            r->theirs(Buffer().data(), Buffer().size(), theirs);
            // Only digestSize bytes are compared, because the rest of each array is unwritten.
            if (std::memcmp(ours, theirs, a.digestSize) != 0) {
                std::fprintf(stderr, "%s: our digest differs from %s's\n", a.name, r->reference);
                sane = false;
            }
        }
    }
    // Buffer benchmarks are registered per algorithm: ours first, then the kReferences row, then
    // the librhash row, each where one exists.
    for (const CxtAlgorithm& a : CxtAlgorithms::All()) {
        const std::string name = a.name;
        benchmark::RegisterBenchmark((name + "/buffer16K/ours").c_str(), BufferOurs, &a);
        if (const Reference* r = ReferenceOf(a)) {
            benchmark::RegisterBenchmark((name + "/buffer16K/" + r->reference).c_str(), BufferBench,
                                         r->theirs);
        }
        if (const Reference* r = FindIn(kRhashReferences, a)) {
            benchmark::RegisterBenchmark((name + "/buffer16K/" + r->reference).c_str(), BufferBench,
                                         r->theirs);
        }
    }
    // Every CRC-32 update path is registered, including any this processor cannot run; those skip
    // with an error at run time.
    for (const CxtHashCRC32::Path& path : CxtHashCRC32::UpdatePaths()) {
        benchmark::RegisterBenchmark((std::string("CRC32path/buffer16K/") + path.name).c_str(),
                                     Crc32Path, &path);
    }
    // The block sizes are the compressions' input blocks: 64 bytes with 32-bit words for SHA-1 and
    // SHA-256, and 128 bytes with 64-bit words for SHA-512.
    RegisterCompressPaths<uint32_t>("SHA1", CxtHashSHA1::CompressPaths(), 64);
    RegisterCompressPaths<uint32_t>("SHA256", CxtHashSHA2::Compress256Paths(), 64);
    RegisterCompressPaths<uint64_t>("SHA512", CxtHashSHA2::Compress512Paths(), 128);
    for (const CxtAlgorithm& a : CxtAlgorithms::All()) {
        const std::string name = a.name;
        // File benchmarks report in milliseconds, since one iteration reads 256 MiB.
        benchmark::RegisterBenchmark((name + "/file256M/ours").c_str(), FileOurs, a.code,
                                     a.sha2Size)
            ->Unit(benchmark::kMillisecond);
        if (const Reference* r = ReferenceOf(a)) {
            benchmark::RegisterBenchmark((name + "/file256M/" + r->reference).c_str(),
                                         r->fileTheirs)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Shutdown and the file's removal happen whether or not the benchmarks ran.
    if (sane) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(g_fileName.c_str());
    return sane ? 0 : 1;
}
