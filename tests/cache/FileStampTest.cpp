/*
 * Checks that FileStamp::FromStat turns a stat record's modification and change times into signed
 * nanosecond counts that stop at the int64_t limits instead of wrapping. It also checks that
 * device, inode and size are copied unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

#include "FileStamp.h"

namespace {
TEST(FileStampTest, TimesBecomeNanosecondsPinnedToWhat64BitsHold) {
    // kMax is 9'223'372'036'854'775'807 ns, so {9'223'372'036, 854'775'807} lands exactly on it.
    // One more nanosecond would overflow and is expected to stay at kMax.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const struct {
        timespec time;
        // Negative seconds still add tv_nsec forward: {-1, 999'999'999} gives -1'000'000'000 +
        // 999'999'999 = -1.
        int64_t ns;
    } cases[] = {
        {{0, 0}, 0},
        {{1, 5}, 1'000'000'005},
        {{1'700'000'000, 999'999'999}, 1'700'000'000'999'999'999},
        {{-1, 999'999'999}, -1},  // 1 ns before 1970
        {{-2, 0}, -2'000'000'000},
        {{9'223'372'036, 854'775'807}, kMax},  // the last instant that fits
        {{9'223'372'036, 854'775'808}, kMax},  // one nanosecond past it
        {{10'000'000'000, 0}, kMax},           // the year 2286
        {{-9'223'372'037, 0}, kMin},
    };
    for (const auto& c : cases) {
        // The record is value-initialised, so every field but the two times is zero. Setting both
        // times alike lets one ns column check both stamp fields.
        struct stat st {};
        st.st_mtim = c.time;
        st.st_ctim = c.time;
        const FileStamp stamp = FileStamp::FromStat(st);
        EXPECT_EQ(stamp.mtimeNs, c.ns) << c.time.tv_sec << " s " << c.time.tv_nsec << " ns";
        EXPECT_EQ(stamp.ctimeNs, c.ns);
    }
}

TEST(FileStampTest, TheOtherFieldsComeAsTheyAre) {
    struct stat st {};
    st.st_dev = 0xfe01;
    st.st_ino = 0xffffffffffffff00u;
    st.st_size = 12345;
    st.st_mtim = {10, 1};
    st.st_ctim = {20, 2};
    const FileStamp stamp = FileStamp::FromStat(st);
    EXPECT_EQ(stamp,
              (FileStamp{0xfe01, 0xffffffffffffff00u, 12345, 10'000'000'001, 20'000'000'002}));
}
}  // namespace
