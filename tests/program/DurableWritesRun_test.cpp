// Whole-program runs, watched by strace: a restore into a device syncs the
// device and checks the result before the run says it ended, and a save
// syncs its last backup file before and after its header is rewritten.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/LoopDevice.h"
#include "support/ProgramRunner.h"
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

    // Runs the program in batch with the options file of these lines,
    // under strace: the descriptors shown with their paths, and the syncs,
    // device controls and writes of every process.
    ProgramRun traced(const std::string& name, const std::string& action,
                      const std::string& options)
    {
        std::string path = scratch.file(name + ".opt");
        std::ofstream(path) << options << "quit=yes\n";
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

    ScratchDirectory scratch;
    std::string traceText;
    std::vector<std::string> traceLines;
};

}  // namespace

TEST_F(DurableWritesRun, RestoreIntoADeviceAndSaveSyncBeforeTheEnd)
{
    std::string source = scratch.file("part.img");
    std::string target = scratch.file("target.img");
    std::string base = scratch.file("bk");
    ASSERT_EQ(runCommand("PATH=$PATH:/sbin:/usr/sbin; truncate -s 8M " + source +
                         " && mkfs.ext2 -q -F " + source + " >/dev/null 2>&1 && truncate -s 8M " +
                         target),
              0);

    ProgramRun saved = traced("save", "-s",
                              "raw_file=" + source + "\nfilesystem=no\nfile=" + base +
                                  ".000\nautomatic_naming=yes\n");
    ASSERT_EQ(saved.status, 0) << saved.output;
    // The one file of the set: synced, its header rewritten, synced again,
    // all before the last message.
    std::string file = base + ".000>";
    size_t end = findLine(traceLines, 0, { "End of execution" });
    ASSERT_LT(end, traceLines.size()) << saved.output;
    size_t first = findLine(traceLines, 0, { "fsync(", file, "= 0" });
    size_t header = findLine(traceLines, first, { "write(", file, ", 104) = 104" });
    size_t last = findLine(traceLines, header + 1, { "fsync(", file, "= 0" });
    EXPECT_LT(first, header) << traceText;
    EXPECT_LT(header, last) << traceText;
    EXPECT_LT(last, end) << traceText;

    LoopDevice loop(target);
    if (loop.path().empty())
        GTEST_SKIP() << loop.reason();
    ProgramRun restored = traced("restore", "-r",
                                 "file=" + base + ".000\nautomatic_naming=yes\ndevice=" +
                                     loop.path() + "\n");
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
