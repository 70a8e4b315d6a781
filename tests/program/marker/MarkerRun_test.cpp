// Marker files as a batch user relies on them, through the real program:
// a drive marker found under the host's root names the backup set and
// carries the options of the save; a backup named as drive marker is
// restored; loading a marker from the menu leads to the search.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The -ff name of a host file: its path below the root directory.
std::string belowRoot(const std::string& path)
{
    return path.substr(path.find_first_not_of('/'));
}

class MarkerRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PROGRAM_FENCED();
        image = scratch.file("disk.img");
        ASSERT_EQ(runCommand("dd if=/dev/urandom of='" + image + "' bs=1M count=2 status=none"),
                  0);
    }

    ScratchDirectory scratch;
    std::string image;
};

}  // namespace

// The drive marker is an options file: it names the element, and the set
// is named after it, beside it.
TEST_F(MarkerRun, DriveMarkerOptionsDriveTheSaveAndNameTheSet)
{
    std::string marker = scratch.file("MARK.FIL");
    std::ofstream(marker) << "raw_file=" << image << "\nfilesystem=no\nquit=yes\n";
    ProgramRun run = runBatch({ "-s", "-ff", belowRoot(marker), "-fnc" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(exists(scratch.file("MARK.F00"))) << run.output;
    // The set restores to the bytes saved.
    std::string restored = scratch.file("restored.img");
    std::string options = scratch.file("restore.opt");
    std::ofstream(options) << "file=" << scratch.file("MARK.F00")
                           << "\nautomatic_naming=yes\nnew_raw_file=" << restored << "\nquit=yes\n";
    ProgramRun back = runBatch({ "-r", "-f", options });
    ASSERT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(runCommand("cmp -s '" + image + "' '" + restored + "'"), 0);
}

// A backup named as drive marker is the set to restore.
TEST_F(MarkerRun, BackupAsDriveMarkerIsRestored)
{
    std::string save = scratch.file("save.opt");
    std::ofstream(save) << "raw_file=" << image << "\nfilesystem=no\nfile=" << scratch.file("bk.000")
                        << "\nautomatic_naming=yes\nmax_size=1\nquit=yes\n";
    ProgramRun saved = runBatch({ "-s", "-f", save });
    ASSERT_EQ(saved.status, 0) << saved.output;
    ASSERT_TRUE(exists(scratch.file("bk.001"))) << saved.output;

    std::string restored = scratch.file("restored.img");
    std::string options = scratch.file("restore.opt");
    std::ofstream(options) << "new_raw_file=" << restored << "\nquit=yes\n";
    ProgramRun run = runBatch({ "-r", "-f", options, "-ff", belowRoot(scratch.file("bk.000")),
                                "-fnc" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(runCommand("cmp -s '" + image + "' '" + restored + "'"), 0);
}

TEST_F(MarkerRun, MarkersThatAreNotFoundOrNumberedStop)
{
    std::ofstream(scratch.file("save.001")) << "quit=yes\n";
    static const struct
    {
        std::string marker;
        const char* message;
    } cases[] = {
        { "no/such/MARK.FIL", "No drive has the marking file /no/such/MARK.FIL." },
        { belowRoot(scratch.file("save.001")),
          "File given with -ff option cannot have a number into extension." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        ProgramRun run = runBatch({ "-s", "-ff", c.marker, "-fnc" });
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
    }
}

// Without -fnc the finds are shown and "no" cancels with status 2.
TEST_F(MarkerRun, ConfirmationRefusedCancelsTheRun)
{
    std::string marker = scratch.file("MARK.FIL");
    std::ofstream(marker) << "raw_file=" << image << "\nfilesystem=no\n";
    PtySession session([&] { execBatch({ "-s", "-ff", belowRoot(marker) }); });
    ASSERT_TRUE(session.expect("Do you want to use these definitions?", 60000)) << session.lines();
    EXPECT_TRUE(contains(session.lines(), "File /" + belowRoot(marker) + " has been found on\n" +
                                              marker + "\n"))
        << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.finish(60000)) << session.lines();
    EXPECT_TRUE(session.exited());
    EXPECT_EQ(session.status(), 2) << session.lines();
    EXPECT_FALSE(exists(scratch.file("MARK.F00")));
}


// Only the options file is missing: the menu's load row goes straight to
// the file choice, and the options read there drive the action chosen next
// (here "quit=yes": the check ends without waiting). The drive marker is
// the set to check.
TEST_F(MarkerRun, OptionsFileLoadedFromTheMenuDrivesTheAction)
{
    std::string save = scratch.file("save.opt");
    std::ofstream(save) << "raw_file=" << image << "\nfilesystem=no\nfile=" << scratch.file("bk.000")
                        << "\nquit=yes\n";
    ProgramRun saved = runBatch({ "-s", "-f", save });
    ASSERT_EQ(saved.status, 0) << saved.output;
    std::string check = scratch.file("check.opt");
    std::ofstream(check) << "quit=yes\n";

    std::string set = belowRoot(scratch.file("bk.000"));
    PtySession session([&] { execProgram({ "-cui", "-fp", "p.mrk", "-ff", set, "-fnc" }); });
    ASSERT_TRUE(session.expect("16: Load an options or marker file.", 60000)) << session.lines();
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    session.send("16\r");
    ASSERT_TRUE(session.expect("Do you want to mount a partition ?", 60000)) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Filename", 60000)) << session.lines();
    EXPECT_FALSE(contains(session.lines(), "Type of options file")) << session.lines();
    session.send(check + "\r");
    // Back to the menu, the load row gone: every file is given.
    ASSERT_TRUE(session.expect("15: Create files marking drives to use.", 60000)) << session.lines();
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    std::string screen = session.lines();
    EXPECT_EQ(screen.find("16: Load"), screen.rfind("16: Load")) << screen;
    session.send("3\r");
    ASSERT_TRUE(session.expect("End of execution.", 60000)) << session.lines();
    ASSERT_TRUE(session.finish(60000)) << session.lines();
    EXPECT_TRUE(session.exited() && session.status() == 0) << session.lines();
}
