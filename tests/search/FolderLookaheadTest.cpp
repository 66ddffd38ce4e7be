// Folders listed ahead of the walk on other threads: the walk must see every listing exactly
// as its own thread would have made it, in its order, whatever the threads and the bounds;
// folders it turns down, loops and a shortage of memory end the listing ahead cleanly. Run
// under TSan in CI.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "EntryStore.h"
#include "FolderLookahead.h"
#include "FolderReader.h"
#include "PathInfo.h"
#include "TempDir.h"

namespace {
using Listing = FolderLookahead::Listing;
using TaskRef = FolderLookahead::TaskRef;

std::string Native(std::string relative) {
    for (char& c : relative)
        if (c == '/') c = PathInfo::kSeparator;
    return relative;
}

// Remembers every file of an odd size, its digest the size's first byte over and over.
class OddSizes : public DigestMemo {
public:
    bool Recall(const FileStamp& stamp, Kind, std::string_view, unsigned char digest[16]) override {
        if (stamp.size % 2 == 0) return false;
        std::memset(digest, static_cast<int>(stamp.size & 0xFF), 16);
        return true;
    }
    void Remember(const FileStamp&, Kind, std::string_view, const unsigned char*) override {}
};

// Six folders of five, each with three files, a chain nine deep, hidden and excluded names.
void MakeTree(const TempDir& dir) {
    for (int d = 0; d < 6; ++d) {
        for (int e = 0; e < 5; ++e) {
            const std::string folder = "d" + std::to_string(d) + "/e" + std::to_string(e) + "/";
            for (int f = 0; f < 3; ++f)
                dir.Write(Native(folder + "f" + std::to_string(f)),
                          std::string(static_cast<size_t>(d * 10 + e + f), 'x'));
        }
    }
    dir.Write(Native("chain/1/2/3/4/5/6/7/8/9/last"), "last");
    dir.Write(Native(".hidden/inside"), "h");
    dir.Write(Native("d2/skip.tmp"), "t");
    dir.Write(Native("top"), "top");
}

// A lookahead over one folder given, and the walk's reader.
struct OneRoot {
    OneRoot(const std::string& text, const SearchRequest& request,
            const FolderLookahead::Options& options)
        : root(store.AddRoot(text, false)),
          folder(store.AddFolder(text, EntryStore::kNoFolder, root, {})),
          ahead(store, request, options) {}
    OneRoot(const std::string& text, const SearchRequest& request, unsigned threads)
        : OneRoot(text, request, Threads(threads)) {}
    static FolderLookahead::Options Threads(unsigned threads) {
        FolderLookahead::Options options;
        options.threads = threads;
        return options;
    }
    TaskRef Root() { return ahead.Root(folder, root); }

    EntryStore store;
    const uint32_t root;
    const uint32_t folder;
    FolderLookahead ahead;
    FolderReader reader{store};
};

// A walk through the lookahead, depth-first as the search walks: one line per folder taken,
// its text below the root, then each item (a '/' after a folder to enter, the size and a '*'
// for a remembered digest when looked at).
struct Walked {
    std::vector<std::string> lines;
    size_t listedByTake = 0;
};

Walked WalkThrough(const SearchRequest& request, const std::string& text,
                   const FolderLookahead::Options& options) {
    OneRoot one(text, request, options);
    EntryStore& store = one.store;
    FolderLookahead& ahead = one.ahead;
    FolderReader& reader = one.reader;
    Walked walked;
    const std::function<void(const TaskRef&)> enter = [&](const TaskRef& task) {
        const Listing listing = ahead.Take(task, reader);
        EXPECT_EQ(listing.outcome, FolderReader::Outcome::Listed);
        std::string line(store.FolderText(task->folder).substr(text.size()));
        for (size_t i = 0; i < listing.items.size(); ++i) {
            line += ' ' + listing.items[i].name;
            if (listing.folders[i] != nullptr) line += '/';
            if (i < listing.looks.size() && listing.looks[i].found) {
                const FolderLookahead::Look& look = listing.looks[i];
                line += '=' + std::to_string(look.stamp.size);
                if (look.recalled) {
                    EXPECT_EQ(look.digest[15], static_cast<unsigned char>(look.stamp.size));
                    line += '*';
                }
            }
        }
        walked.lines.push_back(line);
        for (const TaskRef& child : listing.folders)
            if (child != nullptr) enter(child);
    };
    enter(one.Root());
    ahead.Clear();
    walked.listedByTake = ahead.ListedByTake();
    return walked;
}

SearchRequest Filtered() {
    SearchRequest request;
    request.filter.skipHidden = true;
    std::string reason;
    request.filter.excludes.push_back(*GlobPattern::Compile("*.tmp", reason));
    request.filter.excludes.push_back(*GlobPattern::Compile("d4/e2", reason));
    return request;
}
}  // namespace

// Every thread count and bound, tiny ones included, gives the listings of the walk's thread
// alone, files looked at and remembered digests asked for alike.
TEST(FolderLookahead, ListingsAreThoseOfTheWalksThreadAlone) {
    TempDir dir;
    MakeTree(dir);
    const std::string text = PathInfo::AbsoluteFolder(dir.Str());
    OddSizes memo;
    struct Case {
        bool look;
        bool filter;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.look ? "look" : "") + (c.filter ? " filter" : ""));
        const SearchRequest request = c.filter ? Filtered() : SearchRequest();
        FolderLookahead::Options alone;
        alone.look = c.look;
        alone.recall = c.look ? &memo : nullptr;
        const Walked expected = WalkThrough(request, text, alone);
        // Each folder taken once, all listed on the walk's thread.
        EXPECT_EQ(expected.lines.size(), c.filter ? 6u * 5 - 1 + 6 + 10 + 1 : 6u * 5 + 6 + 10 + 2);
        EXPECT_EQ(expected.listedByTake, expected.lines.size());
        EXPECT_EQ(expected.lines.front(),
                  c.filter
                      ? " chain/ d0/ d1/ d2/ d3/ d4/ d5/ top" + std::string(c.look ? "=3*" : "")
                      : " .hidden/ chain/ d0/ d1/ d2/ d3/ d4/ d5/ top" +
                            std::string(c.look ? "=3*" : ""));
        for (unsigned threads : {1u, 2u, 7u}) {
            for (const size_t ahead : {size_t{1}, size_t{3}, size_t{256}}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(ahead));
                FolderLookahead::Options options = alone;
                options.threads = threads;
                options.aheadFolders = ahead;
                options.aheadItems = ahead * 2;
                EXPECT_EQ(WalkThrough(request, text, options).lines, expected.lines);
            }
        }
    }
}

// A folder the walk turns down is not walked below, whoever listed it: its subfolders come
// back empty-handed, and nothing is left running when the lookahead ends.
TEST(FolderLookahead, DroppedFoldersAreNotListedBelow) {
    TempDir dir;
    MakeTree(dir);
    const std::string text = PathInfo::AbsoluteFolder(dir.Str());
    const SearchRequest request;
    for (unsigned threads : {0u, 2u}) {
        SCOPED_TRACE(threads);
        OneRoot one(text, request, threads);
        FolderLookahead& ahead = one.ahead;
        FolderReader& reader = one.reader;
        const Listing top = ahead.Take(one.Root(), reader);
        ASSERT_EQ(top.outcome, FolderReader::Outcome::Listed);
        // d0, entered: its own listing, then d0 is dropped with what is below it.
        const TaskRef d0 = top.folders[2];
        ASSERT_NE(d0, nullptr);
        const Listing d0Listing = ahead.Take(d0, reader);
        ASSERT_EQ(d0Listing.items.size(), 5u);
        ahead.Drop(d0Listing.folders);
        for (const TaskRef& below : d0Listing.folders) {
            const Listing none = ahead.Take(below, reader);
            EXPECT_EQ(none.outcome, FolderReader::Outcome::Skipped);
            EXPECT_TRUE(none.items.empty());
        }
        // Its sibling is still listed whole.
        EXPECT_EQ(ahead.Take(top.folders[3], reader).items.size(), 5u);
        ahead.Clear();
    }
}

#ifndef _WIN32
// With links followed, a folder that is its own ancestor gets no subfolders: the lookahead
// stops where the walk does instead of going round the loop.
TEST(FolderLookahead, ALoopEndsWhereItCloses) {
    TempDir dir;
    dir.Write("a/file", "1");
    std::filesystem::create_symlink(dir.Path(), dir.Path() / "a" / "back");
    const std::string text = PathInfo::AbsoluteFolder(dir.Str());
    SearchRequest request;
    request.followLinks = true;
    for (unsigned threads : {0u, 2u}) {
        SCOPED_TRACE(threads);
        OneRoot one(text, request, threads);
        FolderLookahead& ahead = one.ahead;
        FolderReader& reader = one.reader;
        // Each folder held while below it is walked, as the walk holds them.
        const TaskRef rootTask = one.Root();
        const Listing top = ahead.Take(rootTask, reader);
        ASSERT_EQ(top.items.size(), 1u);
        const Listing a = ahead.Take(top.folders[0], reader);
        ASSERT_EQ(a.items.size(), 2u);
        ASSERT_EQ(a.items[0].name, "back");
        ASSERT_NE(a.folders[0], nullptr);
        const Listing back = ahead.Take(a.folders[0], reader);
        EXPECT_EQ(back.identity, top.identity);
        ASSERT_EQ(back.items.size(), 0u) << "a loop folder offers nothing to enter";
        ahead.Clear();
        // The root, a and the link back: nothing further round the loop was ever added.
        EXPECT_EQ(one.store.FolderCount(), 3u);
    }
}
#endif

// A listing that cannot get the memory for its subfolders ends the walk as a shortage does,
// on whichever thread it was made.
TEST(FolderLookahead, AShortageOfMemoryReachesTheWalk) {
    TempDir dir;
    // More subfolders than the store's first block of folders holds.
    for (int i = 0; i < 1100; ++i) dir.MakeDir("s" + std::to_string(i));
    const std::string text = PathInfo::AbsoluteFolder(dir.Str());
    const SearchRequest request;
    for (unsigned threads : {0u, 2u}) {
        SCOPED_TRACE(threads);
        OneRoot one(text, request, threads);
        one.store.SetMemoryLimit(one.store.Budget().Used());
        EXPECT_THROW(one.ahead.Take(one.Root(), one.reader), std::bad_alloc);
    }
}
