#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReclaimScript.h"

namespace {
using Role = ReclaimScript::Role;

// A file as the plans see it: only what decides the roles.
ReclaimFile F(std::string path, int64_t mtime, uint64_t inode, bool link = false,
              bool reference = false) {
    // Every file made here counts 10 bytes and lies on device 1, so a plan's freed bytes are ten
    // times its actions; the fields follow the order Scanned fills: path, size, mtime, device,
    // inode, link, reference.
    return {std::move(path), 10, mtime, 1, inode, link, reference};
}

// roles holds one expected role per file, in the order of files.
struct PlanCase {
    const char* what;
    KeepRule keep;
    std::vector<ReclaimFile> files;
    std::vector<Role> roles;
};

TEST(ReclaimScriptPlanTest, KeptFileAndRoles) {
    using enum Role;
    // Worked ties: in the newest case /b and /c share mtime 9 and /b, earlier, is kept; in the
    // shortest-path case the first path is 5 bytes and /abc and /xyz 4 each, so /abc is kept.
    // Equal inodes mark names of one file: /a and /a2 share inode 1, and in the symbolic-link case
    // /link reports inode 2, that of /target, which is why /target becomes LinkedTo.
    const PlanCase cases[] = {
        {"first keeps walk order", KeepRule::First, {F("/b", 5, 1), F("/a", 9, 2)}, {Kept, Act}},
        {"newest, ties to walk order",
         KeepRule::Newest,
         {F("/a", 1, 1), F("/b", 9, 2), F("/c", 9, 3)},
         {Act, Kept, Act}},
        {"oldest, ties to walk order",
         KeepRule::Oldest,
         {F("/a", 5, 1), F("/b", 1, 2), F("/c", 1, 3)},
         {Act, Kept, Act}},
        {"shortest path counts bytes, not characters",
         KeepRule::ShortestPath,
         {F("/\xc3\xa9\xc3\xa9", 1, 1), F("/abc", 1, 2), F("/xyz", 1, 3)},
         {Act, Kept, Act}},
        {"a reference file is kept whatever the rule prefers",
         KeepRule::Newest,
         {F("/new", 9, 1), F("/ref", 1, 2, false, true)},
         {Act, Kept}},
        {"the rule picks among reference files; the others are left alone",
         KeepRule::Oldest,
         {F("/old", 0, 1), F("/r1", 5, 2, false, true), F("/r2", 3, 3, false, true)},
         {Act, Reference, Kept}},
        {"a symbolic link is never kept nor acted on; its target is left alone",
         KeepRule::First,
         {F("/link", 1, 2, true), F("/a", 1, 1), F("/target", 1, 2)},
         {SymLink, Kept, LinkedTo}},
        {"a link to the kept file changes nothing",
         KeepRule::First,
         {F("/a", 1, 1), F("/link", 1, 1, true), F("/b", 1, 2)},
         {Kept, SymLink, Act}},
        {"a hard link of the kept file is that file",
         KeepRule::First,
         {F("/a", 1, 1), F("/a2", 1, 1), F("/b", 1, 2)},
         {Kept, SameFile, Act}},
        {"hard links of a file not kept are left alone",
         KeepRule::Newest,
         {F("/h1", 1, 1), F("/h2", 1, 1), F("/new", 9, 2)},
         {LinkedTo, LinkedTo, Kept}},
        {"a path listed twice is one file",
         KeepRule::First,
         {F("/a", 1, 1), F("/b", 1, 2), F("/b", 1, 2)},
         {Kept, Act, Repeated}},
        {"a path the script could not place is neither kept nor acted on",
         KeepRule::First,
         {F("rel", 1, 1), F("", 1, 3), F("/a", 1, 2), F("/b", 1, 4)},
         {NotAbsolute, NotAbsolute, Kept, Act}},
        {"a relative name of a file still protects it",
         KeepRule::First,
         {F("/a", 1, 1), F("/b", 1, 2), F("b", 1, 2)},
         {Kept, LinkedTo, NotAbsolute}},
        {"nothing but links: nothing kept",
         KeepRule::First,
         {F("/l1", 1, 1, true), F("/l2", 1, 2, true)},
         {SymLink, SymLink}},
        {"a reference that is a link leaves the choice to the files",
         KeepRule::First,
         {F("/rl", 1, 9, true, true), F("/a", 1, 1), F("/b", 1, 2)},
         {SymLink, Kept, Act}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // PlanGroup gets the group under the name d; its roles must match one for one, and kept,
        // actions and freedBytes are checked against values counted from the expected roles.
        const ReclaimScript::Plan plan = ReclaimScript::PlanGroup({"d", c.files}, c.keep);
        EXPECT_EQ(plan.roles, c.roles);
        // kept stays -1 when no role is Kept, as with nothing but links; with one Act role, as in
        // the first case, actions is 1 and freedBytes 10.
        int kept = -1;
        int64_t actions = 0;
        for (size_t i = 0; i < c.roles.size(); ++i) {
            if (c.roles[i] == Kept) kept = static_cast<int>(i);
            if (c.roles[i] == Act) ++actions;
        }
        EXPECT_EQ(plan.kept, kept);
        EXPECT_EQ(plan.actions, actions);
        EXPECT_EQ(plan.freedBytes, 10 * actions);
    }
}

// Each action's and each rule's Name must parse back to the same value; parsing is exact, so a
// different case, a hyphen inside hardlink, a trailing space or a shortened rule name gives no
// value.
TEST(ReclaimScriptTest, OptionTexts) {
    for (const auto action :
         {ReclaimAction::Remove, ReclaimAction::HardLink, ReclaimAction::SymLink})
        EXPECT_EQ(ReclaimScript::ParseAction(ReclaimScript::Name(action)), action);
    for (const auto keep :
         {KeepRule::First, KeepRule::Newest, KeepRule::Oldest, KeepRule::ShortestPath})
        EXPECT_EQ(ReclaimScript::ParseKeepRule(ReclaimScript::Name(keep)), keep);
    EXPECT_EQ(ReclaimScript::ParseAction("hardlink"), ReclaimAction::HardLink);
    EXPECT_EQ(ReclaimScript::ParseKeepRule("shortest-path"), KeepRule::ShortestPath);
    for (const char* wrong : {"", "Remove", "hard-link", "delete", "remove "})
        EXPECT_FALSE(ReclaimScript::ParseAction(wrong).has_value()) << wrong;
    for (const char* wrong : {"", "First", "shortest", "largest"})
        EXPECT_FALSE(ReclaimScript::ParseKeepRule(wrong).has_value()) << wrong;
}

// Shown wraps the bytes in double quotes, puts a backslash before a quote or backslash, writes LF,
// TAB and CR as \n, \t and \r, and bytes 01, 1b and 7f and each byte of the flagged sequences as
// \x with two lower-case hex digits; blanks, ', $ and ` pass through unchanged, as does the valid
// multi-byte text.
TEST(ReclaimScriptTest, ShownNamesStayOnOneLineAndInOrder) {
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {"/plain/name.txt", "\"/plain/name.txt\""},
        {"a b'c$`d", "\"a b'c$`d\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"l\nt\tc\r", "\"l\\nt\\tc\\r\""},
        {std::string("\x01\x1b\x7f", 3), "\"\\x01\\x1b\\x7f\""},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},  // valid UTF-8
        {"\xff\xfe", "\"\\xff\\xfe\""},                                        // no UTF-8 at all
        {"\xc0\x80", "\"\\xc0\\x80\""},                                        // overlong NUL
        {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},                               // a surrogate
        {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},                      // above U+10FFFF
        {"cut\xe2\x82", "\"cut\\xe2\\x82\""},                                  // sequence cut short
        {"\xc2\x85", "\"\\xc2\\x85\""},                                        // C1 next line
        {"a\xe2\x80\xaetxt.exe", "\"a\\xe2\\x80\\xaetxt.exe\""},  // right-to-left override
        {"\xe2\x80\xa8", "\"\\xe2\\x80\\xa8\""},                  // line separator
    };
    for (const auto& c : cases) EXPECT_EQ(ReclaimScript::Shown(c.bytes), c.shown) << c.bytes;
}

// Gathers every piece of the script; the sink never refuses, so Write must return true.
std::string WholeScript(const std::vector<ReclaimGroup>& groups, ReclaimAction action,
                        KeepRule keep, const ReclaimScript::Origin& origin) {
    std::string whole;
    EXPECT_TRUE(ReclaimScript::Write(groups, action, keep, origin, [&](std::string_view piece) {
        whole += piece;
        return true;
    }));
    return whole;
}

// Totals worked out: d1 has one file to act on and d2 two, while d3 holds two symbolic links of
// one inode and so nothing kept or done; that gives 3 groups, 2 with something to do, 3 files and
// 3 × 10 = 30 bytes. A newline in the origin text or in a folder shows as \n, so it cannot end a
// comment line.
TEST(ReclaimScriptTest, HeadTellsOriginActionRuleAndTotals) {
    const std::vector<ReclaimGroup> groups = {{"d1", {F("/a", 1, 1), F("/b", 1, 2)}},
                                              {"d2", {F("/c", 1, 3), F("/d", 1, 4), F("/e", 1, 5)}},
                                              {"d3", {F("/l1", 1, 6, true), F("/l2", 1, 6, true)}}};
    const ReclaimScript::Origin origin{
        "2025-12-13 05:40\nnext", {"/photos", "/odd\nfolder"}, {"/archive"}};
    const std::string script =
        WholeScript(groups, ReclaimAction::HardLink, KeepRule::Newest, origin);
    // head runs up to and including the LF before set -eu; were that line absent, npos plus one
    // would wrap to 0 and head would be empty, failing every search below.
    const std::string head = script.substr(0, script.find("\nset -eu\n") + 1);
    for (const char* line :
         {"# Made:            2025-12-13 05:40\\nnext\n", "# Folders:         \"/photos\"\n",
          "#                  \"/odd\\nfolder\"\n", "# Reference:       \"/archive\"\n",
          "# Action:          hardlink: ", "# Keep:            newest: ",
          "# Groups:          3, 2 of them with something to do\n", "# Files to act on: 3\n",
          "# Bytes to free:   30\n"})
        EXPECT_NE(head.find(line), std::string::npos) << line << head;
    // Every line before the code is a comment: no name may end one early.
    size_t start = head.find('\n') + 1;
    // The loop starts after the first line and requires every later line to be empty or to begin
    // with #.
    for (size_t end; (end = head.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_TRUE(end == start || head[start] == '#') << head.substr(start, end - start);
}

TEST(ReclaimScriptTest, WriteStopsAtTheFirstRefusedPiece) {
    const std::vector<ReclaimGroup> groups = {{"d1", {F("/a", 1, 1), F("/b", 1, 2)}},
                                              {"d2", {F("/c", 1, 3), F("/d", 1, 4)}}};
    std::string whole;
    size_t pieces = 0;
    ASSERT_TRUE(ReclaimScript::Write(groups, ReclaimAction::Remove, KeepRule::First, {},
                                     [&](std::string_view piece) {
                                         whole += piece;
                                         ++pieces;
                                         return true;
                                     }));
    // The script starts with the interpreter line for /bin/sh.
    EXPECT_EQ(whole.rfind("#!/bin/sh\n", 0), 0u);
    ASSERT_GT(pieces, 1u);
    // For each piece index in turn the sink refuses that call: with refused 0 it refuses the first
    // call, so Write must return false after exactly one call, and with refused 3 after four; a
    // further call would show Write asking again after a refusal.
    for (size_t refused = 0; refused < pieces; ++refused) {
        size_t calls = 0;
        EXPECT_FALSE(ReclaimScript::Write(groups, ReclaimAction::Remove, KeepRule::First, {},
                                          [&](std::string_view) { return calls++ != refused; }));
        EXPECT_EQ(calls, refused + 1) << "asked again after a refusal";
    }
}
}  // namespace

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "ExportTestUtil.h"
#include "TempDir.h"

// The process environment, copied into each script's environment by RunScript.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// Every run-based test is repeated under each shell; test names take the shell's file name, such
// as dash.
const char* const kShells[] = {"/bin/dash", "/bin/bash"};
const ReclaimAction kActions[] = {ReclaimAction::Remove, ReclaimAction::HardLink,
                                  ReclaimAction::SymLink};

// lstat does not follow a symbolic link; a path that cannot be read yields a zeroed stat whose
// st_mode of 0 the tests take as no file there.
struct stat Lstat(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) st.st_mode = 0;
    return st;
}

// Nanoseconds since the epoch: an mtime of 101 s and 0 ns gives 101000000000.
int64_t MtimeNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Sets access and modification time alike to whole seconds; AT_SYMLINK_NOFOLLOW would act on a
// link itself, but only regular files are given to it here.
void SetMtime(const std::string& path, int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The file at path as the search would report it.
ReclaimFile Scanned(const std::string& path, bool reference = false) {
    // stat follows links, so a symbolic link reports its target's size, mtime, device and inode,
    // which is how the plans match a link to its target; only the link flag comes from lstat.
    struct stat target {};
    EXPECT_EQ(stat(path.c_str(), &target), 0) << path;
    return {path,
            static_cast<int64_t>(target.st_size),
            MtimeNs(target),
            static_cast<uint64_t>(target.st_dev),
            static_cast<uint64_t>(target.st_ino),
            S_ISLNK(Lstat(path).st_mode),
            reference};
}

// What a run could change of one path.
struct Entry {
    // 'f', 'd', 'l' or '?' as Listing sets it; the defaulted == compares all five fields, so a
    // changed size, inode, mtime or link target makes two listings differ.
    char type;
    int64_t size;
    ino_t inode;
    int64_t mtime;
    std::string linkTarget;
    bool operator==(const Entry&) const = default;
};

// Maps every path under root, root itself excluded, to its Entry, taken without following links;
// the iterator does not descend through symbolic links to folders. Comparing two listings shows
// any added, removed or changed path, including a folder whose mtime moved because entries in it
// changed.
std::map<std::string, Entry> Listing(const std::string& root) {
    std::map<std::string, Entry> list;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string path = item.path().string();
        const struct stat st = Lstat(path);
        const char type = S_ISREG(st.st_mode)   ? 'f'
                          : S_ISDIR(st.st_mode) ? 'd'
                          : S_ISLNK(st.st_mode) ? 'l'
                                                : '?';
        list[path] = {type, static_cast<int64_t>(st.st_size), st.st_ino, MtimeNs(st),
                      type == 'l' ? fs::read_symlink(path).string() : ""};
    }
    return list;
}

// out and err hold the shell's whole standard output and error; status stays -1 if the shell could
// not be started or waited for.
struct ScriptRun {
    int status = -1;  // exit status, or 128 + the signal that ended the shell
    std::string out, err;
};

// Runs script with shell in folder cwd; path, when given, replaces PATH. The shell leads
// a process group of its own, as a job started from a terminal does.
ScriptRun RunScript(const char* shell, const std::string& script, std::vector<std::string> args,
                    const std::string& cwd, const std::string& path = "") {
    // Output goes to files in a folder of its own and is read after the wait, so no pipe can fill
    // and block the shell.
    const TempDir outputs;
    const std::string outFile = outputs.Str() + "/out", errFile = outputs.Str() + "/err";
    std::vector<std::string> env;
    // Every variable is kept except PATH when a replacement is given, which is then added; the
    // pointers in envp and argv stay valid because env, args and script outlive the exec.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).substr(0, 5) != "PATH=" || path.empty()) env.push_back(*e);
    if (!path.empty()) env.push_back("PATH=" + path);
    std::vector<char*> envp, argv = {const_cast<char*>(shell), const_cast<char*>(script.c_str())};
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 when an output file cannot be opened or cwd entered, 127 when execve fails; both
        // reach the test as run.status.
        if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        execve(shell, argv.data(), envp.data());
        _exit(127);
    }
    ScriptRun run;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return run;
    // A signal shows as 128 plus its number: SIGKILL, 9, gives 137 and SIGINT, 2, gives 130, as
    // the tests expect.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadBytes(outFile);
    run.err = ReadBytes(errFile);
    return run;
}

// Writes the script byte for byte into file with a fixed origin; the sink returns the stream's
// state, so a failed write makes Write return false and the EXPECT fail. Returns file for
// RunScript.
std::string WriteScript(const std::vector<ReclaimGroup>& groups, ReclaimAction action,
                        KeepRule keep, const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    const ReclaimScript::Origin origin{"a test", {"/somewhere"}, {}};
    EXPECT_TRUE(ReclaimScript::Write(groups, action, keep, origin, [&](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return static_cast<bool>(out);
    }));
    return file;
}

// Counts LF bytes, so a last line without LF is not counted and a name holding an unescaped LF
// would add one.
size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// After an action on a duplicate of kept: what the path now is, and that it reads the same.
void ExpectActedOn(ReclaimAction action, const std::string& path, const std::string& kept,
                   const std::string& content) {
    // Remove needs only that the path be gone; a hard link must be a regular file with kept's
    // inode, a symbolic link must hold kept's path exactly, and both must read the group's
    // content.
    const struct stat st = Lstat(path);
    switch (action) {
        case ReclaimAction::Remove:
            EXPECT_EQ(st.st_mode, 0u) << path << " still there";
            return;
        case ReclaimAction::HardLink:
            EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
            EXPECT_EQ(st.st_ino, Lstat(kept).st_ino) << path << " no hard link of " << kept;
            break;
        case ReclaimAction::SymLink:
            // ASSERT returns from this function at once, so read_symlink is never called on a path
            // that is no link.
            ASSERT_TRUE(S_ISLNK(st.st_mode)) << path;
            EXPECT_EQ(fs::read_symlink(path).string(), kept) << path;
            break;
    }
    EXPECT_EQ(ReadBytes(path), content) << path;
}

// Leftovers of a link not yet renamed over its duplicate.
std::vector<std::string> TemporaryNames(const std::string& root) {
    // A name counts when its file name starts with the script's fixed temporary prefix; rfind from
    // position 0 tests for that prefix only.
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.path().filename().string().rfind(".pairvex-", 0) == 0)
            names.push_back(item.path().string());
    return names;
}

// Makes a part of a test name: each byte that is not a letter or digit becomes _, so shortest-path
// would become shortest_path.
std::string Identifier(std::string_view text) {
    std::string name;
    for (const char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Joins the action's name and the shell's file name, /bin/dash giving dash.
std::string TestName(ReclaimAction action, const char* shell) {
    return Identifier(ReclaimScript::Name(action)) + "_" + fs::path(shell).filename().string();
}

// A tree with a group of each shape. Paths are relative to the tree; mtimes in seconds.
struct ShapeFile {
    const char* path;
    int64_t mtime;
    // How the path is made: File is written with the group's content and given mtime;
    // HardLinkOfPrevious links to the path just before it in the list, SymLinkTo to target under
    // the tree. mtime is set only for File; a hard link shares its file's.
    enum { File, HardLinkOfPrevious, SymLinkTo } kind = File;
    const char* target = nullptr;  // SymLinkTo: the path it points to
    // Marks the file as a reference file in its Scanned entry.
    bool reference = false;
};
struct ShapeGroup {
    // The group's name and, byte for byte, every file's content; its length is each file's size.
    const char* content;
    std::vector<ShapeFile> files;
};
// In five files, two-longer and x tie at 109 and three and y at 101, so Newest keeps two-longer
// and Oldest three, the first of each tie. In the reference group only ra or second-ref may be
// kept: Newest takes second-ref at 103 though d/x has 120. The symbolic link and the hard link
// take their mtime from the file they name, 101.
const std::vector<ShapeGroup> kShapes = {
    {"two", {{"two/first-long-name", 105}, {"two/b", 101}}},
    {"five files",
     {{"five/one", 103},
      {"five/two-longer", 109},
      {"five/three", 101},
      {"five/x", 109},
      {"five/y", 101}}},
    {"nested folders", {{"n/x/y/z/deep", 102}, {"n/top", 107}, {"n/x/mid", 100}}},
    {"with reference files",
     {{"d/x", 120},
      {"d/old", 90},
      {"ref/ra", 102, ShapeFile::File, nullptr, true},
      {"ref/second-ref", 103, ShapeFile::File, nullptr, true}}},
    {"hard links",
     {{"hl/orig", 101}, {"hl/link", 101, ShapeFile::HardLinkOfPrevious}, {"hl/copy-long", 105}}},
    {"a symbolic link",
     {{"sl/link", 0, ShapeFile::SymLinkTo, "sl/target"}, {"sl/target", 101}, {"sl/copy", 105}}},
};
// Paths no action may touch: references, links, and files that another path of their
// group is or points to (whichever file is kept).
const std::set<std::string> kUntouched = {"ref/ra",  "ref/second-ref", "hl/orig",
                                          "hl/link", "sl/link",        "sl/target"};
// The kept path for each group of kShapes, per rule. ShortestPath compares whole paths, but the
// tree's prefix is common to all, so lengths differ as the relative ones do: n/top (5 bytes) beats
// n/x/mid (7), sl/copy (7) beats sl/target (9), and five/x and five/y tie at 6, x first.
const struct {
    KeepRule keep;
    std::vector<std::string> kept;  // per group of kShapes
} kKeptByRule[] = {
    {KeepRule::First,
     {"two/first-long-name", "five/one", "n/x/y/z/deep", "ref/ra", "hl/orig", "sl/target"}},
    {KeepRule::Newest,
     {"two/first-long-name", "five/two-longer", "n/top", "ref/second-ref", "hl/copy-long",
      "sl/copy"}},
    {KeepRule::Oldest, {"two/b", "five/three", "n/x/mid", "ref/ra", "hl/orig", "sl/target"}},
    {KeepRule::ShortestPath, {"two/b", "five/x", "n/top", "ref/ra", "hl/orig", "sl/copy"}},
};

// Builds each shape under tree and returns one group per shape in kShapes order, its files in list
// order.
std::vector<ReclaimGroup> MakeShapes(const TempDir& tree) {
    std::vector<ReclaimGroup> groups;
    for (const auto& shape : kShapes) {
        ReclaimGroup group{shape.content, {}};
        // previous starts empty for each group, so a hard link always names a file of its own
        // group.
        std::string previous;
        for (const auto& file : shape.files) {
            const std::string path = tree.Str() + "/" + file.path;
            fs::create_directories(fs::path(path).parent_path());
            if (file.kind == ShapeFile::File) {
                tree.Write(file.path, shape.content);
                SetMtime(path, file.mtime);
            } else if (file.kind == ShapeFile::HardLinkOfPrevious) {
                fs::create_hard_link(previous, path);
            } else {
                // The target is made absolute under tree, so the link resolves the same from any
                // working folder.
                fs::create_symlink(tree.Str() + "/" + file.target, path);
            }
            previous = path;
        }
        // Links are made before their targets: stat the files once all are there.
        for (const auto& file : shape.files)
            group.files.push_back(Scanned(tree.Str() + "/" + file.path, file.reference));
        groups.push_back(std::move(group));
    }
    return groups;
}

// Parameters: the action, an index into kKeptByRule, and the shell.
class ShapesTest : public ::testing::TestWithParam<std::tuple<ReclaimAction, size_t, const char*>> {
};

TEST_P(ShapesTest, ApplyKeepsOneFilePerGroupAndEveryPathsContent) {
    const auto [action, rule, shell] = GetParam();
    const auto& keep = kKeptByRule[rule];
    const TempDir tree, work;
    // Each run gets a fresh tree and a separate work folder, where the script is written and run.
    const auto groups = MakeShapes(tree);
    const auto before = Listing(tree.Str());
    const std::string script = WriteScript(groups, action, keep.keep, work.Str() + "/dedupe.sh");

    // --apply makes the script act; without arguments it only reports, as the dry-run tests use.
    const ScriptRun run = RunScript(shell, script, {"--apply"}, work.Str());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    size_t acted = 0;
    for (size_t g = 0; g < kShapes.size(); ++g) {
        const std::string kept = tree.Str() + "/" + keep.kept[g];
        SCOPED_TRACE(kept);
        // The kept file must match its listing entry in every field, inode and mtime included.
        EXPECT_EQ(before.at(kept), Listing(tree.Str()).at(kept)) << "the kept file changed";
        for (const auto& file : kShapes[g].files) {
            const std::string path = tree.Str() + "/" + file.path;
            if (path == kept) continue;
            if (kUntouched.count(file.path)) {
                EXPECT_EQ(before.at(path), Listing(tree.Str()).at(path)) << path;
                EXPECT_EQ(ReadBytes(path), kShapes[g].content) << path;
            } else {
                ExpectActedOn(action, path, kept, kShapes[g].content);
                ++acted;
            }
        }
    }
    // No temporary link may be left after a run that ends normally.
    EXPECT_EQ(TemporaryNames(tree.Str()), std::vector<std::string>{});
    EXPECT_EQ(Lines(run.out), acted + 1) << run.out;  // one line per file, then the summary
}

// Names each test action_shell_rule, the shell part taken from the file name, with every
// non-alphanumeric byte of the rule's name replaced by _.
std::string ShapesName(
    const ::testing::TestParamInfo<std::tuple<ReclaimAction, size_t, const char*>>& param) {
    return TestName(std::get<0>(param.param), std::get<2>(param.param)) + "_" +
           Identifier(ReclaimScript::Name(kKeptByRule[std::get<1>(param.param)].keep));
}

// 3 actions × 4 rules × 2 shells give 24 tests.
INSTANTIATE_TEST_SUITE_P(EveryActionRuleAndShell, ShapesTest,
                         ::testing::Combine(::testing::ValuesIn(kActions),
                                            ::testing::Values(0, 1, 2, 3),
                                            ::testing::ValuesIn(kShells)),
                         ShapesName);

// Parameters: the action and the shell; every test of this suite keeps the first file.
class ActionTest : public ::testing::TestWithParam<std::tuple<ReclaimAction, const char*>> {};

std::string ActionName(
    const ::testing::TestParamInfo<std::tuple<ReclaimAction, const char*>>& param) {
    return TestName(std::get<0>(param.param), std::get<1>(param.param));
}

INSTANTIATE_TEST_SUITE_P(EveryActionAndShell, ActionTest,
                         ::testing::Combine(::testing::ValuesIn(kActions),
                                            ::testing::ValuesIn(kShells)),
                         ActionName);

TEST_P(ActionTest, DryRunShowsEveryActionAndChangesNothing) {
    const auto [action, shell] = GetParam();
    const TempDir tree, work;
    const auto groups = MakeShapes(tree);
    const auto before = Listing(tree.Str());
    const std::string script =
        WriteScript(groups, action, KeepRule::First, work.Str() + "/dedupe.sh");

    // No arguments: a dry run, which must exit 0, write nothing to standard error and leave the
    // whole listing as it was.
    const ScriptRun run = RunScript(shell, script, {}, work.Str());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Listing(tree.Str()), before);

    // Each file that is neither kept nor left alone gets its line, then comes the summary.
    size_t acted = 0, bytes = 0;
    for (size_t g = 0; g < kShapes.size(); ++g) {
        // With KeepRule::First the kept files are kKeptByRule[0]. Worked totals for kShapes: 1 + 4
        // + 2 + 2 + 1 + 1 = 11 files to act on and 3 + 40 + 28 + 40 + 10 + 15 = 136 bytes, each
        // group giving its content's length times its acted files; so 12 lines are expected.
        const std::string kept = ReclaimScript::Shown(tree.Str() + "/" + kKeptByRule[0].kept[g]);
        const size_t size = std::string(kShapes[g].content).size();
        for (const auto& file : kShapes[g].files) {
            if (file.path == kKeptByRule[0].kept[g] || kUntouched.count(file.path)) continue;
            // Each line names the kept file, the action and the duplicate, both paths in Shown
            // form, then the duplicate's size.
            const std::string line = kept + " -> " + std::string(ReclaimScript::Name(action)) +
                                     " -> " + ReclaimScript::Shown(tree.Str() + "/" + file.path) +
                                     " (" + std::to_string(size) + " bytes)\n";
            EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
            ++acted;
            bytes += size;
        }
    }
    EXPECT_EQ(Lines(run.out), acted + 1) << run.out;
    // The summary is the last line: the search for LF starts before the final LF, so it finds the
    // one ending the line before.
    const std::string summary = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
    EXPECT_EQ(summary.rfind("Dry run: " + std::to_string(acted) + " files to ", 0), 0u) << summary;
    EXPECT_NE(summary.find(", 0 skipped, " + std::to_string(bytes) + " bytes to free"),
              std::string::npos)
        << summary;
}

// Files changed between the search and the run: each is skipped with a message, and nothing
// is lost.
TEST_P(ActionTest, FilesChangedSinceTheSearchAreSkipped) {
    const auto [action, shell] = GetParam();
    const TempDir tree, work;
    const std::string root = tree.Str() + "/";
    std::vector<ReclaimGroup> groups;
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"changed-keep", "changed"}, {"deleted-keep", "deleted"}, {"folder-keep", "folder"},
        {"kept-gone", "orphan"},     {"grown-keep", "grown"},     {"link-keep", "now-link"},
        {"fine-keep", "fine"}};
    // Each pair is written with the same content and scanned before anything changes, so the
    // script holds the sizes, mtimes and inodes of that moment.
    for (const auto& [kept, dup] : pairs) {
        const std::string content = "content of " + dup;
        tree.Write(kept, content);
        tree.Write(dup, content);
        groups.push_back({dup, {Scanned(root + kept), Scanned(root + dup)}});
    }
    // Each change after the scan calls for a skip: changed keeps its size and differs in one byte,
    // so only a content comparison notices; deleted is gone; folder is now a directory; kept-gone
    // loses the kept file, whose content then lives only in orphan; grown changes size; now-link
    // becomes a link to its own kept file. Only fine is left as scanned.
    tree.Write("changed", "content of chbnged");  // same size, one byte off
    fs::remove(root + "deleted");
    fs::remove(root + "folder");
    tree.Write("folder/inside", "content of folder");
    fs::remove(root + "kept-gone");
    tree.Write("grown", "content of grown, and more");
    fs::remove(root + "now-link");
    fs::create_symlink(root + "link-keep", root + "now-link");
    const auto before = Listing(tree.Str());

    const std::string script =
        WriteScript(groups, action, KeepRule::First, work.Str() + "/dedupe.sh");
    const ScriptRun run = RunScript(shell, script, {"--apply"}, work.Str());
    // Exit status 1 reports that something was skipped, with one error line for each of the six
    // changed pairs.
    EXPECT_EQ(run.status, 1);
    for (const char* skipped : {"changed", "deleted", "folder", "orphan", "grown", "now-link"})
        EXPECT_NE(run.err.find("skipped \"" + root + skipped + "\": "), std::string::npos)
            << skipped << "\n"
            << run.err;
    EXPECT_EQ(Lines(run.err), 6u) << run.err;

    auto after = Listing(tree.Str());
    ExpectActedOn(action, root + "fine", root + "fine-keep", "content of fine");
    after.erase(root + "fine");
    auto unchanged = before;
    unchanged.erase(root + "fine");
    // Only fine may differ between the listings; the tree root is not in a listing, so its own
    // mtime changing does not count.
    EXPECT_EQ(after, unchanged) << "only the file that passed every check may change";
    EXPECT_EQ(ReadBytes(root + "orphan"), "content of orphan");
    EXPECT_EQ(ReadBytes(root + "folder/inside"), "content of folder");
    EXPECT_EQ(TemporaryNames(tree.Str()), std::vector<std::string>{});
}

// Space comes back only with a file's last name: a duplicate with another name outside its
// group is acted on, but frees nothing, and that other name keeps the content.
TEST_P(ActionTest, AFileWithANameElsewhereFreesNothing) {
    const auto [action, shell] = GetParam();
    const TempDir tree, work;
    const std::string kept = tree.Write("kept", "twelve bytes"),
                      dup = tree.Write("dup", "twelve bytes");
    const std::string other = tree.Write("single", "other"),
                      otherDup = tree.Write("single-dup", "other");
    // elsewhere is a second name of dup outside every group, so acting on dup frees nothing: its
    // content stays reachable through elsewhere. The other group frees single-dup's 5 bytes, the
    // length of other, and that is the whole total.
    fs::create_hard_link(dup, tree.Str() + "/elsewhere");
    const std::string script = WriteScript(
        {{"d", {Scanned(kept), Scanned(dup)}}, {"e", {Scanned(other), Scanned(otherDup)}}}, action,
        KeepRule::First, work.Str() + "/dedupe.sh");

    const ScriptRun run = RunScript(shell, script, {"--apply"}, work.Str());
    EXPECT_EQ(run.status, 0) << run.err;
    // dup's line shows 0 bytes, not the 12 of twelve bytes.
    EXPECT_NE(run.out.find(ReclaimScript::Shown(dup) + " (0 bytes)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(ReclaimScript::Shown(otherDup) + " (5 bytes)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(", 0 skipped, 5 bytes freed\n"), std::string::npos) << run.out;
    ExpectActedOn(action, dup, kept, "twelve bytes");
    EXPECT_EQ(ReadBytes(tree.Str() + "/elsewhere"), "twelve bytes");
}

// Names that would misbehave if the script let the shell split, expand, glob or read them as
// options: quotes, $ and backquote forms that would create pwned, leading dashes, glob characters,
// newlines anywhere, a TAB and bytes that are not UTF-8. None holds a slash, so each can also be a
// folder name.
const std::vector<std::string> kHostileNames = {
    "with space",
    "it's",
    "say \"hi\"",
    "$HOME",
    "`touch pwned`",
    "$(touch pwned)",
    "back\\slash\\n",
    "new\nline",
    "\nleading newline",
    "trailing newline\n",
    "tab\there",
    "-rf",
    "-n",
    "--",
    "*",
    "!",
    "\xff\xfe not UTF-8",
    "-all ' \" $x `id` $(id) \\ \n\t*?[a] \xff\xc3 ;|&<>",
};

TEST_P(ActionTest, HostileNames) {
    const auto [action, shell] = GetParam();
    const TempDir tree, work;
    const std::string root = tree.Str() + "/";
    std::vector<ReclaimGroup> groups;
    // Each name is a group's kept file, and a folder holding its duplicate under that name
    // too, where the links are made.
    for (size_t i = 0; i < kHostileNames.size(); ++i) {
        const std::string& name = kHostileNames[i];
        const std::string content = "content " + std::to_string(i);
        // The index in k<i> gives each kept file a folder of its own, and the content differs per
        // group so no two groups match.
        tree.Write("k" + std::to_string(i) + "/" + name, content);
        tree.Write(name + "/" + name, content);
        groups.push_back({name,
                          {Scanned(root + "k" + std::to_string(i) + "/" + name),
                           Scanned(root + name + "/" + name)}});
    }
    const auto before = Listing(tree.Str());
    const std::string script =
        WriteScript(groups, action, KeepRule::First, work.Str() + "/dedupe.sh");

    const ScriptRun dry = RunScript(shell, script, {}, work.Str());
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.err, "");
    // A name spanning lines would raise the count past one per group plus the summary.
    EXPECT_EQ(Lines(dry.out), kHostileNames.size() + 1) << "a name spans lines:\n" << dry.out;
    EXPECT_EQ(Listing(tree.Str()), before);

    const ScriptRun run = RunScript(shell, script, {"--apply"}, work.Str());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (size_t i = 0; i < kHostileNames.size(); ++i) {
        const std::string& name = kHostileNames[i];
        const std::string kept = root + "k" + std::to_string(i) + "/" + name;
        // Each kept file must be untouched in every field after the run.
        EXPECT_EQ(Listing(tree.Str()).at(kept), before.at(kept)) << name;
        ExpectActedOn(action, root + name + "/" + name, kept, "content " + std::to_string(i));
    }
    // Had any name been run as a command, pwned would appear in the script's working folder or the
    // tree.
    EXPECT_FALSE(fs::exists(work.Str() + "/pwned"));
    EXPECT_FALSE(fs::exists(root + "pwned"));
    EXPECT_EQ(TemporaryNames(tree.Str()), std::vector<std::string>{});
}

// Many small groups: g<i>/a kept, g<i>/b and g<i>/c acted on.
std::vector<ReclaimGroup> MakeManyGroups(const TempDir& tree, int count) {
    // Each group's three files share the text content i, so groups differ from each other; files
    // are scanned in the order a, b, c, so KeepRule::First keeps a.
    std::vector<ReclaimGroup> groups;
    for (int i = 0; i < count; ++i) {
        ReclaimGroup group{std::to_string(i), {}};
        for (const char* name : {"a", "b", "c"}) {
            const std::string path =
                tree.Write("g" + std::to_string(i) + "/" + name, "content " + std::to_string(i));
            group.files.push_back(Scanned(path));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// A stand-in, first in PATH, for the tool that replaces duplicates (mv for links, rm for
// remove): it does the tool's work, but at its nth call it signals the script, before or
// after the work. KILL goes to the script alone; INT to the whole job, as Ctrl-C does.
std::string FakeTool(const TempDir& bin, ReclaimAction action, int nth, bool beforeTheWork,
                     const std::string& signal) {
    const std::string tool = action == ReclaimAction::Remove ? "rm" : "mv";
    const std::string path = bin.Str() + "/" + tool;
    // kill -KILL $PPID ends only the shell, the tool's parent; kill -INT 0 signals the whole
    // process group, which RunScript made the shell lead.
    const std::string kill = signal == "INT" ? "kill -INT 0" : "kill -KILL $PPID";
    std::ofstream out(path);
    out << "#!/bin/sh\n"
           "n=$(cat \"$0.count\" 2>/dev/null || echo 0)\n"
           "n=$((n + 1))\n"
           "echo \"$n\" > \"$0.count\"\n"
        << "if [ \"$n\" -eq " << nth << " ] && [ " << (beforeTheWork ? 1 : 0) << " -eq 1 ]; then "
        << kill << "; exit 1; fi\n"
        << "/bin/" << tool << " \"$@\" || exit\n"
        << "if [ \"$n\" -eq " << nth << " ]; then " << kill << "; fi\n";
    out.close();
    // owner_all gives the owner read, write and execute, so the shell can run the tool.
    fs::permissions(path, fs::perms::owner_all);
    return bin.Str() + ":" + getenv("PATH");
}

// Every kept file and every path not removed holds its content (under links, no path
// may be missing), and a name left by a link not yet renamed is a link to the kept file.
// Returns how many such names there are.
size_t ExpectNothingLost(const TempDir& tree, int count, ReclaimAction action) {
    // Under Remove, b and c may be gone and are skipped when lstat finds nothing; a must always
    // read its content, and under the link actions every path must read it, through a link if need
    // be.
    for (int i = 0; i < count; ++i)
        for (const char* name : {"a", "b", "c"}) {
            const std::string path = tree.Str() + "/g" + std::to_string(i) + "/" + name;
            if (action == ReclaimAction::Remove && *name != 'a' && Lstat(path).st_mode == 0)
                continue;
            EXPECT_EQ(ReadBytes(path), "content " + std::to_string(i)) << path;
        }
    const auto temporary = TemporaryNames(tree.Str());
    for (const auto& name : temporary) {
        // A temporary name lies in its group's folder, so the kept file is that folder's a; a hard
        // link must share a's inode and a symbolic link must name a's path exactly.
        const std::string kept = fs::path(name).parent_path().string() + "/a";
        if (action == ReclaimAction::HardLink)
            EXPECT_EQ(Lstat(name).st_ino, Lstat(kept).st_ino) << name;
        else
            EXPECT_EQ(fs::read_symlink(name).string(), kept) << name;
    }
    return temporary.size();
}

// The number of duplicates (b and c of each group) that are what the action makes them.
int ActedOn(const TempDir& tree, int count, ReclaimAction action) {
    // Counts b and c of each group: gone for Remove, sharing a's inode for HardLink, a symbolic
    // link for SymLink; at most twice count.
    int acted = 0;
    for (int i = 0; i < count; ++i)
        for (const char* name : {"b", "c"}) {
            const std::string folder = tree.Str() + "/g" + std::to_string(i) + "/";
            const struct stat st = Lstat(folder + name);
            switch (action) {
                case ReclaimAction::Remove:
                    acted += st.st_mode == 0;
                    break;
                case ReclaimAction::HardLink:
                    acted += st.st_ino == Lstat(folder + "a").st_ino;
                    break;
                case ReclaimAction::SymLink:
                    acted += S_ISLNK(st.st_mode);
                    break;
            }
        }
    return acted;
}

TEST_P(ActionTest, KilledPartWayLosesNoPath) {
    const auto [action, shell] = GetParam();
    const int kGroups = 6;
    // Call points, each duplicate taking one tool call: the first before any work leaves 0 done;
    // the fifth after its work leaves 5; the ninth before its work leaves 8; the twelfth, the last
    // duplicate of 6 groups, after its work leaves all 12 done.
    const std::pair<int, bool> points[] = {{1, true}, {5, false}, {9, true}, {2 * kGroups, false}};
    for (const auto& [nth, before] : points) {
        SCOPED_TRACE("killed at call " + std::to_string(nth) +
                     (before ? ", before its work" : ", after its work"));
        const TempDir tree, work, bin;
        const auto groups = MakeManyGroups(tree, kGroups);
        const std::string script =
            WriteScript(groups, action, KeepRule::First, work.Str() + "/dedupe.sh");
        const std::string path = FakeTool(bin, action, nth, before, "KILL");

        const ScriptRun killed = RunScript(shell, script, {"--apply"}, work.Str(), path);
        EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
        EXPECT_EQ(ActedOn(tree, kGroups, action), before ? nth - 1 : nth);
        const size_t left = ExpectNothingLost(tree, kGroups, action);
        // A link action killed before its mv leaves the one temporary link it had made; Remove
        // makes none.
        EXPECT_EQ(left, before && action != ReclaimAction::Remove ? 1u : 0u);

        // Run again to its end: what the first run did is skipped, the rest done.
        const ScriptRun again = RunScript(shell, script, {"--apply"}, work.Str());
        // The rerun uses the real tools. Only when nothing was done, killed at call 1 before its
        // work, is 0 expected; otherwise the run exits 1, the status of a run that skipped
        // something, since the duplicates already acted on differ from the scan.
        EXPECT_EQ(again.status, nth == 1 && before ? 0 : 1) << again.err;
        ExpectNothingLost(tree, kGroups, action);
        // All 12 duplicates end up acted on, the first run's and the rerun's together.
        EXPECT_EQ(ActedOn(tree, kGroups, action), 2 * kGroups);
    }
}

TEST_P(ActionTest, InterruptTakesAwayTheLinkNotYetInPlace) {
    const auto [action, shell] = GetParam();
    const int kGroups = 4;
    const TempDir tree, work, bin;
    const auto groups = MakeManyGroups(tree, kGroups);
    const auto before = Listing(tree.Str());
    const std::string script =
        WriteScript(groups, action, KeepRule::First, work.Str() + "/dedupe.sh");
    // At the third tool call, before its work, the whole job gets INT: the first two duplicates,
    // g0/b and g0/c, are done and g1/b is not.
    const std::string path = FakeTool(bin, action, 3, true, "INT");

    const ScriptRun run = RunScript(shell, script, {"--apply"}, work.Str(), path);
    // 130 is 128 plus SIGINT's 2; the script reports the two files done before stopping.
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.out.find("Interrupted: 2 files "), std::string::npos) << run.out;
    // No temporary name may remain: the link made for g1/b has been taken away.
    EXPECT_EQ(ExpectNothingLost(tree, kGroups, action), 0u);
    // The third duplicate (g1/b) and those after it are as they were.
    const auto after = Listing(tree.Str());
    for (int i = 1; i < kGroups; ++i) {
        const std::string folder = tree.Str() + "/g" + std::to_string(i) + "/";
        for (const char* name : {"b", "c"}) {
            // Checks g1/b and every duplicate of g2 onward against the listing taken before the
            // run.
            if (i > 1 || std::string(name) == "b") {
                EXPECT_EQ(after.at(folder + name), before.at(folder + name)) << folder + name;
            }
        }
    }
}

// Tests that depend only on the shell, each run under both.
class ShellTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(EveryShell, ShellTest, ::testing::ValuesIn(kShells),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return fs::path(param.param).filename().string();
                         });

TEST_P(ShellTest, AnyOtherArgumentIsAUsageError) {
    const TempDir tree, work;
    const auto groups = MakeManyGroups(tree, 2);
    const auto before = Listing(tree.Str());
    const std::string script =
        WriteScript(groups, ReclaimAction::Remove, KeepRule::First, work.Str() + "/dedupe.sh");
    // Each list must be refused, including --apply given twice or followed by another word, an
    // empty argument and a different case; no arguments and --apply alone are the forms the other
    // tests run successfully.
    const std::vector<std::vector<std::string>> wrong = {
        {"--bogus"}, {"--apply", "--apply"}, {"--apply", "x"}, {"-n"}, {""}, {"--APPLY"},
        {"apply"}};
    for (const auto& args : wrong) {
        const ScriptRun run = RunScript(GetParam(), script, args, work.Str());
        // Status 2, a usage line first on standard error and nothing on standard output, with the
        // tree unchanged after all seven tries.
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err.rfind("usage: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(Listing(tree.Str()), before);
}

TEST_P(ShellTest, AMissingToolStopsItBeforeAnything) {
    const TempDir tree, work, bin;
    const auto groups = MakeManyGroups(tree, 2);
    const auto before = Listing(tree.Str());
    const std::string script =
        WriteScript(groups, ReclaimAction::Remove, KeepRule::First, work.Str() + "/dedupe.sh");
    // PATH is bin alone, holding stat and rm from /usr/bin and no cmp, so the script must find the
    // tool missing before it touches anything.
    for (const char* tool : {"stat", "rm"})  // and no cmp
        fs::create_symlink(std::string("/usr/bin/") + tool, bin.Str() + "/" + tool);
    const ScriptRun run = RunScript(GetParam(), script, {"--apply"}, work.Str(), bin.Str());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "cmp is missing: nothing was done\n");
    EXPECT_EQ(Listing(tree.Str()), before);
}

// A hard link cannot cross file systems; tried where a second one is at hand.
TEST_P(ShellTest, HardLinkAcrossDevicesIsSkipped) {
    const TempDir tree, work;
    // mkdtemp replaces the XXXXXX in place with a unique folder name.
    char otherTemplate[] = "/dev/shm/pairvex-test-XXXXXX";
    // The test runs only where /dev/shm is on another device than the tree; when the devices
    // match, mkdtemp is never called and no folder is made.
    if (Lstat("/dev/shm").st_dev == Lstat(tree.Str()).st_dev || !mkdtemp(otherTemplate))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string other = otherTemplate;
    const std::string kept = tree.Write("kept", "same"), dup = other + "/dup";
    std::ofstream(dup) << "same";
    const std::string script =
        WriteScript({{"d", {Scanned(kept), Scanned(dup)}}}, ReclaimAction::HardLink,
                    KeepRule::First, work.Str() + "/dedupe.sh");
    const ScriptRun run = RunScript(GetParam(), script, {"--apply"}, work.Str());
    // The duplicate's state and content are read before the folder on the other device is removed,
    // and that folder is removed before any check runs.
    const auto dupState = Lstat(dup);
    const std::string dupContent = ReadBytes(dup);
    fs::remove_all(other);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("on another device"), std::string::npos) << run.err;
    EXPECT_TRUE(S_ISREG(dupState.st_mode));
    // One link only: no second name was made for dup, and it still holds same.
    EXPECT_EQ(dupState.st_nlink, 1u);
    EXPECT_EQ(dupContent, "same");
}
}  // namespace
#endif
