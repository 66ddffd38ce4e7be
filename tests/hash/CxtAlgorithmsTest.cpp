// The table of algorithms: every request code reaches its row, names and sizes agree with
// what the request gives, and the lookups refuse what the table does not hold.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CxtAlgorithms.h"
#include "CxtDriver.h"
#include "HashTestUtil.h"

namespace {

TEST(CxtAlgorithms, EachRowIsFoundByItsNameAndByItsCode) {
    std::set<std::string> names;
    for (const CxtAlgorithm& row : CxtAlgorithms::All()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "a name stands twice";
        EXPECT_EQ(CxtAlgorithms::Find(row.name), &row);
        EXPECT_EQ(CxtAlgorithms::Find(row.code, row.sha2Size), &row);
        ASSERT_NE(row.driver, nullptr);
        EXPECT_LE(row.digestSize, CXT_MAX_DIGEST);
    }
    // Every request code the library defines has a row.
    for (int32_t code = CXT_ALGO_CRC32; code <= CXT_ALGO_SHA2; ++code) {
        EXPECT_NE(CxtAlgorithms::Find(code, code == CXT_ALGO_SHA2 ? 1 : 0), nullptr) << code;
    }
}

TEST(CxtAlgorithms, TheRequestGivesTwoDigitsPerDigestByteOfTheRow) {
    for (const CxtAlgorithm& row : CxtAlgorithms::All()) {
        CxtHash request;
        request.m_algorithm = row.code;
        request.m_sha2Size = row.sha2Size;
        request.m_source = CXT_SOURCE_TEXT;
        request.m_text = "abc";
        std::string text;
        EXPECT_TRUE(request.Compute(text)) << row.name;
        EXPECT_EQ(text.size(), 2 * row.digestSize) << row.name;
    }
}

TEST(CxtAlgorithms, UnknownCodesSizesAndNamesAreRefused) {
    EXPECT_EQ(CxtAlgorithms::Find(0, 0), nullptr);
    EXPECT_EQ(CxtAlgorithms::Find(8, 0), nullptr);
    EXPECT_EQ(CxtAlgorithms::Find(CXT_ALGO_SHA2, 4), nullptr);
    EXPECT_EQ(CxtAlgorithms::Find(CXT_ALGO_SHA2, -1), nullptr);
    EXPECT_EQ(CxtAlgorithms::Find("sha3"), nullptr);
    EXPECT_EQ(CxtAlgorithms::Find(""), nullptr);  // the unlisted SHA-2 row has no name
    // A new request's SHA-2 size selects the variant with an empty digest; it is not listed.
    const CxtAlgorithm* none = CxtAlgorithms::Find(CXT_ALGO_SHA2, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->digestSize, 0u);
    for (const CxtAlgorithm& row : CxtAlgorithms::All()) EXPECT_NE(&row, none);
}

}  // namespace
