// The options file offered after a save whose names and sizes the user
// chose at the terminal: written with the user's comment, it repeats the
// save in batch, and that batch save offers nothing more.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

struct Step {
    const char* prompt;
    std::string answer;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(OptionsFileOffer, WrittenWithTheCommentItRepeatsTheSave)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string image = scratch.file("disk.img");
    ASSERT_EQ(runCommand("dd if=/dev/urandom of=" + image + " bs=1M count=2 status=none"), 0);
    std::string given = scratch.file("given.opt");
    std::ofstream(given) << "raw_file=" << image << "\nfilesystem=no\ndef_level=0\nquit=yes\n";
    std::string written = scratch.file("again.opt");

    struct Case {
        const char* what;
        const char* answer;
    };
    const Case cases[] = { { "declined", "n" }, { "accepted", "y" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runCommand("rm -f " + scratch.file("bk.*"));
        std::vector<Step> steps = {
            { "Do you want to mount a partition ?", "n" },
            { "Filename", scratch.file("bk.000") },
            { "Use automatic naming", "y" },
            { "Create log file", "n" },
            { "Value shall be between", "1" },
            { "save/restore this element with batch mode?", c.answer },
        };
        if (c.answer[0] == 'y') {
            steps.push_back({ "Do you want to mount a partition ?", "n" });
            steps.push_back({ "Filename", written });
            // A comment without its newline, then the empty line that ends it.
            steps.push_back({ "at begin of options file:", "saved by the test\r" });
            steps.push_back({ "Store name of backup files with full pathname", "y" });
        }
        PtySession session([&] { execBatch({ "-s", "-f", given }); });
        for (const Step& step : steps) {
            ASSERT_TRUE(session.expect(step.prompt, 60000)) << step.prompt << "\n" << session.lines();
            session.send(step.answer + "\r");
        }
        ASSERT_TRUE(session.expect("End of execution.", 60000)) << session.lines();
        ASSERT_TRUE(session.finish(60000));
        EXPECT_TRUE(session.exited() && session.status() == 0) << session.lines();
        EXPECT_EQ(runCommand("test -e " + written), c.answer[0] == 'y' ? 0 : 1);
    }
    std::string content = readFile(written);
    EXPECT_EQ(content.rfind("; saved by the test\n;", 0), 0u) << content;
    EXPECT_NE(content.find("\nfile=" + scratch.file("bk.000") + "\n"), std::string::npos) << content;

    // The file repeats the save with nothing left to ask, so nothing to
    // offer. It names its interface, so the switch that would too is left out.
    std::string first = readFile(scratch.file("bk.000"));
    std::string third = readFile(scratch.file("bk.002"));
    runCommand("rm -f " + scratch.file("bk.*"));
    ProgramRun again = runProgram({ "-s", "-f", written });
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output.find("save/restore this element"), std::string::npos) << again.output;
    EXPECT_TRUE(readFile(scratch.file("bk.000")) == first);
    EXPECT_TRUE(readFile(scratch.file("bk.002")) == third);
}
