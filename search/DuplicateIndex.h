// The duplicate index: from a digest text to the group id of the first entry that showed it.
// Only looked up and inserted into; nothing iterates it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class DuplicateIndex {
public:
    // Exact, byte-for-byte lookup. When found, sets groupId and returns true; otherwise
    // leaves groupId as it was.
    bool Find(const std::string& hash, int32_t& groupId) const;
    // Adds the key with its group id. A key already present keeps its first value and the
    // call returns false.
    bool Insert(const std::string& hash, int32_t groupId);
    // The key's group id: the one it holds, or groupId, added, when it is new. One lookup
    // where Find then Insert take two.
    int32_t FindOrInsert(const std::string& hash, int32_t groupId);
    size_t Size() const { return m_digestCount + m_texts.size(); }
    bool Empty() const { return Size() == 0; }
    // Removes every key and gives their memory back.
    void Clear();

private:
    // A search's keys are 32 lower-case hexadecimal digits: kept as their 16 bytes, they
    // take half the memory of a text key. Any other text goes to the general map.
    using Digest = std::array<uint8_t, 16>;
    static bool Pack(const std::string& hash, Digest& digest);

    // Digests in a table of their own, open addressing with linear probing: a digest is
    // already evenly spread, so its first bytes place it, and one lookup costs one cache
    // miss, not a tree's dozen. Also smaller than a tree node per key.
    struct Slot {
        Digest digest;
        int32_t groupId;
        bool used;
    };
    // The slot holding the digest, or the free slot where it belongs.
    Slot& Locate(const Digest& digest);
    const Slot* Lookup(const Digest& digest) const;
    void Grow();

    std::vector<Slot> m_table;  // a power of two in size, at most three quarters used
    size_t m_digestCount = 0;
    std::map<std::string, int32_t> m_texts;
};
