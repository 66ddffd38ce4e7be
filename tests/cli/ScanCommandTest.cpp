#include <gtest/gtest.h>

#include "CliTestUtil.h"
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
#endif

TEST(ScanCommandTest, TerminalGetsTheTotalsInPlaceOfTheProgressLine) {
    TempDir tree;
    tree.Write("only", "x");
    TempDir dir;
    CaughtStream out(dir, "out");
    CaughtStream err(dir, "err");
    ScanCommand scan;
    scan.m_folders = {tree.Str()};
    EXPECT_EQ(scan.Run(out.Stream(), err.Stream(), true), 0);
    const std::string text = err.Text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '\r');
    EXPECT_EQ(text.substr(text.rfind('\r')),
              "\rFichiers analys\xc3\xa9s : 1 - Octets analys\xc3\xa9s : 1 - Op\xc3\xa9ration "
              "termin\xc3\xa9"
              "e !\n"
              "Groupes de doublons : 0 - Fichiers : 0 - Doublons : 0 - Espace lib\xc3\xa9rable : "
              "0 octet\n");
}
}  // namespace
