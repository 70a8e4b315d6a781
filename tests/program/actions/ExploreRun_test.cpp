// Exploration as a user runs it: a start-up script over a FAT image made
// by mkfs.fat and filled by mcopy, or an ext4 image that debugfs filled, in
// batch; the prompt on a terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

// Runs the program in batch over disk images and checks its output, its exit status and the image
// afterwards. The fixture builds a FAT image with mkfs.fat and mtools that holds the script
// /SCRIPTS/INNER.TXT. options() then writes a start-up script and an options file that points at
// that image, and each test passes the options file to runBatch with -e or -v. The ext4 test
// builds its own image with mke2fs and debugfs. Where a run should write nothing, fsck.fat or
// e2fsck must then find the image clean. The prompt test drives the same options on a
// pseudo-terminal.
bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// Binary mode writes the bytes exactly as given, including the \r\n that ends INNER.TXT.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

class ExploreRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PROGRAM_FENCED();
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat or mtools missing";
        image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, 16, 16384, "-r 32"));
        std::string inner = scratch.file("inner.txt");
        // INNER.TXT prints its first argument and its argument count, so "ecall ... one" gives
        // "inner one 1". The expected output has no \r, so the carriage return of the CRLF line
        // ending does not reach it.
        writeFile(inner, "echo inner %1% %#%\r\n");
        bool copied = false;
        mtoolsRun("mmd", image, "::/SCRIPTS", &copied);
        ASSERT_TRUE(copied);
        mtoolsRun("mcopy", image, inner + " ::/SCRIPTS/INNER.TXT", &copied);
        ASSERT_TRUE(copied);
    }

    // An options file that explores the image with a start-up script.
    std::string options(const std::string& name, const std::string& script, bool quit)
    {
        // Both files are named after name, so a later call with the same name overwrites them.
        // Without quit=yes the program stays at its prompt once the script ends, which the
        // terminal test relies on.
        std::string scriptPath = scratch.file(name + ".script");
        writeFile(scriptPath, script);
        std::string path = scratch.file(name + ".opt");
        writeFile(path, "raw_file=" + image + "\nexplore_script=" + scriptPath + "\n" +
                            (quit ? "quit=yes\n" : ""));
        return path;
    }

    ScratchDirectory scratch;
    std::string image;
};

// The efile check uses lower case for a name stored in upper case and still prints "found", so on
// FAT the lookup ignores case.
TEST_F(ExploreRun, StartupScriptCallsAScriptOfTheImage)
{
    ProgramRun run = runBatch({ "-e", "-f",
                                options("ok", "echo outer start\necall /SCRIPTS/INNER.TXT one\n"
                                              "if efile /scripts/inner.txt echo found\n"
                                              "echo outer end\n", true) });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "outer start\ninner one 1\nfound\nouter end\n")) << run.output;
    // Nothing written: the image is still clean.
    std::string fsck;
    EXPECT_EQ(fsckFat(image, &fsck), 0) << fsck;
}

// Both an explicit "exit 1" and a failed ecall end the run with status 3. Nothing after the exit
// may run.
TEST_F(ExploreRun, ExitWithAStatusEndsWithAWarning)
{
    ProgramRun run = runBatch({ "-e", "-f", options("exit", "echo bye\nexit 1\necho never\n", true) });
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_TRUE(contains(run.output, "bye\n")) << run.output;
    EXPECT_FALSE(contains(run.output, "never")) << run.output;
    ProgramRun missing = runBatch({ "-e", "-f", options("missing", "ecall /NONE.TXT\n", true) });
    EXPECT_EQ(missing.status, 3) << missing.output;
    EXPECT_TRUE(contains(missing.output, "Error opening/creating file /NONE.TXT:")) << missing.output;
}

// Scripts that would run away: calls without end, a variable that doubles,
// arithmetic out of range, a script too big to read. Each ends with its own
// error and the run with the status its error policy gives, not with a
// signal.
TEST_F(ExploreRun, RunawayScriptsEndWithAClearError)
{
    // self.script calls itself by its host path, and SELF.TXT calls itself on the image, so both
    // recurse without end.
    std::string self = scratch.file("self.script");
    writeFile(self, "scall " + self + "\n");
    std::string imageSelf = scratch.file("self.txt");
    writeFile(imageSelf, "ecall /SCRIPTS/SELF.TXT\n");
    bool copied = false;
    mtoolsRun("mcopy", image, imageSelf + " ::/SCRIPTS/SELF.TXT", &copied);
    ASSERT_TRUE(copied);
    std::string big = scratch.file("big.script");
    std::string bigText;
    // The loop stops at the first size above 0x100000 (1048576). That takes 104858 lines of 10
    // bytes, 1048580 bytes, just over the limit.
    while (bigText.size() <= 0x100000)
        bigText += "echo line\n";
    writeFile(big, bigText);
    std::string doubling = "set A=x\n";
    // Each step doubles A, so after 22 steps it would hold 2^22 = 4194304 x's. The replaced line
    // grows past the size the program accepts before that.
    for (int i = 0; i < 22; ++i)
        doubling += "set A=%A%%A%\n";
    const std::string tooDeep = "Too many nested calls of functions and scripts (200 at most).";

    // status is the expected exit code, and every string in texts must appear in the output. Only
    // the "goto on error" case recovers: it jumps to :caught and ends with 0.
    const struct { const char* name; std::string script; int status; std::vector<std::string> texts; } cases[] = {
        { "function calls itself", "func f\nfcall f\nendfunc\nfcall f\n", 3, { tooDeep } },
        { "functions call each other, exit on error",
          "onerror exit\nfunc a\nfcall b\nendfunc\nfunc b\nfcall a\nendfunc\nfcall a\necho never\n",
          3, { tooDeep } },
        { "scall of itself", "scall " + self + "\n", 3, { self + ":1:" + tooDeep } },
        { "ecall of itself", "ecall /SCRIPTS/SELF.TXT\n", 3, { "/SCRIPTS/SELF.TXT:1:" + tooDeep } },
        { "variable doubled", doubling, 3, { "Line is too big once its variables are replaced." } },
        { "sum out of range", "expr 9223372036854775807 + 1\n", 3, { "Integer overflow." } },
        { "quotient out of range", "expr -9223372036854775808 / -1\n", 3, { "Integer overflow." } },
        { "script over 1 MiB", "scall " + big + "\n", 3,
          { "Error on reading file\n", "big.script:\nfile too large." } },
        { "goto on error",
          "onerror goto caught\nfunc f\nfcall f\nendfunc\nfcall f\necho never\n:caught\necho caught\n",
          0, { tooDeep, "\ncaught\n" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the name "runaway", overwriting the script and options of the case
        // before.
        ProgramRun run = runBatch({ "-e", "-f", options("runaway", c.script, true) });
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const std::string& text : c.texts)
            EXPECT_TRUE(contains(run.output, text)) << text << "\n" << run.output;
        EXPECT_FALSE(contains(run.output, "never")) << run.output;
        // Following the header's "not with a signal", the absence of this marker is taken to mean
        // the run did not end on a signal.
        EXPECT_FALSE(contains(run.output, "@traitementSignal")) << run.output;
    }
    std::string fsck;
    // One check after all cases: none of the runaway scripts wrote to the image.
    EXPECT_EQ(fsckFat(image, &fsck), 0) << fsck;
}

// On ext4 names keep their case: the script is found by its own name only,
// and reading it writes nothing (e2fsck is clean).
TEST(ExploreRunExt4, StartupScriptCallsAScriptOfTheImage)
{
    // debugfs creates the names in lower case and ext4 keeps that case, which the script's two
    // efile checks test in opposite directions.
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string mke2fs = findTool("mke2fs"), debugfs = findTool("debugfs");
    if (mke2fs.empty() || debugfs.empty())
        GTEST_SKIP() << "mke2fs or debugfs missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("ext4.img");
    std::string inner = scratch.file("inner.txt");
    // INNER.TXT here ends in a plain \n, unlike the CRLF line of the FAT copy.
    writeFile(inner, "echo inner %1% %#%\n");
    bool made = false;
    runTool(mke2fs + " -q -F -t ext4 " + image + " 16M", &made);
    ASSERT_TRUE(made);
    runTool(debugfs + " -w -R 'mkdir scripts' " + image, &made);
    ASSERT_TRUE(made);
    runTool(debugfs + " -w -R 'write " + inner + " scripts/inner.txt' " + image, &made);
    ASSERT_TRUE(made);

    std::string script = scratch.file("ext4.script");
    // The upper-case efile must find nothing, so "other case found" must never print.
    writeFile(script, "ecall /scripts/inner.txt one\n"
                      "if efile /SCRIPTS/INNER.TXT echo other case found\n"
                      "if efile /scripts/inner.txt echo found\n");
    std::string options = scratch.file("ext4.opt");
    writeFile(options, "raw_file=" + image + "\nexplore_script=" + script + "\nquit=yes\n");
    ProgramRun run = runBatch({ "-e", "-f", options });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "inner one 1\nfound\n")) << run.output;
    EXPECT_FALSE(contains(run.output, "other case found")) << run.output;
    bool clean = false;
    std::string check = runTool(findTool("e2fsck") + " -fn " + image, &clean);
    EXPECT_TRUE(clean) << check;
}

// -v: the backup's element is simulated and explored like a partition.
TEST_F(ExploreRun, BackupIsExploredThroughItsSimulatedElement)
{
    // -s with filesystem=no saves the image into fat.000. The -v run then reads its script from
    // the element simulated out of that backup.
    std::string set = scratch.file("fat.000");
    std::string saveOptions = scratch.file("save.opt");
    writeFile(saveOptions, "raw_file=" + image + "\nfilesystem=no\nfile=" + set +
                               "\ndef_level=6\nquit=yes\n");
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;
    std::string script = scratch.file("backup.script");
    writeFile(script, "ecall /SCRIPTS/INNER.TXT from backup\n");
    std::string exploreOptions = scratch.file("explore.opt");
    writeFile(exploreOptions, "file=" + set + "\nexplore_script=" + script + "\nquit=yes\n");
    ProgramRun run = runBatch({ "-v", "-f", exploreOptions });
    EXPECT_EQ(run.status, 0) << run.output;
    // "from backup" is two arguments, so %1% gives "from" and %#% gives 2.
    EXPECT_TRUE(contains(run.output, "inner from 2\n")) << run.output;
}

TEST_F(ExploreRun, PromptWaitsForALabelRecallsLinesAndAsksOnEscape)
{
    // quit is false, so after setting GREETING the program waits at its prompt.
    std::string opt = options("prompt", "set GREETING=hello\n", false);
    PtySession session([&] { execBatch({ "-e", "-f", opt }); });
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.expect("Start exploration, enter \"help\" to get available commands."))
        << session.lines();
    ASSERT_TRUE(session.expect("> ")) << session.lines();
    session.send("goto later\r");
    ASSERT_TRUE(session.expect("label later> ")) << session.lines();
    // While a goto waits for its label, typed lines are skipped and the prompt keeps showing the
    // label. That is why "skipped" must never appear.
    session.send("echo skipped\r");
    ASSERT_TRUE(session.expect("label later> ")) << session.lines();
    session.send(":later\r");
    session.send("echo %GREETING% there\r");
    ASSERT_TRUE(session.expect("hello there")) << session.lines();
    // Ctrl-P brings the last line back.
    session.send("\x10");
    ASSERT_TRUE(session.expect("echo %GREETING% there")) << session.lines();
    session.send("\r");
    ASSERT_TRUE(session.expect("hello there")) << session.lines();
    // Escape asks whether to abort. "n" returns to the prompt, and "y" ends the run with status 0.
    session.send("\x1b");
    ASSERT_TRUE(session.expect("Do you want to abort it?")) << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.expect("> ")) << session.lines();
    session.send("\x1b");
    ASSERT_TRUE(session.expect("Do you want to abort it?")) << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.finish()) << session.lines();
    EXPECT_TRUE(session.exited());
    EXPECT_EQ(session.status(), 0) << session.lines();
    EXPECT_FALSE(contains(session.lines(), "\nskipped\n")) << session.lines();
    // The abort question names the script, here "user input", and the line it was at.
    EXPECT_TRUE(contains(session.lines(), "Script\nuser input\nis currently at line")) << session.lines();
}

}  // namespace
