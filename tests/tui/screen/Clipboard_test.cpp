// The in-memory clipboard: texts and raw bytes, the empty text, setting it
// to its own content, the exit function registered once, and a copy that
// cannot be had.
#include "tui/screen/Clipboard.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

#include "foundation/ExitFunctions.h"

namespace {

void nothingToDo() {}

class ClipboardTest : public testing::Test
{
protected:
    void SetUp() override { clearClipboard(); }
    void TearDown() override { clearClipboard(); }
};

TEST_F(ClipboardTest, HoldsATextOrRawBytes)
{
    setClipboard("copied");
    EXPECT_TRUE(clipboardHasText());
    EXPECT_TRUE(clipboardHasContent());
    ASSERT_EQ(6u, clipboard.length);
    EXPECT_STREQ("copied", clipboard.content);

    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = (unsigned char)(i * 17);
    setClipboardBytes(bytes, sizeof(bytes));
    EXPECT_FALSE(clipboardHasText());
    EXPECT_TRUE(clipboardHasContent());
    ASSERT_EQ(16u, clipboard.length);
    EXPECT_EQ(0, memcmp(bytes, clipboard.content, 16));

    // A text after raw bytes is a text again.
    setClipboard("x");
    EXPECT_TRUE(clipboardHasText());
    EXPECT_FALSE(clipboard.raw);
}

TEST_F(ClipboardTest, EmptyTextIsATextAndNullEmpties)
{
    setClipboard("");
    EXPECT_TRUE(clipboardHasText());
    EXPECT_EQ(0u, clipboard.length);
    ASSERT_NE(nullptr, clipboard.content);
    EXPECT_EQ('\0', clipboard.content[0]);

    setClipboard(nullptr);
    EXPECT_FALSE(clipboardHasContent());
    EXPECT_EQ(0u, clipboard.length);

    setClipboardBytes("abc", 0);
    EXPECT_FALSE(clipboardHasContent());
}

TEST_F(ClipboardTest, SettingItsOwnContentKeepsIt)
{
    setClipboard("kept");
    char* own = clipboard.content;
    setClipboard(own);
    EXPECT_EQ(own, clipboard.content);
    EXPECT_STREQ("kept", clipboard.content);
    setClipboardBytes(own, 2);
    EXPECT_EQ(own, clipboard.content);
    EXPECT_TRUE(clipboardHasText());
}

TEST_F(ClipboardTest, RegistersItsExitFunctionOnce)
{
    setClipboard("first");
    ASSERT_TRUE(clipboard.registered);
    size_t before = registerExitFunction(nothingToDo);
    setClipboard("second");
    setClipboardBytes("third", 5);
    size_t after = registerExitFunction(nothingToDo);
    EXPECT_EQ(before + 1, after);
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(ClipboardTest, CopyThatCannotBeHadLeavesItEmpty)
{
    setClipboard("former");
    // No allocator gives this much; the data is never read then.
    setClipboardBytes("x", SIZE_MAX - 64);
    EXPECT_FALSE(clipboardHasContent());
    EXPECT_EQ(0u, clipboard.length);
}
#endif

}  // namespace
