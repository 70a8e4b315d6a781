// Changing the boot partition of disk images partitioned by sfdisk and
// sgdisk, as a batch user and at a terminal; sfdisk reads the result.
#include <gtest/gtest.h>

#include <string>

#include "support/DiskImages.h"
#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

const uint64_t kDiskSectors = 16384;

void writeText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs(text.c_str(), file);
    fclose(file);
}

// The status bytes of the four MBR entries.
std::string statusBytes(const std::string& sector)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += sector[446 + 16 * i];
    return bytes;
}

// Sector 0 without the four status bytes.
std::string withoutStatus(std::string sector)
{
    for (int i = 0; i < 4; ++i)
        sector[446 + 16 * i] = 0;
    return sector;
}

class BootPartitionRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sfdisk = findTool("sfdisk");
        if (sfdisk.empty())
            GTEST_SKIP() << "sfdisk missing";
        disk = scratch.file("disk.img");
        options = scratch.file("g.opt");
    }

    // Primaries 1 and 3 bootable, 2 plain, 4 extended with one logical.
    void makeMbrDisk()
    {
        ASSERT_TRUE(makeSparseImage(disk, kDiskSectors));
        bool ok = false;
        std::string output = runTool(
            "printf 'label: dos\\nlabel-id: 0x1234abcd\\n"
            "start=2048, size=2048, type=83, bootable\\n"
            "start=4096, size=2048, type=7\\n"
            "start=6144, size=2048, type=c, bootable\\n"
            "start=8192, size=4096, type=5\\n"
            "start=10240, size=1024, type=83\\n' | " + sfdisk + " -q " + disk, &ok);
        ASSERT_TRUE(ok) << output;
    }

    std::string bootableInDump()
    {
        std::string dump = runTool(sfdisk + " --dump " + disk);
        std::string marked;
        size_t line = 0;
        while ((line = dump.find(disk, line)) != std::string::npos) {
            size_t end = dump.find('\n', line);
            std::string text = dump.substr(line, end - line);
            if (text.find("bootable") != std::string::npos)
                marked += text.substr(disk.size(), text.find(' ') - disk.size()) + " ";
            line = end;
        }
        return marked;
    }

    // The list of the four primaries of makeMbrDisk, with the state.
    static void expectList(PtySession& session)
    {
        ASSERT_TRUE(session.expect("Which partition do you want to mark as boot partition?"))
            << session.lines();
        ASSERT_TRUE(session.expect("The current boot partition is partition number 1, 3."))
            << session.lines();
        ASSERT_TRUE(session.expect("  3: ")) << session.lines();
    }

    std::string sfdisk;
    ScratchDirectory scratch;
    std::string disk;
    std::string options;
};

}  // namespace

// The options name partition 3: only its status byte is 0x80 afterwards,
// nothing else of sector 0 moved, and sfdisk agrees.
TEST_F(BootPartitionRun, PartitionFromTheOptionsIsMarkedWithoutQuestion)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    makeMbrDisk();
    std::string before = readBytes(disk, 0, 512);
    ASSERT_EQ(statusBytes(before), std::string("\x80\0\x80\0", 4));
    writeText(options, "raw_file=" + disk + "\nmain_part=2\nquit=yes\n");
    ProgramRun run = runBatch({ "-g", "-f", options });
    ASSERT_EQ(run.status, 0) << run.output;
    std::string after = readBytes(disk, 0, 512);
    EXPECT_EQ(statusBytes(after), std::string("\0\x80\0\0", 4));
    EXPECT_EQ(withoutStatus(after), withoutStatus(before));
    EXPECT_EQ(bootableInDump(), "2 ");
}

// A GPT disk has no primary MBR entry to mark: refused, nothing written.
TEST_F(BootPartitionRun, GptDiskIsRefused)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string sgdisk = findTool("sgdisk");
    if (sgdisk.empty())
        GTEST_SKIP() << "sgdisk missing";
    ASSERT_TRUE(makeSparseImage(disk, kDiskSectors));
    bool ok = false;
    std::string output = runTool(sgdisk + " -n 1:2048:6143 -t 1:0700 " + disk, &ok);
    ASSERT_TRUE(ok) << output;
    std::string before = readBytes(disk, 0, 512);
    writeText(options, "raw_file=" + disk + "\nquit=yes\n");
    ProgramRun run = runBatch({ "-g", "-f", options });
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("There is no partition or\npartition table is not valid or\n"
                              "is not a MBR one."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readBytes(disk, 0, 512), before);
}

// At a terminal: the state names both marked entries, only the four
// primaries are offered, and the extended one asks with its warning.
TEST_F(BootPartitionRun, ChoiceListsPrimariesAndWarnsForTheExtendedOne)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    makeMbrDisk();
    std::string before = readBytes(disk, 0, 512);
    writeText(options, "raw_file=" + disk + "\n");
    PtySession session([&] { execBatch({ "-g", "-f", options }); }, 120, 40);
    ASSERT_NO_FATAL_FAILURE(expectList(session));
    session.send("3\r");
    ASSERT_TRUE(session.expect("This partition is a partition that contains extended ones."))
        << session.lines();
    ASSERT_TRUE(session.expect("Do you confirm this choice?")) << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.finish(60000)) << session.lines();
    EXPECT_EQ(session.status(), 0) << session.lines();
    EXPECT_EQ(session.lines().find("  4: "), std::string::npos) << session.lines();
    std::string after = readBytes(disk, 0, 512);
    EXPECT_EQ(statusBytes(after), std::string("\0\0\0\x80", 4));
    EXPECT_EQ(withoutStatus(after), withoutStatus(before));
}

// A refused confirmation writes nothing and ends as a cancel.
TEST_F(BootPartitionRun, RefusedConfirmationWritesNothing)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    makeMbrDisk();
    std::string before = readBytes(disk, 0, 512);
    writeText(options, "raw_file=" + disk + "\n");
    PtySession session([&] { execBatch({ "-g", "-f", options }); }, 120, 40);
    ASSERT_NO_FATAL_FAILURE(expectList(session));
    session.send("1\r");
    ASSERT_TRUE(session.expect("Do you confirm this choice?")) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.finish(60000)) << session.lines();
    EXPECT_EQ(session.status(), 2) << session.lines();
    EXPECT_EQ(session.lines().find("contains extended ones"), std::string::npos);
    EXPECT_EQ(readBytes(disk, 0, 512), before);
}
