/*
 * Makes a uniquely named folder under the system temp path, gives its canonical path to Write and
 * MakeDir, and removes it with all contents on destruction.
 */
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The name joins a clock stamp with a process-wide counter, so a name already taken is retried
    // with the next counter value, up to 100 times before throwing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("pairvex-test-" + std::to_string(stamp) +
                                                          "-" + std::to_string(counter++));
        if (fs::create_directory(candidate)) {
            m_path = fs::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // Removal errors are ignored so the destructor never throws.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
    const fs::path file = m_path / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

std::string TempDir::MakeDir(const std::string& relative) const {
    const fs::path dir = m_path / relative;
    fs::create_directories(dir);
    return dir.string();
}
