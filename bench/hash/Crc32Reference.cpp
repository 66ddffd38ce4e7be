// The CRC-32 reference for bench/hash/compare.sh: zlib's crc32 over a file read in large
// blocks, printed as 8 lower-case hexadecimal digits.
#include <zlib.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> block(1 << 20);
    uLong crc = crc32(0, nullptr, 0);
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0)
        crc = crc32(crc, block.data(), static_cast<uInt>(got));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "%s: read error\n", argv[1]);
        return 1;
    }
    std::printf("%08lx  %s\n", crc, argv[1]);
    return 0;
}
