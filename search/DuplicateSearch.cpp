#include "DuplicateSearch.h"

#include <algorithm>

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
        if (!FindGroup(hash, entry.groupId)) {
            // The first of its group: its own position, taken before it is appended.
            entry.groupId = static_cast<int32_t>(m_entries.size());
            m_index.Insert(hash, entry.groupId);
        }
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
    ScanFolder(folder, kPattern);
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
        const std::string path = listing.GetFilePath();
        std::string text;
        const bool hashed = ComputeFileHash(path, text);
        const int64_t size = QueryFileSize(path);
        const FileEntry& entry =
            RecordFile(listing.GetRoot(), listing.GetFileName(), size, hashed, text);
        m_host.AddEntryRow(entry);
        m_fileCount.fetch_add(1);
        // An unreadable size (-1) is recorded but not summed.
        if (size > 0) m_byteCount.fetch_add(size);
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
