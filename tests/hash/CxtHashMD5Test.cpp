// MD5 over a message longer than 512 MiB. Its published vectors, padding boundaries and
// split messages are rows of the engine tables (tests/engines), with the other algorithms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "HashTestUtil.h"
#include "TempDir.h"

namespace {

// The bit count passes 2^32 after 512 MiB: its high word must take the carry.
TEST(CxtHashMD5, MessageOver512MiB) {
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "big";
    const uint64_t size = (uint64_t{512} << 20) + 1000;
    {
        std::ofstream out(path, std::ios::binary);
        out << "head";
    }
    std::filesystem::resize_file(path, size);  // sparse where the system allows it
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(size - 4));
        out << "tail";
    }
    // Reference value from an independent MD5 tool over the same bytes.
    const Outcome out = HashFile(CXT_ALGO_MD5, path.string());
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.text, "9b9bd3cb8c3565278b6021fe80f71cd1");
}

}  // namespace
