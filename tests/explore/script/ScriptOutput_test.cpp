// The output channel: a capture that overflows, a file that fills up, and
// the screen, where a command's output goes when neither is set.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExploreTestSetup.h"
#include "foundation/Allocation.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IO_File.h"

namespace {

typedef ExploreScript Output;

TEST_F(Output, CaptureAddsLineEndsAndStopsAtItsLimit)
{
    char* text = duplicateString("");
    uint64_t size = 1;
    context->captureText = &text;
    context->captureSize = &size;
    EXPECT_TRUE(context->output("t", "one", false, true));
    EXPECT_TRUE(context->output("t", "two\n", false, true));
    EXPECT_TRUE(context->output("t", "", false, true));
    EXPECT_TRUE(context->output("t", "raw", false, false));
    EXPECT_STREQ(text, "one\ntwo\n\nraw");
    EXPECT_EQ(size, strlen(text) + 1);
    // Just below the mark a text that would reach it is refused and the
    // capture is marked full, for good.
    size = kCaptureOverflow - 4;
    EXPECT_FALSE(context->output("t", "abcd", false, false));
    EXPECT_EQ(size, kCaptureOverflow);
    EXPECT_FALSE(context->output("t", "", false, false));
    EXPECT_TRUE(ui.textsOf("showText").empty());
    context->captureText = nullptr;
    context->captureSize = nullptr;
    free(text);
}

TEST_F(Output, FileKeepsTheFirstWriteError)
{
    explored->setCapacity(6);
    IO_File* file = explored->openFile("/out.txt", kOpenCreate, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    char* error = nullptr;
    context->outputFile = file;
    context->outputError = &error;
    EXPECT_TRUE(context->output("t", "abc", false, true));
    EXPECT_FALSE(context->output("t", "defgh", false, true));
    ASSERT_NE(error, nullptr);
    std::string first = error;
    EXPECT_FALSE(context->output("t", "i", false, false));
    EXPECT_EQ(first, error);
    context->outputFile = nullptr;
    context->outputError = nullptr;
    explored->closeFile(&file);
    EXPECT_EQ(explored->content("/out.txt").substr(0, 4), "abc\n");
    EXPECT_TRUE(ui.textsOf("showText").empty());
    free(error);
}

}  // namespace
