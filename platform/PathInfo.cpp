/*
 * Adds one separator to a path text that does not already end in one.
 */
#include "PathInfo.h"

std::string PathInfo::AddTrailingSeparator(const std::string& path) {
    if (path.empty() || path.back() == kSeparator) return path;
    return path + kSeparator;
}
