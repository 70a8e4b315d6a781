// A save at the terminal into backup files made beforehand on an NTFS
// image, which the file dialog mounts with the program's own driver: the
// set checks and restores equal, and ntfs-3g's tools find the volume
// clean and the files' bytes as the program wrote them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/CommandOutput.h"
#include "support/ConsoleRows.h"
#include "support/DiskImages.h"
#include "support/NtfsImages.h"
#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

// The drive path the mount message names, as "//0".
std::string mountPath(const std::string& screen)
{
    const std::string said = "mounted as ";
    // rfind takes the last mount message on the screen, so when the screen holds several, the
    // drive of the latest mount is returned.
    size_t at = screen.rfind(said);
    if (at == std::string::npos)
        return "";
    size_t start = at + said.size();
    // The path runs to the first space, full stop or newline after "mounted as ". If none follows,
    // end is npos and substr keeps the rest of the screen. For example, "mounted as //0.\n" gives
    // "//0".
    size_t end = screen.find_first_of(" .\n", start);
    return screen.substr(start, end - start);
}

}  // namespace

TEST(NtfsBackupRun, SavesIntoFilesMadeBeforehandOnAMountedNtfsImage)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools() || findTool("ntfsfix").empty())
        GTEST_SKIP() << "mkntfs and the ntfs-3g tools are not installed";
    ScratchDirectory scratch;
    std::string source = scratch.file("source.img");
    std::string volume = scratch.file("volume.img");
    // The source is 3 MiB of random bytes, so a restore that matches it byte for byte shows that
    // every sector went through the set.
    ASSERT_EQ(runCommand("dd if=/dev/urandom of=" + source + " bs=1M count=3 status=none"), 0);
    // The volume is 24 << 20 bytes, that is 24 MiB.
    ASSERT_TRUE(makeNtfsImage(volume, 24 << 20, 512, 4096));
    // The files a run of action 17 leaves: one block of data each.
    std::string block = scratch.file("block");
    // Each block is 64 KiB of 'T' bytes, so a backup file the save never rewrote still starts with
    // 'T' when it is read back below.
    ASSERT_EQ(runCommand("dd if=/dev/zero bs=64k count=1 status=none | tr '\\0' 'T' > " + block), 0);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(copyIntoNtfs(volume, block, "bk.00" + std::to_string(i)));

    std::string options = scratch.file("save.opt");
    std::ofstream(options) << "filesystem=no\ndef_level=0\nquit=yes\n";
    // Options that name no element: the source and the drive to mount are
    // chosen at the terminal.
    PtySession session([&] { execBatch({ "-s", "-f", options }); });
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    // rowNumber takes the menu number of the labelled row from the screen, so the test follows the
    // menu whatever order its rows come in.
    session.send(std::to_string(rowNumber(session.lines(), "Raw file")) + "\r");
    ASSERT_TRUE(session.expect("Do you want to mount a partition ?", 60000)) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Filename", 60000)) << session.lines();
    session.send(source + "\r");
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    // The source is chosen and set; now the destination is a drive raw file, and the answer "y"
    // mounts the NTFS volume through a second raw-file choice.
    session.send(std::to_string(rowNumber(session.lines(), "Drive raw file")) + "\r");
    ASSERT_TRUE(session.expect("Do you want to mount a partition ?", 60000)) << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    session.send(std::to_string(rowNumber(session.lines(), "Raw file")) + "\r");
    ASSERT_TRUE(session.expect("Filename", 60000)) << session.lines();
    session.send(volume + "\r");
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    session.send(std::to_string(rowNumber(session.lines(), "Drive raw file")) + "\r");
    ASSERT_TRUE(session.expect("Partition has been mounted as", 60000)) << session.lines();
    ASSERT_TRUE(session.expect("Do you want to mount a partition ?", 60000)) << session.lines();
    // mountPath is read only after the next mount question appears, so the mount message is surely
    // on the screen by then.
    std::string drive = mountPath(session.lines());
    ASSERT_FALSE(drive.empty()) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Filename", 60000)) << session.lines();
    session.send(drive + "/bk.000\r");
    // The questions that follow, answered as they come.
    static const struct {
        const char* prompt;
        const char* answer;
    } answers[] = {
        { "Use automatic naming", "y" },
        { "Do you want to overwrite it?", "y" },
        { "Create log file", "n" },
        { "Value shall be between", "1" },
        { "save/restore this element with batch mode?", "n" },
        { "End of execution.", nullptr },
    };
    // Starting seen at the current screen length keeps prompts answered earlier from being matched
    // again.
    size_t seen = session.lines().size();
    bool ended = false;
    for (int wait = 0; wait < 600 && !ended; ++wait) {
        std::string screen = session.lines();
        size_t first = std::string::npos;
        const char* prompt = nullptr;
        const char* answer = nullptr;
        for (const auto& a : answers) {
            size_t at = screen.find(a.prompt, seen);
            // An unfound prompt gives npos, which never beats first. Of the prompts found after
            // seen, the earliest wins, so answers go out in screen order.
            if (at < first) {
                first = at;
                prompt = a.prompt;
                answer = a.answer;
            }
        }
        if (prompt == nullptr) {
            // With no prompt yet, each round waits up to 200 ms to take in new output. The
            // 600-round bound ends the loop when the run stalls.
            session.expect("\x01", 200);   // reads what comes meanwhile
            continue;
        }
        // Moving seen past the matched prompt lets a prompt that shows up again be answered again,
        // once for each time it appears.
        seen = first + strlen(prompt);
        if (answer == nullptr)
            ended = true;
        else
            session.send(std::string(answer) + "\r");
    }
    ASSERT_TRUE(ended) << session.lines();
    ASSERT_TRUE(session.finish(60000));
    ASSERT_TRUE(session.exited() && session.status() == 0) << session.lines();

    int status = -1;
    // ntfsfix -n checks without changing anything, and ntfsresize -i -f only reports. A status of
    // 0 from both means the ntfs-3g tools accept the volume.
    std::string fix = commandOutput(findTool("ntfsfix") + " -n " + shellQuote(volume) + " 2>&1",
                                    &status);
    EXPECT_EQ(0, status) << fix;
    std::string resize = commandOutput(
        findTool("ntfsresize") + " -i -f " + shellQuote(volume) + " 2>&1", &status);
    EXPECT_EQ(0, status) << resize;

    // The set as ntfscat reads it back checks and restores equal.
    int files = 0;
    // Files are read in order, and the loop stops at the first one still holding the 'T' fill. The
    // set must therefore take exactly the first four names.
    for (int i = 0; i < 6; ++i) {
        std::string name = "bk.00" + std::to_string(i);
        std::string bytes = commandOutput(findTool("ntfscat") + " " + shellQuote(volume) + " /" +
                                          name + " 2>/dev/null", &status);
        ASSERT_EQ(0, status) << name;
        if (bytes.compare(0, 16, std::string(16, 'T')) == 0)
            break;   // left as it was made: not part of the set
        // Each piece is copied out under its own name, so the check and restore below can open the
        // set from bk.000 with automatic naming.
        std::ofstream(scratch.file(name), std::ios::binary) << bytes;
        ++files;
    }
    EXPECT_EQ(4, files);
    std::string check = scratch.file("check.opt");
    std::ofstream(check) << "file=" << scratch.file("bk.000") << "\nautomatic_naming=yes\nquit=yes\n";
    ProgramRun checked = runBatch({ "-t", "-f", check });
    EXPECT_EQ(0, checked.status) << checked.output;
    std::string restored = scratch.file("restored.img");
    // The target is an existing 3 MiB file, the size of the source, so cmp can compare the two
    // whole.
    ASSERT_EQ(runCommand("truncate -s 3M " + restored), 0);
    std::string restore = scratch.file("restore.opt");
    std::ofstream(restore) << "file=" << scratch.file("bk.000") << "\nautomatic_naming=yes\nraw_file="
                           << restored << "\nquit=yes\n";
    ProgramRun back = runBatch({ "-r", "-f", restore });
    EXPECT_EQ(0, back.status) << back.output;
    EXPECT_EQ(0, runCommand("cmp -s " + source + " " + restored));
}
