// File access: the flag check, dispositions, seek origins and status words.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CxtFileIO.h"
#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// The codes the platform reports for a missing file and for a file that already exists; tests
// compare them with the high 16 bits of Status().
constexpr uint32_t kNotFound = ERROR_FILE_NOT_FOUND;
constexpr uint32_t kExists = ERROR_FILE_EXISTS;
#else
constexpr uint32_t kNotFound = ENOENT;
constexpr uint32_t kExists = EEXIST;
#endif

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seven-byte pieces make reads end at odd places, so pieces cross any block the object reads
// ahead. The loop stops at the first failed read or at a read of zero bytes, which is the end of
// the file.
std::string ReadThrough(CxtFileIO& file) {
    std::string bytes;
    char buffer[7];
    uint32_t got = 0;
    while (file.Read(buffer, sizeof buffer, got) && got > 0) bytes.append(buffer, got);
    return bytes;
}

// Truncate is refused beside read or create, and share flags, create or truncate alone give no
// access. Each refused set must fail in the flag check, which sets CXT_E_ARGUMENT and leaves the
// file already open untouched.
TEST(CxtFileIO, RefusedFlagCombinationsChangeNothing) {
    TempDir dir;
    const std::string path = dir.Write("f", "content");
    const uint32_t refused[] = {
        0,
        CXT_SHARE_READ | CXT_SHARE_WRITE,
        CXT_CREATE,
        CXT_TRUNCATE,
        CXT_READ | CXT_TRUNCATE,
        CXT_READ | CXT_WRITE | CXT_TRUNCATE,
        CXT_WRITE | CXT_CREATE | CXT_TRUNCATE,
    };
    for (uint32_t flags : refused) {
        SCOPED_TRACE(flags);
        EXPECT_FALSE(CxtFileIO::FlagsAllowed(flags));
        CxtFileIO file;
        // A fresh object opens the file each round, so the read after the refused Open starts at
        // byte 0 and shows the old handle was kept.
        ASSERT_TRUE(file.Open(path, CXT_READ | CXT_SHARE_READ));
        EXPECT_FALSE(file.Open(path, flags));
        EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_ARGUMENT));
        // The file that was open stays open and usable.
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(ReadThrough(file), "content");
    }
    // The bytes on disk are unchanged, so no refused set truncated or created anything.
    EXPECT_EQ(ReadAll(path), "content");
}

TEST(CxtFileIO, DispositionsFollowTheFlags) {
    TempDir dir;
    const std::string existing = (dir.Path() / "existing").string();
    const std::string missing = (dir.Path() / "missing").string();
    struct Case {
        const char* what;
        uint32_t flags;
        bool onExisting;  // open the existing file (else the missing one)
        bool opens;
        std::string content;  // the file's content afterwards ("-" when absent)
    };
    const Case cases[] = {
        {"write+create replaces", CXT_WRITE | CXT_CREATE, true, true, ""},
        {"write+create makes", CXT_WRITE | CXT_CREATE, false, true, ""},
        {"write+truncate empties", CXT_WRITE | CXT_TRUNCATE, true, true, ""},
        {"write+truncate needs a file", CXT_WRITE | CXT_TRUNCATE, false, false, "-"},
        {"write alone refuses an existing file", CXT_WRITE, true, false, "old"},
        {"write alone makes a new file", CXT_WRITE, false, true, ""},
        {"read+create keeps an existing file", CXT_READ | CXT_CREATE, true, true, "old"},
        {"read+create makes a missing file", CXT_READ | CXT_CREATE, false, true, ""},
        {"read needs a file", CXT_READ | CXT_SHARE_READ, false, false, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same disk state: existing holds "old" and missing is absent,
        // so no case sees another's file.
        dir.Write("existing", "old");
        std::filesystem::remove(missing);
        const std::string& path = c.onExisting ? existing : missing;
        {
            CxtFileIO file;
            EXPECT_EQ(file.Open(path, c.flags), c.opens);
            EXPECT_EQ(file.IsOpen(), c.opens);
            if (!c.opens) {
                // A failed open here is the system's refusal, so its code is in the high word.
                EXPECT_NE(file.Status() >> 16, 0u);
            }
            // The low word holds only the library's own codes, and none of these cases trips the
            // flag check, so it stays 0 even on failure.
            EXPECT_EQ(file.Status() & 0xFFFF, 0u);
        }
        if (c.content == "-") {
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            EXPECT_EQ(ReadAll(path), c.content);
        }
    }
    // Write alone means "create a new file": on an existing one the system reports the platform's
    // file-exists code.
    CxtFileIO file;
    EXPECT_FALSE(file.Open(existing, CXT_WRITE));
    EXPECT_EQ(file.Status(), kExists << 16);
}

TEST(CxtFileIO, SystemFailureCarriesTheErrorInTheHighWord) {
    TempDir dir;
    CxtFileIO file;
    EXPECT_FALSE(file.Open((dir.Path() / "nothing").string(), CXT_READ | CXT_SHARE_READ));
    EXPECT_EQ(file.Status(), kNotFound << 16);
    EXPECT_FALSE(file.IsOpen());
}

// A close the system reports as failed, after releasing the handle, as Linux does on EIO.
class FailingCloseFile : public CxtFileIO {
public:
    static constexpr uint32_t kError = 5;  // EIO; ERROR_ACCESS_DENIED on Windows
    int closes = 0;

protected:
    // Counts each call and really releases the handle through the base class, then reports kError.
    // The test thus sees a failed close whose handle is already gone.
    uint32_t SystemClose(Handle handle) override {
        ++closes;
        CxtFileIO::SystemClose(handle);
        return kError;
    }
};

// fcntl with F_GETFD returns -1 for a descriptor that is not open, and GetHandleInformation
// returns zero for a handle that is not valid.
bool HandleIsOpen(intptr_t handle) {
#ifdef _WIN32
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags) != 0;
#else
    return ::fcntl(static_cast<int>(handle), F_GETFD) != -1;
#endif
}

// Opens outside CxtFileIO, so the test holds a handle no object owns. O_CLOEXEC keeps it out of
// child processes.
intptr_t OpenRaw(const std::string& path) {
#ifdef _WIN32
    return reinterpret_cast<intptr_t>(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                  nullptr, OPEN_EXISTING, 0, nullptr));
#else
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

void CloseRaw(intptr_t handle) {
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
    ::close(static_cast<int>(handle));
#endif
}

// After a failed close the object holds no file: its end does not close the number again,
// which by then may name another file.
TEST(CxtFileIO, FailedCloseIsReportedAndNeverRepeated) {
    TempDir dir;
    const std::string path = dir.Write("f", "content");
    // Declared outside the block so the handle can still be checked after FailingCloseFile's
    // destructor has run.
    intptr_t other = -1;
    {
        FailingCloseFile file;
        ASSERT_TRUE(file.Open(path, CXT_READ | CXT_SHARE_READ));
        // The failed close is reported by the return value and by kError in the high word, and the
        // object still counts as not open.
        EXPECT_FALSE(file.Close());
        EXPECT_EQ(file.Status(), FailingCloseFile::kError << 16);
        EXPECT_FALSE(file.IsOpen());
        // The freed number is handed out again (on POSIX always: the lowest free one).
        other = OpenRaw(path);
        ASSERT_TRUE(HandleIsOpen(other));
    }
    // If the destructor had closed the old number again, this handle, which may carry that same
    // number, would be closed now.
    EXPECT_TRUE(HandleIsOpen(other));
    CloseRaw(other);

    // Closing again finds nothing to close.
    FailingCloseFile file;
    ASSERT_TRUE(file.Open(path, CXT_READ | CXT_SHARE_READ));
    // The second Close succeeds with status 0, and closes stays at 1: SystemClose ran only for the
    // first.
    EXPECT_FALSE(file.Close());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.Status(), 0u);
    EXPECT_EQ(file.closes, 1);
}

// With no file open, every seek fails with CXT_E_NOT_OPEN in the low word and no system code.
// Close is the exception.
TEST(CxtFileIO, OperationsWithoutAFile) {
    CxtFileIO file;
    EXPECT_EQ(file.Status(), 0u);
    EXPECT_FALSE(file.Seek(0, CXT_SEEK_BEGIN));
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_NOT_OPEN));
    EXPECT_FALSE(file.SeekToBegin());
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_NOT_OPEN));
    EXPECT_FALSE(file.SeekToEnd());
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_NOT_OPEN));
    // Closing nothing succeeds, twice.
    EXPECT_TRUE(file.Close());
    // Close also resets the CXT_E_NOT_OPEN left by the last seek.
    EXPECT_EQ(file.Status(), 0u);
    EXPECT_TRUE(file.Close());
}

TEST(CxtFileIO, SeekOriginsAndReads) {
    TempDir dir;
    const std::string path = dir.Write("f", "0123456789");
    CxtFileIO file;
    ASSERT_TRUE(file.Open(path, CXT_READ | CXT_SHARE_READ));
    char c = 0;
    uint32_t got = 0;

    // Trace: the seek to 4 reads '4' and leaves the position at 5, plus 2 is 7, read '7'. Then 1
    // back from the end of ten bytes is 9.
    EXPECT_TRUE(file.Seek(4, CXT_SEEK_BEGIN));
    EXPECT_TRUE(file.Read(&c, 1, got));
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(c, '4');

    EXPECT_TRUE(file.Seek(2, CXT_SEEK_CURRENT));
    EXPECT_TRUE(file.Read(&c, 1, got));
    EXPECT_EQ(c, '7');

    EXPECT_TRUE(file.Seek(-1, CXT_SEEK_END));
    EXPECT_TRUE(file.Read(&c, 1, got));
    EXPECT_EQ(c, '9');

    // An unknown origin is refused and leaves the position where it was.
    EXPECT_TRUE(file.Seek(1, CXT_SEEK_BEGIN));
    // Origins 3 and -1 are outside the three known ones and are refused by the library itself,
    // with CXT_E_ORIGIN. Position 1 survives both, so the next read gives '1'.
    EXPECT_FALSE(file.Seek(0, 3));
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_ORIGIN));
    EXPECT_FALSE(file.Seek(0, -1));
    EXPECT_TRUE(file.Read(&c, 1, got));
    EXPECT_EQ(c, '1');

    // At the end Read still succeeds, with got set to 0: end of file is not an error.
    EXPECT_TRUE(file.SeekToEnd());
    EXPECT_TRUE(file.Read(&c, 1, got));
    EXPECT_EQ(got, 0u);  // end of file
    EXPECT_TRUE(file.SeekToBegin());
    EXPECT_EQ(ReadThrough(file), "0123456789");

    // Before the start: a system failure.
    EXPECT_FALSE(file.Seek(-1, CXT_SEEK_BEGIN));
    EXPECT_NE(file.Status() >> 16, 0u);
    EXPECT_EQ(file.Status() & 0xFFFF, 0u);

    // Closing twice is fine, and a closed object fails seeks exactly as one never opened.
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Seek(0, CXT_SEEK_BEGIN));
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_NOT_OPEN));
}

TEST(CxtFileIO, OpenClosesThePreviousFile) {
    TempDir dir;
    const std::string first = dir.Write("a", "first");
    const std::string second = dir.Write("b", "second");
    CxtFileIO file;
    ASSERT_TRUE(file.Open(first, CXT_READ | CXT_SHARE_READ));
    ASSERT_TRUE(file.Open(second, CXT_READ | CXT_SHARE_READ));
    EXPECT_EQ(ReadThrough(file), "second");
    // A failed open after a good one leaves no file open.
    EXPECT_FALSE(file.Open((dir.Path() / "missing").string(), CXT_READ | CXT_SHARE_READ));
    EXPECT_FALSE(file.IsOpen());
}

// Read, write and create on a missing path makes the file. got starts at 1, so seeing 0 proves
// Read wrote the count for the empty file.
TEST(CxtFileIO, WritesThroughAWriteHandle) {
    TempDir dir;
    const std::string path = (dir.Path() / "out").string();
    {
        CxtFileIO file;
        ASSERT_TRUE(file.Open(path, CXT_READ | CXT_WRITE | CXT_CREATE));
        uint32_t got = 1;
        char c;
        EXPECT_TRUE(file.Read(&c, 1, got));
        EXPECT_EQ(got, 0u);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Bytes from 0 up, cycling through 251 values, so a piece out of place shows.
std::string Pattern(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// Two blocks plus CXT_READ_CHUNK plus 17 bytes leave the last block partial. Piece sizes sit on
// and around 1, the chunk and the block. Each size is read both by copy (Read) and by view
// (ReadView), and the joined pieces must equal the file with no piece longer than asked.
TEST(CxtFileIO, ReadAheadHandsOutEveryByteInPiecesOfAnySize) {
    TempDir dir;
    const uint32_t block = CxtFileIO::kReadAheadBlock;
    const std::string content = Pattern(2 * block + CXT_READ_CHUNK + 17);
    const std::string path = dir.Write("f", content);
    const uint32_t pieces[] = {1,         7,     CXT_READ_CHUNK, CXT_READ_CHUNK + 1,
                               block - 1, block, block + 1};
    for (uint32_t piece : pieces) {
        for (const bool view : {false, true}) {
            SCOPED_TRACE(testing::Message() << piece << (view ? " viewed" : " copied"));
            CxtFileIO file;
            ASSERT_TRUE(file.Open(path, CXT_READ | CXT_SHARE_READ));
            std::string buffer(piece, '\0');
            std::string bytes;
            uint32_t got = 0;
            for (;;) {
                const unsigned char* data = nullptr;
                const bool read =
                    view ? file.ReadView(data, piece, got) : file.Read(buffer.data(), piece, got);
                // A failed read and the end of the file both stop the loop; Status() 0 afterwards
                // tells them apart.
                if (!read || got == 0) break;
                ASSERT_LE(got, piece);
                if (view)
                    bytes.append(reinterpret_cast<const char*>(data), got);
                else
                    bytes.append(buffer, 0, got);
            }
            EXPECT_EQ(file.Status(), 0u);
            EXPECT_EQ(bytes, content);
        }
    }
}

// Positions count from the byte after the one just read. Reading at 0 leaves 1, plus 10 is 11, and
// reading there leaves 12. Minus 5 is 7, then 8 plus block-1 is block+7. A seek from the current
// position must use where the reader stands, not where the block read ahead ended.
TEST(CxtFileIO, SeeksCountFromWhereTheReaderStandsNotFromTheBlockReadAhead) {
    TempDir dir;
    const int64_t block = CxtFileIO::kReadAheadBlock;
    const std::string content = Pattern(3 * block);
    const std::string path = dir.Write("f", content);
    CxtFileIO file;
    ASSERT_TRUE(file.Open(path, CXT_READ | CXT_SHARE_READ));
    const auto byteAt = [&file]() {
        char c = 0;
        uint32_t got = 0;
        EXPECT_TRUE(file.Read(&c, 1, got));
        EXPECT_EQ(got, 1u);
        return c;
    };
    struct Step {
        int64_t offset;
        int32_t origin;
        int64_t expected;  // position of the next byte read
    };
    const Step steps[] = {
        {10, CXT_SEEK_CURRENT, 11},  // one byte read, then 10 on
        {-5, CXT_SEEK_CURRENT, 7},
        {block - 1, CXT_SEEK_CURRENT, block + 7},
        {block + 3, CXT_SEEK_BEGIN, block + 3},
        {-2, CXT_SEEK_END, 3 * block - 2},
        {-(2 * block), CXT_SEEK_CURRENT, block - 1},
    };
    byteAt();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expected);
        ASSERT_TRUE(file.Seek(s.offset, s.origin));
        EXPECT_EQ(byteAt(), content[static_cast<size_t>(s.expected)]);
    }
    // A failed move keeps the reader where it stood.
    EXPECT_FALSE(file.Seek(-(4 * block), CXT_SEEK_CURRENT));
    EXPECT_EQ(byteAt(), content[static_cast<size_t>(block)]);
}

// OpenSize is -1 before any open and after a failed open. It is the length at the open and is kept
// after a good Close.
TEST(CxtFileIO, OpenSizeIsTheOpenFilesLength) {
    TempDir dir;
    const std::string path = dir.Write("f", Pattern(12345));
    CxtFileIO file;
    EXPECT_EQ(file.OpenSize(), -1);
    ASSERT_TRUE(file.Open(path, CXT_READ | CXT_SHARE_READ));
    EXPECT_EQ(file.OpenSize(), 12345);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.OpenSize(), 12345);
    EXPECT_FALSE(file.Open((dir.Path() / "missing").string(), CXT_READ | CXT_SHARE_READ));
    EXPECT_EQ(file.OpenSize(), -1);
}

#ifndef _WIN32
// The end is known without asking only when a short read stops at the length the open file
// gave: a file that grows or shrinks after the open is still read to its real end.
TEST(CxtFileIO, AFileThatChangesAfterTheOpenIsReadToItsRealEnd) {
    const uint32_t block = CxtFileIO::kReadAheadBlock;
    struct Case {
        const char* name;
        size_t before;  // length at the open
        size_t after;   // length when read
    };
    const Case cases[] = {
        {"grows by a byte", 1000, 1001},
        {"grows past the block", 1000, block + 5},
        {"grows, large", 2 * size_t{block}, 2 * size_t{block} + 3},
        {"shrinks", 5000, 4000},
        {"shrinks to nothing", 5000, 0},
        {"empty, then written", 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("f", Pattern(c.before));
        CxtFileIO file;
        ASSERT_TRUE(file.Open(path, CXT_READ | CXT_SHARE_READ));
        EXPECT_EQ(file.OpenSize(), static_cast<int64_t>(c.before));
        std::filesystem::resize_file(path, 0);
        dir.Write("f", Pattern(c.after));
        // Each length is read twice from the start, in small pieces and in whole blocks, so both
        // read paths meet the changed length.
        for (uint32_t piece : {uint32_t{7}, block}) {
            ASSERT_TRUE(file.SeekToBegin());
            std::string buffer(piece, '\0');
            std::string bytes;
            uint32_t got = 0;
            while (file.Read(buffer.data(), piece, got) && got > 0) bytes.append(buffer, 0, got);
            EXPECT_EQ(file.Status(), 0u);
            EXPECT_EQ(bytes, Pattern(c.after)) << "pieces of " << piece;
        }
    }
}

#endif

#ifdef __linux__
// Read system calls made by this process so far (the kernel's own count).
long ReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = -1;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return -1;
}

// A file read through to its end at the length it had when opened costs no read that only
// finds nothing.
TEST(CxtFileIO, AFileOfKnownLengthEndsWithoutAnEmptyRead) {
    // Without the kernel's count the test cannot measure anything, so it is skipped rather than
    // failed.
    if (ReadCalls() < 0) GTEST_SKIP() << "no read count in /proc/self/io";
    TempDir dir;
    const uint32_t block = CxtFileIO::kReadAheadBlock;
    struct Case {
        const char* path;
        uint32_t piece;
        long reads;  // system reads to hand out every byte and then report the end
    };
    const std::string small = dir.Write("small", Pattern(5000));
    const std::string large = dir.Write("large", Pattern(size_t{block} * 2 + 9));
    const Case cases[] = {
        {small.c_str(), 7, 1},      // one block just over the length
        {small.c_str(), block, 1},  // straight into the caller's buffer
        {large.c_str(), block, 3},  // two full blocks, one short
    };
    // Reading the count takes reads of its own.
    const long first = ReadCalls();
    // Two calls back to back measure the reads one ReadCalls makes, counted the same way as before
    // and after. Subtracting it leaves only the loop's reads.
    const long countingCost = ReadCalls() - first;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + ", pieces of " + std::to_string(c.piece));
        CxtFileIO file;
        ASSERT_TRUE(file.Open(c.path, CXT_READ | CXT_SHARE_READ));
        std::string buffer(c.piece, '\0');
        std::string bytes;
        uint32_t got = 0;
        const long before = ReadCalls();
        while (file.Read(buffer.data(), c.piece, got) && got > 0) bytes.append(buffer, 0, got);
        const long after = ReadCalls();
        EXPECT_EQ(file.Status(), 0u);
        EXPECT_FALSE(bytes.empty());
        // For example, the large file takes two full blocks plus a 9-byte short read, 3 in all. No
        // fourth read finds zero bytes, because the short read stopped at OpenSize.
        EXPECT_EQ(after - before - countingCost, c.reads);
    }
}
#endif

#ifdef _WIN32
// Another handle open for writing makes the shared-read open fail with ERROR_SHARING_VIOLATION in
// the high word. Once that handle is closed, the same object opens the file.
TEST(CxtFileIO, AFileOpenForWritingElsewhereCannotBeOpenedForSharedReading) {
    TempDir dir;
    const std::string path = dir.Write("busy", "data");
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    CxtFileIO file;
    EXPECT_FALSE(file.Open(path, CXT_READ | CXT_SHARE_READ));
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(ERROR_SHARING_VIOLATION) << 16);
    CloseHandle(writer);
    EXPECT_TRUE(file.Open(path, CXT_READ | CXT_SHARE_READ));
}
#else
// A folder fails with EISDIR, and /dev/null, a device, fails with some system code. Either way the
// object ends with nothing open.
TEST(CxtFileIO, OnlyRegularFilesOpen) {
    TempDir dir;
    dir.MakeDir("folder");
    CxtFileIO file;
    EXPECT_FALSE(file.Open((dir.Path() / "folder").string(), CXT_READ | CXT_SHARE_READ));
    EXPECT_EQ(file.Status(), static_cast<uint32_t>(EISDIR) << 16);
    EXPECT_FALSE(file.Open("/dev/null", CXT_READ | CXT_SHARE_READ));
    EXPECT_NE(file.Status() >> 16, 0u);
    EXPECT_FALSE(file.IsOpen());
}

// The process's own memory read as a file: three readable pages, then a hole. A read-ahead
// block that meets the hole comes back short; every byte before it is still handed out and
// the next read fails, as when reading piece by piece.
TEST(CxtFileIO, AReadErrorPartWaySurfacesAfterTheBytesBeforeIt) {
    // Maps four pages and unmaps the fourth, so reading /proc/self/mem from the mapping's address
    // finds three pages of Pattern and then addresses that cannot be read.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* map =
        ::mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(::munmap(static_cast<char*>(map) + 3 * page, page), 0);
    const std::string content = Pattern(3 * page);
    std::memcpy(map, content.data(), content.size());

    for (const bool view : {false, true}) {
        SCOPED_TRACE(view ? "viewed" : "copied");
        CxtFileIO file;
        ASSERT_TRUE(file.Open("/proc/self/mem", CXT_READ | CXT_SHARE_READ));
        // In /proc/self/mem the file offset is the virtual address, so this seek lands on the
        // first mapped byte.
        ASSERT_TRUE(
            file.Seek(static_cast<int64_t>(reinterpret_cast<uintptr_t>(map)), CXT_SEEK_BEGIN));
        std::string bytes;
        char buffer[1000];
        uint32_t got = 0;
        for (;;) {
            const unsigned char* data = nullptr;
            const bool read = view ? file.ReadView(data, sizeof buffer, got)
                                   : file.Read(buffer, sizeof buffer, got);
            if (!read || got == 0) break;
            bytes.append(view ? reinterpret_cast<const char*>(data) : buffer, got);
        }
        // The failure is the library's CXT_E_READ with no system word, and it comes only after
        // every byte of the three pages was handed out.
        EXPECT_EQ(file.Status(), static_cast<uint32_t>(CXT_E_READ));
        EXPECT_EQ(bytes, content);
    }
    ::munmap(map, 3 * page);
}
#endif

}  // namespace
