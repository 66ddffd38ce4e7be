// Rows made by hand for the export tests: an ExportRows that owns its texts and digests.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "ExportRow.h"

class RowList : public ExportRows {
public:
    // hash: 32 hexadecimal digits, or "Error" for a row without a digest.
    RowList& Add(int32_t groupId, std::string folder, std::string fileName, int64_t size,
                 const std::string& hash, bool reference = false) {
        Owned& row = m_rows.emplace_back();
        row.groupId = groupId;
        row.folder = std::move(folder);
        row.fileName = std::move(fileName);
        row.size = size;
        row.reference = reference;
        row.hashed = hash.size() == 32;
        for (size_t i = 0; row.hashed && i < 16; ++i)
            row.digest[i] =
                static_cast<unsigned char>(std::stoi(hash.substr(2 * i, 2), nullptr, 16));
        return *this;
    }
    size_t Count() const override { return m_rows.size(); }
    ExportRow Row(size_t index) const override {
        const Owned& owned = m_rows[index];
        ExportRow row;
        row.groupId = owned.groupId;
        row.folder = owned.folder;
        row.fileName = owned.fileName;
        row.size = owned.size;
        row.digest = owned.hashed ? owned.digest.data() : nullptr;
        row.reference = owned.reference;
        return row;
    }

private:
    struct Owned {
        int32_t groupId;
        std::string folder;
        std::string fileName;
        int64_t size;
        std::array<unsigned char, 16> digest{};
        bool hashed;
        bool reference;
    };
    std::deque<Owned> m_rows;  // never moves a row a view points into
};
