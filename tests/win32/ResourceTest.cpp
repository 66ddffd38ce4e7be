// The compiled resources: string table, version block and icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "AnsiText.h"
#include "PairvexVersion.h"
#include "resource.h"

namespace {
std::wstring ResourceString(UINT id) {
    const wchar_t* text = nullptr;
    // With a zero buffer size, LoadStringW hands out a pointer into the resource itself.
    const int length =
        LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}
}  // namespace

TEST(Resources, StringTableEqualsTheSharedTable) {
    for (int id = IDS_ABOUTBOX; id <= IDS_OUT_OF_MEMORY; ++id) {
        SCOPED_TRACE(id);
        const std::string shared = StringTable::Load(id);
        ASSERT_FALSE(shared.empty());
        // Compared as UTF-16, so a wrong code page in the script shows as a mismatch.
        EXPECT_EQ(ResourceString(static_cast<UINT>(id)), Wide(shared));
    }
    EXPECT_TRUE(ResourceString(IDS_ABOUTBOX - 1).empty());
    EXPECT_TRUE(ResourceString(IDS_OUT_OF_MEMORY + 1).empty());
}

TEST(Resources, VersionBlockIsTheBuildsVersion) {
    // Read as every caller reads it: VerQueryValueA writes its narrow copies of the texts
    // past the block, into the room GetFileVersionInfoSizeA counts and the bare resource
    // lacks.
    char program[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
    DWORD handle = 0;
    const DWORD bytes = GetFileVersionInfoSizeA(program, &handle);
    ASSERT_GT(bytes, 0u);
    std::vector<BYTE> copy(bytes);
    ASSERT_TRUE(GetFileVersionInfoA(program, 0, bytes, copy.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueA(copy.data(), "\\", reinterpret_cast<void**>(&info), &size));
    const DWORD high = MAKELONG(PAIRVEX_VERSION_MINOR, PAIRVEX_VERSION_MAJOR);
    const DWORD low = MAKELONG(PAIRVEX_VERSION_TWEAK, PAIRVEX_VERSION_PATCH);
    EXPECT_EQ(info->dwFileVersionMS, high);
    EXPECT_EQ(info->dwFileVersionLS, low);
    EXPECT_EQ(info->dwProductVersionMS, high);
    EXPECT_EQ(info->dwProductVersionLS, low);
    EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_APP));

    char* name = nullptr;
    ASSERT_TRUE(VerQueryValueA(copy.data(), "\\StringFileInfo\\040904B0\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &size));
    EXPECT_STREQ(name, sizeof(void*) == 8 ? "Pairvex64.exe" : "Pairvex.exe");
    char* version = nullptr;
    ASSERT_TRUE(VerQueryValueA(copy.data(), "\\StringFileInfo\\040904B0\\ProductVersion",
                               reinterpret_cast<void**>(&version), &size));
    EXPECT_STREQ(version, PAIRVEX_VERSION);
}

TEST(Resources, IconHasNineImages) {
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(IDR_MAINFRAME), MAKEINTRESOURCEA(14));
    ASSERT_NE(found, nullptr);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    const WORD count = reinterpret_cast<const WORD*>(data)[2];
    ASSERT_EQ(count, 9);
    const GroupEntry* entries = reinterpret_cast<const GroupEntry*>(data + 6);
    std::vector<std::pair<int, int>> images;
    for (WORD i = 0; i < count; ++i) images.emplace_back(entries[i].width, entries[i].bitCount);
    const std::vector<std::pair<int, int>> expected = {
        {48, 4}, {48, 8}, {48, 32}, {32, 4}, {32, 8}, {32, 32}, {16, 4}, {16, 8}, {16, 32}};
    EXPECT_EQ(images, expected);
    EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME)), nullptr);
}

namespace {
std::string Manifest() {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    EXPECT_NE(found, nullptr);
    if (found == nullptr) return {};
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    return std::string(data, SizeofResource(nullptr, found));
}
}  // namespace

TEST(Resources, ManifestNamesTheBuildsProcessor) {
    const std::string manifest = Manifest();
    const std::string arch = sizeof(void*) == 8 ? "amd64" : "x86";
    const std::string wanted = "processorArchitecture=\"" + arch + "\"";
    // Both the program's identity and its common-controls dependency.
    const size_t first = manifest.find(wanted);
    ASSERT_NE(first, std::string::npos) << manifest;
    EXPECT_NE(manifest.find(wanted, first + 1), std::string::npos) << manifest;
}

// Pairvex64.exe takes UTF-8 as its code page and long paths (this test program carries the
// same manifest, so the code page it runs with is the program's); Pairvex.exe keeps the
// system's ANSI code page.
TEST(Resources, ManifestSetsTheCodePageOfTheBuild) {
    const std::string manifest = Manifest();
    const bool wide = sizeof(void*) == 8;
    const char* settings[] = {">UTF-8</activeCodePage>", ">true</longPathAware>"};
    for (const char* setting : settings)
        EXPECT_EQ(manifest.find(setting) != std::string::npos, wide) << setting << manifest;
    if (wide) {
        EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    }
}
