// The tab-separated export of a search's entries.
#pragma once

#include <string>
#include <vector>

#include "FileEntry.h"

// Writes the header and one line per entry to the file at path, replacing an existing
// file only when the whole export succeeded. True on success.
bool ExportResults(const std::string& path, const std::vector<FileEntry>& entries);
