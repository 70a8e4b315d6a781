// The clipboard: texts and raw bytes, the empty text, setting it to its own
// content, the exit function registered once, and a copy that cannot be
// had. On Linux it is a buffer in memory; in the Windows builds texts live
// on the system clipboard and are read back from it, raw bytes stay here.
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
    EXPECT_TRUE(clipboardHasContent());
    ASSERT_EQ(16u, clipboard.length);
    EXPECT_EQ(0, memcmp(bytes, clipboard.content, 16));
#ifdef _WIN32
    // The text still on the system clipboard replaces the raw bytes.
    EXPECT_TRUE(clipboardHasText());
    EXPECT_FALSE(clipboard.raw);
    EXPECT_STREQ("copied", clipboard.content);
#else
    EXPECT_FALSE(clipboardHasText());
#endif

    // A text after raw bytes is a text again.
    setClipboard("x");
    EXPECT_TRUE(clipboardHasText());
    EXPECT_FALSE(clipboard.raw);
}

#ifdef _WIN32
// Only a non-empty system text is taken: the empty text leaves the
// clipboard empty. Null clears what is held here; the system's text comes
// back at the next read.
TEST_F(ClipboardTest, EmptyTextIsNoTextAndNullClearsTheCopyHere)
{
    setClipboard("");
    EXPECT_FALSE(clipboardHasText());
    EXPECT_EQ(nullptr, clipboard.content);
    EXPECT_EQ(0u, clipboard.length);

    setClipboard("kept");
    ASSERT_TRUE(clipboardHasText());
    setClipboard(nullptr);
    EXPECT_EQ(nullptr, clipboard.content);
    EXPECT_EQ(0u, clipboard.length);
    EXPECT_TRUE(clipboardHasText());
    EXPECT_STREQ("kept", clipboard.content);

    setClipboardBytes("abc", 0);
    EXPECT_EQ(nullptr, clipboard.content);
    EXPECT_FALSE(clipboard.raw);
}
#else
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
#endif

TEST_F(ClipboardTest, SettingItsOwnContentKeepsIt)
{
    setClipboard("kept");
    ASSERT_TRUE(clipboardHasText());     // the system's text read back on Windows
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
    ASSERT_TRUE(clipboardHasText());
    // No allocator gives this much; the data is never read then.
    setClipboardBytes("x", SIZE_MAX - 64);
    EXPECT_EQ(nullptr, clipboard.content);
    EXPECT_EQ(0u, clipboard.length);
    EXPECT_FALSE(clipboard.raw);
#ifdef _WIN32
    // The system's text was never touched by the bytes.
    EXPECT_TRUE(clipboardHasContent());
    EXPECT_STREQ("former", clipboard.content);
#else
    EXPECT_FALSE(clipboardHasContent());
#endif
}
#endif

}  // namespace
