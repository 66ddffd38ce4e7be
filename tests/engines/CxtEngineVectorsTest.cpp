// The published test suites of each algorithm, through the hash request.
#include <gtest/gtest.h>

#include <string>

#include "CxtHash.h"
#include "HashRequest.h"

namespace {
// One case: the request code, the SHA-2 size (1, 2 or 3 in the SHA-2 suites, 0 elsewhere), the
// message and the expected digest as lowercase hex. The message is a std::string, so bytes of
// value 0 and the million-byte message keep their full length.
struct Vector {
    int32_t algorithm;
    int32_t sha2Size;
    std::string message;
    const char* digest;
};

// Appends part the given number of times, and zero times gives an empty string. kDigits8 is 10
// bytes repeated 8 times, 80 bytes in all.
std::string Repeat(const std::string& part, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += part;
    return s;
}

// Messages shared by the MD2, MD4 and MD5 suites, 26, 62 and 80 bytes long.
const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz";
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string kDigits8 = Repeat("1234567890", 8);
// 56 bytes long. With a 64-byte block, 56 + 1 padding byte + 8 length bytes = 65, which overflows
// the block, so the padding takes a second block.
const std::string kTwoBlock = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes long, the same two-block case for 128-byte blocks: 112 + 1 + 16 length bytes = 129.
const std::string kTwoBlock64 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
    "nopqrsmnopqrstnopqrstu";
// 1,000,000 bytes are exactly 15,625 blocks of 64 bytes, so with 64-byte blocks the padding fills
// a block of its own. With 128-byte blocks, 7,812 full blocks leave 64 bytes that share the last
// block with the padding.
const std::string kMillionA(1000000, 'a');

// Bytes i * 7 + 3, for messages around the padding's boundaries.
std::string Ramp(size_t length) {
    std::string text(length, '\0');
    // Byte i is (i * 7 + 3) mod 256: 3, 10, 17 and so on, up to 255 at i = 36 and then 6 at i =
    // 37. The first 0 falls at i = 219, so the boundary messages of 55 to 65 bytes hold none, and
    // bytes of value 0 are tested with messages of their own.
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return text;
}

// Parameterized over Vector, with no setup of its own; each instantiation below adds a named group
// of cases to the one test.
class EngineVectors : public testing::TestWithParam<Vector> {};

TEST_P(EngineVectors, GiveThePublishedDigest) {
    const Vector& v = GetParam();
    // A text-source request hashes the message from memory rather than from a file, and sha2Size
    // is passed for every algorithm.
    CxtHash request = HashRequest::Make(v.algorithm, v.sha2Size, CXT_SOURCE_TEXT, v.message);
    std::string result;
    // EXPECT rather than ASSERT, so a failed Compute still reports the digest comparison below.
    EXPECT_TRUE(request.Compute(result));
    // Prints the message's size instead of the message, which may be a million bytes long or
    // unprintable.
    EXPECT_EQ(result, v.digest) << "message of " << v.message.size() << " bytes";
}

// MD2 over seven messages, from empty to 80 bytes. The MD4 and MD5 suites use the same seven, so
// engines can be compared on identical input.
INSTANTIATE_TEST_SUITE_P(
    Rfc1319, EngineVectors,
    testing::Values(Vector{CXT_ALGO_MD2, 0, "", "8350e5a3e24c153df2275c9f80692773"},
                    Vector{CXT_ALGO_MD2, 0, "a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
                    Vector{CXT_ALGO_MD2, 0, "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
                    Vector{CXT_ALGO_MD2, 0, "message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
                    Vector{CXT_ALGO_MD2, 0, kAlphabet, "4e8ddff3650292ab5a4108c3aa47940b"},
                    Vector{CXT_ALGO_MD2, 0, kAlnum, "da33def2a42df13975352846c30338cd"},
                    Vector{CXT_ALGO_MD2, 0, kDigits8, "d5976f79d83d3a0dc9806c3c66f3efd8"}));

INSTANTIATE_TEST_SUITE_P(
    Rfc1320, EngineVectors,
    testing::Values(Vector{CXT_ALGO_MD4, 0, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
                    Vector{CXT_ALGO_MD4, 0, "a", "bde52cb31de33e46245e05fbdbd6fb24"},
                    Vector{CXT_ALGO_MD4, 0, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
                    Vector{CXT_ALGO_MD4, 0, "message digest", "d9130a8164549fe818874806e1c7014b"},
                    Vector{CXT_ALGO_MD4, 0, kAlphabet, "d79e1c308aa5bbcdeea8ed63df412da9"},
                    Vector{CXT_ALGO_MD4, 0, kAlnum, "043f8582f241db351ce627e153e7f0e4"},
                    Vector{CXT_ALGO_MD4, 0, kDigits8, "e33b4ddc9c38f2199c3e7b164fcc0536"}));

// SHA-1, with 40-hex digests, over 0, 3, 56 and 1,000,000 bytes, covering the empty, one-block,
// two-block and many-block paths.
INSTANTIATE_TEST_SUITE_P(
    Fips180Sha1, EngineVectors,
    testing::Values(Vector{CXT_ALGO_SHA1, 0, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
                    Vector{CXT_ALGO_SHA1, 0, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                    Vector{CXT_ALGO_SHA1, 0, kTwoBlock, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
                    Vector{CXT_ALGO_SHA1, 0, kMillionA,
                           "34aa973cd4c4daa4f61eeb2bdbad27316534016f"}));

// sha2Size 1 picks the variant with a 32-byte digest (64 hex characters), over the same four
// messages as SHA-1.
INSTANTIATE_TEST_SUITE_P(
    Fips180Sha256, EngineVectors,
    testing::Values(Vector{CXT_ALGO_SHA2, 1, "",
                           "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                    Vector{CXT_ALGO_SHA2, 1, "abc",
                           "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                    Vector{CXT_ALGO_SHA2, 1, kTwoBlock,
                           "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
                    Vector{CXT_ALGO_SHA2, 1, kMillionA,
                           "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}));

// sha2Size 2 gives a 48-byte digest (96 hex characters). The two-block message is kTwoBlock64
// because this variant works on 128-byte blocks.
INSTANTIATE_TEST_SUITE_P(
    Fips180Sha384, EngineVectors,
    testing::Values(
        Vector{CXT_ALGO_SHA2, 2, "",
               "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd5"
               "1ad2f14898b95b"},
        Vector{CXT_ALGO_SHA2, 2, "abc",
               "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358"
               "baeca134c825a7"},
        Vector{CXT_ALGO_SHA2, 2, kTwoBlock64,
               "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966"
               "c3e9fa91746039"},
        Vector{CXT_ALGO_SHA2, 2, kMillionA,
               "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae"
               "97ddd87f3d8985"}));

// sha2Size 3 gives a 64-byte digest (128 hex characters), over the same messages as sha2Size 2.
INSTANTIATE_TEST_SUITE_P(
    Fips180Sha512, EngineVectors,
    testing::Values(
        Vector{CXT_ALGO_SHA2, 3, "",
               "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff"
               "8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        Vector{CXT_ALGO_SHA2, 3, "abc",
               "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836"
               "ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        Vector{CXT_ALGO_SHA2, 3, kTwoBlock64,
               "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e433"
               "1b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        Vector{CXT_ALGO_SHA2, 3, kMillionA,
               "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4c"
               "b0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"}));

// The examples of GOST R 34.11-94 with its test parameter set, digest byte 0 being the
// least significant byte of the final hash value.
INSTANTIATE_TEST_SUITE_P(
    Gost, EngineVectors,
    testing::Values(Vector{CXT_ALGO_GOST, 0, "",
                           "ce85b99cc46752fffee35cab9a7b0278abb4c2d2055cff685af4912c49490f8d"},
                    Vector{CXT_ALGO_GOST, 0, "This is message, length=32 bytes",
                           "b1c466d37519b82e8319819ff32595e047a28cb6f83eff1c6916a815a637fffa"},
                    Vector{CXT_ALGO_GOST, 0, "Suppose the original message has length = 50 bytes",
                           "471aba57a60a770d3a76130635c1fbea4ef14de51f78b4ae57dd893b62f55208"}));

// MD5 over the same seven messages as MD2 and MD4.
INSTANTIATE_TEST_SUITE_P(
    Rfc1321, EngineVectors,
    testing::Values(Vector{CXT_ALGO_MD5, 0, "", "d41d8cd98f00b204e9800998ecf8427e"},
                    Vector{CXT_ALGO_MD5, 0, "a", "0cc175b9c0f1b6a831c399e269772661"},
                    Vector{CXT_ALGO_MD5, 0, "abc", "900150983cd24fb0d6963f7d28e17f72"},
                    Vector{CXT_ALGO_MD5, 0, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                    Vector{CXT_ALGO_MD5, 0, kAlphabet, "c3fcd3d76192e4007dfb496cca67e13b"},
                    Vector{CXT_ALGO_MD5, 0, kAlnum, "d174ab98d277d9f5a5611c2c9f419d9f"},
                    Vector{CXT_ALGO_MD5, 0, kDigits8, "57edf4a22be3c955ac49da2e2107b67a"}));

// 55 bytes fit one final block, 56 to 63 need two, 64 is a full block plus padding; bytes of
// value 0 are hashed like any other.
INSTANTIATE_TEST_SUITE_P(
    Md5Boundaries, EngineVectors,
    testing::Values(
        Vector{CXT_ALGO_MD5, 0, Ramp(55), "52c0e574e1198de5fe3f8f11440dcb1b"},
        Vector{CXT_ALGO_MD5, 0, Ramp(56), "46c9907fc908ee68b1e7b8e71286a518"},
        Vector{CXT_ALGO_MD5, 0, Ramp(63), "a62f6d59e837867693f042f5b8f5a236"},
        Vector{CXT_ALGO_MD5, 0, Ramp(64), "7160b8fb5e9e4023d549c3971fbaeead"},
        Vector{CXT_ALGO_MD5, 0, Ramp(65), "70bd662e7aefbda85a0f7244167b7897"},
        Vector{CXT_ALGO_MD5, 0, std::string("ab\0cd", 5), "5d622b3d4d8cc07754fd386e7f29326e"},
        Vector{CXT_ALGO_MD5, 0, std::string(1, '\0'), "93b885adfe0da089cdf634904fd59f71"}));

// CRC-32 prints its 4 bytes as 8 hex digits; the empty message gives zero, and "123456789" is the
// usual check input.
INSTANTIATE_TEST_SUITE_P(Crc32, EngineVectors,
                         testing::Values(Vector{CXT_ALGO_CRC32, 0, "", "00000000"},
                                         Vector{CXT_ALGO_CRC32, 0, "123456789", "cbf43926"}));
}  // namespace
