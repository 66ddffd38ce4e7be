// Small helpers shared by the export tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The whole content of a file as bytes, or "<missing>" when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
