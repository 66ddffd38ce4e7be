#include <gtest/gtest.h>

#include "SizeArgument.h"

namespace {
TEST(SizeArgumentTest, TextsAndTheirBytes) {
    struct Case {
        std::string text;
        int64_t bytes;
    };
    const Case cases[] = {
        {"0", 0},
        {"123", 123},
        {"007", 7},
        {"12K", 12288},
        {"12k", 12288},
        {"1M", 1048576},
        {"1m", 1048576},
        {"3G", 3221225472LL},
        {"3g", 3221225472LL},
        {"1T", 1099511627776LL},
        {"1t", 1099511627776LL},
        {"0K", 0},
        {"1.5K", 1536},
        {"1.5M", 1572864},
        {"0.5G", 536870912},
        {"2.25T", 2473901162496LL},
        {"1.0K", 1024},
        // A fraction ending between two bytes takes the next one up.
        {"0.1K", 103},
        {"0.001K", 2},
        {"1.0000000000000000000000001K", 1025},
        {"0.0000000000000000000000000T", 0},
        {"9223372036854775807", 9223372036854775807LL},
        {"8388607T", 9223370937343148032LL},
        // The largest size, reached through a fraction, exactly.
        {"8388607.9999999999990905052982270717620849609375T", 9223372036854775807LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message = "untouched";
        const std::optional<int64_t> bytes = SizeArgument::Parse("--min-size", c.text, message);
        ASSERT_TRUE(bytes.has_value()) << message;
        EXPECT_EQ(*bytes, c.bytes);
    }
}

TEST(SizeArgumentTest, WhatIsNotASizeIsRefusedByName) {
    const std::string notSize = "' is not a size (bytes, or a number with K, M, G or T)";
    const std::string tooLarge = "' is too large (at most 9223372036854775807 bytes)";
    struct Case {
        std::string option;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"--min-size", "12Q", "pairvex-cli: --min-size: '12Q" + notSize},
        {"--max-size", "-5", "pairvex-cli: --max-size: '-5" + notSize},
        {"--min-size", "", "pairvex-cli: --min-size: '" + notSize},
        {"--min-size", "+5", "pairvex-cli: --min-size: '+5" + notSize},
        {"--min-size", " 5", "pairvex-cli: --min-size: ' 5" + notSize},
        {"--min-size", "5 ", "pairvex-cli: --min-size: '5 " + notSize},
        {"--min-size", "K", "pairvex-cli: --min-size: 'K" + notSize},
        {"--min-size", "5KB", "pairvex-cli: --min-size: '5KB" + notSize},
        {"--min-size", "5KiB", "pairvex-cli: --min-size: '5KiB" + notSize},
        {"--min-size", "5B", "pairvex-cli: --min-size: '5B" + notSize},
        {"--min-size", "1.5", "pairvex-cli: --min-size: '1.5" + notSize},
        {"--min-size", ".5K", "pairvex-cli: --min-size: '.5K" + notSize},
        {"--min-size", "1.K", "pairvex-cli: --min-size: '1.K" + notSize},
        {"--min-size", "1.2.3K", "pairvex-cli: --min-size: '1.2.3K" + notSize},
        {"--min-size", "1,5K", "pairvex-cli: --min-size: '1,5K" + notSize},
        {"--min-size", "0x10", "pairvex-cli: --min-size: '0x10" + notSize},
        {"--min-size", "1e3", "pairvex-cli: --min-size: '1e3" + notSize},
        {"--min-size", "12KK", "pairvex-cli: --min-size: '12KK" + notSize},
        {"--max-size", "9223372036854775808",
         "pairvex-cli: --max-size: '9223372036854775808" + tooLarge},
        {"--max-size", "99999999999999999999999",
         "pairvex-cli: --max-size: '99999999999999999999999" + tooLarge},
        {"--max-size", "8388608T", "pairvex-cli: --max-size: '8388608T" + tooLarge},
        // One digit further than the largest size: one byte too many once rounded up.
        {"--max-size", "8388607.99999999999909050529822707176208496093751T",
         "pairvex-cli: --max-size: '8388607.99999999999909050529822707176208496093751T" + tooLarge},
        {"--max-size", "9007199254740992K",
         "pairvex-cli: --max-size: '9007199254740992K" + tooLarge},
        {"--max-size", "18446744073709551616",
         "pairvex-cli: --max-size: '18446744073709551616" + tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message;
        EXPECT_FALSE(SizeArgument::Parse(c.option, c.text, message).has_value());
        EXPECT_EQ(message, c.message);
    }
}
}  // namespace
