#include <gtest/gtest.h>

#include <cstdint>

#include "StringTable.h"

namespace {
TEST(CliTextsTest, SizesInBinaryUnitsWithTheExactCount) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 octet"},
        {1, "1 octet"},
        {2, "2 octets"},
        {1023, "1 023 octets"},
        {1024, "1,0 Kio (1 024 octets)"},
        {1587, "1,5 Kio (1 587 octets)"},  // 1,5498
        {1588, "1,6 Kio (1 588 octets)"},  // 1,5508
        // Just under a unit rounds up to it, in that unit.
        {1048575, "1,0 Mio (1 048 575 octets)"},
        {1363148, "1,3 Mio (1 363 148 octets)"},
        {uint64_t{5} << 30, "5,0 Gio (5 368 709 120 octets)"},
        {(uint64_t{1} << 32) + 1, "4,0 Gio (4 294 967 297 octets)"},
        {uint64_t{3} << 40, "3,0 Tio (3 298 534 883 328 octets)"},
        {uint64_t{1} << 50, "1,0 Pio (1 125 899 906 842 624 octets)"},
        {UINT64_MAX, "16,0 Eio (18 446 744 073 709 551 615 octets)"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(StringTable::FormatSize(bytes), text);
}

TEST(CliTextsTest, DuplicatesSummary) {
    EXPECT_EQ(StringTable::FormatDuplicates(4, 11, 7, 1363148),
              "Groupes de doublons : 4 - Fichiers : 11 - Doublons : 7 - Espace "
              "lib\xc3\xa9rable : 1,3 Mio (1 363 148 octets)");
    EXPECT_EQ(StringTable::FormatDuplicates(0, 0, 0, 0),
              "Groupes de doublons : 0 - Fichiers : 0 - Doublons : 0 - Espace "
              "lib\xc3\xa9rable : 0 octet");
}

TEST(CliTextsTest, FillTakesTheValuesInOrder) {
    EXPECT_EQ(StringTable::Fill(IDS_CHECK_MALFORMED, {"list.txt", "12"}),
              "list.txt : ligne 12 mal form\xc3\xa9"
              "e");
    // A value that looks like a placeholder is not filled again.
    EXPECT_EQ(StringTable::Fill(IDS_CHECK_OK, {"%s"}), "%s: OK");
    // Missing values leave their places empty; an unknown id gives nothing.
    EXPECT_EQ(StringTable::Fill(IDS_CHECK_TOTALS, {"3"}),
              "Lignes v\xc3\xa9rifi\xc3\xa9"
              "es : 3 - \xc3\x89"
              "checs : ");
    EXPECT_EQ(StringTable::Fill(9999, {"x"}), "");
}
}  // namespace
