#include "SizeArgument.h"

#include <limits>

#include "Translation.h"

namespace {
constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The power of 1024 a suffix stands for, or -1.
int Power(char suffix) {
    switch (suffix) {
        case 'k':
        case 'K':
            return 1;
        case 'm':
        case 'M':
            return 2;
        case 'g':
        case 'G':
            return 3;
        case 't':
        case 'T':
            return 4;
        default:
            return -1;
    }
}
}  // namespace

std::optional<int64_t> SizeArgument::Parse(std::string_view option, std::string_view text,
                                           std::string& message) {
    const auto notSize = [&]() {
        message = Translation::Fill(
            _("pairvex-cli: %s: '%s' is not a size (bytes, or a number with K, M, G or T)"),
            {std::string(option), std::string(text)});
        return std::nullopt;
    };
    const auto tooLarge = [&]() {
        message =
            Translation::Fill(_("pairvex-cli: %s: '%s' is too large (at most %s bytes)"),
                              {std::string(option), std::string(text), std::to_string(kLargest)});
        return std::nullopt;
    };

    int power = 0;
    std::string_view number = text;
    if (!number.empty() && !IsDigit(number.back())) {
        power = Power(number.back());
        if (power < 0) return notSize();
        number.remove_suffix(1);
    }
    const size_t dot = number.find('.');
    const std::string_view whole = number.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    // Digits on both sides of a dot, and a dot only where a suffix makes room for a fraction.
    if (whole.empty() || (dot != std::string_view::npos && (fraction.empty() || power == 0)))
        return notSize();
    for (const char c : whole)
        if (!IsDigit(c)) return notSize();
    for (const char c : fraction)
        if (!IsDigit(c)) return notSize();

    const uint64_t unit = uint64_t{1} << (10 * power);
    uint64_t bytes = 0;
    for (const char c : whole) {
        const auto digit = static_cast<uint64_t>(c - '0');
        if (bytes > (kLargest - digit) / 10) return tooLarge();
        bytes = bytes * 10 + digit;
    }
    if (bytes > kLargest / unit) return tooLarge();
    bytes *= unit;

    // unit times the fraction, rounded up, exactly: from the last digit to the first, each
    // step is (digit * unit + what the later digits gave) / 10. Every value stays below
    // 10 * 2^40, far inside 64 bits, however many digits there are.
    uint64_t carried = 0;
    bool exact = true;
    for (size_t i = fraction.size(); i-- > 0;) {
        const uint64_t step = static_cast<uint64_t>(fraction[i] - '0') * unit + carried;
        if (step % 10 != 0) exact = false;
        carried = step / 10;
    }
    const uint64_t fractionBytes = carried + (exact ? 0 : 1);
    if (bytes > kLargest - fractionBytes) return tooLarge();
    return static_cast<int64_t>(bytes + fractionBytes);
}
