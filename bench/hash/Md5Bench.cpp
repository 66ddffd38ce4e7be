// MD5 throughput against OpenSSL's, on 16 KiB buffers and on a 256 MiB file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/md5.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CxtHash.h"
#include "CxtHashMD5.h"
#include "CxtMd5Lanes.h"

namespace {

constexpr size_t kBufferSize = 16 * 1024;
constexpr size_t kFileSize = size_t{256} << 20;

const std::vector<unsigned char>& Buffer() {
    static const std::vector<unsigned char> buffer = [] {
        std::vector<unsigned char> b(kBufferSize);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 131 + 7);
        return b;
    }();
    return buffer;
}

// A 256 MiB file of non-zero bytes, written once and kept warm in the page cache.
const std::string& BigFile() {
    static const std::string path = [] {
        std::string p = "/tmp/pairvex-bench-md5.bin";
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        std::vector<char> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 97 + 1);
        for (size_t done = 0; done < kFileSize; done += chunk.size())
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        return p;
    }();
    return path;
}

void Md5Buffer_Pairvex(benchmark::State& state) {
    const auto& b = Buffer();
    for (auto _ : state) {
        CxtHashMD5 md5;
        md5.Init();
        md5.Update(b.data(), static_cast<uint32_t>(b.size()));
        unsigned char digest[CxtHashMD5::kDigestSize];
        md5.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

void Md5Buffer_OpenSSL(benchmark::State& state) {
    const auto& b = Buffer();
    for (auto _ : state) {
        MD5_CTX ctx;
        unsigned char digest[16];
        MD5_Init(&ctx);
        MD5_Update(&ctx, b.data(), b.size());
        MD5_Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

void Md5File_PairvexCompute(benchmark::State& state) {
    const std::string& path = BigFile();
    for (auto _ : state) {
        CxtHash request;
        request.m_algorithm = CXT_ALGO_MD5;
        request.m_style = CXT_STYLE_PLAIN;
        request.m_source = CXT_SOURCE_FILE;
        request.m_fileName = path;
        std::string text;
        if (!request.Compute(text)) state.SkipWithError("Compute failed");
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// The lanes at the widest width this processor runs, `blocks` 64-byte blocks per lane at a
// time: one block a call weighs the cost of reaching the path, as the search pays it when
// its lanes hold files ending at different places.
void Md5Lanes_Compress(benchmark::State& state) {
    const auto& b = Buffer();
    const size_t blocks = static_cast<size_t>(state.range(0));
    const unsigned width = CxtMd5Lanes::Width();
    const unsigned char* data[CxtMd5Lanes::kMaxLanes] = {};
    for (unsigned lane = 0; lane < width; ++lane) data[lane] = b.data() + 64 * lane;
    CxtMd5Lanes::State lanes{};
    for (auto _ : state) {
        CxtMd5Lanes::Compress(lanes, data, blocks, width);
        benchmark::DoNotOptimize(lanes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(blocks * 64 * width));
}

// The reference reads the file the same way: 4096-byte reads into one buffer.
void Md5File_OpenSSL(benchmark::State& state) {
    const std::string& path = BigFile();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        MD5_CTX ctx;
        MD5_Init(&ctx);
        unsigned char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            MD5_Update(&ctx, buffer, static_cast<size_t>(n));
        ::close(fd);
        unsigned char digest[16];
        MD5_Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

}  // namespace

BENCHMARK(Md5Buffer_Pairvex);
BENCHMARK(Md5Buffer_OpenSSL);
BENCHMARK(Md5Lanes_Compress)->Arg(1)->Arg(16);
BENCHMARK(Md5File_PairvexCompute)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(Md5File_OpenSSL)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(BigFile().c_str());
    return 0;
}
