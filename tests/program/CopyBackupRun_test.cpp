// Copying a backup with the real program, driven through a terminal as a
// user would (action 5 takes no file names, levels or sizes from the
// options): a new split and compression, the data judged by an
// independent python reader.
#include <gtest/gtest.h>

#include <string>

#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

// Copies the set that begins with source into destination.000... with
// files of sizeMiB and the level; true when the program ended with 0.
bool copySet(const std::string& source, const std::string& destination, int sizeMiB, int level,
             std::string* screen)
{
    PtySession session([] { execBatch({ "-d" }); });
    struct Step {
        const char* prompt;
        std::string answer;
    };
    const Step steps[] = {
        { "Do you want to mount a partition ?", "n" },
        { "Filename", source },
        { "Use automatic naming", "y" },
        { "Create log file", "n" },
        { "Do you want to extract", "n" },
        { "Do you want to mount a partition ?", "n" },
        { "Filename", destination + ".000" },
        { "Use automatic naming", "y" },
        { "Value shall be between", std::to_string(sizeMiB) },
        { "With which level do you want to deflate data?", std::to_string(level) },
    };
    for (const Step& step : steps) {
        if (!session.expect(step.prompt)) {
            *screen = session.lines();
            return false;
        }
        session.send(step.answer + "\r");
    }
    bool ended = session.expect("End of execution.", 60000) && session.finish(60000);
    *screen = session.lines();
    return ended && session.exited() && session.status() == 0;
}

std::string oracle(const std::string& arguments)
{
    return "python3 " + std::string(sourceDirectory()) + "/tests/imaging/backup/backup_set.py " +
           arguments;
}

}  // namespace

TEST(CopyBackupRun, NewSplitAndCompressionKeepTheData)
{
    ScratchDirectory scratch;
    std::string data = scratch.file("data.bin");
    // Half random, half text: something for the compression to do.
    ASSERT_EQ(runCommand("(head -c 2500000 /dev/urandom; yes 'line of text 0123456789' | "
                         "head -c 2500000) > " + data),
              0);
    std::string original = scratch.file("bk");
    ASSERT_EQ(runCommand(oracle("write " + original + " " + data + " --max 1048576 --type 0") +
                         " >/dev/null"),
              0);

    std::string screen;
    std::string plain = scratch.file("plain");
    ASSERT_TRUE(copySet(original + ".000", plain, 2, 0, &screen)) << screen;
    std::string packed = scratch.file("packed");
    ASSERT_TRUE(copySet(plain + ".000", packed, 1, 6, &screen)) << screen;

    std::string report = scratch.file("report.txt");
    EXPECT_EQ(runCommand(oracle("check " + plain + " " + data + " --max 2097152 > " + report) +
                         " && tail -n 1 " + report + " | grep -qx ok"),
              0);
    EXPECT_EQ(runCommand(oracle("check " + packed + " " + data + " --max 1048576 --zlib > " +
                                report) +
                         " && tail -n 1 " + report + " | grep -qx ok"),
              0);
    // The compressed copy is smaller: the text half deflates.
    EXPECT_EQ(runCommand("test $(cat " + packed + ".* | wc -c) -lt 4000000"), 0);
}
