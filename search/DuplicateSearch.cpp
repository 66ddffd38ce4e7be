#include "DuplicateSearch.h"

#include <algorithm>
#include <thread>

#include "CxtDefs.h"
#include "CxtHash.h"
#include "PathInfo.h"

namespace {
const char kPattern[] = "*.*";
const char kFailedHash[] = "Error";
}  // namespace

DuplicateSearch::DuplicateSearch(SearchHost& host) : m_host(host) {}

bool DuplicateSearch::FindGroup(const std::string& hash, int32_t& groupId) const {
    return m_index.Find(hash, groupId);
}

const FileEntry& DuplicateSearch::RecordFile(const std::string& folder, const std::string& fileName,
                                             int64_t size, bool hashed, const std::string& hash) {
    FileEntry entry;
    if (!hashed) {
        entry.groupId = -1;
        entry.hash = kFailedHash;
    } else {
        // The first of its group takes its own position, before it is appended.
        entry.groupId = m_index.FindOrInsert(hash, static_cast<int32_t>(m_entries.size()));
        entry.hash = hash;
    }
    entry.folder = folder;
    entry.fileName = fileName;
    entry.size = size;
    m_entries.push_back(std::move(entry));
    return m_entries.back();
}

void DuplicateSearch::ClearResults() {
    // Swapped out rather than cleared, so a large previous search gives its memory back.
    std::vector<FileEntry>().swap(m_entries);
    m_index.Clear();
}

void DuplicateSearch::RunSearch() {
    const std::string folder = m_host.FolderText();
    if (!IsFolder(folder)) return;
    unsigned threads = m_threads != 0 ? m_threads : std::thread::hardware_concurrency();
    threads = std::clamp(threads, 1u, 64u);
    if (threads == 1) {
        ScanFolder(folder, kPattern);
        return;
    }
    HashPipeline pipeline(threads, m_cancel, [this](HashPipeline::Job& job) { RecordJob(job); });
    struct Detach {
        HashPipeline** pipeline;
        ~Detach() { *pipeline = nullptr; }
    } detach{&m_pipeline};
    m_pipeline = &pipeline;
    ScanFolder(folder, kPattern);
    pipeline.Finish();
}

void DuplicateSearch::RecordJob(HashPipeline::Job& job) {
    const FileEntry& entry = RecordFile(job.folder, job.fileName, job.size, job.hashed, job.hash);
    m_host.AddEntryRow(entry);
    m_fileCount.fetch_add(1);
    // An unreadable size (-1) is recorded but not summed.
    if (job.size > 0) m_byteCount.fetch_add(job.size);
}

void DuplicateSearch::ScanFolder(const std::string& folder, const std::string& pattern) {
    FolderListing listing;
    // The folder that holds this one: crossing from it into a pseudo file system ends here.
    const FolderListing::FolderId* outer = m_openFolders.empty() ? nullptr : &m_openFolders.back();
    if (!listing.FindFile(PathInfo::AddTrailingSeparator(folder) + pattern, outer)) return;

    FolderListing::FolderId id;
    const bool tracked = listing.GetFolderId(id);
    if (tracked) {
        if (std::find(m_openFolders.begin(), m_openFolders.end(), id) != m_openFolders.end())
            return;
        m_openFolders.push_back(id);
    }
    // Leaves the folder on every way out, a row sink that throws included.
    struct Leave {
        std::vector<FolderListing::FolderId>* folders;
        ~Leave() {
            if (folders != nullptr) folders->pop_back();
        }
    } leave{tracked ? &m_openFolders : nullptr};

    bool more = true;
    while (more) {
        if (m_cancel.load()) return;
        more = listing.FindNext();
        if (listing.IsDots()) continue;
        if (listing.IsDirectory()) {
            if (m_followLinks || !listing.IsFolderLink())
                ScanFolder(listing.GetFilePath(), pattern);
            continue;
        }
        if (m_pipeline != nullptr) {
            if (!m_pipeline->Add(listing.GetRoot(), listing.GetFileName())) return;
            continue;
        }
        HashPipeline::Job job;
        job.folder = listing.GetRoot();
        job.fileName = listing.GetFileName();
        HashPipeline::HashFile(listing.GetFilePath(), nullptr, job);
        RecordJob(job);
    }
}

bool DuplicateSearch::ComputeFileHash(const std::string& path, std::string& text) {
    CxtHash request;
    request.m_fileName = path;
    request.m_algorithm = CXT_ALGO_MD5;
    request.m_style = CXT_STYLE_PLAIN;
    request.m_source = CXT_SOURCE_FILE;
    return request.Compute(text);
}

int64_t DuplicateSearch::QueryFileSize(const std::string& path) {
    return PathInfo::FileSize(path);
}

bool DuplicateSearch::IsFolder(const std::string& path) {
    return PathInfo::IsFolder(path);
}
