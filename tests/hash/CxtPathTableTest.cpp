// The one way a processor path is chosen: the first row of a table whose features are all
// present; the library's tables are well formed for it, and each operation runs the row it
// chooses.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

#include "CxtCpuFeatures.h"
#include "CxtHashCRC32.h"
#include "CxtHashSHA1.h"
#include "CxtHashSHA2.h"
#include "CxtMd5Lanes.h"
#include "CxtPathTable.h"

namespace {
constexpr uint32_t kAllFeatures = CxtCpuFeatures::kShaNi | CxtCpuFeatures::kPclmul |
                                  CxtCpuFeatures::kAvx2 | CxtCpuFeatures::kAvx512 |
                                  CxtCpuFeatures::kVpclmul512;

TEST(CxtPathTable, BestIsTheFirstRowWhoseNeedsAreAllPresent) {
    constexpr uint32_t kA = 1, kB = 2, kC = 4;
    using Row = CxtPath<int>;
    const Row rows[] = {{"a+b", kA | kB, 0}, {"c", kC, 1}, {"a", kA, 2}, {"portable", 0, 3}};
    struct Case {
        uint32_t present;
        const char* best;
    };
    const Case cases[] = {
        {0, "portable"},  {kA, "a"},
        {kB, "portable"},  // half of the first row's needs
        {kA | kB, "a+b"}, {kA | kB | kC, "a+b"},
        {kC, "c"},        {kA | kC, "c"},
        {kB | kC, "c"},   {~(kA | kB | kC), "portable"},  // only features no row needs
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(CxtPathTable::Best(std::span<const Row>(rows), c.present).name, c.best)
            << "features " << c.present;
    }
}

// The last row of every table needs nothing (Best falls back on it, and a processor without
// a feature must still find a row); no row needs a feature CxtCpuFeatures does not detect;
// each name is given once, as tests and benchmarks tell the rows apart by it.
template <class Path>
void ExpectWellFormed(const char* table, std::span<const Path> paths) {
    SCOPED_TRACE(table);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back().needs, 0u);
    EXPECT_STREQ(paths.back().name, "portable");
    std::set<std::string> names;
    for (const Path& path : paths) {
        EXPECT_EQ(path.needs & ~kAllFeatures, 0u) << path.name;
        EXPECT_TRUE(names.insert(path.name).second) << path.name << " listed twice";
        EXPECT_NE(path.run, nullptr) << path.name;
    }
}

TEST(CxtPathTable, EveryTableEndsInThePortableRow) {
    ExpectWellFormed("CRC-32 update", CxtHashCRC32::UpdatePaths());
    ExpectWellFormed("SHA-1 compress", CxtHashSHA1::CompressPaths());
    ExpectWellFormed("SHA-256 compress", CxtHashSHA2::Compress256Paths());
    ExpectWellFormed("SHA-512 compress", CxtHashSHA2::Compress512Paths());
    ExpectWellFormed("MD5 lanes", CxtMd5Lanes::Paths());
    // Widest first: the first row this processor runs is its widest.
    const auto lanes = CxtMd5Lanes::Paths();
    for (size_t i = 1; i < lanes.size(); ++i) EXPECT_GT(lanes[i - 1].width, lanes[i].width);
}

// The engines run the row the chooser gives for this processor, not merely one that works.
TEST(CxtPathTable, EachOperationRunsTheBestRowThisProcessorRuns) {
    const uint32_t present = CxtCpuFeatures::Present();
    const CxtHashSHA1 sha1{};
    EXPECT_EQ(sha1.m_compress, CxtPathTable::Best(CxtHashSHA1::CompressPaths(), present).run);
    const CxtHashSHA2 sha2{};
    EXPECT_EQ(sha2.m_compress256, CxtPathTable::Best(CxtHashSHA2::Compress256Paths(), present).run);
    EXPECT_EQ(sha2.m_compress512, CxtPathTable::Best(CxtHashSHA2::Compress512Paths(), present).run);
    EXPECT_EQ(&CxtPathTable::Chosen<&CxtHashCRC32::UpdatePaths>(),
              &CxtPathTable::Best(CxtHashCRC32::UpdatePaths(), present));
    EXPECT_EQ(CxtMd5Lanes::Width(), CxtPathTable::Best(CxtMd5Lanes::Paths(), present).width);
}

// The paths built with a wider feature use the narrower ones with it (the AVX-512 pairs are
// built with AVX2 and BMI2, the zmm folding with carry-less multiply): the detection must never
// report the wider without them.
TEST(CxtCpuFeatures, WiderFeaturesComeWithTheOnesTheyBuildOn) {
    const uint32_t present = CxtCpuFeatures::Present();
    if (present & CxtCpuFeatures::kAvx512) {
        EXPECT_TRUE(present & CxtCpuFeatures::kAvx2);
    }
    if (present & CxtCpuFeatures::kVpclmul512) {
        EXPECT_TRUE(present & CxtCpuFeatures::kAvx512);
        EXPECT_TRUE(present & CxtCpuFeatures::kPclmul);
    }
    EXPECT_EQ(present & ~kAllFeatures, 0u);
}
}  // namespace
