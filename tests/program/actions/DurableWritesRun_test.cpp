// Whole-program runs, watched by strace: a restore into a device syncs the
// device and checks the result before the run says it ended, and a save
// syncs its last backup file before and after its header is rewritten. A
// device whose writes the kernel loses after taking them fails the run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/LoopDevice.h"
#include "support/ProgramRunner.h"
#include "support/TestMount.h"
#include "support/TestPaths.h"

namespace {

bool haveTool(const char* tool)
{
    return runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1 || test -x /sbin/" +
                      tool + " || test -x /usr/sbin/" + tool) == 0;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// The index of the first line from start that holds every one of parts,
// or the line count.
size_t findLine(const std::vector<std::string>& trace, size_t start,
                const std::vector<std::string>& parts)
{
    for (size_t i = start; i < trace.size(); ++i) {
        bool all = true;
        for (const std::string& part : parts)
            all = all && trace[i].find(part) != std::string::npos;
        if (all)
            return i;
    }
    return trace.size();
}

class DurableWritesRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PROGRAM_FENCED();
        if (!haveTool("strace") || !haveTool("mkfs.ext2") || !haveTool("e2fsck"))
            GTEST_SKIP() << "strace, mkfs.ext2 or e2fsck missing";
    }

    // An options file of these lines and "quit=yes".
    std::string optionsFile(const std::string& name, const std::string& lines)
    {
        std::string path = scratch.file(name + ".opt");
        std::ofstream(path) << lines << "quit=yes\n";
        return path;
    }

    // Runs the program in batch with the options file, under strace: the
    // descriptors shown with their paths, and the syncs, device controls
    // and writes of every process.
    ProgramRun traced(const std::string& name, const std::string& action, const std::string& path)
    {
        std::string trace = scratch.file(name + ".trace");
        // The fenced launcher runs a path, not a name looked up.
        std::string strace = access("/usr/bin/strace", X_OK) == 0 ? "/usr/bin/strace" : "/bin/strace";
        ProgramRun run = runCommandLine({ strace, "-f", "-y", "-s", "64", "-o", trace, "-e",
                                          "trace=fsync,fdatasync,ioctl,write", programPath(),
                                          "-cui", "-term", "no", action, "-f", path },
                                        300);
        traceText = readWholeFile(trace);
        traceLines = lines(traceText);
        return run;
    }

    // Makes source, an ext2 filesystem of 8 MiB by mkfs.ext2, and saves
    // it whole into the set base under strace.
    void saveNewImage()
    {
        ASSERT_EQ(runCommand("PATH=$PATH:/sbin:/usr/sbin; truncate -s 8M " + source +
                             " && mkfs.ext2 -q -F " + source + " >/dev/null 2>&1"),
                  0);
        ProgramRun saved = traced("save", "-s",
                                  optionsFile("save", "raw_file=" + source + "\nfilesystem=no\nfile=" +
                                                          base + ".000\nautomatic_naming=yes\n"));
        ASSERT_EQ(saved.status, 0) << saved.output;
        ASSERT_NE(saved.output.find("End of execution"), std::string::npos) << saved.output;
    }

    // The options of a restore of the set onto device.
    std::string restoreOptions(const std::string& device)
    {
        return optionsFile("restore", "file=" + base + ".000\nautomatic_naming=yes\ndevice=" +
                                          device + "\n");
    }

    ScratchDirectory scratch;
    std::string source = scratch.file("part.img");
    std::string base = scratch.file("bk");
    std::string traceText;
    std::vector<std::string> traceLines;
};

}  // namespace

TEST_F(DurableWritesRun, RestoreIntoADeviceAndSaveSyncBeforeTheEnd)
{
    std::string target = scratch.file("target.img");
    ASSERT_EQ(runCommand("truncate -s 8M " + target), 0);
    saveNewImage();
    if (HasFatalFailure())
        return;
    // The one file of the set: synced, its header rewritten, synced again,
    // all before the last message.
    std::string file = base + ".000>";
    size_t end = findLine(traceLines, 0, { "End of execution" });
    ASSERT_LT(end, traceLines.size()) << traceText;
    size_t first = findLine(traceLines, 0, { "fsync(", file, "= 0" });
    size_t header = findLine(traceLines, first, { "write(", file, ", 104) = 104" });
    size_t last = findLine(traceLines, header + 1, { "fsync(", file, "= 0" });
    EXPECT_LT(first, header) << traceText;
    EXPECT_LT(header, last) << traceText;
    EXPECT_LT(last, end) << traceText;

    LoopDevice loop(target);
    if (loop.path().empty())
        GTEST_SKIP() << loop.reason();
    ProgramRun restored = traced("restore", "-r", restoreOptions(loop.path()));
    ASSERT_EQ(restored.status, 0) << restored.output;
    std::string device = loop.path() + ">";
    end = findLine(traceLines, 0, { "End of execution" });
    ASSERT_LT(end, traceLines.size()) << restored.output;
    // The syncs when the device is locked do not count, nor the one when
    // it is let go: the one that matters follows the last sector written
    // and comes before the bell that ends the transfer.
    size_t written = traceLines.size();
    for (size_t i = findLine(traceLines, 0, { "write(", device }); i < end;
         i = findLine(traceLines, i + 1, { "write(", device }))
        written = i;
    ASSERT_LT(written, end) << traceText;
    size_t sync = findLine(traceLines, written, { "fsync(", device, "= 0" });
    size_t drop = findLine(traceLines, sync, { "ioctl(", device, "BLKFLSBUF", "= 0" });
    size_t bell = findLine(traceLines, written, { "write(1", "\"\\7\"" });
    EXPECT_LT(sync, drop) << traceText;
    EXPECT_LT(drop, bell) << traceText;
    EXPECT_LT(bell, end) << traceText;
    EXPECT_EQ(runCommand("cmp -s " + source + " " + target), 0);
    EXPECT_EQ(runCommand("PATH=$PATH:/sbin:/usr/sbin e2fsck -fn " + target + " >/dev/null 2>&1"), 0);
}

// The loop device takes every write into the kernel's cache; writing them
// to its image on a full filesystem fails later, and only the sync at the
// end of the restore hears of it: the run must not end with success.
TEST_F(DurableWritesRun, WritesLostAfterTheyWereTakenFailTheRestore)
{
    std::string small = scratch.file("small");
    ASSERT_EQ(runCommand("mkdir " + small), 0);
    saveNewImage();
    if (HasFatalFailure())
        return;

    TestMount mount(small);
    if (!mount.mount("-t tmpfs -o size=1M tmpfs"))
        GTEST_SKIP() << "no tmpfs mount here";
    std::string target = small + "/target.img";
    ASSERT_EQ(runCommand("truncate -s 8M " + target), 0);   // sparse: 1 MiB of room
    LoopDevice loop(target);
    if (loop.path().empty())
        GTEST_SKIP() << loop.reason();
    ProgramRun restored = runBatch({ "-r", "-f", restoreOptions(loop.path()) }, 300);
    // The element is not on the medium: the run stops (status 1), as it
    // does when the sync before the held sectors are written fails.
    EXPECT_EQ(restored.status, 1) << restored.output;
    EXPECT_NE(restored.output.find("Error on flushing writes to " + loop.path() +
                                   ": Input/output error.\n"),
              std::string::npos)
        << restored.output;
}
