// The full-screen choices and inputs where Escape, or Cancel, ends the
// run when the caller takes no cancel: each such end runs in a child
// process. Also the directory chooser over a volume of the mount table.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "InterfaceFixture.h"
#include "foundation/StringArray.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "support/ChildProcess.h"
#include "support/MemoryDriver.h"
#include "support/MountTableFixture.h"

namespace {

typedef InterfaceFixture RunEndsTest;

TEST_F(RunEndsTest, WithoutFlagsBackIsIgnoredAndCancelEndsTheRun)
{
    StringArray lines;
    lines.add("alpha");
    lines.add("beta");
    // Each end of the run is tested in a child process, so that it ends only the child and not the
    // test program.
    ChildResult ignored = runInChild([&] {
        ui().openListChoice("Pick", nullptr, lines, true, true, nullptr);
        // Escape then "b" presses Back, which is ignored without flags, and Escape then "o"
        // presses Ok; the child prints the chosen index, which is expected to be 1.
        type("\x1f\x1b" "b\x1bo");
        long index = ui().getListChoice(nullptr, nullptr);
        printf("chose %ld\n", index);
        fflush(stdout);
    });
    EXPECT_TRUE(ignored.exitedWith(0)) << describe(ignored);
    EXPECT_EQ("chose 1\n", ignored.out);

    ChildResult cancelled = runInChild([&] {
        ui().openListChoice("Pick", nullptr, lines, true, true, nullptr);
        type("\x1b");
        long index = ui().getListChoice(nullptr, nullptr);
        printf("chose %ld\n", index);
        fflush(stdout);
    });
    // Escape with no cancel flag ends the child with status 2 before "chose" can be printed.
    EXPECT_TRUE(cancelled.exitedWith(2)) << describe(cancelled);
    EXPECT_EQ(std::string::npos, cancelled.out.find("chose"));
}

TEST_F(RunEndsTest, NumberInputTellsOfCancelOrEndsTheRun)
{
    // With a pointer given, Escape returns 0 and sets *cancelled to true.
    ui().openNumberInput("Units", nullptr, 1, 10, nullptr, nullptr, nullptr, nullptr);
    type("\x1b");
    bool cancelled = false;
    EXPECT_EQ(0u, ui().getNumberInput(&cancelled));
    EXPECT_TRUE(cancelled);
    ui().closeNumberInput();

    // Without a pointer, the same Escape ends the run with status 2.
    ChildResult child = runInChild([&] {
        ui().openNumberInput("Units", nullptr, 1, 10, nullptr, nullptr, nullptr, nullptr);
        type("\x1b");
        uint64_t value = ui().getNumberInput(nullptr);
        printf("got %lu\n", (unsigned long)value);
        fflush(stdout);
    });
    EXPECT_TRUE(child.exitedWith(2)) << describe(child);
    EXPECT_EQ(std::string::npos, child.out.find("got"));
}

TEST_F(RunEndsTest, StringInputEscapeEndsTheRunWhenNoCancelIsTold)
{
    ChildResult child = runInChild([&] {
        ui().openStringInput("Name", "Give a name:", nullptr);
        type("\x1b");
        // With true as the argument, Escape ends the run with status 2, where false would have
        // returned null.
        const char* typed = ui().getStringInput(true);
        printf("got %s\n", typed != nullptr ? typed : "(null)");
        fflush(stdout);
    });
    EXPECT_TRUE(child.exitedWith(2)) << describe(child);
    EXPECT_EQ(std::string::npos, child.out.find("got"));
}

class DirectoryInputTest : public InterfaceFixture
{
protected:
    void SetUp() override
    {
        InterfaceFixture::SetUp();
        resetMountTable();
        // A FAT32 memory volume whose capability mask has every bit set except
        // kCapDirectoryIdentifiers and kCapNoCase.
        volume = new MemoryDriver(kDriverFat32, 0xFFFFFFFFu & ~(unsigned)(kCapDirectoryIdentifiers | kCapNoCase));
        volume->addDirectory("/a/x");
        volume->addDirectory("/b");
    }
    void TearDown() override
    {
        // Released before the mount table is reset and before the base TearDown runs.
        volume->release();
        resetMountTable();
        InterfaceFixture::TearDown();
    }

    MemoryDriver* volume = nullptr;
};

TEST_F(DirectoryInputTest, DirectoryChoiceGivesTheTreesCurrentPath)
{
    // True because the initial path "/a" exists on the volume; Enter then gives that path.
    EXPECT_TRUE(ui().openDirectoryChoice("Directory", "Where to?", volume, "/a", nullptr));
    EXPECT_TRUE(shows("Where to?"));
    type("\r");
    char* path = ui().getDirectoryChoice(false);
    ASSERT_NE(nullptr, path);
    EXPECT_STREQ("/a", path);
    free(path);

    type("\x1b");
    EXPECT_EQ(nullptr, ui().getDirectoryChoice(false));
    ui().closeDirectoryChoice();
    EXPECT_FALSE(shows("Where to?"));

    // With true as the argument, Escape ends the child's run with status 2.
    ChildResult child = runInChild([&] {
        ui().openDirectoryChoice("Directory", "Where to?", volume, "/a", nullptr);
        type("\x1b");
        char* chosen = ui().getDirectoryChoice(true);
        printf("got %s\n", chosen != nullptr ? chosen : "(null)");
        fflush(stdout);
    });
    EXPECT_TRUE(child.exitedWith(2)) << describe(child);
    EXPECT_EQ(std::string::npos, child.out.find("got"));
}

TEST_F(DirectoryInputTest, DirectoryChoiceTellsThatTheInitialPathFailed)
{
    // False because "/missing" does not exist on the volume.
    EXPECT_FALSE(ui().openDirectoryChoice("Directory", "Where to?", volume, "/missing", "Pick a directory"));
    // The dialog is up all the same, with its help.
    EXPECT_TRUE(shows("Where to?"));
    EXPECT_TRUE(shows("Help"));
    EXPECT_EQ("Pick a directory", helpContext());
    type("\x1b");
    EXPECT_EQ(nullptr, ui().getDirectoryChoice(false));
    ui().closeDirectoryChoice();
    EXPECT_EQ("", helpContext());
}

}  // namespace
