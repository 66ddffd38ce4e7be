// Runs one search over the folder named on the command line, as a front end would, and
// prints the totals: files, bytes, distinct digests, failed digests, seconds.
#include <chrono>
#include <cstdio>
#include <string>

#include "DuplicateSearch.h"
#include "SearchHost.h"

namespace {
class QuietHost : public SearchHost {
public:
    explicit QuietHost(std::string folder) : m_folder(std::move(folder)) {}
    std::string FolderText() override { return m_folder; }
    void AddEntryRow(const FileEntry& entry) override { m_failed += entry.groupId < 0; }
    long Failed() const { return m_failed; }

private:
    std::string m_folder;
    long m_failed = 0;
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QuietHost host(argv[1]);
    DuplicateSearch search(host);
    const auto start = std::chrono::steady_clock::now();
    search.RunSearch();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("files %d  bytes %lld  groups %zu  failed %ld  seconds %.3f\n",
                search.m_fileCount.load(), static_cast<long long>(search.m_byteCount.load()),
                search.Index().Size(), host.Failed(), took.count());
    return 0;
}
