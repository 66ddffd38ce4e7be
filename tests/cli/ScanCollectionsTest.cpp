// `scan` over real collections: several folders as one search, reference folders, filters,
// the formats other programs read, and the bad input of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "CliTestUtil.h"
#include "PathInfo.h"

namespace {
const std::string kSep(1, PathInfo::kSeparator);
const std::string kHeader = "Id\tDossier\tFichier\tTaille\tHash\r\n";

struct ExportedRow {
    long id;
    std::string path;  // folder + name, as written (escapes kept)
    std::string size;
    std::string hash;
    bool operator==(const ExportedRow&) const = default;
};

std::vector<ExportedRow> Rows(const std::string& exported) {
    std::vector<ExportedRow> rows;
    std::istringstream in(exported.substr(std::min(exported.size(), kHeader.size())));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        if (fields.size() != 5) {
            ADD_FAILURE() << "not a row: " << line;
            continue;
        }
        rows.push_back({std::stol(fields[0]), fields[1] + fields[2], fields[3], fields[4]});
    }
    return rows;
}

// The rows of one search of each folder, one after the other, with the ids given again as
// positions in the joined list: what one search of all the folders must write.
std::vector<ExportedRow> Joined(const std::vector<std::string>& folders) {
    std::vector<ExportedRow> all;
    std::map<std::string, long> firstWithHash;
    for (const std::string& folder : folders) {
        for (ExportedRow row : Rows(RunCli({"scan", "-q", folder}).out)) {
            if (row.id >= 0)
                row.id =
                    firstWithHash.emplace(row.hash, static_cast<long>(all.size())).first->second;
            all.push_back(row);
        }
    }
    return all;
}

struct Collections : testing::Test {
    TempDir dir;
    std::string a, b, c;
    void SetUp() override {
        a = dir.MakeDir("a");
        b = dir.MakeDir("b");
        c = dir.MakeDir("c");
        dir.Write("a" + kSep + "one", "1");
        dir.Write("a" + kSep + "dup", "same");
        dir.Write("b" + kSep + "dup", "same");
        dir.Write("b" + kSep + "inner" + kSep + "two", "2");
        dir.Write("c" + kSep + "one-again", "1");
        dir.Write("c" + kSep + "dup", "same");
    }
};
}  // namespace

TEST_F(Collections, SeveralFoldersAreOneSearchInTheOrderGiven) {
    for (const std::vector<std::string>& order :
         {std::vector<std::string>{a, b, c}, std::vector<std::string>{c, a, b}}) {
        std::vector<std::string> args = {"scan", "-q"};
        args.insert(args.end(), order.begin(), order.end());
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Rows(run.out), Joined(order));
    }
}

// A folder given twice, or one inside another given folder (before or after it, or by
// another name), is walked once: no path is listed twice.
TEST_F(Collections, AFolderGivenTwiceOrInsideAnotherIsWalkedOnce) {
    const std::string inner = b + kSep + "inner";
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::vector<std::string> walked;
    };
    const Case cases[] = {
        {"twice", {a, a}, {a}},
        {"with a final separator", {a, a + kSep}, {a}},
        {"inside, after", {b, inner}, {b}},
        {"inside, before", {inner, b}, {inner, b}},
        {"all three and again", {a, b, c, b, a}, {a, b, c}},
    };
    for (const Case& cse : cases) {
        SCOPED_TRACE(cse.name);
        std::vector<std::string> args = {"scan", "-q"};
        args.insert(args.end(), cse.folders.begin(), cse.folders.end());
        const std::vector<ExportedRow> rows = Rows(RunCli(args).out);
        std::set<std::string> paths;
        for (const ExportedRow& row : rows) EXPECT_TRUE(paths.insert(row.path).second) << row.path;
        // Every file of the folders, each once.
        size_t files = 0;
        for (const std::string& folder : cse.walked)
            if (&folder == &cse.walked.front() || folder != inner)
                files += Rows(RunCli({"scan", "-q", folder}).out).size();
        if (std::string(cse.name) == "inside, before") files -= 1;  // inner's file, once
        EXPECT_EQ(rows.size(), files);
    }
}

#ifndef _WIN32
// Groups all inside the reference folders, all outside, and across: only the last are
// written, and only the files outside count as space to free.
TEST_F(Collections, ReferenceFoldersKeepTheirFiles) {
    TempDir ref;
    TempDir work;
    ref.Write("kept", std::string(100, 'k'));  // a copy outside
    work.Write("copy1", std::string(100, 'k'));
    work.Write("sub/copy2", std::string(100, 'k'));
    ref.Write("both1", "inside only");  // all inside
    ref.Write("both2", "inside only");
    work.Write("out1", std::string(40, 'o'));  // all outside
    work.Write("out2", std::string(40, 'o'));
    const CliResult run = RunCli({"scan", "-d", "--reference", ref.Str(), work.Str()});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<ExportedRow> rows = Rows(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    EXPECT_EQ(rows[0].path, ref.Str() + "/kept");
    EXPECT_EQ(rows[1].path, work.Str() + "/copy1");
    EXPECT_EQ(rows[2].path, work.Str() + "/sub/copy2");
    // The reference folder is walked first: its both1, both2 and kept are rows 0 to 2.
    for (const ExportedRow& row : rows) EXPECT_EQ(row.id, 2);
    EXPECT_NE(run.err.find("Duplicate groups: 1 - Files: 3 - Duplicates: 2 - Space to free: "
                           "200 bytes"),
              std::string::npos)
        << run.err;
    // JSON marks the kept file.
    const CliResult json =
        RunCli({"scan", "-d", "-q", "--format", "json", "--reference", ref.Str(), work.Str()});
    EXPECT_NE(json.out.find("\"path\":\"" + ref.Str() + "/kept\",\"reference\":true"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("copy1\",\"reference\":false"), std::string::npos) << json.out;
}

namespace {
std::string Shell(const std::string& command) {
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

// find's answer: the paths it prints, sorted.
std::vector<std::string> Find(const std::string& root, const std::string& expression) {
    std::vector<std::string> paths;
    std::istringstream in(Shell("LC_ALL=C.UTF-8 find '" + root + "' " + expression + " -print"));
    for (std::string line; std::getline(in, line);) paths.push_back(line);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> Listed(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    for (const ExportedRow& row : Rows(RunCli(args).out)) paths.push_back(row.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}
}  // namespace

// Each filter lists exactly the files find selects with the same rule.
TEST(ScanFilters, ListWhatFindSelects) {
    TempDir tree;
    tree.Write("small", "12");
    tree.Write("kilo", std::string(1024, 'k'));
    tree.Write("big", std::string(3000, 'b'));
    tree.Write("keep.txt", "text");
    tree.Write("drop.tmp", "temp");
    tree.Write("build/out.o", "object");
    tree.Write("src/build/nested.o", "object");
    tree.Write("src/main.c", "int main;");
    tree.Write(".hidden", "h");
    tree.Write(".cache/inside", "i");
    const std::string r = tree.Str();
    struct Case {
        std::vector<std::string> options;
        std::string find;
    };
    const Case cases[] = {
        {{"--min-size", "1K"}, "-type f -size +1023c"},
        {{"--max-size", "1K"}, "-type f -size -1025c"},
        {{"--min-size", "3", "--max-size", "1024"}, "-type f -size +2c -size -1025c"},
        {{"--exclude", "*.tmp"}, "-type f ! -name '*.tmp'"},
        {{"--exclude", "build"}, "-name build -prune -o -type f"},
        {{"--exclude", "/build"}, "-path '" + r + "/build' -prune -o -type f"},
        {{"--exclude", "src/*"}, "-type f ! -path '" + r + "/src/*'"},
        {{"--exclude", "*.o", "--exclude", "*.tmp"}, "-type f ! -name '*.o' ! -name '*.tmp'"},
        {{"--skip-hidden"}, "-name '.*' -prune -o -type f"},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& o : c.options) text += o + " ";
        SCOPED_TRACE(text);
        std::vector<std::string> args = {"scan", "-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(r);
        EXPECT_EQ(Listed(args), Find(r, c.find));
    }
}

// From a scan to space got back: the script the scan writes, run with --apply, leaves one
// file of each group with its content, every other path a hard link to it, and the
// reference folder untouched; wrong combinations of options are refused.
TEST(ScanScript, ReclaimsTheSpaceOfAScan) {
    TempDir ref;
    TempDir work;
    const std::string keep = ref.Write("keep", std::string(5000, 'k'));
    work.Write("copy", std::string(5000, 'k'));
    work.Write("sub/copy", std::string(5000, 'k'));
    work.Write("a", "pair");
    work.Write("b", "pair");
    work.Write("alone", "alone");
    TempDir out;
    const std::string script = (out.Path() / "dedupe.sh").string();
    const CliResult run = RunCli({"scan", "-q", "-d", "--script", "hardlink", "--keep", "newest",
                                  "--reference", ref.Str(), "-o", script, work.Str()});
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat before {};
    ASSERT_EQ(::stat(keep.c_str(), &before), 0);
    EXPECT_EQ(Shell("sh '" + script + "' --apply >/dev/null 2>&1; echo $?"), "0\n");
    struct stat kept {};
    ASSERT_EQ(::stat(keep.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(kept.st_nlink, 3u) << "both copies are links to the reference file";
    for (const char* path : {"copy", "sub/copy"}) {
        struct stat copy {};
        ASSERT_EQ(::stat((work.Path() / path).c_str(), &copy), 0);
        EXPECT_EQ(copy.st_ino, kept.st_ino) << path;
    }
    // The pair was not across the reference folder: not in the script, left as it was.
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat((work.Path() / "a").c_str(), &a), 0);
    ASSERT_EQ(::stat((work.Path() / "b").c_str(), &b), 0);
    EXPECT_NE(a.st_ino, b.st_ino);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scan", "--script", "remove", work.Str()},
          std::vector<std::string>{"scan", "-d", "--keep", "newest", work.Str()},
          std::vector<std::string>{"scan", "-d", "--script", "delete", work.Str()},
          std::vector<std::string>{"scan", "-d", "--script", "remove", "--keep", "any",
                                   work.Str()}}) {
        EXPECT_EQ(RunCli(args).status, 2) << args[2];
    }
}

// The json and csv documents, read back by Python's own readers, hold the rows of the
// tab-separated export, for names with every byte that needs care.
TEST(ScanFormats, JsonAndCsvReadBackAsTheExport) {
    TempDir tree;
    const std::vector<std::string> names = {"plain",    "tab\there",          "line\nbreak",
                                            "cr\rhere", "back\\slash",        "quote\"s",
                                            "com,ma",   "\xff\xfe not utf-8", "\xc3\xa9t\xc3\xa9"};
    for (const std::string& name : names) tree.Write(name, name.size() % 2 ? "odd" : "even");
    TempDir out;
    const std::string json = (out.Path() / "rows.json").string();
    const std::string csv = (out.Path() / "rows.csv").string();
    ASSERT_EQ(RunCli({"scan", "-q", "--format", "json", "-o", json, tree.Str()}).status, 0);
    ASSERT_EQ(RunCli({"scan", "-q", "--format", "csv", "-o", csv, tree.Str()}).status, 0);
    // Each reader prints the rows as id, path bytes in hex, size, digest: one line each.
    const std::string fromJson = Shell(
        "/usr/bin/python3 -c 'import json,sys,base64\n"
        "d=json.load(open(sys.argv[1]))\n"
        "for f in d[\"files\"]:\n"
        "  p=base64.b64decode(f[\"path_base64\"]) if \"path_base64\" in f else "
        "f[\"path\"].encode()\n"
        "  print(f[\"id\"],p.hex(),f[\"size\"],f[\"digest\"])' '" +
        json + "'");
    const std::string fromCsv = Shell(
        "/usr/bin/python3 -c 'import csv,sys\n"
        "r=csv.DictReader(open(sys.argv[1],newline=\"\",encoding=\"utf-8\",errors="
        "\"surrogateescape\"))\n"
        "for f in r:\n"
        "  print(f[\"id\"],f[\"path\"].encode(\"utf-8\",\"surrogateescape\").hex(),f[\"size\"],"
        "f[\"digest\"])' '" +
        csv + "'");
    // The same from the tab-separated export, its escapes undone.
    std::string fromTsv;
    for (const ExportedRow& row : Rows(RunCli({"scan", "-q", tree.Str()}).out)) {
        std::string path;
        for (size_t i = 0; i < row.path.size(); ++i) {
            if (row.path[i] != '\\') {
                path += row.path[i];
                continue;
            }
            const char next = row.path[++i];
            path += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        }
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (const unsigned char byte : path) {
            hex += kHex[byte >> 4];
            hex += kHex[byte & 15];
        }
        fromTsv += std::to_string(row.id) + " " + hex + " " + row.size + " " + row.hash + "\n";
    }
    EXPECT_EQ(fromJson, fromTsv);
    EXPECT_EQ(fromCsv, fromTsv);
    EXPECT_EQ(std::count(fromTsv.begin(), fromTsv.end(), '\n'), static_cast<long>(names.size()));
}
#endif

// Bad input: a clear message naming the argument, 2 for usage, 1 for a folder that cannot be
// searched, and an existing -o file left as it was.
TEST_F(Collections, BadInputIsToldAndChangesNothing) {
    TempDir out;
    const std::string kept = (out.Path() / "kept.txt").string();
    { std::ofstream(kept, std::ios::binary) << "earlier results"; }
    const std::string file = dir.Write("plain-file", "x");
    const std::string missing = dir.Str() + kSep + "missing";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string named;  // in the message
    };
    const Case cases[] = {
        {{"scan", a, missing}, 1, missing},
        {{"scan", a, file}, 1, file},
        {{"scan", "--format", "xml", a}, 2, "xml"},
        {{"scan", "--min-size", "12Q", a}, 2, "12Q"},
        {{"scan", "--min-size", "-5", a}, 2, "--min-size"},
        {{"scan", "--max-size", "1K", "--min-size", "2K", a}, 2, "--min-size"},
        {{"scan", "--exclude", "[abc", a}, 2, "[abc"},
        {{"scan", "--exclude", "", a}, 2, "--exclude"},
        {{"scan", "--reference", b, a}, 2, "--reference"},
        {{"scan", "-d", "--reference", missing, a}, 1, missing},
    };
    for (const Case& bad : cases) {
        std::vector<std::string> args = bad.args;
        args.insert(args.begin() + 1, {"-o", kept});
        std::string line;
        for (const std::string& arg : args) line += arg + " ";
        SCOPED_TRACE(line);
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.status, bad.status);
        EXPECT_NE(run.err.find(bad.named), std::string::npos) << run.err;
        std::ifstream in(kept, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier results");
    }
}
