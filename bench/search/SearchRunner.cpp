// Runs one search over the folders named on the command line, as a front end would, and
// prints the totals: files, bytes, distinct digests, failed digests, seconds.
#include <chrono>
#include <cstdio>
#include <stop_token>
#include <string>

#include "DuplicateSearch.h"

namespace {
class Quiet : public SearchObserver {
public:
    void Recorded(size_t count, int64_t bytes) override {
        m_files = count;
        m_bytes = bytes;
    }
    size_t m_files = 0;
    int64_t m_bytes = 0;
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER...\n", argv[0]);
        return 2;
    }
    SearchRequest request;
    for (int i = 1; i < argc; ++i) request.roots.push_back(SearchRoot{argv[i], false});
    EntryStore store;
    Quiet quiet;
    const auto start = std::chrono::steady_clock::now();
    DuplicateSearch::Run(request, store, quiet, std::stop_token());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    long failed = 0;
    for (size_t i = 0; i < store.Count(); ++i) failed += store.GroupId(i) < 0;
    std::printf("files %zu  bytes %lld  groups %zu  failed %ld  seconds %.3f\n", quiet.m_files,
                static_cast<long long>(quiet.m_bytes), store.Index().Size(), failed, took.count());
    return 0;
}
