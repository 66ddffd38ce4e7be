/*
 * Implements RecordingHost's static checks. Md5 runs a CxtHash request over text and returns the
 * plain digest. Consistent walks the entries in order. It checks each group id and its "Error"
 * marker, that the entry agrees with its leader, and that the index names the earliest position
 * for each hash. It then matches the key count against the leader count. Counted compares the
 * search's atomic counters with the entries recorded so far.
 */
#include "RecordingHost.h"

#include "CxtDefs.h"
#include "CxtHash.h"

std::string RecordingHost::Md5(const std::string& bytes) {
    CxtHash request;
    request.m_algorithm = CXT_ALGO_MD5;
    request.m_style = CXT_STYLE_PLAIN;
    request.m_source = CXT_SOURCE_TEXT;
    request.m_text = bytes;
    std::string text;
    EXPECT_TRUE(request.Compute(text));
    return text;
}

testing::AssertionResult RecordingHost::Consistent(const DuplicateSearch& search) {
    const std::vector<FileEntry>& entries = search.Entries();
    const DuplicateIndex& index = search.Index();
    size_t leaders = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const FileEntry& e = entries[i];
        const auto position = static_cast<int32_t>(i);
        // An entry can only join a group begun earlier or begin one itself, so its id lies between
        // -1 and its own position.
        if (e.groupId < -1 || e.groupId > position)
            return testing::AssertionFailure() << "entry " << i << " has group " << e.groupId;
        // A group id of -1 and the hash "Error" must occur together.
        if ((e.groupId == -1) != (e.hash == "Error"))
            return testing::AssertionFailure()
                   << "entry " << i << ": group " << e.groupId << " with hash " << e.hash;
        if (e.groupId == -1) continue;
        // The earlier range check keeps this index within the entries already seen.
        const FileEntry& first = entries[static_cast<size_t>(e.groupId)];
        if (first.groupId != e.groupId || first.hash != e.hash)
            return testing::AssertionFailure()
                   << "entry " << i << " points at entry " << e.groupId << " of another group";
        // The index names the smallest position with this hash.
        int32_t found = -2;
        if (!index.Find(e.hash, found))
            return testing::AssertionFailure() << "hash of entry " << i << " is not indexed";
        // Scans every earlier entry, so the whole check is quadratic in the number of entries.
        for (size_t j = 0; j < i; ++j) {
            if (entries[j].hash == e.hash && static_cast<int32_t>(j) < found)
                return testing::AssertionFailure() << "index value " << found << " for entry " << i
                                                   << " is not the first, " << j << " is";
        }
        if (found != e.groupId)
            return testing::AssertionFailure() << "index gives " << found << " for entry " << i;
        // An entry leads its group exactly when the group id is its own position.
        if (e.groupId == position) ++leaders;
    }
    // Every leader's hash is a key and keys are distinct, so equal counts leave no other key.
    if (index.Size() != leaders)
        return testing::AssertionFailure() << index.Size() << " keys for " << leaders << " groups";
    return testing::AssertionSuccess();
}

testing::AssertionResult RecordingHost::Counted(const DuplicateSearch& search, size_t counted) {
    const std::vector<FileEntry>& entries = search.Entries();
    if (static_cast<size_t>(search.m_fileCount.load()) != counted)
        return testing::AssertionFailure() << "file counter " << search.m_fileCount.load()
                                           << " for " << counted << " counted entries";
    int64_t bytes = 0;
    // Only positive sizes add to the expected byte total.
    for (size_t i = 0; i < counted; ++i) bytes += entries[i].size > 0 ? entries[i].size : 0;
    if (search.m_byteCount.load() != bytes)
        return testing::AssertionFailure()
               << "byte counter " << search.m_byteCount.load() << ", sizes add up to " << bytes;
    return testing::AssertionSuccess();
}
