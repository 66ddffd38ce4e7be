// How the platform layer reaches a folder of a search again: its text, its name in the
// folder that holds it, that folder, and its identity as the walk saw it. The search's entry
// store answers; the folder reader asks.
#pragma once

#include <cstdint>
#include <string_view>

struct FolderIdentity {
    uint64_t device = 0;  // device, or volume serial number
    uint64_t inode = 0;   // inode, or file index
    bool operator==(const FolderIdentity&) const = default;
};

class FolderMap {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    virtual ~FolderMap() = default;
    // Absolute, ending in the separator.
    virtual std::string_view Text(uint32_t folder) const = 0;
    // Its name inside its parent (empty for a folder given by its text).
    virtual std::string_view Name(uint32_t folder) const = 0;
    // The folder holding it, or kNone for a folder given by its text.
    virtual uint32_t Parent(uint32_t folder) const = 0;
    virtual FolderIdentity Identity(uint32_t folder) const = 0;
};
