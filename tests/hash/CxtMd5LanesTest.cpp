// MD5 in vector lanes against the portable engine: block compression on every row of the
// lanes' path table the processor runs, then whole files of awkward lengths, many more files
// than lanes, at each of those rows' widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "CxtHash.h"
#include "CxtHashMD5.h"
#include "CxtMd5Files.h"
#include "CxtMd5Lanes.h"
#include "CxtPathTable.h"
#include "TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {
// The rows of the lanes' path table this processor runs, widest first, the portable one last.
std::vector<const CxtMd5Lanes::Path*> RowsRun() {
    std::vector<const CxtMd5Lanes::Path*> rows;
    for (const CxtMd5Lanes::Path& path : CxtMd5Lanes::Paths())
        if (CxtPathTable::Runs(path)) rows.push_back(&path);
    return rows;
}

std::vector<unsigned> Widths() {
    std::vector<unsigned> widths;
    for (const CxtMd5Lanes::Path* row : RowsRun()) widths.push_back(row->width);
    return widths;
}

std::string Bytes(size_t length, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(length, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Each row that runs, called as its row and through Compress with its width.
TEST(CxtMd5Lanes, EveryLaneOfEveryRowMatchesThePortableEngine) {
    ASSERT_EQ(CxtMd5Lanes::Paths().back().needs, 0u) << "the last row must be the portable one";
    ASSERT_EQ(CxtMd5Lanes::Paths().back().width, 1u);
    std::mt19937 rng(7);
    for (const CxtMd5Lanes::Path* row : RowsRun()) {
        const unsigned width = row->width;
        ASSERT_LE(width, CxtMd5Lanes::kMaxLanes) << row->name;
        for (bool direct : {true, false}) {
            for (size_t blocks : {1u, 2u, 9u}) {
                SCOPED_TRACE(testing::Message() << row->name << (direct ? "" : " through Compress")
                                                << ", width " << width << ", blocks " << blocks);
                CxtMd5Lanes::State state{};
                std::vector<std::string> messages;
                const unsigned char* data[CxtMd5Lanes::kMaxLanes] = {};
                for (unsigned lane = 0; lane < width; ++lane) {
                    for (auto& word : state.word) word[lane] = rng();
                    messages.push_back(Bytes(blocks * 64, rng()));
                }
                for (unsigned lane = 0; lane < width; ++lane)
                    data[lane] = reinterpret_cast<const unsigned char*>(messages[lane].data());
                const CxtMd5Lanes::State before = state;
                if (direct) {
                    row->run(state, data, blocks);
                } else {
                    CxtMd5Lanes::Compress(state, data, blocks, width);
                }
                for (unsigned lane = 0; lane < width; ++lane) {
                    CxtHashMD5 md5{};
                    md5.Init();
                    for (int w = 0; w < 4; ++w) md5.m_state[w] = before.word[w][lane];
                    md5.Update(messages[lane].data(), static_cast<uint32_t>(messages[lane].size()));
                    for (int w = 0; w < 4; ++w)
                        EXPECT_EQ(state.word[w][lane], md5.m_state[w]) << lane;
                }
            }
        }
    }
}

// What the search asks of the table: the widest width this processor runs, and whether a
// width runs (any other width is refused, and the files go through the portable path).
TEST(CxtMd5Lanes, WidthIsTheWidestRowRunAndRunsKnowsEveryRow) {
    const std::vector<unsigned> widths = Widths();
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(CxtMd5Lanes::Width(), *std::max_element(widths.begin(), widths.end()));
    for (unsigned width = 0; width <= 2 * CxtMd5Lanes::kMaxLanes; ++width) {
        const bool listed = std::find(widths.begin(), widths.end(), width) != widths.end();
        EXPECT_EQ(CxtMd5Lanes::Runs(width), listed) << width;
    }
}

std::string EngineDigest(const std::string& path) {
    CxtHash request;
    request.m_algorithm = CXT_ALGO_MD5;
    request.m_style = CXT_STYLE_PLAIN;
    request.m_source = CXT_SOURCE_FILE;
    request.m_fileName = path;
    std::string text;
    return request.Compute(text) ? text : "failed";
}

TEST(CxtMd5Files, DigestsOfEveryLengthMatchTheEngine) {
    TempDir dir;
    // Lengths around the block, the padding and the lane buffer; two files in a row that
    // both end in the same pass; the long ones outlive the lanes around them, start and end
    // at different moments, and end the list with few lanes busy.
    constexpr size_t kRead = CxtMd5Files::kLaneBuffer;
    const size_t lengths[] = {0,
                              1,
                              55,
                              56,
                              63,
                              64,
                              65,
                              119,
                              120,
                              127,
                              128,
                              4095,
                              4096,
                              4097,
                              65535,
                              65536,
                              65537,
                              65600,
                              65600,
                              131172,
                              300007,
                              13,
                              0,
                              64,
                              40 * kRead,
                              7,
                              75 * kRead + 65,
                              56,
                              33 * kRead - 1,
                              7,
                              (9 << 20) + 3};
    std::vector<std::string> paths;
    std::vector<std::string> expected;
    std::vector<int64_t> sizes;  // -1 where the file does not open
    for (size_t i = 0; i < std::size(lengths); ++i) {
        sizes.push_back(static_cast<int64_t>(lengths[i]));
        paths.push_back(
            dir.Write("f" + std::to_string(i), Bytes(lengths[i], static_cast<uint32_t>(i))));
        expected.push_back(EngineDigest(paths.back()));
        if (i == 5) {
            paths.push_back((dir.Path() / "missing").string());
            expected.push_back("failed");
            sizes.push_back(-1);
        }
#ifndef _WIN32
        if (i == 17) {
            const std::string fifo = (dir.Path() / "fifo").string();
            ::mkfifo(fifo.c_str(), 0600);
            paths.push_back(fifo);
            expected.push_back("failed");
            sizes.push_back(-1);
        }
#endif
    }
    // Many more files than lanes: the same list three times.
    const size_t once = paths.size();
    for (int copy = 0; copy < 2; ++copy)
        for (size_t i = 0; i < once; ++i) {
            paths.push_back(paths[i]);
            expected.push_back(expected[i]);
            sizes.push_back(sizes[i]);
        }
    for (unsigned width : Widths()) {
        SCOPED_TRACE(width);
        const std::vector<CxtMd5Files::Result> results = CxtMd5Files::Hash(paths, nullptr, width);
        ASSERT_EQ(results.size(), paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            const CxtMd5Files::Result& r = results[i];
            EXPECT_EQ(r.hashed ? CxtHash::DigestText(r.digest, 16) : "failed", expected[i])
                << paths[i];
            EXPECT_EQ(r.size, sizes[i]) << paths[i];
        }
    }
}

TEST(CxtMd5Files, StopFailsWhatIsNotFinished) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i)
        paths.push_back(dir.Write("f" + std::to_string(i), Bytes(100000, 1)));
    paths.push_back(dir.Write("large", Bytes(size_t{9} << 20, 2)));
    for (unsigned width : Widths()) {
        SCOPED_TRACE(width);
        for (const CxtMd5Files::Result& r : CxtMd5Files::Hash(
                 paths, [] { return true; }, width))
            EXPECT_FALSE(r.hashed);
    }
}
}  // namespace
