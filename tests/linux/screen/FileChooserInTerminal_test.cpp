// The file chooser in a real terminal: the probe's files scene run in tmux
// over a directory of real host files. A typed pattern lists only the
// matching files, a typed directory name enters it and brings back "*",
// a typed file name ends with Ok and F1 asks for help.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "support/ProgramFence.h"
#include "support/TmuxScreen.h"

namespace {

bool makeFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    fputs("x\n", file);
    return fclose(file) == 0;
}

TEST(FileChooserInTerminal, PatternDirectoryNameFileNameAndHelp)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory files;
    const std::string top = files.file("chooser");
    ASSERT_EQ(0, mkdir(top.c_str(), 0700));
    ASSERT_EQ(0, mkdir((top + "/sub").c_str(), 0700));
    for (const char* name : { "alpha.img", "beta.img", "notes.txt", "sub/inner.img", "sub/readme.txt" })
        ASSERT_TRUE(makeFile(top + "/" + name)) << name;

    TmuxScreen screen(80, 25, "cd '" + top + "' && env TERM=xterm " + screenProbePath() + " 4 files");
    std::string reason;
    ASSERT_TRUE(screen.started(&reason)) << reason;
    ASSERT_TRUE(screen.waitForText("notes.txt")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("alpha.img")) << screen.capture();
    EXPECT_TRUE(screen.waitForText(top)) << screen.capture();

    clearNameLine(screen);
    screen.sendKeys("*.img");
    screen.sendKeys("Enter");
    EXPECT_TRUE(screen.waitForTextGone("notes.txt")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("beta.img")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("File: *.img")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("sub")) << screen.capture();

    clearNameLine(screen);
    screen.sendKeys("sub");
    screen.sendKeys("Enter");
    EXPECT_TRUE(screen.waitForText(top + "/sub")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("readme.txt")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("inner.img")) << screen.capture();
    EXPECT_TRUE(screen.waitForText("File: *")) << screen.capture();
    EXPECT_TRUE(screen.waitForTextGone("File: *.img")) << screen.capture();

    screen.sendKeys("F1");
    EXPECT_TRUE(screen.waitForText("command 8")) << screen.capture();

    clearNameLine(screen);
    screen.sendKeys("readme.txt");
    screen.sendKeys("Enter");
    EXPECT_TRUE(screen.waitForText("command 3 " + top + "/sub/readme.txt")) << screen.capture();

    screen.sendKeys("Escape");
    EXPECT_EQ(0, screen.waitForExit()) << screen.capture();
}

}  // namespace
