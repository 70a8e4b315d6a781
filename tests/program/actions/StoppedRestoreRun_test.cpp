// Restores of the real program that stop before the element is whole:
// refused after the destination file was made, stopped midway by a damaged
// backup file, or killed outright. A raw file the run made is gone, and
// an existing destination is left in a state that no one takes for the
// element: e2fsck and the program itself refuse it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/BackupHeaderEdit.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string randomBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 generator(seed);
    for (char& byte : bytes)
        byte = (char)generator();
    return bytes;
}

// The header field that holds the saved disk's sector count.
const int kDiskSectorCountOffset = 58;

// The bytes a process has written so far, or -1 once it is gone.
long long bytesWrittenBy(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return -1;
}

// How a run started in the background ended: killed once it had written
// killAt bytes (0: never), or on its own first. Its greatest count of bytes
// written that was seen goes into *written.
struct BackgroundRun
{
    bool killed = false;
    long long written = 0;
};

BackgroundRun runAndKill(const std::vector<std::string>& arguments, long long killAt)
{
    BackgroundRun run;
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execBatch(arguments);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        long long now = bytesWrittenBy(child);
        if (now > run.written)
            run.written = now;
        if (killAt != 0 && now >= killAt) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.killed = true;
            break;
        }
        usleep(100);
    }
    return run;
}

class StoppedRestoreRun : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_UNLESS_PROGRAM_FENCED(); }

    std::string options(const std::string& name, const std::string& lines)
    {
        std::string path = scratch.file(name);
        writeFile(path, lines + "quit=yes\n");
        return path;
    }

    // Saves image, sectors only, into base.000... of maxSize MiB each.
    void save(const std::string& image, const std::string& base, int maxSize)
    {
        ProgramRun saved = runBatch(
            { "-s", "-f",
              options("save.opt", "raw_file=" + image + "\nfilesystem=no\nfile=" + base +
                                      ".000\nautomatic_naming=yes\nmax_size=" +
                                      std::to_string(maxSize) + "\ndef_level=6\n") });
        ASSERT_EQ(saved.status, 0) << saved.output;
    }

    // A copy of the set base under name, file number damaged (-1: none).
    std::string copySet(const std::string& base, const std::string& name, int damaged)
    {
        std::string copy = scratch.file(name);
        for (int n = 0; exists(base + ".00" + std::to_string(n)); ++n) {
            std::string content = readWholeFile(base + ".00" + std::to_string(n));
            if (n == damaged)
                content[content.size() / 2] ^= 0x10;
            writeFile(copy + ".00" + std::to_string(n), content);
        }
        return copy;
    }

    ScratchDirectory scratch;
};

TEST_F(StoppedRestoreRun, ARawFileTheRunMadeIsRemovedWhenTheRestoreStops)
{
    std::string image = scratch.file("disk.img");
    writeFile(image, randomBytes(20 << 20, 1));
    std::string base = scratch.file("bk");
    save(image, base, 4);
    ASSERT_TRUE(exists(base + ".003"));
    std::string single = scratch.file("one");
    writeFile(scratch.file("small.img"), randomBytes(2 << 20, 2));
    save(scratch.file("small.img"), single, 100);
    ASSERT_FALSE(exists(single + ".001"));

    std::string oneSector = copySet(single, "one-sector", -1);
    ASSERT_EQ(runCommand(rewriteHeaderField(oneSector + ".000", kDiskSectorCountOffset, 1)), 0);
    std::string huge = copySet(single, "huge", -1);
    ASSERT_EQ(runCommand(rewriteHeaderField(huge + ".000", kDiskSectorCountOffset,
                                            (uint64_t)1 << 62)),
              0);
    std::string laterFile = copySet(base, "later-file", -1);
    ASSERT_EQ(runCommand(rewriteHeaderField(laterFile + ".000", kDiskSectorCountOffset, 1)), 0);
    std::string damaged = copySet(base, "damaged", 2);

    struct Case {
        const char* what;
        std::string set;
        const char* message;
    };
    const Case cases[] = {
        { "a one-file set whose disk has 1 sector", oneSector,
          "All data seem not to have been written on destination" },
        // Refused by the header's own check, before any file is made.
        { "a one-file set whose disk has 2^62 sectors", huge, "bad disk format" },
        { "a later file refused against the first", laterFile, "is incorrect" },
        { "a data byte damaged in a later file", damaged, "Computed CRC is not equal to saved CRC." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string made = scratch.file("made.img");
        ProgramRun run = runBatch({ "-r", "-f",
                                    options("restore.opt", "file=" + c.set +
                                                               ".000\nautomatic_naming=yes\n"
                                                               "new_raw_file=" + made + "\n") });
        EXPECT_FALSE(run.timedOut);
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
        EXPECT_FALSE(exists(made));
    }

    // A whole set still leaves the file it made, byte for byte.
    std::string made = scratch.file("whole.img");
    ProgramRun whole = runBatch(
        { "-r", "-f", options("whole.opt", "file=" + base + ".000\nautomatic_naming=yes\n"
                                                        "new_raw_file=" + made + "\n") });
    EXPECT_EQ(whole.status, 0) << whole.output;
    EXPECT_TRUE(readWholeFile(made) == readWholeFile(image));

    // An existing file stopped midway keeps zeros in its first sector.
    std::string existing = scratch.file("existing.img");
    writeFile(existing, readWholeFile(image));
    ProgramRun midway = runBatch(
        { "-r", "-f", options("midway.opt", "file=" + damaged + ".000\nautomatic_naming=yes\n"
                                                          "raw_file=" + existing + "\n") });
    EXPECT_EQ(midway.status, 1) << midway.output;
    EXPECT_TRUE(readWholeFile(existing).substr(0, 512) == std::string(512, '\0'));
}

// An ext4 filesystem restored over a copy of itself, killed at points
// spread over the run: what is left must not pass for the filesystem, so
// the zeros held over its recognition sectors are what a kill leaves.
TEST_F(StoppedRestoreRun, AKilledRestoreLeavesAnImageNothingTakesForTheFilesystem)
{
    if (findTool("mke2fs").empty() || findTool("e2fsck").empty())
        GTEST_SKIP() << "e2fsprogs missing";
    if (bytesWrittenBy(getpid()) < 0)
        GTEST_SKIP() << "no write counts in /proc";
    std::string tree = scratch.file("tree");
    ASSERT_EQ(runCommand("mkdir -p " + shellQuote(tree)), 0);
    for (unsigned i = 0; i < 24; ++i)
        writeFile(tree + "/F" + std::to_string(i) + ".BIN", randomBytes(200000 + i * 40000, i));
    std::string image = scratch.file("ext4.img");
    std::string made;
    // 1 KiB blocks, 8192 a group: a backup superblock in group 1 is where
    // e2fsck looks when the first is gone.
    ASSERT_TRUE(makeExt2Image(image, 40960,
                              "-t ext4 -b 1024 -g 8192 -I 256 -O none,has_journal,extent,64bit,"
                              "flex_bg,metadata_csum,sparse_super,filetype,resize_inode,dir_index,"
                              "ext_attr,large_file,huge_file,dir_nlink,extra_isize",
                              "", tree, &made))
        << made;
    std::string base = scratch.file("ext");
    ProgramRun saved = runBatch(
        { "-s", "-f", options("ext.save", "raw_file=" + image + "\nfilesystem=ext2\nfile=" + base +
                                              ".000\nautomatic_naming=yes\ndef_level=6\n") });
    ASSERT_EQ(saved.status, 0) << saved.output;

    std::string target = scratch.file("target.img");
    std::vector<std::string> restore = {
        "-r", "-f", options("ext.restore", "file=" + base + ".000\nautomatic_naming=yes\nraw_file=" +
                                               target + "\n")
    };
    writeFile(target, readWholeFile(image));
    BackgroundRun whole = runAndKill(restore, 0);
    ASSERT_FALSE(whole.killed);
    std::string check;
    ASSERT_TRUE(e2fsckClean(target, &check)) << check;
    ASSERT_GT(whole.written, 1 << 20);

    std::string script = scratch.file("explore.script");
    writeFile(script, "if efile /F3.BIN echo found\n");
    std::mt19937 generator(2026);
    std::uniform_int_distribution<long long> point(whole.written / 20, whole.written * 9 / 10);
    int kills = 0;
    for (int attempt = 0; kills < 5 && attempt < 20; ++attempt) {
        long long killAt = point(generator);
        writeFile(target, readWholeFile(image));
        if (!runAndKill(restore, killAt).killed)
            continue;
        SCOPED_TRACE("killed after " + std::to_string(killAt) + " bytes written");
        EXPECT_FALSE(e2fsckClean(target, &check)) << check;
        // The program's own judgement costs two runs: the first stops do.
        if (kills < 3) {
            ProgramRun explored = runBatch(
                { "-e", "-f", options("explore.opt", "raw_file=" + target + "\nexplore_script=" +
                                                         script + "\n") });
            EXPECT_EQ(explored.status, 1) << explored.output;
            EXPECT_TRUE(contains(explored.output,
                                 "Program cannot treat this type of element for this operation."))
                << explored.output;
            EXPECT_FALSE(contains(explored.output, "found")) << explored.output;
            std::string again = scratch.file("again");
            ProgramRun usedBlocks = runBatch(
                { "-s", "-f", options("again.save", "raw_file=" + target +
                                                        "\nfilesystem=ext2\nfile=" + again +
                                                        ".000\n") });
            EXPECT_EQ(usedBlocks.status, 1) << usedBlocks.output;
            EXPECT_TRUE(contains(usedBlocks.output, "No element agrees with given options."))
                << usedBlocks.output;
            EXPECT_FALSE(exists(again + ".000"));
        }
        ++kills;
    }
    EXPECT_EQ(kills, 5);
}

}  // namespace
