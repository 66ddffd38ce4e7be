// Points particular to single engines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CxtAlgorithms.h"
#include "CxtFileHash.h"
#include "CxtHash.h"
#include "CxtHashCRC32.h"
#include "CxtHashGOST.h"
#include "CxtHashMD2.h"
#include "CxtHashMD4.h"
#include "CxtHashSHA2.h"
#include "EngineAdapters.h"
#include "HashRequest.h"
#include "TempDir.h"

namespace {
std::string Hex(const unsigned char* p, size_t n) {
    return CxtHash::DigestText(p, n);
}

TEST(Gost, WholeLastBlockStaysPendingUntilFinal) {
    const std::string message = RandomBytes(64, 21);
    CxtHashGOST one;
    one.Init();
    one.Update(message.data(), 64);
    // One 64-byte call hashes only the first block and keeps the second pending (m_count 32, 256
    // bits counted). Two 32-byte calls leave nothing pending with 512 bits counted. Both must
    // still give one digest.
    EXPECT_EQ(one.m_count, 32u);
    EXPECT_EQ(one.m_length[0], 256u);  // only the first block hashed so far

    CxtHashGOST two;
    two.Init();
    two.Update(message.data(), 32);
    two.Update(message.data() + 32, 32);
    EXPECT_EQ(two.m_count, 0u);
    EXPECT_EQ(two.m_length[0], 512u);

    unsigned char a[32], b[32];
    one.Final(a);
    two.Final(b);
    EXPECT_EQ(Hex(a, 32), Hex(b, 32));
}

TEST(Gost, ControlSumCarriesThroughAWrappingWord) {
    CxtHashGOST gost;
    gost.Init();
    gost.m_sum[0] = 0xFFFFFFFF;
    gost.m_sum[1] = 0xFFFFFFFF;  // wraps with the carry alone
    gost.m_sum[7] = 0x80000000;
    unsigned char block[32] = {};
    block[0] = 1;
    block[31] = 0x80;  // word 7 overflows: the carry out of the top is dropped
    gost.HashBlock(block, 256);
    // Traced as a little-endian 256-bit sum: word 0 is FFFFFFFF + 1 = 0 carrying 1, word 1 is
    // FFFFFFFF + 0 + 1 = 0 carrying 1, word 2 takes that carry as 1, and word 7 is 80000000 +
    // 80000000 = 0 with its carry dropped.
    const uint32_t expected[8] = {0, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(gost.m_sum, expected, sizeof expected), 0);
}

TEST(Gost, LengthCountCarriesIntoTheHighWord) {
    CxtHashGOST gost;
    gost.Init();
    gost.m_length[0] = 0xFFFFFF00;
    unsigned char block[32] = {};
    // Adding 256 bits to 0xFFFFFF00 makes exactly 2^32, so the low word wraps to 0 and 1 carries
    // into m_length[1].
    gost.HashBlock(block, 256);
    EXPECT_EQ(gost.m_length[0], 0u);
    EXPECT_EQ(gost.m_length[1], 1u);
}

TEST(Gost, UsesThePublishedTestParameterSet) {
    // The S-boxes of the standard's own examples, rows K1 to K8, as published.
    const unsigned char published[8][16] = {
        {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
        {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
        {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
        {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
        {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
        {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
        {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
        {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
    };
    EXPECT_EQ(std::memcmp(CxtHashGOST::kTestParamSet, published, sizeof published), 0);

    // Table entries worked out by hand from those rows: byte b at position j goes through
    // K(2j+1) (low nibble) and K(2j+2) (high nibble), is shifted to its place and rotated
    // left by 11.
    const auto& t = CxtHashGOST::GetTables();
    const uint32_t expected[4][3] = {
        {0x00072000, 0x00068800, 0x00049800},
        {0x03a80000, 0x04600000, 0x01d80000},
        {0x30000002, 0x48000001, 0x10000007},
        {0x000000e8, 0x000003f0, 0x00000660},
    };
    const uint32_t bytes[3] = {0x00, 0x5A, 0xFF};
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(t.t[j][bytes[i]], expected[j][i]) << "table " << j << ", byte " << bytes[i];
    }
}

TEST(Md2, SixteenBytesArePaddedWithAWholeBlock) {
    // Fed by hand: the block, a whole block of sixteen 16s, then the checksum of both.
    const std::string message = RandomBytes(16, 4);
    // MD2 pads with i bytes of value i, where i = 16 - length mod 16; a 16-byte message gives i =
    // 16, a whole block of 0x10.
    const std::string pad(16, '\x10');
    CxtHashMD2 fed;
    fed.Update(message.data(), 16);
    fed.Update(pad.data(), 16);
    unsigned char checksum[16];
    // Update changes m_checksum as it reads a block, so the checksum is copied out before it is
    // fed back in.
    std::memcpy(checksum, fed.m_checksum, 16);
    fed.Update(checksum, 16);

    CxtHashMD2 md2;
    md2.Update(message.data(), 16);
    unsigned char digest[16];
    md2.Final(digest);
    // The MD2 digest is the first 16 bytes of the state once the checksum block is hashed.
    EXPECT_EQ(Hex(digest, 16), Hex(fed.m_state, 16));
}

TEST(Md2, FinalLeavesTheObjectReadyForAnotherMessage) {
    CxtHashMD2 md2;
    unsigned char first[16], second[16];
    md2.Update("abc", 3);
    md2.Final(first);
    // A zero m_count after Final, and a second digest equal to that of the text hashed alone, show
    // no state carries into the next message.
    EXPECT_EQ(md2.m_count, 0u);
    md2.Update("message digest", 14);
    md2.Final(second);
    EXPECT_EQ(Hex(first, 16), "da853b0d3f88d99b30283a69e6ded6bb");
    EXPECT_EQ(Hex(second, 16), "ab4f496bfb2a530b219ff33031fe06b0");
}

TEST(Md4, FinalClearsTheRecord) {
    CxtHashMD4 md4;
    md4.Init();
    md4.Update("abc", 3);
    unsigned char digest[16];
    md4.Final(digest);
    // Value-initialization zeroes every byte, so the memcmp checks that Final wiped the whole
    // object, not just the output.
    const CxtHashMD4 zero{};
    EXPECT_EQ(std::memcmp(&md4, &zero, sizeof md4), 0);
}

TEST(Sha2, InitTakesBitsOrBytes) {
    const std::string message = RandomBytes(150, 8);
    struct Case {
        uint32_t bits, bytes;
    };
    for (const Case& c : {Case{256, 32}, Case{384, 48}, Case{512, 64}}) {
        CxtHashSHA2 byBits, byBytes;
        EXPECT_EQ(byBits.Init(c.bits), 0);
        EXPECT_EQ(byBytes.Init(c.bytes), 0);
        EXPECT_EQ(byBits.m_digestSize, c.bytes);
        unsigned char a[64], b[64];
        byBits.Update(message.data(), 150);
        byBytes.Update(message.data(), 150);
        byBits.Final(a);
        byBytes.Final(b);
        EXPECT_EQ(Hex(a, c.bytes), Hex(b, c.bytes));
    }
}

TEST(Sha2, UnknownSizeIsRefusedAndWritesNothing) {
    for (uint32_t size : {0u, 224u, 28u, 1024u}) {
        CxtHashSHA2 sha2;
        EXPECT_EQ(sha2.Init(size), 1) << size;
        // A refused Init leaves the digest size 0, after which Update counts no bytes.
        EXPECT_EQ(sha2.m_digestSize, 0u);
        sha2.Update("abc", 3);
        EXPECT_EQ(sha2.m_count[0], 0u);
        unsigned char digest[64];
        // The 0xA5 fill shows Final wrote no byte; bytes 0 and 63 bound the longest digest.
        std::memset(digest, 0xA5, sizeof digest);
        sha2.Final(digest);
        EXPECT_EQ(digest[0], 0xA5);
        EXPECT_EQ(digest[63], 0xA5);
    }
}

TEST(Crc32, TextStopsAtByteZeroButFileTakesEveryByte) {
    // The literal is split so the digits after \0 are not read as part of an octal escape; the
    // explicit length 10 keeps the byte 0 and what follows it.
    const std::string bytes(
        "1234\0"
        "56789",
        10);
    std::string text;
    CxtHash request = HashRequest::Make(CXT_ALGO_CRC32, 0, CXT_SOURCE_TEXT, bytes);
    EXPECT_TRUE(request.Compute(text));
    std::string prefix;
    // Hashing just "1234" must give the same text, showing the text source stopped at the byte 0.
    request.m_text = "1234";
    request.Compute(prefix);
    EXPECT_EQ(text, prefix);

    TempDir dir;
    const std::string path = dir.Write("crc", bytes);
    unsigned char digest[4] = {};
    EXPECT_EQ(CxtFileHash::Hash(*CxtAlgorithms::Find(CXT_ALGO_CRC32, 0), path, 0, digest), CXT_OK);
    // The file digest is the bytewise CRC over all ten bytes, started at 0xFFFFFFFF, complemented
    // and written most significant byte first.
    const uint32_t reg = ~CxtHashCRC32::UpdateBytewise(
        0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const unsigned char expected[4] = {
        static_cast<unsigned char>(reg >> 24), static_cast<unsigned char>(reg >> 16),
        static_cast<unsigned char>(reg >> 8), static_cast<unsigned char>(reg)};
    EXPECT_EQ(Hex(digest, 4), Hex(expected, 4));
    // The file digest differs from the text one because the bytes after the 0 are hashed too.
    EXPECT_NE(Hex(digest, 4), prefix);
}
}  // namespace
