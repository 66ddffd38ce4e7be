// pairvex-cli.exe itself, started as its own process, on names outside every ANSI code page
// (Cyrillic, an emoji): its manifest makes UTF-8 the process's code page, so the ...A calls
// of the walk and of the file reads see the names whole, and the export holds them in UTF-8.
// Without it they come as "?", the files cannot be opened and their duplicate is missed.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {
std::string Utf8(const std::wstring& wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

// pairvex-cli.exe of this build, found from this test program's own place.
std::filesystem::path CliProgram() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_GT(length, 0u);
    return std::filesystem::path(std::wstring(self, length)).parent_path() / PAIRVEX_CLI_FROM_TEST;
}

// Runs the program with a command line and waits; returns its exit status.
DWORD RunProgram(const std::wstring& commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start: " << Utf8(commandLine) << " (error " << GetLastError()
                      << ")";
        return 0xFFFFFFFF;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    return fields;
}

struct Row {
    std::string id, folder, size, hash;
};
}  // namespace

TEST(CliUnicodeNames, ScanListsNamesOutsideTheAnsiCodePageWithTheirDigests) {
    struct File {
        std::wstring name;
        std::string content;
        const char* md5;
    };
    const File files[] = {
        // "Привет.txt" and its copy "копия 😀.txt".
        {L"\u041F\u0440\u0438\u0432\u0435\u0442.txt", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {L"\u043A\u043E\u043F\u0438\u044F \U0001F600.txt", "abc",
         "900150983cd24fb0d6963f7d28e17f72"},
        {L"plain.txt", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    // The files' names reach the program through the walk; a folder's own name outside the
    // code page reaches it through its command line too.
    const std::wstring folderNames[] = {L"plain-folder",
                                        L"\u041F\u0430\u043F\u043A\u0430 \U0001F600"};  // "Папка 😀"
    for (const std::wstring& folderName : folderNames) {
        SCOPED_TRACE(Utf8(folderName));
        TempDir tree;
        const std::filesystem::path folder = tree.Path() / folderName;
        std::filesystem::create_directories(folder);
        for (const File& file : files) {
            std::ofstream out(folder / file.name, std::ios::binary);
            out << file.content;
            ASSERT_TRUE(out.good());
        }
        const std::filesystem::path output = tree.Path() / L"scan.txt";

        const DWORD status = RunProgram(L"\"" + CliProgram().wstring() + L"\" scan -q -o \"" +
                                        output.wstring() + L"\" \"" + folder.wstring() + L"\"");
        EXPECT_EQ(status, 0u);

        const std::string exported = ReadAll(output);
        std::vector<std::string> lines = Split(exported, '\n');
        ASSERT_EQ(lines.size(), 4u) << exported;
        EXPECT_EQ(lines[0], "Id\tDossier\tFichier\tTaille\tHash\r");
        std::map<std::string, Row> rows;  // by file name, in UTF-8
        for (size_t i = 1; i < lines.size(); ++i) {
            ASSERT_FALSE(lines[i].empty());
            ASSERT_EQ(lines[i].back(), '\r');
            const std::vector<std::string> fields =
                Split(lines[i].substr(0, lines[i].size() - 1), '\t');
            ASSERT_EQ(fields.size(), 5u) << lines[i];
            rows[fields[2]] = Row{fields[0], fields[1], fields[3], fields[4]};
        }
        for (const File& file : files) {
            const std::string name = Utf8(file.name);
            SCOPED_TRACE(name);
            ASSERT_EQ(rows.count(name), 1u) << exported;
            const Row& row = rows[name];
            // The folder as the walk writes it, with its separator.
            EXPECT_EQ(row.folder, Utf8(folder.wstring()) + "\\");
            EXPECT_EQ(row.size, std::to_string(file.content.size()));
            EXPECT_EQ(row.hash, file.md5);
        }
        // The copy shares the first file's id; the other file has an id of its own.
        const Row& first = rows[Utf8(files[0].name)];
        EXPECT_EQ(rows[Utf8(files[1].name)].id, first.id);
        EXPECT_NE(rows[Utf8(files[2].name)].id, first.id);
    }
}
