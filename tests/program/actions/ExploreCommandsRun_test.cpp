// The listing, writing and naming commands of exploration as a batch user
// runs them: start-up scripts over FAT, ext4 and NTFS images made by the
// filesystems' own tools, which then judge what the program wrote.
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/NtfsImages.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

// True when piece occurs anywhere in text. An empty piece always matches.
bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// Creates or truncates the file and writes the bytes as they are. Open errors are silent.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Explores image with script as the start-up script, in batch.
ProgramRun explore(ScratchDirectory& scratch, const std::string& image, const std::string& script)
{
    // The script and options names are fixed, so each call overwrites those of the previous one in
    // the same scratch directory.
    std::string scriptPath = scratch.file("run.script");
    writeFile(scriptPath, script);
    std::string options = scratch.file("run.opt");
    writeFile(options, "raw_file=" + image + "\nexplore_script=" + scriptPath + "\nquit=yes\n");
    return runBatch({ "-e", "-f", options });
}

// The positions of the names in text, in the order given, all found.
bool inOrder(const std::string& text, std::initializer_list<const char*> names)
{
    // Each search starts one character past the previous match, so the names must appear in the
    // given order, and a repeated name needs a later occurrence. An empty list returns true.
    size_t at = 0;
    for (const char* name : names) {
        size_t found = text.find(name, at);
        if (found == std::string::npos)
            return false;
        at = found + 1;
    }
    return true;
}

class ExploreCommandsFat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PROGRAM_FENCED();
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat or mtools missing";
        image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, 16, 16384, "-r 32"));
    }
    // Atime and mtime are set to time before mcopy -m, which keeps the modification time, so the
    // FAT entry carries the chosen time.
    void put(const std::string& name, const std::string& content, time_t time)
    {
        std::string path = scratch.file("put.tmp");
        writeFile(path, content);
        struct utimbuf times = { time, time };
        ASSERT_EQ(utime(path.c_str(), &times), 0);
        bool ok = false;
        std::string output = mtoolsRun("mcopy", image, "-m " + path + " \"" + name + "\"", &ok);
        ASSERT_TRUE(ok) << output;
    }
    // The ok flag is ignored. For a missing file, whatever mtools prints is returned, which then
    // fails the equality checks.
    std::string mtype(const std::string& name)
    {
        bool ok = false;
        return mtoolsRun("mtype", image, "\"" + name + "\"", &ok);
    }

    ScratchDirectory scratch;
    std::string image;
};

TEST_F(ExploreCommandsFat, ListsRegularFilesOldestFirstThenNewestFirst)
{
    // The three times increase from OLD to MID to NEW, so the two listings have one clear expected
    // order each.
    put("::/OLD.TXT", "old\n", 1000000000);
    put("::/MID.TXT", "middle\n", 1300000000);
    put("::/NEW.TXT", "new\n", 1600000000);
    bool ok = false;
    mtoolsRun("mmd", image, "::/SUBDIR", &ok);
    ASSERT_TRUE(ok);
    // The echo prints a marker line that splits the output. The first listing uses -od, the second
    // +od, and -tf is expected to leave the subdirectory out.
    ProgramRun run = explore(scratch, image, "edir -od -tf /\necho ==\nedir +od -tf /\n");
    EXPECT_EQ(run.status, 0) << run.output;
    size_t split = run.output.find("==\n");
    ASSERT_NE(split, std::string::npos) << run.output;
    // The second part starts at the marker itself, so it holds only the second listing.
    std::string oldestFirst = run.output.substr(0, split), newestFirst = run.output.substr(split);
    EXPECT_TRUE(inOrder(oldestFirst, { " OLD.TXT\n", " MID.TXT\n", " NEW.TXT\n" })) << run.output;
    EXPECT_TRUE(inOrder(newestFirst, { " NEW.TXT\n", " MID.TXT\n", " OLD.TXT\n" })) << run.output;
    EXPECT_FALSE(contains(run.output, "SUBDIR")) << run.output;
    EXPECT_FALSE(contains(run.output, "<DIR>")) << run.output;
}

TEST_F(ExploreCommandsFat, WritesValuesIntoFilesTheToolsRead)
{
    ProgramRun run = explore(scratch, image,
                             "etofile /F.TXT=abc\netofile /G.TXT+=x\netofile /G.TXT+=yz\n"
                             "etofile /L.TXT<edir -s -on -tf /\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(mtype("::/F.TXT"), "abc");
    // Two appends in a row: "x" then "yz", with nothing between them.
    EXPECT_EQ(mtype("::/G.TXT"), "xyz");
    // The file exists, empty, while the listing runs.
    EXPECT_EQ(mtype("::/L.TXT"), "F.TXT G.TXT L.TXT\n");
    std::string fsck;
    // Zero from the FAT checker means the tool found the filesystem consistent after the program's
    // writes.
    EXPECT_EQ(fsckFat(image, &fsck), 0) << fsck;
}

TEST_F(ExploreCommandsFat, PrintsWrittenTextAsItIsAndDumpsBinaryToTheDisplayWidth)
{
    std::string binary;
    // The values 0 to 299 are cast to char, so they wrap: bytes 256 to 299 hold 0 to 43 again.
    for (int i = 0; i < 300; ++i)
        binary += (char)i;
    put("::/BIN.DAT", binary, 1500000000);
    ProgramRun run = explore(scratch, image,
                             "etofile /F.TXT=abc\necat /F.TXT\necho <\n"
                             "set COLUMNS=80\ndispsize\nemore /BIN.DAT\n"
                             "set COLUMNS=64\ndispsize\nemore /BIN.DAT\n");
    EXPECT_EQ(run.status, 0) << run.output;
    // The value is written without a line end; the text is printed whole.
    EXPECT_EQ(mtype("::/F.TXT"), "abc");
    EXPECT_TRUE(contains(run.output, "abc\n<\n")) << run.output;
    EXPECT_TRUE(contains(run.output,
                         "000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ................\n"
                         "010  10 11 12"))
        << run.output;
    // Offset 0x120 is byte 288, and 288 - 256 = 32, so the dump row starts at 20 hex.
    EXPECT_TRUE(contains(run.output, "\n120  20 21 22 23 24 25 26 27 28 29 2A 2B")) << run.output;
    // After COLUMNS=64 the expected dump has 8 bytes a row instead of 16, with the text column
    // shortened to match.
    EXPECT_TRUE(contains(run.output, "000  00 01 02 03 04 05 06 07  ........\n"
                                     "008  08 09 0A 0B 0C 0D 0E 0F  ........\n"))
        << run.output;
}

TEST_F(ExploreCommandsFat, CopiesAFileNamedLikeAnOption)
{
    // The FAT file is named "-i". In the script, "--" ends the options, so ecp takes -i as the
    // source and out as the host target in the directory set by scd.
    put("::/-i", "dash file\n", 1500000000);
    std::string out = scratch.file("host");
    mkdir(out.c_str(), 0700);
    ProgramRun run = explore(scratch, image, "scd " + out + "\necp -asc -- -i out\nsdir -s -on\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readWholeFile(out + "/out"), "dash file\n");
    EXPECT_TRUE(contains(run.output, "out\n")) << run.output;
}

TEST_F(ExploreCommandsFat, ShortHostListingEscapesBlanks)
{
    std::string directory = scratch.file("names");
    mkdir(directory.c_str(), 0700);
    writeFile(directory + "/a b", "1");
    writeFile(directory + "/c.txt", "2");
    // In the expected output the blank in "a b" is written as its hex code in angle brackets, and
    // the names share one line in name order.
    ProgramRun run = explore(scratch, image, "sdir -s -on " + directory + "\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "a<20>b c.txt\n")) << run.output;
    EXPECT_FALSE(contains(run.output, ". ..")) << run.output;
}

TEST_F(ExploreCommandsFat, NamesAndDrives)
{
    // The expected output shows a blank as <20>, '*' as <2a> and '/' as <2f>: with -k the slash
    // stays, without it the slash is coded. emount is expected to print //0.
    ProgramRun run = explore(scratch, image,
                             "asstring x<263a>\nasfilename -k a/b c*\nasfilename a/b\nemount\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "a/b<20>c<2a>\na<2f>b\n//0\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "Name contains some UTF16 character that was modified into '_'."))
        << run.output;
}

TEST(ExploreCommandsExt4, ListsByDateAndWritesAFileE2fsckAccepts)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (findTool("mke2fs").empty() || findTool("debugfs").empty() || findTool("e2fsck").empty())
        GTEST_SKIP() << "mke2fs, debugfs or e2fsck missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("ext4.img");
    std::string made;
    ASSERT_TRUE(makeExt2Image(image, 16384,
                              "-b 4096 -O none,filetype,sparse_super,ext_attr,resize_inode,"
                              "dir_index,extent,flex_bg,huge_file,dir_nlink,extra_isize,64bit,"
                              "metadata_csum", "", "", &made)) << made;
    std::string seed = scratch.file("seed");
    writeFile(seed, "seed\n");
    // The files are written in an order that differs from their later times, so the listing order
    // can come only from the mtimes set below.
    for (const char* name : { "older", "newer", "oldest" })
        debugfsRequest(image, std::string("write ") + seed + " " + name, true);
    debugfsRequest(image, "set_inode_field oldest mtime 200001010000", true);
    debugfsRequest(image, "set_inode_field older mtime 201001010000", true);
    debugfsRequest(image, "set_inode_field newer mtime 202001010000", true);
    ProgramRun run = explore(scratch, image,
                             "edir -od -tf /\necho ==\nedir +od -tf /\netofile /made=abc\n"
                             "emkdir /dir\n");
    EXPECT_EQ(run.status, 0) << run.output;
    size_t split = run.output.find("==\n");
    ASSERT_NE(split, std::string::npos) << run.output;
    EXPECT_TRUE(inOrder(run.output.substr(0, split), { " oldest\n", " older\n", " newer\n" }))
        << run.output;
    EXPECT_TRUE(inOrder(run.output.substr(split), { " newer\n", " older\n", " oldest\n" }))
        << run.output;
    // -tf keeps directories out, so lost+found made by mke2fs must not appear.
    EXPECT_FALSE(contains(run.output, "lost+found")) << run.output;
    EXPECT_EQ(debugfsRequest(image, "cat made"), "abc");
    std::string check;
    EXPECT_TRUE(e2fsckClean(image, &check)) << check;
}

TEST(ExploreCommandsNtfs, ListsShortAndAppendsToAFileTheToolsRead)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools())
        GTEST_SKIP() << "mkntfs or the ntfs-3g tools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("ntfs.img");
    ASSERT_TRUE(makeNtfsImage(image, 16 << 20, 512, 4096));
    std::string seed = scratch.file("seed");
    writeFile(seed, "seed\n");
    ASSERT_TRUE(copyIntoNtfs(image, seed, "a file.txt"));
    // The seed is overwritten with a longer text before the second copy, so any truncation of
    // target.txt would show in its final content.
    writeFile(seed, "a longer text than the new one\n");
    ASSERT_TRUE(copyIntoNtfs(image, seed, "target.txt"));
    // The driver appends to NTFS files but creates and empties none: "="
    // (create or empty) is refused, "+=" on an existing file appends.
    ProgramRun run = explore(scratch, image,
                             "etofile /target.txt=abc\nedir -s -on -tf /\n"
                             "etofile /target.txt+=de\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "a<20>file.txt target.txt\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "Error on writing file /target.txt:")) << run.output;
    bool read = false;
    // The file is read by its record number, as a separate check on the name lookup.
    uint64_t record = ntfsRecordOf(image, "target.txt");
    // The expected content is the original text plus "de". It shows that the refused "=abc"
    // changed nothing and that "+=" appended.
    EXPECT_EQ(ntfsCat(image, "-i " + std::to_string(record), &read),
              "a longer text than the new one\nde") << run.output;
    EXPECT_TRUE(read);
    std::string fix;
    EXPECT_TRUE(ntfsfixClean(image, &fix)) << fix;
}

}  // namespace
