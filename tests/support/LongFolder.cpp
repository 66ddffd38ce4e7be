#include "LongFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

void LongFolder::MakeSparse(const std::string& path, int64_t size) {
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD ignored = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    CloseHandle(file);
#else
    std::ofstream(path, std::ios::binary | std::ios::trunc);
#endif
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}

namespace {
std::unique_ptr<TempDir>& Folder() {
    static std::unique_ptr<TempDir> folder;
    return folder;
}

// The folder goes when the tests have run, while the program is whole: removed by a static
// object's end instead, the file system library is used after parts of it have ended, and
// the 64-bit Windows build crashed at exit.
class RemoveAfterTheTests : public ::testing::Environment {
public:
    void TearDown() override { Folder().reset(); }
};
[[maybe_unused]] ::testing::Environment* const g_removeAfterTheTests =
    ::testing::AddGlobalTestEnvironment(new RemoveAfterTheTests);
}  // namespace

const TempDir& LongFolder::Get() {
    std::unique_ptr<TempDir>& folder = Folder();
    if (folder == nullptr) {
        auto made = std::make_unique<TempDir>();
        for (int i = 0; i < kFiles; ++i)
            MakeSparse((made->Path() / ("big" + std::to_string(1000 + i) + ".bin")).string(),
                       kFileSize);
        folder = std::move(made);
    }
    return *folder;
}
