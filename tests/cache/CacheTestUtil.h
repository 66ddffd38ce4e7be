// Helpers of the digest cache's tests: real stamps of real files, digests told apart by a
// number, and a cache that records files just made.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "DigestCache.h"
#include "TempDir.h"

using Digest = std::array<unsigned char, 16>;

inline FileStamp StampOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
    return FileStamp::FromStat(st);
}

// 16 bytes of their own for every n.
inline Digest DigestOf(unsigned n) {
    Digest digest;
    for (unsigned i = 0; i < 16; ++i)
        digest[i] = static_cast<unsigned char>(i < 4 ? n >> (8 * i) : n * 131 + i * 7 + 1);
    return digest;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A change made now may get the change time of the one before when both fall in one tick of
// the clock file times come from: a cache opened normally never records such a file (see
// DigestCache::kSettleNs), but these tests record files just made, so they wait for the
// clock to move past a stamp before changing its file.
inline void WaitPastChangeTime(const TempDir& dir, int64_t ctimeNs) {
    const std::string probe = dir.Write(".clock-probe", "");
    for (int i = 0; i < 10000 && StampOf(probe).ctimeNs <= ctimeNs; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::chmod(probe.c_str(), (i % 2) ? 0600 : 0644);
    }
}

// A cache that records files whatever their age (the tests' files are all just made).
inline std::unique_ptr<DigestCache> OpenRecordingAll(
    const std::string& path, const DigestCache::Options& options = DigestCache::Options{}) {
    std::string warning;
    std::unique_ptr<DigestCache> cache = DigestCache::Open(path, warning, options);
    EXPECT_TRUE(cache) << warning;
    EXPECT_EQ(warning, "");
    if (cache) cache->SetSettleTime(std::numeric_limits<int64_t>::max());
    return cache;
}

// A raw connection, to do to a cache file what another program or version would.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDatabase() { sqlite3_close(m_db); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // SQLITE_OK or the error.
    int Exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // The first column of the first row, as an integer (-1 when there is none).
    int64_t Int(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        int64_t value = -1;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
};
