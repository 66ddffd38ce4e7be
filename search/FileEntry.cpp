/*
 * Turns an entry's digest into hexadecimal text and joins its folder and name into a full path.
 */
#include "FileEntry.h"

std::string FileEntry::HashText() const {
    if (digest == nullptr) return "Error";
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High nibble first: byte 0x3a gives "3a".
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 15];
    }
    return text;
}

std::string FileEntry::Path() const {
    std::string path;
    path.reserve(folder.size() + fileName.size());
    path.append(folder);
    path.append(fileName);
    return path;
}
