// The duplicate index: from a digest text to the group id of the first entry that showed it.
// Only looked up and inserted into; nothing iterates it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class DuplicateIndex {
public:
    // Exact, byte-for-byte lookup. When found, sets groupId and returns true; otherwise
    // leaves groupId as it was.
    bool Find(const std::string& hash, int32_t& groupId) const;
    // Adds the key with its group id. A key already present keeps its first value and the
    // call returns false.
    bool Insert(const std::string& hash, int32_t groupId);
    size_t Size() const { return m_digests.size() + m_texts.size(); }
    bool Empty() const { return Size() == 0; }
    // Removes every key and gives their memory back.
    void Clear();

private:
    // A search's keys are 32 lower-case hexadecimal digits: kept as their 16 bytes, they
    // take half the memory of a text key. Any other text goes to the general map.
    using Digest = std::array<uint8_t, 16>;
    static bool Pack(const std::string& hash, Digest& digest);

    std::map<Digest, int32_t> m_digests;
    std::map<std::string, int32_t> m_texts;
};
