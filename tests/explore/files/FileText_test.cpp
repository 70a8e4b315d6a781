// Loading a file of an explored filesystem as a text: binary bytes, the
// line end that wins, memory limits, the stream choice and read failures.
#include "explore/files/FileView.h"

#include <cerrno>
#include <cstring>

#include "FileViewTest.h"
#include "foundation/MemoryBudget.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"

namespace {

// Loads given bytes as /a.txt of a memory driver through loadFileText and records everything it
// hands back.
class FileTextTest : public FileViewTest
{
protected:
    // Holds the outputs of loadFileText. hasText tells whether a buffer came back, and lineEnd is
    // "(null)" when none did.
    struct T_Loaded
    {
        bool ok;
        std::string text;
        bool hasText;
        std::string lineEnd;
        uint64_t lineCount;
        uint64_t size;
        bool notText;
    };

    T_Loaded load(MemoryDriver* from, const std::string& content)
    {
        from->addFile("/a.txt", content);
        IO_File* file = from->openFile("/a.txt", kOpenRead, nullptr, nullptr);
        EXPECT_NE(file, nullptr);
        // These defaults are returned if the file could not be opened.
        T_Loaded result = { false, "", false, "", 0, 0, false };
        if (file == nullptr)
            return result;
        char* stream = nullptr;
        char* text = nullptr;
        const char* lineEnd = nullptr;
        result.ok = loadFileText("a.txt", file, &stream, &result.size, &text, &lineEnd, &result.lineCount,
                                 &result.notText);
        // In every test here the content comes back as a buffer, never as a stream.
        EXPECT_EQ(stream, nullptr);
        result.hasText = text != nullptr;
        // The copy is bounded by the returned size rather than a terminator, since binary content
        // may hold zero bytes.
        if (text != nullptr)
            result.text.assign(text, (size_t)result.size);
        result.lineEnd = lineEnd != nullptr ? lineEnd : "(null)";
        free(text);
        // The file is closed before returning, on success and failure alike.
        from->closeFile(&file);
        return result;
    }
};

TEST_F(FileTextTest, LineEndIsTheOneTheTextUsesMost)
{
    // The most frequent line end wins. In "a\nb\rc", one LF and one CR tie and CR is chosen,
    // giving 3 lines. Text with no line end keeps the driver's own separator and counts as one
    // line.
    static const struct { const char* content; const char* lineEnd; uint64_t lines; } cases[] = {
        { "one\r\ntwo\r\nthree\nfour", "\r\n", 4 },      // two CRLF beat one LF
        { "one\ntwo\nthree\r\nfour", "\n", 4 },          // lone LFs outnumber
        { "one\rtwo\rthree", "\r", 3 },
        { "one\n\rtwo\n\rthree\n", "\n\r", 4 },          // LFCR pairs, each char counted once
        { "a\nb\rc", "\r", 3 },                          // a tie of LF and CR goes to CR
        { "one line without end", "\r\n", 1 },           // the driver's separator stays
        { "", "\r\n", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.content)));
        // A fresh driver per case gives each content its own /a.txt.
        MemoryDriver* fresh = new MemoryDriver(1);
        T_Loaded loaded = load(fresh, c.content);
        fresh->release();
        EXPECT_TRUE(loaded.ok);
        EXPECT_FALSE(loaded.notText);
        EXPECT_TRUE(loaded.hasText);
        EXPECT_EQ(loaded.text, c.content);
        EXPECT_EQ(loaded.lineEnd, c.lineEnd);
        EXPECT_EQ(loaded.lineCount, c.lines);
    }
}

TEST_F(FileTextTest, TextWithoutLineEndKeepsTheDriversSeparator)
{
    // An ext2 driver's own separator is LF, where driver type 1 keeps CRLF.
    MemoryDriver* ext2 = new MemoryDriver(kDriverExt2);
    T_Loaded loaded = load(ext2, "no end");
    ext2->release();
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.lineEnd, "\n");
    EXPECT_EQ(loaded.lineCount, 1u);
}

TEST_F(FileTextTest, BinaryBytesMakeItNotTextButHandTheContentBack)
{
    // Each of the bytes 0, 7 and 8 marks the content as not text.
    static const char kBinary[] = { 0, 7, 8 };
    for (char binary : kBinary) {
        SCOPED_TRACE((int)binary);
        std::string content(2000, 'a');
        content[700] = binary;   // in the first kilobyte, the rest is text
        MemoryDriver* fresh = new MemoryDriver(1);
        T_Loaded loaded = load(fresh, content);
        fresh->release();
        EXPECT_TRUE(loaded.ok);
        EXPECT_TRUE(loaded.notText);
        EXPECT_TRUE(loaded.hasText);
        EXPECT_EQ(loaded.text, content);
        // The content is still returned whole, all 2000 bytes, with the zero byte included.
        EXPECT_EQ(loaded.size, 2000u);
    }
}

TEST_F(FileTextTest, ContentThatMemoryCannotHoldTenTimesIsNotLoaded)
{
    // The limit is 10 × 1001 = 10010 bytes for 1000 bytes of content. The load is expected to be
    // refused without a single Read while still reporting the size, and the limit is lifted again
    // right after.
    setMemoryLimit(10 * 1001);
    T_Loaded loaded = load(driver, std::string(1000, 'a'));
    setMemoryLimit(~0ull);
    EXPECT_TRUE(loaded.ok);
    EXPECT_TRUE(loaded.notText);
    EXPECT_FALSE(loaded.hasText);
    EXPECT_EQ(loaded.size, 1000u);
    EXPECT_EQ(driver->faults.calls(DriverOp::Read), 0u);
}

TEST_F(FileTextTest, ShortReadIsReportedWithTheDriversError)
{
    // The first Read fails with EIO, so loadFileText returns false, hands back no text, and
    // reports the error with the file name.
    driver->faults.failOnce(DriverOp::Read, EIO);
    T_Loaded loaded = load(driver, "some text");
    EXPECT_FALSE(loaded.ok);
    EXPECT_FALSE(loaded.hasText);
    EXPECT_EQ(lastError(), failure("Error on reading file", "a.txt", EIO));
}

}  // namespace
