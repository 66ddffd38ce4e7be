#include <gtest/gtest.h>

#include "CxtHash.h"
TEST(CxtHash, Placeholder) {
    CxtHash h;
    h.m_algorithm = 5;
    h.m_source = 1;
    h.m_text = "abc";
    std::string r;
    EXPECT_TRUE(h.Compute(r));
    EXPECT_EQ(r, "900150983cd24fb0d6963f7d28e17f72");
}
