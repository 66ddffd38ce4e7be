/*
 * Wraps DuplicateSearch::Run with an EntryStore and collects what it reports back. Run resets
 * every collected result and the stop source, then runs the search with the harness as its
 * callback target. Recorded, FolderSkipped and FileChanged each append to their own list. RowOf
 * copies a stored entry into a Row, and PrintTo lets gtest show one. Consistent and Counted apply
 * RecordingHost's checks to the store instead, with a null digest marking a failure.
 */
#include "SearchHarness.h"

#include <map>
#include <ostream>

#include "CxtDefs.h"
#include "CxtHash.h"

Row RowOf(const FileEntry& entry) {
    // Copies folder and name into the Row's own strings and takes the hash as text.
    return Row{entry.groupId, std::string(entry.folder), std::string(entry.fileName),
               entry.size,    entry.HashText(),          entry.reference};
}

// gtest uses this to print a Row in failure messages; the folder and name are printed joined
// together.
void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << row.groupId << ", " << row.folder << row.fileName << ", " << row.size << ", "
         << row.hash << (row.reference ? ", reference" : "") << "}";
}

DuplicateSearch::Outcome SearchHarness::Run(const std::string& folder) {
    // Searches a single root whose flag is false.
    return Run(std::vector<SearchRoot>{SearchRoot{folder, false}});
}

DuplicateSearch::Outcome SearchHarness::Run(const std::vector<SearchRoot>& roots) {
    rows.clear();
    skipped.clear();
    changed.clear();
    fileCount = 0;
    byteCount = 0;
    // A fresh stop source keeps a stop requested in an earlier run from ending this one.
    m_stop = std::stop_source();
    request.roots = roots;
    return DuplicateSearch::Run(request, store, *this, m_stop.get_token());
}

// Rebuilt from the store on each call, so the returned reference holds only until the next call.
const std::vector<Row>& SearchHarness::Entries() {
    m_entries.clear();
    for (size_t i = 0; i < store.Count(); ++i) m_entries.push_back(RowOf(store.Entry(i)));
    return m_entries;
}

void SearchHarness::Recorded(size_t count, int64_t bytes) {
    // Count is the running total; for example, the third row arrives with count 3 while rows still
    // holds 2, and it reads store entry 2.
    EXPECT_EQ(count, rows.size() + 1) << "rows are told one by one, in order";
    rows.push_back(RowOf(store.Entry(count - 1)));
    fileCount = static_cast<int32_t>(count);
    byteCount = bytes;
    // onRow sees the counters already set for this row.
    if (onRow) onRow(rows.back());
}

void SearchHarness::FolderSkipped(std::string_view folder, int error) {
    skipped.emplace_back(std::string(folder), error);
}

void SearchHarness::FileChanged(std::string_view folder, std::string_view name) {
    changed.push_back(std::string(folder) + std::string(name));
}

std::string SearchHarness::Md5(const std::string& bytes) {
    CxtHash request;
    request.m_algorithm = CXT_ALGO_MD5;
    request.m_style = CXT_STYLE_PLAIN;
    request.m_source = CXT_SOURCE_TEXT;
    request.m_text = bytes;
    std::string text;
    EXPECT_TRUE(request.Compute(text));
    return text;
}

testing::AssertionResult SearchHarness::Consistent(const EntryStore& store) {
    size_t leaders = 0;
    const size_t count = store.Count();
    std::map<std::string, int32_t> firstWith;  // the first position of each digest
    for (size_t i = 0; i < count; ++i) {
        const FileEntry e = store.Entry(i);
        const auto position = static_cast<int32_t>(i);
        if (e.groupId < -1 || e.groupId > position)
            return testing::AssertionFailure() << "entry " << i << " has group " << e.groupId;
        // A null digest must occur exactly when the group id is -1.
        if ((e.groupId == -1) != (e.digest == nullptr))
            return testing::AssertionFailure()
                   << "entry " << i << ": group " << e.groupId << " with hash " << e.HashText();
        if (e.groupId == -1) continue;
        const FileEntry leader = store.Entry(static_cast<size_t>(e.groupId));
        if (leader.groupId != e.groupId || leader.HashText() != e.HashText())
            return testing::AssertionFailure()
                   << "entry " << i << " points at entry " << e.groupId << " of another group";
        // The index names the smallest position with this digest.
        const int32_t found = store.Index().Find(e.digest);
        // emplace inserts only on a digest's first appearance, so later entries read the stored
        // position. For example, with the digest at positions 0 and 3, entry 3 gets 0.
        const int32_t first = firstWith.emplace(e.HashText(), position).first->second;
        if (found != first)
            return testing::AssertionFailure() << "index value " << found << " for entry " << i
                                               << " is not the first, " << first << " is";
        if (found != e.groupId)
            return testing::AssertionFailure() << "index gives " << found << " for entry " << i;
        if (e.groupId == position) ++leaders;
    }
    // Every leader's digest is a key and keys are distinct, so equal counts leave no other.
    if (store.Index().Size() != leaders)
        return testing::AssertionFailure()
               << store.Index().Size() << " keys for " << leaders << " groups";
    return testing::AssertionSuccess();
}

testing::AssertionResult SearchHarness::Counted(size_t counted) const {
    if (static_cast<size_t>(fileCount) != counted)
        return testing::AssertionFailure()
               << "file counter " << fileCount << " for " << counted << " counted entries";
    int64_t bytes = 0;
    // As in RecordingHost::Counted, only positive sizes count toward the byte total.
    for (size_t i = 0; i < counted; ++i) bytes += store.Size(i) > 0 ? store.Size(i) : 0;
    if (byteCount != bytes)
        return testing::AssertionFailure()
               << "byte counter " << byteCount << ", sizes add up to " << bytes;
    return testing::AssertionSuccess();
}
