/*
 * Drives FolderListing through whole listings of temporary folders and checks names, kinds, roots
 * and folder ids against what was created. The helper List opens a search with FindFile, then
 * steps with FindNext until it returns false. On every step it checks that the root stays fixed
 * and that the path is the root plus the name. Tests shared by both systems cover contents,
 * missing and empty folders, the search-text length limit and relative search text. The POSIX-only
 * tests cover name order, lexical roots, links, special files and folder ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "FolderListing.h"
#include "PathInfo.h"
#include "TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const std::string kSep(1, PathInfo::kSeparator);

// What one listing gave: its root, the non-dot names in the order they came, and whether each is a
// folder; a name given twice shows twice in names but once in the map.
struct Listed {
    std::string root;
    std::vector<std::string> names;  // dots left out
    std::map<std::string, bool> isDirectory;
};

// Runs one listing to its end, checking what every entry reports on the way.
bool List(const std::string& searchText, Listed& out) {
    FolderListing listing;
    // Nothing is written to out when FindFile fails, so a caller may reuse the same Listed after a
    // failed search.
    if (!listing.FindFile(searchText)) return false;
    out.root = listing.GetRoot();
    bool more = true;
    // FindNext makes the next entry current and returns false when that entry is the last, so the
    // body still records the entry it returned false on; with "a" and "b", the first call gives
    // "a" and true, the second "b" and false, and both are kept.
    while (more) {
        more = listing.FindNext();
        EXPECT_EQ(listing.GetRoot(), out.root);
        EXPECT_EQ(listing.GetFilePath(), out.root + listing.GetFileName());
        // Dot entries still pass the root and path checks above, but stay out of names and kinds.
        if (listing.IsDots()) continue;
        out.names.push_back(listing.GetFileName());
        out.isDirectory[listing.GetFileName()] = listing.IsDirectory();
    }
    EXPECT_FALSE(listing.FindNext());  // past the end: nothing more
    return true;
}
}  // namespace

TEST(FolderListing, ListsFilesAndFoldersOnce) {
    TempDir dir;
    dir.Write("a.txt", "a");
    dir.Write("noext", "b");
    dir.Write("s" + kSep + "inner", "c");
    Listed listed;
    ASSERT_TRUE(List(dir.Str() + kSep + "*.*", listed));
    EXPECT_EQ(listed.root, dir.Str() + kSep);
    std::vector<std::string> names = listed.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "noext", "s"}));
    EXPECT_FALSE(listed.isDirectory["a.txt"]);
    EXPECT_FALSE(listed.isDirectory["noext"]);
    EXPECT_TRUE(listed.isDirectory["s"]);
}

TEST(FolderListing, MissingOrEmptyFolderListsNothing) {
    TempDir dir;
    Listed listed;
    EXPECT_FALSE(List(dir.Str() + kSep + "missing" + kSep + "*.*", listed));
    dir.MakeDir("empty");
    // The result is not asserted, so an empty folder may fail to open or open with only dots;
    // either way names stays empty, since the failed search above added nothing.
    List(dir.Str() + kSep + "empty" + kSep + "*.*", listed);
    EXPECT_TRUE(listed.names.empty());
}

// The 260-byte limit stands on the search text itself, whatever it resolves to; POSIX has
// no such cut.
TEST(FolderListing, SearchTextLengthLimit) {
    TempDir dir;
    for (const size_t length : {259u, 260u, 300u}) {
        const size_t base = dir.Str().size() + 1;
        // Folder name of one or two bytes, so that "./" pairs fill the rest exactly.
        const std::string folder = (length - base - 4) % 2 == 0 ? "dd" : "d";
        dir.Write(folder + kSep + "f", "x");
        std::string text = dir.Str() + kSep + folder + kSep;
        while (text.size() + 3 < length) text += "." + kSep;
        text += "*.*";
        ASSERT_EQ(text.size(), length);
        Listed listed;
        const bool listedOk = List(text, listed);
#ifdef _WIN32
        EXPECT_EQ(listedOk, length < 260) << length;
#else
        EXPECT_TRUE(listedOk) << length;
#endif
        if (listedOk) {
            EXPECT_EQ(listed.root, dir.Str() + kSep + folder + kSep);
            EXPECT_EQ(listed.names, std::vector<std::string>{"f"});
        }
    }
}

TEST(FolderListing, RelativeSearchTextGetsAnAbsoluteRoot) {
    TempDir dir;
    dir.Write("sub" + kSep + "f", "x");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Listed plain, dotted, slashed;
    const bool ok = List("sub" + kSep + "*.*", plain);
    const bool okDotted =
        List("." + kSep + "sub" + kSep + ".." + kSep + "sub" + kSep + "*.*", dotted);
    // Forward slashes are separators on Windows too, and the root shows them as '\'.
    const bool okSlashed = List("sub/*.*", slashed);
    // The working folder is restored before any ASSERT, since a failed ASSERT leaves the test at
    // once and would leave the process in the temporary folder.
    std::filesystem::current_path(saved);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(okDotted);
    ASSERT_TRUE(okSlashed);
    const std::string expected = dir.Str() + kSep + "sub" + kSep;
    EXPECT_EQ(plain.root, expected);
    EXPECT_EQ(dotted.root, expected);
    EXPECT_EQ(slashed.root, expected);
    EXPECT_EQ(plain.names, std::vector<std::string>{"f"});
}

#ifndef _WIN32
// POSIX only: byte order, lexical roots, links and special files.
TEST(FolderListing, NamesComeInByteOrder) {
    TempDir dir;
    const std::vector<std::string> created = {"b", "\xff", "B", "a", "\xc3\xa9", "_", "a.b", "A"};
    for (const std::string& name : created) dir.Write(name, name);
    Listed listed;
    // Compared unsorted, so the listing itself must order by unsigned bytes: upper case, '_',
    // lower case, then names starting above 0x7f, with "\xff" last.
    ASSERT_TRUE(List(dir.Str() + "/*.*", listed));
    EXPECT_EQ(listed.names,
              (std::vector<std::string>{"A", "B", "_", "a", "a.b", "b", "\xc3\xa9", "\xff"}));
}

TEST(FolderListing, RootIsResolvedOnTheTextAlone) {
    TempDir dir;
    const std::string d = dir.Str();
    dir.Write("x/y/f", "1");
    dir.Write("x/g", "2");
    std::filesystem::create_directory_symlink(dir.Path() / "x" / "y", dir.Path() / "link");
    struct Case {
        std::string text, root;
    };
    const Case cases[] = {
        {d + "/x/*.*", d + "/x/"},
        {d + "//x//*.*", d + "/x/"},
        {d + "/x/./y/../*.*", d + "/x/"},
        {d + "/x/y/*.*", d + "/x/y/"},
        // A link stays in the root as it was named, and ".." after it is taken on the
        // text: "link/.." is the folder that holds the link, not the link target's parent.
        {d + "/link/*.*", d + "/link/"},
        {d + "/link/../x/*.*", d + "/x/"},
        {d + "/x/../../" + dir.Path().filename().string() + "/x/*.*", d + "/x/"},
    };
    for (const Case& c : cases) {
        Listed listed;
        ASSERT_TRUE(List(c.text, listed)) << c.text;
        EXPECT_EQ(listed.root, c.root) << c.text;
    }
    Listed top;
    // ".." at the filesystem root stays at the root, so any number of them gives "/".
    ASSERT_TRUE(List("/../../*.*", top));
    EXPECT_EQ(top.root, "/");
}

TEST(FolderListing, KindsOfEntries) {
    TempDir dir;
    const std::filesystem::path base = dir.Path();
    dir.Write("file", "x");
    dir.MakeDir("folder");
    std::filesystem::create_directory_symlink(base / "folder", base / "to-folder");
    std::filesystem::create_symlink(base / "file", base / "to-file");
    std::filesystem::create_symlink(base / "gone", base / "dangling");
    std::filesystem::create_directory_symlink(base / "gone-folder", base / "dangling-folder");
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
    Listed listed;
    ASSERT_TRUE(List(dir.Str() + "/*.*", listed));
    // IsDirectory follows a link to a folder, while a dangling link, even one made as a folder
    // link, and a fifo report false.
    const std::map<std::string, bool> expected = {
        {"dangling", false}, {"dangling-folder", false}, {"fifo", false},     {"file", false},
        {"folder", true},    {"to-file", false},         {"to-folder", true},
    };
    EXPECT_EQ(listed.isDirectory, expected);
}

TEST(FolderListing, FolderIdNamesTheFolderNotThePath) {
    TempDir dir;
    dir.Write("a/f", "1");
    dir.Write("b/f", "2");
    std::filesystem::create_directory_symlink(dir.Path() / "a", dir.Path() / "link");
    FolderListing a, b, link;
    ASSERT_TRUE(a.FindFile(dir.Str() + "/a/*.*"));
    ASSERT_TRUE(b.FindFile(dir.Str() + "/b/*.*"));
    ASSERT_TRUE(link.FindFile(dir.Str() + "/link/*.*"));
    FolderListing::FolderId idA, idB, idLink;
    ASSERT_TRUE(a.GetFolderId(idA));
    ASSERT_TRUE(b.GetFolderId(idB));
    ASSERT_TRUE(link.GetFolderId(idLink));
    // A link gives the id of the folder it leads to, so two listings of one folder by different
    // paths compare equal.
    EXPECT_EQ(idA, idLink);
    EXPECT_FALSE(idA == idB);
    a.Close();
    EXPECT_FALSE(a.GetFolderId(idA));
}
#endif
