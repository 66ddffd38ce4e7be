// A size given on the command line (--min-size, --max-size): a whole number of bytes, or a
// number with a binary suffix K, M, G or T (either case; K = 1024). A number with a suffix
// may have a fraction after a '.', rounded up to the next whole byte: 1.5K is 1536 bytes,
// 0.1K is 103. No sign, no blanks, nothing else; at most 9223372036854775807 bytes, the
// largest size a file can have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SizeArgument {
public:
    // The bytes text stands for, or nothing: then message holds the line to show, naming
    // the option, e.g. "pairvex-cli: --min-size: '12Q' is not a size (bytes, or a number
    // with K, M, G or T)".
    static std::optional<int64_t> Parse(std::string_view option, std::string_view text,
                                        std::string& message);
};
