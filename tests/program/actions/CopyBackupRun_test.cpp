// Copying a backup with the real program, driven through a terminal as a
// user would (action 5 takes no file names, levels or sizes from the
// options): a new split and compression that restores to the same image,
// and the extraction of one partition of a whole-disk backup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

// One scripted exchange: the text awaited on the terminal screen, and the answer typed once it
// appears.
struct Step {
    const char* prompt;
    std::string answer;
};

// Runs action 5 through a terminal, answering each prompt in turn; true
// when the program ended with 0.
bool copyThroughTerminal(const std::vector<Step>& steps, std::string* screen)
{
    // The child runs the program with -d and nothing else, so every choice of the copy has to come
    // from the answers sent below.
    PtySession session([] { execBatch({ "-d" }); });
    for (const Step& step : steps) {
        // Steps are matched in order. A prompt that never shows within the 60000 limit ends the
        // run, and the screen is kept so the failure message shows where the dialog stopped.
        if (!session.expect(step.prompt, 60000)) {
            *screen = session.lines();
            return false;
        }
        // A carriage return is what the Enter key sends on a terminal, so each answer is confirmed
        // as if typed.
        session.send(step.answer + "\r");
    }
    // Both waits are needed: the closing text only proves the program printed it, and finish()
    // then waits for the process itself to end.
    bool ended = session.expect("End of execution.", 120000) && session.finish(60000);
    *screen = session.lines();
    // The status is only checked after exited(), so a run killed by a signal counts as failed even
    // if its status reads 0.
    return ended && session.exited() && session.status() == 0;
}

// The source dialog: no mounted partition, the first file of the backup, automatic naming so its
// following files are found by name, and no log file.
std::vector<Step> sourceSteps(const std::string& first)
{
    return {
        { "Do you want to mount a partition ?", "n" },
        { "Filename", first },
        { "Use automatic naming", "y" },
        { "Create log file", "n" },
    };
}

// The destination dialog. The caller says whether the log question comes this time: the whole copy
// passes false and the partition extraction passes true. sizeMiB answers the size range prompt and
// level answers the deflate prompt.
std::vector<Step> destinationSteps(const std::string& first, int sizeMiB, int level, bool logBox)
{
    std::vector<Step> steps = {
        { "Do you want to mount a partition ?", "n" },
        { "Filename", first },
        { "Use automatic naming", "y" },
    };
    if (logBox)
        steps.push_back({ "Create log file", "n" });
    steps.push_back({ "Value shall be between", std::to_string(sizeMiB) });
    steps.push_back({ "With which level do you want to deflate data?", std::to_string(level) });
    return steps;
}

}  // namespace

TEST(CopyBackupRun, NewSplitAndCompressionAndAnExtractedPartition)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string image = scratch.file("disk.img");
    // A 24 MiB disk with a DOS label holds an 8M type 83 partition, then type c over the rest.
    // Random bytes from 1 MiB to 21 MiB fill both partitions, so a wrong or lost sector changes
    // what the restore compares.
    ASSERT_EQ(runCommand("truncate -s 24M " + image +
                         " && printf 'label: dos\\n,8M,83\\n,,c\\n' | PATH=$PATH:/sbin:/usr/sbin "
                         "sfdisk -q " + image +
                         " && dd if=/dev/urandom of=" + image +
                         " bs=1M seek=1 count=20 conv=notrunc status=none"),
              0);
    std::string saveOptions = scratch.file("save.opt");
    // The source backup saves the raw disk whole (filesystem=no) in files of size 4 at level 6, so
    // the copy below changes both the split and the compression.
    ASSERT_EQ(runCommand("printf 'raw_file=" + image + "\\nfilesystem=no\\nfile=" +
                         scratch.file("bk.000") +
                         "\\nautomatic_naming=yes\\nmax_size=4\\ndef_level=6\\nquit=yes\\n' > " +
                         saveOptions),
              0);
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;

    // A plain copy in files of 2 MiB, uncompressed.
    std::vector<Step> steps = sourceSteps(scratch.file("bk.000"));
    steps.push_back({ "Do you want to extract a partition?", "n" });
    for (const Step& step : destinationSteps(scratch.file("plain.000"), 2, 0, false))
        steps.push_back(step);
    std::string screen;
    ASSERT_TRUE(copyThroughTerminal(steps, &screen)) << screen;
    // 2097152 is 2 × 1048576. The first file must be exactly 2 MiB, which means the size answered
    // in the dialog was taken as the split.
    EXPECT_EQ(runCommand("test $(stat -c %s " + scratch.file("plain.000") + ") -eq 2097152"), 0);

    std::string restoreOptions = scratch.file("restore.opt");
    ASSERT_EQ(runCommand("printf 'file=" + scratch.file("plain.000") +
                         "\\nautomatic_naming=yes\\nnew_raw_file=" + scratch.file("back.img") +
                         "\\nquit=yes\\n' > " + restoreOptions),
              0);
    ProgramRun restored = runBatch({ "-r", "-f", restoreOptions });
    EXPECT_EQ(restored.status, 0) << restored.output;
    // Restoring the recopied set must give back the original image byte for byte.
    EXPECT_EQ(runCommand("cmp -s " + image + " " + scratch.file("back.img")), 0);

    // Partition 1 alone: read every file once, then pick it among the
    // disk's rows (four whole-disk streams, then the partitions).
    steps = sourceSteps(scratch.file("bk.000"));
    steps.push_back({ "Do you want to extract a partition?", "y" });
    steps.push_back({ "Enter chosen element number", "4" });
    // An ext2 partition offers its superblock alone too: all its sectors.
    steps.push_back({ "What do you want to save?", "0" });
    // The extracted partition goes to files of 4 MiB at level 1, and this destination dialog asks
    // the log question too.
    for (const Step& step : destinationSteps(scratch.file("part.000"), 4, 1, true))
        steps.push_back(step);
    ASSERT_TRUE(copyThroughTerminal(steps, &screen)) << screen;
    // The exploration message proves that the source files were read through before the copy
    // itself began.
    EXPECT_NE(screen.find("Initializing exploration"), std::string::npos);

    ASSERT_EQ(runCommand("printf 'file=" + scratch.file("part.000") +
                         "\\nautomatic_naming=yes\\nnew_raw_file=" + scratch.file("part.img") +
                         "\\nquit=yes\\n' > " + restoreOptions),
              0);
    restored = runBatch({ "-r", "-f", restoreOptions });
    EXPECT_EQ(restored.status, 0) << restored.output;
    // The reference is 16384 sectors of 512 bytes starting at sector 2048, which is bytes 1 MiB to
    // 9 MiB: the 8M first partition that sfdisk placed there. The restored partition must equal it
    // exactly.
    EXPECT_EQ(runCommand("dd if=" + image + " of=" + scratch.file("part.ref") +
                         " bs=512 skip=2048 count=16384 status=none && cmp -s " +
                         scratch.file("part.ref") + " " + scratch.file("part.img")),
              0);
}

// The question of a copy names what the backup holds, and a backup of one
// boot sector gets none: the copy goes straight to its destination dialog.
TEST(CopyBackupRun, ExtractionQuestionByContent)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string disk = scratch.file("disk.img");
    std::string part = scratch.file("part.img");
    // An 8 MiB disk carries a 4M type 83 partition and then type c. A separate 4 MiB file of zeros
    // serves as the partition source.
    ASSERT_EQ(runCommand("truncate -s 8M " + disk + " && printf 'label: dos\\n,4M,83\\n,,c\\n' | "
                         "PATH=$PATH:/sbin:/usr/sbin sfdisk -q " + disk + " && truncate -s 4M " + part),
              0);
    // For each case: a trace label, the filesystem= value of the save, whether the disk or the
    // partition file is saved, and the first prompt expected after the source dialog.
    static const struct {
        const char* what;
        const char* filesystem;
        bool disk;
        const char* expected;
    } cases[] = {
        { "MBR", "MBR", true, "Do you want to extract the MBR partition table?" },
        { "first sectors", "firstsect", true, "Do you want to extract the MBR partition table?" },
        { "partition table", "parttable", true, "File contains partitions table sectors." },
        { "whole disk", "no", true, "Do you want to extract a partition?" },
        { "whole partition", "no", false, "Do you want to extract occupied sectors of partition?" },
        { "boot sector", "bootsector", false, "Do you want to mount a partition ?" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The -d or -p suffix keeps the two filesystem=no cases (whole disk and whole partition)
        // in separate backup sets.
        std::string first = scratch.file(std::string(c.filesystem) + (c.disk ? "-d" : "-p") + ".000");
        // One options file serves every case; the printf redirection rewrites it each time.
        std::string options = scratch.file("save.opt");
        ASSERT_EQ(runCommand("printf 'raw_file=" + (c.disk ? disk : part) + "\\nfilesystem=" +
                             c.filesystem + "\\nfile=" + first +
                             "\\nautomatic_naming=yes\\nquit=yes\\n' > " + options),
                  0);
        ProgramRun saved = runBatch({ "-s", "-f", options });
        ASSERT_EQ(saved.status, 0) << saved.output;

        PtySession session([] { execBatch({ "-d" }); });
        for (const Step& step : sourceSteps(first)) {
            ASSERT_TRUE(session.expect(step.prompt, 60000)) << session.lines();
            session.send(step.answer + "\r");
        }
        ASSERT_TRUE(session.expect(c.expected, 60000)) << session.lines();
        // The "Part to copy" text appears exactly when the case is not a boot sector, matching the
        // copy that skips its question.
        EXPECT_EQ(session.lines().find("Part to copy") != std::string::npos,
                  std::string(c.filesystem) != "bootsector")
            << session.lines();
    }
}
