// A restore driven through a terminal: when no element fits the backup the
// options named, the user goes back to choose another backup, and the
// names from the options are forgotten, so the one chosen is the one
// restored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

// The number the list gives to a row, or -1 when the screen has no such row.
int rowNumber(const std::string& screen, const std::string& row)
{
    size_t at = screen.rfind(": " + row);
    if (at == std::string::npos)
        return -1;
    size_t start = screen.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return atoi(screen.substr(start, at - start).c_str());
}

}  // namespace

TEST(RestoreRun, AnotherBackupWhenNoDestinationFits)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string first = scratch.file("first.img");
    std::string second = scratch.file("second.img");
    ASSERT_EQ(runCommand("dd if=/dev/urandom of=" + first + " bs=1M count=2 status=none && "
                         "dd if=/dev/urandom of=" + second + " bs=1M count=3 status=none"),
              0);
    for (const char* name : { "first", "second" }) {
        std::string options = scratch.file(std::string(name) + ".opt");
        std::ofstream(options) << "raw_file=" << scratch.file(std::string(name) + ".img")
                               << "\nfilesystem=no\nfile=" << scratch.file(std::string(name) + ".000")
                               << "\nautomatic_naming=yes\nmax_size=1\ndef_level=6\nquit=yes\n";
        ProgramRun saved = runBatch({ "-s", "-f", options });
        ASSERT_EQ(saved.status, 0) << saved.output;
    }
    std::string restoreOptions = scratch.file("restore.opt");
    // As an options file written after a save lists them: every file.
    std::ofstream(restoreOptions) << "file=" << scratch.file("first.000") << "\nfile="
                                  << scratch.file("first.001") << "\nautomatic_naming=yes\nquit=yes\n";
    std::string restored = scratch.file("restored.img");

    PtySession session([&] { execBatch({ "-r", "-f", restoreOptions }); });
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    int another = rowNumber(session.lines(), "Try with another source.");
    if (another < 0)
        GTEST_SKIP() << "this machine has elements that fit the backup";
    session.send(std::to_string(another) + "\r");
    // The dialog asks again: the options' first.000 is not reopened.
    ASSERT_TRUE(session.expect("Do you want to mount a partition ?", 60000)) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Source file number 1", 60000)) << session.lines();
    ASSERT_TRUE(session.expect("Filename", 60000)) << session.lines();
    session.send(scratch.file("second.000") + "\r");
    ASSERT_TRUE(session.expect("Use automatic naming", 60000)) << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.expect("Create log file", 60000)) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Enter chosen element number", 60000)) << session.lines();
    int create = rowNumber(session.lines(), "Create raw file");
    ASSERT_GE(create, 0) << session.lines();
    session.send(std::to_string(create) + "\r");
    ASSERT_TRUE(session.expect("Do you want to mount a partition ?", 60000)) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("Filename", 60000)) << session.lines();
    session.send(restored + "\r");
    ASSERT_TRUE(session.expect("End of execution.", 60000)) << session.lines();
    ASSERT_TRUE(session.finish(60000));
    EXPECT_TRUE(session.exited() && session.status() == 0) << session.lines();
    EXPECT_EQ(runCommand("cmp -s " + second + " " + restored), 0);
    // Nothing was taken from the forgotten list.
    EXPECT_EQ(session.lines().find("is incorrect"), std::string::npos) << session.lines();
}
