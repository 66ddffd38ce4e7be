#include "DuplicateIndex.h"

#include <cstring>

namespace {
constexpr size_t kFirstTable = 1024;

size_t Place(const std::array<uint8_t, 16>& digest, size_t mask) {
    uint64_t head;
    std::memcpy(&head, digest.data(), sizeof head);
    return static_cast<size_t>(head) & mask;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case included: "ABC..." and "abc..." are different keys
}
}  // namespace

bool DuplicateIndex::Pack(const std::string& hash, Digest& digest) {
    if (hash.size() != 2 * digest.size()) return false;
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = HexValue(hash[2 * i]);
        const int low = HexValue(hash[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        digest[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

const DuplicateIndex::Slot* DuplicateIndex::Lookup(const Digest& digest) const {
    if (m_table.empty()) return nullptr;
    const size_t mask = m_table.size() - 1;
    for (size_t i = Place(digest, mask);; i = (i + 1) & mask) {
        const Slot& slot = m_table[i];
        if (!slot.used) return nullptr;
        if (slot.digest == digest) return &slot;
    }
}

DuplicateIndex::Slot& DuplicateIndex::Locate(const Digest& digest) {
    if ((m_digestCount + 1) * 4 > m_table.size() * 3) Grow();
    const size_t mask = m_table.size() - 1;
    for (size_t i = Place(digest, mask);; i = (i + 1) & mask) {
        Slot& slot = m_table[i];
        if (!slot.used || slot.digest == digest) return slot;
    }
}

void DuplicateIndex::Grow() {
    std::vector<Slot> old(m_table.empty() ? kFirstTable : m_table.size() * 2, Slot{{}, 0, false});
    old.swap(m_table);
    const size_t mask = m_table.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.used) continue;
        size_t i = Place(slot.digest, mask);
        while (m_table[i].used) i = (i + 1) & mask;
        m_table[i] = slot;
    }
}

bool DuplicateIndex::Find(const std::string& hash, int32_t& groupId) const {
    Digest digest;
    if (Pack(hash, digest)) {
        const Slot* slot = Lookup(digest);
        if (slot == nullptr) return false;
        groupId = slot->groupId;
        return true;
    }
    const auto it = m_texts.find(hash);
    if (it == m_texts.end()) return false;
    groupId = it->second;
    return true;
}

int32_t DuplicateIndex::FindOrInsert(const std::string& hash, int32_t groupId) {
    Digest digest;
    if (Pack(hash, digest)) {
        Slot& slot = Locate(digest);
        if (!slot.used) {
            slot = Slot{digest, groupId, true};
            ++m_digestCount;
        }
        return slot.groupId;
    }
    return m_texts.emplace(hash, groupId).first->second;
}

bool DuplicateIndex::Insert(const std::string& hash, int32_t groupId) {
    const size_t before = Size();
    FindOrInsert(hash, groupId);
    return Size() != before;
}

void DuplicateIndex::Clear() {
    std::vector<Slot>().swap(m_table);
    m_digestCount = 0;
    std::map<std::string, int32_t>().swap(m_texts);
}
