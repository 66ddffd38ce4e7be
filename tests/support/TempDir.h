// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder as a byte string in the system's own form.
    std::string Str() const { return m_path.string(); }
    // Writes bytes to a file below the folder (making its parent folders) and returns
    // the file's full path as a byte string.
    std::string Write(const std::string& relative, const std::string& bytes) const;
    // Makes a folder below this one and returns its full path.
    std::string MakeDir(const std::string& relative) const;

private:
    std::filesystem::path m_path;
};
