/*
 * Tests the status line on a captured stream. Progress text comes from a callback and is written
 * after a carriage return. Finish rewrites the line with its closing text, blanks any longer
 * leftover with spaces and ends with a newline.
 */
#include <gtest/gtest.h>

#include <future>

#include "CliTestUtil.h"
#include "StatusLine.h"

namespace {
TEST(StatusLineTest, RewritesInPlaceAndBlanksWhatAShorterLineLeaves) {
    TempDir dir;
    CaughtStream stream(dir, "line");
    std::promise<void> shown;
    int calls = 0;
    {
        StatusLine line(stream.Stream(), [&] {
            if (++calls == 1) shown.set_value();
            return std::string("a rather long progress line");
        });
        shown.get_future().wait();  // the first update comes after a second
        line.Finish("done");
    }
    const std::string text = stream.Text();
    const std::string progress = "\ra rather long progress line";
    ASSERT_GE(calls, 1);
    EXPECT_EQ(text.substr(0, progress.size()), progress);
    // The progress text is 27 characters after its carriage return, and "done" covers 4, so 23
    // spaces blank the rest.
    EXPECT_EQ(text.substr(text.rfind('\r')),
              "\rdone" + std::string(progress.size() - 1 - 4, ' ') + "\n");
}

TEST(StatusLineTest, FinishBeforeAnyUpdateShowsTheLastLineOnly) {
    TempDir dir;
    CaughtStream stream(dir, "line");
    {
        StatusLine line(stream.Stream(), [] { return std::string("never"); });
        line.Finish("totals");
    }
    EXPECT_EQ(stream.Text(), "\rtotals\n");
}
}  // namespace
