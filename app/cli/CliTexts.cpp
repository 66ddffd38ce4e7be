/*
 * Turns the counts a search produces into translated text for pairvex-cli. Grouped and Bytes
 * supply digit grouping and plural forms, and FormatSize builds binary-unit sizes on top of them.
 * Short and FormatReading reuse FormatSize without its exact count. Numbers go into translated
 * messages through Translation::Fill, except in the status line, which uses printf formats.
 */
#include "CliTexts.h"

#include <climits>
#include <cstdio>
#include <iterator>

#include "Translation.h"

namespace {
// Groups of three digits apart: "1,363,148" in English, "1 363 148" in French.
std::string Grouped(uint64_t value) {
    const std::string separator = C_("digit group separator", ",");
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it: for
        // 1363148 (7 digits) before indexes 1 and 4, giving 1,363,148.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

std::string Bytes(uint64_t bytes) {
    // A count beyond an unsigned long (32 bits on Windows) takes the form of a large one.
    const unsigned long count = bytes > ULONG_MAX ? ULONG_MAX : static_cast<unsigned long>(bytes);
    return Translation::Fill(P_("%s byte", "%s bytes", count), {Grouped(bytes)});
}
}  // namespace

std::string CliTexts::FormatStatus(Status status, int32_t fileCount, int64_t byteCount) {
    const char* format = nullptr;
    switch (status) {
        case Status::Progress:
            format = _("Files analysed: %ld - Bytes analysed: %lld - Please wait!");
            break;
        case Status::Finished:
            format = _("Files analysed: %ld - Bytes analysed: %lld - Done!");
            break;
        case Status::Interrupted:
            format = _("Files analysed: %ld - Bytes analysed: %lld - Interrupted!");
            break;
    }
    // A status line longer than the buffer is cut short by snprintf.
    char buffer[512];
    // The formats are the messages above or their translations, whose placeholders msgfmt
    // checks against them.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::snprintf(buffer, sizeof buffer, format, static_cast<long>(fileCount),
                  static_cast<long long>(byteCount));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return buffer;
}

std::string CliTexts::FormatSize(uint64_t bytes) {
    if (bytes < 1024) return Bytes(bytes);
    const char* const units[] = {_("KiB"), _("MiB"), _("GiB"), _("TiB"), _("PiB"), _("EiB")};
    size_t unit = 0;
    uint64_t scale = 1024;
    // The loop moves up while the size reaches the next unit, stopping at EiB: for 1363148 bytes,
    // 1363148 / 1024 is 1331, which reaches 1024 once, so the unit is MiB with scale 1048576.
    while (unit + 1 < std::size(units) && bytes / 1024 >= scale) {
        ++unit;
        scale *= 1024;
    }
    // Tenths of the unit, rounded half up; the remainder times ten stays below 2^64.
    uint64_t tenths = bytes / scale * 10 + (bytes % scale * 10 + scale / 2) / scale;
    if (tenths >= 10240 && unit + 1 < std::size(units)) {
        // 1023.95 KiB and up round to 1024.0: say 1.0 MiB instead.
        ++unit;
        scale *= 1024;
        // For 1048575 bytes, KiB gives 10240 tenths; at MiB it is (10485750 + 524288) / 1048576 =
        // 10 tenths, shown as 1.0 MiB.
        tenths = bytes / scale * 10 + (bytes % scale * 10 + scale / 2) / scale;
    }
    return std::to_string(tenths / 10) + C_("decimal separator", ".") +
           std::to_string(tenths % 10) + " " + units[unit] + " (" + Bytes(bytes) + ")";
}

std::string CliTexts::FormatDuplicates(int64_t groups, int64_t files, int64_t duplicates,
                                       uint64_t freedBytes) {
    return Translation::Fill(
        _("Duplicate groups: %s - Files: %s - Duplicates: %s - Space to free: %s"),
        {std::to_string(groups), std::to_string(files), std::to_string(duplicates),
         FormatSize(freedBytes)});
}

namespace {
// A size in the largest binary unit it reaches, with one decimal ("1.3 GiB"), without the
// exact count.
std::string Short(uint64_t bytes) {
    const std::string full = CliTexts::FormatSize(bytes);
    // Below 1 KiB FormatSize has no bracket, so the whole text, such as "512 bytes", is kept.
    const size_t open = full.find(" (");
    return open == std::string::npos ? full : full.substr(0, open);
}
}  // namespace

std::string CliTexts::FormatReading(int stage, uint64_t filesDone, uint64_t files,
                                    uint64_t bytesDone, uint64_t bytes, int64_t secondsLeft) {
    const char* format =
        stage == 1 ? _("Comparing the ends of files: %s of %s files, %s of %s")
                   : _("Reading files that may be duplicates: %s of %s files, %s of %s");
    std::string text = Translation::Fill(
        format, {Grouped(filesDone), Grouped(files), Short(bytesDone), Short(bytes)});
    // A negative estimate, such as -1 before one is known, adds no time part.
    if (secondsLeft >= 0) {
        // Minutes are not split into hours: 3725 seconds show as 62:05.
        char clock[32];
        std::snprintf(clock, sizeof clock, "%lld:%02lld", static_cast<long long>(secondsLeft / 60),
                      static_cast<long long>(secondsLeft % 60));
        text += Translation::Fill(_(" - about %s left"), {clock});
    }
    return text;
}

std::string CliTexts::FormatSkipped(int folders) {
    // The count is cast to unsigned long only to choose the plural form; the text shows it through
    // to_string.
    return Translation::Fill(P_("%s folder could not be searched", "%s folders could not be searched",
                                static_cast<unsigned long>(folders)),
                             {std::to_string(folders)});
}
