#include <gtest/gtest.h>

#include <algorithm>

#include "CliTestUtil.h"
#include "DuplicateGroups.h"
#include "ExportTestUtil.h"
#include "PathInfo.h"
#include "ResultsExport.h"
#include "ScanCommand.h"
#include "StoreRows.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace {
#ifndef _WIN32
// Ctrl-C as the second file is recorded: nothing after it is walked, the export is whole
// and the status says the run was interrupted.
TEST(ScanCommandTest, InterruptStopsAfterTheRowAndWritesAll) {
    TempDir tree;
    for (const char* name : {"1", "2", "3", "4"}) tree.Write(name, name);
    TempDir dir;
    CaughtStream out(dir, "out");
    CaughtStream err(dir, "err");

    ScanCommand scan;
    scan.m_folders = {tree.Str()};
    scan.m_quiet = true;
    int rows = 0;
    scan.m_onRow = [&rows](const FileEntry&) {
        if (++rows == 2) ::raise(SIGINT);
    };
    EXPECT_EQ(scan.Run(out.Stream(), err.Stream(), false), 130);

    ASSERT_EQ(scan.Store().Count(), 2u);
    EXPECT_EQ(scan.FileCount(), 2);
    std::string expected;
    WriteExportLines(StoreRows(scan.Store()), [&expected](const std::string& line) {
        expected += line + "\r\n";
        return true;
    });
    EXPECT_EQ(out.Text(), expected);
    EXPECT_NE(out.Text().find(PathInfo::kSeparator + std::string("\t2\t1\t")), std::string::npos);
    EXPECT_EQ(err.Text(), "");

    // The handler is gone with the command: the default action is back.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// SIGTERM and SIGHUP stop the search as Ctrl-C does: the export holds what was found, the
// totals say the run was interrupted, and the status is the one of a program the signal
// ended.
TEST(ScanCommandTest, EachStopSignalEndsTheSearchWithItsStatus) {
    const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    TempDir tree;
    for (const char* name : {"1", "2", "3", "4"}) tree.Write(name, name);
    for (const Language& language : Languages()) {
        const ScopedLocale locale(language.lang);
        for (const auto& [signal, status] : cases) {
            SCOPED_TRACE(std::to_string(signal) + " " + language.lang);
            TempDir dir;
            CaughtStream out(dir, "out");
            CaughtStream err(dir, "err");
            ScanCommand scan;
            scan.m_folders = {tree.Str()};
            int rows = 0;
            scan.m_onRow = [&rows, signal = signal](const FileEntry&) {
                if (++rows == 2) ::raise(signal);
            };
            EXPECT_EQ(scan.Run(out.Stream(), err.Stream(), false), status);
            const std::string exported = out.Text();
            EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 3);  // header, 2 rows
            EXPECT_EQ(err.Text(),
                      language.Pick("Files analysed: 2 - Bytes analysed: 2 - Interrupted!\n"
                                    "Duplicate groups: 0 - Files: 0 - Duplicates: 0 - Space to "
                                    "free: 0 bytes\n",
                                    "Fichiers analys\xc3\xa9s : 2 - Octets analys\xc3\xa9s : 2 - "
                                    "Op\xc3\xa9ration interrompue !\n"
                                    "Groupes de doublons : 0 - Fichiers : 0 - Doublons : 0 - "
                                    "Espace lib\xc3\xa9rable : 0 octet\n"));
            for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
                struct sigaction now {};
                ::sigaction(s, nullptr, &now);
                EXPECT_EQ(now.sa_handler, SIG_DFL) << s;
            }
        }
    }
}

// A signal the caller ignores (a run under nohup) stays ignored, and is so again after.
TEST(ScanCommandTest, IgnoredHangupStaysIgnored) {
    TempDir tree;
    for (const char* name : {"1", "2", "3"}) tree.Write(name, name);
    TempDir dir;
    CaughtStream out(dir, "out");
    CaughtStream err(dir, "err");
    ::signal(SIGHUP, SIG_IGN);
    ScanCommand scan;
    scan.m_folders = {tree.Str()};
    scan.m_quiet = true;
    scan.m_onRow = [](const FileEntry&) { ::raise(SIGHUP); };
    EXPECT_EQ(scan.Run(out.Stream(), err.Stream(), false), 0);
    EXPECT_EQ(scan.Store().Count(), 3u);
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
}
#endif

// Memory runs out part-way through the walk: what was found until then is written as a
// whole export over the old one, stderr says why, and the status is 1. The duplicates job
// has compared nothing yet then, so it writes no group rather than groups it cannot know.
TEST(ScanCommandTest, RunningOutOfMemoryWritesWhatWasFoundAndFails) {
    TempDir tree;
    // Long names fill the store's texts fast: past a few hundred of them, no room is left.
    for (int i = 0; i < 3000; ++i)
        tree.Write("many" + std::to_string(i) + std::string(170, 'n'), std::to_string(i % 7));
    for (const bool duplicates : {false, true}) {
        SCOPED_TRACE(duplicates ? "-d" : "full list");
        TempDir dir;
        const std::string target = (dir.Path() / "export.txt").string();
        dir.Write("export.txt", "an older export\r\n");
        CaughtStream out(dir, "out");
        CaughtStream err(dir, "err");
        ScanCommand scan;
        scan.m_folders = {tree.Str()};
        scan.m_output = target;
        scan.m_quiet = true;
        scan.m_duplicates = duplicates;
        scan.m_memoryLimit = 1100 * 1024;
        EXPECT_EQ(scan.Run(out.Stream(), err.Stream(), false), 1);

        const size_t kept = scan.Store().Count();
        EXPECT_GT(kept, 100u);
        EXPECT_LT(kept, 3000u);
        const std::vector<size_t> groups = DuplicateGroups::Rows(scan.Store());
        std::string expected;
        WriteExportLines(duplicates ? StoreRows(scan.Store(), groups) : StoreRows(scan.Store()),
                         [&expected](const std::string& line) {
                             expected += line + "\r\n";
                             return true;
                         });
        EXPECT_EQ(ReadBytes(target), expected);
        if (duplicates) {
            EXPECT_TRUE(groups.empty());
        } else {
            EXPECT_FALSE(groups.empty());  // seven contents among hundreds of files
        }
        EXPECT_EQ(out.Text(), "");
        EXPECT_NE(err.Text().find("out of memory"), std::string::npos) << err.Text();
    }
}

TEST(ScanCommandTest, TerminalGetsTheTotalsInPlaceOfTheProgressLine) {
    TempDir tree;
    tree.Write("only", "x");
    TempDir dir;
    CaughtStream out(dir, "out");
    CaughtStream err(dir, "err");
    for (const Language& language : Languages()) {
        SCOPED_TRACE(language.lang);
        const ScopedLocale locale(language.lang);
        ScanCommand scan;
        scan.m_folders = {tree.Str()};
        const size_t from = err.Text().size();
        EXPECT_EQ(scan.Run(out.Stream(), err.Stream(), true), 0);
        const std::string text = err.Text().substr(from);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.front(), '\r');
        EXPECT_EQ(text.substr(text.rfind('\r')),
                  language.Pick("\rFiles analysed: 1 - Bytes analysed: 1 - Done!\n"
                                "Duplicate groups: 0 - Files: 0 - Duplicates: 0 - Space to free: "
                                "0 bytes\n",
                                "\rFichiers analys\xc3\xa9s : 1 - Octets analys\xc3\xa9s : 1 - "
                                "Op\xc3\xa9ration termin\xc3\xa9"
                                "e !\n"
                                "Groupes de doublons : 0 - Fichiers : 0 - Doublons : 0 - Espace "
                                "lib\xc3\xa9rable : 0 octet\n"));
    }
}
}  // namespace
