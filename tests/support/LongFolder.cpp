#include "LongFolder.h"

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

const TempDir& LongFolder::Get() {
    static const std::unique_ptr<TempDir> folder = [] {
        auto made = std::make_unique<TempDir>();
        for (int i = 0; i < kFiles; ++i)
            MakeSparse((made->Path() / ("big" + std::to_string(1000 + i) + ".bin")).string(),
                       kFileSize);
        return made;
    }();
    return *folder;
}
