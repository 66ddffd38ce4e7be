#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CancelOnInterrupt.h"
#include "ChildProcess.h"
#include "CliTestUtil.h"
#include "ResultsExport.h"
#include "RowList.h"
#include "ScratchFile.h"

namespace {
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos) names.push_back(name);
    }
    return names;
}

// Stopped by a signal while it searches a large tree, the program writes the rows found so
// far, whole, tells the totals as interrupted and exits as the shell reports that signal,
// leaving no temporary file.
TEST(ScanSignalsTest, StopSignalsDuringTheSearch) {
    TempDir tree;
    tree.Write("a-small", "x");
    tree.Write("b-small", "x");
    // Large files with nothing in them but holes: many seconds of hashing, no disk used.
    for (int i = 0; i < 24; ++i) {
        const fs::path file = tree.Path() / ("large-" + std::to_string(i));
        std::ofstream(file).close();
        fs::resize_file(file, std::uintmax_t{256} << 20);
    }
    const std::pair<int, int> cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}};
    for (const auto& [signal, status] : cases) {
        SCOPED_TRACE(signal);
        TempDir out;
        const fs::path target = out.Path() / "export.txt";
        ChildProcess child({"scan", "-j", "2", "-o", target.string(), tree.Str()});
        // Once it reads the files, the search is on.
        for (int i = 0; i < 6000 && BytesRead(std::to_string(child.Pid())) < (8 << 20); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(BytesRead(std::to_string(child.Pid())), 8 << 20) << "the search did not start";
        child.Signal(signal);
        EXPECT_EQ(child.Wait(), status);
        EXPECT_FALSE(child.EndedBySignal()) << "the signal ended the program before its export";
        const std::string text = ReadFile(target);
        ASSERT_EQ(text.rfind("Id\tDossier\tFichier\tTaille\tHash\r\n", 0), 0u) << text;
        // Whole rows only: five fields each, every one ending in CR LF.
        size_t rows = 0;
        for (size_t at = 0; at < text.size(); ++rows) {
            const size_t end = text.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << "a cut row";
            const std::string row = text.substr(at, end - at);
            EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 4) << row;
            at = end + 2;
        }
        EXPECT_GE(rows, 2u);
        EXPECT_LT(rows, 27u) << "the search was not stopped";
        EXPECT_NE(child.Err().find(" - Interrupted!\n"), std::string::npos) << child.Err();
        EXPECT_EQ(Leftovers(out.Path()), std::vector<std::string>{});
    }
}

// The temporary file is removed by the second request to stop, which ends the program at
// once; a file no longer armed is left alone.
TEST(ScanSignalsTest, SecondSignalRemovesTheArmedFile) {
    for (const bool disarmed : {false, true}) {
        SCOPED_TRACE(disarmed ? "disarmed" : "armed");
        TempDir dir;
        const std::string path = dir.Write("export.txt.export-1-0.tmp", "partial");
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::stop_source stop;
            CancelOnInterrupt guard(stop);
            ScratchFile::Arm(path);
            if (disarmed) ScratchFile::Disarm();
            ::raise(SIGTERM);
            ::raise(SIGHUP);
            ::_exit(guard.Raised() ? 3 : 4);  // not reached: the second signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGHUP);
        EXPECT_EQ(fs::exists(path), disarmed);
    }
}

// Two requests to stop while the export is written: the program ends at once and the file
// it was writing beside the target is gone; the target keeps its old bytes.
TEST(ScanSignalsTest, SecondSignalDuringTheExport) {
    TempDir dir;
    const fs::path target = dir.Path() / "export.txt";
    std::ofstream(target) << "old export";
    const pid_t pid = ::fork();
    if (pid == 0) {
        RowList entries;
        for (int i = 0; i < 1000000; ++i)
            entries.Add(i, "/a/folder/deep/enough/to/make/the/export/long/",
                        "file-" + std::to_string(i), 1000, "d41d8cd98f00b204e9800998ecf8427e");
        std::stop_source stop;
        CancelOnInterrupt guard(stop);
        ::_exit(ExportResults(target.string(), entries) ? 0 : 1);
    }
    bool seen = false;
    for (int i = 0; i < 60000 && !seen; ++i) {
        seen = !Leftovers(dir.Path()).empty();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Two signals of two kinds: two of one kind may merge into one.
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGHUP);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(seen) << "no temporary file was seen";
    EXPECT_EQ(Leftovers(dir.Path()), std::vector<std::string>{});
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(ReadFile(target), "old export");
    } else {
        // The export ended before the signals came: it is whole.
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadFile(target).rfind("Id\t", 0), 0u);
    }
}
}  // namespace
#endif
