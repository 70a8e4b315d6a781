// The options-file writer: the file it writes reads back into the same
// settings, '%' survives both ways, and a failed write stops the rest.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "foundation/Clock.h"
#include "imaging/io/IO_File.h"
#include "program/options/OptionsFull.h"
#include "program/options/OptionsOutput.h"
#include "support/MemoryDriver.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

class MemoryOutput : public OptionsOutput
{
public:
    explicit MemoryOutput(const char* separator = "\n", int failAfter = -1)
        : separator(separator), failAfter(failAfter)
    {
    }
    bool write(const char* bytes, size_t length) override
    {
        if (failAfter == 0)
            return false;
        if (failAfter > 0)
            --failAfter;
        text.append(bytes, length);
        return true;
    }
    const char* lineSeparator() override { return separator; }

    std::string text;

private:
    const char* separator;
    int failAfter;
};

// The key lines of a written file, comments dropped.
std::string keyLines(const std::string& text)
{
    std::string lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        if (line.compare(0, 2, "; ") != 0)
            lines += line + "\n";
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(WriteOptionText, CommentsKeepPercentAndLinesDoubleIt)
{
    static const struct
    {
        const char* text;
        bool comment;
        bool endLine;
        const char* separator;
        const char* written;
    } cases[] = {
        { "50% done\nsecond", true, true, "\n", "; 50% done\n; second\n" },
        { "file=100%.000", false, true, "\r\n", "file=100%%.000\r\n" },
        { "a%%b", false, false, "\n", "a%%%%b" },
        { "ends\n", true, true, "\n", "; ends\n" },
        { "two\n\nlines", true, false, "\n", "; two\n; \n; lines" },
        { "", false, true, "\n", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MemoryOutput output(c.separator);
        EXPECT_TRUE(writeOptionText(output, c.text, c.comment, c.endLine));
        EXPECT_EQ(output.text, c.written);
    }
    MemoryOutput output;
    EXPECT_TRUE(writeOptionText(output, nullptr, false, true));
    EXPECT_EQ(output.text, "");
}

TEST(OptionsFileWriter, WrittenFileReadsBackIntoTheSameSettings)
{
    // A save whose choices were recorded: the filesystem, the disk and
    // partition, the level and the file names and sizes.
    auto original = newTestOptions();
    ASSERT_EQ(applyText(*original,
                        "mouse=no\nverify_disk_write=yes\ncheck_drive=no\ntest_disk_size=2\n"
                        "test_disk_size=3\ngmt=-0h30\nmax_mem_size=100 kB\nheads_sectors=240/63\n"
                        "fix_first_sector=no\nfix_disk_number=129\nquit=yes\nbeep=20\n"
                        "stdaccess=1\nmount=1:0/5\nmount=4:2/1,3\nlog_file=/var/log/tk.log\n"
                        "ask_first_media=no\nnb_files=7\n"),
              "");
    original->setAction(1);
    original->setFilesystem(3);
    original->setWithoutSwap(true, "/tmp");
    original->setDisk(0);
    original->setMainPart(2);
    original->setExtPart(5);
    original->setCompressionLevel(6);
    // The backup set moves to each next file, then names it.
    EXPECT_FALSE(original->nextFileName());
    original->setCurrentFileName("/backups/100%.000");
    original->setMaxSize(650u * 1048576u);
    EXPECT_FALSE(original->nextFileName());
    original->setCurrentFileName("/backups/second.001");
    original->setMaxSize(1000u * 1024u);
    EXPECT_FALSE(original->nextFileName());
    original->setCurrentFileName("/backups/third.002");
    original->setMaxSize(0xFFFFFFFFu);

    MemoryOutput output;
    ASSERT_TRUE(original->writeOptions(output, "Partition 2 of disk 0", "1.00 MB", "2.00 MB",
                                       "My 100% sure save", false));
    EXPECT_EQ(output.text.compare(0, 39, "; My 100% sure save\n; Partition 2 of di"), 0) << output.text;
    EXPECT_NE(output.text.find("; When restoring, support size can be\n; between 1.00 MB and 2.00 MB.\n"),
              std::string::npos);
    EXPECT_EQ(keyLines(output.text),
              "mouse=no\ncheck_drive=no\nverify_disk_write=yes\ntest_disk_size=2\ntest_disk_size=3\n"
              "filesystem=fat32swap\nswap_dir=/tmp\ndisk=0\nmain_part=2\next_part=5\n"
              "heads_sectors=240/63\nfix_first_sector=no\nfix_disk_number=129\ndef_level=6\n"
              "nb_files=7\nquit=yes\nask_first_media=no\ngmt=-00H30\nmax_mem_size=100 kB\nbeep=20\n"
              "stdaccess=1\nmount=1:0/5\nmount=4:2/1,3\nfile=100%%.000\nmax_size=650 MB\n"
              "file=second.001\nmax_size=1000 kB\nfile=third.002\nmax_size=max\nlog_file=tk.log\n");

    auto reread = newTestOptions();
    ASSERT_EQ(applyText(*reread, output.text), "");
    const OptionsFull::T_Settings& a = original->getSettings();
    const OptionsFull::T_Settings& b = reread->getSettings();
    EXPECT_EQ(b.mouseMode, a.mouseMode);
    EXPECT_EQ(b.checkDrive, a.checkDrive);
    EXPECT_EQ(b.verifyDiskWrite, a.verifyDiskWrite);
    EXPECT_EQ(b.testSizeDisks.getSize(), 2u);
    EXPECT_EQ(b.timeOffset, -1800);
    EXPECT_EQ(b.memoryLimit, 102400u);
    EXPECT_EQ(b.heads, 240u);
    EXPECT_EQ(b.fixDiskNumberMode, 2);
    EXPECT_EQ(b.fixDiskNumberValue, 129);
    EXPECT_EQ(b.quitMode, 0);
    EXPECT_EQ(b.beepInterval, 20);
    EXPECT_EQ(b.filesystemType, 3);
    EXPECT_TRUE(b.withoutSwap);
    EXPECT_STREQ(b.swapDirectory, "/tmp");
    EXPECT_EQ(b.targets[0].mainPart, 2u);
    EXPECT_EQ(b.targets[0].extPart, 5);
    EXPECT_EQ(b.compressionLevel, 6);
    EXPECT_EQ(b.mounts.getSize(), 2u);
    EXPECT_EQ(b.mounts[1]->extendedNumber, 3);
    ASSERT_EQ(b.fileNames.getSize(), 3u);
    EXPECT_STREQ(b.fileNames[0], "100%.000");
    ASSERT_EQ(b.maxSizes.getSize(), 3u);
    EXPECT_EQ(b.maxSizes[0], a.maxSizes[0]);
    EXPECT_EQ(b.maxSizes[1], a.maxSizes[1]);
    EXPECT_EQ(b.maxSizes[2], 0xFFFFFFFFu);
    EXPECT_STREQ(b.logFileName, "tk.log");
    setLocalTimeOffset(0);
}

TEST(OptionsFileWriter, SizesGoOutInAUnitTheReaderTakesBack)
{
    static const struct
    {
        uint32_t bytes;
        const char* line;
    } cases[] = {
        { 1024, "max_size=1 kB" },
        { 9999u * 1024, "max_size=9999 kB" },
        // Above 9999 KiB the reader would refuse kB: MiB, rounded down.
        { 10000u * 1024, "max_size=9 MB" },
        { 10u * 1048576, "max_size=10 MB" },
        { 2047u * 1048576, "max_size=2047 MB" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto options = newTestOptions();
        options->setAction(1);
        options->setCurrentFileName("a.000");
        options->setMaxSize(c.bytes);
        MemoryOutput output;
        ASSERT_TRUE(options->writeOptions(output, nullptr, nullptr, nullptr, nullptr, true));
        std::string lines = keyLines(output.text);
        EXPECT_NE(lines.find(std::string(c.line) + "\n"), std::string::npos) << lines;
        auto reread = newTestOptions();
        EXPECT_EQ(applyText(*reread, output.text), "");
    }
}

TEST(OptionsFileWriter, FullNamesAndRawFiles)
{
    auto options = newTestOptions();
    options->setAction(1);
    options->setRawFile("/images/new disk.img", true);
    options->setCurrentFileName("/backups/a.000");
    MemoryOutput output;
    ASSERT_TRUE(options->writeOptions(output, nullptr, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(keyLines(output.text), "new_raw_file=/images/new disk.img\nfile=/backups/a.000\n");
}

TEST(OptionsFileWriter, AFailedWriteSkipsTheRest)
{
    auto options = newTestOptions();
    ASSERT_EQ(applyText(*options, "mouse=yes\nbeep=yes\nstdaccess=3"), "");
    MemoryOutput output("\n", 3);
    EXPECT_FALSE(options->writeOptions(output, nullptr, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(output.text.find("beep="), std::string::npos);
}

TEST(OptionsFileWriter, FileOfAFatDriverGetsItsLineEnds)
{
    MemoryDriver* driver = new MemoryDriver(3);
    IO_File* file = driver->openFile("/opt.txt", 4, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    auto options = newTestOptions();
    ASSERT_EQ(applyText(*options, "beep=yes\nstdaccess=3"), "");
    EXPECT_TRUE(options->writeOptionsFile(file, nullptr, nullptr, nullptr, "a\nb", false));
    driver->closeFile(&file);
    std::string content = driver->content("/opt.txt");
    EXPECT_EQ(content.compare(0, 10, "; a\r\n; b\r\n"), 0) << content;
    EXPECT_EQ(content.substr(content.size() - 22), "beep=10\r\nstdaccess=3\r\n");

    // A full volume: the write falls short and the writer says so.
    driver->setCapacity(12);
    file = driver->openFile("/full.txt", 4, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(options->writeOptionsFile(file, nullptr, nullptr, nullptr, "a comment", false));
    driver->closeFile(&file);
    driver->release();
}

}  // namespace
