/*
 * Checks PathInfo's path and file queries: adding a trailing separator, telling folders from other
 * paths, and reading file sizes. Sizes past 32 bits are covered, and on POSIX so are links,
 * dangling links and fifos.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "PathInfo.h"
#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

TEST(PathInfo, AddTrailingSeparator) {
    const std::string s(1, PathInfo::kSeparator);
    const std::string other = PathInfo::kSeparator == '/' ? "\\" : "/";
    struct Case {
        std::string in, out;
    };
    // An empty text stays empty, and a text already ending in the separator, even twice, is left
    // as it is.
    const Case cases[] = {
        {"", ""},
        {"a", "a" + s},
        {"a" + s, "a" + s},
        {s, s},
        {"a" + s + s, "a" + s + s},
        {"a" + other, "a" + other + s},  // only the system's own separator counts
    };
    for (const Case& c : cases) EXPECT_EQ(PathInfo::AddTrailingSeparator(c.in), c.out) << c.in;
}

TEST(PathInfo, FolderAndSizeQueries) {
    TempDir dir;
    const std::string file = dir.Write("f.bin", "12345");
    const std::string folder = dir.MakeDir("sub");
    const std::string missing = dir.Str() + PathInfo::kSeparator + "missing";
    EXPECT_TRUE(PathInfo::IsFolder(folder));
    EXPECT_TRUE(PathInfo::IsFolder(dir.Str()));
    EXPECT_FALSE(PathInfo::IsFolder(file));
    EXPECT_FALSE(PathInfo::IsFolder(missing));
    // An empty path is no folder, and FileSize gives -1 for an empty or missing path, so -1 marks
    // failure while 0 is a real empty file.
    EXPECT_FALSE(PathInfo::IsFolder(""));
    EXPECT_EQ(PathInfo::FileSize(file), 5);
    EXPECT_EQ(PathInfo::FileSize(dir.Write("empty", "")), 0);
    EXPECT_EQ(PathInfo::FileSize(missing), -1);
    EXPECT_EQ(PathInfo::FileSize(""), -1);
}

// Sizes past 32 bits must survive: a sparse file costs no disk.
TEST(PathInfo, SizeOverFourGiB) {
    TempDir dir;
    const std::string path = dir.Write("big", "");
    // Two to the 32nd plus 4097, so a size cut to 32 bits would read back as 4097 and fail the
    // check.
    const int64_t size = (int64_t{1} << 32) + 4097;
#ifdef _WIN32
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = size;
    DWORD sparse = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &sparse, nullptr);
    // Moving the file pointer to the size and setting the end there extends the file to that
    // length.
    ASSERT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
#else
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
#endif
    EXPECT_EQ(PathInfo::FileSize(path), size);
}

#ifndef _WIN32
// POSIX only: links and special files.
TEST(PathInfo, LinksAreFollowed) {
    TempDir dir;
    const std::string file = dir.Write("f", "abc");
    const std::string folder = dir.MakeDir("d");
    const std::filesystem::path base = dir.Path();
    std::filesystem::create_symlink(file, base / "to-file");
    std::filesystem::create_directory_symlink(folder, base / "to-folder");
    std::filesystem::create_symlink(base / "gone", base / "dangling");
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(PathInfo::FileSize((base / "to-file").string()), 3);
    EXPECT_TRUE(PathInfo::IsFolder((base / "to-folder").string()));
    // A dangling link leads nowhere when followed, so it is no folder and its size is -1.
    EXPECT_FALSE(PathInfo::IsFolder((base / "dangling").string()));
    EXPECT_EQ(PathInfo::FileSize((base / "dangling").string()), -1);
    // A fifo reports a size of 0, not -1, so it counts as an existing file.
    EXPECT_EQ(PathInfo::FileSize((base / "fifo").string()), 0);
}
#endif
