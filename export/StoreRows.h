// The rows of an entry store as an export reads them: every entry, or the entries at chosen
// positions (the groups of duplicates) in the order given.
#pragma once

#include <vector>

#include "EntryStore.h"
#include "ExportRow.h"

class StoreRows : public ExportRows {
public:
    explicit StoreRows(const EntryStore& store) : m_store(store) {}
    StoreRows(const EntryStore& store, std::vector<size_t> positions)
        : m_store(store), m_positions(std::move(positions)), m_selected(true) {}

    size_t Count() const override { return m_selected ? m_positions.size() : m_store.Count(); }
    ExportRow Row(size_t index) const override {
        return m_store.Entry(m_selected ? m_positions[index] : index);
    }

private:
    const EntryStore& m_store;
    std::vector<size_t> m_positions;
    bool m_selected = false;
};
