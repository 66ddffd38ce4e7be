/*
 * Checks the texts CliTexts formats (sizes, the duplicates summary and the status lines) in
 * English and, where the system has it, in French. It also checks how Translation::Fill puts
 * values into placeholders. Each language-dependent test loops over Languages(). Inside each pass,
 * a ScopedLocale sets that language and reloads the texts before anything is formatted.
 * Language::Pick then chooses which of the two expected strings applies.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "CliTestUtil.h"
#include "CliTexts.h"
#include "Translation.h"

namespace {
TEST(CliTextsTest, SizesInBinaryUnitsWithTheExactCount) {
    struct Case {
        uint64_t bytes;
        const char* english;
        const char* french;
    };
    // Sizes below 1024 print as an exact count. French uses the singular "octet" for 0 and 1, a
    // comma as the decimal mark and a space between thousands. From 1024 on, a size shows one
    // decimal in the largest binary unit, followed by the exact count. For example, 1048575 / 1024
    // = 1023.999 KiB rounds to 1024.0, so it is shown as 1.0 MiB. UINT64_MAX / 2^60 = 15.99999 is
    // shown as 16.0 EiB.
    const Case cases[] = {
        {0, "0 bytes", "0 octet"},
        {1, "1 byte", "1 octet"},
        {2, "2 bytes", "2 octets"},
        {1023, "1,023 bytes", "1 023 octets"},
        {1024, "1.0 KiB (1,024 bytes)", "1,0 Kio (1 024 octets)"},
        {1587, "1.5 KiB (1,587 bytes)", "1,5 Kio (1 587 octets)"},  // 1.5498
        {1588, "1.6 KiB (1,588 bytes)", "1,6 Kio (1 588 octets)"},  // 1.5508
        // Just under a unit rounds up to it, in that unit.
        {1048575, "1.0 MiB (1,048,575 bytes)", "1,0 Mio (1 048 575 octets)"},
        {1363148, "1.3 MiB (1,363,148 bytes)", "1,3 Mio (1 363 148 octets)"},
        {uint64_t{5} << 30, "5.0 GiB (5,368,709,120 bytes)", "5,0 Gio (5 368 709 120 octets)"},
        {(uint64_t{1} << 32) + 1, "4.0 GiB (4,294,967,297 bytes)",
         "4,0 Gio (4 294 967 297 octets)"},
        {uint64_t{3} << 40, "3.0 TiB (3,298,534,883,328 bytes)",
         "3,0 Tio (3 298 534 883 328 octets)"},
        {uint64_t{1} << 50, "1.0 PiB (1,125,899,906,842,624 bytes)",
         "1,0 Pio (1 125 899 906 842 624 octets)"},
        {UINT64_MAX, "16.0 EiB (18,446,744,073,709,551,615 bytes)",
         "16,0 Eio (18 446 744 073 709 551 615 octets)"},
    };
    // The ScopedLocale lives for one pass only, so the previous language is back before the next
    // one is set.
    for (const Language& language : Languages()) {
        const ScopedLocale locale(language.lang);
        for (const Case& c : cases)
            EXPECT_EQ(CliTexts::FormatSize(c.bytes), language.Pick(c.english, c.french))
                << c.bytes << " " << language.lang;
    }
}

TEST(CliTextsTest, DuplicatesSummary) {
    for (const Language& language : Languages()) {
        SCOPED_TRACE(language.lang);
        const ScopedLocale locale(language.lang);
        // The counts go into the text exactly as passed (4 groups, 11 files, 7 duplicates). The
        // freed space goes through the same size formatting as FormatSize.
        EXPECT_EQ(CliTexts::FormatDuplicates(4, 11, 7, 1363148),
                  language.Pick("Duplicate groups: 4 - Files: 11 - Duplicates: 7 - Space to free: "
                                "1.3 MiB (1,363,148 bytes)",
                                "Groupes de doublons : 4 - Fichiers : 11 - Doublons : 7 - Espace "
                                "lib\xc3\xa9rable : 1,3 Mio (1 363 148 octets)"));
        // With zero everywhere, English keeps the plural "0 bytes" while French uses the singular
        // "0 octet".
        EXPECT_EQ(CliTexts::FormatDuplicates(0, 0, 0, 0),
                  language.Pick("Duplicate groups: 0 - Files: 0 - Duplicates: 0 - Space to free: "
                                "0 bytes",
                                "Groupes de doublons : 0 - Fichiers : 0 - Doublons : 0 - Espace "
                                "lib\xc3\xa9rable : 0 octet"));
    }
}

TEST(CliTextsTest, StatusLines) {
    struct Case {
        CliTexts::Status status;
        const char* english;
        const char* french;
    };
    // In status lines, the byte count is printed as a raw number, with no unit and no thousands
    // separator, unlike FormatSize.
    const Case cases[] = {
        {CliTexts::Status::Progress,
         "Files analysed: 12 - Bytes analysed: 5000000000 - Please wait!",
         "Fichiers analys\xc3\xa9s : 12 - Octets analys\xc3\xa9s : 5000000000 - Veuillez "
         "patienter !"},
        {CliTexts::Status::Finished, "Files analysed: 12 - Bytes analysed: 5000000000 - Done!",
         "Fichiers analys\xc3\xa9s : 12 - Octets analys\xc3\xa9s : 5000000000 - Op\xc3\xa9ration "
         "termin\xc3\xa9"
         "e !"},
        {CliTexts::Status::Interrupted,
         "Files analysed: 12 - Bytes analysed: 5000000000 - Interrupted!",
         "Fichiers analys\xc3\xa9s : 12 - Octets analys\xc3\xa9s : 5000000000 - Op\xc3\xa9ration "
         "interrompue !"},
    };
    for (const Language& language : Languages()) {
        const ScopedLocale locale(language.lang);
        for (const Case& c : cases)
            EXPECT_EQ(CliTexts::FormatStatus(c.status, 12, 5000000000),
                      language.Pick(c.english, c.french))
                << language.lang;
    }
}

// Fill depends on no language, so this test sets no locale.
TEST(CliTextsTest, FillTakesTheValuesInOrder) {
    EXPECT_EQ(Translation::Fill("%s: line %s is malformed", {"list.txt", "12"}),
              "list.txt: line 12 is malformed");
    // A value that looks like a placeholder is not filled again.
    EXPECT_EQ(Translation::Fill("%s: OK", {"%s"}), "%s: OK");
    // Missing values leave their places empty; values beyond the places are dropped.
    EXPECT_EQ(Translation::Fill("Lines checked: %s - Failures: %s", {"3"}),
              "Lines checked: 3 - Failures: ");
    // A template with no placeholder comes back unchanged, and any values passed are ignored.
    EXPECT_EQ(Translation::Fill("no place", {"x"}), "no place");
}
}  // namespace
