#include "DuplicateIndex.h"

namespace {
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

bool DuplicateIndex::Find(const std::string& hash, int32_t& groupId) const {
    Digest digest;
    if (Pack(hash, digest)) {
        const auto it = m_digests.find(digest);
        if (it == m_digests.end()) return false;
        groupId = it->second;
        return true;
    }
    const auto it = m_texts.find(hash);
    if (it == m_texts.end()) return false;
    groupId = it->second;
    return true;
}

bool DuplicateIndex::Insert(const std::string& hash, int32_t groupId) {
    Digest digest;
    if (Pack(hash, digest)) return m_digests.emplace(digest, groupId).second;
    return m_texts.emplace(hash, groupId).second;
}

void DuplicateIndex::Clear() {
    m_digests.clear();
    m_texts.clear();
}
