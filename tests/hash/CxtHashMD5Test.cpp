// MD5: the RFC 1321 suite, padding boundaries, files against texts, long messages and the
// behaviour on a read error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CxtFileIO.h"
#include "CxtHashMD5.h"
#include "HashTestUtil.h"
#include "TempDir.h"

namespace {

// Keeps only the text of the outcome; a failed hash gives empty text, which then fails the
// comparison.
std::string Md5Of(const std::string& text) {
    return HashText(CXT_ALGO_MD5, text).text;
}

TEST(CxtHashMD5, Rfc1321Suite) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        const Outcome out = HashText(CXT_ALGO_MD5, text);
        EXPECT_TRUE(out.ok) << text;
        EXPECT_EQ(out.text, digest) << text;
    }
}

TEST(CxtHashMD5, PaddingBoundaries) {
    // 55 bytes fit one final block, 56 to 63 need two, 64 is a full block plus padding.
    const std::pair<size_t, const char*> cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"}, {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {63, "a62f6d59e837867693f042f5b8f5a236"}, {64, "7160b8fb5e9e4023d549c3971fbaeead"},
        {65, "70bd662e7aefbda85a0f7244167b7897"},
    };
    for (const auto& [length, digest] : cases) {
        std::string text(length, '\0');
        // Byte i is (7i+3) mod 256, giving 3, 10, 17 and so on, so each listed digest belongs to
        // exactly these bytes.
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        EXPECT_EQ(Md5Of(text), digest) << length;
    }
}

TEST(CxtHashMD5, BytesOfValueZeroAreHashed) {
    EXPECT_EQ(Md5Of(std::string("ab\0cd", 5)), "5d622b3d4d8cc07754fd386e7f29326e");
    // The zero byte must not end the message: the five bytes hash differently from the two bytes
    // before the zero.
    EXPECT_NE(Md5Of(std::string("ab\0cd", 5)), Md5Of("ab"));
    EXPECT_EQ(Md5Of(std::string(1, '\0')), "93b885adfe0da089cdf634904fd59f71");
}

TEST(CxtHashMD5, AnySplitOfTheMessageGivesTheSameDigest) {
    const std::string message = PatternBytes(1000, 3);
    CxtHashMD5 whole;
    whole.Init();
    whole.Update(message.data(), static_cast<uint32_t>(message.size()));
    unsigned char wholeDigest[CxtHashMD5::kDigestSize];
    whole.Final(wholeDigest);
    // The pieces total 599 bytes, including an empty update, single bytes and pieces that cross
    // 64-byte block edges; the last Update feeds the remaining 401.
    const size_t pieces[] = {0, 1, 63, 64, 65, 3, 70, 77, 127, 128, 1};
    CxtHashMD5 split;
    split.Init();
    size_t at = 0;
    for (size_t piece : pieces) {
        split.Update(message.data() + at, static_cast<uint32_t>(piece));
        at += piece;
    }
    split.Update(message.data() + at, static_cast<uint32_t>(message.size() - at));
    unsigned char splitDigest[CxtHashMD5::kDigestSize];
    split.Final(splitDigest);
    EXPECT_EQ(CxtHash::DigestText(splitDigest, 16), CxtHash::DigestText(wholeDigest, 16));
    // Also ties the engine used directly to the request path that Md5Of goes through.
    EXPECT_EQ(CxtHash::DigestText(wholeDigest, 16), Md5Of(message));
}

TEST(CxtHashMD5, FileEqualsTheSameBytesAsText) {
    TempDir dir;
    // Sizes sit on and beside multiples of 64 and 4096, plus the empty file.
    const size_t sizes[] = {0, 1, 55, 64, 4095, 4096, 4097, 8191, 8192, 8193, 12288, 20000};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string bytes = PatternBytes(size, static_cast<unsigned>(size));
        const std::string file = dir.Write("f" + std::to_string(size), bytes);
        const Outcome out = HashFile(CXT_ALGO_MD5, file);
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(out.text, Md5Of(bytes));
        EXPECT_EQ(out.text.size(), 32u);
    }
}

// The bit count passes 2^32 after 512 MiB: its high word must take the carry.
TEST(CxtHashMD5, MessageOver512MiB) {
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "big";
    // 512 MiB is 536870912 bytes, exactly 2^32 bits, so the extra 1000 bytes take the bit count
    // 8000 past it.
    const uint64_t size = (uint64_t{512} << 20) + 1000;
    {
        std::ofstream out(path, std::ios::binary);
        out << "head";
    }
    // Bytes between the head and the tail read as zeros.
    std::filesystem::resize_file(path, size);  // sparse where the system allows it
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        // Writing at size minus 4 puts the tail on the last four bytes without growing the file.
        out.seekp(static_cast<std::streamoff>(size - 4));
        out << "tail";
    }
    // Reference value from an independent MD5 tool over the same bytes.
    const Outcome out = HashFile(CXT_ALGO_MD5, path.string());
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.text, "9b9bd3cb8c3565278b6021fe80f71cd1");
}

// A file whose reads fail once some bytes have come.
class FailingFile : public CxtFileIO {
public:
    // m_left counts the bytes still allowed before reads start failing.
    explicit FailingFile(uint32_t goodBytes) : m_left(goodBytes) {}
    bool Read(void* buffer, uint32_t size, uint32_t& got) override {
        // Once the allowance is spent, each read reports zero bytes, sets the read error status
        // and fails.
        if (m_left == 0) {
            got = 0;
            m_status = CXT_E_READ;
            return false;
        }
        // Caps the request at the allowance, so with 100 left a 4096-byte read returns 100 and the
        // next one fails.
        const bool ok = CxtFileIO::Read(buffer, size < m_left ? size : m_left, got);
        // Subtracts what the base read delivered, which may be less than asked near the end of the
        // file.
        m_left -= got;
        return ok;
    }

private:
    uint32_t m_left;
};

TEST(CxtHashMD5, AReadErrorFailsTheFileRoutine) {
    TempDir dir;
    const std::string file = dir.Write("f", PatternBytes(10000));
    // An allowance of 0 fails the very first read; the others fail after partial progress through
    // the 10000-byte file.
    for (uint32_t goodBytes : {0u, 100u, 4096u, 5000u}) {
        SCOPED_TRACE(goodBytes);
        FailingFile failing(goodBytes);
        CxtHashMD5 md5;
        unsigned char digest[CxtHashMD5::kDigestSize];
        // The routine answers with CXT_E_HASH, not the read status the file set.
        EXPECT_EQ(md5.HashFile(failing, file, 0, digest), CXT_E_HASH);
        EXPECT_FALSE(failing.IsOpen());  // closed on the way out
    }
    // The same routine succeeds when the reads do.
    FailingFile healthy(1u << 30);
    CxtHashMD5 md5;
    unsigned char digest[CxtHashMD5::kDigestSize];
    ASSERT_EQ(md5.HashFile(healthy, file, 0, digest), CXT_OK);
    EXPECT_EQ(CxtHash::DigestText(digest, 16), Md5Of(PatternBytes(10000)));
}

}  // namespace
