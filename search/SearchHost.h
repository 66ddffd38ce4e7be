// What a folder walk asks of the program that runs it.
#pragma once

#include <string>

#include "FileEntry.h"

class SearchHost {
public:
    virtual ~SearchHost() = default;
    // The folder to walk, read once when the walk starts (the dialog's folder field).
    virtual std::string FolderText() = 0;
    // Called on the walk's thread for every recorded file, right after it was appended and
    // before the counters change.
    virtual void AddEntryRow(const FileEntry& entry) = 0;
};
